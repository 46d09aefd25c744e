// The rules update: timers, sounds, the level-end check, power-mode expiry,
// then every monster by its state with its contacts with the player.
#include <algorithm>
#include <cmath>

#include "actors/GameState.h"
#include "actors/GameWorld.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "models/ParticleSystem.h"
#include "world/Item.h"
#include "world/Level.h"

// Fraction of a point that CountScore has counted but not yet added to a score. It is kept between
// calls so small per-frame shares add up to whole points, and it is reset to zero when a count
// ends.
float g_scoreFraction = 0.0f;

namespace {

constexpr float kKickRadius = 0.65f;       // protected player, frozen monster, fleeing monster
// The leap speed is this multiple of the monster's base speed. For example, a base speed of 100
// gives a leap at 350.
constexpr float kLeapSpeedFactor = 3.5f;
// Dying time passed to Kill when a fleeing monster touches the player; every other kill in this
// file passes 0.
constexpr float kFleeDyingSeconds = 0.9f;
// Points the player gains when a kicked monster lands or a fleeing monster is touched.
constexpr int kKillPoints = 4;
// CountScore spreads the score to count over these seconds. For example, 100 points at an m_dt of
// 0.02 adds 100 / 5 * 0.02 = 0.4 per frame.
constexpr float kScoreCountSeconds = 5.0f;
// Float noise left when the owed rest is added at the end of the count.
constexpr float kScoreRoundSlack = 0.01f;

// True when the slot holds no effect or its effect has finished, so an absent effect never holds
// up a sequence that waits on it.
bool EffectFinished(const CCharacter& c, int slot)
{
    const CParticleSystem* effect = c.m_effects[slot];
    return !effect || effect->IsFinished();
}

// A countdown runs only while strictly positive time remains; exactly zero counts as expired.
bool Running(const CCountdown& timer)
{
    return timer.GetRemaining() > 0.0f;
}

}  // namespace

// Null without a world or when i is not below the player count. The cast treats each player entry
// as a CPlayer.
CPlayer* CGameState::Player(unsigned char i) const
{
    if (!m_pWorld || i >= m_pWorld->m_playerCount)
        return nullptr;
    return static_cast<CPlayer*>(m_pWorld->m_players[i]);
}

// Returns true when the rules stop for this frame: either there is no world or the level-end check
// reports an ending. The timers advance first, so the end check and the power-mode expiry read
// this frame's remaining times; monsters are updated only when the level goes on.
bool CGameState::Update(float dt)
{
    if (!m_pWorld)
        return true;
    // The bonus clock stops once the level has ended.
    if (m_powerMode == kPowerBonusClock && m_exitOpen == 1)
        m_dt = dt;
    else
        AdvanceTimers(dt);
    FlushSounds();
    if (CheckLevelEnd(0))
        return true;
    UpdatePowerMode();
    // Player 0 may be null; the contact tests below then skip, and ChaseStep and FleeStep return
    // early.
    CPlayer* player = Player(0);
    // This loop holds the world's single actor cursor, so nothing called for a monster may walk
    // the actor list with that cursor.
    for (m_pWorld->FirstActor(); m_pWorld->HasActor(); m_pWorld->NextActor())
        UpdateMonster(static_cast<CMonster*>(m_pWorld->CurrentActor()), player, dt);
    return false;
}

// Returns true only when the monster really is leaping afterwards, so callers play the kick sounds
// only for a started leap.
bool CGameState::KickMonster(CMonster* m, const CPlayer* player)
{
    // Dead, dying or already leaping monsters are left alone.
    if (m->m_alive <= 0 || m->m_state == kMonsterKilled || m->m_state == kMonsterLeaping ||
        m->m_state == kMonsterWaiting)
        return false;
    m->SetState(kMonsterLeaping);
    // SetState can leave the state unchanged; re-reading it keeps a refused change from starting a
    // leap.
    if (m->m_state != kMonsterLeaping)
        return false;
    m->LeapAwayFrom(player->m_position, kLeapSpeedFactor * m->m_baseSpeed);
    return true;
}

