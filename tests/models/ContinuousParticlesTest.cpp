/*
 * Tests the particle effects that keep running instead of finishing: flame, spiral, halo, ring,
 * beam and fountain. Each test fixes the random draws before building an effect, with RandomReset
 * or a Replay, so lifetimes and positions repeat. It then steps Update with chosen times and
 * compares particle fields with values worked out from the expected motion. DrawsTaken counts the
 * random draws one Update takes, and the Open wrapper lets a test put one particle in a given
 * state (old, fallen, mid-bounce) before the next step. The last test draws a ring on the
 * recording device and reads the blend states logged with its draws.
 */
#include "models/BeamParticles.h"
#include "models/FlameParticles.h"
#include "models/FountainParticles.h"
#include "models/HaloParticles.h"
#include "models/RingParticles.h"
#include "models/SpiralParticles.h"

#include "core/Random.h"
#include "models/Camera.h"
#include "ParticleTestSupport.h"
#include "RandomReplay.h"
#include "support/RecordingDeviceFixture.h"
#include "support/VectorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An effect whose particles a test may set.
template <class Effect>
class Open : public Effect {
public:
    using Effect::Effect;
    // Gives writable access to m_particles, while GetParticle is used only for reading; i must be
    // below the particle count the effect was built with.
    Particle& At(WORD i) { return this->m_particles[i]; }
};

// Even a zero step takes random draws, but nothing it draws may change a particle.
TEST(FlameParticlesTest, ZeroStepNeitherMovesNorAgesButStillDraws)
{
    RandomReset();
    CFlameParticles flame(5, 5, 0.0f, 2.0f, kOrigin);
    std::vector<Particle> before;
    for (WORD i = 0; i < 5; ++i)
        before.push_back(flame.GetParticle(i));
    EXPECT_EQ(DrawsTaken([&] { flame.Update(0.0f); }), 10);  // rise and ageing, each particle
    for (WORD i = 0; i < 5; ++i) {
        EXPECT_EQ(flame.GetParticle(i).position, before[i].position);
        EXPECT_EQ(flame.GetParticle(i).age, 0.0f);
        EXPECT_EQ(flame.GetParticle(i).lifetime, before[i].lifetime);  // not emitted again
        // At age 0 the colour formulas of the next test give r = 1 - 0 = 1 and g = 0.7 - 0 = 0.7,
        // the emission colour.
        EXPECT_EQ(flame.GetParticle(i).colour, D3DXCOLOR(1.0f, 0.7f, 0.5f, 1.0f));
        EXPECT_EQ(flame.GetParticle(i).size, 2.0f);
    }
}

TEST(FlameParticlesTest, TonguesRiseAgeAndStartAgain)
{
    RandomReset();
    Open<CFlameParticles> flame(50, 50, 0.0f, 2.0f, kOrigin);
    for (WORD i = 0; i < 50; ++i) {
        const D3DXVECTOR3& p = flame.GetParticle(i).position;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 2.0f + 1e-5f);  // ring of radius 0 .. 2
    }
    flame.Update(0.02f);
    for (WORD i = 0; i < 50; ++i) {
        const Particle& p = flame.GetParticle(i);
        EXPECT_GE(p.position.y, 0.0f);
        EXPECT_LE(p.position.y, 2.4f + 1e-5f);  // up to 60 x 2 x t
        const float a = p.age;
        // With age a = 0.5 these give r = 0.75, g = 0.2 and size 1.5.
        EXPECT_FLOAT_EQ(p.colour.r, 1.0f - a * a);
        EXPECT_FLOAT_EQ(p.colour.g, 0.7f - a);
        EXPECT_FLOAT_EQ(p.size, 2.0f - a);
    }
    // A particle whose age passes 1 is emitted again at the ring.
    flame.At(7).age = 5.0f;
    // Moving y far from the ring shows that emitting again resets the position as well as the age.
    flame.At(7).position.y = 100.0f;
    flame.Update(0.02f);
    EXPECT_EQ(flame.GetParticle(7).age, 0.0f);
    EXPECT_EQ(flame.GetParticle(7).position.y, 0.0f);
    EXPECT_EQ(flame.GetParticle(7).size, 2.0f);
    // Two hundred more steps of 0.02 s, four seconds in all, must not finish the effect, because
    // dead particles are emitted again.
    for (int step = 0; step < 200; ++step)
        flame.Update(0.02f);
    EXPECT_FALSE(flame.IsFinished());
}

