#include "core/Constants.h"
#include "support/LevelFixture.h"
#include "support/VectorTestSupport.h"
#include "world/Level.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using level_fixture::Box;
using level_fixture::BrushBox;
using level_fixture::BuildLevel;
using level_fixture::BuildMaze;
using level_fixture::CellPoint;
using level_fixture::EntityDesc;
using level_fixture::kDangerFlags;
using level_fixture::kFloorMaterial;
using level_fixture::kWallMaterial;

namespace {

// x = 64 c, z = 64 r. A loop of corridor around a block, one danger floor cell
// at (3, 3) and a hole at (1, 3).
const std::vector<std::string> kHoleAndDangerMaze = {
    "#######",
    "#.....#",
    "#.###.#",
    "# .~..#",
    "#######",
};

class MazeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildMaze(level, kHoleAndDangerMaze, {}, 4);
        ASSERT_TRUE(level.CheckBspIndices());
        ASSERT_GT(level.m_nodeCount, 3);
    }
    CLevel level;
};

}  // namespace

TEST_F(MazeTest, PointAndBoxSweeps)
{
    const D3DXVECTOR3 a = CellPoint(1, 1, 32);  // (96, 32, 96)
    struct Case {
        const char* what;
        D3DXVECTOR3 start, end;
        float extent;
        bool hit;
    };
    const Case cases[] = {
        {"along the corridor", a, CellPoint(5, 1, 32), 0, false},
        {"into the end wall", CellPoint(5, 1, 32), V(420, 32, 96), 0, true},
        {"box along the corridor", a, CellPoint(5, 1, 32), 31.9f, false},
        // Touching counts as inside: a box grazing the walls enters the next one.
        {"box grazing the walls", a, CellPoint(5, 1, 32), 32, true},
        {"box ending on the grown end wall", CellPoint(4, 1, 32), V(360, 32, 96), 24, true},
        {"box ending just inside it", CellPoint(4, 1, 32), V(361, 32, 96), 24, true},
        {"point leaving a wall", V(32, 32, 96), a, 0, false},
        {"box starting inside a wall", V(80, 32, 96), V(300, 32, 96), 20, false},
        {"point into the corner", a, V(40, 32, 40), 0, true},
        {"box around the corner", a, CellPoint(1, 2, 32), 16, false},
        {"box cutting the corner", a, CellPoint(2, 3, 32), 16, true},
        {"down into the floor", a, V(96, -8, 96), 0, true},
        {"down through the hole", CellPoint(1, 3, 32), CellPoint(1, 3, -64), 0, false},
        {"still point", a, a, 0, false},
        {"still point in a wall", V(32, 32, 32), V(32, 32, 32), 0, false},
        {"above every wall", V(96, 140, 96), V(352, 140, 224), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level.TestSweep(c.start, c.end, c.extent, kMaskBody), c.hit) << c.what;
        D3DXVECTOR3 end = c.end;
        const DWORD flags = level.TraceMove(c.start, end, c.extent, 0.0f, 0.0f, kMaskBody);
        EXPECT_EQ(flags != 0, c.hit) << c.what;
        if (!c.hit) {
            EXPECT_EQ(end, c.end) << c.what;
        }
    }
}

TEST_F(MazeTest, ClippingStopsJustOutsideTheCrossedPlanes)
{
    // Point into the end wall (x = 384): pulled back 1 % of the depth reached.
    D3DXVECTOR3 end = V(420, 32, 96);
    EXPECT_EQ(level.TraceMove(CellPoint(5, 1, 32), end, 0, 0, 0, kMaskBody), kWallMaterial);
    EXPECT_NEAR(end.x, 384.0f - 0.01f * 36.0f, 1e-3f);
    EXPECT_EQ(end.y, 32.0f);

    // The floor answers with its own material; a floor extent lifts the end.
    end = V(96, -32, 96);
    EXPECT_EQ(level.TraceMove(CellPoint(1, 1, 32), end, 0, 0, 0, kMaskBody), kFloorMaterial);
    EXPECT_NEAR(end.y, 0.32f, 1e-3f);
    end = V(96, -32, 96);
    level.TraceMove(CellPoint(1, 1, 32), end, 0, 10, 0, kMaskBody);
    EXPECT_NEAR(end.y, 10.0f + 0.01f * 42.0f, 1e-3f);

    // Push-out moves the end further along the hit plane's normal.
    end = V(420, 32, 96);
    level.TraceMove(CellPoint(5, 1, 32), end, 0, 0, 2.0f, kMaskBody);
    EXPECT_NEAR(end.x, 384.0f - 0.36f - 2.0f, 1e-3f);

    // A box into the corner ends outside both walls grown by its extent.
    end = V(40, 32, 40);
    EXPECT_NE(level.TraceMove(CellPoint(1, 1, 32), end, 16, 0, 0, kMaskBody), 0u);
    EXPECT_GE(end.x, 80.0f);
    EXPECT_GE(end.z, 80.0f);
    EXPECT_LT(end.x, 80.5f);
}

