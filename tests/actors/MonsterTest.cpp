/*
 * These tests exercise a single monster outside any world. They cover its construction from start
 * records, which state changes SetState accepts, and shots that freeze and then kill. They also
 * cover the freeze tint countdown, dying, exploding and respawning, leaps, per-kind movement
 * through ComputeMove, and turning back along waypoints. Each test builds its own CLevel, often
 * the corridor maze from BuildNavMaze. Beast wraps the monster with one box model and counting
 * test effects, already active, so no appear phase delays the calls. Timers are driven directly
 * with Start and Advance, and the update methods are stepped in fixed slices so every countdown
 * can be traced exactly.
 */
#include "AiTestSupport.h"

#include "actors/Monster.h"
#include "core/Random.h"
#include "core/VectorMath.h"
#include "models/RandomReplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using ai_test::BuildNavMaze;
using ai_test::kCorridor;
using ai_test::kY;
using ai_test::WaypointOn;
using character_test::InstallEffects;
using character_test::MakeModel;
using character_test::TestEffect;
using level_fixture::CellPoint;

namespace {

// A monster of one model (a 32 x 64 x 32 box) with test effects, active.
struct Beast {
    // The models are set before the position, and the test effects are installed after both.
    // Setting m_active to 1 skips the appearing phase, so shots, moves and state changes take
    // effect at once.
    Beast(int kind, CLevel* level, const D3DXVECTOR3& at, float yaw = 90.0f, float speed = 4.0f)
        : model(MakeModel(8)), m(kind, level, 1, at, yaw, speed)
    {
        CSkinnedXModel* models[] = {model.get()};
        m.SetModels(models);
        m.SetPosition(at.x, at.y, at.z);
        effects = InstallEffects(m);
        m.m_active = 1;
    }
    // The monster holds only a raw pointer to this model; declaring model before m means m is
    // destroyed first, so the model outlives every use.
    std::unique_ptr<CSkinnedXModel> model;
    CMonster m;
    // Indexed by effect slot; tests read a slot's resets count and set its finished flag to steer
    // the monster's effect logic.
    std::vector<TestEffect*> effects;
};

}  // namespace

TEST(Monster, ConstructionFromStartRecords)
{
    CLevel level;
    // Yaws of 90, 180 and 270 give compass 1, 2 and 3, while the off-axis 45 gives -1; a negative
    // speed sets m_turnLeft and is stored as its absolute value.
    const struct {
        int kind;
        float yaw, speed;
        int expectKind, compass;
        BYTE turnLeft;
    } cases[] = {
        {3, 90.0f, 120.0f, 3, 1, 0},
        {2, 45.0f, -80.0f, 2, -1, 1},   // off-axis start: no compass; negative speed turns left
        {9, 180.0f, 60.0f, 0, 2, 0},    // a kind outside the table becomes the plain chaser
        {-1, 270.0f, 60.0f, 0, 3, 0},
    };
    // Every start, whatever its kind, begins chasing, inactive, alive, with probe height 0.35, on
    // its start cell and with no waypoint chosen.
    for (const auto& k : cases) {
        CMonster m(k.kind, &level, 1, CellPoint(2, 1, kY), k.yaw, k.speed);
        EXPECT_EQ(m.m_kind, k.expectKind);
        EXPECT_EQ(m.m_compass, k.compass);
        EXPECT_EQ(m.m_turnLeft, k.turnLeft);
        EXPECT_FLOAT_EQ(m.m_baseSpeed, std::fabs(k.speed));
        EXPECT_FLOAT_EQ(m.m_speed, std::fabs(k.speed));
        EXPECT_EQ(m.m_state, kMonsterChase);
        EXPECT_EQ(m.m_active, 0);
        EXPECT_EQ(m.m_alive, kAliveValue);
        EXPECT_FLOAT_EQ(m.m_volume.probeHeight, 0.35f);
        EXPECT_EQ(m.m_position, CellPoint(2, 1, kY));
        EXPECT_EQ(m.m_curWaypoint, -1);
    }
}

