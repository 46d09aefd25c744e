#include "core/Constants.h"
#include "models/ParticleSystem.h"
#include "support/LevelFixture.h"
#include "world/BrushEntity.h"
#include "world/EntityTypes.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using level_fixture::Box;
using level_fixture::BrushBox;
using level_fixture::BuildLevel;
using level_fixture::EntityDesc;

namespace {

void ExpectBrushNear(const CBrush& a, const CBrush& b, float tolerance)
{
    ASSERT_EQ(a.planeCount, b.planeCount);
    for (BYTE i = 0; i < a.planeCount; ++i) {
        EXPECT_NEAR(a.planes[i].x, b.planes[i].x, tolerance);
        EXPECT_NEAR(a.planes[i].y, b.planes[i].y, tolerance);
        EXPECT_NEAR(a.planes[i].z, b.planes[i].z, tolerance);
        EXPECT_NEAR(a.planes[i].w, b.planes[i].w, tolerance);
    }
}

bool SamePlanes(const CBrush& a, const CBrush& b, float tolerance)
{
    for (BYTE i = 0; i < a.planeCount; ++i) {
        const D3DXVECTOR4 d = a.planes[i] - b.planes[i];
        if (std::fabs(d.x) > tolerance || std::fabs(d.y) > tolerance || std::fabs(d.z) > tolerance ||
            std::fabs(d.w) > tolerance)
            return false;
    }
    return true;
}

// A copy of a brush's planes, to compare with later.
void CopyBrush(CBrush& to, const CBrush& from)
{
    to.Init(from.planeCount);
    for (BYTE i = 0; i < from.planeCount; ++i)
        to.SetPlane(i, from.planes[i], from.planeFlags[i]);
}

// Floor cells around x in [64, 128] and a lower floor under that cell.
std::vector<BrushBox> SlabPit(float lowerTop)
{
    std::vector<BrushBox> world;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (c != 1 || r != 1)
                world.push_back(Box(D3DXVECTOR3(64.0f * c, -16, 64.0f * r), D3DXVECTOR3(64.0f * c + 64, 0, 64.0f * r + 64)));
        }
    }
    world.push_back(Box(D3DXVECTOR3(64, lowerTop - 16, 64), D3DXVECTOR3(128, lowerTop, 128)));
    return world;
}

}  // namespace

// The questions the level's sweeps and pellets ask, per type.
TEST(EntityTypesTest, AnswersPerType)
{
    const struct {
        WORD type;
        bool skippable;
        bool blocksPaths;
        float pelletHeight;
    } cases[] = {
        {kEntityPlain, false, false, 0.0f},      {kEntityObstacle, true, false, 0.0f},
        {kEntityTrapdoor, true, false, 64.0f},   {kEntityFallingSlab, false, false, 64.0f},
        {kEntitySlidingBlock, true, false, 0.0f}, {kEntitySlideFloor, false, true, 0.0f},
        {kEntityShooter, true, false, 0.0f},     {kEntityLaser, true, false, 16.0f},
        {kEntityTurret, true, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CBrushEntity> entity(CBrushEntity::Create(c.type));
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->m_type, c.type);
        EXPECT_EQ(entity->IsSkippable(), c.skippable);
        EXPECT_EQ(entity->BlocksPathLinks(), c.blocksPaths);
        EXPECT_EQ(entity->GetPelletHeight(), c.pelletHeight);
    }
    EXPECT_FALSE(CSlidingBrush(g_vZero, 0, 0, 0, 2).IsSkippable()) << "sub-kind 2 blocks";
    for (const WORD none : {5, 6, 11})
        EXPECT_EQ(CBrushEntity::Create(none), nullptr);
}

