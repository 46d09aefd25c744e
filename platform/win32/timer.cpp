/*
 * Answers the performance counter, its frequency and the millisecond clock, either from a
 * ManualClock installed through SetManualClock or from SDL. SDL's timer subsystem is started on
 * the first real query. The installed clock is held only by pointer, so changes the caller makes
 * later show up on the next query.
 */
#include "platform/win32/timer.h"

#include <SDL2/SDL.h>

namespace {
ManualClock* g_manualClock = nullptr;

void EnsureTimerSubsystem()
{
    // Started on demand, so these calls work without any other SDL initialisation.
    if (!SDL_WasInit(SDL_INIT_TIMER))
        SDL_InitSubSystem(SDL_INIT_TIMER);
}
} // namespace

void SetManualClock(ManualClock* clock) { g_manualClock = clock; }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    if (g_manualClock) {
        frequency->QuadPart = g_manualClock->frequency;
        return g_manualClock->frequency != 0;
    }
    EnsureTimerSubsystem();
    const Uint64 f = SDL_GetPerformanceFrequency();
    frequency->QuadPart = static_cast<LONGLONG>(f);
    return f != 0;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    if (g_manualClock) {
        count->QuadPart = g_manualClock->counter;
        return TRUE;
    }
    EnsureTimerSubsystem();
    count->QuadPart = static_cast<LONGLONG>(SDL_GetPerformanceCounter());
    return TRUE;
}

DWORD timeGetTime()
{
    if (g_manualClock)
        return g_manualClock->milliseconds;
    EnsureTimerSubsystem();
    // The 64-bit tick count is cut to its low 32 bits.
    return static_cast<DWORD>(SDL_GetTicks64());
}