TEST(SpiralParticlesTest, ParticlesWaitThenRunAndRunAgain)
{
    // The replay yields the three values the constructor draws, so s() can recompute each
    // particle's starting lifetime.
    Replay replay(3);
    Open<CSpiralParticles> spiral(3, 3, 24.0f, 12.0f, &kWhiteColour, D3DXVECTOR3(5.0f, 5.0f, 5.0f));
    for (WORD i = 0; i < 3; ++i) {
        const float s = replay.s();
        // Lifetimes are staggered by index: particle 2 with s = 1 would wait 2 x 1.5 = 3, and
        // particle 0 always gets 0.
        EXPECT_FLOAT_EQ(spiral.GetParticle(i).lifetime, static_cast<float>(i) * (1.0f + s / 2.0f));
    }
    EXPECT_EQ(spiral.GetParticle(0).lifetime, 0.0f);

    // Particle 0 starts at the first update; particle 1 waits at least 0.1 s.
    EXPECT_EQ(DrawsTaken([&] { spiral.Update(0.05f); }), 0);
    EXPECT_EQ(spiral.GetParticle(0).age, 0.0f);
    // A negative lifetime marks a particle that is running; starting particle 0 costs no draw.
    EXPECT_LT(spiral.GetParticle(0).lifetime, 0.0f);
    // A particle still waiting reads age 1.1 and counts as dead.
    EXPECT_FLOAT_EQ(spiral.GetParticle(1).age, 1.1f);
    EXPECT_TRUE(spiral.IsDead(1));

    spiral.Update(0.5f);
    const Particle& p = spiral.GetParticle(0);
    // Age grows by a tenth of the step: 0.5 s adds 0.05, and 0.1 s later adds 0.01.
    EXPECT_FLOAT_EQ(p.age, 0.05f);
    // The angle is 30 x age, here 1.5 rad, so the radius is 24 / 1.15 and the height (1 - 0.05) x
    // 12 = 11.4.
    const float theta = 30.0f * 0.05f;
    ExpectVec(p.position, 24.0f * std::cos(theta) / (1.0f + 0.1f * theta), (1.0f - 0.05f) * 12.0f,
              24.0f * std::sin(theta) / (1.0f + 0.1f * theta));
    // Size rises as 1.4 sin(2 pi age) while the particle is young.
    EXPECT_FLOAT_EQ(p.size, 1.4f * std::sin(6.2831855f * 0.05f));

    // Past age 0.25 it shrinks by 0.2 t, never below 0.
    spiral.At(0).age = 0.5f;
    spiral.At(0).size = 0.05f;
    spiral.Update(0.1f);
    // 0.05 - 0.2 x 0.1 = 0.03.
    EXPECT_FLOAT_EQ(spiral.GetParticle(0).size, 0.03f);
    spiral.Update(1.0f);
    // 0.03 - 0.2 x 1.0 would be negative, so the size stops at 0.
    EXPECT_EQ(spiral.GetParticle(0).size, 0.0f);

    // Dying, it is emitted again with a negative lifetime and runs on.
    spiral.At(0).age = 0.995f;
    // Age 0.995 + 0.01 passes 1, so the particle is emitted again, which takes exactly one draw.
    EXPECT_EQ(DrawsTaken([&] { spiral.Update(0.1f); }), 1);
    EXPECT_EQ(spiral.GetParticle(0).age, 0.0f);
    EXPECT_LT(spiral.GetParticle(0).lifetime, 0.0f);
    spiral.Update(0.1f);
    EXPECT_FLOAT_EQ(spiral.GetParticle(0).age, 0.01f);
    EXPECT_FALSE(spiral.IsFinished());
}

