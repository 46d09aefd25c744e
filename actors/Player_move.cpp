// Player: walking from cell to cell, turning, reversing, and jumps.
#include "actors/Player.h"

#include <cmath>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "world/EntityTypes.h"
#include "world/Level.h"

namespace {

// Unused.
constexpr float kCell = 64.0f;
// At factor 1 a 64-unit cell takes 0.5 s; at 60 frames per second (dt ≈ 0.0167) a step is about
// 2.13 units.
constexpr float kWalkSpeed = 128.0f;        // units per second at factor 1
// Paid after each turn in place before the next turn or move can start.
constexpr float kTurnPause = 0.075f;        // seconds, after turning in place
constexpr float kJumpSpeed = 128.0f;        // horizontal units per second
// The landing moves back by the smaller of half the distance to the target cell and this; 20 units
// away gives 5, 4 units away gives 2.
constexpr float kLandingPullBack = 5.0f;    // at most, towards the player
// Passed as both probe distances of ProbeFloor.
constexpr float kLandingProbe = 256.0f;

// Guards every index into m_open and g_vCellSteps, since m_moveDir can be -1 and a heading divided
// by 90 can fall outside 0..3.
bool IsDirection(int d) { return d >= 0 && d < 4; }

// Heading in degrees of a maze direction, the same rounding as SetYaw's.
float DirectionHeading(int d) { return DirectionToAngle(d); }

// m_targetYaw is in radians while m_wantedHeading is in degrees; StartMove compares the two
// exactly after this conversion.
float TargetYawDegrees(float radians) { return radians * 180.0f / kPi; }

// Coordinate of v along the axis of direction d, signed so that it grows
// in the sense of d.
float AlongDirection(const D3DXVECTOR3& v, int d)
{
    // With this sign, "here <= goal" means "not yet past the goal" for every direction: for d = 2
    // and z = 128, the value is -128.
    switch (d) {
    case 0: return v.z;
    case 1: return v.x;
    case 2: return -v.z;
    default: return -v.x;
    }
}

}  // namespace

// ---- walking ----

void CPlayer::UpdateWalking(float dt, CGameState* game)
{
    // A caught player neither moves nor picks anything up.
    if (m_caught)
        return;

    m_dt = dt;
    m_volume.fallTime += dt;
    // The offset grows with the square of the time: after 0.5 s it is -400 × 0.25 = -100.
    m_volume.fallOffset = -400.0f * m_volume.fallTime * m_volume.fallTime;

    HandlePickups(dt, game);
    TurnTowardsYaw(dt, m_moveFactor);

    // A point 20% up the collision volume; a volume from 0 to 50 puts it at 10.
    const float probe = m_volume.min.y + 0.2f * (m_volume.max.y - m_volume.min.y);
    m_chasePoint = D3DXVECTOR3(m_position.x, probe, m_position.z);

    // When no direction is held, or the appear or explode effect runs, the move and the wish are
    // dropped. StartMove then ends the move where the player stands.
    if (m_moveRequested == 0 || IsEffectRunning(kAppearSlot) || IsEffectRunning(kExplodeSlot)) {
        m_moveDir = -1;
        m_wantedHeading = -1.0f;
        SetAnimState(kPlayerIdle);
    }

    // StartMove returns false only when it has set up a new move, and that move is walked in this
    // same frame; otherwise nothing more happens this frame.
    if (m_moveDir == -1 && StartMove(dt))
        return;

    float slide = 1.0f;
    // Only a slide floor the player stands on changes the speed.
    if (m_onSlide && m_pGroundEntity && m_pGroundEntity->m_type == kEntitySlideFloor)
        slide = static_cast<const CSlideBrush*>(m_pGroundEntity)->m_speedFactor;

    int d = m_moveDir;
    const float opposite = DirectionHeading((d + 2) % 4);
    // This is an exact float compare against the rounded heading of the opposite direction. The
    // target goes back one cell step, and MoveAlong stores the reversed direction, so the reversal
    // lasts.
    if (m_wantedHeading == opposite) {
        // Reverse at once, back to the cell the move came from.
        m_heading = m_wantedHeading;
        m_targetCellX -= g_vCellSteps[d].x;
        m_targetCellZ -= g_vCellSteps[d].z;
        d = (d + 2) % 4;
    }
    MoveAlong(d, dt, slide);
}

