/*
 * Checks CCharacter on its own: how one state number is mapped to a model and an animation across
 * the model array, how the first model sizes the bounding volume, the animation clock, turning
 * towards a target yaw (with a single random draw when the target is exactly opposite), transforms
 * and Reset, the five effect slots and how they control activity, the dying timer, and drawing
 * through a recorded device. Most tests build the character with a null level, set members
 * directly, call one method and read members back. The render test takes its camera and call log
 * from the billboard camera fixture.
 */
#include "CharacterTestSupport.h"

#include "core/Constants.h"
#include "core/Random.h"
#include "core/VectorMath.h"
#include "models/BillboardCameraFixture.h"
#include "support/TestFiles.h"
#include "support/VectorTestSupport.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <cmath>

using character_test::InstallEffects;
using character_test::MakeModel;
using character_test::TestEffect;

namespace {

// True only if every one of the 16 entries differs by at most tolerance, so matrices built by
// different routes still match despite rounding.
bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance)
                return false;
    return true;
}

// Multiplies rotation r by translation t, so with row vectors a point is first turned about Y and
// then moved to p; the character's world matrix is expected to be built the same way.
D3DXMATRIX Expected(float yaw, const D3DXVECTOR3& p)
{
    D3DXMATRIX r, t, w;
    D3DXMatrixRotationY(&r, yaw);
    D3DXMatrixTranslation(&t, p.x, p.y, p.z);
    D3DXMatrixMultiply(&w, &r, &t);
    return w;
}

}  // namespace

// States are numbered through the models in array order. Model 0 has 3 animations and takes states
// 0-2, and the null slot adds none, so state 3 is model 2's animation 0. State 5 is past the 5
// states in all and selects no model (-1), and so does 400.
TEST(Character, AnimationStatesAreNumberedAcrossTheModels)
{
    auto a = MakeModel(3);
    auto b = MakeModel(2);
    // A missing model in between counts no states.
    CSkinnedXModel* models[] = {a.get(), nullptr, b.get()};
    CCharacter c(nullptr, 3, 0, 0, 0);
    c.SetModels(models);
    const struct {
        WORD state;
        int model;
        WORD animation;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 2, 0}, {4, 2, 1}, {5, -1, 0}, {400, -1, 0}};
    for (const auto& k : cases) {
        c.m_state = k.state;
        c.SelectModelForState();
        EXPECT_EQ(c.m_currentModel, k.model) << k.state;
        // Only checked when a model is chosen, since m_models[-1] would be out of range.
        if (k.model >= 0) {
            EXPECT_EQ(c.m_models[k.model]->m_currentAnimation, k.animation) << k.state;
        }
    }
}

// Only the first model sizes the volume, even though the second is larger: the centre is on the
// position, the height is 40 and the inner radius is 10, both taken from the small model's box.
TEST(Character, ModelsSizeTheVolumeAroundThePosition)
{
    auto small = MakeModel(1, 30, 10, 40);
    auto big = MakeModel(1, 30, 20, 80);
    CCharacter c(nullptr, 2, 100, 50, -30);
    CSkinnedXModel* models[] = {small.get(), big.get()};
    c.SetModels(models);
    EXPECT_EQ(c.m_volume.centre, V(100, 50, -30));
    EXPECT_EQ(c.m_volume.max.y - c.m_volume.min.y, 40.0f);
    EXPECT_EQ(c.m_volume.innerRadius, 10.0f);

    // Swapping changes the model drawn but not the volume.
    c.SwapModels(0, 1);
    EXPECT_EQ(c.m_models[0], big.get());
    // Swapping raises m_modelChanged; the clock test shows that an Update with that flag set
    // restarts the animation time.
    EXPECT_EQ(c.m_modelChanged, 1);
    EXPECT_EQ(c.m_volume.innerRadius, 10.0f);
    c.SwapModels(0, 7);  // outside the array: ignored
    EXPECT_EQ(c.m_models[0], big.get());

    // Without a first model the volume stays.
    CCharacter bare(nullptr, 2, 0, 0, 0);
    CSkinnedXModel* second[] = {nullptr, big.get()};
    bare.SetModels(second);
    // With slot 0 null the volume keeps the zero extents it had at construction, even though slot
    // 1 holds a model.
    EXPECT_EQ(bare.m_volume.max, V(0, 0, 0));
}

