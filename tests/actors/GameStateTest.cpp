/*
 * Checks CGameState alone and over the Arena fixture: defaults on construction, state transitions
 * and what entering loading clears, countdowns read in whole seconds, power modes and their timer
 * lengths, commands sent to monsters, scattering, queued score counted over kTimerScore, player
 * sequences and sound requests flushed to the mixer. Most tests drive the object through its calls
 * and then read its fields directly. CountFrames runs the frame loop, advancing the timers before
 * counting score. The score tests depend on that order and on g_scoreFraction being zeroed first.
 */
#include "GameStateTestSupport.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::Arena;
using game_test::kFrame;
using game_test::kY;
using level_fixture::CellPoint;

namespace {

// Frames of the HUD's count: the rules advance the timers, the HUD counts.
int CountFrames(CGameState& game, int frames, int score, float dt = kFrame)
{
    // The timers advance before any counting, so each CountScore call sees this frame's dt and an
    // already stepped timer. The score is taken by value and the new total is returned.
    for (int i = 0; i < frames; ++i) {
        game.AdvanceTimers(dt);
        // CountScore is called only while some score is still owed.
        if (game.m_scoreToCount != 0.0f)
            game.CountScore(&score);
    }
    return score;
}

}  // namespace

TEST(GameState, Construction)
{
    CGameState game;
    EXPECT_EQ(game.m_state, kStateLoading);
    EXPECT_EQ(game.m_levelsPlayed, 1);
    EXPECT_EQ(game.m_lives[0], 0);
    EXPECT_EQ(game.m_exitOpen, 0);
    EXPECT_EQ(game.m_powerMode, kPowerNormal);
    EXPECT_EQ(game.m_playerSequence, kSequenceNone);
    EXPECT_EQ(game.m_pWorld, nullptr);
    EXPECT_FLOAT_EQ(game.m_monsterSpeedFactor, 1.0f);
    // A factor of 3 does not take effect on this fresh state: the factor stays at 1.
    game.SetMonsterSpeedFactor(3);
    EXPECT_FLOAT_EQ(game.m_monsterSpeedFactor, 1.0f);
    for (const CCountdown& t : game.m_timers)
        EXPECT_EQ(t.GetRemaining(), 0.0f);
}

TEST(GameState, StateTransitions)
{
    // Each row starts in state `from` with `levelsPlayed` levels and the exit open, calls
    // SetState(to), then checks the state, level count and exit flag. For example, with 59 played,
    // going to 5 counts a 60th level and the state becomes 8 instead.
    const struct {
        const char* what;
        int from, levelsPlayed, to;
        int expectState, expectLevels;
        BYTE expectExit;  // the exit flag starts at 1
    } cases[] = {
        {"level done counts a level", 4, 3, 5, 5, 4, 1},
        {"the last level ends the game", 4, 59, 5, 8, 60, 1},
        {"level done again counts nothing", 5, 3, 5, 5, 3, 1},
        {"name entry ignores play", 10, 3, 4, 10, 3, 1},
        {"name entry ignores level done", 10, 3, 5, 10, 3, 1},
        {"name entry leaves for loading", 10, 3, 2, 2, 3, 0},
        {"menus close the exit", 4, 3, 1, 1, 3, 0},
        {"get ready closes the exit", 6, 3, 3, 3, 3, 0},
        {"tutorial closes the exit", 4, 3, 12, 12, 3, 0},
        {"life lost keeps it", 4, 3, 6, 6, 3, 1},
    };
    // A new CGameState per row stops one transition from leaking into the next.
    for (const auto& k : cases) {
        CGameState game;
        game.m_state = k.from;
        game.m_levelsPlayed = k.levelsPlayed;
        // The exit is opened first so the rows show which transitions close it: menus, get ready,
        // tutorial and leaving name entry.
        game.m_exitOpen = 1;
        game.SetState(k.to);
        EXPECT_EQ(game.m_state, k.expectState) << k.what;
        EXPECT_EQ(game.m_levelsPlayed, k.expectLevels) << k.what;
        EXPECT_EQ(game.m_exitOpen, k.expectExit) << k.what;
    }
}

