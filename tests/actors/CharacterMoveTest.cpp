#include "CharacterTestSupport.h"

#include "core/Constants.h"
#include "support/LevelFixture.h"
#include "support/VectorTestSupport.h"
#include "world/Level.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using character_test::InstallEffects;
using character_test::kDt;
using character_test::Walker;
using level_fixture::Box;
using level_fixture::BuildLevel;
using level_fixture::BuildMaze;
using level_fixture::CellPoint;
using level_fixture::kDangerFlags;
using level_fixture::kFloorMaterial;
using level_fixture::kWallMaterial;

namespace {

constexpr DWORD kSlide = 0x200;

// A corridor of two rows between walls; a danger floor cell at (4, 2).
const std::vector<std::string> kCorridorWithDanger = {
    "#######",
    "#.....#",
    "#...~.#",
    "#######",
};

// One walking frame as the rules run it: the fall, then the step.
void Walk(CCharacter& c, const D3DXVECTOR3& dir, float step, int frames)
{
    for (int i = 0; i < frames; ++i) {
        c.UpdateFall(kDt, 1.0f);
        c.MoveTowardsDirection(dir, step);
    }
}

// Lets a character come to rest on the floor below it.
void Settle(CCharacter& c)
{
    for (int i = 0; i < 8; ++i) {
        c.UpdateFall(kDt, 1.0f);
        c.ResolveCollision();
    }
}

}  // namespace

TEST(CharacterMove, WalkingAgainstTheMaze)
{
    CLevel level;
    BuildMaze(level, kCorridorWithDanger, {}, 4);
    const struct {
        const char* what;
        D3DXVECTOR3 from, dir;
        int frames;
        float x, z;         // expected end, within 0.05
        DWORD wall;         // contact word 0 at the end
    } cases[] = {
        {"along the corridor", CellPoint(1, 1, 32), V(1, 0, 0), 20, 156, 96, 0},
        // Stops outside the wall by the radius, the push-out and the 1 % pull-back.
        {"into the end wall", CellPoint(4, 1, 32), V(1, 0, 0), 30, 384 - 16 - 0.6f - 0.02f, 96, kWallMaterial},
        {"into a side wall", CellPoint(2, 1, 32), V(0, 0, -1), 10, 160, 64 + 16 + 0.6f + 0.02f, kWallMaterial},
    };
    for (const auto& k : cases) {
        Walker w(&level, k.from);
        Walk(w.c, k.dir, 3.0f, k.frames);
        EXPECT_NEAR(w.c.m_position.x, k.x, 0.05f) << k.what;
        EXPECT_NEAR(w.c.m_position.z, k.z, 0.05f) << k.what;
        EXPECT_NEAR(w.c.m_position.y, 32.0f, 0.5f) << k.what;  // stays on the floor
        EXPECT_EQ(w.c.m_contacts[0], k.wall) << k.what;
        EXPECT_EQ(w.c.m_groundFlags, kFloorMaterial) << k.what;
        EXPECT_EQ(w.c.m_volume.centre, w.c.m_position) << k.what;
    }

    // Steps of 4 from z = 96 land exactly on the grown side-wall plane (z = 80):
    // held there, never through the wall on the next step.
    {
        Walker w(&level, CellPoint(2, 1, 32));
        Walk(w.c, V(0, 0, -1), 4.0f, 10);
        EXPECT_NEAR(w.c.m_position.z, 64 + 16 + 0.6f, 0.05f);
        EXPECT_EQ(w.c.m_contacts[0], kWallMaterial);
    }

    // Diagonally into the end wall: x is held; the clip pulls back along the
    // step, so z creeps on by about the push-out per step.
    Walker w(&level, V(360, 32, 96));
    Walk(w.c, V(1, 0, 1), 4.0f, 3);
    const float z = w.c.m_position.z;
    Walk(w.c, V(1, 0, 1), 4.0f, 10);
    EXPECT_LT(w.c.m_position.x, 384.0f - 16.0f);
    EXPECT_GT(w.c.m_position.z, z + 4.0f);
    EXPECT_LT(w.c.m_position.z, z + 10.0f);
    EXPECT_EQ(w.c.m_contacts[0], kWallMaterial);
}

