#include "AiTestSupport.h"

#include "core/Random.h"
#include "core/VectorMath.h"
#include "models/RandomReplay.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using ai_test::AiWalker;
using ai_test::BuildNavMaze;
using ai_test::kPlus;
using ai_test::kRing;
using ai_test::kY;
using ai_test::SetGraph;
using ai_test::WaypointOn;
using level_fixture::Box;
using level_fixture::CellPoint;

namespace {

// Two corridors with no way between them.
const std::vector<std::string> kSplit = {
    "#######",
    "#.....#",
    "#######",
    "#.....#",
    "#######",
};

bool InCell(const D3DXVECTOR3& p, int c, int r)
{
    return p.x >= c * 64.0f && p.x <= c * 64.0f + 64.0f && p.z >= r * 64.0f && p.z <= r * 64.0f + 64.0f;
}

}  // namespace

TEST(AiRoute, ChasesAlongTheShorterSideOfTheRing)
{
    CLevel level;
    const auto cells = BuildNavMaze(level, kRing);
    AiWalker w(&level, CellPoint(1, 1, kY));
    const D3DXVECTOR3 target = CellPoint(4, 3, kY);

    // The first hop cuts past the waypoint underfoot to the one below it.
    w.c.ChaseTarget(target, true);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 1, 2));
    EXPECT_EQ(w.c.m_nextWaypoint, WaypointOn(cells, 4, 3));
    EXPECT_EQ(w.c.m_moving, 1);

    bool passedLeft = false;
    bool passedRight = false;
    int frames = 0;
    for (; frames < 400; ++frames) {
        w.c.ChaseTarget(target, true);
        if (w.c.m_moving == 0)
            break;
        passedLeft |= InCell(w.c.m_position, 1, 2);
        passedRight |= InCell(w.c.m_position, 5, 2);
    }
    EXPECT_LT(frames, 400);
    EXPECT_TRUE(passedLeft);
    EXPECT_FALSE(passedRight);
    EXPECT_LE(DistanceXZ(w.c.m_position, target), 4.0f);
    // On the target's row it left the graph for a straight run.
    EXPECT_EQ(w.c.m_curWaypoint, -1);
}

TEST(AiRoute, StraightChaseRefusedThroughAWall)
{
    const std::vector<std::string> maze = {
        "#####",
        "#...#",
        "###.#",
        "#...#",
        "#####",
    };
    CLevel level;
    const auto cells = BuildNavMaze(level, maze);
    AiWalker w(&level, CellPoint(1, 1, kY));
    const D3DXVECTOR3 target = CellPoint(1, 3, kY);  // same column, wall between
    EXPECT_TRUE(w.c.IsSideBlocked(w.c.m_volume.GetLowerProbePoint(), target, D3DXVECTOR3(0, 0, 0)));
    w.c.ChaseTarget(target, true);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 2, 1));
    EXPECT_EQ(w.c.m_nextWaypoint, WaypointOn(cells, 1, 3));
    EXPECT_GT(w.c.m_position.x, CellPoint(1, 1, kY).x);

    // In line and in sight: it leaves the graph and runs straight at it.
    AiWalker v(&level, CellPoint(1, 3, kY));
    v.c.m_curWaypoint = WaypointOn(cells, 1, 3);
    v.c.ChaseTarget(CellPoint(3, 3, kY), true);
    EXPECT_EQ(v.c.m_curWaypoint, -1);
    EXPECT_FLOAT_EQ(v.c.m_position.x, CellPoint(1, 3, kY).x + 4.0f);
}

