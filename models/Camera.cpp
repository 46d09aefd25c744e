/*
 * Implements the camera's placement setters, its lazy update and the getters built on it. Setters
 * only store values and clear m_upToDate; each getter calls UpdateIfStale, so a run of getters
 * after a change costs one Update. Update rebuilds the view, its inverse, the rotation, the
 * frustum box and the billboard directions together. The mode picks how the rotation matrices are
 * made: from the angles, from the direction to the target, or about the target at the orbit
 * distance; the first two share the eye-centred assembly.
 */
#include "models/Camera.h"

#include <cmath>

#include "core/Constants.h"

namespace {

constexpr float kDefaultFov = 0.7853982f;  // pi / 4
constexpr float kDefaultAspect = 1.3333334f;
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 2400.0f;
// Initial maximum step, near the largest float, so MoveBy never shortens a move until SetMaxStep
// lowers it.
constexpr float kUnlimited = 3.4e38f;
// Below this horizontal length a look direction counts as vertical.
constexpr float kVerticalEpsilon = 1e-8f;

float DegreesToRadians(float degrees) { return degrees * kPi / 180.0f; }

// Into [0, 2 pi): one correction either way.
float WrapTwoPi(float a)
{
    if (a < 0.0f)
        a += kTwoPi;
    else if (a > kTwoPi)
        a -= kTwoPi;
    return a;
}

float ClampUnit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

// The angle whose sine is s and cosine is c, in [0, 2 pi).
float HeadingFromSinCos(float s, float c)
{
    float a = std::asin(ClampUnit(s));
    // asin only reaches [-pi/2, pi/2], so a negative cosine mirrors the angle into the back half.
    // Example: s = 0.5, c = -0.866 gives pi/6, turned into 5 pi/6; s = -0.5 with the same c gives
    // -5 pi/6, wrapped to 7 pi/6.
    if (c < 0.0f) {
        if (a > 0.0f)
            a = kPi - a;
        else if (a < 0.0f)
            a = -kPi - a;
        else
            a = kPi;
    }
    return WrapTwoPi(a);
}

}  // namespace

CCamera::CCamera(int cameraMode)
    : m_pBillboardVB(nullptr), m_billboardMaterial{}, m_pitch(0.0f), m_yaw(0.0f), m_roll(0.0f),
      m_orbitDistance(0.0f), m_maxStep(kUnlimited), m_target(g_vZero), m_position(g_vZero), m_upToDate(false),
      m_litBatch(false), m_unlitBatch(false), m_frustumBox(), m_fov(0.0f), m_aspect(0.0f), m_near(0.0f),
      m_far(0.0f), m_farHalfHeight(0.0f)
{
    // In an unknown mode Update leaves these identity matrices in place and still builds the
    // frustum box from them.
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_billboardWorld);
    D3DXMatrixIdentity(&m_inverseView);
    D3DXMatrixIdentity(&m_rotation);
    mode = cameraMode;
    SetPosition(0.0f, 0.0f, 0.0f);
    SetAngles(0.0f, 0.0f, 0.0f);
    SetProjection(kDefaultFov, kDefaultAspect, kDefaultNear, kDefaultFar);
}

CCamera::~CCamera()
{
    ReleaseBillboardBuffer();
}

void CCamera::SetProjection(float fov, float aspect, float zNear, float zFar)
{
    m_fov = fov;
    m_aspect = aspect;
    m_near = zNear;
    m_far = zFar;
    D3DXMatrixPerspectiveFovLH(&m_projection, fov, aspect, zNear, zFar);

    // tan(fov/2) has no finite value at a half turn, so that case takes a huge half height.
    // Example with the defaults: tan(pi/8) x 2400 is about 994.1, and w is about 1325.5.
    m_farHalfHeight = (fov == kPi) ? 3.4e38f : std::tan(fov / 2.0f) * zFar;
    const float h = m_farHalfHeight;
    const float w = h * aspect;
    // Far rectangle in view space, +Z ahead; Update turns these corners into world space for the
    // frustum box.
    m_farCornersView[0] = D3DXVECTOR3(-w, h, zFar);
    m_farCornersView[1] = D3DXVECTOR3(w, h, zFar);
    m_farCornersView[2] = D3DXVECTOR3(w, -h, zFar);
    m_farCornersView[3] = D3DXVECTOR3(-w, -h, zFar);
    m_upToDate = false;
}

void CCamera::SetPosition(const D3DXVECTOR3& position)
{
    m_position = position;
    m_upToDate = false;
}

void CCamera::SetPosition(float x, float y, float z)
{
    SetPosition(D3DXVECTOR3(x, y, z));
}

void CCamera::SetAngles(float x, float y, float z)
{
    m_pitch = DegreesToRadians(x);
    m_yaw = DegreesToRadians(y);
    m_roll = DegreesToRadians(z);
    m_upToDate = false;
}

void CCamera::SetAngleX(float degrees)
{
    m_pitch = DegreesToRadians(degrees);
    m_upToDate = false;
}

void CCamera::SetAngleY(float degrees)
{
    m_yaw = DegreesToRadians(degrees);
    m_upToDate = false;
}

