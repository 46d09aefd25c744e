/*
 * Tests how CAiCharacter roams the waypoints of small mazes built by BuildNavMaze. The cases cover
 * running straight, turn rules per mode at junctions, random picks tied to the shared generator,
 * blocking entities, charging along a line, fleeing from a threat and compass wrap. Each test
 * builds a CLevel and an AiWalker, sets the character's public fields directly, calls one step or
 * choice, and checks the waypoint, compass and position fields. Maze cells are (column, row) pairs
 * into the strings. RandomReset before a choice makes any random draw repeatable.
 */
#include "AiTestSupport.h"

#include "core/Random.h"
#include "core/VectorMath.h"
#include "models/RandomReplay.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ai_test::AiWalker;
using ai_test::BuildNavMaze;
using ai_test::kCorridor;
using ai_test::kPlus;
using ai_test::kRing;
using ai_test::kY;
using ai_test::WaypointOn;
using level_fixture::Box;
using level_fixture::CellPoint;

namespace {

// A T: the row on top, a stem going down from its middle.
const std::vector<std::string> kTee = {
    "#####",
    "#...#",
    "##.##",
    "#####",
};

// An L: a corner at (1, 1).
const std::vector<std::string> kEll = {
    "####",
    "#..#",
    "#.##",
    "####",
};

using Cells = std::vector<std::pair<int, int>>;

// Stands the character on waypoint `at`, having come from `from` (-1 none), heading `compass`.
void Place(CAiCharacter& c, const Cells& cells, std::pair<int, int> at, std::pair<int, int> from, int compass)
{
    // Position, current and previous waypoint are set together; the choice functions read all
    // three. Every maze here has a wall at {0, 0}, and the tests pass it as `from` where no
    // previous waypoint is meant.
    const D3DXVECTOR3 p = CellPoint(at.first, at.second, kY);
    c.SetPosition(p.x, p.y, p.z);
    c.m_curWaypoint = WaypointOn(cells, at.first, at.second);
    c.m_prevWaypoint = WaypointOn(cells, from.first, from.second);
    c.m_compass = compass;
}

}  // namespace

TEST(AiRoam, StraightOnRunsToTheEndAndComesBack)
{
    CLevel level;
    const Cells cells = BuildNavMaze(level, kCorridor);
    AiWalker w(&level, CellPoint(1, 1, kY));
    w.c.m_compass = 1;
    std::vector<int> visited;
    // Capped at 400 steps, so a character that stops moving fails the comparison instead of
    // hanging. A waypoint is recorded only when it changes, so long walks between waypoints count
    // once.
    for (int i = 0; i < 400 && visited.size() < 10; ++i) {
        w.c.StepAlongWaypoints(4, true);
        if (visited.empty() || visited.back() != w.c.m_curWaypoint)
            visited.push_back(w.c.m_curWaypoint);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1}));
}