// Each frame applies the common motion first, then the dead-monster handling, then the
// protected-player kick, then the step of the monster's state.
void CGameState::UpdateMonster(CMonster* m, CPlayer* player, float dt)
{
    CLevel* level = m_pWorld->m_pLevel;
    // Copied before the fall step, so the exit pickup for a dead monster uses where it stood at
    // the start of the frame.
    const D3DXVECTOR3 position = m->m_position;

    // The turn rate grows with base speed: a base speed of 64 turns at 1.0, and 128 turns at 2.0.
    m->TurnTowardsYaw(dt, 2.0f * m->m_baseSpeed / 128.0f);
    m->AdvanceRouteTimer(dt);
    // A leaping monster skips the fall update; UpdateLeap alone moves it.
    if (m->m_state != kMonsterLeaping)
        m->UpdateFall(dt, 1.0f);
    // A set contact flag kills the monster before the state switch, so the killed case already
    // runs this frame.
    if (m->IsContactFlagSet())
        m->SetState(kMonsterKilled);

    // During a leave sequence, a dead monster's respawn delay still runs, and when it elapses the
    // exit items near its start position are taken. In flee mode or a leave, a dead monster stops
    // here and skips kicks and state steps.
    if (m->m_alive <= 0) {
        if (m_playerSequence == kSequenceLeave && m->UpdateRespawnDelay(dt) && level)
            level->TakeItemsNear(position, kItemExit, 0);
        if (m_powerMode == kPowerFlee || m_playerSequence == kSequenceLeave)
            return;
    }

    // A protected player kicks a monster of any state within reach; KickMonster decides which
    // states may leap.
    if (player && player->m_protected && m->IsTouching(*player, kKickRadius)) {
        if (KickMonster(m, player))
            m_pWorld->PlaySoundEffect(kSoundJump);
    }

    switch (m->m_state) {
    case kMonsterChase:
        // While the appear effect still runs, the monster is unfrozen and counted alive.
        if (m->IsEffectRunning(kAppearSlot)) {
            m->Unfreeze();
            m->m_alive = kAliveValue;
        }
        ChaseStep(m);
        break;
    case kMonsterFlee:
        if (m->IsEffectRunning(kAppearSlot)) {
            m->Unfreeze();
            m->m_alive = kAliveValue;
        }
        // Kinds whose traits do not flee keep chasing in the flee state, and ChaseStep puts them
        // back into chase.
        if (!MonsterTraitsOf(m->m_kind).flees)
            ChaseStep(m);
        else
            FleeStep(m);
        break;
    case kMonsterKilled:
        m->UpdateDying(dt);
        // The respawn delay counts only while the exit is closed, the monster is dead and no bomb
        // is active. Until the delay elapses the monster stands still, and its previous moving
        // flag is kept in m_prevMoving.
        if (m_exitOpen == 0 && m->m_alive <= 0 && m_powerMode != kPowerBomb) {
            if (!m->UpdateRespawnDelay(dt)) {
                m->m_prevMoving = m->m_moving;
                m->m_moving = 0;
            } else if (!(m_powerMode == kPowerFlee && m_playerSequence == kSequenceLeave)) {
                m->Respawn();
            }
        }
        break;
    case kMonsterFrozen:
        // Once UpdateFreeze reports true the monster chases again. Until then it is pushed out of
        // overlaps, and a frozen monster that is not a spiked ball is kicked when it touches the
        // player.
        if (m->UpdateFreeze(dt)) {
            m->SetState(kMonsterChase);
        } else {
            m->ResolveCollision();
            if (player && !MonsterTraitsOf(m->m_kind).spikedBall && m->IsTouching(*player, kKickRadius) &&
                KickMonster(m, player)) {
                m_pWorld->PlaySoundEffect(kSoundGobble);
                m_pWorld->PlaySoundEffect(kSoundJump);
            }
        }
        break;
    case kMonsterLeaping:
        // The leap runs until the landed jump state. On landing the monster dies at once, is
        // deactivated and waits, the player gains 4 points, and a monster marked to drop a bonus
        // spawns one at the landing spot.
        if (m->m_jumpState != kJumpLanded) {
            m->UpdateLeap(dt);
        } else {
            m->Kill(0.0f);
            m->m_active = 0;
            m->SetState(kMonsterWaiting);
            if (player)
                player->m_score += kKillPoints;
            if (m->m_dropsBonus) {
                // The cast treats this world as a CMazeWorld to reach its random-bonus table.
                CMazeWorld* maze = static_cast<CMazeWorld*>(m_pWorld);
                m_pWorld->SpawnRandomBonus(m->m_position, maze->m_itemTypeTable);
            }
        }
        break;
    case kMonsterWaiting:
        m->UpdateDying(dt);
        // Once the delay elapses, exit items near the monster's current position are taken. It
        // respawns only when no bomb or freeze is active, no leave runs and the exit is closed.
        if (m->m_alive <= 0 && m->UpdateRespawnDelay(dt)) {
            if (level)
                level->TakeItemsNear(m->m_position, kItemExit, 0);
            if (!(m_powerMode == kPowerBomb || m_powerMode == kPowerFreeze || m_playerSequence == kSequenceLeave ||
                  m_exitOpen == 1))
                m->Respawn();
        }
        break;
    default:
        break;
    }
}