TEST(AiRoute, UnreachableTargetStandsAndRetriesLater)
{
    CLevel level;
    BuildNavMaze(level, kSplit);
    AiWalker w(&level, CellPoint(1, 1, kY));
    const D3DXVECTOR3 start = w.c.m_position;
    w.c.SetTarget(CellPoint(4, 3, kY));
    EXPECT_EQ(w.c.ChooseRouteToTarget(), -1);

    w.c.ChaseTarget(CellPoint(4, 3, kY), true);
    EXPECT_EQ(w.c.m_moving, 0);
    EXPECT_FLOAT_EQ(w.c.m_routeRetry.GetRemaining(), 0.25f);
    EXPECT_EQ(w.c.m_position, start);

    // While the pause runs no search starts again.
    w.c.AdvanceRouteTimer(0.1f);
    w.c.ChaseTarget(CellPoint(4, 3, kY), true);
    EXPECT_FLOAT_EQ(w.c.m_routeRetry.GetRemaining(), 0.15f);
    w.c.AdvanceRouteTimer(0.2f);
    w.c.ChaseTarget(CellPoint(4, 3, kY), true);
    EXPECT_FLOAT_EQ(w.c.m_routeRetry.GetRemaining(), 0.25f);
}

TEST(AiRoute, LevelsWithoutUsableWaypointsAnswerNone)
{
    CLevel empty;
    CLevel mazeOnly;
    level_fixture::BuildMaze(mazeOnly, kRing, {}, 4);
    CLevel mismatched;
    BuildNavMaze(mismatched, kRing);
    mismatched.m_pathCellCount = 4;  // a table that does not fit the waypoints
    for (CLevel* level : {&empty, &mazeOnly, &mismatched}) {
        AiWalker w(level, CellPoint(1, 1, kY));
        w.c.m_curWaypoint = 3;  // stale
        w.c.SetTarget(CellPoint(4, 3, kY));
        EXPECT_EQ(w.c.NextWaypointToTarget(), -1);
        EXPECT_EQ(w.c.BestNextWaypoint(), -1);
        EXPECT_EQ(w.c.ChooseRouteToTarget(), -1);
        w.c.ChaseTarget(CellPoint(4, 3, kY), false);
        EXPECT_EQ(w.c.m_moving, 0);
        const D3DXVECTOR3 at = w.c.m_position;
        RandomReset();
        EXPECT_EQ(w.c.PickWaypointAround(CellPoint(3, 3, kY), 128.0f), at);
        w.c.StepAlongWaypoints(0, true);
        EXPECT_EQ(w.c.m_moving, 0);
        w.c.Flee(CellPoint(4, 1, kY));
        EXPECT_EQ(w.c.m_curWaypoint, -1);
        EXPECT_FALSE(w.c.SidestepTarget(3.0f));
    }
}

TEST(AiRoute, CandidateOrderAndFirstHop)
{
    CLevel level;
    const auto cells = BuildNavMaze(level, kRing);
    AiWalker w(&level, CellPoint(1, 3, kY));
    // Halfway between two waypoints: the later one is tried first.
    w.c.SetTarget(D3DXVECTOR3(128.0f, kY, 96.0f));
    w.c.ChooseRouteToTarget();
    EXPECT_EQ(w.c.m_nextWaypoint, WaypointOn(cells, 2, 1));

    // The first hop: a hidden candidate is skipped, but the last one is taken unseen.
    const int hidden = WaypointOn(cells, 3, 1);   // behind the wall block
    const int visible = WaypointOn(cells, 2, 3);
    const WaypointCandidate t{0.0f, visible};
    w.c.m_nearSelf = {{1.0f, hidden}, {2.0f, visible}};
    EXPECT_EQ(w.c.NextHopTowards(t), visible);
    w.c.m_nearSelf = {{1.0f, hidden}};
    EXPECT_EQ(w.c.NextHopTowards(t), hidden);
    w.c.m_nearSelf.clear();
    EXPECT_EQ(w.c.NextHopTowards(t), -1);
    w.c.m_nearSelf = {{1.0f, 99}};  // not a waypoint
    EXPECT_EQ(w.c.NextHopTowards(t), -1);

    // Popping: the first clear one; none left gives the last distance taken.
    w.c.m_nearTarget = {{5.0f, hidden}, {7.0f, hidden}};
    const WaypointCandidate none = w.c.PopClearCandidate(CellPoint(3, 3, kY));
    EXPECT_EQ(none.index, -1);
    EXPECT_FLOAT_EQ(none.distance, 7.0f);
    EXPECT_FLOAT_EQ(w.c.PopClearCandidate(CellPoint(3, 3, kY)).distance, 3.4e38f);
}

