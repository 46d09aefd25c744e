// Owns the DirectSound object and makes sounds from wave files and memory.
//
// Results: 0, the DirectSound code of a failed call, E_INVALIDARG for a
// missing argument, E_OUTOFMEMORY, E_FAIL for a wave without samples, or
// CO_E_NOTINITIALIZED before Initialize.
#pragma once

#include "framework/Sound.h"
#include "framework/StreamingSound.h"

class CSoundManager {
public:
    CSoundManager() = default;
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    HRESULT Initialize(HWND window, DWORD coopLevel, DWORD primaryChannels, DWORD primaryFrequency,
                       DWORD primaryBitRate);
    HRESULT SetPrimaryBufferFormat(DWORD primaryChannels, DWORD primaryFrequency, DWORD primaryBitRate);
    HRESULT Get3DListener(LPDIRECTSOUND3DLISTENER* listener);

    HRESULT CreateSound(CSound** sound, LPCSTR waveFileName, DWORD creationFlags = 0,
                        const GUID& algorithm3D = GUID_NULL, DWORD numBuffers = 1);
    // The samples and the format stay the caller's and must outlive the sound.
    HRESULT CreateSoundFromMemory(CSound** sound, BYTE* data, ULONG dataSize, LPWAVEFORMATEX format,
                                  DWORD creationFlags = 0, const GUID& algorithm3D = GUID_NULL,
                                  DWORD numBuffers = 1);
    // The buffer holds notifyCount blocks of notifySize bytes (at most
    // DSBSIZE_MAX in all); `notifyEvent` is signalled as each block ends.
    HRESULT CreateStreamingSound(CStreamingSound** sound, LPCSTR waveFileName, DWORD creationFlags,
                                 const GUID& algorithm3D, DWORD notifyCount, DWORD notifySize, HANDLE notifyEvent);

    LPDIRECTSOUND8 GetDirectSound() const { return m_pDS; }

private:
    // Makes the sound once the wave is open: its first buffer, duplicates of
    // it, and the sound that owns both.
    HRESULT MakeSound(CSound** sound, CWaveFile* waveFile, DWORD bufferSize, LPWAVEFORMATEX format, DWORD flags,
                      const GUID& algorithm3D, DWORD numBuffers);

    LPDIRECTSOUND8 m_pDS = nullptr;
};
