// Characters: the own camera, touches of items and other characters, shots.
#include "actors/Character.h"

#include <cmath>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "world/Item.h"
#include "world/Level.h"

namespace {

// Shots move at this speed times the frame time, so at 60 frames per second a shot covers about
// 6.7 units per frame.
constexpr float kShotSpeed = 400.0f;                     // units per second
// The range is kept squared so it can be compared with DistanceSq without a square root: 64 x 64 x
// 400 = 1,638,400, which is 1280 squared.
constexpr float kShotRangeSq = 64.0f * 64.0f * 400.0f;  // 1280 units from the owner
// Used as the trace result of a shot that has left the range, so it takes the same burst path as a
// surface hit.
constexpr DWORD kShotOutOfRange = 0x800;
constexpr DWORD kSeeThrough = 0x400;                    // "coll_trans": shots fly on
constexpr float kFixedCameraSpacing = 64.0f;

float ToRadians(float degrees) { return degrees * kPi / 180.0f; }
float ToDegrees(float radians) { return radians * 180.0f / kPi; }

// v through the pitch matrix, then the heading matrix.
D3DXVECTOR3 Turn(const D3DXVECTOR3& v, const D3DXMATRIX& pitch, const D3DXMATRIX& heading)
{
    D3DXVECTOR3 pitched;
    D3DXVec3TransformCoord(&pitched, &v, &pitch);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &pitched, &heading);
    return out;
}

}  // namespace

// ---- camera ----

void CCharacter::ComputeViewSphere(float maxRadiusFactor)
{
    // The focus sits on top of the volume, at the character's XZ position.
    m_viewFocus = D3DXVECTOR3(m_position.x, m_volume.max.y, m_position.z);
    const float outer = m_volume.outerRadius;
    // The distance at which about four outer radii fill half the view height. With a quarter-pi
    // field of view, tan(pi/8) is about 0.414, so an outer radius of 10 gives about 96.6.
    const float byView = 4.0f * outer / std::tan(m_camera.GetFieldOfView() / 2.0f);
    const float byFactor = maxRadiusFactor * outer;
    // The nearer of the two distances wins. With outer radius 10 and maxRadiusFactor 5, byFactor
    // is 50 and byView is about 96.6, so m_viewDistance becomes 50.
    m_viewDistance = byFactor < byView ? byFactor : byView;
}

void CCharacter::PlaceFixedCamera(float distance, float pitchDegrees, float yawDegrees)
{
    const D3DXVECTOR3 target(m_position.x, m_volume.max.y, m_position.z);
    m_camera.SetTarget(target);
    m_cameraPitch = ToRadians(pitchDegrees);
    D3DXMatrixRotationX(&m_pitchMatrix, m_cameraPitch);
    D3DXMatrixRotationY(&m_cameraYawMatrix, ToRadians(yawDegrees));
    // The eye starts straight back along -Z. Its distance is 64 x distance / tan(fov/2), about
    // 154.5 for distance 1 at a quarter-pi field of view.
    const D3DXVECTOR3 back(0.0f, 0.0f, -kFixedCameraSpacing * distance / std::tan(m_camera.GetFieldOfView() / 2.0f));
    // A positive X rotation of (0, 0, -d) raises the eye above the target, so pitch 89 looks
    // almost straight down. The yaw then swings the eye around the character.
    m_camera.SetPosition(target + Turn(back, m_pitchMatrix, m_cameraYawMatrix));
    m_camera.Update();
}

void CCharacter::PlaceOrbitCamera(float distanceFactor, float pitchDegrees, float yawDegrees, D3DXVECTOR3 oldEye)
{
    ComputeViewSphere(distanceFactor);
    m_camera.SetTarget(m_viewFocus);
    m_cameraPitch = ToRadians(pitchDegrees);
    D3DXMatrixRotationX(&m_pitchMatrix, m_cameraPitch);
    D3DXMatrixRotationY(&m_cameraYawMatrix, ToRadians(yawDegrees));
    D3DXVECTOR3 wanted = m_viewFocus + Turn(D3DXVECTOR3(0.0f, 0.0f, -m_viewDistance), m_pitchMatrix, m_cameraYawMatrix);
    // As in ResetCamera, the trace from the focus pulls the wanted eye out of walls before the
    // camera is moved.
    if (m_pLevel)
        m_pLevel->TraceRay(m_viewFocus, wanted);
    // The camera is moved by the difference from the eye it had before this placement, which
    // brings it to the wanted point.
    m_camera.MoveBy(false, wanted - oldEye);
    m_camera.Update();
}

void CCharacter::PlaceCamera(int mode, float distanceFactor, float orbitPitchDegrees)
{
    if (!m_pLevel || m_currentModel < 0)
        return;
    D3DXVECTOR3 oldEye;
    // The old eye is read before any mode moves the camera; only the orbit mode uses it.
    m_camera.GetPosition(&oldEye);
    const float heading = ToDegrees(m_yaw);
    // The orbit yaw comes from the camera's present yaw and the character's heading, both in
    // degrees.
    const float orbitHeading = BisectHeading(ToDegrees(m_camera.GetAngleY()), heading);
    switch (mode) {
    case 0:
        // Modes 0 and 1 keep world yaw 0, whatever way the character faces: nearly overhead, then
        // at 40 degrees.
        PlaceFixedCamera(distanceFactor, 89.0f, 0.0f);
        break;
    case 1:
        PlaceFixedCamera(distanceFactor, 40.0f, 0.0f);
        break;
    case 2:
        // Modes 2 and 3 follow the character's heading. Mode 3 is twice as far back and only 15
        // degrees up.
        PlaceFixedCamera(distanceFactor, 45.0f, heading);
        break;
    case 3:
        PlaceFixedCamera(2.0f * distanceFactor, 15.0f, heading);
        break;
    case 4:
        PlaceOrbitCamera(distanceFactor, orbitPitchDegrees, orbitHeading, oldEye);
        break;
    default:
        break;
    }
}