TEST(GameState, LoadingClearsTheRound)
{
    // The round is dirtied in each way checked below: a bomb mode, a leave sequence, owed score, a
    // running protection timer, a pending sound and an open exit, all starting from game over.
    Arena a;
    CMonster* m = a.AddMonster(0, CellPoint(1, 1, kY));
    a.game.SetPowerMode(kPowerBomb1);
    a.game.StartPlayerSequence(kSequenceLeave, D3DXVECTOR3(1, 2, 3));
    a.game.QueueScore(300.0f, 0.0f);
    a.game.SetTimer(4.0f, kTimerProtection);
    a.game.RequestSound(kSoundFinish);
    a.game.m_exitOpen = 1;
    a.game.m_state = kStateGameOver;

    // Entering loading must undo each of these in the one call.
    a.game.SetState(kStateLoading);
    EXPECT_EQ(a.game.m_state, kStateLoading);
    EXPECT_EQ(a.game.m_powerMode, kPowerNormal);
    EXPECT_EQ(a.game.m_playerSequence, kSequenceNone);
    EXPECT_EQ(a.game.m_scoreToCount, 0.0f);
    EXPECT_EQ(a.game.m_exitOpen, 0);
    for (const CCountdown& t : a.game.m_timers)
        EXPECT_EQ(t.GetRemaining(), 0.0f);
    for (BYTE r : a.game.m_soundRequests)
        EXPECT_EQ(r, 0);
    // The monster killed by the bomb is told to chase (it stays killed).
    EXPECT_EQ(m->m_state, kMonsterKilled);
}

