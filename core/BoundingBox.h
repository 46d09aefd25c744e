// Axis-aligned box used for bounds and contact tests. For characters the same
// box is a vertical cylinder: its xz extent gives the radii, its y extent the
// height, and it carries the character's fall state.
//
// centre and the two radii are derived from the corners and kept up to date by
// every operation (Set, Update, MakeSquare, Scale, Translate, MoveTo,
// Transform). Scale does not re-sort the corners; Set and copying do. Copies
// keep probeHeight, gravity, fallOffset and fallTime.
//
// DrawWire draws the box through the shared unit box g_pBoxMesh (nothing while
// there is none) in wireframe, unlit; it leaves stage 0's colour operation
// disabled, solid fill, lighting on and the world transform at identity.
//
// Text form: min corner, a space, max corner, a line end. Reading sets
// probeHeight to 0.2, recomputes centre and radii and clears fallOffset and
// fallTime; gravity is kept and the corners are not sorted. A record that
// fails to read leaves the box unchanged (and the stream failed).
#pragma once

#include <istream>
#include <ostream>

#include "core/BoundingVolume.h"
#include "core/TextIO.h"
#include "platform/d3dx8/d3dx8math.h"

class CBoundingBox : public CBoundingVolume {
public:
    D3DXVECTOR3 min;
    D3DXVECTOR3 max;
    D3DXVECTOR3 centre;   // (min + max) / 2
    float probeHeight;    // fraction of the height above min.y of the walking probe
    float outerRadius;    // xz distance from centre to (max.x, max.z)
    float innerRadius;    // smaller xz half-extent (z on ties)
    float fallOffset;     // vertical displacement of the current fall
    float gravity;        // 800 x the constructor's factor
    float fallTime;       // seconds since the fall began

    // Both corners at the origin, factor 1.
    CBoundingBox();
    CBoundingBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float factor = 1.0f);
    // Square footprint of half side halfSize around at, from yMin to yMax (not sorted).
    CBoundingBox(const D3DXVECTOR3& at, float halfSize, float yMin, float yMax, float factor);
    CBoundingBox(const CBoundingBox& other);
    CBoundingBox& operator=(const CBoundingBox& other);
    ~CBoundingBox() override = default;

    // ContainsInner(point, radius).
    bool Contains(const D3DXVECTOR3& point, float radius) const override;

    // Corners sorted per component, then Update.
    void Set(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
    void Update();
    // xz extent becomes a square of half side innerRadius around centre.
    void MakeSquare();
    // Corners multiplied per component (no re-sorting).
    void Scale(const D3DXVECTOR3& s);
    void Scale(float s);
    void Translate(const D3DXVECTOR3& d);
    void MoveTo(const D3DXVECTOR3& p);
    // Moves the box by the displacement of its centre under m; never rotates or scales it.
    void Transform(const D3DXMATRIX& m);

    // (centre.x, max.y - height * probeHeight, centre.z).
    D3DXVECTOR3 GetUpperProbePoint() const;
    // (centre.x, min.y + height * probeHeight, centre.z).
    D3DXVECTOR3 GetLowerProbePoint() const;

    // Bounds included on every axis.
    bool ContainsPoint(const D3DXVECTOR3& p) const;
    bool Overlaps(const CBoundingBox& o) const;
    bool Overlaps(const D3DXVECTOR3& oMin, const D3DXVECTOR3& oMax) const;
    // Cylinder tests: y range inclusive; xz distance strictly below the radius sum.
    bool ContainsInner(const D3DXVECTOR3& p, const float& r) const;
    bool ContainsOuter(const D3DXVECTOR3& p, const float& r) const;
    // xz distance at most innerRadius and at most r.
    bool IsWithin(const D3DXVECTOR3& p, float r) const;
    // y ranges touch and the xz distance of the centres is below (inner radii sum) x k.
    bool CylindersOverlap(const CBoundingBox& o, float k) const;

    // Wireframe of the box in colour (r, g, b), through g_pd3dDevice.
    void DrawWire(float r, float g, float b) const;
};

// The unit box (1 x 1 x 1 centred on the origin) that boxes are drawn with;
// null while no device objects exist.
struct ID3DXMesh;
extern ID3DXMesh* g_pBoxMesh;
// Releases the old box and makes a new one on g_pd3dDevice (null on failure).
void CreateDebugBoxMesh();
void ReleaseDebugBoxMesh();

std::ostream& operator<<(std::ostream& os, const CBoundingBox& box);
std::istream& operator>>(std::istream& is, CBoundingBox& box);
