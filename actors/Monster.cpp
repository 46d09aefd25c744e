// Maze monsters: lifecycle, state precedence, moves by kind, freezing, dying and leaps.
#include "actors/Monster.h"

#include <cmath>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "models/ParticleSystem.h"
#include "world/Level.h"

namespace {

// Probe height written by every Reset.
constexpr float kProbeFraction = 0.35f;
constexpr float kShotFreezeSeconds = 5.0f;
constexpr float kShotDyingSeconds = 0.9f;
// Inner radius handed to PickWaypointAround by LeapAwayFrom.
constexpr float kLeapRing = 128.0f;

// Kinds: 0 route chase and flight; 1-5 roam whatever their state (1 never
// flees nor is hurt by shots; 5 the spiked ball, roaming without turning);
// 6 and 7 charge, and roam between charges and in flight.
const MonsterTraits kTraits[kMonsterKindCount] = {
    // roam        turns  charges chargeRoam  fleeRoam    flees  shots  spiked page  way  catch
    {kNoRoaming,   true,  false,  kNoRoaming, kNoRoaming, true,  true,  false, true, 100, 0.45f},
    {2,            true,  false,  kNoRoaming, kNoRoaming, false, false, false, true, 20,  0.45f},
    {1,            true,  false,  kNoRoaming, kNoRoaming, true,  true,  false, true, 10,  0.45f},
    {3,            true,  false,  kNoRoaming, kNoRoaming, true,  true,  false, true, 0,   0.45f},
    {4,            true,  false,  kNoRoaming, kNoRoaming, true,  true,  false, true, 0,   0.45f},
    {4,            false, false,  kNoRoaming, kNoRoaming, false, false, true,  false, 0,  0.7f},
    {kNoRoaming,   true,  true,   0,          0,          true,  true,  false, true, 0,   0.45f},
    {kNoRoaming,   true,  true,   6,          3,          true,  true,  false, true, 0,   0.45f},
};

}  // namespace

// An out-of-range kind becomes 0. The base speed is stored without its sign, and a negative speed
// sets m_turnLeft; for example, speed -80 gives base speed 80 with m_turnLeft 1.
CMonster::CMonster(int kind, CLevel* level, WORD modelCount, const D3DXVECTOR3& startPosition, const float& startYaw,
                   const float& speed)
    : CAiCharacter(level, modelCount, startPosition.x, startPosition.y, startPosition.z),
      m_kind(kind >= 0 && kind < kMonsterKindCount ? kind : 0), m_startPosition(startPosition),
      m_startYaw(startYaw), m_baseSpeed(std::fabs(speed)), m_routeReset(1), m_dropsBonus(1)
{
    SetState(kMonsterChase);
    m_routeReset = 1;
    m_turnLeft = speed < 0.0f ? 1 : 0;
    // Reset forces the chase state whatever SetState accepted above.
    Reset(level);
}

void CMonster::Reset(CLevel* level)
{
    m_routeRetry.Start(0.0f);
    CCharacter::Reset();
    m_pLevel = level;
    m_tintOn = 0;
    m_alive = kAliveValue;
    // The state is assigned directly rather than through SetState, whose rules would refuse to
    // leave the killed state. The model is flagged only when the state actually changes.
    if (m_state != kMonsterChase) {
        m_state = kMonsterChase;
        m_modelChanged = 1;
    }
    m_freezeTimer.Start(0.0f);
    m_respawnTimer.Start(0.0f);
    ReturnToStart();
    m_active = 0;
    m_speed = m_baseSpeed;
    m_volume.probeHeight = kProbeFraction;
    m_dropsBonus = 1;
}

// Forgets all three waypoints and marks the route for re-planning. It then places the monster at
// its start point and start yaw, with the compass taken from that yaw.
void CMonster::ReturnToStart()
{
    m_routeReset = 1;
    m_curWaypoint = -1;
    m_nextWaypoint = -1;
    m_prevWaypoint = -1;
    SetPosition(m_startPosition.x, m_startPosition.y, m_startPosition.z);
    SetYaw(m_startYaw, true);
    m_compass = AngleToDirection(m_startYaw);
}