TEST_F(MazeTest, CameraRayIsPushedOutOfEveryBrush)
{
    // Into the wall below the corridor (z < 64), radius 10.
    D3DXVECTOR3 end = V(200, 64, 40);
    EXPECT_EQ(level.TraceRay(V(200, 64, 96), end), kWallMaterial);
    EXPECT_NEAR(end.z, 74.0f + 0.01f * 34.0f, 1e-3f);
    EXPECT_EQ(end.x, 200.0f);

    // Clear of everything: the end stays.
    end = V(300, 64, 96);
    EXPECT_EQ(level.TraceRay(V(200, 64, 96), end), 0u);
    EXPECT_EQ(end, V(300, 64, 96));

    // The push-out takes every brush: a danger floor too, whatever the ray's mask.
    end = CellPoint(3, 3, -8);
    EXPECT_EQ(level.TraceRay(CellPoint(3, 3, 32), end), kDangerFlags);
    EXPECT_NEAR(end.y, 10.0f + 0.01f * 18.0f, 1e-3f);
}

TEST(LevelCollision, MaskAgainstBrushFlags)
{
    const DWORD masks[] = {kMaskBody, kMaskMonsterSight, kMaskNavigation, kMaskShot, kMaskCamera};
    // Expected per mask in the order above: '1' takes part, '.' not.
    const struct {
        DWORD flags;
        const char* expected;
    } cases[] = {
        {0, "....."},        {1, "11111"},        {0x200, "11111"},    {0x400, "11111"},
        {0x800, "11111"},    {0x801, "....1"},    {0x40000, "1...."},  {0x80800, ".1..1"},
        {0x100000, "....."}, {0x20000, "...1."}, {0x50000, "1.1.."},   {0x1A0800, ".1.11"},
    };
    for (const auto& c : cases) {
        const DWORD planes = c.flags != 0 ? c.flags : 1;  // a plane of flags 0 would let anything through
        const BrushBox wall = Box(V(64, 0, -64), V(128, 64, 64), planes, c.flags);
        CLevel world;
        BuildLevel(world, {wall});
        CLevel moving;
        BuildLevel(moving, {}, {{new TestEntity(kEntityPlain, false, true), {wall}}});
        for (int m = 0; m < 5; ++m) {
            const bool expected = c.expected[m] == '1';
            EXPECT_EQ(world.TestSweep(V(0, 32, 0), V(200, 32, 0), 0, masks[m]), expected)
                << std::hex << c.flags << " mask " << masks[m];
            EXPECT_EQ(moving.TestSweep(V(0, 32, 0), V(200, 32, 0), 0, masks[m]), expected)
                << std::hex << c.flags << " mask " << masks[m] << " (entity)";
        }
    }
}

