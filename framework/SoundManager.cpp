/*
 * Wraps one DirectSound device. Initialize creates it, sets the window's cooperative level and the
 * primary buffer's PCM format, and the Create calls then build sounds on it. CreateSound and
 * CreateSoundFromMemory open a CWaveFile and hand it to MakeSound, which makes the first buffer,
 * duplicates it and gives buffers and wave to a new CSound. CreateStreamingSound instead makes one
 * buffer split into notification blocks for a CStreamingSound. The Create calls need Initialize
 * first; on failure they delete the wave themselves and hand it over only once the sound exists.
 */
#include "framework/SoundManager.h"

#include <cstdint>
#include <memory>
#include <new>

CSoundManager::~CSoundManager()
{
    SAFE_RELEASE(m_pDS);
}

HRESULT CSoundManager::Initialize(HWND window, DWORD coopLevel, DWORD primaryChannels, DWORD primaryFrequency,
                                  DWORD primaryBitRate)
{
    // Calling Initialize again drops the earlier device first. If a later step fails, m_pDS keeps
    // the new device even though it is only partly set up.
    SAFE_RELEASE(m_pDS);
    HRESULT hr = DirectSoundCreate8(nullptr, &m_pDS, nullptr);
    if (FAILED(hr))
        return hr;
    hr = m_pDS->SetCooperativeLevel(window, coopLevel);
    if (FAILED(hr))
        return hr;
    return SetPrimaryBufferFormat(primaryChannels, primaryFrequency, primaryBitRate);
}

HRESULT CSoundManager::SetPrimaryBufferFormat(DWORD primaryChannels, DWORD primaryFrequency, DWORD primaryBitRate)
{
    if (!m_pDS)
        return CO_E_NOTINITIALIZED;
    // A temporary handle to the primary buffer, released once the format is set, whether or not
    // SetFormat succeeds.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, 0, nullptr, GUID_NULL};
    LPDIRECTSOUNDBUFFER primary = nullptr;
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(primaryChannels);
    format.nSamplesPerSec = primaryFrequency;
    format.wBitsPerSample = static_cast<WORD>(primaryBitRate);
    // Example: 2 channels of 16 bits at 44100 Hz give a 4-byte block and 176400 bytes a second.
    format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample / 8 * format.nChannels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    hr = primary->SetFormat(&format);
    primary->Release();
    return hr;
}

HRESULT CSoundManager::Get3DListener(LPDIRECTSOUND3DLISTENER* listener)
{
    if (!listener)
        return E_INVALIDARG;
    *listener = nullptr;
    if (!m_pDS)
        return CO_E_NOTINITIALIZED;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
    LPDIRECTSOUNDBUFFER primary = nullptr;
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr))
        return hr;
    // QueryInterface takes its own reference, so the listener stays valid after the primary handle
    // is released; any success code becomes S_OK.
    hr = primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(listener));
    primary->Release();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CSoundManager::MakeSound(CSound** sound, CWaveFile* waveFile, DWORD bufferSize, LPWAVEFORMATEX format,
                                 DWORD flags, const GUID& algorithm3D, DWORD numBuffers)
{
    // Owns the wave until the sound exists, so every early return deletes it.
    std::unique_ptr<CWaveFile> wave(waveFile);
    // The slots start as null so that releaseAll can release every slot, filled or not.
    std::unique_ptr<LPDIRECTSOUNDBUFFER[]> buffers(new (std::nothrow) LPDIRECTSOUNDBUFFER[numBuffers]());
    if (!buffers)
        return E_OUTOFMEMORY;
    auto releaseAll = [&]() {
        for (DWORD i = 0; i < numBuffers; ++i)
            SAFE_RELEASE(buffers[i]);
    };

    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bufferSize, 0, format, algorithm3D};
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &buffers[0], nullptr);
    if (FAILED(hr))
        return hr;
    // DS_NO_VIRTUALIZATION from the first buffer is a success the caller gets back; any other
    // success becomes S_OK.
    const HRESULT result = hr == DS_NO_VIRTUALIZATION ? DS_NO_VIRTUALIZATION : S_OK;
    for (DWORD i = 1; i < numBuffers; ++i) {
        // Duplicates share the first buffer's sample memory, so one fill serves them all.
        hr = m_pDS->DuplicateSoundBuffer(buffers[0], &buffers[i]);
        if (FAILED(hr)) {
            releaseAll();
            return hr;
        }
    }
    *sound = new (std::nothrow) CSound(buffers.get(), bufferSize, numBuffers, wave.get());
    if (!*sound) {
        releaseAll();
        return E_OUTOFMEMORY;
    }
    wave.release();  // the sound owns it now, and the buffers' references
    return result;
}