// Update advances m_animTime by dt times the current model's ticks per second times m_animSpeed.
// For example, 0.25 s at 4800 ticks gives 1200, and a second 0.25 s at speed 0.5 adds 600, giving
// 1800.
TEST(Character, AnimationClockRestartsOnAChangeAndRunsAtTheModelRate)
{
    auto a = MakeModel(2, 4800.0f);
    auto b = MakeModel(2, 30.0f);
    CSkinnedXModel* models[] = {a.get(), b.get()};
    CCharacter c(nullptr, 2, 0, 0, 0);
    c.SetModels(models);
    c.Update(0.25f);
    EXPECT_EQ(c.m_animTime, 1200.0f);
    c.m_animSpeed = 0.5f;
    c.Update(0.25f);
    EXPECT_EQ(c.m_animTime, 1800.0f);

    // The first model has 2 animations, covering states 0-1, so state 3 is the second model's
    // animation 1. With the flag set, this Update zeroes the clock and clears the flag instead of
    // advancing the time.
    c.m_state = 3;  // second model
    c.m_modelChanged = 1;
    c.Update(0.25f);
    EXPECT_EQ(c.m_animTime, 0.0f);
    EXPECT_EQ(c.m_modelChanged, 0);
    // On the 30-tick model at the speed of 0.5 still set, 0.5 s gives 0.5 x 30 x 0.5 = 7.5.
    c.Update(0.5f);
    EXPECT_EQ(c.m_animTime, 7.5f);

    // No model for the state: the clock stands.
    c.m_state = 9;
    c.Update(1.0f);
    EXPECT_EQ(c.m_animTime, 7.5f);
    EXPECT_EQ(c.m_dt, 1.0f);
}

TEST(Character, TurningTowardsTheWantedHeading)
{
    // At rate 1 the character turns 720 degrees a second, so one 1/64 s step is 11.25 degrees and
    // the rate scales it; for example, at half speed two steps from 90 give 78.75.
    const float dt = 1.0f / 64.0f;  // one step is 11.25 degrees at rate 1
    const struct {
        const char* what;
        float from, to, rate;
        int steps;
        float expected;  // degrees, not wrapped
    } cases[] = {
        {"quarter turn left", 0, 90, 1, 1, 11.25f},
        {"reaches it exactly", 0, 90, 1, 8, 90.0f},
        {"the short way round", 0, 270, 1, 1, -11.25f},
        {"the short way ends on the target", 0, 270, 1, 8, 270.0f},
        {"from above a turn", 350, 10, 1, 1, 361.25f},
        {"half speed", 90, 0, 0.5f, 2, 78.75f},
        {"a tiny rest turns the right way", 0, 0.05f, 0.001f, 1, 0.01125f},
    };
    for (const auto& k : cases) {
        CCharacter c(nullptr, 0, 0, 0, 0);
        c.SetPosition(10, 0, 20);
        // true sets the current heading and world matrix at once; false sets only the target that
        // TurnTowardsYaw heads for.
        c.SetYaw(k.from, true);
        c.SetYaw(k.to, false);
        for (int i = 0; i < k.steps; ++i)
            c.TurnTowardsYaw(dt, k.rate);
        // Yaw is kept in radians and never wrapped, so 0 to 270 goes negative and 350 to 10 climbs
        // past 360. The world matrix must follow the new yaw after every step.
        EXPECT_NEAR(c.m_yaw * 180.0f / kPi, k.expected, 1e-3f) << k.what;
        EXPECT_TRUE(SameMatrix(c.m_world, Expected(c.m_yaw, V(10, 0, 20)))) << k.what;
    }
    CCharacter c(nullptr, 0, 0, 0, 0);
    c.SetYaw(90, false);
    for (int i = 0; i < 8; ++i)
        c.TurnTowardsYaw(dt, 1);
    // Eight steps of 11.25 degrees land on 90. The yaw must equal the target exactly, not just
    // within rounding, so the last step snaps to it.
    EXPECT_EQ(c.m_yaw, c.m_targetYaw);  // snapped, not approached
}

