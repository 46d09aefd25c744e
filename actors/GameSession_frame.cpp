// The frame of the game session: steering, the update in its fixed order,
// and the counters that follow the game's key transitions.
#include "actors/GameSession.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"

namespace {

constexpr float kCameraDistance = 3.5f;
constexpr float kCameraPitch = 15.0f;
constexpr float kNoShotsSeconds = 5.0f;
constexpr float kSettleTimeDivisor = 10.0f;  // get-ready: a tenth of the time rate and of gravity
constexpr float kSettleGravity = 0.1f;

}  // namespace

bool CGameSession::Steer(float dt, const SessionSteering& steering)
{
    if (!m_state)
        return false;
    // Camera mode: a change locks further changes out for 0.7 s of timer 0,
    // which runs at twice the rate meanwhile (the rules advance it too).
    if (m_state->m_timers[kTimerCameraLock].remaining > 0.0f) {
        m_state->AdvanceTimers(dt);
    } else if (steering.cameraMode >= 0 && steering.cameraMode != m_cameraMode) {
        m_state->SetTimer(kCameraLockSeconds, kTimerCameraLock);
        m_cameraMode = steering.cameraMode;
    }

    CPlayer* player = Player();
    if (!player || player->m_jumpState != kJumpLanded)
        return false;
    for (int i = 0; i < steering.headingCount && i < kMaxHeadingCommands; ++i) {
        player->m_wantedHeading = steering.headings[i];
        player->m_moveRequestedBefore = player->m_moveRequested;
        player->m_moveRequested = 1;
    }
    if (steering.jump && player->StartJump())
        m_world->PlaySoundEffect(kSoundJump);
    return true;
}

SessionFrameReport CGameSession::Update(float dt, bool shoot)
{
    SessionFrameReport report;
    CPlayer* player = Player();
    if (!player || !m_state)
        return report;
    player->m_pLevel = m_world->m_pLevel;
    m_world->m_pActiveCamera = &player->m_camera;  // the one every draw pass views through
    const int state = m_state->m_state;

    // Get ready and tutorial page: the world stands still; the player settles
    // at a tenth of the time rate and gravity, and the camera follows.
    if (state == kStateGetReady || state == kStateTutorial) {
        if (!player->HasTargetCell()) {
            player->UpdateFall(dt / kSettleTimeDivisor, kSettleGravity);
            player->ResolveCollision();
            player->SnapToWaypoint(player->m_position);
        }
        player->PlaceCamera(m_cameraMode, kCameraDistance, kCameraPitch);
        return report;
    }
    report.worldUpdated = true;

    // The world (monsters only in play), then the brush entities and projectiles.
    m_world->Update(dt, state == kStatePlaying);
    m_world->UpdateLevelEntities(dt);

    // The player, unless caught: its fall, then its walk (with the items it
    // reaches) or its flight.
    if (!player->m_caught) {
        if (!player->HasTargetCell()) {
            player->UpdateFall(dt, 1.0f);
            player->SnapToWaypoint(player->m_position);
        }
        if (player->m_jumpState == kJumpLanded)
            player->UpdateWalking(dt, m_state);
        else
            player->UpdateAirborne(dt, m_state);
        report.playerMoved = true;
        report.firstMonsterFrozen = !m_world->m_actors.empty() && m_world->m_actors.front()->m_state == kMonsterFrozen;
        report.lastItemType = player->m_lastItemType;
    }

    // The rules; their flush plays what was requested up to here.
    for (int i = 0; i < kSoundRequestCount; ++i)
        if (m_state->m_soundRequests[i])
            report.soundsPlayed |= 1u << i;
    report.levelOver = m_state->Update(dt);

    if (m_score)
        *m_score = player->m_score;

    if (shoot) {
        if (player->m_shotCount > 0)
            m_state->RequestSound(kSoundShoot);
        m_state->FirePlayerShot(&dt);
    }

    player->PlaceCamera(m_cameraMode, kCameraDistance, kCameraPitch);
    return report;
}

void CGameSession::UpdateCounters()
{
    UpdateShotsWarning();
    CountQueuedScore();
}

void CGameSession::UpdateShotsWarning()
{
    if (!m_state)
        return;
    const CPlayer* player = Player();
    const int shots = player ? player->m_shotCount : 0;
    if (shots > 0) {
        m_noShotsShown = false;
    } else if (shots == 0 && !m_noShotsShown) {
        m_noShotsShown = true;
        m_state->SetTimer(kNoShotsSeconds, kTimerNoShots);
    }
}

void CGameSession::CountQueuedScore()
{
    if (!m_state)
        return;
    if (m_state->m_state == kStatePlaying && m_state->m_scoreToCount != 0.0f && m_score) {
        m_state->CountScore(m_score);
        if (CPlayer* p = Player())
            p->m_score = *m_score;
    }
}

SessionFrameReport CGameSession::Frame(float dt, const SessionSteering& steering, bool shoot, bool proceed)
{
    SessionFrameReport report;
    if (!m_state)
        return report;
    const int state = m_state->m_state;
    // Jump and shoot are commands of play only.
    if (state == kStatePlaying)
        Steer(dt, steering);
    if ((state >= kStateGetReady && state <= kStateAllLevelsDone) || state == kStateNameEntry ||
        state == kStateTutorial)
        report = Update(dt, state == kStatePlaying && shoot);
    // Level done or life lost: a key starts the next level or this one again, and play goes on.
    if ((state == kStateLevelDone || state == kStateLifeLost) && proceed) {
        const LevelStartResult start = StartLevel(state == kStateLevelDone);
        if (start.loaded) {
            report.levelStarted = start.levelNumber;
            EnterPlay(false);
        }
    }
    const int now = m_state->m_state;
    if (now >= kStateGetReady && now <= kStateTutorial)
        UpdateCounters();
    return report;
}
