// One sound in one or more DirectSound buffers that share its samples, so
// that it can start again while it still plays. The sound owns its buffers
// and its wave file.
//
// - Results are 0 or the failing DirectSound call's code; the calls over
//   every buffer (SetVolume, Stop, Reset) return the first failure, else
//   the OR of the successes.
// - Restoring a lost buffer retries a bounded number of times (10 ms apart)
//   and only while DirectSound answers DSERR_BUFFERLOST.
// - A looped refill that reads nothing after a rewind fills the rest with
//   silence instead of trying again.
#pragma once

#include "framework/WaveFile.h"
#include "platform/dsound/dsound.h"

#include <vector>

class CSound {
public:
    // Takes over the buffers' references and the wave file; fills the first
    // buffer from the wave and puts every buffer at position 0.
    CSound(LPDIRECTSOUNDBUFFER* buffers, DWORD bufferSize, DWORD numBuffers, CWaveFile* waveFile);
    virtual ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    HRESULT FillBuffer(LPDIRECTSOUNDBUFFER buffer, BOOL repeatIfShorter);
    HRESULT RestoreBuffer(LPDIRECTSOUNDBUFFER buffer, BOOL* wasRestored);
    // The first buffer that is not playing, else one at random; null without buffers.
    LPDIRECTSOUNDBUFFER GetFreeBuffer();
    LPDIRECTSOUNDBUFFER GetBuffer(DWORD index);
    HRESULT Get3DBuffer(DWORD index, LPDIRECTSOUND3DBUFFER* buffer3D);

    HRESULT Play(DWORD priority, DWORD flags);
    HRESULT SetVolume(LONG volume);
    HRESULT Stop();
    HRESULT Reset();
    BOOL IsPlaying();

    DWORD GetBufferCount() const { return static_cast<DWORD>(m_apDSBuffer.size()); }

protected:
    BYTE SilenceByte() const;
    // Fills [data + done, data + size) by reading the wave again from its
    // start as often as needed; a start that gives nothing ends it with silence.
    HRESULT ReadRepeating(BYTE* data, DWORD done, DWORD size);

    std::vector<LPDIRECTSOUNDBUFFER> m_apDSBuffer;
    DWORD m_dwDSBufferSize;
    CWaveFile* m_pWaveFile;
};