TEST(Character, AHalfTurnDrawsItsSide)
{
    // One draw decides the side; both sides occur.
    bool seen[2] = {false, false};
    // Each seed's first two draws are peeked and the generator is reset, so the turn sees the same
    // first draw and must use exactly that one.
    for (std::uint32_t k = 1; k < 40; ++k) {
        const std::uint32_t seed = k * 2654435761u;
        RandomReset(seed);
        const int draw = RandomNext();
        const int next = RandomNext();
        RandomReset(seed);
        CCharacter c(nullptr, 0, 0, 0, 0);
        c.SetYaw(180, false);
        c.TurnTowardsYaw(1.0f / 64.0f, 1);
        EXPECT_EQ(RandomNext(), next) << "one draw per turn";
        const bool positive = c.m_yaw > 0;
        // The side is BisectTurn's own sign, flipped when the draw lies in the upper half of the
        // random range (draw * 2 / kRandomMax == 1).
        EXPECT_EQ(positive, (BisectTurn(0, 180) > 0) != (draw * 2 / kRandomMax == 1)) << seed;
        EXPECT_NEAR(std::fabs(c.m_yaw), kPi / 16, 1e-6f);
        seen[positive ? 1 : 0] = true;
        // Either way it arrives.
        for (int i = 0; i < 16; ++i)
            c.TurnTowardsYaw(1.0f / 64.0f, 1);
        // Adding 4 pi before fmod keeps the argument positive whichever way it turned; after 17
        // steps the 16 needed for 180 degrees are covered, so it rests on pi.
        EXPECT_NEAR(std::fmod(c.m_yaw + 4 * kPi, 2 * kPi), kPi, 1e-5f);
    }
    EXPECT_TRUE(seen[0] && seen[1]);

    // Not opposite: no draw.
    RandomReset(7);
    // 179 degrees is not opposite, so the turn must not consume a draw: the next draw is still the
    // first one from seed 7.
    const int first = RandomNext();
    RandomReset(7);
    CCharacter c(nullptr, 0, 0, 0, 0);
    c.SetYaw(179, false);
    c.TurnTowardsYaw(1.0f / 64.0f, 1);
    EXPECT_EQ(RandomNext(), first);
}

TEST(Character, TransformKeepsWorldAndVolumeOnThePosition)
{
    auto m = MakeModel(1);
    CSkinnedXModel* models[] = {m.get()};
    CCharacter c(nullptr, 1, 0, 0, 0);
    c.SetModels(models);
    c.SetYaw(90, true);
    c.SetPosition(64, 32, 128);
    // Translate moves the position, the volume centre and the world matrix together; at yaw 90 the
    // heading vector points along +X.
    c.Translate(1, 2, 3);
    EXPECT_EQ(c.m_position, V(65, 34, 131));
    EXPECT_EQ(c.m_volume.centre, V(65, 34, 131));
    EXPECT_TRUE(SameMatrix(c.m_world, Expected(kPi / 2, V(65, 34, 131))));
    const D3DXVECTOR3 h = c.GetHeadingVector();
    EXPECT_NEAR(h.x, 1, 1e-6f);
    EXPECT_NEAR(h.z, 0, 1e-6f);

    // Reset: neutral again, the position kept, the matrices identity until the next transform.
    c.m_state = 5;
    c.m_contacts[2] = 0x800;
    c.m_alive = 0;
    c.m_volume.fallOffset = -9;
    c.m_volume.fallTime = 1;
    c.m_speedFactor = 2;
    // Reset restores state 0, model 0, 100 life, zeroed contacts and fall data, speed factor 1 and
    // yaw 0, and flags a model change. The position stays, and the world matrix is identity until
    // a transform rebuilds it.
    c.Reset();
    EXPECT_EQ(c.m_state, 0);
    EXPECT_EQ(c.m_modelChanged, 1);
    EXPECT_EQ(c.m_currentModel, 0);
    EXPECT_EQ(c.m_alive, 100);
    EXPECT_EQ(c.m_contacts[2], 0u);
    EXPECT_EQ(c.m_volume.fallOffset, 0.0f);
    EXPECT_EQ(c.m_volume.fallTime, 0.0f);
    EXPECT_EQ(c.m_speedFactor, 1.0f);
    EXPECT_EQ(c.m_yaw, 0.0f);
    EXPECT_EQ(c.m_position, V(65, 34, 131));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(SameMatrix(c.m_world, identity));
    // A zero translation is enough to rebuild the world matrix from the kept position and the zero
    // yaw.
    c.Translate(0, 0, 0);
    EXPECT_TRUE(SameMatrix(c.m_world, Expected(0, V(65, 34, 131))));
}

