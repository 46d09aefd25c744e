// A long wave played through one short buffer, refilled from the wave one
// notification block at a time: call HandleNotification each time the
// notification event is signalled.
#pragma once

#include "framework/Sound.h"

class CStreamingSound : public CSound {
public:
    CStreamingSound(LPDIRECTSOUNDBUFFER buffer, DWORD bufferSize, CWaveFile* waveFile, DWORD notifySize);
    ~CStreamingSound() override;

    HRESULT HandleNotification(BOOL loopedPlay);
    HRESULT Reset();

private:
    DWORD m_dwLastPlayPos = 0;
    DWORD m_dwPlayProgress = 0;
    DWORD m_dwNotifySize = 0;
    DWORD m_dwNextWriteOffset = 0;
    BOOL m_bFillNextNotificationWithSilence = FALSE;
};