void CPlayer::MoveAlong(int d, float dt, float slideFactor)
{
    const float step = dt * m_moveFactor * kWalkSpeed * slideFactor;
    const D3DXVECTOR3 target(m_targetCellX, m_position.y, m_targetCellZ);
    const float here = AlongDirection(m_position, d);
    const float goal = AlongDirection(target, d);
    // Arrival happens when the goal lies within this frame's step ahead. With here 62.5, goal 64
    // and step 2.13, the player snaps to 64; at here 60 it keeps walking.
    if (here <= goal && goal <= here + step) {
        ArriveAtCell(m_targetCellX, m_position.y, m_targetCellZ);
        return;
    }
    m_moveDir = d;
    // The facing is set again every frame, so a reversal shows at once.
    SetYaw(m_heading, false);
    WalkStep(step);
}

bool CPlayer::StartMove(float dt)
{
    // The pause counts down only while no move is in progress.
    m_turnDelay.Advance(dt);
    if (m_wantedHeading >= 0.0f && m_turnDelay.remaining <= 0.0f) {
        // If the player faces another way than the one wished for, it turns first and pauses; the
        // move starts on a later frame.
        if (TargetYawDegrees(m_targetYaw) != m_wantedHeading) {
            // Turn in place first.
            SetYaw(m_wantedHeading, false);
            m_turnDelay.Start(kTurnPause);
            EndMove();
            return true;
        }
        // If the snap finds no waypoint, the target stays unset and the move is refused below.
        if (!HasTargetCell())
            SnapToWaypoint(m_position);

        // The cast truncates, so 90 gives 1 and 270 gives 3.
        const int d = static_cast<int>(m_wantedHeading / 90.0f);
        if (IsDirection(d) && m_open[d] && HasTargetCell()) {
            m_moveDir = d;
            const D3DXVECTOR3 candidate(m_targetCellX + g_vCellSteps[d].x, m_position.y,
                                        m_targetCellZ + g_vCellSteps[d].z);
            // SetCorridorOpen changes the open flags. They are saved so that a move refused by a
            // blocking entity leaves them as they were.
            BYTE saved[4];
            for (int i = 0; i < 4; ++i)
                saved[i] = m_open[i];
            SetCorridorOpen(d);
            if (m_pLevel && m_pLevel->IsInsideBlockingEntity(candidate)) {
                EndMove();
                for (int i = 0; i < 4; ++i)
                    m_open[i] = saved[i];
            } else {
                // The move is accepted: the target moves one cell ahead and the wish is used up.
                m_targetCellX = candidate.x;
                m_targetCellZ = candidate.z;
                m_heading = m_wantedHeading;
                m_wantedHeading = -1.0f;
                return false;
            }
        }
    }
    // This is reached with no wish, with the pause still running, or with a closed way or no
    // target cell.
    EndMove();
    return true;
}

void CPlayer::WalkStep(float step)
{
    D3DXMATRIX rotation;
    // Heading 0 carries (0, 0, step) along +Z and heading 90 along +X, which matches direction
    // codes 0 and 1.
    D3DXMatrixRotationY(&rotation, m_heading * kPi / 180.0f);
    const D3DXVECTOR3 forward(0.0f, 0.0f, step);
    D3DXVECTOR3 move;
    D3DXVec3TransformCoord(&move, &forward, &rotation);
    const D3DXVECTOR3 moved = MoveWithCollision(move);
    // This is the horizontal distance left after collision; 0 means the player was blocked, and
    // the animation becomes idle.
    const float across = std::sqrt(moved.x * moved.x + moved.z * moved.z);
    SetAnimState(across == 0.0f ? kPlayerIdle : kPlayerWalking);
    // The camera may always move at least 90 units per second; at dt 0.02 that is 1.8.
    m_camera.SetMaxStep(std::fmax(across, 90.0f * m_dt));
}