// From the cases below: compass 0 is towards a larger row, 1 a larger column, 2 a smaller row, 3 a
// smaller column. For example, going from (1, 2) to (3, 2) keeps 1, and going from (2, 1) to (1,
// 1) gives 3.
TEST(AiRoam, TurnRulesAtJunctions)
{
    const struct {
        const char* what;
        const std::vector<std::string>* maze;
        int mode;
        BYTE turnLeft;
        std::pair<int, int> at, from;
        int compass;
        std::pair<int, int> expect;
        int expectCompass;
    } cases[] = {
        {"mode 2, straight closed: right", &kTee, 2, 0, {2, 1}, {2, 2}, 2, {1, 1}, 3},
        {"mode 2, straight closed: left", &kTee, 2, 1, {2, 1}, {2, 2}, 2, {3, 1}, 1},
        {"mode 2, dead end: back, compass back", &kTee, 2, 0, {1, 1}, {2, 1}, 3, {2, 1}, 1},
        {"mode 2, open straight", &kPlus, 2, 0, {2, 2}, {1, 2}, 1, {3, 2}, 1},
        {"mode 3, left at a crossing (from the south)", &kPlus, 3, 1, {2, 2}, {2, 3}, 2, {3, 2}, 1},
        {"mode 3, left at a crossing (from the west)", &kPlus, 3, 1, {2, 2}, {1, 2}, 1, {2, 3}, 0},
        {"mode 3, turn closed: straight on", &kTee, 3, 0, {2, 1}, {1, 1}, 1, {3, 1}, 1},
        {"mode 3, only the opposite turn", &kEll, 3, 1, {1, 1}, {2, 1}, 3, {1, 2}, 0},
        {"mode 4, dead end: back, turned around", &kCorridor, 4, 0, {5, 1}, {4, 1}, 1, {4, 1}, 3},
        {"mode 0, dead end: the previous one", &kCorridor, 0, 0, {5, 1}, {4, 1}, 1, {4, 1}, 1},
        {"nearest, ties: first in index order", &kPlus, 6, 0, {2, 2}, {2, 3}, 2, {2, 1}, 2},
    };
    // Each case rebuilds its level and resets the generator, so no case depends on draws or state
    // left by the one before.
    for (const auto& k : cases) {
        CLevel level;
        const Cells cells = BuildNavMaze(level, *k.maze);
        AiWalker w(&level, CellPoint(k.at.first, k.at.second, kY));
        Place(w.c, cells, k.at, k.from, k.compass);
        w.c.m_turnLeft = k.turnLeft;
        RandomReset();
        w.c.ChooseNextWaypoint(k.mode);
        EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, k.expect.first, k.expect.second)) << k.what;
        // Every choice moves the waypoint it stood on into m_prevWaypoint, whichever mode chose.
        EXPECT_EQ(w.c.m_prevWaypoint, WaypointOn(cells, k.at.first, k.at.second)) << k.what;
        EXPECT_EQ(w.c.m_compass, k.expectCompass) << k.what;
    }
}

TEST(AiRoam, NoDirectionAndNoPreviousKeepsThePlan)
{
    CLevel level;
    const Cells cells = BuildNavMaze(level, kCorridor);
    AiWalker w(&level, CellPoint(5, 1, kY));
    Place(w.c, cells, {5, 1}, {0, 0}, 1);  // dead end, came from nowhere
    // No planned waypoint either, so nothing but the maze can supply a direction. Mode 4 then only
    // turns the compass around (1 to 3) and clears the current waypoint.
    w.c.m_nextWaypoint = -1;
    w.c.ChooseNextWaypoint(4);
    EXPECT_EQ(w.c.m_curWaypoint, -1);
    EXPECT_EQ(w.c.m_compass, 3);
    // The next step chooses from where it stands: the waypoint underfoot, skipping the one just left.
    w.c.m_prevWaypoint = WaypointOn(cells, 5, 1);
    w.c.ChooseNextWaypoint(4);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 4, 1));
    EXPECT_EQ(w.c.m_prevWaypoint, -1);
}

