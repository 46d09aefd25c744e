/*
 * Tests the CParticleSystem base class. SpySystem overrides the start-value hooks to log the order
 * they are called in and return fixed values, so Reset's call sequence and its random draws can be
 * checked against the generator values replayed by Draws. Other tests cover the default death
 * rule, the clamping of the active count and radius, Move, the default ring start position, and
 * texture lookup. ParticleRenderTest runs Render against a recording device, with a fresh global
 * CTextureManager and a cleared call log for each test.
 */
#include "models/ParticleSystem.h"

#include "core/Random.h"
#include "media/TextureManager.h"
#include "models/Camera.h"
#include "BillboardCameraFixture.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records the order of the start-value calls and answers fixed values.
class SpySystem : public CParticleSystem {
public:
    SpySystem(WORD capacity, WORD active, float radius = 4.0f, float range = 2.0f)
        : CParticleSystem(capacity, active, radius, range, D3DXVECTOR3(0.0f, 0.0f, 0.0f))
    {
    }
    // The hook names in the order the base class called them.
    std::vector<std::string> calls;
    // The base lifetime returned by GetLifetime; a test sets it to 0 to check that case.
    float lifetime = 8.0f;

    // Logs the call, then forwards it so the particle is still stored by the base class.
    void InitParticle(WORD index, float l, D3DXVECTOR3 p, D3DXVECTOR3 v, D3DXCOLOR c, float s) override
    {
        calls.push_back("init " + std::to_string(index));
        CParticleSystem::InitParticle(index, l, p, v, c, s);
    }
    // Delegates to the base class, whose colour comes out white here.
    D3DXCOLOR GetStartColour() override
    {
        calls.push_back("colour");
        return CParticleSystem::GetStartColour();
    }
    // The fixed position replaces the base class's random ring, so during Reset the emission is
    // the only random draw per particle.
    D3DXVECTOR3 GetStartPosition() override
    {
        calls.push_back("position");
        return D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    }
    float GetLifetime() override
    {
        calls.push_back("lifetime");
        return lifetime;
    }
    float GetStartSize() override
    {
        calls.push_back("size");
        return 0.5f;
    }
    D3DXVECTOR3 GetStartVelocity() override
    {
        calls.push_back("velocity");
        return D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    }
    // A no-op, so particles change only where a test sets them through At.
    void Update(float) override {}

    // Gives write access to the base class's particle array, so tests can force an age or size.
    Particle& At(WORD i) { return m_particles[i]; }
    // Exposes the base class's ring position, which this class's override otherwise hides.
    D3DXVECTOR3 DefaultRingPoint() { return CParticleSystem::GetStartPosition(); }
};

// The generator's next values, replayed from state 1.
std::vector<int> Draws(int n)
{
    RandomReset();
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(RandomNext());
    RandomReset();
    return out;
}
// Maps 0…32767 onto [0, 1].
float Unit(int v) { return static_cast<float>(v) / 32767.0f; }
// Maps 0…32767 onto [-1, 1]: 0 gives -1, and 32767 gives 1.
float Signed(int v) { return (static_cast<float>(v) - 16383.5f) / 16383.5f; }