void CPlayer::ArriveAtCell(float x, float y, float z)
{
    // The waypoint gives the height and the open directions; the target cell, when set, then
    // overrides x and z.
    const int w = m_pLevel ? m_pLevel->FindNodeAt(D3DXVECTOR3(x, y, z), 32.0f) : -1;
    if (w >= 0) {
        const Waypoint& node = m_pLevel->m_pWaypoints[w];
        SetPosition(node.position.x, node.position.y, node.position.z);
        for (int d = 0; d < 4; ++d)
            m_open[d] = node.open[d];
    }
    // Without a target cell there is no cell to stand on exactly.
    if (HasTargetCell())
        SetPosition(m_targetCellX, m_position.y, m_targetCellZ);
    EndMove();
}

void CPlayer::EndMove()
{
    ShiftRequests(0);
    if (m_wantedHeading >= 0.0f)
        SetYaw(m_wantedHeading, false);
    ResolveCollision();
    // The walking animation goes on across cells only while a direction was held and the current
    // way stays open.
    if (!m_moveRequestedBefore || (IsDirection(m_moveDir) && !m_open[m_moveDir]))
        SetAnimState(kPlayerIdle);
    // With -1, the next UpdateWalking calls StartMove.
    m_moveDir = -1;
}

void CPlayer::SetJumpPoint(int d)
{
    if (!HasTargetCell()) {
        m_jumpPoint = m_position;
        return;
    }
    m_jumpPoint = D3DXVECTOR3(m_targetCellX, m_position.y, m_targetCellZ);
    // While a move is in progress, the point is the cell the move came from.
    if (IsDirection(d))
        m_jumpPoint -= g_vCellSteps[d];
}

// ---- jumps ----

bool CPlayer::StartJump()
{
    if (m_jumpState != kJumpLanded)
        return false;
    // The state stays landed, so the key can be tried again on the next frame.
    if (IsEffectRunning(kAppearSlot) || IsEffectRunning(kExplodeSlot) || IsRiding()) {
        m_jumpState = kJumpLanded;
        m_animSpeed = 1.0f;
        return false;
    }

    m_standingJump = 0;
    m_jumpOverEntity = 0;
    // This is called before a standing jump picks its direction, so a standing jump's point is the
    // target cell itself.
    SetJumpPoint(m_moveDir);
    m_chasePoint = m_jumpPoint;
    if (m_moveDir == -1) {
        m_moveDir = AngleToDirection(TargetYawDegrees(m_targetYaw));
        m_standingJump = 1;
    }
    // A negative time means the pause has already run out, so no turn pause follows the landing.
    m_turnDelay.Start(-1.0f);

    // A closed way, no direction or no target cell gives a jump straight up.
    if (!IsDirection(m_moveDir) || !m_open[m_moveDir] || !HasTargetCell()) {
        JumpInPlace();
        return true;
    }

    const float halfHeight = (m_volume.max.y - m_volume.min.y) * 0.5f;
    const D3DXVECTOR3 target(m_targetCellX, m_position.y, m_targetCellZ);
    const D3DXVECTOR3& cellStep = g_vCellSteps[m_moveDir];
    // Landings n steps past the target are tried farthest first. If all are blocked, the loop ends
    // with n = -1 and the landing left at the target cell.
    int n = 2;
    D3DXVECTOR3 landing;
    for (; n >= 0; --n) {
        landing = target + cellStep * static_cast<float>(n);
        if (!m_pLevel || !m_pLevel->IsJumpBlocked(n, m_position, landing, halfHeight))
            break;
    }

    // Only cells before the landing are checked; with n = 0, none are.
    for (int k = 0; k < n && m_pLevel; ++k) {
        if (m_pLevel->IsInsideBlockingEntity(target + cellStep * static_cast<float>(k))) {
            m_jumpOverEntity = 1;
            break;
        }
    }

    // Pull the landing back towards the player.
    const D3DXVECTOR3 toTarget(target.x - m_position.x, 0.0f, target.z - m_position.z);
    float distance = 0.0f;
    D3DXVECTOR3 unit;
    NormalizeVecLen(toTarget, unit, distance);
    // This pull-back uses the distance to the target cell, not to the landing; a player already on
    // the cell is not pulled back.
    landing -= unit * std::fmin(distance * 0.5f, kLandingPullBack);

    // Never land lower than the take-off.
    const float before = landing.y;
    if (m_pLevel)
        m_pLevel->ProbeFloor(landing, kLandingProbe, kLandingProbe, halfHeight, kMaskNavigation);
    // before is the take-off height, so a landing that the probe finds lower goes back to that
    // height.
    if (landing.y < before)
        landing.y = m_position.y;

    m_jumpLanding = landing;
    m_jumpState = kJumpInFlight;
    // The last argument is 1 for n = 2, 3 for n = 0 and 4 when every landing was blocked.
    CCharacter::StartJump(landing - m_position, kJumpSpeed, 1.0f, static_cast<float>(3 - n));

    if (n > 0 || (landing.x == m_position.x && landing.z == m_position.z)) {
        ShiftRequests(1);
        SetAnimState(kPlayerJumping);
        SetYaw(DirectionHeading(m_moveDir), false);
    }
    // The open flags are set while still on the ground, before any AdvanceTargetCell.
    SetCorridorOpen(m_moveDir);
    return true;
}

