/*
 * Checks the per-frame rules of CGameState on a small Arena (a level, its player, the monsters
 * added to it, and a game whose Update returns true once the level ends). Each test or case builds
 * a fresh Arena, sets fields straight on the player, level or monsters, then steps Update(kFrame)
 * and reads back game state, lives, monster states, items and sound requests. Many cases call
 * RandomReset first, so random choices made during the frames start from the same point in every
 * case. The two helpers prepare characters: one marks their effects finished, the other parks a
 * motionless monster at a set distance from the player.
 */
#include "GameStateTestSupport.h"

#include "core/Random.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <algorithm>

using character_test::TestEffect;
using game_test::Arena;
using game_test::kFrame;
using game_test::kY;
using level_fixture::CellPoint;

namespace {

// Written into the player's first contact slot, it stands for touching a danger surface during the
// frame.
constexpr DWORD kDangerContact = 0x40000;

// Lets a test end or hold a character's effects by hand; each effect in m_effects is taken to be a
// TestEffect, as the Arena's characters are.
void SetEffectsFinished(CCharacter& c, bool finished)
{
    for (CParticleSystem* e : c.m_effects)
        static_cast<TestEffect*>(e)->finished = finished;
}

// A monster that stands still in its first frame (a fresh monster's step is its speed).
CMonster* StillMonster(Arena& a, int kind, float distanceEast)
{
    // The monster is created on a cell and then moved beside the player, so only distanceEast
    // decides whether the bodies touch.
    CMonster* m = a.AddMonster(kind, CellPoint(1, 1, kY));
    a.PlaceBeside(m, distanceEast);
    m->m_speed = 0.0f;
    return m;
}

}  // namespace

// A default-built game has no world to run, so its first Update already reports the level as over.
TEST(GameRules, NoWorldMeansLevelOver)
{
    CGameState game;
    EXPECT_TRUE(game.Update(kFrame));
}

// Radii: every body is 32 wide, so the summed inner radii are 32: the catch
// reaches 14.4 (22.4 for the spiked ball), the protected kick 20.8.
TEST(GameRules, CaughtOneFrameLater)
{
    // Worked numbers: 10 is inside the 14.4 catch; 16 is beyond it; 18 is inside the 20.8 kick, so
    // the shield throws the chaser; 21.5 is past the kick but inside the spiked ball's 22.4 reach,
    // so it still catches.
    const struct {
        const char* what;
        int kind;
        float distance;
        BYTE lives, shielded;
        int expectState;  // after the second frame; 4 = not caught
    } cases[] = {
        {"a chaser catches the player", 0, 10.0f, 3, 0, kStateLifeLost},
        {"the last life ends the game", 0, 10.0f, 1, 0, kStateGameOver},
        {"out of reach", 0, 16.0f, 3, 0, kStatePlaying},
        {"a shield throws the chaser off", 0, 18.0f, 3, 1, kStatePlaying},
        {"the spiked ball catches past the kick", 5, 21.5f, 3, 1, kStateLifeLost},
    };
    // Each case gets its own Arena, so lives, shields and monsters never carry over between cases.
    for (const auto& k : cases) {
        RandomReset();
        Arena a;
        a.player->m_lives = k.lives;
        a.player->m_protected = k.shielded;
        CMonster* m = StillMonster(a, k.kind, k.distance);

        // The first frame only records the catch (m_caught, one life gone); the game stays in play
        // and Update does not end the level.
        EXPECT_FALSE(a.game.Update(kFrame)) << k.what;
        EXPECT_EQ(a.game.m_state, kStatePlaying) << k.what;
        const bool caught = k.expectState != kStatePlaying;
        EXPECT_EQ(a.player->m_caught, caught ? 1 : 0) << k.what;
        EXPECT_EQ(a.player->m_lives, caught ? k.lives - 1 : k.lives) << k.what;
        if (k.shielded && !caught) {
            EXPECT_EQ(m->m_state, kMonsterLeaping) << k.what;
        }

        const D3DXVECTOR3 before = m->m_position;
        // The second frame turns a recorded catch into life lost or game over, and Update returns
        // true for exactly those cases.
        EXPECT_EQ(a.game.Update(kFrame), caught) << k.what;
        EXPECT_EQ(a.game.m_state, k.expectState) << k.what;
        // The game's own life count must agree with the player's once the catch is applied.
        EXPECT_EQ(a.game.m_lives[0], a.player->m_lives) << k.what;
        if (caught) {
            EXPECT_EQ(m->m_position, before) << k.what << ": no monster moves that frame";
            EXPECT_EQ(a.game.m_soundRequests[kSoundDying], 1) << k.what;
            EXPECT_TRUE(a.player->IsEffectRunning(kExplodeSlot)) << k.what;
        }
    }
}