// Moves a living monster toward player 0's chase point, settles a collision with another actor,
// and takes a life when it catches the player.
void CGameState::ChaseStep(CMonster* m)
{
    if (m->m_alive <= 0)
        return;
    CPlayer* player = Player(0);
    if (!player)
        return;
    // Chase is set even when called from the flee case, and the flee tint is switched off.
    m->SetState(kMonsterChase);
    m->m_tintOn = 0;
    m->m_prevMoving = m->m_moving;
    m->m_moving = 1;

    const D3DXVECTOR3 before = m->m_position;
    // The second argument is true while the player is off the ground (jump state not landed).
    m->ComputeMove(player->m_chasePoint, player->m_jumpState != kJumpLanded);

    // The step uses the game state's m_dt rather than the dt of UpdateMonster. For example, a base
    // speed of 120 and an m_dt of 0.02 give a step of 2.4.
    const float step = m->m_baseSpeed * m_dt;
    m->m_speedFactor = 1.0f;
    // A spiked ball steps back and turns round, and a monster that runs into a spiked ball dies. A
    // higher-priority monster speeds up by 1.5; at equal or lower priority it sidesteps by one
    // step and goes half speed when the other is moving.
    if (CCharacter* found = m_pWorld->FindCollidingActor(m)) {
        const CMonster* other = static_cast<const CMonster*>(found);
        if (MonsterTraitsOf(m->m_kind).spikedBall) {
            m->SetPosition(before.x, before.y, before.z);
            m->TurnBack();
        } else if (MonsterTraitsOf(other->m_kind).spikedBall) {
            m->Kill(0.0f);
        } else if (m->m_priority > other->m_priority) {
            m->m_speedFactor = 1.5f;
        } else {
            if (other->m_moving == 1)
                m->m_speedFactor = 0.5f;
            m->SidestepTarget(step);
        }
    }
    // A negative step keeps the previous speed.
    if (step >= 0.0f)
        m->m_speed = step;

    // Catching the player.
    const float reach = MonsterTraitsOf(m->m_kind).catchRadius;
    if (m->m_active == 1 && !m->IsEffectRunning(kAppearSlot) && m_playerSequence != kSequenceTeleport &&
        m_playerSequence != kSequenceLeave && !player->IsEffectRunning(kAppearSlot) &&
        m->IsTouching(*player, reach)) {
        // While m_caught stays set, further contacts take no more lives, and lives never drop
        // below zero here.
        if (player->m_caught == 0 && player->m_lives > 0) {
            --player->m_lives;
            player->m_caught = 1;
        }
    }
}

void CGameState::FleeStep(CMonster* m)
{
    CPlayer* player = Player(0);
    if (!player)
        return;
    // The tint follows the power-mode timer's progress. The speed is set before ComputeMove, which
    // aims at the player's position rather than the chase point.
    m->SetState(kMonsterFlee);
    m->SetFleeTint(m_timers[kTimerPowerMode].GetProgress());
    const float step = m->m_baseSpeed * m_dt;
    if (step >= 0.0f)
        m->m_speed = step;
    m->ComputeMove(player->m_position, player->m_jumpState != kJumpLanded);
    // A touching fleeing monster gives 4 points and dies over 0.9 seconds.
    if (m->IsTouching(*player, kKickRadius)) {
        player->m_score += kKillPoints;
        m->Kill(kFleeDyingSeconds);
    }
}

void CGameState::UpdatePowerMode()
{
    // Each mode acts only after its timer runs out, except flee, which re-sends the flee command
    // every frame while the timer runs.
    const bool running = Running(m_timers[kTimerPowerMode]);
    switch (m_powerMode) {
    case kPowerBomb:
        if (!running) {
            // All monsters are made dead before the return to normal mode, so RespawnMonsters
            // starts them all afresh.
            SetAllMonstersDead();
            SetPowerMode(kPowerNormal);
            RespawnMonsters(false);
        }
        break;
    case kPowerFreeze:
        if (!running)
            SetPowerMode(kPowerNormal);
        break;
    case kPowerFlee:
        if (!running)
            SetPowerMode(kPowerNormal);
        else
            SendMonsterCommand(kMonsterFlee);
        break;
    default:
        break;
    }
}