TEST(Monster, StatePrecedence)
{
    CLevel level;
    // States are given by number: 1 chase, 2 flee, 3 killed, 4 frozen, 6 leaping, 7 waiting. The
    // rules are that killed is final, kinds 1 and 5 never flee, and a frozen monster with time
    // left takes only a kill or a leap. A leaping monster only lands into waiting, and waiting
    // holds while the respawn timer runs.
    const struct {
        const char* what;
        int kind;
        WORD from;
        float freezeLeft, respawnLeft;
        int to;
        WORD expect;
    } cases[] = {
        {"chase to flee", 0, 1, 0, 0, 2, 2},
        {"killed is final", 0, 3, 0, 0, 1, 3},
        {"kind 1 never flees", 1, 1, 0, 0, 2, 1},
        {"kind 5 never flees", 5, 1, 0, 0, 2, 1},
        {"kind 5 may be killed", 5, 1, 0, 0, 3, 3},
        {"frozen with time left refuses a chase", 0, 4, 2, 0, 1, 4},
        {"frozen with time left takes a kill", 0, 4, 2, 0, 3, 3},
        {"frozen with time left takes a leap", 0, 4, 2, 0, 6, 6},
        {"frozen, time over: anything", 0, 4, 0, 0, 1, 1},
        {"leaping only lands", 0, 6, 0, 0, 1, 6},
        {"leaping lands", 0, 6, 0, 0, 7, 7},
        {"waiting holds while the delay runs", 0, 7, 0, 1, 1, 7},
        {"waiting, delay over", 0, 7, 0, 0, 1, 1},
    };
    for (const auto& k : cases) {
        Beast b(k.kind, &level, CellPoint(2, 1, kY));
        b.m.m_state = k.from;
        // A timer started with 0 counts as run out; the respawn timer is the delay a waiting
        // monster holds for.
        b.m.m_freezeTimer.Start(k.freezeLeft);
        b.m.m_respawnTimer.Start(k.respawnLeft);
        // The flags are cleared and the monster effect is marked on, so the assertions see only
        // what SetState itself changes.
        b.m.m_modelChanged = 0;
        b.m.m_routeReset = 0;
        b.m.m_effectOn[kMonsterEffectSlot] = 1;
        b.m.SetState(k.to);
        EXPECT_EQ(b.m.m_state, k.expect) << k.what;
        // An accepted change sets both the model and route flags and turns the monster effect off.
        const bool changed = k.expect != k.from;
        EXPECT_EQ(b.m.m_modelChanged, changed ? 1 : 0) << k.what;
        EXPECT_EQ(b.m.m_routeReset, changed ? 1 : 0) << k.what;
        // A refused change leaves the effects alone.
        EXPECT_EQ(b.m.m_effectOn[kMonsterEffectSlot], changed ? 0 : 1) << k.what;
    }

    // The same state again: the effects go off, the animation clock is kept.
    Beast b(0, &level, CellPoint(2, 1, kY));
    b.m.m_modelChanged = 0;
    b.m.m_effectOn[kMonsterEffectSlot] = 1;
    b.m.SetState(1);
    EXPECT_EQ(b.m.m_modelChanged, 0);
    EXPECT_EQ(b.m.m_effectOn[kMonsterEffectSlot], 0);
}

