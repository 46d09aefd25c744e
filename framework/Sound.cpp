/*
 * Plays one wave through several DirectSound buffers. The constructor fills the first buffer and
 * rewinds them all. Play picks an idle buffer, or a random one when all are busy, restores it if
 * DirectSound lost it, refills it and starts it. FillBuffer and ReadRepeating share the wave
 * file's read position, rewind it before each pass and pad any shortfall with SilenceByte. The
 * calls that act on the whole sound walk every buffer and merge the results through Combined.
 */
#include "framework/Sound.h"

#include "core/Random.h"
#include "platform/win32/sync.h"

#include <cstring>

namespace {

// 100 tries 10 ms apart: about a second before a lost buffer is given up.
constexpr int kMaxRestoreTries = 100;

}  // namespace

CSound::CSound(LPDIRECTSOUNDBUFFER* buffers, DWORD bufferSize, DWORD numBuffers, CWaveFile* waveFile)
    : m_apDSBuffer(buffers, buffers + numBuffers), m_dwDSBufferSize(bufferSize), m_pWaveFile(waveFile)
{
    // Only the first buffer is filled, since the others share its samples. A failed fill is not
    // reported here.
    if (!m_apDSBuffer.empty())
        FillBuffer(m_apDSBuffer[0], FALSE);
    for (LPDIRECTSOUNDBUFFER buffer : m_apDSBuffer) {
        if (buffer)
            buffer->SetCurrentPosition(0);
    }
}

CSound::~CSound()
{
    for (LPDIRECTSOUNDBUFFER& buffer : m_apDSBuffer)
        SAFE_RELEASE(buffer);
    SAFE_DELETE(m_pWaveFile);
}

BYTE CSound::SilenceByte() const
{
    // 8-bit PCM samples are unsigned, with 128 as silence; other widths use 0. Without a wave or a
    // format the result is 0.
    const WAVEFORMATEX* format = m_pWaveFile ? m_pWaveFile->GetFormat() : nullptr;
    return format && format->wBitsPerSample == 8 ? 128 : 0;
}

HRESULT CSound::ReadRepeating(BYTE* data, DWORD done, DWORD size)
{
    while (done < size) {
        // Each pass restarts the wave, so a 1000-byte buffer over a 300-byte wave gets four
        // copies, and the last is cut to 100 bytes.
        m_pWaveFile->Rewind();
        DWORD read = 0;
        const HRESULT hr = m_pWaveFile->Read(data + done, size - done, &read);
        if (FAILED(hr))
            return hr;
        // A pass that reads nothing would loop forever, so the rest is filled with silence.
        if (read == 0) {
            std::memset(data + done, SilenceByte(), size - done);
            break;
        }
        done += read;
    }
    return S_OK;
}