TEST(CharacterMove, HeadingFollowsTheDominantAxis)
{
    CLevel level;
    BuildMaze(level, kCorridorWithDanger, {}, 4);
    Walker w(&level, CellPoint(2, 2, 32));
    w.c.m_speed = 2.0f;
    w.c.m_speedFactor = 1.5f;
    const D3DXVECTOR3 before = w.c.m_position;
    const D3DXVECTOR3 moved = w.c.MoveInDirection(V(3, 0, -5));
    EXPECT_EQ(w.c.m_targetYaw, kPi);
    EXPECT_NEAR(moved.x, 9.0f, 1e-4f);  // the step follows the direction as given
    EXPECT_NEAR(moved.z, -15.0f, 1e-4f);
    EXPECT_EQ(w.c.m_position.x, before.x + moved.x);

    // Vertical or zero directions move nothing sideways and keep the heading.
    for (const D3DXVECTOR3& dir : {V(0, 1, 0), V(0, 0, 0)}) {
        w.c.SetYaw(90, false);
        const D3DXVECTOR3 at = w.c.m_position;
        const D3DXVECTOR3 m = w.c.MoveTowardsDirection(dir, 4.0f);
        EXPECT_EQ(m.x, 0.0f);
        EXPECT_EQ(m.z, 0.0f);
        EXPECT_EQ(w.c.m_position.x, at.x);
        EXPECT_NEAR(w.c.m_targetYaw, kPi / 2, 1e-6f);
    }

    // Along a direction: the step, no heading change; a negative speed keeps m_speed.
    w.c.m_speedFactor = 1.0f;
    const D3DXVECTOR3 along = w.c.MoveAlongDirection(V(0, 5, -2), -1.0f);
    EXPECT_NEAR(along.z, -4.0f, 1e-4f);
    EXPECT_EQ(w.c.m_speed, 4.0f);
    EXPECT_NEAR(w.c.m_targetYaw, kPi / 2, 1e-6f);
}

TEST(CharacterMove, FallingOffAnEdgeAndLanding)
{
    // A ledge 64 above a sliding floor.
    CLevel level;
    BuildLevel(level, {Box(V(0, -16, 0), V(128, 0, 128), kFloorMaterial, kFloorMaterial),
                       Box(V(0, -80, 0), V(512, -64, 128), kSlide, kSlide)});
    Walker w(&level, V(64, 32.5f, 64));
    Walk(w.c, V(1, 0, 0), 4.0f, 10);
    EXPECT_NEAR(w.c.m_position.y, 32.0f, 0.5f);
    EXPECT_EQ(w.c.m_groundFlags, kFloorMaterial);

    bool fell = false;
    bool landed = false;
    int frames = 0;
    for (; frames < 200 && !landed; ++frames) {
        Walk(w.c, V(1, 0, 0), 4.0f, 1);
        if (w.c.m_contacts[2] == 0) {
            fell = true;
            EXPECT_EQ(w.c.m_groundFlags, kFloorMaterial);  // kept while in the air
            EXPECT_LT(w.c.m_volume.fallOffset, 0.0f);
        } else if (fell) {
            landed = true;
        }
    }
    ASSERT_TRUE(landed);
    EXPECT_NEAR(w.c.m_position.y, -32.0f, 0.5f);
    EXPECT_GT(w.c.m_position.x, 144.0f);
    EXPECT_EQ(w.c.m_groundFlags, kSlide);
    EXPECT_EQ(w.c.m_volume.fallOffset, 0.0f);
    EXPECT_EQ(w.c.m_volume.fallTime, 0.0f);
    // The slide is seen from the move after the one that reached it.
    EXPECT_FALSE(w.c.CheckSlideGround());
    Walk(w.c, V(1, 0, 0), 4.0f, 1);
    EXPECT_TRUE(w.c.CheckSlideGround());
    EXPECT_EQ(w.c.m_onSlide, 1);
}

TEST(CharacterMove, EffectsHoldTheCharacterButNotGravity)
{
    CLevel level;
    BuildLevel(level, {Box(V(0, -16, 0), V(512, 0, 128), kFloorMaterial, kFloorMaterial)});
    for (int slot : {kAppearSlot, kExplodeSlot}) {
        Walker w(&level, V(64, 100, 64));
        InstallEffects(w.c);
        w.c.EnableEffect(slot);
        w.c.UpdateFall(0.25f, 1.0f);
        const D3DXVECTOR3 moved = w.c.MoveTowardsDirection(V(1, 0, 0), 10.0f);
        EXPECT_EQ(moved.x, 0.0f);
        EXPECT_EQ(moved.y, -25.0f);
        EXPECT_EQ(w.c.m_position, V(64, 75, 64));
    }
}