void CCharacter::ResetCamera(float distanceFactor, float pitchDegrees)
{
    if (!m_pLevel || m_currentModel < 0)
        return;
    const D3DXVECTOR3 target(m_position.x, m_volume.max.y, m_position.z);
    m_cameraPitch = ToRadians(pitchDegrees);
    D3DXMatrixRotationX(&m_pitchMatrix, m_cameraPitch);
    // With an identity yaw the eye lies on -Z from the target, which places it south of the
    // character.
    D3DXMatrixIdentity(&m_cameraYawMatrix);
    m_camera.SetTarget(target);
    const D3DXVECTOR3 back(0.0f, 0.0f,
                           -m_volume.outerRadius * distanceFactor / std::tan(m_camera.GetFieldOfView() / 2.0f));
    D3DXVECTOR3 eye = target + Turn(back, m_pitchMatrix, m_cameraYawMatrix);
    m_pLevel->TraceRay(target, eye);
    m_camera.SetPosition(eye);
    m_camera.Update();
}

// ---- touches ----

CItem* CCharacter::FindTouchedPickup() const
{
    if (!m_pLevel)
        return nullptr;
    // The level's list order decides which item is returned when several overlap the volume; null
    // entries are skipped.
    for (CItem* item : m_pLevel->m_items) {
        if (item && !item->IsTaken() && item->GetPickupBox().Overlaps(m_volume))
            return item;
    }
    return nullptr;
}

CItem* CCharacter::FindTouchedProjectile() const
{
    if (!m_pLevel)
        return nullptr;
    for (CItem* shot : m_pLevel->m_projectiles) {
        // Unlike pickups, a projectile must contain the character's position point, not merely
        // overlap its volume.
        if (shot && !shot->IsTaken() && shot->GetPickupBox().ContainsPoint(m_position))
            return shot;
    }
    return nullptr;
}

bool CCharacter::Overlaps(const CCharacter& other) const { return m_volume.Overlaps(other.m_volume); }

bool CCharacter::OverlapsItem(const CItem& item) const { return m_volume.Overlaps(item.GetPickupBox()); }

bool CCharacter::IsTouching(const CCharacter& other, float radiusFactor) const
{
    return m_volume.CylindersOverlap(other.m_volume, radiusFactor);
}

// ---- shots ----

void CCharacter::SetShotTemplate(int textureId, const float* colour, float size)
{
    // Shots already fired are separate copies, so deleting the old template leaves them flying.
    delete m_pShotTemplate;
    m_pShotTemplate = new CItem(kItemShot, 1);
    const D3DXCOLOR tint = colour ? D3DXCOLOR(colour[0], colour[1], colour[2], colour[3])
                                  : D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    m_pShotTemplate->SetBillboard(size, tint, textureId);
    m_pShotTemplate->SetEffectParam(textureId, textureId);
}

bool CCharacter::Fire(int state)
{
    if (!m_pShotTemplate)
        return false;
    // Each shot is a copy of the template, placed at the character's position and flying along the
    // wanted heading.
    CItem* shot = new CItem(*m_pShotTemplate);
    shot->MoveTo(m_position);
    shot->SetVelocity(GetHeadingVector() * kShotSpeed);
    m_shots.push_back(shot);
    // A state of 0 or -1, or one equal to the current state, leaves the animation as it is.
    if (state > 0 && state != m_state) {
        m_state = static_cast<WORD>(state);
        // Setting this flag makes the next Update restart the animation clock for the new state.
        m_modelChanged = 1;
    }
    return true;
}

void CCharacter::UpdateFiredObjects()
{
    // The iterator only advances on paths that keep the shot; erase hands back the next element
    // after a deletion.
    for (auto it = m_shots.begin(); it != m_shots.end();) {
        CItem* shot = *it;
        shot->UpdateEffects(m_dt);
        // A taken shot is bursting. It no longer moves and stays in the list until its effect
        // reports finished.
        if (shot->IsTaken()) {
            if (shot->IsEffectFinished()) {
                delete shot;
                it = m_shots.erase(it);
            } else {
                ++it;
            }
            continue;
        }
        const D3DXVECTOR3 from = shot->GetPosition();
        D3DXVECTOR3 to = from + shot->GetVelocity() * m_dt;
        // Range is measured from the owner's current position, so a moving owner changes which
        // shots are in range.
        const bool inRange = DistanceSq(to, m_position) < kShotRangeSq;
        DWORD result = inRange ? 0 : kShotOutOfRange;
        // Without a level an in-range shot hits nothing and flies on.
        if (inRange && m_pLevel) {
            const float radius = shot->GetPickupBox().innerRadius;
            result = m_pLevel->TraceMove(from, to, radius, radius, 0.0f, kMaskShot);
        }
        // The shot is moved to the step's end whatever the trace answered.
        shot->MoveTo(to);
        if (result == kSeeThrough) {
            // A see-through result moves the shot on by one more step in the same frame.
            shot->MoveTo(to + shot->GetVelocity() * m_dt);
        } else if (result != 0) {
            // Any other non-zero result, including out of range, starts the burst where the shot
            // now is. The effect is moved there too.
            shot->SetTaken(true);
            const D3DXVECTOR3& at = shot->GetPosition();
            shot->MoveEffect(at.x, at.y, at.z);
        }
        // An expired effect timer deletes the shot even if it has hit nothing.
        if (shot->GetEffectTimer().remaining <= 0.0f) {
            delete shot;
            it = m_shots.erase(it);
            continue;
        }
        ++it;
    }
}