void CCamera::SetAngleZ(float degrees)
{
    m_roll = DegreesToRadians(degrees);
    m_upToDate = false;
}

void CCamera::SetOrbitDistance(float distance)
{
    m_orbitDistance = distance;
    m_upToDate = false;
}

void CCamera::SetTarget(const D3DXVECTOR3& target)
{
    if (mode == kFree)
        return;
    m_target = target;
    m_upToDate = false;
}

HRESULT CCamera::Apply(IDirect3DDevice8* device)
{
    UpdateIfStale();
    device->SetTransform(D3DTS_VIEW, &m_view);
    return device->SetTransform(D3DTS_PROJECTION, &m_projection);
}

const D3DXMATRIX* CCamera::GetViewMatrix()
{
    UpdateIfStale();
    return &m_view;
}

const D3DXMATRIX* CCamera::GetInverseViewMatrix()
{
    UpdateIfStale();
    return &m_inverseView;
}

D3DXVECTOR3* CCamera::GetPosition(D3DXVECTOR3* out)
{
    // In orbit mode the eye is an output of Update, so the update must come before the copy.
    UpdateIfStale();
    *out = m_position;
    return out;
}

CBoundingBox* CCamera::GetFrustumBox()
{
    UpdateIfStale();
    return &m_frustumBox;
}

void CCamera::DrawFrustumBox(IDirect3DDevice8*) const { m_frustumBox.DrawWire(1.0f, 1.0f, 1.0f); }

float CCamera::GetAngleX()
{
    UpdateIfStale();
    return m_pitch;
}

float CCamera::GetAngleY()
{
    UpdateIfStale();
    return m_yaw;
}

float CCamera::GetAngleZ()
{
    UpdateIfStale();
    return m_roll;
}

D3DXVECTOR3* CCamera::GetMovedPosition(D3DXVECTOR3* out, bool inCameraAxes, const D3DXVECTOR3* delta)
{
    UpdateIfStale();
    D3DXVECTOR3 step = *delta;
    // m_rotation holds only the rotation of the inverse view, so it turns a camera-space step into
    // world axes without adding the eye.
    if (inCameraAxes)
        D3DXVec3TransformCoord(&step, delta, &m_rotation);
    *out = m_position + step;
    return out;
}

void CCamera::MoveBy(bool inCameraAxes, const D3DXVECTOR3& delta)
{
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
        return;
    // Written as a negated test so that a NaN maximum also stops the move.
    if (!(m_maxStep > 0.0f))
        return;
    D3DXVECTOR3 step = delta;
    const float lengthSq = D3DXVec3LengthSq(&step);
    // Example: delta (3, 4, 0) with maximum 2 has length 5 and becomes (1.2, 1.6, 0).
    if (lengthSq > m_maxStep * m_maxStep)
        step = step * (1.0f / std::sqrt(lengthSq)) * m_maxStep;
    D3DXVECTOR3 moved;
    GetMovedPosition(&moved, inCameraAxes, &step);
    SetPosition(moved);
}