TEST(AiRoam, RandomPicksReplayTheGenerator)
{
    CLevel level;
    const Cells cells = BuildNavMaze(level, kPlus);
    // The crossing itself is waypoint 2. The pick is all[raw * 4 / 32767]: a raw draw of 16000
    // gives 64000 / 32767 = 1, so waypoint 1.
    const std::vector<int> all = {0, 1, 3, 4};  // neighbours of the crossing in index order
    AiWalker w(&level, CellPoint(2, 2, kY));
    Replay replay(3);
    for (int i = 0; i < 3; ++i) {
        RandomReset();
        // Pass i skips i draws first, so the three passes check three successive values of the
        // generator against Replay.
        for (int k = 0; k < i; ++k)
            RandomNext();
        Place(w.c, cells, {2, 2}, {2, 1}, 0);
        w.c.ChooseNextWaypoint(1);  // the previous one may be picked too
        EXPECT_EQ(w.c.m_curWaypoint, all[static_cast<size_t>(replay.raw() * 4 / 32767)]);
    }
    // The largest draw picks the last candidate.
    RandomReset(StateBefore(0x7FFF0000u, 1));
    Place(w.c, cells, {2, 2}, {2, 1}, 0);
    w.c.ChooseNextWaypoint(1);
    EXPECT_EQ(w.c.m_curWaypoint, 4);

    // Mode 0 leaves out a neighbour behind a blocking entity; one draw per choice.
    CLevel blocked;
    BuildNavMaze(blocked, kPlus, {{new TestEntity, {Box({186, 0, 128}, {190, 128, 192})}}});
    AiWalker v(&blocked, CellPoint(2, 2, kY));
    // Waypoint 3 is missing because the box sits between the crossing and it; the pick is
    // clear[raw * 3 / 32767].
    const std::vector<int> clear = {0, 1, 4};
    EXPECT_EQ(DrawsTaken([&] {
                  // `cells` comes from the first level; both levels are built from kPlus, so the
                  // waypoint indices match.
                  Place(v.c, cells, {2, 2}, {2, 1}, 0);
                  v.c.ChooseNextWaypoint(0);
              }),
              1);
    Replay once(1);
    RandomReset();
    Place(v.c, cells, {2, 2}, {2, 1}, 0);
    v.c.ChooseNextWaypoint(0);
    EXPECT_EQ(v.c.m_curWaypoint, clear[static_cast<size_t>(once.raw() * 3 / 32767)]);
}

TEST(AiRoam, BlockingEntityAheadTurnsBack)
{
    CLevel level;
    const Cells cells = BuildNavMaze(level, kCorridor, {{new TestEntity(kEntityObstacle), {Box({192, 0, 64}, {256, 128, 128})}}});
    // Starts 20 units past (2, 1) on the way to (3, 1), with the obstacle box in front.
    AiWalker w(&level, CellPoint(2, 1, kY) + D3DXVECTOR3(20, 0, 0));
    Place(w.c, cells, {3, 1}, {2, 1}, 1);
    w.c.SetPosition(CellPoint(2, 1, kY).x + 20, kY, CellPoint(2, 1, kY).z);
    w.c.StepAlongWaypoints(4, true);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 2, 1));
    EXPECT_EQ(w.c.m_prevWaypoint, WaypointOn(cells, 3, 1));
    // It has already stepped back towards the smaller x, not just changed its plan.
    EXPECT_LT(w.c.m_position.x, CellPoint(2, 1, kY).x + 20);

    // With nowhere to turn back to it stands.
    Place(w.c, cells, {3, 1}, {0, 0}, 1);
    w.c.SetPosition(CellPoint(2, 1, kY).x + 20, kY, CellPoint(2, 1, kY).z);
    w.c.StepAlongWaypoints(4, true);
    EXPECT_EQ(w.c.m_curWaypoint, -1);
    EXPECT_EQ(w.c.m_moving, 0);
}

TEST(AiRoam, ChargeWhenInLineAndInSight)
{
    const std::vector<std::string> maze = {
        "#######",
        "#.....#",
        "#.###.#",
        "#.#...#",
        "#######",
    };
    CLevel level;
    const Cells cells = BuildNavMaze(level, maze);
    AiWalker w(&level, CellPoint(1, 1, kY));
    w.c.m_curWaypoint = 0;
    const D3DXVECTOR3 start = w.c.m_position;
    // (1, 1) and (4, 1) share a row with open cells between them. The charge drops the waypoint
    // and moves 6 units along +x, more than the 4 passed in.
    w.c.ChaseWhenAligned(CellPoint(4, 1, kY), 4);
    EXPECT_EQ(w.c.m_curWaypoint, -1);
    EXPECT_EQ(w.c.m_moving, 1);
    EXPECT_FLOAT_EQ(w.c.m_step, 6.0f);
    EXPECT_FLOAT_EQ(w.c.m_position.x, start.x + 6.0f * 1.0f);

    // In line but behind a wall: a roaming step instead.
    AiWalker v(&level, CellPoint(3, 3, kY));
    v.c.m_compass = 1;
    v.c.ChaseWhenAligned(CellPoint(3, 1, kY), 4);
    EXPECT_EQ(v.c.m_curWaypoint, WaypointOn(cells, 3, 3));
    EXPECT_FLOAT_EQ(v.c.m_step, 4.0f);

    // Already there: it stands.
    AiWalker u(&level, CellPoint(1, 1, kY));
    u.c.m_step = 4.0f;
    // The target lies 3 units away, less than one step, so nothing moves.
    u.c.ChaseWhenAligned(CellPoint(1, 1, kY) + D3DXVECTOR3(3, 0, 0), 4);
    EXPECT_EQ(u.c.m_moving, 0);
    EXPECT_EQ(u.c.m_position, CellPoint(1, 1, kY));
}