TEST(CharacterMove, ResolveOnlyFallsOrLifts)
{
    CLevel level;
    BuildLevel(level, {Box(V(0, -16, 0), V(512, 0, 128), kFloorMaterial, kFloorMaterial)});
    Walker w(&level, V(64, 28, 64));  // 4 into the floor
    w.c.m_lastMove = V(1, 2, 3);
    w.c.m_groundFlags = 0x77;
    const D3DXVECTOR3 up = w.c.ResolveCollision();
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_NEAR(w.c.m_position.y, 32.0f, 0.1f);
    EXPECT_EQ(w.c.m_lastMove, V(1, 2, 3));
    EXPECT_EQ(w.c.m_groundFlags, 0x77u);

    // In the air it falls by the fall offset.
    Walker air(&level, V(64, 400, 64));
    air.c.UpdateFall(0.5f, 2.0f);
    EXPECT_EQ(air.c.m_volume.fallOffset, -200.0f);
    EXPECT_EQ(air.c.ResolveCollision(), V(0, -200, 0));
    EXPECT_EQ(air.c.m_position.y, 200.0f);
}

TEST(CharacterMove, DangerAndGroundEntity)
{
    auto* slab = new TestEntity;
    CLevel level;
    // Corridor floor with a danger cell, a movable floor slab beyond it.
    BuildLevel(level,
               {Box(V(0, -16, 64), V(256, 0, 128), kFloorMaterial, kFloorMaterial),
                Box(V(256, -16, 64), V(320, 0, 128), kDangerFlags, kDangerFlags),
                Box(V(512, -16, 64), V(640, 0, 128), kFloorMaterial, kFloorMaterial)},
               {{slab, {Box(V(320, -16, 64), V(512, 0, 128), kSlide, kSlide)}}});
    Walker w(&level, V(224, 32.5f, 96));
    Walk(w.c, V(1, 0, 0), 4.0f, 2);
    EXPECT_FALSE(w.c.IsContactFlagSet());
    EXPECT_EQ(w.c.m_pGroundEntity, nullptr);
    Walk(w.c, V(1, 0, 0), 4.0f, 16);  // onto the danger cell
    EXPECT_TRUE(w.c.IsContactFlagSet());
    Walk(w.c, V(1, 0, 0), 4.0f, 20);  // onto the slab
    EXPECT_FALSE(w.c.IsContactFlagSet());
    EXPECT_EQ(w.c.m_pGroundEntity, slab);
    EXPECT_EQ(w.c.m_groundFlags, kSlide);
    Walk(w.c, V(1, 0, 0), 4.0f, 40);  // back onto level floor
    EXPECT_EQ(w.c.m_groundFlags, kFloorMaterial);
    EXPECT_EQ(w.c.m_pGroundEntity, nullptr);

    // An entity touched by an earlier move is not taken for the ground.
    level.m_pLastTouched = slab;
    Walk(w.c, V(1, 0, 0), 1.0f, 1);
    EXPECT_EQ(w.c.m_pGroundEntity, nullptr);
}

TEST(CharacterMove, WallProbeSwitchesTheUpperBand)
{
    // An overhang 40 above the floor: only the upper band meets it.
    CLevel level;
    BuildLevel(level, {Box(V(0, -16, 0), V(512, 0, 128), kFloorMaterial, kFloorMaterial),
                       Box(V(160, 40, 0), V(224, 128, 128))});
    Walker w(&level, V(101, 32.5f, 64));
    Walk(w.c, V(1, 0, 0), 4.0f, 20);
    EXPECT_LT(w.c.m_position.x, 144.0f);
    EXPECT_EQ(w.c.m_contacts[0], kWallMaterial);
    w.c.m_wallProbe = 0;
    EXPECT_EQ(w.c.MoveAlongDirection(V(1, 0, 0), 4.0f).x, 4.0f);
    EXPECT_EQ(w.c.m_contacts[0], 0u);
}