// Reset already restores the speed and clears m_active; both are written again after the appear
// effect starts.
void CMonster::Respawn()
{
    Reset(m_pLevel);
    m_speed = m_baseSpeed;
    StartAppearEffect();
    m_active = 0;
}

const MonsterTraits& MonsterTraitsOf(int kind)
{
    // Out-of-range kinds read row 0.
    return kTraits[PlayedMonsterKind(kind)];
}

// Roaming kinds ignore both state and target. For the rest, chase or flee selects the move, and
// any other state yields a zero move. For example, kind 7 while fleeing steps with
// StepAlongWaypoints(3, true).
D3DXVECTOR3 CMonster::ComputeMove(const D3DXVECTOR3& target, bool stopAtTarget)
{
    const MonsterTraits& traits = MonsterTraitsOf(m_kind);
    if (traits.roamMode != kNoRoaming)
        return StepAlongWaypoints(traits.roamMode, traits.turns);

    // A pending route reset clears the current and previous waypoints once, leaving m_nextWaypoint
    // as it is.
    if (m_routeReset) {
        m_curWaypoint = -1;
        m_prevWaypoint = -1;
        m_routeReset = 0;
    }
    if (m_state == kMonsterChase) {
        if (traits.charges)
            return ChaseWhenAligned(target, traits.chargeRoamMode);
        return ChaseTarget(target, stopAtTarget);
    }
    if (m_state == kMonsterFlee) {
        if (traits.fleeRoamMode != kNoRoaming)
            return StepAlongWaypoints(traits.fleeRoamMode, true);
        return Flee(target);
    }
    return g_vZero;
}

// The rules are checked in this order. Killed is final. Kinds that never flee refuse the flee
// state. A running freeze admits only leaping or killed. Leaping admits only waiting. Waiting
// holds while the respawn timer has time left. For example, a frozen monster with 2 s left refuses
// chase. Whether or not the change is accepted, slot 2 is switched off, and the halo is switched
// off unless the state is frozen.
void CMonster::SetState(int state)
{
    if (state != m_state) {
        if (m_state == kMonsterKilled)
            return;
        if (!MonsterTraitsOf(m_kind).flees && state == kMonsterFlee)
            return;
        if (m_state == kMonsterFrozen && FreezeRunning() && state != kMonsterLeaping && state != kMonsterKilled)
            return;
        if (m_state == kMonsterLeaping && state != kMonsterWaiting)
            return;
        if (m_state == kMonsterWaiting && m_respawnTimer.GetRemaining() > 0.0f)
            return;
        m_state = static_cast<WORD>(state);
        m_modelChanged = 1;
        m_routeReset = 1;
    }
    if (m_state != kMonsterFrozen)
        DisableEffect(kFrozenHaloSlot);
    DisableEffect(kMonsterEffectSlot);
}

void CMonster::Kill(float dyingTime)
{
    // Advancing by 0 starts the dying countdown with dyingTime. SetState then refuses the killed
    // state for a monster that is leaping.
    AdvanceDyingTimer(0.0f, dyingTime);
    SetState(kMonsterKilled);
}

void CMonster::OnShot()
{
    if (!MonsterTraitsOf(m_kind).shotsHurt)
        return;
    // Chasing or fleeing with no freeze running freezes the monster for 5 s. A frozen monster has
    // its freeze cleared and dies over 0.9 s. Any other state ignores the shot.
    if ((m_state == kMonsterChase || m_state == kMonsterFlee) && !FreezeRunning()) {
        Freeze(kShotFreezeSeconds);
    } else if (m_state == kMonsterFrozen) {
        m_freezeTimer.Start(0.0f);
        Kill(kShotDyingSeconds);
    }
}

void CMonster::Freeze(const float& seconds)
{
    // The halo is enabled after SetState, because SetState switches it off for any state other
    // than frozen. Both timers restart even when the monster was already frozen.
    SetState(kMonsterFrozen);
    EnableEffect(kFrozenHaloSlot);
    m_freezeTimer.Start(seconds);
    m_respawnTimer.Start(seconds);
}