// True when the frame must stop: player i is missing, a catch ends a life or the game, or the
// state is level done, splash or all levels done. Along the way the player's shots are updated and
// its lives copied.
bool CGameState::CheckLevelEnd(unsigned char i)
{
    CPlayer* player = Player(i);
    if (!player)
        return true;
    player->UpdateShots(&m_pWorld->m_actors);

    bool caught = player->m_caught != 0;
    // Only the first two players have a lives copy.
    if (i < 2)
        m_lives[i] = player->m_lives;
    // Leaving the level, a danger surface costs nothing.
    if (player->IsContactFlagSet() && !IsLeavingLevel()) {
        if (player->m_caught == 0 && player->m_lives > 0) {
            --player->m_lives;
            player->m_caught = 1;
        }
        caught = true;
    }
    player->CheckSlideGround();

    // A player caught in the frame it took the exit still finishes the level,
    // unless no life is left.
    if (caught && (!IsLeavingLevel() || player->m_lives == 0)) {
        // No lives left means game over; otherwise a life is lost. The explosion and the dying
        // sound happen only for an active player.
        SetState(player->m_lives == 0 ? kStateGameOver : kStateLifeLost);
        if (player->m_active == 1) {
            player->StartExplodeEffect();
            RequestSound(kSoundDying);
        }
        return true;
    }

    CLevel* level = m_pWorld->m_pLevel;
    // The exit opens only once; m_exitOpen 1 skips all of this.
    if (level && m_exitOpen == 0) {
        if (m_powerMode == kPowerBonusClock) {
            // A bonus clock below 1 ends the level: a leave sequence starts from the origin, the
            // level is done and every item is removed.
            if (GetTimer(kTimerPowerMode) < 1) {
                StartPlayerSequence(kSequenceLeave, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
                SetState(kStateLevelDone);
                m_exitOpen = 1;
                level->TakeAllItems();
            } else if (level->m_pelletsLeft == 0) {
                m_pWorld->SpawnStartItem();
                if (level->m_waypointCount > 0 && level->m_pWaypoints)
                    m_pWorld->SpawnBonus(level->m_pWaypoints[0].position + D3DXVECTOR3(0.0f, 64.0f, 0.0f),
                                         kItemDiamond);
                m_exitOpen = 1;
                RequestSound(kSoundFinish);
            }
        } else if (level->m_pelletsLeft == 0) {
            m_pWorld->SpawnStartItem();
            RequestSound(kSoundFinish);
            m_exitOpen = 1;
            ScatterMonsters();
            static_cast<CMazeWorld*>(m_pWorld)->SetItemTypeTable(g_RandomBonusesLate);
        }
    }

    // Teleport: once the explosion has finished, the player appears at the sequence point and ends
    // the sequence as soon as the appear effect is over or none was started.
    if (m_playerSequence == kSequenceTeleport) {
        if (!player->IsEffectRunning(kAppearSlot)) {
            player->StartExplodeEffect();
            if (EffectFinished(*player, kExplodeSlot)) {
                player->StartAppearEffect();
                player->SetPosition(m_sequencePoint.x, m_sequencePoint.y, m_sequencePoint.z);
                // Without an appear effect there is nothing to wait for.
                if (!player->IsEffectRunning(kAppearSlot)) {
                    player->m_active = 1;
                    SetPlayerSequence(kSequenceNone);
                }
            }
        } else if (EffectFinished(*player, kAppearSlot)) {
            player->m_active = 1;
            SetPlayerSequence(kSequenceNone);
        }
    } else if (m_playerSequence == kSequenceLeave) {
        if (!EffectFinished(*player, kExplodeSlot))
            player->StartExplodeEffect();
    }

    return m_state == kStateLevelDone || m_state == kStateSplash || m_state == kStateAllLevelsDone;
}

// Pays out m_scoreToCount over five seconds of the timer. Whatever is still owed when the timer
// stops is added in one go.
void CGameState::CountScore(int* score)
{
    if (!Running(m_timers[kTimerScore])) {
        // The count is over: what is owed is added now, a part point as a whole one.
        float owed = g_scoreFraction + std::max(0.0f, m_scoreToCount - m_scoreCounted);
        if (owed > kScoreRoundSlack)
            *score += static_cast<int>(std::ceil(owed - kScoreRoundSlack));
        m_scoreToCount = 0.0f;
        m_scoreCounted = 0.0f;
        g_scoreFraction = 0.0f;
        return;
    }
    float share = m_scoreToCount / kScoreCountSeconds * m_dt;
    // The share is capped at what is still uncounted, so the total paid never exceeds
    // m_scoreToCount.
    share = std::min(share, std::max(0.0f, m_scoreToCount - m_scoreCounted));
    m_scoreCounted += share;
    g_scoreFraction += share;
    // Whole points move into the score, so the fraction stays below 1 between frames.
    while (g_scoreFraction >= 1.0f) {
        ++*score;
        g_scoreFraction -= 1.0f;
    }
}

void CGameState::FirePlayerShot(const float* dt)
{
    // Only player 0 fires; without a player nothing happens.
    if (CPlayer* player = Player(0))
        player->Fire(dt);
}