TEST(Monster, ShotsFreezeThenKill)
{
    CLevel level;
    Beast b(0, &level, CellPoint(2, 1, kY));
    // The first shot freezes for 5 s and starts the respawn timer at 5 s as well; the second
    // kills, with 0.9 s of dying, and clears the freeze timer.
    b.m.OnShot();
    EXPECT_EQ(b.m.m_state, kMonsterFrozen);
    EXPECT_EQ(b.m.m_effectOn[kFrozenHaloSlot], 1);
    EXPECT_FLOAT_EQ(b.m.m_freezeTimer.GetRemaining(), 5.0f);
    EXPECT_FLOAT_EQ(b.m.m_respawnTimer.GetRemaining(), 5.0f);
    b.m.OnShot();  // frozen with time left: killed all the same
    EXPECT_EQ(b.m.m_state, kMonsterKilled);
    EXPECT_FLOAT_EQ(b.m.m_dyingTimer.GetRemaining(), 0.9f);
    EXPECT_FLOAT_EQ(b.m.m_freezeTimer.GetRemaining(), 0.0f);
    // After 0.4 s of dying, 0.5 s remains; neither a third shot nor Kill(3.0) restarts that
    // countdown.
    b.m.m_dyingTimer.Advance(0.4f);
    b.m.OnShot();  // already killed: nothing
    EXPECT_EQ(b.m.m_state, kMonsterKilled);
    EXPECT_FLOAT_EQ(b.m.m_dyingTimer.GetRemaining(), 0.5f);
    b.m.Kill(3.0f);  // a running dying countdown is kept
    EXPECT_FLOAT_EQ(b.m.m_dyingTimer.GetRemaining(), 0.5f);

    // Kinds 1 and 5 shrug off shots and keep chasing, and a leaping monster ignores them too.
    for (int kind : {1, 5}) {
        Beast hard(kind, &level, CellPoint(2, 1, kY));
        hard.m.OnShot();
        EXPECT_EQ(hard.m.m_state, kMonsterChase);
    }
    Beast leaping(2, &level, CellPoint(2, 1, kY));
    leaping.m.m_state = kMonsterLeaping;
    leaping.m.OnShot();
    EXPECT_EQ(leaping.m.m_state, kMonsterLeaping);
}

TEST(Monster, FreezeTintAndThaw)
{
    CLevel level;
    Beast b(0, &level, CellPoint(2, 1, kY));
    // An 8 s freeze is stepped 4, 2, 1 and 1 s. The red tint stays 0 until 2 s remain, then rises
    // linearly to 0.75 at the end: 1 s left gives 0.375. Movement is forced off and the halo kept
    // on until the freeze is over.
    b.m.Freeze(8.0f);
    const struct {
        float dt;
        float fade;
        bool over;
    } steps[] = {{4.0f, 0.0f, false}, {2.0f, 0.0f, false}, {1.0f, 0.375f, false}, {1.0f, 0.75f, true}};
    for (const auto& s : steps) {
        b.m.m_moving = 1;
        EXPECT_EQ(b.m.UpdateFreeze(s.dt), s.over);
        EXPECT_NEAR(b.m.m_tint[0], s.fade, 1e-5f);
        EXPECT_FLOAT_EQ(b.m.m_tint[2], 1.0f);
        EXPECT_EQ(b.m.m_tintOn, 1);
        EXPECT_EQ(b.m.m_moving, s.over ? 1 : 0);
        EXPECT_EQ(b.m.m_effectOn[kFrozenHaloSlot], s.over ? 0 : 1);
    }
    // Once thawed, the frozen state no longer blocks a chase.
    b.m.SetState(1);
    EXPECT_EQ(b.m.m_state, kMonsterChase);

    // A flee tint of 0.5 puts 0.1875 into both tint channels 0 and 3.
    b.m.SetFleeTint(0.5f);
    EXPECT_FLOAT_EQ(b.m.m_tint[0], 0.1875f);
    EXPECT_FLOAT_EQ(b.m.m_tint[3], 0.1875f);
}