// For each particle, Reset asks for size, colour, velocity, position and lifetime in that order,
// then calls InitParticle.
TEST(ParticleSystemTest, ResetTakesStartValuesInFixedOrder)
{
    SpySystem system(5, 3);
    const std::vector<int> draws = Draws(4);
    system.Reset();
    const std::vector<std::string> once = {"size", "colour", "velocity", "position", "lifetime"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), once.begin(), once.end());
        expected.push_back("init " + std::to_string(i));
    }
    EXPECT_EQ(system.calls, expected);
    // One signed draw per emission, in particle order; the fourth is still unused.
    for (WORD i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(system.GetParticle(i).lifetime, 8.0f + 4.0f * Signed(draws[i])) << i;
    // The fourth replayed value still being next proves that exactly three draws were used.
    EXPECT_EQ(RandomNext(), draws[3]);

    const Particle& p = system.GetParticle(1);
    EXPECT_EQ(p.position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p.startPosition, p.position);
    EXPECT_EQ(p.velocity, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(p.startVelocity, p.velocity);
    EXPECT_EQ(p.colour, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.startColour, p.colour);
    EXPECT_EQ(p.size, 0.5f);
    EXPECT_EQ(p.age, 0.0f);
}

// A base lifetime of 0 still takes one draw per particle, and the stored lifetime stays exactly 0.
TEST(ParticleSystemTest, InitParticleWithLifetimeZeroStillDraws)
{
    SpySystem system(2, 2);
    system.lifetime = 0.0f;
    const std::vector<int> draws = Draws(3);
    system.Reset();
    EXPECT_EQ(system.GetParticle(0).lifetime, 0.0f);
    EXPECT_EQ(system.GetParticle(1).lifetime, 0.0f);
    EXPECT_EQ(RandomNext(), draws[2]);
}

// A particle is dead only when its age is above 1 or its size is below 0. An age of exactly 1, a
// size of 0 and a negative age all count as alive.
TEST(ParticleSystemTest, DefaultDeathTest)
{
    struct Case {
        float age, size;
        bool dead;
    } cases[] = {
        {1.0f, 0.0f, false}, {1.0001f, 0.0f, true}, {0.0f, -0.001f, true}, {0.5f, 3.0f, false}, {-2.0f, 0.0f, false},
    };
    SpySystem system(1, 1);
    for (const Case& c : cases) {
        system.At(0).age = c.age;
        system.At(0).size = c.size;
        EXPECT_EQ(system.IsDead(0), c.dead) << c.age << " " << c.size;
    }
}

TEST(ParticleSystemTest, CountsRadiusAndMove)
{
    SpySystem system(4, 2);
    system.Reset();
    EXPECT_EQ(system.GetActiveCount(), 2);
    EXPECT_EQ(system.GetPreviousActiveCount(), 2);
    EXPECT_FALSE(system.IsFinished());

    // Raising above the capacity gives the capacity and clears the finished count;
    // the particles that were never emitted are empty records, not garbage.
    const Particle before = system.GetParticle(0);
    // The capacity of 4 caps the new count. The previous count records the value before this call,
    // so it is 2 here and 4 after the next call.
    system.SetActiveCount(9);
    EXPECT_EQ(system.GetActiveCount(), 4);
    EXPECT_EQ(system.GetPreviousActiveCount(), 2);
    EXPECT_EQ(system.GetFinishedCount(), 0);
    // Raising the count does not emit the existing particles again.
    EXPECT_EQ(system.GetParticle(0).lifetime, before.lifetime);
    const Particle& fresh = system.GetParticle(3);
    EXPECT_EQ(fresh.age, 0.0f);
    EXPECT_EQ(fresh.size, 0.0f);
    EXPECT_EQ(fresh.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(fresh.plateFlags[0] || fresh.plateFlags[1] || fresh.plateFlags[2]);
    system.SetActiveCount(1);
    EXPECT_EQ(system.GetPreviousActiveCount(), 4);

    // A negative radius is clamped to 0.
    system.SetRadius(-5.0f, 0.0f);
    EXPECT_EQ(system.GetRadius(), 0.0f);
    EXPECT_EQ(system.GetRadiusRange(), 0.0f);
    system.SetRadius(3.0f, 2.5f);
    EXPECT_EQ(system.GetRadius(), 3.0f);
    EXPECT_EQ(system.GetRadiusRange(), 2.5f);

    system.position = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    // Move adds the offset to position: (1,1,1) + (2,-1,0.5) = (3,0,1.5).
    system.Move(D3DXVECTOR3(2.0f, -1.0f, 0.5f));
    EXPECT_EQ(system.position, D3DXVECTOR3(3.0f, 0.0f, 1.5f));

    // An active count above the capacity given to the constructor is limited too.
    SpySystem small(2, 7);
    EXPECT_EQ(small.GetActiveCount(), 2);
    // A system with no capacity is finished from the start.
    SpySystem empty(0, 0);
    EXPECT_TRUE(empty.IsFinished());
}

// The ring point takes exactly two draws: angle = 2π × unit, distance = radius + range × unit. For
// example, units of 0.5 and 0.5 give angle π and distance 5, so the point is (-5, 0, about 0).
TEST(ParticleSystemTest, DefaultRingPosition)
{
    SpySystem system(1, 1, 4.0f, 2.0f);
    const std::vector<int> draws = Draws(3);
    const D3DXVECTOR3 p = system.DefaultRingPoint();
    const float a = 6.2831855f * Unit(draws[0]);
    const float d = Unit(draws[1]) * 2.0f + 4.0f;
    EXPECT_FLOAT_EQ(p.x, d * std::cos(a));
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, d * std::sin(a));
    EXPECT_EQ(RandomNext(), draws[2]);
}

TEST(ParticleSystemTest, SetTextureWithoutNameGivesNoTexture)
{
    SpySystem system(1, 1);
    system.textureId = 7;
    // A null name sets the id to 0 and overwrites the earlier 7.
    system.SetTexture(nullptr);
    EXPECT_EQ(system.textureId, 0u);
}

class ParticleRenderTest : public BillboardCameraFixture {
protected:
    void SetUp() override
    {
        // The base class's SetUp runs first and supplies the camera and the log. The log is
        // cleared afterwards so the manager's set-up calls are not counted.
        ASSERT_NO_FATAL_FAILURE(BillboardCameraFixture::SetUp());
        g_pTextureManager = new CTextureManager(255);
        log().Clear();
    }
    void TearDown() override
    {
        // The manager is deleted before the base class's TearDown, the reverse of SetUp.
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        BillboardCameraFixture::TearDown();
    }
    // One entry per DrawPrimitive: the translation row of the world matrix recorded with that
    // call, i.e. the centre of that billboard.
    std::vector<D3DXVECTOR3> DrawnCentres()
    {
        std::vector<D3DXVECTOR3> out;
        for (const d3d::RecordedCall* draw : log().All("DrawPrimitive")) {
            const D3DMATRIX& w = draw->state->world[0];
            out.emplace_back(w._41, w._42, w._43);
        }
        return out;
    }
};

// The spy's particle at (1,2,3) is scaled by 2 to (2,4,6), then moved by the position (10,0,0) and
// the offset (0,5,0), giving (12,9,6). Particle 1 is dead, so two draws are expected.
TEST_F(ParticleRenderTest, RenderDrawsLiveParticlesInOneLitBatch)
{
    SpySystem system(3, 3);
    system.Reset();
    system.position = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    system.offset = D3DXVECTOR3(0.0f, 5.0f, 0.0f);
    D3DXMatrixScaling(&system.localTransform, 2.0f, 2.0f, 2.0f);
    system.At(1).age = 2.0f;  // dead
    system.At(2).colour = D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f);
    log().Clear();
    system.Render(camera.get());

    // Blend states and the texture once, after the lit batch's states.
    const std::vector<std::string> names = log().Names();
    ASSERT_GE(names.size(), 16u);
    const auto src = log().All("SetRenderState");
    std::vector<std::pair<std::int64_t, std::int64_t>> blend;
    for (const auto* c : src)
        if (c->args[0] == D3DRS_SRCBLEND || c->args[0] == D3DRS_DESTBLEND)
            blend.emplace_back(c->args[0], c->args[1]);
    // Both blend factors are ONE, which makes the particles additive.
    EXPECT_EQ(blend, (std::vector<std::pair<std::int64_t, std::int64_t>>{{D3DRS_SRCBLEND, D3DBLEND_ONE},
                                                                         {D3DRS_DESTBLEND, D3DBLEND_ONE}}));
    ASSERT_EQ(log().Count("SetTexture"), 1u);
    EXPECT_EQ(log().Last("SetTexture")->args[1], 0);  // id 0: the empty entry
    EXPECT_EQ(log().Count("DrawPrimitive"), 2u);

    // Local transform, then emitter point plus offset; side 10 x size.
    const std::vector<D3DXVECTOR3> centres = DrawnCentres();
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0], D3DXVECTOR3(12.0f, 9.0f, 6.0f));
    const d3d::RecordedCall* last = log().Last("DrawPrimitive");
    // The side is 10 × the spy's size of 0.5, which is 5.
    EXPECT_EQ(last->state->world[0]._11, 5.0f);
    // The emissive colour follows each particle's colour; the last particle drawn is the green
    // one.
    EXPECT_EQ(D3DXCOLOR(last->state->material.Emissive), D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
    // Render opens and closes its own batch, restoring z-writes.
    EXPECT_FALSE(camera->IsLitBatchOpen());
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));

    // Without the offset, inside the caller's batch.
    log().Clear();
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    // Inside the caller's batch no texture is set and no offset is added, so the centre is
    // (12,4,6).
    system.RenderUntextured(camera.get());
    camera->EndBillboards();
    EXPECT_EQ(log().Count("SetTexture"), 0u);
    ASSERT_EQ(DrawnCentres().size(), 2u);
    EXPECT_EQ(DrawnCentres()[0], D3DXVECTOR3(12.0f, 4.0f, 6.0f));
}