TEST(CharacterMove, JumpArcs)
{
    CLevel level;
    BuildLevel(level, {Box(V(-64, -16, -256), V(1024, 0, 64), kFloorMaterial, kFloorMaterial)});
    const struct {
        const char* what;
        D3DXVECTOR3 d;
        float speed, gravity;
        float duration, vy, apex;
    } cases[] = {
        {"two cells", V(128, 0, 0), 128, 1, 1.0f, 400, 100},
        {"one cell, stronger gravity", V(64, 0, 0), 128, 2, 0.5f, 400, 50},
        {"fast and flat", V(128, 0, 0), 256, 1, 0.5f, 200, 25},
        {"straight up", V(0, 0, 0), 64, 1, 0.8f, 320, 64},
        {"across z", V(0, 0, -128), 128, 1, 1.0f, 400, 100},
    };
    for (const auto& k : cases) {
        Walker w(&level, V(64, 32.5f, 0));
        Settle(w.c);
        const D3DXVECTOR3 start = w.c.m_position;
        w.c.StartJump(k.d, k.speed, 1.0f, k.gravity);
        EXPECT_NEAR(w.c.m_jumpDuration, k.duration, 1e-5f) << k.what;
        EXPECT_NEAR(w.c.m_jumpVelocity.y, k.vy, 1e-3f) << k.what;
        EXPECT_NEAR(w.c.m_animSpeed, 1.0f / k.duration, 1e-4f) << k.what;
        float apex = start.y;
        int frames = 0;
        while ((w.c.m_jumpState == kJumpInFlight || w.c.m_jumpState == kJumpLanded) && frames < 400) {
            w.c.UpdateJump(kDt);
            apex = std::max(apex, w.c.m_position.y);
            ++frames;
        }
        EXPECT_EQ(w.c.m_jumpState, kJumpOnFloor) << k.what;
        EXPECT_LE(frames, static_cast<int>(k.duration / kDt) + 1) << k.what;
        EXPECT_NEAR(apex - start.y, k.apex, 0.1f) << k.what;
        EXPECT_NEAR(w.c.m_position.x, start.x + k.d.x, 0.01f) << k.what;
        EXPECT_NEAR(w.c.m_position.z, start.z + k.d.z, 0.01f) << k.what;
        // The landing clip stops 1 % of the last fall step above the floor.
        EXPECT_LT(w.c.m_position.y, start.y + 5.0f) << k.what;
        Settle(w.c);
        EXPECT_NEAR(w.c.m_position.y, start.y, 0.5f) << k.what;
        EXPECT_EQ(w.c.m_jumpVelocity, V(0, 0, 0)) << k.what;
        EXPECT_EQ(w.c.m_jumpGravity, 1.0f) << k.what;
        EXPECT_EQ(w.c.m_animSpeed, 1.0f) << k.what;
    }
}

TEST(CharacterMove, JumpOutcomes)
{
    // Lane z = 0: a wall across; z = 128: a low ceiling; z = 256: a danger cell.
    CLevel level;
    BuildLevel(level, {Box(V(-64, -16, -64), V(1024, 0, 320), kFloorMaterial, kFloorMaterial),
                       Box(V(160, 0, -32), V(224, 128, 32)), Box(V(0, 80, 96), V(128, 96, 160)),
                       Box(V(160, 0, 224), V(224, 0.5f, 288), kDangerFlags, kDangerFlags)});
    const struct {
        const char* what;
        float z;
        D3DXVECTOR3 d;
        int state;
    } cases[] = {
        {"into a wall", 0, V(128, 0, 0), kJumpBlocked},
        {"into a ceiling", 128, V(0, 0, 0), kJumpBlocked},
        {"onto a danger floor", 256, V(128, 0, 0), kJumpDanger},
    };
    for (const auto& k : cases) {
        Walker w(&level, V(63, 32.5f, k.z));
        Settle(w.c);
        w.c.StartJump(k.d, 128, 1.0f, 1.0f);
        int frames = 0;
        while ((w.c.m_jumpState == kJumpInFlight || w.c.m_jumpState == kJumpLanded) && frames < 400) {
            w.c.UpdateJump(kDt);
            ++frames;
        }
        EXPECT_EQ(w.c.m_jumpState, k.state) << k.what;
        EXPECT_EQ(w.c.m_volume.fallOffset, 0.0f) << k.what;
        EXPECT_EQ(w.c.m_jumpVelocity, V(0, 0, 0)) << k.what;
        if (k.state == kJumpBlocked) {
            // Afterwards it only falls, and lands.
            for (int i = 0; i < 100 && w.c.m_jumpState != kJumpOnFloor; ++i)
                w.c.UpdateJump(kDt);
            EXPECT_EQ(w.c.m_jumpState, kJumpOnFloor) << k.what;
            EXPECT_LT(w.c.m_position.x, 160.0f - 16.0f) << k.what;
        }
    }
}

TEST(CharacterMove, AJumpWithoutSpeedDoesNotFly)
{
    CLevel level;
    BuildLevel(level, {Box(V(-64, -16, -64), V(1024, 0, 64), kFloorMaterial, kFloorMaterial)});
    for (const float speed : {0.0f, -3.0f}) {
        for (const D3DXVECTOR3& d : {V(128, 0, 0), V(0, 0, 0)}) {
            Walker w(&level, V(64, 32.5f, 0));
            Settle(w.c);
            const D3DXVECTOR3 start = w.c.m_position;
            w.c.StartJump(d, speed, 1.0f, 1.0f);
            EXPECT_EQ(w.c.m_jumpState, kJumpInFlight);
            w.c.UpdateJump(kDt);
            EXPECT_NE(w.c.m_jumpState, kJumpInFlight);
            EXPECT_TRUE(std::isfinite(w.c.m_position.x) && std::isfinite(w.c.m_position.y));
            EXPECT_EQ(w.c.m_position.x, start.x);
            EXPECT_NEAR(w.c.m_position.y, start.y, 0.5f);
        }
    }
}
