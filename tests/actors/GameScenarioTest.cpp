// Whole frames of play on small mazes, headless: the level start, the frame
// order and the classes of the world, the player and the rules together.
#include "support/GameSimulation.h"
#include "support/LevelMeshFixture.h"
#include "support/RecordingDeviceFixture.h"
#include "support/ScratchFolder.h"
#include "world/ShooterBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace game_scenario_test {

using namespace sim;

namespace {

// 64 frames make one second of game time, which is why one frame's dt is 1/64 and why the timer
// checks below allow for 1/64 offsets.
constexpr int kSecond = 64;  // frames per second at the default frame time

// Headings: 0 +Z (down the maze text), 90 +X (right), 180 -Z (up), 270 -X (left).

const std::vector<std::string> kLoop = {
    "#######",
    "#P....#",
    "#.###.#",
    "#.....#",
    "#######",
};

// Wraps the maze rows and the player's starting heading into a LevelDesc; every other field keeps
// its default.
LevelDesc Maze(std::vector<std::string> rows, float playerYaw = 0.0f)
{
    LevelDesc d;
    d.rows = std::move(rows);
    d.playerYaw = playerYaw;
    return d;
}

// Cells are 64 units apart, with the column on x and the row on z. The check is exact, so the
// player must stand on the cell's grid point, not just near it.
bool OnCell(const FrameDigest& d, int c, int r)
{
    return d.position.x == static_cast<float>(c) * 64.0f && d.position.z == static_cast<float>(r) * 64.0f;
}

// Holds `heading` until the player stands exactly on cell (c, r).
FrameDigest WalkTo(GameSimulation& s, int heading, int c, int r)
{
    // Runs at most 40 s of held input and stops on the first frame on the cell; the check after it
    // reports which walk failed to arrive.
    const FrameDigest d = s.RunUntil(Hold(heading), 40 * kSecond, [&](const FrameDigest& f) { return OnCell(f, c, r); });
    EXPECT_TRUE(OnCell(d, c, r)) << "walking to " << c << ',' << r << ": " << d;
    return d;
}

// Idle frames until the player and every monster have appeared.
void WaitForAppear(GameSimulation& s)
{
    // Takes up to 10 s of idle frames and returns as soon as neither the player nor any monster
    // has its appear slot running.
    for (int i = 0; i < 10 * kSecond; ++i) {
        bool running = s.Player().IsEffectRunning(kAppearSlot);
        for (CMonster* m : s.Monsters())
            running = running || m->IsEffectRunning(kAppearSlot);
        if (!running)
            return;
        s.Step(Idle());
    }
    ADD_FAILURE() << "still appearing";
}

// Each sound played in a frame sets the bit of its slot in the digest's sounds mask.
bool Sounded(const FrameDigest& d, int slot) { return (d.sounds >> slot & 1u) != 0; }

TEST(GameScenario, LevelStartsInPlayOnTheStart)
{
    GameSimulation s(Maze(kLoop));
    const FrameDigest d = s.Digest();
    EXPECT_EQ(d.state, kStatePlaying);
    EXPECT_EQ(d.powerMode, kPowerNormal);
    EXPECT_TRUE(OnCell(d, 1, 1));
    // At the start every item is a pellet, so the item and pellet counts match.
    EXPECT_EQ(s.Level().m_waypointCount, 4);  // the loop's corners
    EXPECT_GT(d.pelletsLeft, 0);
    EXPECT_EQ(d.itemsLeft, d.pelletsLeft);
    EXPECT_EQ(d.lives, 4);
    // This maze has no monsters, so the player gets only the base shot.
    EXPECT_EQ(d.shots, 1);
}

TEST(GameScenario, EatEveryPelletThenTakeTheExit)
{
    GameSimulation s(Maze(kLoop, 90.0f));
    const int pellets = s.Digest().pelletsLeft;
    WaitForAppear(s);
    // Clockwise round the loop: right along row 1, down column 5, left along row 3, then back up
    // column 1 below.
    WalkTo(s, 90, 5, 1);
    WalkTo(s, 0, 5, 3);
    WalkTo(s, 270, 1, 3);
    // Back up to the start: the last pellet opens the exit on waypoint 0 in its
    // own frame; the finish sound plays at the next flush; the exit is taken
    // on the start cell.
    int lastPelletFrame = -1;
    int finishSoundFrame = -1;
    FrameDigest d = s.Digest();
    // Steps until the state leaves play. The first frame with no pellets must already show the
    // exit and the pellet sound, but not yet the finish sound.
    for (int i = 0; i < 10 * kSecond && d.state == kStatePlaying; ++i) {
        d = s.Step(Hold(180));
        if (d.pelletsLeft == 0 && lastPelletFrame < 0) {
            lastPelletFrame = d.frame;
            EXPECT_EQ(d.exitOpen, 1);
            EXPECT_EQ(s.CountItems(kItemExit), 1);
            EXPECT_TRUE(Sounded(d, kSoundPellet));
            EXPECT_FALSE(Sounded(d, kSoundFinish));
        }
        if (Sounded(d, kSoundFinish))
            finishSoundFrame = d.frame;
    }
    EXPECT_EQ(finishSoundFrame, lastPelletFrame + 1);
    EXPECT_EQ(d.state, kStateLevelDone);
    EXPECT_EQ(d.sequence, kSequenceLeave);
    EXPECT_TRUE(Sounded(d, kSoundTeleport));
    // Each pellet is worth one point, so the score equals the pellet count.
    EXPECT_EQ(d.score, pellets);
    EXPECT_EQ(s.State().m_levelsPlayed, 1);

    // A key starts level 2 at once, in play, with fresh pellets and the score kept.
    FrameInput proceed = Idle();
    proceed.steer.proceed = true;
    // The proceed key on the level-done screen starts the next level in the same frame.
    d = s.Step(proceed);
    EXPECT_EQ(s.CurrentLevel(), 2);
    d = s.Digest();
    EXPECT_EQ(d.state, kStatePlaying);
    EXPECT_EQ(d.pelletsLeft, pellets);
    EXPECT_EQ(d.score, pellets);
    EXPECT_TRUE(OnCell(d, 1, 1));
}

TEST(GameScenario, CaughtByAMonsterChangesTheStateOneFrameLater)
{
    // A single corridor with the monster at its far end; the player eats one pellet and then idles
    // until caught.
    GameSimulation s(Maze({"########", "#P....0#", "########"}, 90.0f));
    WaitForAppear(s);
    WalkTo(s, 90, 2, 1);
    const int eaten = s.Digest().score;
    ASSERT_GT(eaten, 0);
    std::vector<FrameDigest> frames = s.Run(Repeat(Idle(), 15 * kSecond));
    size_t caught = 0;
    // Finds the first frame flagged as caught; the checks below need the two frames after it.
    while (caught < frames.size() && !frames[caught].caught)
        ++caught;
    ASSERT_LT(caught + 1, frames.size()) << "never caught";
    const FrameDigest& at = frames[caught];
    const FrameDigest& next = frames[caught + 1];
    // The catch frame takes the life but stays in play; the state switches a frame later, and the
    // dying sound is heard in the frame after that.
    EXPECT_EQ(at.state, kStatePlaying);
    EXPECT_EQ(at.lives, 3);
    EXPECT_EQ(next.state, kStateLifeLost);
    EXPECT_TRUE(next.levelOver);
    // The level-end frame moves no monster.
    EXPECT_EQ(next.monsters[0].position, at.monsters[0].position);
    EXPECT_TRUE(Sounded(frames[caught + 2], kSoundDying));

    // A key restarts the level: eaten pellets stay eaten, the monster is back at its start.
    const int pellets = next.pelletsLeft;
    FrameInput proceed = Idle();
    proceed.steer.proceed = true;
    s.Step(proceed);
    const FrameDigest d = s.Digest();
    EXPECT_EQ(d.state, kStatePlaying);
    EXPECT_EQ(d.caught, 0);
    EXPECT_EQ(d.lives, 3);
    EXPECT_EQ(d.pelletsLeft, pellets);
    EXPECT_EQ(d.score, eaten);
    EXPECT_TRUE(OnCell(d, 1, 1));
    // Column 6 is the monster's starting cell in the corridor.
    EXPECT_EQ(d.monsters[0].position.x, 6 * 64.0f);
    EXPECT_EQ(s.CurrentLevel(), 1);
}

TEST(GameScenario, CaughtWithTheLastLifeEndsTheGame)
{
    LevelDesc desc = Maze({"########", "#P....0#", "########"});
    desc.lives = 1;
    GameSimulation s(desc);
    FrameDigest d = s.RunUntil(Idle(), 15 * kSecond, [](const FrameDigest& f) { return f.caught != 0; });
    // The catch frame drops the last life but is still in play; only the next frame turns to game
    // over.
    EXPECT_EQ(d.lives, 0);
    EXPECT_EQ(d.state, kStatePlaying);
    EXPECT_EQ(s.Step(Idle()).state, kStateGameOver);
}

TEST(GameScenario, ProjectileOrDangerFloorTakesALifeInTheSameFrame)
{
    LevelDesc shooter = Maze({"########", "#P.....#", "########"});
    // The shooter brush sits in a box around cell (6, 1) and the player stands idle; the second
    // description puts a danger floor on the path and walks right into it.
    const D3DXVECTOR3 at = CellCentre(6, 1);
    shooter.entities = [at] {
        return std::vector<level_fixture::EntityDesc>{
            {new CShooterBrush(D3DXVECTOR3(-200.0f, 0.0f, 0.0f), 0.0f, 0.4f, 1.5f),
             {level_fixture::Box(at - D3DXVECTOR3(24, 32, 24), at + D3DXVECTOR3(24, 16, 24))}}};
    };
    const LevelDesc danger = Maze({"########", "#P.~...#", "########"}, 90.0f);
    for (const LevelDesc& desc : {shooter, danger}) {
        GameSimulation s(desc);
        // Only the shooter description has entities, so the player idles there and holds right on
        // the danger floor.
        const FrameInput input = desc.entities ? Idle() : Hold(90);
        const FrameDigest d = s.RunUntil(input, 10 * kSecond, [](const FrameDigest& f) { return f.caught != 0; });
        // In both cases the life is gone, the state has switched and the level is over in the very
        // frame the catch is flagged.
        EXPECT_EQ(d.lives, 3) << d;
        EXPECT_EQ(d.state, kStateLifeLost) << d;
        EXPECT_TRUE(d.levelOver);
    }
}

TEST(GameScenario, TeleporterMovesThePlayerBetweenItsEffects)
{
    LevelDesc desc = Maze(kLoop, 90.0f);
    GameSimulation probe(desc);
    // A throwaway simulation is built only to read waypoint 2's position, which becomes the
    // teleporter's destination.
    const D3DXVECTOR3 destination = probe.Level().m_pWaypoints[2].position;  // the far corner
    desc.items.push_back(ItemDesc{kItemTeleporter, 3, 1, false, 0.0f, destination});
    GameSimulation s(desc);
    WaitForAppear(s);
    // The first frame with any sequence must be the teleport, with its sound.
    FrameDigest d = s.RunUntil(Hold(90), 4 * kSecond, [](const FrameDigest& f) { return f.sequence != 0; });
    EXPECT_EQ(d.sequence, kSequenceTeleport);
    EXPECT_TRUE(Sounded(d, kSoundTeleport));
    const int taken = d.frame;
    // The player reaches the destination more than one frame later, still inside the teleport
    // sequence while it appears. When the sequence ends the player is active again and the
    // teleporter is still in the level.
    d = s.RunUntil(Idle(), 4 * kSecond, [&](const FrameDigest& f) { return f.position.x == destination.x; });
    EXPECT_EQ(d.position.z, destination.z);
    EXPECT_EQ(d.sequence, kSequenceTeleport);  // appearing
    EXPECT_GT(d.frame, taken + 1);             // after the explosion
    d = s.RunUntil(Idle(), 4 * kSecond, [](const FrameDigest& f) { return f.sequence == 0; });
    EXPECT_EQ(d.sequence, kSequenceNone);
    EXPECT_EQ(s.Player().m_active, 1);
    EXPECT_EQ(s.CountItems(kItemTeleporter), 1);  // it stays
}

TEST(GameScenario, DenturesMakeTheMonstersFleeForTenSeconds)
{
    GameSimulation s(Maze({"#########", "#Pd.....#", "#......0#", "#########"}, 90.0f));
    WaitForAppear(s);
    // Stops on the pickup frame: flee mode, the crunch sound and the monster switched to fleeing,
    // all at once.
    const FrameDigest taken = s.RunUntil(Hold(90), 4 * kSecond, [](const FrameDigest& d) { return d.powerMode != 0; });
    EXPECT_EQ(taken.powerMode, kPowerFlee);
    EXPECT_TRUE(Sounded(taken, kSoundCrunch));
    EXPECT_EQ(taken.monsters[0].state, kMonsterFlee);
    const FrameDigest end = s.RunUntil(Idle(), 12 * kSecond, [](const FrameDigest& d) { return d.powerMode == 0; });
    EXPECT_EQ(end.frame - taken.frame, 10 * kSecond - 1);  // the pickup frame's rules already ran the timer
    // When flee mode ends the monster goes back to chasing.
    EXPECT_EQ(end.monsters[0].state, kMonsterChase);
}

TEST(GameScenario, LastPelletOpensTheExitAndScattersTheMonsters)
{
    // The monster's cell is walled in: it has no waypoint to leap to, so it
    // drops out at once (and scores as a thrown monster).
    GameSimulation s(Maze({"#######", "#P...##", "#####0#", "#######"}, 90.0f));
    // The world's random bonus table starts as the few-bonuses table and switches to the late one
    // when the last pellet goes.
    EXPECT_EQ(s.World().m_itemTypeTable, g_RandomBonusesFew);
    WaitForAppear(s);
    const FrameDigest last = s.RunUntil(Hold(90), 6 * kSecond, [](const FrameDigest& d) { return d.exitOpen != 0; });
    EXPECT_EQ(last.pelletsLeft, 0);
    EXPECT_EQ(last.monsters[0].state, kMonsterLeaping);
    EXPECT_EQ(s.World().m_itemTypeTable, g_RandomBonusesLate);
    const FrameDigest next = s.Step(Idle());
    EXPECT_TRUE(Sounded(next, kSoundFinish));
    EXPECT_EQ(next.monsters[0].state, kMonsterWaiting);
    // One frame later the monster is waiting and the player has 4 more points.
    EXPECT_EQ(next.playerScore, last.playerScore + 4);
}

TEST(GameScenario, ProtectedPlayerKicksTheMonsterAway)
{
    GameSimulation s(Maze({"##########", "#Ph.....0#", "##########"}, 90.0f));
    // The pickup on cell (2, 1) raises the protected flag; the idle player then meets the monster
    // coming from the far end.
    WalkTo(s, 90, 2, 1);
    EXPECT_EQ(s.Digest().protectedFlag, 1);
    std::vector<FrameDigest> frames = s.Run(Repeat(Idle(), 8 * kSecond));
    size_t leap = 0;
    // The first leaping frame is the kick: no life is lost and nothing is caught.
    while (leap < frames.size() && frames[leap].monsters[0].state != kMonsterLeaping)
        ++leap;
    ASSERT_LT(leap, frames.size()) << "never kicked";
    EXPECT_EQ(frames[leap].lives, 4);
    EXPECT_EQ(frames[leap].caught, 0);
    size_t landed = leap;
    while (landed < frames.size() && frames[landed].monsters[0].state == kMonsterLeaping)
        ++landed;
    ASSERT_LT(landed, frames.size()) << "never landed";
    EXPECT_EQ(frames[landed].monsters[0].state, kMonsterWaiting);
    // The leap ends in the waiting state, and the landing frame adds 4 points.
    EXPECT_EQ(frames[landed].playerScore, frames[landed - 1].playerScore + 4);
}

TEST(GameScenario, BombTimeline)
{
    LevelDesc desc = Maze({"#########", "#P.....0#", "#########"}, 90.0f);
    // An extra bomb item is added to the description, in the path of the walk to the right.
    desc.items.push_back(ItemDesc{kItemBomb, 2, 1, false, 1.0f});
    GameSimulation s(desc);
    WaitForAppear(s);
    const FrameDigest taken = s.RunUntil(Hold(90), 4 * kSecond, [](const FrameDigest& d) { return d.powerMode != 0; });
    EXPECT_EQ(taken.powerMode, kPowerBomb);
    EXPECT_FLOAT_EQ(taken.timers[kTimerPowerMode], 9.0f - 1.0f / 64.0f);  // started by the pickup, run by the same frame's rules
    EXPECT_TRUE(Sounded(taken, kSoundBomb));
    EXPECT_EQ(taken.monsters[0].state, kMonsterKilled);

    // Killed monsters stay down for the 9 s, then come back together at their start.
    const FrameDigest before = s.RunUntil(Idle(), 9 * kSecond - 2, [](const FrameDigest&) { return false; });
    EXPECT_EQ(before.powerMode, kPowerBomb);
    EXPECT_LE(before.monsters[0].alive, 0);
    const FrameDigest after = s.Step(Idle());
    EXPECT_EQ(after.powerMode, kPowerNormal);
    EXPECT_EQ(after.monsters[0].alive, kAliveValue);
    // The killed monster comes back at full life on column 7, its starting cell.
    EXPECT_EQ(after.monsters[0].position.x, 7 * 64.0f);
}

TEST(GameScenario, FreezeTimeline)
{
    GameSimulation s(Maze({"#########", "#Pf.....#", "#......0#", "#########"}, 90.0f));
    WaitForAppear(s);
    const FrameDigest taken = s.RunUntil(Hold(90), 4 * kSecond, [](const FrameDigest& d) { return d.powerMode != 0; });
    EXPECT_EQ(taken.powerMode, kPowerFreeze);
    EXPECT_TRUE(Sounded(taken, kSoundBoing));
    EXPECT_EQ(taken.monsters[0].state, kMonsterFrozen);
    // Where the monster froze; it must not move while frozen.
    const D3DXVECTOR3 frozenAt = taken.monsters[0].position;

    // After the pickup frame and 8 x 64 - 2 idle frames the mode is still freeze; two more frames
    // bring back normal mode and chasing.
    const FrameDigest before = s.RunUntil(Idle(), 8 * kSecond - 2, [](const FrameDigest&) { return false; });
    EXPECT_EQ(before.powerMode, kPowerFreeze);
    EXPECT_EQ(before.monsters[0].state, kMonsterFrozen);
    EXPECT_EQ(before.monsters[0].position.x, frozenAt.x);
    EXPECT_EQ(before.monsters[0].position.z, frozenAt.z);
    const FrameDigest after = s.Run(Repeat(Idle(), 2)).back();
    EXPECT_EQ(after.powerMode, kPowerNormal);
    EXPECT_EQ(after.monsters[0].state, kMonsterChase);
}

TEST(GameScenario, BonusLevelTimesOut)
{
    LevelDesc desc = Maze(kLoop);
    // levelsPlayed 4 makes this level 5, a bonus level. Its power-mode timer is a bonus clock of
    // 0.7 s per bonus, and the bonuses are the only items counted as pellets.
    desc.levelsPlayed = 4;  // level 5
    GameSimulation s(desc);
    const int bonuses = s.Level().m_bonusCount;
    ASSERT_GT(bonuses, 0);
    FrameDigest d = s.Digest();
    EXPECT_EQ(d.powerMode, kPowerBonusClock);
    EXPECT_FLOAT_EQ(d.timers[kTimerPowerMode], 0.7f * static_cast<float>(bonuses));
    EXPECT_EQ(d.pelletsLeft, bonuses);

    d = s.RunUntil(Idle(), 60 * kSecond, [](const FrameDigest& f) { return f.state != kStatePlaying; });
    EXPECT_EQ(d.state, kStateLevelDone);
    EXPECT_LT(d.timers[kTimerPowerMode], 1.0f);
    EXPECT_GE(d.timers[kTimerPowerMode], 1.0f - 1.0f / 64.0f);
    // The level ends when the clock drops below 1 s. With b bonuses that takes ceil((0.7 b - 1) x
    // 64) frames; for example, 10 bonuses give ceil(6 x 64) = 384.
    EXPECT_EQ(d.frame, static_cast<int>(std::ceil((0.7 * bonuses - 1.0) * kSecond)));
    // On time-out the exit opens, the leave sequence starts and no items are left.
    EXPECT_EQ(d.exitOpen, 1);
    EXPECT_EQ(d.sequence, kSequenceLeave);
    EXPECT_EQ(d.itemsLeft, 0);
    // The clock stops once the level has ended.
    EXPECT_EQ(s.Run(Repeat(Idle(), 10)).back().timers[kTimerPowerMode], d.timers[kTimerPowerMode]);
}

TEST(GameScenario, BonusLevelKeepsItsClockThroughAPowerUp)
{
    LevelDesc desc = Maze({"##########", "#Pd......#", "##########"}, 90.0f);
    desc.levelsPlayed = 4;
    GameSimulation s(desc);
    // The power-up is found by its crunch sound; the mode stays the bonus clock, and the level
    // still times out with no items left.
    const FrameDigest taken = s.RunUntil(Hold(90), 4 * kSecond, [](const FrameDigest& d) { return Sounded(d, kSoundCrunch); });
    ASSERT_TRUE(Sounded(taken, kSoundCrunch));
    EXPECT_EQ(taken.powerMode, kPowerBonusClock);
    const FrameDigest end = s.RunUntil(Idle(), 20 * kSecond, [](const FrameDigest& d) { return d.state != kStatePlaying; });
    EXPECT_EQ(end.state, kStateLevelDone);
    EXPECT_EQ(end.itemsLeft, 0);
}

TEST(GameScenario, FinishedLevelCostsNoLife)
{
    // The bonus clock ends the level; a shot fired after that still reaches the player.
    LevelDesc desc = Maze({"#########", "#P......#", "#########"});
    desc.levelsPlayed = 4;
    const D3DXVECTOR3 at = CellCentre(7, 1);
    desc.entities = [at] {
        return std::vector<level_fixture::EntityDesc>{
            {new CShooterBrush(D3DXVECTOR3(-200.0f, 0.0f, 0.0f), 0.0f, 0.4f, 6.0f),
             {level_fixture::Box(at - D3DXVECTOR3(24, 32, 24), at + D3DXVECTOR3(24, 16, 24))}}};
    };
    GameSimulation s(desc);
    // Level 5 again, with a long-lived shooter at the far end. Runs until the bonus clock ends the
    // level.
    const FrameDigest done = s.RunUntil(Idle(), 10 * kSecond, [](const FrameDigest& d) { return d.state != kStatePlaying; });
    ASSERT_EQ(done.state, kStateLevelDone);
    const std::vector<FrameDigest> after = s.Run(Repeat(Idle(), 8 * kSecond));
    bool shot = false;
    // For 8 s after the end, some frame holds a projectile, yet the state stays done and all 4
    // lives remain; by the last frame no projectile is left.
    for (const FrameDigest& d : after) {
        shot = shot || d.projectiles > 0;
        ASSERT_EQ(d.state, kStateLevelDone) << d;
        ASSERT_EQ(d.lives, 4) << d;
    }
    EXPECT_TRUE(shot);
    EXPECT_EQ(after.back().projectiles, 0);
}

TEST(GameScenario, BonusLevelEveryBonusTakenOpensTheExitAndCountsEveryPoint)
{
    LevelDesc desc = Maze({"##################", "#P...............#", "##################"}, 90.0f);
    // On level 10 the value of every item is summed; the score must reach this total once counting
    // finishes.
    desc.levelsPlayed = 9;  // level 10
    GameSimulation s(desc);
    float points = 0.0f;
    for (const CItem* item : s.Level().m_items)
        points += item->GetValue();
    ASSERT_GT(points, 0.0f);

    // Walking right takes every bonus. The exit opens while still in play with at least 1 s on the
    // clock, and one exit and one diamond item appear.
    const FrameDigest open = s.RunUntil(Hold(90), 12 * kSecond, [](const FrameDigest& d) { return d.exitOpen != 0; });
    ASSERT_EQ(open.exitOpen, 1);
    EXPECT_EQ(open.state, kStatePlaying);
    EXPECT_GE(open.timers[kTimerPowerMode], 1.0f);
    EXPECT_EQ(s.CountItems(kItemExit), 1);
    EXPECT_EQ(s.CountItems(kItemDiamond), 1);
    const FrameDigest next = s.Step(Idle());
    EXPECT_TRUE(Sounded(next, kSoundFinish));
    EXPECT_EQ(next.timers[kTimerPowerMode], open.timers[kTimerPowerMode]);  // the clock has stopped
    // Bonuses taken in quick succession queue over each other; none of their
    // points is lost. The stopped clock holds the 5 s count too: the count
    // still ends at what was queued, and stays there.
    const FrameDigest later = s.Run(Repeat(Idle(), 6 * kSecond)).back();
    // After 6 s the counted score equals the summed values truncated to int, and 20 s more change
    // nothing.
    EXPECT_EQ(later.score, static_cast<int>(points));
    EXPECT_EQ(s.Run(Repeat(Idle(), 20 * kSecond)).back().score, static_cast<int>(points));
}

TEST(GameScenario, SpeedShoesThenVehicle)
{
    LevelDesc desc = Maze({"##############", "#Psr.........#", "##############"}, 90.0f);
    desc.items.clear();
    GameSimulation s(desc);
    WaitForAppear(s);
    // The shoes: 1.5 x 2 units per frame for 15 s.
    FrameDigest d = WalkTo(s, 90, 2, 1);
    EXPECT_FLOAT_EQ(d.moveFactor, 1.5f);
    EXPECT_GT(d.timers[kTimerSpeed], 14.8f);
    const FrameDigest a = s.Step(Hold(90));
    const FrameDigest b = s.Step(Hold(90));
    // The position change between two back-to-back held frames is one frame's step.
    EXPECT_FLOAT_EQ(b.position.x - a.position.x, 3.0f);

    // The rocket on the next cell: its speed, protection for 10 s, back to
    // walking speed 3 s before it ends.
    d = s.RunUntil(Hold(90), kSecond, [](const FrameDigest& f) { return f.vehicle > 0; });
    EXPECT_EQ(d.vehicle, 1);
    EXPECT_EQ(d.protectedFlag, 1);
    EXPECT_FLOAT_EQ(d.timers[kTimerProtection], 10.0f - 1.0f / 64.0f);
    // On the vehicle frame protection is set to 10 s and speed to 7 s, each already one frame
    // down.
    EXPECT_FLOAT_EQ(d.timers[kTimerSpeed], 7.0f - 1.0f / 64.0f);
    std::vector<FrameDigest> frames = s.Run(Repeat(Idle(), 11 * kSecond));
    // Frames from the vehicle frame to the first frame meeting pred, or -1 if none comes within
    // the 11 s.
    auto firstFrame = [&](auto pred) {
        for (const FrameDigest& f : frames)
            if (pred(f))
                return f.frame - d.frame;
        return -1;
    };
    // A timer that runs out in the rules is acted on by the next frame's pickup step.
    EXPECT_EQ(firstFrame([](const FrameDigest& f) { return f.moveFactor == 1.0f; }), 7 * kSecond);
    // Protection's timer runs out 639 frames after pickup; the vehicle goes one frame later at
    // 640, and the speed factor returns at 7 x 64 = 448.
    EXPECT_EQ(firstFrame([](const FrameDigest& f) { return f.timers[kTimerProtection] <= 0.0f; }), 10 * kSecond - 1);
    EXPECT_EQ(firstFrame([](const FrameDigest& f) { return f.vehicle < 1; }), 10 * kSecond);
    EXPECT_EQ(frames.back().protectedFlag, 0);
}

TEST(GameScenario, ShotsFreezeThenKillAMonster)
{
    GameSimulation s(Maze({"###########", "#P.......0#", "###########"}, 90.0f));
    // One monster that shots can hurt makes two shots.
    EXPECT_EQ(s.Digest().shots, 2);  // one, and one per monster that shots can hurt
    WaitForAppear(s);
    FrameInput fire = Idle();
    fire.steer.shoot = true;
    FrameDigest d = s.Step(fire);
    // Firing spends one shot and adds a player shot in the same frame.
    EXPECT_EQ(d.shots, 1);
    EXPECT_EQ(d.playerShots, 1);
    EXPECT_FALSE(Sounded(d, kSoundShoot));
    EXPECT_TRUE(Sounded(s.Step(Idle()), kSoundShoot));  // requested after the flush: played next frame
    // The first shot freezes the monster; a second shot kills it and leaves no shots.
    d = s.RunUntil(Idle(), 3 * kSecond, [](const FrameDigest& f) { return f.monsters[0].state == kMonsterFrozen; });
    EXPECT_EQ(d.monsters[0].state, kMonsterFrozen);
    s.Step(fire);
    d = s.RunUntil(Idle(), 3 * kSecond, [](const FrameDigest& f) { return f.monsters[0].state == kMonsterKilled; });
    EXPECT_EQ(d.monsters[0].state, kMonsterKilled);
    EXPECT_EQ(d.shots, 0);
}

TEST(GameScenario, QueuedPointsAreCountedOverFiveSeconds)
{
    GameSimulation s(Maze({"#####", "#P.a#", "#####"}, 90.0f));
    WaitForAppear(s);
    // Stops on the frame where the pickup queued 100 points to count, with its sound.
    const FrameDigest taken = s.RunUntil(Hold(90), 4 * kSecond, [](const FrameDigest& f) { return f.scoreToCount != 0; });
    EXPECT_FLOAT_EQ(taken.scoreToCount, 100.0f);
    EXPECT_TRUE(Sounded(taken, kSoundPoints));
    // The pickup frame already counted its first share (below one point).
    const int base = taken.score;
    // 20 points a second, counted into the displayed score; the player's score follows it.
    const FrameDigest half = s.Run(Repeat(Idle(), 5 * kSecond / 2)).back();
    // Counting runs at 20 points a second, so 2.5 s gives about 50; the slack of 2 covers the
    // share counted in the pickup frame and rounding.
    EXPECT_NEAR(half.score - base, 50, 2);
    EXPECT_EQ(half.playerScore, half.score);
    const FrameDigest done = s.Run(Repeat(Idle(), 5 * kSecond / 2 + 2)).back();
    // Two frames past the 5 s, all 100 points are counted and nothing is queued.
    EXPECT_EQ(done.score - base, 100);
    EXPECT_EQ(done.scoreToCount, 0.0f);
}

TEST(GameScenario, EffectsPlayOnTheirSlotsChannels)
{
    LevelDesc desc = Maze({"#######", "#P....#", "#######"}, 90.0f);
    desc.audio = true;
    GameSimulation s(desc);
    // The audio flag opens a real mixer; without a device the test is skipped.
    if (!s.AudioOpen())
        GTEST_SKIP() << "no audio device: " << Mix_GetError();
    WaitForAppear(s);
    // All channels are halted first, so Mix_Playing reports only sounds started after this; the
    // sound's slot is used as its channel number.
    Mix_HaltChannel(-1);
    const FrameDigest eaten = s.RunUntil(Hold(90), 2 * kSecond, [](const FrameDigest& d) { return d.score > 0; });
    EXPECT_TRUE(Sounded(eaten, kSoundPellet));
    EXPECT_EQ(Mix_Playing(kSoundPellet), 1);
    EXPECT_EQ(Mix_Playing(kSoundJump), 0);
    FrameInput jump = Hold(90);
    jump.steer.jump = true;
    s.Step(jump);
    EXPECT_EQ(Mix_Playing(kSoundJump), 1);  // played at once, not through a request
}

TEST(GameScenario, CameraSwitchRunsTheTimersTwiceAsFastForItsLockOut)
{
    LevelDesc desc = Maze(kLoop);
    desc.levelsPlayed = 4;  // the bonus clock runs on timer 1
    GameSimulation s(desc);
    EXPECT_EQ(s.CameraMode(), 1);
    FrameInput camera = Idle();
    camera.steer.cameraMode = 0;
    const FrameDigest start = s.Digest();
    // Switching the camera starts a 0.7 s lock-out; in the switch frame the bonus clock drops by
    // one frame's time.
    const FrameDigest locked = s.Step(camera);
    EXPECT_EQ(s.CameraMode(), 0);
    EXPECT_FLOAT_EQ(locked.timers[kTimerCameraLock], 0.7f - 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(start.timers[kTimerPowerMode] - locked.timers[kTimerPowerMode], 1.0f / 64.0f);
    camera.steer.cameraMode = 1;  // refused while the lock-out runs
    FrameDigest d = s.Step(camera);
    EXPECT_EQ(s.CameraMode(), 0);
    // During the lock-out the timers run twice as fast: the refused frame takes two frames' time
    // off the clock.
    EXPECT_FLOAT_EQ(locked.timers[kTimerPowerMode] - d.timers[kTimerPowerMode], 2.0f / 64.0f);
    int frames = 2;
    while (d.timers[kTimerCameraLock] > 0.0f && frames < kSecond) {
        d = s.Step(Idle());
        ++frames;
    }
    EXPECT_EQ(frames, 23);  // 0.7 s of game-state time in about 0.35 s
    // Once the lock-out is over the request is accepted, and the lock restarts at 0.7 s less one
    // frame.
    EXPECT_EQ(s.Step(camera).timers[kTimerCameraLock], 0.7f - 1.0f / 64.0f);
    EXPECT_EQ(s.CameraMode(), 1);
}

TEST(GameScenario, SameInputsGiveSameDigests)
{
    LevelDesc desc = Maze({
        "#########",
        "#P...2..#",
        "#.##.##.#",
        "#...b...#",
        "#.##.##.#",
        "#0..*..3#",
        "#########",
    });
    std::vector<FrameInput> inputs;
    const int headings[] = {90, 180, 270, 0, 180, 90};
    // Twelve legs of 50 + 7k held frames cycle through six headings. A shot is fired on frame 10
    // of every third leg, and a jump on frame 20 when k mod 4 is 1.
    for (int k = 0; k < 12; ++k) {
        std::vector<FrameInput> leg = Repeat(Hold(headings[k % 6]), 50 + 7 * k);
        leg[10].steer.shoot = k % 3 == 0;
        leg[20].steer.jump = k % 4 == 1;
        inputs.insert(inputs.end(), leg.begin(), leg.end());
    }
    std::vector<std::uint64_t> first;
    {
        // The first run is scoped so its simulation is gone before the second one is built from
        // the same description.
        GameSimulation s(desc);
        for (const FrameDigest& d : s.Run(inputs))
            first.push_back(d.hash);
    }
    GameSimulation s(desc);
    const std::vector<FrameDigest> again = s.Run(inputs);
    ASSERT_EQ(again.size(), first.size());
    // Every frame's hash must match between the two runs.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(again[i].hash, first[i]) << "frame " << i << ": " << again[i];
    // Something happened: the player moved and the monsters too.
    EXPECT_FALSE(OnCell(again.back(), 1, 1));
}

class GameScenarioDraw : public RecordingDeviceFixture {};

TEST_F(GameScenarioDraw, FrameDrawsTheLevelAndThePellets)
{
    LevelDesc desc = Maze(kLoop);
    // The flag builds the level mesh so drawing it reaches the device.
    desc.levelMesh = true;
    GameSimulation s(desc);
    s.Run(Repeat(Idle(), 2 * kSecond));
    log().Clear();
    s.Draw();
    EXPECT_FALSE(level_mesh::DrawnSubsets(log()).empty());
    int billboards = 0;
    for (const d3d::RecordedCall& call : log().calls)
        billboards += call.name.rfind("Draw", 0) == 0 && call.state && call.state->vertexShader == kBillboardFvf;
    EXPECT_GE(billboards, s.Digest().pelletsLeft);
}

// Half a minute of play on the full level, drawn every 16th frame: everything
// stays inside the maze and the counts stay sound.
TEST_F(GameScenarioDraw, FullLevelHalfMinute)
{
    GameSimulation s(FullLevel());
    // The bounds are 14 by 10 cells of 64 units; the player and every monster must stay inside
    // them with a finite height.
    const float maxX = 14 * 64.0f;
    const float maxZ = 10 * 64.0f;
    auto inside = [&](const D3DXVECTOR3& p) {
        return std::isfinite(p.y) && p.x >= 0.0f && p.x <= maxX && p.z >= 0.0f && p.z <= maxZ;
    };
    int lives = s.Digest().lives;
    int levelsDone = 0;
    int frame = 0;
    for (const FrameInput& input : WanderScript(30 * kSecond)) {
        const FrameDigest d = s.Step(input);
        // The log is cleared after each draw so it doesn't keep growing over half a minute.
        if (++frame % 16 == 0) {
            s.Draw();
            log().Clear();
        }
        ASSERT_TRUE(inside(d.position)) << d;
        for (const MonsterDigest& m : d.monsters)
            ASSERT_TRUE(inside(m.position)) << d;
        ASSERT_GE(d.pelletsLeft, 0) << d;
        // Lives may only fall from one frame to the next.
        ASSERT_LE(d.lives, lives) << d;
        lives = d.lives;
        ASSERT_TRUE(d.state == kStatePlaying || d.state == kStateLevelDone || d.state == kStateLifeLost) << d;
        // This counts frames in the level-done state, and the total must equal the levels
        // advanced, so each such state lasts one frame.
        levelsDone += d.state == kStateLevelDone;
    }
    EXPECT_GT(s.Digest().score, 0);
    EXPECT_EQ(s.CurrentLevel(), 1 + levelsDone);
}

// The maze written as a level file plays the same once loaded back.
TEST_F(GameScenarioDraw, LevelFilePlaysLikeItsMaze)
{
    testsupport::ScratchFolder dir("game-scenario");
    const std::string path = dir.File("loop.s3d");
    LevelDesc desc = Maze(kLoop, 90.0f);
    desc.levelMesh = true;
    std::vector<FrameInput> inputs = Repeat(Hold(90), 3 * kSecond);
    const std::vector<FrameInput> down = Repeat(Hold(0), 2 * kSecond);
    inputs.insert(inputs.end(), down.begin(), down.end());
    std::vector<std::uint64_t> built;
    {
        GameSimulation s(desc);
        std::ofstream out(path);
        // The built level is written to a scratch .s3d file before it is played for 3 s right and
        // 2 s down.
        CLevel::Write(out, s.Level());
        ASSERT_TRUE(out.good());
        for (const FrameDigest& d : s.Run(inputs))
            built.push_back(d.hash);
    }
    LevelDesc file;
    file.levelFile = path;
    // Only the file is loaded this time. It must give the same four waypoints, the same hash on
    // every frame, and the player must end on cell (5, 3).
    GameSimulation s(file);
    const std::vector<FrameDigest> loaded = s.Run(inputs);
    EXPECT_EQ(s.Level().m_waypointCount, 4);
    ASSERT_EQ(loaded.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i)
        ASSERT_EQ(loaded[i].hash, built[i]) << "frame " << i << ": " << loaded[i];
    EXPECT_TRUE(OnCell(loaded.back(), 5, 3));
}

}  // namespace

}  // namespace game_scenario_test
