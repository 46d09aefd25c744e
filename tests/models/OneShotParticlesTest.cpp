/*
 * Tests the burst, implode, firework and sparkle effects by replaying the game's random generator
 * from its reset state, so each start value can be recomputed in the order the effect's
 * constructor draws it. Each test begins with RandomReset or a Replay, and both leave the
 * generator at state 1 before the effect is built. Replay's r() and s() give the unit and signed
 * readings of the same values, and Used() counts how many the test read. StepsToFinish drives
 * Update until IsFinished. The firework tests also cover its child bursts: how many there are,
 * which ones start, and what they take from their rocket.
 */
#include "models/BurstParticles.h"
#include "models/FireworkParticles.h"
#include "models/ImplodeParticles.h"
#include "models/SparkleParticles.h"

#include "core/Random.h"
#include "ParticleTestSupport.h"
#include "RandomReplay.h"
#include "core/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Updates until the effect reports finished; the number of steps, or -1.
int StepsToFinish(CParticleSystem& effect, float t, int limit)
{
    // Steps count from 1 and IsFinished is checked only after an Update, so an effect that is
    // already finished still reports 1.
    for (int step = 1; step <= limit; ++step) {
        effect.Update(t);
        if (effect.IsFinished())
            return step;
    }
    // This is returned when limit updates pass without finishing, and callers treat it as failure
    // through EXPECT_GT(..., 0).
    return -1;
}

// With two sparks, each spark takes four draws: three signed values for the velocity, used in
// reverse order with 0.25 added to the middle one, then one signed emission draw for the lifetime.
TEST(BurstParticlesTest, ResetDrawsVelocityThenEmission)
{
    Replay replay(8);
    const D3DXCOLOR red(1.0f, 0.0f, 0.0f, 1.0f);
    CBurstParticles burst(2, 10.0f, 5.0f, D3DXVECTOR3(1.0f, 2.0f, 3.0f), &red);
    for (WORD i = 0; i < 2; ++i) {
        const float s1 = replay.s();
        const float s2 = replay.s();
        const float s3 = replay.s();
        const float life = replay.s();
        const Particle& p = burst.GetParticle(i);
        // The direction is normalized and then scaled by 10 × 2, so every spark's speed is 20
        // whatever the draws are, as the last check confirms.
        const D3DXVECTOR3 v = NormalizeVec(D3DXVECTOR3(s3, s2 + 0.25f, s1)) * 10.0f * 2.0f;
        EXPECT_EQ(p.velocity, v) << i;
        EXPECT_EQ(p.position, kOrigin);
        EXPECT_FLOAT_EQ(p.size, 1.4f);
        EXPECT_EQ(p.colour, red);
        // The lifetime is 50 plus 25 times a signed draw in [-1, 1], so it lies between 25 and 75.
        EXPECT_FLOAT_EQ(p.lifetime, 50.0f + 25.0f * life);
    }
    // Two sparks times four draws: the test must have read exactly the eight replayed values.
    EXPECT_EQ(replay.Used(), 8);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&burst.GetParticle(0).velocity), 20.0f);
}

// Sizes never fall below 0.01 at any step, so the effect can only finish through the sparks' ages.
TEST(BurstParticlesTest, SparksDieByAgeOnlyAndAreCountedOnce)
{
    RandomReset();
    CBurstParticles burst(30, 16.0f, 32.0f, kOrigin, &kWhiteColour);
    EXPECT_FALSE(burst.IsFinished());
    int steps = 0;
    // The cap of 1000 steps keeps an effect that never finishes from hanging the test.
    while (!burst.IsFinished() && steps < 1000) {
        burst.Update(0.02f);
        ++steps;
        for (WORD i = 0; i < 30; ++i)
            ASSERT_GE(burst.GetParticle(i).size, 0.01f);
    }
    EXPECT_TRUE(burst.IsFinished());
    // More than 25 steps of 0.02 means more than half a second passed.
    EXPECT_GT(steps, 25);  // mean age growth is one per second
    EXPECT_LT(steps, 500);
    EXPECT_EQ(burst.GetFinishedCount(), 30);
    burst.Update(0.02f);  // dead sparks are skipped, not counted again
    EXPECT_EQ(burst.GetFinishedCount(), 30);
    // Every spark ended with an age above 1, which matches the base class's rule that an age over
    // 1 is dead.
    for (WORD i = 0; i < 30; ++i)
        EXPECT_GT(burst.GetParticle(i).age, 1.0f);

    // Reset plays it again.
    burst.Reset();
    EXPECT_FALSE(burst.IsFinished());
    // Reset sets each age back to zero; spark 3 is just a sample.
    EXPECT_EQ(burst.GetParticle(3).age, 0.0f);
}

