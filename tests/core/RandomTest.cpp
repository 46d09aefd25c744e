/*
 * Checks the random generator's sequence after a reset, that each thread keeps its own state, and
 * that every output stays within 0 to kRandomMax.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Random, FollowsTheGeneratorFromStateOne)
{
    RandomReset();
    // state 1 -> 1*214013+2531011 = 2745024 -> >>16 = 41
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(RandomNext(), value);
    RandomReset();
    EXPECT_EQ(RandomNext(), 41);
}

// RandomReset(99) here does not reach a new thread, which starts from state 1, and a thread that
// reseeds and draws leaves this thread's next value unchanged.
TEST(Random, EveryThreadHasItsOwnSequence)
{
    RandomReset(99);
    int there = -1;
    std::thread([&] { there = RandomNext(); }).join();
    EXPECT_EQ(there, 41);  // from state 1, untouched by this thread's draws
    RandomReset(99);
    const int here = RandomNext();
    RandomReset(99);
    std::thread([] { RandomReset(5); RandomNext(); }).join();
    EXPECT_EQ(RandomNext(), here);
}

TEST(Random, StaysInRange)
{
    RandomReset(12345);
    for (int i = 0; i < 100000; ++i) {
        const int v = RandomNext();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandomMax);
    }
}