TEST(GameRules, ProtectedPlayerThrowsOnlyLiveMonstersOnce)
{
    RandomReset();
    Arena a;
    a.player->m_protected = 1;
    CMonster* chaser = StillMonster(a, 0, 4.0f);
    a.game.Update(kFrame);
    ASSERT_EQ(chaser->m_state, kMonsterLeaping);
    // The leap's landing point is kept so the next frame can show that no second leap was begun.
    const D3DXVECTOR3 landing = chaser->m_target;
    // Still touching next frame: the leap is not started again.
    chaser->SetPosition(a.player->m_position.x + 4.0f, a.player->m_position.y, a.player->m_position.z);
    // The chaser is put back in contact, yet an unchanged m_target shows the leap already in
    // progress is left alone.
    a.game.Update(kFrame);
    EXPECT_EQ(chaser->m_target, landing);

    // A killed monster under a protected player stays where it lies.
    Arena b;
    b.player->m_protected = 1;
    b.game.SetPowerMode(kPowerBomb0);  // keeps the dead down
    CMonster* dead = StillMonster(b, 0, 4.0f);
    // Both fields are set by hand to mark the monster as dead before any frame runs.
    dead->m_state = kMonsterKilled;
    dead->m_alive = 0;
    const int jumpState = dead->m_jumpState;
    const D3DXVECTOR3 target = dead->m_target;
    // Ten frames give the protected player's kick many chances to act on the dead monster; its
    // state, jump state and target must all stay as they were.
    for (int i = 0; i < 10; ++i)
        b.game.Update(kFrame);
    EXPECT_EQ(dead->m_state, kMonsterKilled);
    EXPECT_EQ(dead->m_jumpState, jumpState);
    EXPECT_EQ(dead->m_target, target);
}

TEST(GameRules, FrozenMonsterTouched)
{
    const struct {
        int kind;
        WORD expectState;
    } cases[] = {{0, kMonsterLeaping}, {5, kMonsterFrozen}};
    for (const auto& k : cases) {
        RandomReset();
        Arena a;
        CMonster* m = StillMonster(a, k.kind, 10.0f);
        m->Freeze(5.0f);
        a.game.Update(kFrame);
        EXPECT_EQ(m->m_state, k.expectState) << "kind " << k.kind;
        EXPECT_EQ(a.player->m_caught, 0);
    }
}

TEST(GameRules, LastPelletOpensTheExitOnce)
{
    RandomReset();
    Arena a;
    CMonster* chaser = a.AddMonster(0, CellPoint(5, 3, kY));
    CMonster* ball = a.AddMonster(5, CellPoint(5, 1, kY));
    // With no pellets left, the very first frame opens the exit.
    a.level->m_pelletsLeft = 0;

    EXPECT_FALSE(a.game.Update(kFrame));
    EXPECT_EQ(a.game.m_exitOpen, 1);
    EXPECT_EQ(a.ItemsOfType(0x100c), 1);
    EXPECT_EQ(a.game.m_soundRequests[kSoundFinish], 1);
    EXPECT_EQ(chaser->m_state, kMonsterLeaping);
    EXPECT_EQ(ball->m_state, kMonsterChase);
    // Opening the exit also switches the world's bonus table to the late one.
    EXPECT_EQ(a.world.m_itemTypeTable, g_RandomBonusesLate);

    // Running one more frame with no pellets must not lay a second item of type 0x100c.
    a.game.Update(kFrame);
    EXPECT_EQ(a.ItemsOfType(0x100c), 1);
    EXPECT_EQ(a.game.m_soundRequests[kSoundFinish], 0);  // played by the flush
}