HRESULT CSound::FillBuffer(LPDIRECTSOUNDBUFFER buffer, BOOL repeatIfShorter)
{
    if (!buffer || !m_pWaveFile)
        return CO_E_NOTINITIALIZED;
    HRESULT hr = RestoreBuffer(buffer, nullptr);
    if (FAILED(hr))
        return hr;
    void* locked = nullptr;
    DWORD lockedSize = 0;
    // The fill covers lockedSize, the size DirectSound reports for the lock.
    hr = buffer->Lock(0, m_dwDSBufferSize, &locked, &lockedSize, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    auto* data = static_cast<BYTE*>(locked);

    m_pWaveFile->Rewind();
    DWORD read = 0;
    hr = m_pWaveFile->Read(data, lockedSize, &read);
    if (SUCCEEDED(hr)) {
        if (read == 0)
            std::memset(data, SilenceByte(), lockedSize);
        else if (read < lockedSize && repeatIfShorter)
            hr = ReadRepeating(data, read, lockedSize);
        else if (read < lockedSize)
            std::memset(data + read, SilenceByte(), lockedSize - read);
    }
    // The buffer is unlocked after a failed read too, and the read's result is returned, not
    // Unlock's.
    buffer->Unlock(locked, lockedSize, nullptr, 0);
    return hr;
}

HRESULT CSound::RestoreBuffer(LPDIRECTSOUNDBUFFER buffer, BOOL* wasRestored)
{
    if (!buffer)
        return CO_E_NOTINITIALIZED;
    if (wasRestored)
        *wasRestored = FALSE;
    DWORD status = 0;
    HRESULT hr = buffer->GetStatus(&status);
    if (FAILED(hr))
        return hr;
    // S_FALSE tells callers the buffer was not lost and nothing was done.
    if (!(status & DSBSTATUS_BUFFERLOST))
        return S_FALSE;
    // Retry while the buffer is still lost; any other failure ends it.
    for (int attempt = 0;; ++attempt) {
        hr = buffer->Restore();
        if (hr != DSERR_BUFFERLOST)
            break;
        // After the 100th still-lost answer, DSERR_BUFFERLOST is returned with no sleep after the
        // last try.
        if (attempt + 1 >= kMaxRestoreTries)
            return hr;
        Sleep(10);
    }
    if (FAILED(hr))
        return hr;
    if (wasRestored)
        *wasRestored = TRUE;
    return S_OK;
}

LPDIRECTSOUNDBUFFER CSound::GetFreeBuffer()
{
    if (m_apDSBuffer.empty())
        return nullptr;
    for (LPDIRECTSOUNDBUFFER buffer : m_apDSBuffer) {
        if (!buffer)
            continue;
        DWORD status = 0;
        // The status call's result is ignored; a failing call leaves status at 0, which counts as
        // not playing.
        buffer->GetStatus(&status);
        if (!(status & DSBSTATUS_PLAYING))
            return buffer;
    }
    // When every buffer is busy, one is picked at random, and it can be a null entry if the vector
    // holds any.
    return m_apDSBuffer[static_cast<size_t>(RandomNext()) % m_apDSBuffer.size()];
}

LPDIRECTSOUNDBUFFER CSound::GetBuffer(DWORD index)
{
    return index < m_apDSBuffer.size() ? m_apDSBuffer[index] : nullptr;
}

HRESULT CSound::Get3DBuffer(DWORD index, LPDIRECTSOUND3DBUFFER* buffer3D)
{
    // A bad index, a null out pointer or a null buffer gives E_INVALIDARG and leaves *buffer3D
    // untouched.
    if (index >= m_apDSBuffer.size() || !buffer3D || !m_apDSBuffer[index])
        return E_INVALIDARG;
    *buffer3D = nullptr;
    return m_apDSBuffer[index]->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(buffer3D));
}

HRESULT CSound::Play(DWORD priority, DWORD flags)
{
    LPDIRECTSOUNDBUFFER buffer = GetFreeBuffer();
    if (!buffer)
        return E_FAIL;
    BOOL restored = FALSE;
    HRESULT hr = RestoreBuffer(buffer, &restored);
    if (FAILED(hr))
        return hr;
    // A restored buffer has lost its samples, so it is refilled. Reset then moves every buffer to
    // position 0, not only this one.
    if (restored) {
        hr = FillBuffer(buffer, FALSE);
        if (FAILED(hr))
            return hr;
        Reset();
    }
    return buffer->Play(0, priority, flags);
}

namespace {

// The first failure, else the OR of the successes.
struct Combined {
    HRESULT failure = S_OK;
    HRESULT successes = S_OK;
    // Example: S_OK, then S_FALSE, then E_FAIL gives E_FAIL; S_OK and S_FALSE alone give S_FALSE
    // (0 | 1).
    void Add(HRESULT hr)
    {
        if (FAILED(hr)) {
            if (!FAILED(failure))
                failure = hr;
        } else {
            successes |= hr;
        }
    }
    HRESULT Result() const { return FAILED(failure) ? failure : successes; }
};

}  // namespace

HRESULT CSound::SetVolume(LONG volume)
{
    if (m_apDSBuffer.empty())
        return CO_E_NOTINITIALIZED;
    Combined result;
    for (LPDIRECTSOUNDBUFFER buffer : m_apDSBuffer)
        result.Add(buffer ? buffer->SetVolume(volume) : CO_E_NOTINITIALIZED);
    return result.Result();
}

HRESULT CSound::Stop()
{
    if (m_apDSBuffer.empty())
        return CO_E_NOTINITIALIZED;
    Combined result;
    for (LPDIRECTSOUNDBUFFER buffer : m_apDSBuffer)
        result.Add(buffer ? buffer->Stop() : CO_E_NOTINITIALIZED);
    return result.Result();
}

HRESULT CSound::Reset()
{
    if (m_apDSBuffer.empty())
        return CO_E_NOTINITIALIZED;
    Combined result;
    for (LPDIRECTSOUNDBUFFER buffer : m_apDSBuffer)
        result.Add(buffer ? buffer->SetCurrentPosition(0) : CO_E_NOTINITIALIZED);
    return result.Result();
}

BOOL CSound::IsPlaying()
{
    for (LPDIRECTSOUNDBUFFER buffer : m_apDSBuffer) {
        if (!buffer)
            continue;
        DWORD status = 0;
        buffer->GetStatus(&status);
        if (status & DSBSTATUS_PLAYING)
            return TRUE;
    }
    return FALSE;
}