bool CMonster::UpdateFreeze(float dt)
{
    m_freezeTimer.Advance(dt);
    const float p = m_freezeTimer.GetProgress();
    // The fade stays 0 up to 75% progress and then rises three times as fast. For example,
    // progress 0.9 gives 0.45, and progress 1 gives 0.75.
    const float fade = p <= 0.75f ? 0.0f : (p - 0.75f) * 3.0f;
    m_tint[0] = fade;
    m_tint[1] = fade;
    m_tint[2] = 1.0f;
    m_tint[3] = 1.0f;
    m_tintOn = 1;
    if (FreezeRunning()) {
        m_moving = 0;
        return false;
    }
    DisableEffect(kFrozenHaloSlot);
    return true;
}

bool CMonster::UpdateRespawnDelay(float dt)
{
    m_respawnTimer.Advance(dt);
    // True as soon as nothing remains, including for a timer started at 0.
    return !(m_respawnTimer.GetRemaining() > 0.0f);
}

void CMonster::Unfreeze()
{
    DisableEffect(kFrozenHaloSlot);
    m_freezeTimer.Start(0.0f);
}

// Each call switches off slot 2 and ends any freeze. Once the countdown has run out while the
// monster is still alive, the explosion is started on every call until it has finished.
void CMonster::UpdateDying(float dt)
{
    DisableEffect(kMonsterEffectSlot);
    Unfreeze();
    if (m_dyingTimer.GetRemaining() > 0.0f)
        m_dyingTimer.Advance(dt);
    if (m_dyingTimer.GetRemaining() > 0.0f || m_alive <= 0)
        return;
    StartExplodeEffect();
    // An empty slot has nothing to wait for.
    const CParticleSystem* explosion = m_effects[kExplodeSlot];
    if (!explosion || explosion->IsFinished())
        m_alive = 0;
}

// After turning around, it takes the first waypoint one hop from the current one that lies in the
// new compass direction. If none is found, it heads back to the previous waypoint. When the
// monster is not on a waypoint, it only turns.
void CMonster::TurnBack()
{
    TurnAround();
    if (!IsWaypoint(m_curWaypoint))
        return;
    const int c = m_curWaypoint;
    const int n = WaypointCount();
    for (int j = 0; j < n; ++j) {
        if (Pair(c, j).hops == 1 && AxisDirection(WaypointAt(c).position, WaypointAt(j).position) == m_compass) {
            m_prevWaypoint = c;
            m_curWaypoint = j;
            return;
        }
    }
    if (m_prevWaypoint >= 0)
        m_nextWaypoint = m_prevWaypoint;
}

void CMonster::SetFleeTint(float progress)
{
    // For example, progress 0.5 gives 0.1875 and progress 1 gives 0.75. Alpha follows the same
    // value.
    const float k = 0.75f * progress * progress;
    m_tint[0] = k;
    m_tint[1] = k;
    m_tint[2] = 1.0f;
    m_tint[3] = k;
    m_tintOn = 1;
}

// Forgets the route, re-arms the bonus drop and jumps along the vector from the current position
// to the point.
void CMonster::LeapTo(const D3DXVECTOR3& point, float speed)
{
    m_curWaypoint = -1;
    m_nextWaypoint = -1;
    m_prevWaypoint = -1;
    SetTarget(point);
    m_dropsBonus = 1;
    StartJump(point - m_position, speed, 1.0f, 1.0f);
    m_moving = 1;
}

void CMonster::LeapAwayFrom(const D3DXVECTOR3& from, float speed)
{
    const D3DXVECTOR3 landing = PickWaypointAround(from, kLeapRing);
    LeapTo(landing, speed);
}

void CMonster::UpdateLeap(const float& dt)
{
    UpdateJump(dt);
    // A blocked jump cancels the bonus drop. Any jump state other than in-flight is then settled
    // as landed, and the animation speed and fall values are reset.
    if (m_jumpState == kJumpBlocked)
        m_dropsBonus = 0;
    if (m_jumpState != kJumpInFlight) {
        m_jumpState = kJumpLanded;
        m_animSpeed = 1.0f;
        m_volume.fallOffset = 0.0f;
        m_volume.fallTime = 0.0f;
    }
}
