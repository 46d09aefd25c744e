/*
 * Drives AppTimer through its commands on a hand-set clock, once on the high-resolution counter
 * path and once on the millisecond path. SetUp installs a ManualClock reading 5 s and forgets the
 * timer, so each test starts fresh. TearDown removes the clock and forgets again. Wait moves both
 * clock fields together, so both paths see the same time.
 */
#include "framework/AppTimer.h"

#include "platform/win32/timer.h"

#include <gtest/gtest.h>

namespace {

using enum AppTimerCommand;

// Both clock paths behind one "advance the real clock by s seconds".
class AppTimerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The parameter picks the path: a frequency of 1,000,000 ticks a second for the counter,
        // or 0 for milliseconds.
        m_clock.frequency = UsesCounter() ? 1000000 : 0;
        m_clock.counter = 5000000;  // 5 s
        m_clock.milliseconds = 5000; // 5 s
        SetManualClock(&m_clock);
        AppTimerForget();
    }
    void TearDown() override
    {
        SetManualClock(nullptr);
        AppTimerForget();
    }
    bool UsesCounter() const { return GetParam(); }
    void Wait(double seconds)
    {
        // Rounded to the nearest unit, so Wait(0.25) adds exactly 250000 ticks and 250 ms.
        m_clock.counter += static_cast<LONGLONG>(seconds * 1e6 + 0.5);
        m_clock.milliseconds += static_cast<DWORD>(seconds * 1e3 + 0.5);
    }

    ManualClock m_clock;
};

TEST_P(AppTimerTest, FreshTimerIsLiveUntilFirstStart)
{
    // Before the first Start, application time reads the live clock, the same 5 s as absolute
    // time.
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 5.0f);
    EXPECT_FLOAT_EQ(AppTimer(AbsoluteTime), 5.0f);
    Wait(1.0);
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 6.0f);
    // Start answers 0 and rebases application time to zero. Each ElapsedTime measures from the
    // previous query, so a second one right away gives 0.
    EXPECT_EQ(AppTimer(Start), 0.0f);
    EXPECT_EQ(AppTimer(ApplicationTime), 0.0f);
    Wait(0.25);
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 0.25f);
    EXPECT_FLOAT_EQ(AppTimer(ElapsedTime), 0.25f);
    EXPECT_EQ(AppTimer(ElapsedTime), 0.0f);
}

TEST_P(AppTimerTest, StopFreezesApplicationTimeButNotAbsoluteTime)
{
    AppTimer(Start);
    Wait(2.0);
    AppTimer(Stop);
    Wait(3.0);
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 2.0f);
    EXPECT_EQ(AppTimer(ElapsedTime), 0.0f);
    EXPECT_EQ(AppTimer(ElapsedTime), 0.0f);
    // Absolute time keeps running through the stop: a 5 s base plus 2 plus 3.
    EXPECT_FLOAT_EQ(AppTimer(AbsoluteTime), 10.0f);
    // A second stop keeps the first frozen reading.
    AppTimer(Stop);
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 2.0f);
    AppTimer(Start);
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 2.0f);
    Wait(0.5);
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 2.5f);
    // The first elapsed time after a start measures from the start.
    EXPECT_FLOAT_EQ(AppTimer(ElapsedTime), 0.5f);
}

TEST_P(AppTimerTest, AdvanceWhileStoppedAddsATenth)
{
    AppTimer(Start);
    Wait(1.0);
    AppTimer(Stop);
    // Advance on a stopped timer answers 0 and moves the frozen time on by 0.1 s. ElapsedTime
    // reports that step, and two advances give 1.0 + 0.2.
    EXPECT_EQ(AppTimer(Advance), 0.0f);
    EXPECT_NEAR(AppTimer(ElapsedTime), 0.1, 1e-6);
    AppTimer(Advance);
    EXPECT_NEAR(AppTimer(ApplicationTime), 1.2, 1e-6);
    if (UsesCounter()) {
        // Exactly ticks-per-second / 10 ticks.
        AppTimer(ElapsedTime);
        AppTimer(Advance);
        EXPECT_FLOAT_EQ(AppTimer(ElapsedTime), 0.1f);
    }
}

TEST_P(AppTimerTest, ResetRunningAndStopped)
{
    AppTimer(Start);
    Wait(4.0);
    EXPECT_EQ(AppTimer(Reset), 0.0f);
    EXPECT_EQ(AppTimer(ApplicationTime), 0.0f);
    Wait(1.0);
    AppTimer(Stop);
    Wait(2.0);
    EXPECT_EQ(AppTimer(Reset), 0.0f);
    // The base is the frozen reading: time since the stop.
    EXPECT_FLOAT_EQ(AppTimer(ApplicationTime), 2.0f);
}

TEST_P(AppTimerTest, UnknownCommandAnswersMinusOneAndChangesNothing)
{
    AppTimer(Start);
    Wait(1.0);
    // Values out of range on both sides of the enum answer -1. The next ElapsedTime still covers
    // the full 1 s since Start, so no state changed.
    EXPECT_EQ(AppTimer(static_cast<AppTimerCommand>(7)), -1.0f);
    EXPECT_EQ(AppTimer(static_cast<AppTimerCommand>(-1)), -1.0f);
    EXPECT_FLOAT_EQ(AppTimer(ElapsedTime), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppTimerTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Counter" : "Milliseconds"; });

} // namespace
