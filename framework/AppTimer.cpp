#include "framework/AppTimer.h"

#include "platform/win32/timer.h"

using enum AppTimerCommand;

namespace {

struct TimerState {
    bool initialised = false;
    bool usesCounter = false;
    LONGLONG ticksPerSecond = 0;
    bool stopped = true;
    // Counter path, in ticks.
    LONGLONG baseTicks = 0;
    LONGLONG stopTicks = 0;
    LONGLONG lastElapsedTicks = 0;
    // Millisecond path, in seconds.
    double baseSeconds = 0.0;
    double stopSeconds = 0.0;
    double lastElapsedSeconds = 0.0;
};

TimerState g_timer;

FLOAT CounterCommand(TimerState& t, AppTimerCommand command)
{
    LARGE_INTEGER reading{};
    if (t.stopTicks != 0 && command != Start && command != AbsoluteTime)
        reading.QuadPart = t.stopTicks;
    else
        QueryPerformanceCounter(&reading);
    const LONGLONG now = reading.QuadPart;
    const double perSecond = static_cast<double>(t.ticksPerSecond);

    switch (command) {
    case Reset:
        t.baseTicks = now;
        t.lastElapsedTicks = now;
        t.stopTicks = 0;
        t.stopped = false;
        return 0.0f;
    case Start:
        if (t.stopped)
            t.baseTicks += now - t.stopTicks;
        t.stopTicks = 0;
        t.lastElapsedTicks = now;
        t.stopped = false;
        return 0.0f;
    case Stop:
        t.stopTicks = now;
        t.lastElapsedTicks = now;
        t.stopped = true;
        return 0.0f;
    case Advance:
        t.stopTicks += t.ticksPerSecond / 10;
        return 0.0f;
    case AbsoluteTime:
        return static_cast<FLOAT>(static_cast<double>(now) / perSecond);
    case ApplicationTime:
        return static_cast<FLOAT>(static_cast<double>(now - t.baseTicks) / perSecond);
    case ElapsedTime: {
        const double elapsed = static_cast<double>(now - t.lastElapsedTicks) / perSecond;
        t.lastElapsedTicks = now;
        return static_cast<FLOAT>(elapsed);
    }
    default: return -1.0f;
    }
}

FLOAT MillisecondCommand(TimerState& t, AppTimerCommand command)
{
    double now;
    if (t.stopSeconds != 0.0 && command != Start && command != AbsoluteTime)
        now = t.stopSeconds;
    else
        now = static_cast<double>(static_cast<LONGLONG>(timeGetTime())) * 0.001;

    switch (command) {
    case Reset:
        t.baseSeconds = now;
        t.lastElapsedSeconds = now;
        t.stopSeconds = 0.0;
        t.stopped = false;
        return 0.0f;
    case Start:
        if (t.stopped)
            t.baseSeconds += now - t.stopSeconds;
        t.stopSeconds = 0.0;
        t.lastElapsedSeconds = now;
        t.stopped = false;
        return 0.0f;
    case Stop:
        t.stopSeconds = now;
        t.lastElapsedSeconds = now;
        t.stopped = true;
        return 0.0f;
    case Advance:
        t.stopSeconds += static_cast<double>(0.1f);
        return 0.0f;
    case AbsoluteTime: return static_cast<FLOAT>(now);
    case ApplicationTime: return static_cast<FLOAT>(now - t.baseSeconds);
    case ElapsedTime: {
        const double elapsed = now - t.lastElapsedSeconds;
        t.lastElapsedSeconds = now;
        return static_cast<FLOAT>(elapsed);
    }
    default: return -1.0f;
    }
}

} // namespace

FLOAT AppTimer(AppTimerCommand command)
{
    TimerState& t = g_timer;
    if (!t.initialised) {
        t.initialised = true;
        LARGE_INTEGER frequency{};
        t.usesCounter = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
        if (t.usesCounter)
            t.ticksPerSecond = frequency.QuadPart;
    }
    const INT value = static_cast<INT>(command);
    if (value < static_cast<INT>(Reset) || value > static_cast<INT>(ElapsedTime))
        return -1.0f;
    return t.usesCounter ? CounterCommand(t, command) : MillisecondCommand(t, command);
}

void AppTimerForget() { g_timer = TimerState{}; }
