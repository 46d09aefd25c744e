/*
 * Implements the countdown arithmetic: Advance stops at zero, and both getters treat a zero
 * duration as already finished.
 */
#include "core/Countdown.h"

CCountdown::CCountdown() : remaining(0.0f), duration(0.0f), lastStep(0.0f)
{
    Start(0.0f);
    Advance(0.0f);
}

void CCountdown::Start(float d)
{
    remaining = d;
    duration = d;
}

void CCountdown::Advance(float dt)
{
    lastStep = dt;
    if (remaining > dt) {
        remaining -= dt;
    } else {
        // Example: remaining 0.3 and dt 0.5 give lastStep 0.3 and remaining 0.
        lastStep = remaining;
        remaining = 0.0f;
    }
}

float CCountdown::GetRemaining() const { return duration == 0.0f ? 0.0f : remaining; }

float CCountdown::GetProgress() const
{
    return duration == 0.0f ? 1.0f : (duration - remaining) / duration;
}