TEST(LevelCollision, EntityPassRules)
{
    // One entity block across the path of every query below.
    struct Kind {
        const char* what;
        WORD type;
        bool skippable;
        bool blocksPaths;
        int state;
    };
    const Kind kinds[] = {
        {"plain", kEntityPlain, false, false, kEntityStateReset},
        {"passable", kEntityObstacle, true, false, kEntityStateReset},
        {"path blocker", kEntitySlideFloor, false, true, kEntityStateReset},
        {"passable path blocker", kEntityPlain, true, true, kEntityStateReset},
        {"out of play", kEntityPlain, false, true, kEntityStateOutOfPlay},
        {"laser, beams off", kEntityLaser, false, true, kLaserStateBeamsOff},
        {"laser, beams on", kEntityLaser, false, true, 6},
    };
    // Expected per query: TraceMove, TestSweep (body), TestEntitySweep, TestSlideSweep,
    // TestSweep (navigation), TestPathStep, ProbeFloor.
    const char* expected[] = {
        "111 1 ...", "111 . ...", "111 1 111", "111 . 11.", "... . ...",
        "... . .1.",  // the path step knows no laser exception
        "111 1 111",
    };

    for (size_t k = 0; k < std::size(kinds); ++k) {
        const Kind& kind = kinds[k];
        auto* entity = new TestEntity(kind.type, kind.skippable, kind.blocksPaths);
        CLevel level;
        // The block spans x 64..128 and lies under the probe point at y 0..16.
        BuildLevel(level, {}, {{entity, {Box(V(64, 0, -64), V(128, 16, 64), 1, 1)}}});
        entity->m_state = kind.state;

        std::string got;
        D3DXVECTOR3 end = V(200, 8, 0);
        got += level.TraceMove(V(0, 8, 0), end, 0, 0, 0, kMaskBody) ? '1' : '.';
        got += level.TestSweep(V(0, 8, 0), V(200, 8, 0), 0, kMaskBody) ? '1' : '.';
        got += level.TestEntitySweep(V(0, 8, 0), V(200, 8, 0), 0, kMaskCamera) ? '1' : '.';
        got += ' ';
        got += level.TestSlideSweep(V(0, 8, 0), V(200, 8, 0), kMaskCamera) ? '1' : '.';
        got += ' ';
        got += level.TestSweep(V(0, 8, 0), V(200, 8, 0), 0, kMaskNavigation) ? '1' : '.';
        got += level.TestPathStep(V(0, 8, 0), V(200, 8, 0), 0, kMaskNavigation) ? '1' : '.';
        D3DXVECTOR3 p = V(96, 20, 0);
        level.ProbeFloor(p, 64, 64, 12, kMaskNavigation);
        got += p.y != 20.0f ? '1' : '.';
        EXPECT_EQ(got, expected[k]) << kind.what;
    }
}

TEST(LevelCollision, BodySweepsMarkTheEntityTheyHit)
{
    auto* entity = new TestEntity;
    CLevel level;
    BuildLevel(level, {}, {{entity, {Box(V(64, 0, -64), V(128, 64, 64))}}});
    D3DXVECTOR3 end = V(200, 8, 0);
    level.TraceMove(V(0, 8, 0), end, 0, 0, 0, kMaskShot);
    EXPECT_EQ(entity->m_touched, 0);
    EXPECT_EQ(level.m_pLastTouched, nullptr);
    end = V(200, 8, 0);
    level.TestSweep(V(0, 8, 0), end, 0, kMaskBody);  // no clipping kind: no mark
    EXPECT_EQ(level.m_pLastTouched, nullptr);
    end = V(200, 8, 0);
    level.TraceMove(V(0, 8, 0), end, 0, 0, 0, kMaskBody);
    EXPECT_EQ(entity->m_touched, 1);
    EXPECT_EQ(level.m_pLastTouched, entity);
    EXPECT_NEAR(end.x, 64.0f - 0.01f * 136.0f, 1e-3f);

    level.ResetEntities(0);
    EXPECT_EQ(entity->m_touched, 0);
    EXPECT_EQ(level.m_pLastTouched, nullptr);
}

TEST_F(MazeTest, MovingEntitiesAreMetWhereTheyAre)
{
    // A block in a separate level over the maze's corridor, moved around.
    auto* block = new TestEntity;
    CLevel withBlock;
    BuildMaze(withBlock, kHoleAndDangerMaze, {{block, {Box(V(192, 0, 64), V(256, 64, 128))}}}, 4);
    const D3DXVECTOR3 from = CellPoint(1, 1, 32);
    const D3DXVECTOR3 to = CellPoint(5, 1, 32);
    EXPECT_TRUE(withBlock.TestSweep(from, to, 0, kMaskBody));

    block->Translate(V(0, 100, 0));  // lifted over the corridor
    EXPECT_FALSE(withBlock.TestSweep(from, to, 0, kMaskBody));
    block->RotateAboutPivot(V(224, 100, 96), 90.0f, g_vAxisX);  // now y 68..132, z 96..160
    EXPECT_FALSE(withBlock.TestSweep(from, to, 0, kMaskBody));
    EXPECT_TRUE(withBlock.TestSweep(V(224, 150, 120), V(224, 50, 120), 0, kMaskBody));

    withBlock.ResetEntities(0);
    EXPECT_TRUE(withBlock.TestSweep(from, to, 0, kMaskBody));
    D3DXVECTOR3 end = to;
    withBlock.TraceMove(from, end, 0, 0, 0, kMaskBody);
    EXPECT_NEAR(end.x, 192.0f - 0.01f * (to.x - 192.0f), 1e-3f);

    // Sliding across the corridor: met on every step while it overlaps or touches the line.
    withBlock.ResetEntities(0);
    block->Translate(V(0, 0, -64));
    for (int step = 0; step <= 8; ++step) {
        const bool across = block->m_box.min.z <= 96.0f && block->m_box.max.z >= 96.0f;
        EXPECT_EQ(withBlock.TestSweep(from, to, 0, kMaskBody), across) << step;
        block->Translate(V(0, 0, 16));
    }
}

