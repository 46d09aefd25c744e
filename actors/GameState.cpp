// Game state: states, timers, sound requests, power modes, player sequences,
// the score queue and the commands sent to every monster at once.
#include "actors/GameState.h"

#include <algorithm>

#include "actors/GameWorld.h"
#include "actors/Monster.h"
#include "world/Level.h"

// SetState compares m_levelsPlayed with this once the count has risen on entering level done; the
// first count that reaches it puts the game in state 8 in place of state 5.
int g_PlayableLevels = 60;

namespace {

constexpr float kFleeSeconds = 10.0f;
// Indexed by mode - kPowerBomb0, so bomb modes 3, 4 and 5 run timer 1 for 8, 9 and 10 s.
constexpr float kBombSeconds[3] = {8.0f, 9.0f, 10.0f};
constexpr float kFreezeSeconds = 8.0f;
// Scaled by BonusCount: a level with 10 bonuses gets 7 s on its first clock and 3.5 s
// (kClockPerBonusAgain) on each later one, each replacing the time left.
constexpr float kClockPerBonus = 0.7f;
constexpr float kClockPerBonusAgain = 0.35f;
constexpr float kScoreCountSeconds = 5.0f;
constexpr float kScatterWaitSeconds = 5.0f;
// Multiplied by the monster's m_baseSpeed to give its leap speed in ScatterMonsters.
constexpr float kLeapSpeedFactor = 3.5f;

}  // namespace

// ---- base ----

CGameStateBase::CGameStateBase()
    : m_dt(0.0f), m_state(kStateLoading), m_sequencePoint(0.0f, 0.0f, 0.0f), m_levelsPlayed(1), m_lives{0, 0},
      m_soundRequests{}, m_exitOpen(0)
{
}

CGameStateBase::~CGameStateBase() = default;

void CGameStateBase::SetTimer(float seconds, int index)
{
    m_timers[index].Start(seconds);
}

// m_dt is kept for FlushSounds, which hands it to the world's sound-effect update.
void CGameStateBase::AdvanceTimers(float dt)
{
    m_dt = dt;
    for (CCountdown& timer : m_timers)
        timer.Advance(dt);
}

void CGameStateBase::AdvanceTimer(float dt, int index)
{
    m_timers[index].Advance(dt);
}

void CGameStateBase::RequestSound(unsigned char slot)
{
    m_soundRequests[slot] = 1;
}

void CGameStateBase::CancelSound(unsigned char slot)
{
    m_soundRequests[slot] = 0;
}

// Starting a timer with 0 leaves it with nothing remaining, so every timer stops running.
void CGameStateBase::ResetTimers()
{
    for (CCountdown& timer : m_timers)
        timer.Start(0.0f);
}

// ---- game state ----

CGameState::CGameState()
    : m_powerMode(kPowerNormal), m_playerSequence(kSequenceNone), m_previousSequence(kSequenceNone),
      m_pWorld(nullptr), m_monsterSpeedFactor(1.0f), m_scoreToCount(0.0f), m_scoreAtQueue(0.0f), m_bonusLevel(0),
      m_scoreCounted(0.0f)
{
    // m_pWorld is still null here, so the chase command reaches no monster; only timer 1 is set to
    // 0.
    SetPowerMode(kPowerNormal);
}

CGameState::~CGameState() = default;

void CGameState::SetState(int state)
{
    // Name entry ignores every request except loading.
    if (m_state == kStateNameEntry && state != kStateLoading)
        return;
    // The count rises only on the transition into state 5, so a repeated SetState(5) counts once.
    if (state == kStateLevelDone && m_state != kStateLevelDone) {
        ++m_levelsPlayed;
        if (m_levelsPlayed >= g_PlayableLevels) {
            // Returns before the switch, so state 8 does nothing else on entry.
            m_state = kStateAllLevelsDone;
            return;
        }
    }
    m_state = state;
    switch (state) {
    case kStateMenus:
        m_exitOpen = 0;
        SetPlayerSequence(kSequenceNone);
        break;
    case kStateLoading:
        m_scoreToCount = 0.0f;
        m_scoreCounted = 0.0f;
        m_exitOpen = 0;
        SetPlayerSequence(kSequenceNone);
        SetPowerMode(kPowerNormal);
        ResetTimers();
        std::fill(std::begin(m_soundRequests), std::end(m_soundRequests), 0);
        break;
    case kStateGetReady:
    case kStateTutorial:
        m_exitOpen = 0;
        break;
    default:
        break;
    }
}

int CGameState::GetTimer(int index) const
{
    // Truncates, so 2.9 s left reads as 2.
    return static_cast<int>(m_timers[index].GetRemaining());
}

void CGameState::SetMonsterSpeedFactor(int /*option*/)
{
    m_monsterSpeedFactor = 1.0f;
}

int CGameState::BonusCount() const
{
    if (!m_pWorld || !m_pWorld->m_pLevel)
        return 0;
    // A negative bonus count gives 0, so the clock then starts with 0 s.
    return std::max(0, m_pWorld->m_pLevel->m_bonusCount);
}

