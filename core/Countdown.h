// A timer value embedded in most game objects: counts a duration down by the
// frame's elapsed seconds. "Running" means remaining > 0 (or progress < 1);
// a countdown that reached 0 stays there until the next Start. 12 bytes, no
// virtual operations, copied member-wise.
#pragma once

class CCountdown {
public:
    float remaining;  // time left, never below 0 after an Advance with dt >= 0
    float duration;   // value given to the last Start
    float lastStep;   // time the last Advance consumed (the step, or what was left)

    CCountdown();
    ~CCountdown() = default;

    // remaining = duration = d; lastStep is kept.
    void Start(float d);
    // Consumes dt; when dt reaches the end (remaining <= dt), consumes what was left.
    void Advance(float dt);
    // 0 when duration is exactly 0.
    float GetRemaining() const;
    // Fraction passed, 0..1; 1 when duration is exactly 0.
    float GetProgress() const;
};

static_assert(sizeof(CCountdown) == 12);