// Waits shut, swings to the limit, waits open, swings back; every swing ends
// exactly on its angle and the brush comes back to its rest planes.
TEST(EntityTypesTest, TrapdoorCycles)
{
    const struct {
        float openWait, closedWait, speed, limit;
        const char* states;  // state after each update of 0.25 s
    } cases[] = {
        {1.0f, 0.5f, 90.0f, 90.0f, "75555666655557"},
        {0.5f, 0.5f, -60.0f, -90.0f, "7555555665555557"},
        {0.5f, 0.25f, 0.0f, 90.0f, "55555555"},  // no speed: swings for ever
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.states);
        CLevel level;
        auto* door = new CRotatingBrush(c.openWait, c.closedWait, c.speed, D3DXVECTOR3(0, -1, -1), c.limit);
        BuildLevel(level, {}, {EntityDesc{door, {Box(D3DXVECTOR3(64, -16, 0), D3DXVECTOR3(128, 0, 64))}}});
        EXPECT_EQ(door->m_axis, g_vAxisX);
        EXPECT_EQ(door->m_pivot, D3DXVECTOR3(96, -16, 0));
        CBrush rest;
        CopyBrush(rest, level.m_pBrushes[0]);

        std::string trace;
        for (size_t i = 0; c.states[i] != '\0'; ++i) {
            level.UpdateEntities(0.25f);
            trace += static_cast<char>('0' + door->m_state);
            if (door->m_state == kStateOpen) {
                EXPECT_EQ(door->m_angle, c.limit);
                EXPECT_FALSE(SamePlanes(level.m_pBrushes[0], rest, 1e-2f)) << "the brush swings with the door";
            }
            if (door->m_state == kStateShut) {
                EXPECT_EQ(door->m_angle, 0.0f);
                ExpectBrushNear(level.m_pBrushes[0], rest, 1e-3f);
            }
        }
        EXPECT_EQ(trace, c.states);
    }
}

// A slab falls only once a body has stepped on it, waits half its delay,
// falls for at least 0.1 s until it meets a floor, then drops out of play.
TEST(EntityTypesTest, FallingSlabCycle)
{
    const struct {
        float lowerTop;   // floor under the slab
        int fallingAtLeast;  // updates in the falling state
    } cases[] = {{-300.0f, 8}, {-16.0f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowerTop);
        CLevel level;
        auto* slab = new CFallingBrush(0.4f, nullptr, g_vZero);
        BuildLevel(level, SlabPit(c.lowerTop), {EntityDesc{slab, {Box(D3DXVECTOR3(64, -16, 64), D3DXVECTOR3(128, 0, 128))}}});
        ASSERT_EQ(slab->m_children.size(), 1u) << "the burst survives the fixture's Init";

        // Shots and navigation tests pass over it without arming it.
        D3DXVECTOR3 end(96, -8, 96);
        level.TraceMove(D3DXVECTOR3(96, 40, 96), end, 8, 8, 0, kMaskShot);
        level.TestSweep(D3DXVECTOR3(96, 40, 96), D3DXVECTOR3(96, -8, 96), 8, kMaskNavigation);
        for (int i = 0; i < 10; ++i)
            level.UpdateEntities(1.0f / 30.0f);
        EXPECT_EQ(slab->m_state, kEntityStateReset);

        end = D3DXVECTOR3(96, -8, 96);
        EXPECT_NE(level.TraceMove(D3DXVECTOR3(96, 40, 96), end, 8, 8, 0, kMaskBody), 0u);
        EXPECT_EQ(slab->m_touched, 1);

        int waiting = 0;
        int falling = 0;
        for (int i = 0; i < 300 && slab->m_state != kEntityStateOutOfPlay; ++i) {
            level.UpdateEntities(1.0f / 30.0f);
            waiting += slab->m_state == kStateAboutToFall ? 1 : 0;
            falling += slab->m_state == kStateFalling ? 1 : 0;
            EXPECT_TRUE(slab->ShowsWarning() || slab->m_state != kStateAboutToFall);
        }
        ASSERT_EQ(slab->m_state, kEntityStateOutOfPlay);
        EXPECT_GE(waiting, 6);  // half the delay, 0.2 s
        EXPECT_LE(waiting, 7);
        EXPECT_GE(falling, c.fallingAtLeast);
        EXPECT_LT(slab->m_box.max.y, 0.0f);
        // Each drop is tested before the next, larger one: the slab may sink
        // into the floor by part of a drop, never through it.
        EXPECT_GT(slab->m_box.max.y, c.lowerTop);
        EXPECT_LE(slab->m_box.min.y, c.lowerTop + (c.lowerTop < -100.0f ? 100.0f : 0.0f));
        EXPECT_FALSE(slab->m_children[0]->IsFinished()) << "the burst plays";

        // Out of play: sweeps pass where it lay.
        if (c.lowerTop < -100.0f) {
            EXPECT_FALSE(level.TestSweep(D3DXVECTOR3(96, 40, 96), D3DXVECTOR3(96, -8, 96), 8, kMaskBody));
        }

        // Reset puts it back, armed.
        level.ResetEntities(0);
        EXPECT_EQ(slab->m_state, kEntityStateReset);
        EXPECT_EQ(slab->m_box.max.y, 0.0f);
    }
}