TEST(Monster, DiesExplodesAndRespawns)
{
    CLevel level;
    BuildNavMaze(level, kCorridor);
    Beast b(0, &level, CellPoint(2, 1, kY));
    // The monster is moved off its start so the respawn can be seen to return it to cell (2, 1).
    b.m.SetPosition(300, kY, 96);
    // Of the 0.5 s of dying, the first 0.25 s shows no explosion; the second brings the countdown
    // to zero, starting the explosion and deactivating the monster while it still counts as alive.
    b.m.Kill(0.5f);
    EXPECT_EQ(b.m.m_state, kMonsterKilled);
    b.m.UpdateDying(0.25f);
    EXPECT_EQ(b.m.m_effectOn[kExplodeSlot], 0);
    b.m.UpdateDying(0.25f);
    EXPECT_EQ(b.m.m_effectOn[kExplodeSlot], 1);
    EXPECT_EQ(b.m.m_active, 0);
    EXPECT_EQ(b.m.m_alive, kAliveValue);
    const int resets = b.effects[kExplodeSlot]->resets;
    b.m.UpdateDying(0.1f);  // the running explosion is not restarted
    EXPECT_EQ(b.effects[kExplodeSlot]->resets, resets);
    // Only once the explosion reports finished does m_alive drop to 0, and a killed monster still
    // refuses a chase.
    b.effects[kExplodeSlot]->finished = true;
    b.m.UpdateDying(0.1f);
    EXPECT_EQ(b.m.m_alive, 0);
    b.m.SetState(1);
    EXPECT_EQ(b.m.m_state, kMonsterKilled);

    // Respawn restores the chase state, the start cell and compass 1 from the 90 degree start yaw,
    // and starts the appear effect while inactive.
    b.m.Respawn();
    EXPECT_EQ(b.m.m_state, kMonsterChase);
    EXPECT_EQ(b.m.m_alive, kAliveValue);
    EXPECT_EQ(b.m.m_position, CellPoint(2, 1, kY));
    EXPECT_EQ(b.m.m_effectOn[kAppearSlot], 1);
    EXPECT_EQ(b.m.m_active, 0);
    EXPECT_EQ(b.m.m_compass, 1);
}

TEST(Monster, LeapsLandAndDropBonusUnlessStopped)
{
    CLevel level;
    const auto cells = BuildNavMaze(level, kCorridor);
    const struct {
        const char* what;
        D3DXVECTOR3 to;
        BYTE drops;
    } cases[] = {
        {"along the corridor", CellPoint(4, 1, kY), 1},
        {"into the wall", CellPoint(2, 3, kY), 0},
    };
    for (const auto& k : cases) {
        Beast b(0, &level, CellPoint(2, 1, kY));
        // A stale waypoint is set so the leap can be seen to clear it.
        b.m.m_curWaypoint = 1;
        b.m.SetState(kMonsterLeaping);
        // The leap speed is 3.5 cells of 64 units a second, i.e. 224 units/s. It is stepped at
        // 1/64 s, with 500 frames (about 7.8 s) as a cap against a leap that never lands.
        b.m.LeapTo(k.to, 3.5f * 64.0f);
        EXPECT_EQ(b.m.m_curWaypoint, -1) << k.what;
        EXPECT_EQ(b.m.m_moving, 1) << k.what;
        int frames = 0;
        while (b.m.m_jumpState != kJumpLanded && frames < 500) {
            b.m.UpdateLeap(1.0f / 64.0f);
            ++frames;
        }
        EXPECT_LT(frames, 500) << k.what;
        // A landing on the corridor drops a bonus and ends within 8 units of the target; a leap
        // into the wall drops none. Either way the fall offset returns to 0 and the leap may land
        // into waiting.
        EXPECT_EQ(b.m.m_dropsBonus, k.drops) << k.what;
        EXPECT_FLOAT_EQ(b.m.m_volume.fallOffset, 0.0f) << k.what;
        if (k.drops) {
            EXPECT_LT(DistanceXZ(b.m.m_position, k.to), 8.0f) << k.what;
        }
        b.m.SetState(kMonsterWaiting);
        EXPECT_EQ(b.m.m_state, kMonsterWaiting) << k.what;
    }

    // Leaping away: to the first waypoint in the ring the draw gives.
    Beast b(0, &level, CellPoint(5, 1, kY));
    // Resetting the random sequence makes the draw, and so the waypoint picked at cell (3, 1),
    // repeatable.
    RandomReset();
    b.m.LeapAwayFrom(CellPoint(1, 1, kY), 200.0f);
    EXPECT_EQ(b.m.m_target, level.m_pWaypoints[WaypointOn(cells, 3, 1)].position);
}

