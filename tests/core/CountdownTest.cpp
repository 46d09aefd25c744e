/*
 * Checks CCountdown as a plain, trivially copyable timer. It starts idle with every field 0; Start
 * sets a duration and Advance subtracts steps. Each case replays a sequence of those calls, then
 * checks remaining, lastStep and progress. When the duration is zero, GetRemaining and GetProgress
 * report an expired timer whatever remaining holds.
 */
#include "core/Countdown.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

static_assert(std::is_trivially_copyable_v<CCountdown>);

TEST(Countdown, StartsIdle)
{
    const CCountdown c;
    EXPECT_EQ(c.remaining, 0.0f);
    EXPECT_EQ(c.duration, 0.0f);
    EXPECT_EQ(c.lastStep, 0.0f);
    EXPECT_EQ(c.GetRemaining(), 0.0f);
    EXPECT_EQ(c.GetProgress(), 1.0f);
}

TEST(Countdown, Sequences)
{
    struct Step {
        bool start;  // Start(value) instead of Advance(value)
        float value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        float remaining, lastStep, progress;
    };
    // Progress is 1 - remaining / duration, so starting at 2 and stepping 0.5 leaves 1.5 and 0.25.
    // An overshoot records only what was left as lastStep (1 - 0.7). Advancing an expired timer
    // records 0.
    const Case cases[] = {
        {"partial step", {{true, 2}, {false, 0.5f}}, 1.5f, 0.5f, 0.25f},
        {"exact end is an end", {{true, 1}, {false, 1}}, 0.0f, 1.0f, 1.0f},
        {"overshoot keeps what was left", {{true, 1}, {false, 0.7f}, {false, 0.7f}}, 0.0f, 1.0f - 0.7f, 1.0f},
        {"expired stays at 0", {{true, 1}, {false, 2}, {false, 0.1f}}, 0.0f, 0.0f, 1.0f},
        {"start 0 is expired", {{true, 0}}, 0.0f, 0.0f, 1.0f},
        {"negative step adds time", {{true, 1}, {false, -0.5f}}, 1.5f, -0.5f, -0.5f},
        {"start keeps last step", {{true, 1}, {false, 0.2f}, {true, 5}}, 5.0f, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        CCountdown timer;
        for (const Step& s : c.steps) {
            if (s.start)
                timer.Start(s.value);
            else
                timer.Advance(s.value);
        }
        EXPECT_EQ(timer.remaining, c.remaining) << c.name;
        EXPECT_EQ(timer.GetRemaining(), c.remaining) << c.name;
        EXPECT_EQ(timer.lastStep, c.lastStep) << c.name;
        // Progress uses a float tolerance because it comes from a division; the other fields must
        // match exactly.
        EXPECT_FLOAT_EQ(timer.GetProgress(), c.progress) << c.name;
    }
}

TEST(Countdown, ZeroDurationHidesRemaining)
{
    CCountdown c;
    c.Start(0);
    c.remaining = 3.0f;  // even when something wrote to it
    EXPECT_EQ(c.GetRemaining(), 0.0f);
    EXPECT_EQ(c.GetProgress(), 1.0f);
}

}  // namespace