// A radius and range of 0 give zero size and zero velocity, yet the sparks must still age out.
TEST(BurstParticlesTest, RadiusZeroStaysAtTheEmitter)
{
    RandomReset();
    CBurstParticles burst(5, 0.0f, 0.0f, kOrigin, &kWhiteColour);
    for (WORD i = 0; i < 5; ++i) {
        EXPECT_EQ(burst.GetParticle(i).size, 0.0f);
        EXPECT_EQ(burst.GetParticle(i).velocity, kOrigin);
    }
    // A positive result shows the ages advance even when nothing moves.
    EXPECT_GT(StepsToFinish(burst, 0.05f, 1000), 0);
    for (WORD i = 0; i < 5; ++i) {
        const Particle& p = burst.GetParticle(i);
        EXPECT_NEAR(p.position.x, 0.0f, 1e-6f);
        EXPECT_NEAR(p.position.z, 0.0f, 1e-6f);
        EXPECT_LT(p.position.y, 0.0f);  // only gravity moved it
        // After updates the size sits exactly on the 0.01 floor that the previous test checks at
        // every step.
        EXPECT_EQ(p.size, 0.01f);
    }
}

// Each spark takes three unit draws: angle a in [0, π], angle b in [0, 2π], and a radius between
// 0.8 and 1.0 of 100. A fourth, signed emission draw follows, and its lifetime is then replaced.
TEST(ImplodeParticlesTest, ResetPlacesDarkSparksOnAShell)
{
    Replay replay(8);
    const D3DXCOLOR green(0.0f, 1.0f, 0.0f, 1.0f);
    CImplodeParticles implode(2, 100.0f, kOrigin, &green);
    for (WORD i = 0; i < 2; ++i) {
        const float a = 3.1415927f * replay.r();
        const float b = 6.2831855f * replay.r();
        const float r = (0.2f * replay.r() + 0.8f) * 100.0f;
        replay.s();  // the emission's draw, overwritten
        const Particle& p = implode.GetParticle(i);
        // The velocity is the negated start position, so it points at the emitter centre.
        const D3DXVECTOR3 at(r * std::cos(a), r * std::sin(b), r * std::cos(a) * std::sin(b));
        EXPECT_EQ(p.position, at);
        EXPECT_EQ(p.velocity, -at);
        // The lifetime becomes the distance to the centre, and implodeDistance keeps a copy of it.
        EXPECT_EQ(p.lifetime, VecLength(at));
        EXPECT_EQ(p.implodeDistance, p.lifetime);
        // The visible colour starts as transparent black, while startColour keeps the colour that
        // was asked for.
        EXPECT_EQ(p.colour, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(p.startColour, green);
        EXPECT_FLOAT_EQ(p.size, 0.6f);
    }
    EXPECT_EQ(replay.Used(), 8);
}

// The test counts 0.01 s updates until no spark has a positive lifetime left, i.e. until all have
// arrived.
TEST(ImplodeParticlesTest, ConvergesInTwoThirdsOfASecondThenFadesAndFinishes)
{
    RandomReset();
    CImplodeParticles implode(15, 100.0f, kOrigin, &kWhiteColour);
    const float t = 0.01f;
    int step = 0;
    for (; step < 100; ++step) {
        bool converging = false;
        for (WORD i = 0; i < 15; ++i)
            converging = converging || implode.GetParticle(i).lifetime > 0.0f;
        if (!converging)
            break;
        implode.Update(t);
    }
    // The window of 66 to 68 steps (about 0.67 s) is narrow, so sparks with radii between 80 and
    // 100 must all arrive at nearly the same time.
    EXPECT_GE(step, 66);
    EXPECT_LE(step, 68);
    for (WORD i = 0; i < 15; ++i) {
        const Particle& p = implode.GetParticle(i);
        EXPECT_EQ(p.position, kOrigin);
        EXPECT_EQ(p.colour.a, 0.0f);
        EXPECT_NEAR(p.startColour.r, 2.0f / 3.0f, 0.02f);  // brightened on the way
    }
    // The fade that follows arrival must last between 40 and 120 steps, that is 0.4 to 1.2 s.
    const int fading = StepsToFinish(implode, t, 1000);
    EXPECT_GT(fading, 40);
    EXPECT_LT(fading, 120);
    EXPECT_EQ(implode.GetFinishedCount(), 15);
}

TEST(ImplodeParticlesTest, RadiusZeroFadesAtTheCentreAndFinishes)
{
    // Lifetime 0 from the start: arrived at once. A death test that wanted a
    // negative lifetime would keep these sparks, and the effect, for ever.
    RandomReset();
    CImplodeParticles implode(6, 0.0f, kOrigin, &kWhiteColour);
    for (WORD i = 0; i < 6; ++i)
        EXPECT_EQ(implode.GetParticle(i).lifetime, 0.0f);
    // More than 10 steps of 0.05 means the fade still takes over half a second even with no
    // distance to travel.
    EXPECT_GT(StepsToFinish(implode, 0.05f, 100), 10);
    for (WORD i = 0; i < 6; ++i) {
        EXPECT_TRUE(implode.IsDead(i));
        // The size must be a real number even though the implode distance here is zero.
        EXPECT_FALSE(std::isnan(implode.GetParticle(i).size));
    }
}

// Both firework tests fit a child count of rockets / 2 + 1 in integer division: 20 rockets give 11
// children, and 1 rocket gives 1.
TEST(FireworkParticlesTest, TwentyRocketsMakeElevenChildren)
{
    RandomReset();
    CFireworkParticles firework(20, D3DXVECTOR3(0.0f, 100.0f, 0.0f));
    ASSERT_EQ(firework.GetChildCount(), 11);
    for (int j = 0; j < 11; ++j) {
        ASSERT_NE(firework.GetChild(j), nullptr);
        EXPECT_EQ(firework.GetChild(j)->GetActiveCount(), 10);
        EXPECT_FLOAT_EQ(firework.GetChild(j)->GetRadius(), 80.0f);
    }
    EXPECT_EQ(firework.GetChild(11), nullptr);
    for (WORD i = 0; i < 20; ++i) {
        const Particle& p = firework.GetParticle(i);
        // Rocket positions are relative to the emitter: length 8 with y = 0 puts them on a circle
        // in the xz plane, without the emitter's height of 100.
        EXPECT_NEAR(D3DXVec3Length(&p.position), 8.0f, 1e-4f);  // the circle of radius 8
        EXPECT_EQ(p.position.y, 0.0f);
        EXPECT_EQ(p.size, 8.0f);
        // The vertical velocity comes from a unit draw, so rockets never start moving downward.
        EXPECT_GE(p.velocity.y, 0.0f);
    }
    // The texture is set after construction to check that children take the parent's texture when
    // they start, not when they are built.
    firework.textureId = 42;

    // Every rocket dies; each even one hands over to its own child burst.
    const int steps = StepsToFinish(firework, 0.02f, 2000);
    EXPECT_GT(steps, 0) << "the firework never finished";
    EXPECT_EQ(firework.GetFinishedCount(), 20);
    // Only the ten children belonging to the even rockets 0, 2, … 18 run.
    EXPECT_EQ(firework.GetFinishedChildCount(), 10);
    for (int j = 0; j < 10; ++j) {
        CParticleSystem* child = firework.GetChild(j);
        EXPECT_TRUE(child->IsFinished()) << j;
        EXPECT_EQ(child->textureId, 42u);
        // Child j takes the colour of rocket 2j.
        EXPECT_EQ(child->colour, firework.GetParticle(static_cast<WORD>(2 * j)).colour);
        EXPECT_GT(child->position.y, 100.0f);  // burst where the rocket died, above the start
    }
    // Child 10 is never started.
    EXPECT_EQ(firework.GetChild(10)->textureId, 0u);
    // An age of 0 on child 10's first spark shows it was never updated.
    EXPECT_EQ(firework.GetChild(10)->GetParticle(0).age, 0.0f);

    // Reset plays the whole firework again.
    firework.Reset();
    EXPECT_FALSE(firework.IsFinished());
    EXPECT_EQ(firework.GetFinishedChildCount(), 0);
    // After Reset the child count starts again from 0, and the whole firework must run to its end
    // a second time.
    EXPECT_GT(StepsToFinish(firework, 0.02f, 2000), 0);
}

// The single child has no sparks and is finished at once, but the firework still waits for its one
// rocket to die.
TEST(FireworkParticlesTest, OneRocketWithAnEmptyChildFinishes)
{
    RandomReset();
    CFireworkParticles firework(1, kOrigin);
    ASSERT_EQ(firework.GetChildCount(), 1);
    EXPECT_EQ(firework.GetChild(0)->GetActiveCount(), 0);
    EXPECT_TRUE(firework.GetChild(0)->IsFinished());
    EXPECT_FALSE(firework.IsFinished());
    EXPECT_GT(StepsToFinish(firework, 0.02f, 2000), 0);
}

// For one rocket the draw order is: three unit colour draws, used reversed as red, green, blue;
// signed, unit and signed velocity draws, used reversed and scaled by 8 × 75; the ring angle; the
// ring distance; and the emission draw.
TEST(FireworkParticlesTest, StartValuesFollowTheDrawOrder)
{
    Replay replay(10);
    CFireworkParticles firework(1, kOrigin);
    const float r1 = replay.r();
    const float r2 = replay.r();
    const float r3 = replay.r();
    const float s1 = replay.s();
    const float v2 = replay.r();
    const float s3 = replay.s();
    const float a = 6.2831855f * replay.r();
    replay.r();  // distance draw, no effect with range 0
    replay.s();  // emission
    const Particle& p = firework.GetParticle(0);
    EXPECT_EQ(p.colour, D3DXCOLOR(r3, r2, r1, 1.0f));
    EXPECT_EQ(p.velocity, D3DXVECTOR3(s3, v2, s1) * 8.0f * 75.0f);
    EXPECT_FLOAT_EQ(p.position.x, 8.0f * std::cos(a));
    EXPECT_FLOAT_EQ(p.position.z, 8.0f * std::sin(a));
    // The child of zero sparks drew nothing.
    EXPECT_EQ(RandomNext(), replay.raw());
}

// With a duration of 2, each 0.5 s update adds 0.25 to the age. After four steps the age is
// exactly 1.0 and still alive; the fifth step makes it 1.25 and dead.
TEST(SparkleParticlesTest, DurationGovernsTheRun)
{
    RandomReset();
    CSparkleParticles sparkle(20, 20, 16.0f, 8.0f, kOrigin);
    sparkle.SetDuration(2.0f);
    for (int step = 1; step <= 4; ++step) {
        sparkle.Update(0.5f);
        EXPECT_FALSE(sparkle.IsFinished()) << step;  // age exactly 1.0 is alive
    }
    sparkle.Update(0.5f);
    EXPECT_TRUE(sparkle.IsFinished());
    for (WORD i = 0; i < 20; ++i) {
        EXPECT_FLOAT_EQ(sparkle.GetParticle(i).age, 1.25f);
        // After the run, sizes must stay between 0.05 and 3.
        EXPECT_GE(sparkle.GetParticle(i).size, 0.05f);
        EXPECT_LE(sparkle.GetParticle(i).size, 3.0f);
    }
}

// The default duration is 3, so 0.75 s steps add 0.25 each and the fifth step crosses 1.
TEST(SparkleParticlesTest, WithoutADurationItStillEnds)
{
    RandomReset();
    CSparkleParticles sparkle(20, 20, 16.0f, 8.0f, kOrigin);
    EXPECT_EQ(sparkle.GetDuration(), 3.0f);
    EXPECT_EQ(StepsToFinish(sparkle, 0.75f, 100), 5);  // ages by 0.25 a step: 1.0 lives, 1.25 dies
}

// A sparkle's draw order is: a unit size draw; three colour draws, used reversed; the angle a; the
// radius 16 + 8u; the angle b; and the emission draw. The y offset is scaled by 0.75.
TEST(SparkleParticlesTest, StartValuesFollowTheDrawOrder)
{
    Replay replay(8);
    CSparkleParticles sparkle(1, 1, 16.0f, 8.0f, kOrigin);
    const float size = replay.r();
    const float c1 = replay.r();
    const float c2 = replay.r();
    const float c3 = replay.r();
    const float a = 6.2831855f * replay.r();
    const float r = replay.r() * 8.0f + 16.0f;
    const float b = 6.2831855f * replay.r();
    replay.s();
    const Particle& p = sparkle.GetParticle(0);
    EXPECT_EQ(p.size, size);
    EXPECT_EQ(p.colour, D3DXCOLOR(c3, c2, c1, 1.0f));
    EXPECT_EQ(p.position, D3DXVECTOR3(r * std::cos(a), 0.75f * r * std::sin(b), r * std::sin(a)));
    EXPECT_EQ(p.velocity, kOrigin);
    EXPECT_EQ(replay.Used(), 8);
}

}  // namespace