TEST(GameState, TimersAndWholeSeconds)
{
    CGameState game;
    // GetTimer truncates to whole seconds: 0.99 reads 0, 2.5 reads 2, and a negative length reads
    // 0, not a negative count.
    game.SetTimer(0.99f, kTimerPowerMode);
    game.SetTimer(2.5f, kTimerSpeed);
    game.SetTimer(-0.5f, kTimerProtection);  // a vehicle shorter than its 3 s warning
    EXPECT_EQ(game.GetTimer(kTimerPowerMode), 0);
    EXPECT_EQ(game.GetTimer(kTimerSpeed), 2);
    EXPECT_EQ(game.GetTimer(kTimerProtection), 0);

    // One call steps every timer by 0.5 s and records it as m_dt. So 2.5 becomes 2.0, and 0.99
    // becomes 0.49, which is still running.
    game.AdvanceTimers(0.5f);
    EXPECT_FLOAT_EQ(game.m_dt, 0.5f);
    EXPECT_FLOAT_EQ(game.m_timers[kTimerSpeed].GetRemaining(), 2.0f);
    EXPECT_EQ(game.m_timers[kTimerPowerMode].GetRemaining() > 0.0f, true);
    // AdvanceTimer steps only the named timer, taking the speed timer from 2.0 to 1.0.
    game.AdvanceTimer(1.0f, kTimerSpeed);
    EXPECT_FLOAT_EQ(game.m_timers[kTimerSpeed].GetRemaining(), 1.0f);

    // The camera lock-out: 0.7 s run out after 0.35 s of frames advanced twice.
    game.SetTimer(0.7f, kTimerCameraLock);
    int frames = 0;
    // Each loop is one frame advanced twice, 2/64 s. So 0.7 s takes 0.7 x 32 = 22.4 loops, which
    // rounds up to 23.
    while (game.m_timers[kTimerCameraLock].GetRemaining() > 0.0f) {
        game.AdvanceTimers(kFrame);
        game.AdvanceTimers(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 23);  // ceil(0.35 x 64)

    // ResetTimers zeroes every countdown, including those still running.
    game.ResetTimers();
    for (const CCountdown& t : game.m_timers)
        EXPECT_EQ(t.GetRemaining(), 0.0f);
}

TEST(GameState, PowerModes)
{
    // Each case runs its steps in order on one Arena and checks the mode and power-mode timer
    // after every step. So a refused mode must also leave the timer as it was.
    struct Step {
        int mode;
        int expectMode;
        float expectTimer;  // timer 1 after the call
    };
    const struct {
        const char* what;
        int bonusCount;
        std::vector<Step> steps;
    } cases[] = {
        {"bomb of value 1, then refused items, then normal", 0,
         {{kPowerBomb1, kPowerBomb, 9.0f}, {kPowerFreeze, kPowerBomb, 9.0f}, {kPowerFlee, kPowerBomb, 9.0f},
          {kPowerBomb2, kPowerBomb, 9.0f}, {kPowerNormal, kPowerNormal, 0.0f}}},
        {"bombs 0 and 2", 0, {{kPowerBomb0, kPowerBomb, 8.0f}, {kPowerNormal, kPowerNormal, 0.0f},
                              {kPowerBomb2, kPowerBomb, 10.0f}}},
        {"flee and freeze replace each other", 0,
         {{kPowerFlee, kPowerFlee, 10.0f}, {kPowerFreeze, kPowerFreeze, 8.0f}, {kPowerFlee, kPowerFlee, 10.0f}}},
        {"bonus clock, again after a lost life", 20,
         {{kPowerBonusClock, kPowerBonusClock, 14.0f}, {kPowerBonusClock, kPowerBonusClock, 7.0f}}},
        {"the bonus clock survives bombs, freeze and dentures", 20,
         {{kPowerBonusClock, kPowerBonusClock, 14.0f}, {kPowerBomb2, kPowerBonusClock, 14.0f},
          {kPowerFreeze, kPowerBonusClock, 14.0f}, {kPowerFlee, kPowerBonusClock, 14.0f},
          {kPowerNormal, kPowerNormal, 0.0f}}},
        {"a bonus level after a bomb still gets its clock", 10,
         {{kPowerBomb0, kPowerBomb, 8.0f}, {kPowerBonusClock, kPowerBonusClock, 7.0f}}},
    };
    for (const auto& k : cases) {
        Arena a;
        // The bonus-clock rows depend on the level's bonus count. With 20, the first clock runs 14
        // s and a repeated call 7 s. With 10, a clock set after a bomb runs 7 s.
        a.level->m_bonusCount = k.bonusCount;
        for (const Step& s : k.steps) {
            a.game.SetPowerMode(s.mode);
            EXPECT_EQ(a.game.m_powerMode, s.expectMode) << k.what << " mode " << s.mode;
            EXPECT_FLOAT_EQ(a.game.m_timers[kTimerPowerMode].GetRemaining(), s.expectTimer)
                << k.what << " mode " << s.mode;
        }
    }
}

TEST(GameState, MonsterCommands)
{
    Arena a;
    // Four monsters cover the filters: an ordinary chaser, kind 5, a dead one and an inactive one.
    // Those left unaffected show the chase state they start in.
    CMonster* chaser = a.AddMonster(0, CellPoint(1, 1, kY));
    CMonster* ball = a.AddMonster(5, CellPoint(5, 1, kY));
    CMonster* dead = a.AddMonster(2, CellPoint(1, 3, kY));
    CMonster* hidden = a.AddMonster(3, CellPoint(5, 3, kY));
    dead->m_alive = 0;
    hidden->m_active = 0;

    a.game.SetPowerMode(kPowerFlee);
    EXPECT_EQ(chaser->m_state, kMonsterFlee);
    EXPECT_EQ(ball->m_state, kMonsterChase);   // the spiked ball is never commanded
    EXPECT_EQ(dead->m_state, kMonsterChase);   // nor a dead monster
    EXPECT_EQ(hidden->m_state, kMonsterFlee);  // an inactive one is

    // Freeze filters differently from flee. Kind 5 is frozen with an 8 s freeze timer, the same
    // length the power-mode rows give freeze, while the inactive monster keeps fleeing.
    a.game.SetPowerMode(kPowerFreeze);
    EXPECT_EQ(chaser->m_state, kMonsterFrozen);
    EXPECT_EQ(ball->m_state, kMonsterFrozen);  // frozen, kind 5 too
    EXPECT_FLOAT_EQ(ball->m_freezeTimer.GetRemaining(), 8.0f);
    EXPECT_EQ(dead->m_state, kMonsterChase);
    EXPECT_EQ(hidden->m_state, kMonsterFlee);  // only active monsters freeze

    // The revived monster is alive but not yet active and plays its appear effect. The live chaser
    // keeps its freeze.
    a.game.RespawnMonsters(false);  // only the dead one comes back
    EXPECT_EQ(dead->m_alive, kAliveValue);
    EXPECT_EQ(dead->m_active, 0);
    EXPECT_TRUE(dead->IsEffectRunning(kAppearSlot));
    EXPECT_EQ(chaser->m_state, kMonsterFrozen);

    a.game.SetAllMonstersDead();
    for (CCharacter* c : a.world.m_actors)
        EXPECT_EQ(c->m_alive, 0);
    // With true, every monster, dead or not, is revived and set back to chasing, which ends the
    // freeze too.
    a.game.RespawnMonsters(true);
    for (CCharacter* c : a.world.m_actors) {
        EXPECT_EQ(c->m_alive, kAliveValue);
        EXPECT_EQ(c->m_state, kMonsterChase);
    }

    // Without a world every command is a no-op.
    CGameState lone;
    lone.SetPowerMode(kPowerFreeze);
    lone.SendMonsterCommand(kMonsterKilled);
    lone.RespawnMonsters(true);
    lone.SetAllMonstersDead();
    lone.ScatterMonsters();
    lone.FlushSounds();
    EXPECT_EQ(lone.m_powerMode, kPowerFreeze);
}

TEST(GameState, ScatterSendsMonstersLeaping)
{
    // Resetting the random source makes any random choice inside the scatter the same on every
    // run.
    RandomReset();
    Arena a;
    CMonster* chaser = a.AddMonster(0, CellPoint(1, 1, kY));
    CMonster* ball = a.AddMonster(5, CellPoint(5, 1, kY));
    CMonster* lost = a.AddMonster(0, CellPoint(3, 3, kY));
    chaser->SetTarget(CellPoint(5, 3, kY));
    chaser->m_curWaypoint = 0;  // standing on waypoint 0, cell (1, 1)
    lost->m_curWaypoint = -1;   // off the graph: no next waypoint
    lost->SetTarget(D3DXVECTOR3(9000.0f, kY, 9000.0f));

    // Kind 5 is left alone again, with no respawn timer. The chaser leaps from its current
    // waypoint toward its target.
    a.game.ScatterMonsters();
    EXPECT_EQ(chaser->m_state, kMonsterLeaping);
    EXPECT_FLOAT_EQ(chaser->m_respawnTimer.GetRemaining(), 5.0f);
    EXPECT_EQ(chaser->m_jumpState, kJumpInFlight);
    EXPECT_EQ(chaser->m_alive, kAliveValue);
    EXPECT_EQ(ball->m_state, kMonsterChase);
    EXPECT_EQ(ball->m_respawnTimer.GetRemaining(), 0.0f);
    EXPECT_EQ(lost->m_state, kMonsterLeaping);
    EXPECT_EQ(lost->m_alive, 0);  // nowhere to leap to
}

TEST(GameState, ScoreQueue)
{
    // g_scoreFraction is global and carries part points between calls, so it is zeroed before the
    // first case.
    g_scoreFraction = 0.0f;
    // 300 queued: counted over the 5 s, all of it.
    {
        CGameState game;
        game.QueueScore(300.0f, 1000.0f);
        EXPECT_FLOAT_EQ(game.m_scoreToCount, 300.0f);
        EXPECT_FLOAT_EQ(game.m_timers[kTimerScore].GetRemaining(), 5.0f);
        // 160 frames are 2.5 s, half of the 5 s timer, so half of 300 is counted: 1000 + 150 =
        // 1150. 161 more frames pass 320 frames, the timer ends and the last 150 are added.
        EXPECT_EQ(CountFrames(game, 160, 1000), 1150);  // half way
        EXPECT_EQ(CountFrames(game, 161, 1150), 1300);
        EXPECT_EQ(game.m_scoreToCount, 0.0f);
        EXPECT_EQ(g_scoreFraction, 0.0f);
    }
    // A second bonus while counting: what is still owed stays owed.
    {
        CGameState game;
        game.QueueScore(300.0f, 1000.0f);
        int score = CountFrames(game, 160, 1000);  // 150 counted
        score += 10;                                // pellets eaten meanwhile
        // Queuing during a count adds to what is still owed, 150 + 100 = 250. It takes its new
        // base from the score passed in, 1150 + 10 = 1160.
        game.QueueScore(100.0f, static_cast<float>(score));
        EXPECT_FLOAT_EQ(game.m_scoreToCount, 250.0f);
        EXPECT_FLOAT_EQ(game.m_scoreAtQueue, 1160.0f);
        // 330 frames are more than 5 s, so the count finishes with all 250 on top of 1160.
        EXPECT_EQ(CountFrames(game, 330, score), 1160 + 250);
    }
    // The camera lock-out runs timer 5 twice as fast: the rest is added at the end.
    {
        CGameState game;
        game.QueueScore(500.0f, 0.0f);
        int score = 0;
        // Two advances per loop end the 5 s timer after 160 loops. The extra loops leave room for
        // the remainder to be added when it ends.
        for (int i = 0; i < 200; ++i) {
            game.AdvanceTimers(kFrame);
            game.AdvanceTimers(kFrame);
            if (game.m_scoreToCount != 0.0f)
                game.CountScore(&score);
        }
        EXPECT_EQ(score, 500);
    }
    // Timer 5 held (the bonus clock stopped at the exit): never more than queued.
    {
        CGameState game;
        game.QueueScore(200.0f, 0.0f);
        // The timer is never advanced here, so only the hand-set m_dt paces the count. 1000 frames
        // are about 15.6 s, three times the timer's length, yet the total stops at 200.
        game.m_dt = kFrame;
        int score = 0;
        for (int i = 0; i < 1000; ++i)
            game.CountScore(&score);
        EXPECT_EQ(score, 200);
    }
    // A part point left when the count is over counts as a whole one.
    {
        CGameState game;
        // Here 0.3 is still owed and a 0.3 fraction is pending at the end of a count. One call
        // rounds it up to a whole point and clears both.
        game.m_scoreToCount = 0.3f;
        g_scoreFraction = 0.3f;
        game.m_dt = kFrame;
        int score = 10;
        game.CountScore(&score);
        EXPECT_EQ(score, 11);
        EXPECT_EQ(game.m_scoreToCount, 0.0f);
        EXPECT_EQ(g_scoreFraction, 0.0f);
    }
}

TEST(GameState, PlayerSequences)
{
    CGameState game;
    game.StartPlayerSequence(kSequenceTeleport, D3DXVECTOR3(64, 32, 128));
    EXPECT_EQ(game.m_playerSequence, kSequenceTeleport);
    EXPECT_EQ(game.m_sequencePoint, D3DXVECTOR3(64, 32, 128));
    game.SetPlayerSequence(kSequenceLeave);
    EXPECT_TRUE(game.IsLeavingLevel());
    // Restore brings back the sequence that ran before leave was set, here teleport.
    game.SetPlayerSequence(kSequenceRestore);
    EXPECT_EQ(game.m_playerSequence, kSequenceTeleport);
}

TEST(GameState, SoundRequestsAreFlushedOncePerFrame)
{
    game_test::OpenAudio audio;
    // With no audio device there is no mixer to ask, so the test is skipped rather than failed.
    if (!audio.ok)
        GTEST_SKIP() << "no audio device: " << Mix_GetError();
    // One second of silence per slot.
    static std::vector<Uint8> silence(22050 * 4, 0);
    Arena a;
    // Every slot gets a chunk over the same static buffer, which outlives the arena, so any
    // requested slot can really play.
    for (SoundSlot* slot : a.world.m_sounds)
        slot->chunk = Mix_QuickLoad_RAW(silence.data(), static_cast<Uint32>(silence.size()));

    // Each slot plays on the channel of its own index, so Mix_Playing is asked with the sound ids.
    // Pellet is requested twice and life is requested then cancelled. One flush must play pellet
    // and finish, leave life and dying silent, and clear every request.
    a.game.RequestSound(kSoundPellet);
    a.game.RequestSound(kSoundPellet);
    a.game.RequestSound(kSoundFinish);
    a.game.RequestSound(kSoundLife);
    a.game.CancelSound(kSoundLife);
    a.game.FlushSounds();
    EXPECT_TRUE(Mix_Playing(kSoundPellet));
    EXPECT_TRUE(Mix_Playing(kSoundFinish));
    EXPECT_FALSE(Mix_Playing(kSoundLife));
    EXPECT_FALSE(Mix_Playing(kSoundDying));
    for (BYTE r : a.game.m_soundRequests)
        EXPECT_EQ(r, 0);
    // Stops every channel before the arena and the audio device are torn down.
    Mix_HaltChannel(-1);
}