TEST(GameRules, BonusClock)
{
    // Every bonus taken: the exit with a diamond above it, and the clock stops.
    {
        Arena a;
        a.level->m_bonusCount = 20;
        // The bonus clock is set after m_bonusCount, and every bonus is counted as taken, so
        // opening the exit also lays a 0x2015 item 64 units above the first waypoint.
        a.game.SetPowerMode(kPowerBonusClock);
        a.level->m_pelletsLeft = 0;
        EXPECT_FALSE(a.game.Update(kFrame));
        EXPECT_EQ(a.game.m_exitOpen, 1);
        EXPECT_EQ(a.ItemsOfType(0x100c), 1);
        ASSERT_EQ(a.ItemsOfType(0x2015), 1);
        const CItem* diamond = nullptr;
        for (const CItem* item : a.level->m_items)
            diamond = item->GetType() == 0x2015 ? item : diamond;
        EXPECT_EQ(diamond->GetPosition(), a.level->m_pWaypoints[0].position + D3DXVECTOR3(0, 64, 0));
        EXPECT_EQ(a.game.m_soundRequests[kSoundFinish], 1);
        const float left = a.game.m_timers[kTimerPowerMode].GetRemaining();
        // Once every bonus is taken the power timer is frozen: 64 further frames neither change
        // its remaining time nor end the level.
        for (int i = 0; i < 64; ++i)
            EXPECT_FALSE(a.game.Update(kFrame));
        EXPECT_EQ(a.game.m_timers[kTimerPowerMode].GetRemaining(), left);
        EXPECT_EQ(a.game.m_state, kStatePlaying);
    }
    // Less than a whole second left: the level ends at once with every item taken.
    {
        Arena a;
        a.level->m_bonusCount = 20;
        a.game.SetPowerMode(kPowerBonusClock);
        a.level->CreateItem(CellPoint(2, 1, kY), 0x2011);
        a.level->CreateItem(CellPoint(4, 1, kY), 0x2013);
        // Worked numbers: the timer starts at 1 + kFrame/2, and one frame leaves 1 - kFrame/2,
        // which is under a whole second, so this single Update ends the level.
        a.game.SetTimer(1.0f + kFrame / 2, kTimerPowerMode);
        const int played = a.game.m_levelsPlayed;
        EXPECT_TRUE(a.game.Update(kFrame));
        EXPECT_EQ(a.game.m_state, kStateLevelDone);
        EXPECT_EQ(a.game.m_levelsPlayed, played + 1);
        EXPECT_EQ(a.game.m_playerSequence, kSequenceLeave);
        EXPECT_EQ(a.game.m_exitOpen, 1);
        // Ending the level this way removes the leftover 0x2011 and 0x2013 items that were placed
        // above.
        EXPECT_EQ(a.ItemsOfType(0x2011) + a.ItemsOfType(0x2013), 0);
    }
}

TEST(GameRules, BombKillsUntilItsTimeRunsOut)
{
    RandomReset();
    Arena a;
    CMonster* m1 = a.AddMonster(0, CellPoint(1, 1, kY));
    CMonster* m2 = a.AddMonster(2, CellPoint(5, 3, kY));
    // With their effects marked finished, the monsters' own effects cannot hold back the kills or
    // the revival the test waits for.
    SetEffectsFinished(*m1, true);
    SetEffectsFinished(*m2, true);
    a.game.SetPowerMode(kPowerBomb0);  // 8 s
    // The first run stays inside the bomb's time, so both monsters must be dead at its end; the
    // second run goes past it.
    for (int i = 0; i < 256; ++i)
        a.game.Update(kFrame);
    for (const CMonster* m : {m1, m2}) {
        EXPECT_EQ(m->m_state, kMonsterKilled);
        EXPECT_LE(m->m_alive, 0);
    }
    for (int i = 0; i < 257; ++i)
        a.game.Update(kFrame);
    // When the bomb runs out, power returns to normal and the dead monsters come back chasing with
    // full life.
    EXPECT_EQ(a.game.m_powerMode, kPowerNormal);
    for (const CMonster* m : {m1, m2}) {
        EXPECT_EQ(m->m_state, kMonsterChase);
        EXPECT_EQ(m->m_alive, kAliveValue);
    }
}

TEST(GameRules, FleeingMonsters)
{
    RandomReset();
    Arena a;
    CMonster* steady = StillMonster(a, 1, 40.0f);
    CMonster* coward = StillMonster(a, 0, 10.0f);
    a.game.SetPowerMode(kPowerFlee);
    // Kind 1 ignores the flee command, so it is made to flee by hand; kind 0 takes the command
    // from SetPowerMode, which the assert confirms.
    steady->m_state = kMonsterFlee;  // kind 1 refuses the command; forced here
    ASSERT_EQ(coward->m_state, kMonsterFlee);
    const int score = a.player->m_score;

    a.game.Update(kFrame);
    // At 40 units it does not touch the player, and by the end of the frame it is back to chasing.
    EXPECT_EQ(steady->m_state, kMonsterChase);  // handled by the chase step
    EXPECT_EQ(coward->m_state, kMonsterKilled);
    // Touching the fleeing coward at 10 units kills it and scores 4, and the player is not caught.
    EXPECT_EQ(a.player->m_score, score + 4);
    EXPECT_EQ(a.player->m_caught, 0);
}