// Out, wait, back, wait: each move covers exactly velocity x move time.
TEST(EntityTypesTest, SlidingBlockCycle)
{
    const struct {
        D3DXVECTOR3 move;
        float moveTime, dt;
    } cases[] = {
        {D3DXVECTOR3(128, 0, 0), 0.5f, 0.1f},
        {D3DXVECTOR3(0, 64, -64), 0.75f, 0.2f},
        {D3DXVECTOR3(128, 0, 0), 0.0f, 0.2f},  // no move time: no velocity, states only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moveTime);
        CLevel level;
        auto* block = new CSlidingBrush(c.move, c.moveTime, 0.3f, 0.3f, 0);
        BuildLevel(level, {}, {EntityDesc{block, {Box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(64, 64, 64))}}});
        const D3DXVECTOR3 rest = block->m_box.centre;
        const D3DXVECTOR3 far = c.moveTime != 0.0f ? rest + c.move : rest;

        std::string seen;
        for (int i = 0; i < 60; ++i) {
            const int before = block->m_state;
            level.UpdateEntities(c.dt);
            if (block->m_state == before)
                continue;
            seen += std::to_string(block->m_state) + " ";
            const D3DXVECTOR3& at = block->m_state == kStateAtFarEnd ? far : rest;
            if (block->m_state == kStateAtFarEnd || block->m_state == kStateAtStart) {
                EXPECT_NEAR(block->m_box.centre.x, at.x, 1e-3f);
                EXPECT_NEAR(block->m_box.centre.y, at.y, 1e-3f);
                EXPECT_NEAR(block->m_box.centre.z, at.z, 1e-3f);
                // The brush went with it.
                EXPECT_TRUE(level.m_pBrushes[0].Contains(at, 0.0f));
            }
        }
        EXPECT_EQ(seen.substr(0, 24), "10 12 11 13 10 12 11 13 ");
    }
}

// On and off in turn; while off, sweeps pass through the barrier.
TEST(EntityTypesTest, LaserCycle)
{
    for (const int beams : {3, 0}) {
        SCOPED_TRACE(beams);
        CLevel level;
        auto* laser = new CEmitterBrush(90.0f, 128.0f, 48.0f, 0.5f, 0.25f, beams);
        BuildLevel(level, {}, {EntityDesc{laser, {Box(D3DXVECTOR3(0, 0, 24), D3DXVECTOR3(128, 64, 40))}}});
        EXPECT_EQ(laser->m_children.size(), static_cast<size_t>(beams));
        EXPECT_EQ(laser->m_state, kEntityStateReset);
        const D3DXVECTOR3 a(64, 32, 0);
        const D3DXVECTOR3 b(64, 32, 64);

        std::string trace;
        for (int i = 0; i < 12; ++i) {
            level.UpdateEntities(0.125f);
            trace += static_cast<char>('0' + laser->m_state);
            EXPECT_EQ(level.TestSweep(a, b, 4, kMaskBody), laser->m_state == kStateOpen);
        }
        EXPECT_EQ(trace, "666776666776");
    }
}