TEST(HaloRingTest, SizesStayWithinTheirBounds)
{
    RandomReset();
    Open<CHaloParticles> halo(20, 20, 16.0f, 0.5f, kOrigin);
    // The halo turns at 120 degrees a second.
    EXPECT_EQ(halo.GetRotationSpeed(), 120.0f);
    halo.At(0).size = -0.5f;  // would stay negative: becomes 0.1, not 0
    // Too large a size is cut to the upper bound of 1.5.
    halo.At(1).size = 1.6f;
    // Each of the 20 particles takes one draw per update.
    EXPECT_EQ(DrawsTaken([&] { halo.Update(0.01f); }), 20);
    EXPECT_EQ(halo.GetParticle(0).size, 0.1f);
    EXPECT_EQ(halo.GetParticle(1).size, 1.5f);
    // Three hundred steps check that sizes stay in [0, 1.5] and that no particle dies.
    for (int step = 0; step < 300; ++step) {
        halo.Update(0.01f);
        for (WORD i = 0; i < 20; ++i) {
            ASSERT_GE(halo.GetParticle(i).size, 0.0f);
            ASSERT_LE(halo.GetParticle(i).size, 1.5f);
            ASSERT_FALSE(halo.IsDead(i));
        }
    }
    EXPECT_FALSE(halo.IsFinished());

    // The halo turns 120 degrees a second about Y.
    const D3DXVECTOR3 start = halo.GetParticle(2).position;
    halo.Update(0.75f);  // 90 degrees
    // 0.75 s x 120 degrees = 90 degrees, so (x, z) becomes (z, -x) and y stays.
    ExpectVec(halo.GetParticle(2).position, start.z, start.y, -start.x);
}

TEST(HaloRingTest, RingStartsEvenlySpacedAndSpinsOncePerSecond)
{
    RandomReset();
    CRingParticles ring(4, 10.0f, kOrigin);
    // Four particles on a radius of 10 sit a quarter turn apart, starting on +z.
    const float expected[4][2] = {{0.0f, 10.0f}, {-10.0f, 0.0f}, {0.0f, -10.0f}, {10.0f, 0.0f}};
    for (WORD i = 0; i < 4; ++i) {
        ExpectVec(ring.GetParticle(i).position, expected[i][0], 0.0f, expected[i][1]);
        EXPECT_EQ(ring.GetParticle(i).colour, D3DXCOLOR(0.0f, 0.5f, 1.0f, 1.0f));
        EXPECT_EQ(ring.GetParticle(i).size, 1.0f);
    }
    EXPECT_EQ(ring.GetRotationSpeed(), 360.0f);
    ring.Update(0.25f);  // a quarter turn: (x, z) -> (z, -x)
    // Particle 0 moves from (0, 10) to (10, 0).
    ExpectVec(ring.GetParticle(0).position, 10.0f, 0.0f, 0.0f);
    ExpectVec(ring.GetParticle(1).position, 0.0f, 0.0f, 10.0f);
    EXPECT_FALSE(ring.IsFinished());
}

TEST(BeamParticlesTest, LineAlongTheHeadingFadesIn)
{
    RandomReset();
    const D3DXCOLOR green(0.3f, 1.0f, 0.3f, 1.0f);
    CBeamParticles beam(4, 20.0f, 0.0f, 100.0f, 1.0f, kOrigin);
    beam.colour = green;
    // Reset is called after setting the colour so that the particles take up green.
    beam.Reset();
    ExpectVec(beam.offset, 0.0f, 20.0f, -25.0f);
    EXPECT_EQ(beam.GetRadius(), 50.0f);
    // The four particles divide 50 along z into steps of 12.5, particle i sitting at 12.5 (i + 1).
    const float z[4] = {12.5f, 25.0f, 37.5f, 50.0f};
    for (WORD i = 0; i < 4; ++i) {
        ExpectVec(beam.GetParticle(i).position, 0.0f, 0.0f, z[i]);
        EXPECT_EQ(beam.GetParticle(i).lifetime, 0.0f);
        EXPECT_EQ(beam.GetParticle(i).size, 0.25f);
    }

    beam.Update(0.25f);
    for (WORD i = 0; i < 4; ++i) {
        // Particle i is scaled by 0.25 (i + 1), so particle 3 shows the full colour.
        const float fade = 0.25f * static_cast<float>(i + 1);
        EXPECT_EQ(beam.GetParticle(i).colour, green * fade) << i;
    }
    EXPECT_EQ(beam.GetFade(), 1.0f);
    beam.Update(0.25f);
    for (WORD i = 0; i < 4; ++i) {
        // A second update leaves the colours as they were, while sizes may change within [0.25,
        // 1].
        EXPECT_EQ(beam.GetParticle(i).colour, green * (0.25f * static_cast<float>(i + 1)));
        EXPECT_GE(beam.GetParticle(i).size, 0.25f);
        EXPECT_LE(beam.GetParticle(i).size, 1.0f);
    }
    EXPECT_FALSE(beam.IsFinished());

    // Reset fades it in again.
    beam.Reset();
    EXPECT_EQ(beam.GetFade(), 0.0f);
    // Particle 3's factor is 0.25 x 4 = 1, so it is green again straight after the Reset.
    EXPECT_EQ(beam.GetParticle(3).colour, green);
}

