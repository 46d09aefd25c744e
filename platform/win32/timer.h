// The high-resolution performance counter and the millisecond clock, on
// SDL's performance counter and tick count. Tests may replace both clocks.
#pragma once

#include "platform/win32/base.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Milliseconds since the clock started; wraps after about 49.7 days.
DWORD timeGetTime();

// A clock that tests set by hand. While installed, QueryPerformanceFrequency
// answers `frequency` (and fails when it is 0), QueryPerformanceCounter
// answers `counter` and timeGetTime answers `milliseconds`.
struct ManualClock {
    LONGLONG frequency = 1000000;
    LONGLONG counter = 0;
    DWORD milliseconds = 0;
};
// Installs `clock` (owned by the caller); null restores the real clocks.
void SetManualClock(ManualClock* clock);