TEST(AiRoute, BestNextWaypointAroundBlockingEntities)
{
    const struct {
        const char* what;
        int atC, atR;                      // reached waypoint
        std::vector<level_fixture::BrushBox> blockers;  // one entity's brushes (the crossing is x, z 128..192)
        int expectC, expectR;              // answer's cell
    } cases[] = {
        {"shortest link free", 2, 2, {}, 2, 3},
        {"shortest link blocked: last clear neighbour", 2, 2,
         {Box({128, 0, 180}, {192, 128, 186})}, 3, 2},
        {"every link blocked: waypoint 0", 2, 2,
         {Box({128, 0, 180}, {192, 128, 186}), Box({128, 0, 134}, {192, 128, 140}),
          Box({134, 0, 128}, {140, 128, 192}), Box({180, 0, 128}, {186, 128, 192})},
         2, 1},
        // The target waypoint here is the crossing: as near as the end cell, and nearer to waypoint 0.
        {"blocked at waypoint 0: the target waypoint", 2, 1, {Box({128, 0, 134}, {192, 128, 140})}, 2, 2},
    };
    for (const auto& k : cases) {
        CLevel level;
        std::vector<level_fixture::EntityDesc> entities;
        if (!k.blockers.empty())
            entities.push_back({new TestEntity, k.blockers});
        const auto cells = BuildNavMaze(level, kPlus, entities);
        AiWalker w(&level, CellPoint(k.atC, k.atR, kY));
        w.c.m_curWaypoint = WaypointOn(cells, k.atC, k.atR);
        w.c.SetTarget(CellPoint(2, 3, kY));
        EXPECT_EQ(w.c.NextWaypointToTarget(), WaypointOn(cells, k.expectC, k.expectR)) << k.what;
        EXPECT_EQ(w.c.m_prevWaypoint, WaypointOn(cells, k.atC, k.atR)) << k.what;
    }
}

TEST(AiRoute, NextWaypointWaitsUntilReached)
{
    CLevel level;
    const auto cells = BuildNavMaze(level, kRing);
    AiWalker w(&level, CellPoint(1, 1, kY) + D3DXVECTOR3(10, 0, 0));
    w.c.m_curWaypoint = WaypointOn(cells, 1, 1);
    w.c.SetTarget(CellPoint(4, 1, kY));
    EXPECT_EQ(w.c.NextWaypointToTarget(), WaypointOn(cells, 1, 1));  // 10 units off, step 4
    w.c.m_speed = 12.0f;
    EXPECT_EQ(w.c.NextWaypointToTarget(), WaypointOn(cells, 2, 1));
}

TEST(AiRoute, PickWaypointAroundRingOrRandom)
{
    CLevel level;
    const D3DXVECTOR3 c(0, kY, 0);
    SetGraph(level, {{50, kY, 0}, {0, kY, 128.2f}, {200, kY, 0}, {0, kY, 129}}, {});
    AiWalker w(&level, D3DXVECTOR3(500, kY, 500));
    Replay replay(2);
    const float r1 = 128.0f + 256.0f * replay.r();
    ASSERT_GT(r1, 128.2f);
    RandomReset();
    EXPECT_EQ(w.c.PickWaypointAround(c, 128.0f), D3DXVECTOR3(0, kY, 128.2f));

    // Nothing in the ring: a random waypoint from the second draw.
    SetGraph(level, {{10, kY, 0}, {20, kY, 0}, {30, kY, 0}}, {});
    Replay again(2);
    again.raw();
    const int k = again.raw() * 3 / 32767;
    RandomReset();
    EXPECT_EQ(w.c.PickWaypointAround(c, 128.0f), D3DXVECTOR3(10.0f * (k + 1), kY, 0));

    // The largest draw stays inside the table.
    RandomReset(StateBefore(0x7FFF0000u, 2));
    EXPECT_EQ(w.c.PickWaypointAround(c, 128.0f), D3DXVECTOR3(30, kY, 0));
}
