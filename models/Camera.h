// The view camera: an eye position, an orientation given by three Euler
// angles (mode 0), by a target to look at (mode 1) or by an orbit about a
// target (mode 2), and a perspective projection. From these it derives, on
// demand, the view matrix and its inverse, an axis-aligned box around the
// view frustum and the camera's up and left directions in world space.
//
// Every setter marks the camera stale; every getter, Apply and
// GetMovedPosition (so MoveBy) bring it up to date first. Writing `mode`
// does not mark it stale: the new mode applies at the next update.
//
// The camera also draws camera-facing textured squares (billboards) from a
// four-vertex quad kept in a dynamic vertex buffer of the default pool. The
// owner creates that buffer on every device restore and releases it on every
// invalidate; the destructor releases it too. Drawing goes through
// g_pd3dDevice in batches: Begin (lit or unlit) sends its device states once,
// any number of Draw calls follow, EndBillboards restores the states the rest
// of the frame expects. A camera update closes both batches, so the next
// Begin sends its states again.
#pragma once

#include "core/BoundingBox.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

// One corner of a billboard quad: position, diffuse (always 0), texture coordinate.
struct BillboardVertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(BillboardVertex) == 24);

constexpr DWORD kBillboardFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142

class CCamera {
public:
    enum Mode { kFree = 0, kLookAt = 1, kOrbit = 2 };

    int mode;  // Mode; owners set it directly

    explicit CCamera(int mode);
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // ---- placement (each makes the camera stale) ----
    // Vertical field of view in radians, aspect = width / height.
    void SetProjection(float fov, float aspect, float zNear, float zFar);
    void SetPosition(const D3DXVECTOR3& position);
    void SetPosition(float x, float y, float z);
    // Degrees: pitch about X, yaw about Y, roll about Z.
    void SetAngles(float x, float y, float z);
    void SetAngleX(float degrees);
    void SetAngleY(float degrees);
    void SetAngleZ(float degrees);
    void SetOrbitDistance(float distance);
    // Ignored in mode 0 (the camera does not even become stale).
    void SetTarget(const D3DXVECTOR3& target);
    // Longest move MoveBy makes in one call (unlimited after construction; not
    // above 0 stops MoveBy). Changes nothing derived, so the camera stays as it is.
    void SetMaxStep(float step) { m_maxStep = step; }
    float GetMaxStep() const { return m_maxStep; }

    // ---- derived state (brought up to date first) ----
    // SetTransform(VIEW), then SetTransform(PROJECTION), whose result it answers.
    HRESULT Apply(IDirect3DDevice8* device);
    const D3DXMATRIX* GetViewMatrix();
    const D3DXMATRIX* GetInverseViewMatrix();
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out);
    CBoundingBox* GetFrustumBox();
    // The frustum box as it stands (no update), in white wireframe through the
    // shared box mesh; `device` is not used.
    void DrawFrustumBox(IDirect3DDevice8* device) const;
    // Radians; in look-at mode derived from the view direction.
    float GetAngleX();
    float GetAngleY();
    float GetAngleZ();
    float GetFieldOfView() const { return m_fov; }

    // out = eye + delta, delta turned into camera axes first when asked.
    D3DXVECTOR3* GetMovedPosition(D3DXVECTOR3* out, bool inCameraAxes, const D3DXVECTOR3* delta);
    // Moves the eye by delta, shortened to the maximum step. A zero delta does nothing.
    void MoveBy(bool inCameraAxes, const D3DXVECTOR3& delta);

    // Recomputes everything derived, stale or not.
    void Update();
    void UpdateBillboardVectors();
    // View and billboard world matrices to identity; staleness unchanged.
    void ResetMatrices();

    // ---- billboards ----
    // Releases the present buffer, then creates a 96-byte dynamic write-only
    // buffer (FVF 0x142, default pool). Answers the device's result.
    HRESULT CreateBillboardBuffer();
    void ReleaseBillboardBuffer();
    // Quad of side size at centre, corners upper-left, upper-right,
    // lower-left, lower-right as the camera sees them (a triangle strip).
    void BuildBillboard(const D3DXVECTOR3& centre, float size, BillboardVertex out[4]) const;
    // Rewrites the unit quad, only while the camera is up to date.
    void RefreshBillboardQuad();
    // Lit batch: lighting on, texture x lit vertex colour, no depth writes;
    // the material takes the colour on every call.
    void BeginLitBillboards(const D3DCOLORVALUE& colour);
    // Unlit batch: texture alone, or texture x texture factor when tinted.
    void BeginBillboards(bool tinted);
    // One billboard; sets the stream source itself. colour counts in a lit batch only.
    void DrawBillboard(const D3DXVECTOR3& centre, float size, const D3DCOLORVALUE& colour);
    // The same relying on the stream source of the lit Begin.
    void DrawBillboardBatched(const D3DXVECTOR3& centre, float size, const D3DCOLORVALUE& colour);
    void EndBillboards();

    IDirect3DVertexBuffer8* GetBillboardBuffer() const { return m_pBillboardVB; }
    bool IsUpToDate() const { return m_upToDate; }
    bool IsLitBatchOpen() const { return m_litBatch; }
    bool IsUnlitBatchOpen() const { return m_unlitBatch; }
    const D3DXVECTOR3& GetBillboardUp() const { return m_billboardUp; }
    const D3DXVECTOR3& GetBillboardLeft() const { return m_billboardLeft; }

private:
    void UpdateIfStale()
    {
        if (!m_upToDate)
            Update();
    }
    void SetBillboardTransform(const D3DXVECTOR3& centre, float size);
    void SetBillboardMaterial(const D3DCOLORVALUE& colour);

    IDirect3DVertexBuffer8* m_pBillboardVB;
    D3DMATERIAL8 m_billboardMaterial;
    D3DXMATRIX m_billboardWorld;  // scale(size) then translation(centre)
    D3DXMATRIX m_view;
    D3DXMATRIX m_inverseView;
    D3DXMATRIX m_rotation;        // rotation part of the inverse view
    D3DXMATRIX m_projection;
    // Working matrices of Update.
    D3DXMATRIX m_translateNeg;
    D3DXMATRIX m_rotX;
    D3DXMATRIX m_rotY;
    D3DXMATRIX m_rotZ;
    D3DXMATRIX m_translatePos;
    D3DXMATRIX m_rotXT;
    D3DXMATRIX m_rotYT;
    D3DXMATRIX m_rotZT;
    float m_pitch;  // radians
    float m_yaw;
    float m_roll;
    float m_orbitDistance;
    float m_maxStep;
    D3DXVECTOR3 m_target;
    D3DXVECTOR3 m_position;
    bool m_upToDate;
    bool m_litBatch;
    bool m_unlitBatch;
    CBoundingBox m_frustumBox;
    float m_fov;
    float m_aspect;
    float m_near;
    float m_far;
    float m_farHalfHeight;
    D3DXVECTOR3 m_farCornersView[4];   // top-left, top-right, bottom-right, bottom-left
    D3DXVECTOR3 m_farCornersWorld[4];
    D3DXVECTOR3 m_billboardUp;
    D3DXVECTOR3 m_billboardLeft;
};