TEST(LevelCollision, EmptyLevelAnswersNothing)
{
    CLevel level;
    const D3DXVECTOR3 a = V(0, 0, 0);
    const D3DXVECTOR3 b = V(100, -50, 20);
    D3DXVECTOR3 end = b;
    EXPECT_EQ(level.TraceMove(a, end, 16, 16, 1, kMaskBody), 0u);
    EXPECT_EQ(end, b);
    EXPECT_EQ(level.TraceRay(a, end), 0u);
    EXPECT_EQ(end, b);
    EXPECT_FALSE(level.TestSweep(a, b, 8, kMaskMonsterSight));
    EXPECT_FALSE(level.TestEntitySweep(a, b, 0, kMaskCamera));
    EXPECT_FALSE(level.TestSlideSweep(a, b, kMaskCamera));
    EXPECT_FALSE(level.TestPathStep(a, b, 0, kMaskNavigation));
    D3DXVECTOR3 p = b;
    level.ProbeFloor(p, 64, 64, 12, kMaskNavigation);
    EXPECT_EQ(p, b);
    p = b;
    EXPECT_FALSE(level.IsJumpBlocked(2, a, p, 12));
    EXPECT_EQ(p, b);

    CBoundingBox box(V(-16, 0, -16), V(16, 64, 16));
    box.fallOffset = -3.0f;
    DWORD hits[4] = {0, 0, 0, 0};
    const D3DXVECTOR3 move = level.MoveCollisionBox(box, V(5, -2, 7), hits, kMaskBody);
    EXPECT_EQ(move, V(5, -5, 7));
    EXPECT_EQ(hits[0] | hits[1] | hits[2] | hits[3], 0u);
    EXPECT_EQ(box.fallOffset, -3.0f);
}

TEST_F(MazeTest, FloorProbes)
{
    // Dropped onto the floor, floating by the probe radius (and the 1 % pull-back).
    D3DXVECTOR3 p = CellPoint(1, 1, 10);
    level.ProbeFloor(p, 64, 64, 12, kMaskNavigation);
    EXPECT_NEAR(p.y, 12.0f + 0.01f * 66.0f, 1e-3f);
    EXPECT_EQ(p.x, 96.0f);

    // A floor of danger planes only, a hole, and a floor out of reach leave it.
    for (const D3DXVECTOR3& start : {CellPoint(3, 3, 10), CellPoint(1, 3, 10), CellPoint(1, 1, 100)}) {
        p = start;
        level.ProbeFloor(p, 64, 64, 12, kMaskNavigation);
        EXPECT_EQ(p, start);
    }
}

TEST_F(MazeTest, SlideSweepDropsAPureDangerHit)
{
    CLevel danger;
    BuildLevel(danger, {Box(V(64, 0, -64), V(128, 64, 64), kDangerFlags, kDangerFlags)});
    EXPECT_FALSE(danger.TestSlideSweep(V(0, 8, 0), V(200, 8, 0), kMaskBody));
    EXPECT_EQ(danger.m_sweep.end, V(200, 8, 0));
    // Walls stop it, danger or not, and only walls: floors are crossed.
    EXPECT_TRUE(level.TestSlideSweep(CellPoint(1, 1, 32), V(96, 32, 20), kMaskCamera));
    EXPECT_FALSE(level.TestSlideSweep(CellPoint(1, 1, 32), CellPoint(1, 1, -32), kMaskCamera));
}

