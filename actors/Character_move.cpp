// Characters: collision moves, direction steps, falls and jumps.
#include "actors/Character.h"

#include <cmath>

#include "core/Constants.h"
#include "core/SurfaceFlags.h"
#include "core/VectorMath.h"
#include "world/Level.h"

namespace {

constexpr float kGravity = 800.0f;       // units/s^2 at factor 1
constexpr DWORD kDangerFlag = 0x40000;

}  // namespace

D3DXVECTOR3 CCharacter::MoveWithCollision(D3DXVECTOR3 d)
{
    // While the appear or explode effect runs, the asked move is replaced by zero; the level move
    // still applies the fall.
    const D3DXVECTOR3 displacement = (m_effectOn[kAppearSlot] || m_effectOn[kExplodeSlot]) ? g_vZero : d;
    // The first contact word goes into the level move as an input: 0 when m_wallProbe is set, 1
    // otherwise.
    m_contacts[0] = m_wallProbe ? 0 : 1;
    // The floor flags from before this move are saved for CheckSlideGround.
    m_prevGroundFlags = m_groundFlags;
    D3DXVECTOR3 achieved;
    if (m_pLevel) {
        // The level remembers the last entity any body sweep touched; only
        // one touched by this move may count as the ground.
        m_pLevel->m_pLastTouched = nullptr;
        achieved = m_pLevel->MoveCollisionBox(m_volume, displacement, m_contacts, kMaskBody);
    } else {
        // Without a level nothing is hit: the move and the fall as asked.
        for (DWORD& word : m_contacts)
            word = 0;
        achieved = D3DXVECTOR3(displacement.x, displacement.y + m_volume.fallOffset, displacement.z);
    }
    // The ground entity and flags change only on a floor contact, so a move in the air keeps the
    // last floor.
    if (m_contacts[2] != 0) {
        m_pGroundEntity = m_pLevel ? m_pLevel->m_pLastTouched : nullptr;
        m_groundFlags = m_contacts[2];
    }
    Translate(achieved.x, achieved.y, achieved.z);
    m_lastMove = achieved;
    return achieved;
}

D3DXVECTOR3 CCharacter::ResolveCollision()
{
    // Without a level, the correction is just the fall offset, with nothing to stop it.
    D3DXVECTOR3 correction(0.0f, m_volume.fallOffset, 0.0f);
    if (m_pLevel)
        correction = m_pLevel->ClipVerticalMove(g_vZero, m_volume, m_contacts, kMaskBody);
    Translate(correction.x, correction.y, correction.z);
    return correction;
}

D3DXVECTOR3 CCharacter::MoveInDirection(const D3DXVECTOR3& dir)
{
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
        return ResolveCollision();
    // The heading is set before the move, so even a fully blocked step turns the character.
    m_targetYaw = DominantAxisHeading(dir);
    return MoveWithCollision(dir * (m_speed * m_speedFactor));
}

D3DXVECTOR3 CCharacter::MoveTowardsDirection(const D3DXVECTOR3& dir, float speed)
{
    // The vertical part of dir is dropped, so the step length is measured in the horizontal plane
    // only.
    const D3DXVECTOR3 flat(dir.x, 0.0f, dir.z);
    if (speed >= 0.0f)
        m_speed = speed;
    return MoveInDirection(NormalizeVec(flat));
}

D3DXVECTOR3 CCharacter::MoveAlongDirection(const D3DXVECTOR3& dir, float speed)
{
    if (speed >= 0.0f)
        m_speed = speed;
    // This is the same flattened, normalised step as MoveTowardsDirection, but m_targetYaw is left
    // unchanged.
    return MoveWithCollision(NormalizeVec(D3DXVECTOR3(dir.x, 0.0f, dir.z)) * (m_speed * m_speedFactor));
}

float CCharacter::UpdateFall(float dt, float gravityScale)
{
    m_volume.fallTime += dt;
    const float t = m_volume.fallTime;
    // At factor 1 after 0.5 s, the offset is 0.5 x 800 x 0.25 = 100 units down. The time
    // accumulates from the last reset of fallTime.
    m_volume.fallOffset = 0.5f * gravityScale * -kGravity * t * t;
    return m_volume.fallOffset;
}