TEST(GameRules, LeapLandingDropsABonus)
{
    RandomReset();
    Arena a;
    CMonster* m = a.AddMonster(0, CellPoint(1, 3, kY));
    m->m_state = kMonsterLeaping;
    // A leap that has already landed and carries a bonus is finished off by the next frame.
    m->m_jumpState = kJumpLanded;
    m->m_dropsBonus = 1;
    const size_t items = a.level->m_items.size();
    const int score = a.player->m_score;
    a.game.Update(kFrame);
    EXPECT_EQ(m->m_state, kMonsterWaiting);
    EXPECT_EQ(m->m_active, 0);
    EXPECT_EQ(a.player->m_score, score + 4);
    ASSERT_EQ(a.level->m_items.size(), items + 1);
    const DWORD type = a.level->m_items.back()->GetType();
    // The new item must be one of the first eight entries of g_RandomBonusesFew.
    EXPECT_NE(std::find(g_RandomBonusesFew, g_RandomBonusesFew + 8, type), g_RandomBonusesFew + 8);
}

TEST(GameRules, DangerSurfaceAndTheWayOut)
{
    const struct {
        const char* what;
        bool leaving;    // the exit was taken this frame
        BYTE lives;
        BYTE caught;     // already caught (a projectile before the exit)
        int expectState;
        BYTE expectLives;
    } cases[] = {
        {"in play: a life lost the same frame", false, 3, 0, kStateLifeLost, 2},
        {"in play: the last life", false, 1, 0, kStateGameOver, 0},
        {"after the exit was taken: nothing", true, 3, 0, kStateLevelDone, 3},
        {"caught on the way out, lives left: the level is done", true, 2, 1, kStateLevelDone, 2},
        {"caught on the way out, no life left: game over", true, 0, 1, kStateGameOver, 0},
    };
    for (const auto& k : cases) {
        Arena a;
        a.player->m_lives = k.lives;
        a.player->m_caught = k.caught;
        // The leave sequence is started before the state is set to level done, giving the same
        // order as a player who has just taken the exit.
        if (k.leaving) {
            a.game.StartPlayerSequence(kSequenceLeave, D3DXVECTOR3(0, 0, 0));
            a.game.SetState(kStateLevelDone);
        }
        a.player->m_contacts[0] = kDangerContact;
        // Touching danger always ends the frame with Update returning true; the cases differ only
        // in the resulting state and lives.
        EXPECT_TRUE(a.game.Update(kFrame)) << k.what;
        EXPECT_EQ(a.game.m_state, k.expectState) << k.what;
        EXPECT_EQ(a.player->m_lives, k.expectLives) << k.what;
    }
}

TEST(GameRules, TeleportSequence)
{
    Arena a;
    const D3DXVECTOR3 destination = CellPoint(5, 3, kY);
    a.game.StartPlayerSequence(kSequenceTeleport, destination);

    // The first frame starts the explosion and takes the player out of play.
    a.game.Update(kFrame);
    EXPECT_TRUE(a.player->IsEffectRunning(kExplodeSlot));
    EXPECT_EQ(a.player->m_active, 0);
    a.game.Update(kFrame);  // the explosion still runs
    EXPECT_NE(a.player->m_position, destination);

    // Only once the explosion is marked finished does the player move to the destination and begin
    // to appear there.
    a.playerEffects[kExplodeSlot]->finished = true;
    a.game.Update(kFrame);
    EXPECT_TRUE(a.player->IsEffectRunning(kAppearSlot));
    EXPECT_EQ(a.player->m_position, destination);
    EXPECT_EQ(a.game.m_playerSequence, kSequenceTeleport);

    a.playerEffects[kAppearSlot]->finished = true;
    // When the appear effect ends, the player is active again and the sequence is cleared.
    a.game.Update(kFrame);
    EXPECT_EQ(a.player->m_active, 1);
    EXPECT_EQ(a.game.m_playerSequence, kSequenceNone);
}