TEST(LevelCollision, JumpTests)
{
    // A corridor along x with a wall at x 320..384 and an obstacle, a plain
    // entity and nothing in three lanes z = 0, 128, 256.
    std::vector<BrushBox> world;
    for (int lane = 0; lane < 3; ++lane) {
        const float z = 128.0f * static_cast<float>(lane);
        world.push_back(Box(V(0, -16, z - 32), V(640, 0, z + 32), kFloorMaterial, kFloorMaterial));
    }
    world.push_back(Box(V(320, 0, 320), V(384, 128, 384)));  // wall across lane 3 (z 352)
    world.push_back(Box(V(0, -16, 320), V(640, 0, 384), kFloorMaterial, kFloorMaterial));
    auto* obstacle = new TestEntity(kEntityObstacle, true);
    auto* plain = new TestEntity(kEntityPlain, false);
    CLevel level;
    BuildLevel(level, world,
               {{obstacle, {Box(V(128, 0, -32), V(192, 64, 32))}}, {plain, {Box(V(128, 0, 96), V(192, 64, 160))}}});

    struct Case {
        const char* what;
        int cells;
        D3DXVECTOR3 from, to;
        bool blocked;
    };
    const Case cases[] = {
        {"no cells", 0, V(32, 8, 352), V(480, 8, 352), false},
        {"through a wall", 3, V(224, 8, 352), V(416, 8, 352), true},
        {"over an obstacle", 2, V(96, 8, 0), V(224, 8, 0), false},
        {"onto an obstacle", 1, V(96, 8, 0), V(160, 8, 0), true},
        {"into a plain entity", 2, V(96, 8, 128), V(224, 8, 128), true},
        {"along a free lane", 3, V(32, 8, 256), V(224, 8, 256), false},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 to = c.to;
        EXPECT_EQ(level.IsJumpBlocked(c.cells, c.from, to, 12), c.blocked) << c.what;
        if (c.blocked || c.cells < 1) {
            EXPECT_EQ(to, c.to) << c.what;
        } else {
            // Dropped onto the floor, the probe radius above it, pulled back 1 % of the depth probed.
            const float depth = 64.0f * static_cast<float>(c.cells) - c.to.y + 12.0f;
            EXPECT_NEAR(to.y, 12.0f + 0.01f * depth, 1e-3f) << c.what;
            EXPECT_EQ(to.x, c.to.x) << c.what;
        }
    }
}

TEST(LevelCollision, BodyMoves)
{
    // Floor, a wall at x >= 128, a step 8 high at x 64..96, an overhang at
    // y 30..128 over x 160.. in the second lane, and a ceiling at y 100 over
    // the third.
    CLevel level;
    BuildLevel(level, {Box(V(-256, -16, -256), V(512, 0, 512), kFloorMaterial, kFloorMaterial),
                       Box(V(128, 0, -32), V(192, 128, 32)), Box(V(64, 0, 96), V(96, 8, 160)),
                       Box(V(160, 30, 224), V(224, 128, 288)), Box(V(-64, 100, 320), V(64, 120, 384))});
    const auto character = [](float x, float z) {
        CBoundingBox box(V(x - 16, 0, z - 16), V(x + 16, 64, z + 16));
        box.probeHeight = 0.2f;
        return box;
    };
    DWORD hits[4];

    // Free walk on the floor: the whole move; resting on the floor is no hit.
    CBoundingBox box = character(0, 0);
    std::fill(hits, hits + 4, 0u);
    EXPECT_EQ(level.MoveCollisionBox(box, V(10, 0, 5), hits, kMaskBody), V(10, 0, 5));
    EXPECT_EQ(hits[0] | hits[1] | hits[2] | hits[3], 0u);

    // Into the wall: the upper band stops outside it by the radius and the
    // push-out; the lower band starts from there and meets nothing more.
    std::fill(hits, hits + 4, 0u);
    box = character(100, 0);
    const D3DXVECTOR3 blocked = level.MoveCollisionBox(box, V(20, 0, 0), hits, kMaskBody);
    EXPECT_NEAR(blocked.x, 12.0f - 0.01f * 8.0f - 0.6f, 1e-3f);
    EXPECT_EQ(hits[0], kWallMaterial);
    EXPECT_EQ(hits[1], 0u);

    // A step below the lower band is walked onto and lifts the box.
    std::fill(hits, hits + 4, 0u);
    box = character(40, 128);
    box.fallOffset = -2.0f;
    box.fallTime = 0.5f;
    const D3DXVECTOR3 up = level.MoveCollisionBox(box, V(40, 0, 0), hits, kMaskBody);
    EXPECT_EQ(up.x, 40.0f);
    EXPECT_NEAR(up.y, 8.0f, 0.2f);
    EXPECT_EQ(hits[1], 0u);
    EXPECT_EQ(hits[2], kWallMaterial);
    EXPECT_EQ(box.fallOffset, 0.0f);
    EXPECT_EQ(box.fallTime, 0.0f);

    // The overhang stops the upper band unless slot 0 switches it off.
    box = character(130, 256);
    std::fill(hits, hits + 4, 0u);
    EXPECT_LT(level.MoveCollisionBox(box, V(30, 0, 0), hits, kMaskBody).x, 30.0f);
    EXPECT_EQ(hits[0], kWallMaterial);
    hits[0] = 1;
    EXPECT_EQ(level.MoveCollisionBox(box, V(30, 0, 0), hits, kMaskBody).x, 30.0f);
    EXPECT_EQ(hits[0], 0u);

    // Rising into the ceiling: the top stops just under it and the fall ends.
    box = character(0, 352);
    box.fallOffset = 20.0f;
    box.fallTime = 0.3f;
    std::fill(hits, hits + 4, 0u);
    const D3DXVECTOR3 rise = level.ClipVerticalMove(V(0, 30, 0), box, hits, kMaskBody);
    EXPECT_NEAR(64.0f + rise.y, 100.0f - 0.01f * 14.0f, 1e-3f);
    EXPECT_EQ(hits[3], kWallMaterial);
    EXPECT_EQ(box.fallOffset, 0.0f);
    EXPECT_EQ(box.fallTime, 0.0f);

    // Falling in the open keeps the fall offset in the answer.
    box = character(300, 400);
    box.min.y += 50;  // hanging in the air, well above the floor
    box.max.y += 50;
    box.Update();
    box.fallOffset = -4.0f;
    std::fill(hits, hits + 4, 0u);
    EXPECT_EQ(level.ClipVerticalMove(V(0, -1, 0), box, hits, kMaskBody), V(0, -5, 0));
    EXPECT_EQ(box.fallOffset, -4.0f);
}