void CCharacter::StartJump(const D3DXVECTOR3& d, const float& speed, const float& animDuration, float gravityFactor)
{
    m_jumpState = kJumpInFlight;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // For a vertical d, speed is read as the apex height H, and the flight lasts sqrt(8H / (800
    // g)). H = 100 at g = 1 gives 1 s, with a rise speed of 400 that peaks at 100 units.
    const float flight = h != 0.0f ? h / speed : std::sqrt(8.0f * speed / (kGravity * gravityFactor));
    m_jumpGravity = gravityFactor;
    m_jumpTime = 0.0f;
    m_jumpStart = m_position;
    m_volume.fallOffset = 0.0f;
    m_volume.fallTime = 0.0f;
    // A zero speed gives an infinite flight and a zero gravity factor a non-finite one; both land
    // here.
    if (!(flight > 0.0f) || !std::isfinite(flight)) {
        // No speed (or no gravity): no flight; the next step ends the jump where it stands.
        m_jumpDuration = 0.0f;
        m_jumpVelocity = g_vZero;
        m_animSpeed = 1.0f;
        return;
    }
    m_jumpDuration = flight;
    // The extra upward term cancels the fall offset that UpdateJump adds separately, so after the
    // full flight the net vertical change is d.y.
    m_jumpVelocity = D3DXVECTOR3(d.x / flight, d.y / flight + kGravity / 2.0f * gravityFactor * flight, d.z / flight);
    // The animation is sped up or slowed so an animation lasting animDuration spans the whole
    // flight.
    m_animSpeed = animDuration / flight;
}

D3DXVECTOR3 CCharacter::UpdateJump(const float& dt)
{
    D3DXVECTOR3 move = g_vZero;
    m_jumpTime += dt;
    if (m_jumpState == kJumpInFlight) {
        // The time is clamped so the last step ends exactly at m_jumpStart plus m_jumpVelocity x
        // duration.
        if (m_jumpTime >= m_jumpDuration) {
            m_jumpTime = m_jumpDuration;
            m_jumpState = kJumpLanded;
            m_animSpeed = 1.0f;
        }
        // The move aims at the point on the path minus the current position, so ground lost to
        // collisions is made up rather than carried over.
        move = m_jumpStart + m_jumpVelocity * m_jumpTime - m_position;
    }
    // The turn happens before the move, so the heading advances on every step, including after
    // landing.
    TurnTowardsYaw(dt, 1.0f);
    // Gravity runs on its own clock, reset by StartJump; in the landed state it keeps pulling with
    // the jump's factor.
    m_volume.fallTime += dt;
    const float t = m_volume.fallTime;
    m_volume.fallOffset = m_jumpGravity * 0.5f * -kGravity * t * t;
    MoveWithCollision(move);

    const auto endJump = [this]() {
        m_jumpVelocity = g_vZero;
        m_jumpGravity = 1.0f;
        m_volume.fallOffset = 0.0f;
        m_volume.fallTime = 0.0f;
    };
    // A danger contact is checked first and returns at once, so it wins over walls and floors.
    if (IsContactFlagSet()) {
        m_jumpState = kJumpDanger;
        endJump();
        return move;
    }
    if (m_contacts[3] != 0 || m_contacts[0] != 0 || m_contacts[1] != 0) {
        m_jumpState = kJumpBlocked;
        endJump();
    }
    // The floor test comes after the wall test, so a move that meets both ends as on the floor.
    if (m_contacts[2] != 0) {
        m_jumpState = kJumpOnFloor;
        endJump();
    }
    return move;
}

bool CCharacter::IsContactFlagSet() const
{
    for (const DWORD word : m_contacts) {
        if (HasAllFlags(word, kDangerFlag))
            return true;
    }
    return false;
}

bool CCharacter::CheckSlideGround()
{
    // The slide is judged on the floor stood on before the last move, not the one just touched.
    m_onSlide = (m_prevGroundFlags & kSurfaceSlide) != 0 ? 1 : 0;
    return m_onSlide != 0;
}