void CPlayer::JumpInPlace()
{
    m_moveDir = -1;
    m_standingJump = 1;
    m_jumpOverEntity = 0;
    // The player lands on its target cell, or where it stands when there is none.
    m_jumpLanding = HasTargetCell() ? D3DXVECTOR3(m_targetCellX, m_position.y, m_targetCellZ) : m_position;
    CCharacter::StartJump(g_vZero, kJumpSpeed, 1.0f, 1.0f);
    m_jumpState = kJumpInFlight;
    SetAnimState(kPlayerJumping);
}

void CPlayer::UpdateAirborne(float dt, CGameState* game)
{
    HandlePickups(dt, game);
    UpdateJump(dt);
    // This keeps the turn pause expired throughout the flight.
    m_turnDelay.Start(-1.0f);

    switch (m_jumpState) {
    case kJumpLanded:
        Land();
        break;
    case kJumpOnFloor:
        AdvanceTargetCell();
        Land();
        break;
    case kJumpBlocked:
        m_standingJump = 0;  // falls back down
        break;
    case kJumpDanger:
        // Landing on a danger surface costs a life, and the jump still ends normally.
        LoseLife(game);
        Land();
        break;
    default:
        // While in flight, the target cell follows the player forward.
        AdvanceTargetCell();
        break;
    }
}

void CPlayer::AdvanceTargetCell()
{
    if (!IsDirection(m_moveDir) || !HasTargetCell())
        return;
    const D3DXVECTOR3 target(m_targetCellX, m_position.y, m_targetCellZ);
    // The target moves one step once the player has passed it. With +X movement, target 128 and x
    // 130, the target becomes the next cell, so the landing arrives under the player.
    if (AlongDirection(m_position, m_moveDir) > AlongDirection(target, m_moveDir)) {
        m_targetCellX += g_vCellSteps[m_moveDir].x;
        m_targetCellZ += g_vCellSteps[m_moveDir].z;
    }
}

void CPlayer::Land()
{
    m_jumpState = kJumpLanded;
    m_animSpeed = 1.0f;
    m_turnDelay.Start(-1.0f);
    if (IsDirection(m_moveDir))
        m_heading = DirectionHeading(m_moveDir);
    m_jumpGravity = 1.0f;

    // In a plain jump, the player arrives only if the target was reached. A jump over an entity or
    // a standing jump always ends the move and arrives.
    if (!m_jumpOverEntity && !m_standingJump) {
        const bool open = IsDirection(m_moveDir) && m_open[m_moveDir];
        SetAnimState(!m_moveRequestedBefore || !open ? kPlayerIdle : kPlayerWalking);
        const D3DXVECTOR3 target(m_targetCellX, m_position.y, m_targetCellZ);
        const bool reached = !IsDirection(m_moveDir) ||
                             AlongDirection(m_position, m_moveDir) >= AlongDirection(target, m_moveDir);
        if (reached)
            ArriveAtCell(m_targetCellX, m_jumpLanding.y, m_targetCellZ);
    } else {
        EndMove();
        ArriveAtCell(m_targetCellX, m_jumpLanding.y, m_targetCellZ);
    }
}
