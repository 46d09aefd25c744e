/*
 * Keeps one process-wide timer state, set up on the first AppTimer call, which rejects unknown
 * commands and passes the rest to Command. Command takes one reading per call, either live or the
 * frozen stop time. It then updates the tick marks, or turns a tick difference into seconds by
 * dividing by ticks per second.
 */
#include "framework/AppTimer.h"

#include "platform/win32/timer.h"

using enum AppTimerCommand;

namespace {

// Both clocks are kept in ticks: counter ticks, or milliseconds from
// timeGetTime when there is no counter.
struct TimerState {
    bool initialised = false;
    bool usesCounter = false;
    LONGLONG ticksPerSecond = 0;
    bool stopped = true;
    LONGLONG baseTicks = 0;
    LONGLONG stopTicks = 0;
    LONGLONG lastElapsedTicks = 0;
};

TimerState g_timer;

LONGLONG ReadClock(const TimerState& t)
{
    if (!t.usesCounter)
        return static_cast<LONGLONG>(timeGetTime());
    LARGE_INTEGER reading{};
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

FLOAT Command(TimerState& t, AppTimerCommand command)
{
    // Start must see the live time to measure the stopped interval; a stopTicks of 0 counts as not
    // frozen.
    const LONGLONG now =
        t.stopTicks != 0 && command != Start && command != AbsoluteTime ? t.stopTicks : ReadClock(t);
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
        // A tenth of ticksPerSecond: 100 ticks on the millisecond clock.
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

} // namespace

FLOAT AppTimer(AppTimerCommand command)
{
    TimerState& t = g_timer;
    if (!t.initialised) {
        t.initialised = true;
        LARGE_INTEGER frequency{};
        t.usesCounter = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
        t.ticksPerSecond = t.usesCounter ? frequency.QuadPart : 1000;
    }
    const INT value = static_cast<INT>(command);
    if (value < static_cast<INT>(Reset) || value > static_cast<INT>(ElapsedTime))
        return -1.0f;
    return Command(t, command);
}

void AppTimerForget() { g_timer = TimerState{}; }
