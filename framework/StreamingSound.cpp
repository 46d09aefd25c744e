/*
 * Plays a long wave through one looping buffer, one notify-size block at a time. Each
 * HandleNotification writes the next block at m_dwNextWriteOffset and adds how far the play cursor
 * has moved since the last call to m_dwPlayProgress. Once a non-looped wave runs out, blocks are
 * filled with silence, and the buffer stops when progress reaches the wave's size. Reset returns
 * this state, the wave and the cursor to the start.
 */
#include "framework/StreamingSound.h"

#include <cstring>

CStreamingSound::CStreamingSound(LPDIRECTSOUNDBUFFER buffer, DWORD bufferSize, CWaveFile* waveFile,
                                 DWORD notifySize)
    : CSound(&buffer, bufferSize, 1, waveFile), m_dwNotifySize(notifySize)
{
}

CStreamingSound::~CStreamingSound() = default;

HRESULT CStreamingSound::HandleNotification(BOOL loopedPlay)
{
    if (m_apDSBuffer.empty() || !m_apDSBuffer[0] || !m_pWaveFile)
        return CO_E_NOTINITIALIZED;
    LPDIRECTSOUNDBUFFER buffer = m_apDSBuffer[0];

    BOOL restored = FALSE;
    HRESULT hr = RestoreBuffer(buffer, &restored);
    if (FAILED(hr))
        return hr;
    if (restored)
        return FillBuffer(buffer, FALSE);

    void* locked1 = nullptr;
    void* locked2 = nullptr;
    DWORD size1 = 0;
    DWORD size2 = 0;
    hr = buffer->Lock(m_dwNextWriteOffset, m_dwNotifySize, &locked1, &size1, &locked2, &size2, 0);
    if (FAILED(hr))
        return hr;
    if (locked2) {
        // The blocks divide the buffer; a wrapped lock means the offsets went wrong.
        buffer->Unlock(locked1, size1, locked2, size2);
        return E_UNEXPECTED;
    }
    auto* data = static_cast<BYTE*>(locked1);

    DWORD read = 0;
    if (!m_bFillNextNotificationWithSilence) {
        hr = m_pWaveFile->Read(data, size1, &read);
        if (FAILED(hr)) {
            buffer->Unlock(locked1, size1, nullptr, 0);
            return hr;
        }
    } else {
        std::memset(data, SilenceByte(), size1);
        read = size1;
    }
    // A short read means the wave has ended: unlooped, the gap and every later block are silence;
    // looped, ReadRepeating fills the rest of the block.
    if (read < size1) {
        if (!loopedPlay) {
            std::memset(data + read, SilenceByte(), size1 - read);
            m_bFillNextNotificationWithSilence = TRUE;
        } else {
            hr = ReadRepeating(data, read, size1);
            if (FAILED(hr)) {
                buffer->Unlock(locked1, size1, nullptr, 0);
                return hr;
            }
        }
    }
    buffer->Unlock(locked1, size1, nullptr, 0);

    DWORD playPosition = 0;
    hr = buffer->GetCurrentPosition(&playPosition, nullptr);
    if (FAILED(hr))
        return hr;
    // The cursor may have wrapped: with an 8000-byte buffer, a last position of 7000 and a new one
    // of 1000, 8000 - 7000 + 1000 = 2000 bytes were played.
    const DWORD played = playPosition < m_dwLastPlayPos ? m_dwDSBufferSize - m_dwLastPlayPos + playPosition
                                                        : playPosition - m_dwLastPlayPos;
    m_dwPlayProgress += played;
    m_dwLastPlayPos = playPosition;

    if (m_bFillNextNotificationWithSilence && m_dwPlayProgress >= m_pWaveFile->GetSize())
        buffer->Stop();

    // A 2000-byte block at offset 6000 in an 8000-byte buffer wraps the next write to offset 0.
    m_dwNextWriteOffset = (m_dwNextWriteOffset + size1) % m_dwDSBufferSize;
    return S_OK;
}

HRESULT CStreamingSound::Reset()
{
    if (m_apDSBuffer.empty() || !m_apDSBuffer[0] || !m_pWaveFile)
        return CO_E_NOTINITIALIZED;
    LPDIRECTSOUNDBUFFER buffer = m_apDSBuffer[0];
    m_dwLastPlayPos = 0;
    m_dwPlayProgress = 0;
    m_dwNextWriteOffset = 0;
    m_bFillNextNotificationWithSilence = FALSE;

    BOOL restored = FALSE;
    HRESULT hr = RestoreBuffer(buffer, &restored);
    if (FAILED(hr))
        return hr;
    if (restored) {
        hr = FillBuffer(buffer, FALSE);
        if (FAILED(hr))
            return hr;
    }
    m_pWaveFile->Rewind();
    return buffer->SetCurrentPosition(0);
}