// A tree deeper than the walk keeps pending on its own: node i has node
// i + 1 as its first child and leaf i as its second; the last node's first
// child is the deepest leaf. A recursive walk meets the deepest leaf first,
// then leaves depth-1 .. 0. Two brushes fill the same box with different
// plane values, so the first one a clipping sweep meets wins: brush 0 of the
// deepest leaf, not brush 1 of all the others, whatever the depth.
TEST(LevelCollision, DeepTreesAreWalkedFirstChildFirst)
{
    for (const int depth : {3, 200}) {
        CLevel level;
        level.CreateBrushes(2);
        level_fixture::MakeBoxBrush(level.m_pBrushes[0], Box(V(100, 0, -50), V(200, 100, 50), 5, 5));
        level_fixture::MakeBoxBrush(level.m_pBrushes[1], Box(V(100, 0, -50), V(200, 100, 50), 7, 7));
        level.CreateNodes(depth);
        for (int i = 0; i < depth; ++i) {
            const INT first = i + 1 < depth ? i + 1 : LeafReference(depth);
            level.m_pNodes[i] = CBspNode(1, 0, 0, 0, -1000, -1000, -1000, 1000, 1000, 1000, first, LeafReference(i));
        }
        level.CreateLeaves(depth + 1);
        for (int i = 0; i <= depth; ++i) {
            const INT brush = i == depth ? 0 : 1;
            const CBspLeaf leaf(i, -1000, -1000, -1000, 1000, 1000, 1000, nullptr, 0, &brush, 1);
            std::stringstream text;
            CBspLeaf::Write(text, leaf);
            CBspLeaf::Read(text, level.m_pLeaves[i]);
        }
        ASSERT_TRUE(level.CheckBspIndices()) << depth;

        D3DXVECTOR3 end = V(150, 50, 0);
        EXPECT_EQ(level.TraceMove(V(0, 50, 0), end, 0, 0, 0, kMaskBody), 5u) << depth;
        EXPECT_NEAR(end.x, 100.0f - 0.5f, 1e-3f) << depth;
        EXPECT_TRUE(level.TestSweep(V(0, 50, 0), V(150, 50, 0), 0, kMaskBody)) << depth;
        EXPECT_FALSE(level.TestSweep(V(0, 50, 0), V(90, 50, 0), 0, kMaskBody)) << depth;
        EXPECT_TRUE(level.TestPathStep(V(0, 50, 0), V(150, 50, 0), 0, kMaskNavigation)) << depth;
    }
}