void CGameState::SetPowerMode(int mode)
{
    // A bomb's aftermath and the bonus clock give way only to a level start.
    if ((m_powerMode == kPowerBomb || m_powerMode == kPowerBonusClock) && mode != kPowerNormal &&
        mode != kPowerBonusClock)
        return;
    // A second clock only restarts timer 1 with the shorter per-bonus time; a clock entered from
    // mode 2 passes the guard above and gets the full 0.7 s per bonus.
    if (mode == kPowerBonusClock && m_powerMode == kPowerBonusClock) {
        SetTimer(kClockPerBonusAgain * static_cast<float>(BonusCount()), kTimerPowerMode);
        return;
    }
    // Stored before the switch; the bomb cases overwrite it with 2 so the guard above holds until
    // a level start.
    m_powerMode = mode;
    switch (mode) {
    case kPowerFlee:
        SetTimer(kFleeSeconds, kTimerPowerMode);
        SendMonsterCommand(kMonsterFlee);
        break;
    case kPowerBomb0:
    case kPowerBomb1:
    case kPowerBomb2:
        SetTimer(kBombSeconds[mode - kPowerBomb0], kTimerPowerMode);
        SendMonsterCommand(kMonsterKilled);
        m_powerMode = kPowerBomb;
        break;
    case kPowerFreeze:
        SetTimer(kFreezeSeconds, kTimerPowerMode);
        FreezeMonsters(kFreezeSeconds);
        break;
    case kPowerBonusClock:
        SetTimer(kClockPerBonus * static_cast<float>(BonusCount()), kTimerPowerMode);
        break;
    default:
        // Mode 0, and any value not listed, stops timer 1 and sends every monster back to chasing.
        SetTimer(0.0f, kTimerPowerMode);
        SendMonsterCommand(kMonsterChase);
        break;
    }
}

void CGameState::SetPlayerSequence(int sequence)
{
    // The previous sequence is left unchanged, so a second restore gives the same sequence again.
    if (sequence == kSequenceRestore) {
        m_playerSequence = m_previousSequence;
        return;
    }
    m_previousSequence = m_playerSequence;
    m_playerSequence = sequence;
}

void CGameState::StartPlayerSequence(int sequence, const D3DXVECTOR3& point)
{
    m_sequencePoint = point;
    SetPlayerSequence(sequence);
}

void CGameState::QueueScore(float points, float currentScore)
{
    // What is still owed: the queue less what has been counted of it.
    if (m_timers[kTimerScore].GetRemaining() > 0.0f)
        m_scoreToCount = std::max(0.0f, m_scoreToCount - m_scoreCounted) + points;
    else
        m_scoreToCount = points;
    // Example: 100 points queued, 40 counted while timer 5 runs, then 50 queued gives 60 + 50 =
    // 110 owed; counted restarts from 0 because the owed part is already inside the new total.
    m_scoreCounted = 0.0f;
    m_scoreAtQueue = currentScore;
    // Each queue restarts the full 5 s, so the whole amount owed is counted over a fresh period.
    SetTimer(kScoreCountSeconds, kTimerScore);
}

// ---- monster commands ----

void CGameState::SendMonsterCommand(const int& state)
{
    if (!m_pWorld)
        return;
    // Every command loop moves the world's one actor cursor, so none may run inside another walk
    // over the actors.
    for (m_pWorld->FirstActor(); m_pWorld->HasActor(); m_pWorld->NextActor()) {
        CMonster* m = static_cast<CMonster*>(m_pWorld->CurrentActor());
        if (m->m_alive > 0 && !MonsterTraitsOf(m->m_kind).spikedBall)
            m->SetState(state);
    }
}

void CGameState::FreezeMonsters(const float& seconds)
{
    if (!m_pWorld)
        return;
    for (m_pWorld->FirstActor(); m_pWorld->HasActor(); m_pWorld->NextActor()) {
        CMonster* m = static_cast<CMonster*>(m_pWorld->CurrentActor());
        // The spiked ball is frozen as well; an inactive monster is skipped.
        if (m->m_alive > 0 && m->m_active == 1)
            m->Freeze(seconds);
    }
}

void CGameState::RespawnMonsters(bool all)
{
    if (!m_pWorld)
        return;
    for (m_pWorld->FirstActor(); m_pWorld->HasActor(); m_pWorld->NextActor()) {
        CMonster* m = static_cast<CMonster*>(m_pWorld->CurrentActor());
        if (all || m->m_alive <= 0)
            m->Respawn();
    }
}

void CGameState::SetAllMonstersDead()
{
    if (!m_pWorld)
        return;
    // Only m_alive is cleared; the monster's state is left as it is.
    for (m_pWorld->FirstActor(); m_pWorld->HasActor(); m_pWorld->NextActor())
        m_pWorld->CurrentActor()->m_alive = 0;
}

void CGameState::ScatterMonsters()
{
    if (!m_pWorld)
        return;
    for (m_pWorld->FirstActor(); m_pWorld->HasActor(); m_pWorld->NextActor()) {
        CMonster* m = static_cast<CMonster*>(m_pWorld->CurrentActor());
        if (MonsterTraitsOf(m->m_kind).spikedBall)
            continue;
        const int w = m->NextWaypointToTarget();
        m->SetState(kMonsterLeaping);
        m->m_respawnTimer.Start(kScatterWaitSeconds);
        const CLevel* level = m->m_pLevel;
        // With no waypoint towards its target, or no level, the monster dies in place; it still
        // keeps the leaping state and the 5 s respawn timer.
        if (w < 0 || !level || w >= level->m_waypointCount)
            m->m_alive = 0;
        else
            m->LeapTo(level->m_pWaypoints[w].position, kLeapSpeedFactor * m->m_baseSpeed);
        // Played directly, once per scattered monster, not through the sound requests.
        m_pWorld->PlaySoundEffect(kSoundJump);
    }
}

void CGameState::FlushSounds()
{
    if (!m_pWorld)
        return;
    for (int slot = 0; slot < kSoundRequestCount; ++slot) {
        if (!m_soundRequests[slot])
            continue;
        m_pWorld->PlaySoundEffect(static_cast<unsigned char>(slot));
        // Cleared once played, so each requested slot plays at most once per flush.
        m_soundRequests[slot] = 0;
    }
    m_pWorld->UpdateSoundEffects(m_dt);
}