TEST(BeamParticlesTest, HeadingTurnsTheLineAndTheOffset)
{
    RandomReset();
    CBeamParticles beam(2, -32.0f, 90.0f, 40.0f, 0.0f, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // A heading of 90 degrees turns the line from +z onto +x.
    ExpectVec(beam.GetDirection(), 1.0f, 0.0f, 0.0f);
    ExpectVec(beam.offset, -10.0f, -32.0f, 0.0f);
    // With 40 in place of 100 the two particles land at 10 and 20; the emitter position (1, 2, 3)
    // is not added.
    ExpectVec(beam.GetParticle(0).position, 10.0f, 0.0f, 0.0f);
    ExpectVec(beam.GetParticle(1).position, 20.0f, 0.0f, 0.0f);
    beam.Update(0.0f);  // no fade: nothing changes colour, and the update ends
    EXPECT_EQ(beam.GetFade(), 0.0f);

    CBeamParticles empty(0, 0.0f, 0.0f, 10.0f, 0.0f, kOrigin);
    empty.Update(0.1f);
    EXPECT_TRUE(empty.IsFinished());  // no particles: nothing to wait for
}

// Two fountains get the same seed before every step, so only the step time differs between them.
TEST(FountainParticlesTest, MotionIsOneStepPerCallWhateverTheTime)
{
    RandomReset();
    CFountainParticles slow(10, 10, kOrigin);
    RandomReset();
    CFountainParticles fast(10, 10, kOrigin);
    for (int step = 0; step < 40; ++step) {
        RandomReset(static_cast<std::uint32_t>(step + 7));
        slow.Update(0.001f);
        RandomReset(static_cast<std::uint32_t>(step + 7));
        fast.Update(3.0f);
    }
    for (WORD i = 0; i < 10; ++i) {
        const Particle& a = slow.GetParticle(i);
        const Particle& b = fast.GetParticle(i);
        EXPECT_EQ(a.position, b.position) << i;
        EXPECT_EQ(a.velocity, b.velocity) << i;
        EXPECT_EQ(a.colour, b.colour) << i;
        EXPECT_EQ(a.size, b.size) << i;
        EXPECT_EQ(a.age, b.age) << i;
    }
    // It still reads 0 after forty steps of 0.001 s.
    EXPECT_EQ(slow.GetLastElapsed(), 0.0f);
    EXPECT_FALSE(slow.IsFinished());
}

TEST(FountainParticlesTest, DropsBounceOnPlatesUntilOffTheirEdge)
{
    RandomReset();
    Open<CFountainParticles> fountain(2, 2, kOrigin);
    // The plates are read by index: plate 1 sits 5 below the emitter and plate 2 has radius 6.
    EXPECT_EQ(fountain.GetPlate(1).centre, D3DXVECTOR3(0.0f, -5.0f, 0.0f));
    EXPECT_EQ(fountain.GetPlate(2).radius, 6.0f);

    // Drop 0 falls straight onto the top plate: it bounces again and again.
    Particle& inside = fountain.At(0);
    inside.position = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
    inside.velocity = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    // Drop 1 comes down outside the top plate's radius of 2.
    Particle& outside = fountain.At(1);
    outside.position = D3DXVECTOR3(3.0f, 0.5f, 0.0f);
    outside.velocity = D3DXVECTOR3(0.0f, -1.0f, 0.0f);

    // Even a zero step moves each drop one step.
    fountain.Update(0.0f);
    EXPECT_EQ(inside.position.y, 0.0f);
    // The drop is stopped at the plate's height and sent back up at 1.06 x 0.2 = 0.212.
    EXPECT_FLOAT_EQ(inside.velocity.y, 1.06f * 0.2f);
    EXPECT_FALSE(inside.plateFlags[0]);
    EXPECT_EQ(outside.position.y, 0.0f);
    EXPECT_TRUE(outside.plateFlags[0]);  // bounced once, falls through next time

    bool reachedSecondPlate = false;
    // Over 60 steps the inside drop keeps bouncing on the top plate and is never marked as past
    // it.
    for (int step = 0; step < 60; ++step) {
        fountain.Update(0.0f);
        ASSERT_GE(inside.position.y, 0.0f) << step;
        ASSERT_FALSE(inside.plateFlags[0]);
        if (outside.position.y == -5.0f && !outside.plateFlags[1])
            reachedSecondPlate = true;  // inside the second plate's radius of 4
    }
    EXPECT_TRUE(reachedSecondPlate);
    EXPECT_LT(outside.position.y, 0.0f);

    // Red twenty units below the emitter, and grown.
    outside.position = D3DXVECTOR3(30.0f, -20.0f, 0.0f);
    outside.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    fountain.Update(0.0f);
    EXPECT_EQ(outside.colour.r, 1.0f);
    EXPECT_EQ(outside.colour.g, 0.0f);
    EXPECT_EQ(outside.colour.b, 0.0f);
    // Twenty units down the drop is fully red and has grown to 0.75.
    EXPECT_FLOAT_EQ(outside.size, 0.75f);
}

TEST(FountainParticlesTest, EmissionClearsThePlateFlags)
{
    RandomReset();
    Open<CFountainParticles> fountain(3, 3, kOrigin);
    // Newly emitted drops start with every plate flag clear.
    for (WORD i = 0; i < 3; ++i)
        for (bool flag : fountain.GetParticle(i).plateFlags)
            EXPECT_FALSE(flag);

    // Fallen below -50: emitted again at the emitter, white, flags clear.
    Particle& p = fountain.At(1);
    p.position.y = -60.0f;
    p.plateFlags[0] = p.plateFlags[1] = p.plateFlags[2] = true;
    fountain.Update(0.0f);
    EXPECT_EQ(p.position, kOrigin);
    EXPECT_EQ(p.colour, kWhiteColour);
    EXPECT_FLOAT_EQ(p.size, 0.3f);
    // The new lifetime lies somewhere in [25, 75].
    EXPECT_GE(p.lifetime, 25.0f);
    EXPECT_LE(p.lifetime, 75.0f);
    EXPECT_FALSE(p.plateFlags[0] || p.plateFlags[1] || p.plateFlags[2]);

    // So does a Reset.
    fountain.At(2).plateFlags[1] = true;
    fountain.Reset();
    EXPECT_FALSE(fountain.GetParticle(2).plateFlags[1]);
}

class RingRenderTest : public RecordingDeviceFixture {};

TEST_F(RingRenderTest, RingBlendsSourcePlusDestinationTimesSourceAlpha)
{
    CCamera camera(CCamera::kFree);
    camera.Update();
    // The camera's billboard buffer has to exist before the ring can be drawn.
    ASSERT_EQ(camera.CreateBillboardBuffer(), D3D_OK);
    RandomReset();
    CRingParticles ring(4, 10.0f, kOrigin);
    ring.Render(&camera);
    // Four particles give four draws.
    EXPECT_EQ(log().Count("DrawPrimitive"), 4u);
    const d3d::RecordedCall* draw = log().Last("DrawPrimitive");
    EXPECT_EQ(draw->state->renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(draw->state->renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
}

}  // namespace