TEST(Character, AppearAndExplodeEffectsDriveActivity)
{
    CCharacter c(nullptr, 0, 0, 0, 0);
    const auto fx = InstallEffects(c);
    EXPECT_EQ(c.m_active, 0);  // inactive until it has appeared

    // Starting the appear effect resets the effects in both slot 0 and slot 1.
    c.StartAppearEffect();
    EXPECT_TRUE(c.IsEffectRunning(kAppearSlot));
    EXPECT_EQ(fx[0]->resets, 1);
    EXPECT_EQ(fx[1]->resets, 1);
    c.m_active = 1;
    // While the appear effect runs, each Update forces m_active back to 0 after the test raises
    // it.
    c.Update(0.1f);
    EXPECT_EQ(fx[0]->updates, 1);
    EXPECT_EQ(c.m_active, 0);
    fx[0]->finished = true;
    // A finished effect is stopped before it is updated again, and the end of the appear effect
    // makes the character active.
    c.Update(0.1f);
    EXPECT_FALSE(c.IsEffectRunning(kAppearSlot));
    EXPECT_EQ(c.m_active, 1);
    EXPECT_EQ(fx[0]->updates, 1);

    // The explosion resets the same two effects and also holds activity at 0 while it runs.
    c.StartExplodeEffect();
    EXPECT_EQ(fx[0]->resets, 2);
    EXPECT_EQ(fx[1]->resets, 2);
    EXPECT_EQ(c.m_active, 0);
    c.m_active = 1;
    c.Update(0.1f);
    EXPECT_EQ(c.m_active, 0);
    fx[1]->finished = true;
    c.m_active = 1;
    c.Update(0.1f);
    EXPECT_FALSE(c.IsEffectRunning(kExplodeSlot));
    // The end of the appear effect activates the character, but the end of the explosion does not.
    EXPECT_EQ(c.m_active, 0);  // a finished explosion leaves it inactive

    // A running appear effect is not restarted; the explosion is stopped.
    fx[0]->finished = false;
    fx[1]->finished = false;
    // The appear effect is not running at this point, so this starts it; the second call below
    // finds it running.
    c.StartAppearEffect();
    c.EnableEffect(kExplodeSlot);
    const int appearResets = fx[0]->resets;
    c.StartAppearEffect();
    EXPECT_EQ(fx[0]->resets, appearResets);
    EXPECT_FALSE(c.IsEffectRunning(kExplodeSlot));
    EXPECT_EQ(c.m_active, 0);
}

TEST(Character, EffectSlots)
{
    CCharacter c(nullptr, 0, 0, 0, 0);
    const auto fx = InstallEffects(c);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0, 30, -6);
    c.m_active = 1;
    // The matrix is handed to the slot's effect as its local transform.
    c.EnableEffectWithMatrix(2, m);
    EXPECT_TRUE(c.IsEffectRunning(2));
    EXPECT_TRUE(SameMatrix(fx[2]->localTransform, m));
    c.EnableEffect(2);  // running: left alone
    EXPECT_EQ(fx[2]->resets, 1);
    c.Update(0.1f);
    EXPECT_EQ(fx[2]->updates, 1);
    fx[2]->finished = true;
    c.Update(0.1f);
    EXPECT_FALSE(c.IsEffectRunning(2));
    // Slots 2 and up stop when their effect finishes but leave m_active as it was.
    EXPECT_EQ(c.m_active, 1);  // only slots 0 and 1 decide activity

    c.EnableEffect(3);
    c.EnableEffect(4);
    c.DisableEffect(4);
    // Indices 5, -1 and 9 fall outside the kEffectSlotCount slots and are ignored both by enable
    // and by disable.
    c.DisableEffect(5);   // outside the slots: ignored
    c.DisableEffect(-1);
    c.EnableEffect(9);
    EXPECT_TRUE(c.IsEffectRunning(3));
    EXPECT_FALSE(c.IsEffectRunning(4));
    c.ResetEffects();
    for (int i = 0; i < kEffectSlotCount; ++i)
        EXPECT_FALSE(c.IsEffectRunning(i));
    // Slot 3 was enabled once and now counts two resets, so ResetEffects resets its effect as well
    // as stopping it.
    EXPECT_EQ(fx[3]->resets, 2);

    // A slot without an effect never runs.
    delete c.m_effects[4];
    c.m_effects[4] = nullptr;
    c.EnableEffect(4);
    EXPECT_FALSE(c.IsEffectRunning(4));
    c.Update(0.1f);
}