HRESULT CSoundManager::CreateSound(CSound** sound, LPCSTR waveFileName, DWORD creationFlags,
                                   const GUID& algorithm3D, DWORD numBuffers)
{
    if (!m_pDS)
        return CO_E_NOTINITIALIZED;
    if (!sound || !waveFileName || numBuffers < 1)
        return E_INVALIDARG;
    *sound = nullptr;
    std::unique_ptr<CWaveFile> wave(new (std::nothrow) CWaveFile);
    if (!wave)
        return E_OUTOFMEMORY;
    wave->Open(waveFileName, nullptr, WAVEFILE_READ);
    // A wave that did not open has no samples either.
    if (wave->GetSize() == 0)
        return E_FAIL;
    const DWORD size = wave->GetSize();
    LPWAVEFORMATEX format = wave->GetFormat();
    // The buffer holds the whole wave, and DSBCAPS_CTRLVOLUME is added so that SetVolume works.
    return MakeSound(sound, wave.release(), size, format, creationFlags | DSBCAPS_CTRLVOLUME, algorithm3D,
                     numBuffers);
}

HRESULT CSoundManager::CreateSoundFromMemory(CSound** sound, BYTE* data, ULONG dataSize, LPWAVEFORMATEX format,
                                             DWORD creationFlags, const GUID& algorithm3D, DWORD numBuffers)
{
    if (!m_pDS)
        return CO_E_NOTINITIALIZED;
    if (!sound || !data || !format || numBuffers < 1)
        return E_INVALIDARG;
    *sound = nullptr;
    std::unique_ptr<CWaveFile> wave(new (std::nothrow) CWaveFile);
    if (!wave)
        return E_OUTOFMEMORY;
    const HRESULT hr = wave->OpenFromMemory(data, dataSize, format, WAVEFILE_READ);
    if (FAILED(hr))
        return hr;
    // Unlike CreateSound, this call does not add DSBCAPS_CTRLVOLUME, so volume control depends on
    // creationFlags.
    return MakeSound(sound, wave.release(), dataSize, format, creationFlags, algorithm3D, numBuffers);
}

HRESULT CSoundManager::CreateStreamingSound(CStreamingSound** sound, LPCSTR waveFileName, DWORD creationFlags,
                                            const GUID& algorithm3D, DWORD notifyCount, DWORD notifySize,
                                            HANDLE notifyEvent)
{
    if (!m_pDS)
        return CO_E_NOTINITIALIZED;
    if (!sound || !waveFileName || !notifyEvent)
        return E_INVALIDARG;
    *sound = nullptr;
    // The product must not wrap around 32 bits.
    const std::uint64_t bufferSize = static_cast<std::uint64_t>(notifySize) * notifyCount;
    // Example: 4 blocks of 4096 bytes make a 16384-byte buffer. A zero count or size, or a total
    // above DSBSIZE_MAX, is rejected.
    if (bufferSize == 0 || bufferSize > DSBSIZE_MAX)
        return E_INVALIDARG;

    std::unique_ptr<CWaveFile> wave(new (std::nothrow) CWaveFile);
    if (!wave)
        return E_OUTOFMEMORY;
    wave->Open(waveFileName, nullptr, WAVEFILE_READ);

    DSBUFFERDESC desc{sizeof(DSBUFFERDESC),
                      creationFlags | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME,
                      static_cast<DWORD>(bufferSize),
                      0,
                      wave->GetFormat(),
                      algorithm3D};
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (FAILED(hr))
        return hr;

    LPDIRECTSOUNDNOTIFY notify = nullptr;
    hr = buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify));
    if (FAILED(hr)) {
        buffer->Release();
        return hr;
    }
    std::unique_ptr<DSBPOSITIONNOTIFY[]> positions(new (std::nothrow) DSBPOSITIONNOTIFY[notifyCount]);
    if (!positions) {
        notify->Release();
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    for (DWORD i = 0; i < notifyCount; ++i) {
        // Each event marks the last byte of a block: with 4096-byte blocks the offsets are 4095,
        // 8191, 12287 and so on.
        positions[i].dwOffset = notifySize * i + notifySize - 1;
        positions[i].hEventNotify = notifyEvent;
    }
    hr = notify->SetNotificationPositions(notifyCount, positions.get());
    // The notify interface is used only to set the positions and is released right after.
    notify->Release();
    if (FAILED(hr)) {
        buffer->Release();
        return hr;
    }

    *sound = new (std::nothrow) CStreamingSound(buffer, static_cast<DWORD>(bufferSize), wave.get(), notifySize);
    if (!*sound) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    wave.release();
    return S_OK;
}