TEST(Monster, MovesByKindAndState)
{
    CLevel level;
    BuildNavMaze(level, kCorridor);
    const D3DXVECTOR3 at = CellPoint(3, 1, kY);
    const D3DXVECTOR3 target = CellPoint(5, 1, kY);  // in line, to the east
    // dx after two moves, the step set to 4 before each as the rules do: (chase, flee).
    // Roamers start facing +X and first take the waypoint underfoot.
    const struct {
        int kind;
        float chase, flee;
        bool random;
    } cases[] = {
        {0, 8.0f, -4.0f, false},   // straight chase; flight away from the target
        {1, 4.0f, 4.0f, false},    // roams the same in either state (never flees)
        {2, 0.0f, 0.0f, true},     // a random neighbour
        {4, 4.0f, 4.0f, false},
        {5, 4.0f, 4.0f, false},
        {6, 12.0f, 0.0f, true},    // charge at 1.5 x; flight picks a random clear neighbour
        {7, 12.0f, 4.0f, false},   // flight prefers the turn (closed), then straight on
    };
    for (const auto& k : cases) {
        for (int state : {1, 2}) {
            Beast b(k.kind, &level, at, 90.0f, 4.0f);
            // The yaw is read after SetState so kind 5 can be checked against the facing it starts
            // its moves with.
            b.m.SetState(state);
            const float yaw = b.m.m_targetYaw;
            for (int i = 0; i < 2; ++i) {
                b.m.m_speed = 4.0f;
                b.m.ComputeMove(target, false);
            }
            const float dx = b.m.m_position.x - at.x;
            const float expect = (state == 1 ? k.chase : k.flee);
            // A random pick is only pinned to a single step of 4 units along x, in either
            // direction.
            if (k.random && expect == 0.0f) {
                EXPECT_NEAR(std::fabs(dx), 4.0f, 0.01f) << k.kind << " " << state;
            } else {
                EXPECT_NEAR(dx, expect, 0.01f) << k.kind << " " << state;
            }
            if (k.kind == 5) {
                EXPECT_FLOAT_EQ(b.m.m_targetYaw, yaw);  // the spiked ball rolls without turning
            }
        }
    }
    // Killed, frozen or waiting: no move.
    for (WORD state : {kMonsterKilled, kMonsterFrozen, kMonsterWaiting}) {
        Beast b(0, &level, at);
        b.m.m_state = state;
        EXPECT_EQ(b.m.ComputeMove(target, false), D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(b.m.m_position, at);
    }
    // An accepted state change makes it plan afresh: the stale waypoint is
    // dropped and the one underfoot taken.
    Beast b(7, &level, CellPoint(1, 1, kY));
    b.m.SetState(kMonsterFlee);
    b.m.m_curWaypoint = 2;
    b.m.m_prevWaypoint = 1;
    // ComputeMove consumes the route flag the accepted state change set, clearing it and taking
    // waypoint 0 under cell (1, 1) in place of the stale 2.
    b.m.ComputeMove(target, false);
    EXPECT_EQ(b.m.m_curWaypoint, 0);
    EXPECT_EQ(b.m.m_routeReset, 0);
}

TEST(Monster, TurnBackWalksToTheWaypointBehind)
{
    CLevel level;
    const auto cells = BuildNavMaze(level, kCorridor);
    Beast b(5, &level, CellPoint(2, 1, kY));
    b.m.m_curWaypoint = WaypointOn(cells, 3, 1);
    b.m.m_prevWaypoint = WaypointOn(cells, 2, 1);
    b.m.m_compass = 1;
    // Turning back reverses the compass from 1 to 3 and swaps the current and previous waypoints.
    b.m.TurnBack();
    EXPECT_EQ(b.m.m_compass, 3);
    EXPECT_EQ(b.m.m_curWaypoint, WaypointOn(cells, 2, 1));
    EXPECT_EQ(b.m.m_prevWaypoint, WaypointOn(cells, 3, 1));

    // At the west end nothing lies behind: the plan becomes the previous waypoint.
    b.m.m_curWaypoint = WaypointOn(cells, 1, 1);
    b.m.m_prevWaypoint = WaypointOn(cells, 2, 1);
    b.m.m_compass = 1;
    // At the west end the current waypoint stays on cell (1, 1), and the one at (2, 1) becomes the
    // next.
    b.m.TurnBack();
    EXPECT_EQ(b.m.m_curWaypoint, WaypointOn(cells, 1, 1));
    EXPECT_EQ(b.m.m_nextWaypoint, WaypointOn(cells, 2, 1));
}