TEST(Character, DyingTimerRestartsOnlyWhileAlive)
{
    CCharacter c(nullptr, 0, 0, 0, 0);
    // The timer counts down by dt: 2 - 0.5 = 1.5, then 1.5 - 2 stops at 0, then while alive it
    // restarts at the new length, 3 - 0.5 = 2.5.
    c.AdvanceDyingTimer(0.5f, 2.0f);
    EXPECT_EQ(c.m_dyingTimer.remaining, 1.5f);
    c.AdvanceDyingTimer(2.0f, 2.0f);
    EXPECT_EQ(c.m_dyingTimer.remaining, 0.0f);
    c.AdvanceDyingTimer(0.5f, 3.0f);
    EXPECT_EQ(c.m_dyingTimer.remaining, 2.5f);
    c.m_dyingTimer.Start(0);
    c.m_alive = 0;
    c.AdvanceDyingTimer(0.5f, 3.0f);
    // Once the character is dead, a timer at zero is not restarted.
    EXPECT_EQ(c.m_dyingTimer.remaining, 0.0f);
}

class CharacterRenderTest : public BillboardCameraFixture {};

TEST_F(CharacterRenderTest, ModelEffectsAndShotsAreDrawn)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((test_files::kXModels + "test_cube_text.x").c_str()), S_OK);
    // Two animations give this model states 0 and 1; state 2 then has no model.
    model.m_animationCount = 2;
    CSkinnedXModel* models[] = {&model};
    CCharacter c(nullptr, 1, 0, 0, 0);
    c.SetModels(models);
    c.SetPosition(64, 8, 32);
    c.SetYaw(90, true);
    const auto fx = InstallEffects(c);
    for (int slot = 0; slot < 4; ++slot)
        c.EnableEffect(slot);

    // Inactive: no model, no slot 2; the other running slots at the position.
    log().Clear();
    // Inactive: no mesh is drawn and slot 2 is skipped, while running slots 0, 1 and 3 draw at the
    // character's position; slot 4 was never enabled.
    c.Render(camera.get(), 0);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(fx[0]->renders, 1);
    EXPECT_EQ(fx[1]->renders, 1);
    EXPECT_EQ(fx[2]->renders, 0);
    EXPECT_EQ(fx[3]->renders, 1);
    EXPECT_EQ(fx[4]->renders, 0);
    EXPECT_EQ(fx[3]->drawnAt, V(64, 8, 32));

    // Active and tinted: the model with the world matrix and the tint.
    c.m_active = 1;
    c.m_tintOn = 1;
    c.m_tint[0] = 0.25f;
    c.m_tint[1] = 0.5f;
    c.m_tint[2] = 0.75f;
    c.m_tint[3] = 1.0f;
    c.Render(camera.get(), 1);
    EXPECT_EQ(fx[2]->renders, 1);
    ASSERT_EQ(log().Count("DrawIndexedPrimitive"), 1u);
    // The tint reaches the material diffuse colour of the single indexed draw.
    EXPECT_EQ(log().Last("DrawIndexedPrimitive")->state->material.Diffuse.g, 0.5f);
    D3DXMATRIX drawn;
    // The draw matrix is the model's orientation followed by the character's world matrix.
    D3DXMatrixMultiply(&drawn, &model.m_orientation, &c.m_world);
    EXPECT_TRUE(SameMatrix(model.m_drawMatrix, drawn));

    c.m_tintOn = 0;
    c.RenderModel(0);
    EXPECT_FALSE(model.m_overrideColourOn);

    // A state without a model draws no model.
    c.m_state = 2;
    log().Clear();
    c.RenderModel(0);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 0u);

    // Fired shots are drawn with the effects, as pictures.
    const float white[4] = {1, 1, 1, 1};
    c.SetShotTemplate(0, white, 40);
    // The fired shot must show up as one plain DrawPrimitive call in RenderEffects.
    ASSERT_TRUE(c.Fire(-1));
    log().Clear();
    c.RenderEffects(camera.get());
    EXPECT_EQ(log().Count("DrawPrimitive"), 1u);
}