void CCamera::Update()
{
    // Angles are negated because the view turns the world opposite to the camera; each transpose
    // is the inverse rotation used for the inverse view.
    D3DXMatrixRotationZ(&m_rotZ, -m_roll);
    D3DXMatrixTranspose(&m_rotZT, &m_rotZ);

    bool free = false;
    switch (mode) {
    case kFree:
        D3DXMatrixRotationX(&m_rotX, -m_pitch);
        D3DXMatrixRotationY(&m_rotY, -m_yaw);
        free = true;
        break;

    case kLookAt: {
        const D3DXVECTOR3 d = m_target - m_position;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const D3DXVECTOR3 n = length > 0.0f ? d / length : D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        const float h = std::sqrt(n.x * n.x + n.z * n.z);

        float s = 0.0f;
        float c = 1.0f;
        // Straight up or down has no heading: yaw 0 and, with s = 0 and c = 1, an identity yaw
        // matrix.
        if (h < kVerticalEpsilon) {
            m_yaw = 0.0f;
        } else {
            // A target along +X gives s = 1, c = 0 and a yaw of pi/2.
            s = n.x / h;
            c = n.z / h;
            m_yaw = HeadingFromSinCos(s, c);
        }
        D3DXMatrixIdentity(&m_rotY);
        // The same entries D3DXMatrixRotationY makes for minus the heading, as free mode does from
        // -m_yaw.
        m_rotY._11 = c;
        m_rotY._13 = s;
        m_rotY._31 = -s;
        m_rotY._33 = c;

        // h may exceed 1 by rounding; acos would answer NaN.
        float pitch = std::acos(h > 1.0f ? 1.0f : h);
        // Elevation lies in [0, pi/2]; looking down moves it into the last quarter turn. Example:
        // n.y = 0.5, h = 0.866 gives pi/6 looking up and 11 pi/6 looking down.
        if (n.y < 0.0f && pitch < kPi / 2.0f)
            pitch = kTwoPi - pitch;
        m_pitch = WrapTwoPi(pitch);
        D3DXMatrixIdentity(&m_rotX);
        m_rotX._22 = h;
        m_rotX._23 = n.y;
        m_rotX._32 = -n.y;
        m_rotX._33 = h;
        free = true;
        break;
    }

    case kOrbit: {
        D3DXMatrixRotationX(&m_rotX, -m_pitch);
        D3DXMatrixRotationY(&m_rotY, -m_yaw);
        D3DXMatrixTranspose(&m_rotXT, &m_rotX);
        D3DXMatrixTranspose(&m_rotYT, &m_rotY);
        D3DXMatrixTranslation(&m_translateNeg, -m_target.x, -m_target.y, -m_target.z);
        D3DXMatrixTranslation(&m_translatePos, m_target.x, m_target.y, m_target.z);

        D3DXMATRIX back;
        D3DXMatrixTranslation(&back, 0.0f, 0.0f, m_orbitDistance);
        // Row vectors: the target goes to the origin, is rolled, yawed and pitched, then pushed
        // the orbit distance ahead, so it sits that far in front of the eye.
        D3DXMatrixMultiply(&m_view, &m_translateNeg, &m_rotZ);
        D3DXMatrixMultiply(&m_view, &m_view, &m_rotY);
        D3DXMatrixMultiply(&m_view, &m_view, &m_rotX);
        D3DXMatrixMultiply(&m_view, &m_view, &back);

        D3DXMatrixMultiply(&m_rotation, &m_rotXT, &m_rotYT);
        D3DXMatrixMultiply(&m_rotation, &m_rotation, &m_rotZT);

        D3DXMATRIX front;
        D3DXMatrixTranslation(&front, 0.0f, 0.0f, -m_orbitDistance);
        // The same steps backwards. Example: angles 0, target at the origin and distance 10 put
        // the eye at (0, 0, -10).
        D3DXMatrixMultiply(&m_inverseView, &front, &m_rotation);
        D3DXMatrixMultiply(&m_inverseView, &m_inverseView, &m_translatePos);

        // The eye is derived here, so in this mode the next update replaces whatever SetPosition
        // or MoveBy stored.
        D3DXVec3TransformCoord(&m_position, &g_vZero, &m_inverseView);
        break;
    }

    default:  // unknown mode: the matrices stay as they are
        break;
    }

    if (free) {
        // Modes 0 and 1 share the assembly around the eye.
        D3DXMatrixTranspose(&m_rotXT, &m_rotX);
        D3DXMatrixTranspose(&m_rotYT, &m_rotY);
        D3DXMatrixTranslation(&m_translateNeg, -m_position.x, -m_position.y, -m_position.z);
        D3DXMatrixTranslation(&m_translatePos, m_position.x, m_position.y, m_position.z);

        D3DXMatrixMultiply(&m_view, &m_translateNeg, &m_rotZ);
        D3DXMatrixMultiply(&m_view, &m_view, &m_rotY);
        D3DXMatrixMultiply(&m_view, &m_view, &m_rotX);

        // The transposes multiplied in reverse order invert the view's rotation.
        D3DXMatrixMultiply(&m_rotation, &m_rotXT, &m_rotYT);
        D3DXMatrixMultiply(&m_rotation, &m_rotation, &m_rotZT);
        D3DXMatrixMultiply(&m_inverseView, &m_rotation, &m_translatePos);
    }

    // The eye and the far rectangle enclose the whole frustum.
    D3DXVECTOR3 lo = m_position;
    D3DXVECTOR3 hi = m_position;
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3& corner = m_farCornersWorld[i];
        D3DXVec3TransformCoord(&corner, &m_farCornersView[i], &m_inverseView);
        lo.x = corner.x < lo.x ? corner.x : lo.x;
        lo.y = corner.y < lo.y ? corner.y : lo.y;
        lo.z = corner.z < lo.z ? corner.z : lo.z;
        hi.x = corner.x > hi.x ? corner.x : hi.x;
        hi.y = corner.y > hi.y ? corner.y : hi.y;
        hi.z = corner.z > hi.z ? corner.z : hi.z;
    }
    m_frustumBox.Set(lo, hi);

    // Set before UpdateBillboardVectors, which reads through GetInverseViewMatrix and would call
    // Update again while stale. Clearing the batch flags makes the next Begin resend its states
    // and rewrite the quad for the new orientation.
    m_upToDate = true;
    m_litBatch = false;
    m_unlitBatch = false;
    UpdateBillboardVectors();
}

void CCamera::UpdateBillboardVectors()
{
    const D3DXMATRIX* inverseView = GetInverseViewMatrix();
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 left(-1.0f, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&m_billboardUp, &up, inverseView);
    // Points one unit up and left of the eye in camera space, minus the eye, give world
    // directions.
    m_billboardUp -= m_position;
    D3DXVec3TransformCoord(&m_billboardLeft, &left, inverseView);
    m_billboardLeft -= m_position;
}

void CCamera::ResetMatrices()
{
    // Staleness is untouched, so an up-to-date camera answers this identity view until a setter
    // marks it stale.
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_billboardWorld);
}