// One particle is dead by age and the other by a negative size. Nothing is drawn, but the texture,
// the material and the closing render states are still issued.
TEST_F(ParticleRenderTest, RenderWithEveryParticleDeadStillOpensAndClosesTheBatch)
{
    SpySystem system(2, 2);
    system.Reset();
    system.At(0).age = 5.0f;
    system.At(1).size = -1.0f;
    log().Clear();
    system.Render(camera.get());
    EXPECT_EQ(log().Count("DrawPrimitive"), 0u);
    EXPECT_EQ(log().Count("SetTexture"), 1u);
    EXPECT_EQ(log().Count("SetMaterial"), 1u);
    EXPECT_EQ(log().calls.back().name, "SetRenderState");
    EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), DWORD(TRUE));  // restored by the End
}

TEST_F(ParticleRenderTest, SetTextureFindsOrLoadsThePicture)
{
    // A 2×2 TGA is written to a scratch directory so SetTexture has a real file to load.
    const auto dir = texture_test::ScratchDir("particle_texture");
    const std::string path = (dir / "spark.tga").string();
    texture_test::WriteFileBytes(dir / "spark.tga", texture_test::MakeTga(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, false));

    SpySystem first(1, 1);
    first.SetTexture(path.c_str());
    // The first load is given id 1, since id 0 is the empty entry.
    EXPECT_EQ(first.textureId, 1u);
    SpySystem second(1, 1);
    second.SetTexture(path.c_str());  // found by name, not loaded again
    EXPECT_EQ(second.textureId, 1u);
    EXPECT_EQ(g_pTextureManager->Count(), 1u);

    SpySystem missing(1, 1);
    // A missing file leaves the id at 0 and adds nothing to the manager.
    missing.SetTexture((dir / "none.tga").string().c_str());
    EXPECT_EQ(missing.textureId, 0u);
    EXPECT_EQ(g_pTextureManager->Count(), 1u);

    first.Reset();
    log().Clear();
    first.Render(camera.get());
    ASSERT_EQ(log().Count("SetTexture"), 1u);
    // Render binds the manager's texture object for id 1.
    EXPECT_EQ(log().Last("SetTexture")->args[1], reinterpret_cast<std::intptr_t>(g_pTextureManager->GetTexture(1)));
    EXPECT_NE(g_pTextureManager->GetTexture(1), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