TEST(AiRoam, FleesAwayAroundTheRing)
{
    CLevel level;
    const Cells cells = BuildNavMaze(level, kRing);
    AiWalker w(&level, CellPoint(3, 1, kY));
    const D3DXVECTOR3 threat = CellPoint(5, 1, kY);
    w.c.Flee(threat);
    EXPECT_EQ(w.c.m_seesThreat, 1);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 3, 1));  // the nearer one not towards the threat
    w.c.Flee(threat);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 2, 1));
    bool wentDown = false;
    // Over 80 steps it must never pass its starting x towards the threat and must at some point
    // reach (1, 2), going round the ring away from it.
    for (int i = 0; i < 80; ++i) {
        w.c.Flee(threat);
        wentDown |= w.c.m_curWaypoint == WaypointOn(cells, 1, 2);
        EXPECT_LE(w.c.m_position.x, CellPoint(3, 1, kY).x + 0.01f);
    }
    EXPECT_TRUE(wentDown);
}

TEST(AiRoam, FleeWithEveryExitTowardsTheThreat)
{
    CLevel level;
    const Cells cells = BuildNavMaze(level, kCorridor);
    AiWalker w(&level, CellPoint(2, 1, kY));
    w.c.m_seesThreat = 1;
    const D3DXVECTOR3 threat = CellPoint(5, 1, kY);
    Place(w.c, cells, {2, 1}, {1, 1}, 1);
    w.c.Flee(threat);
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 1, 1));  // back where it came from

    Place(w.c, cells, {1, 1}, {0, 0}, 1);
    w.c.SetPosition(CellPoint(1, 1, kY).x, kY, CellPoint(1, 1, kY).z);
    // The dead end at (1, 1) has one exit, and it leads towards the threat. The character keeps
    // its waypoint and stays put.
    w.c.Flee(threat);  // the only exit leads towards the threat
    EXPECT_EQ(w.c.m_curWaypoint, WaypointOn(cells, 1, 1));
    EXPECT_EQ(w.c.m_position, CellPoint(1, 1, kY));

    // A threat at the probe point itself: no move at all.
    const D3DXVECTOR3 probe(w.c.m_position.x, w.c.m_volume.GetLowerProbePoint().y, w.c.m_position.z);
    w.c.Flee(probe);
    EXPECT_EQ(w.c.m_position, CellPoint(1, 1, kY));
}

TEST(AiRoam, CompassTurnsWrap)
{
    CLevel level;
    AiWalker w(&level, CellPoint(1, 1, kY));
    const struct {
        int from;
        void (CAiCharacter::*turn)();
        int expect;
    } cases[] = {
        {-1, &CAiCharacter::TurnRight, 0}, {-1, &CAiCharacter::TurnLeft, 2}, {-1, &CAiCharacter::TurnAround, 1},
        {0, &CAiCharacter::TurnLeft, 3},   {3, &CAiCharacter::TurnRight, 0}, {3, &CAiCharacter::TurnAround, 1},
    };
    for (const auto& k : cases) {
        w.c.m_compass = k.from;
        (w.c.*k.turn)();
        EXPECT_EQ(w.c.m_compass, k.expect);
    }
}
