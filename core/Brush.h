// A convex volume bounded by up to 255 planes, each with surface flags.
//
// Plane i = (a, b, c, d) with a unit normal (a, b, c) pointing out of the
// brush; s(p) = a*x + b*y + c*z - d. A point is inside when s(p) <= 0 for
// every plane (on the plane counts as inside); a brush with no planes contains
// every point. A plane is a wall when |b| < 0.707, else a floor or ceiling.
//
// The sweeps move a sphere or upright cylinder (the segment start -> end grown
// by radii) against the brush. Planes are visited in order; a plane with both
// ends outside ends the sweep at once with no hit. A hit returns the flags of
// the winning plane and moves end to just outside it; a winning plane with
// flags 0 is passable (result 0, end unchanged). Sweeps allocate nothing.
//
// The brush owns its two arrays; it can be moved but not copied.
//
// Text form: plane count, combined flags, then per plane a b c d (vector form)
// and its flags as a signed decimal. The reader normalises each normal; a count
// outside 0..255, a plane whose normal has no length, or a record that breaks
// off fails the stream and leaves the brush empty.
#pragma once

#include <istream>
#include <ostream>

#include "core/BoundingVolume.h"
#include "core/TextIO.h"
#include "platform/d3dx8/d3dx8math.h"

class CBrush : public CBoundingVolume {
public:
    static constexpr float kWallLimit = 0.707f;  // |b| below this: wall

    // The axis (0 x, 1 y, 2 z) a plane's normal lies along, with the normal's
    // component on it in `along` (1 or -1 for an axis-aligned side); -1 when
    // the normal lies along no axis.
    static int PlaneAxis(const D3DXVECTOR4& p, float& along)
    {
        if (p.y == 0.0f && p.z == 0.0f) {
            along = p.x;
            return 0;
        }
        if (p.x == 0.0f && p.z == 0.0f) {
            along = p.y;
            return 1;
        }
        if (p.x == 0.0f && p.y == 0.0f) {
            along = p.z;
            return 2;
        }
        return -1;
    }

    BYTE planeCount;      // 0..255
    D3DXVECTOR4* planes;  // (a, b, c, d), unit outward normals
    DWORD* planeFlags;    // surface flags of each plane
    DWORD flags;          // combined flags of the brush

    CBrush();
    ~CBrush() override;
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    CBrush(CBrush&& other) noexcept;
    CBrush& operator=(CBrush&& other) noexcept;

    // Empties the brush and makes room for n planes (zeroed); flags is kept.
    void Init(BYTE n);
    // Ignored when i >= planeCount.
    void SetPlane(BYTE i, const D3DXVECTOR4& plane, DWORD f);
    // flags and every plane's flags = f.
    void SetAllFlags(const DWORD& f);
    // First plane flag that names a material (0 < value < 0x800); 0 when none.
    DWORD GetMaterialFlag() const;
    // ORs every plane flag above 0x800 into flags; when that changed flags, every
    // plane takes the new flags and the result is true.
    bool MergeFlags();

    // s(p) - eps <= 0 for every plane: inside the brush grown by eps.
    bool Contains(const D3DXVECTOR3& point, float eps) const override;

    // Sweep on a copy of end, walls grown by r, floors not, no push-out.
    bool SweepHits(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float r) const;
    // The segment enters through a wall with flags (walls grown by r). end is not changed.
    bool HitsWall(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float r) const;
    // Walls only (grown by r), with a sliding push-out while slideMode is non-zero;
    // the first wall hit clears slideMode.
    DWORD SweepSlide(const D3DXVECTOR3& start, D3DXVECTOR3& end, float r, float& slideMode) const;
    // Walls grown by sideRadius, floors and ceilings by floorRadius; the new end
    // is pushed out by pushOut along the hit plane's normal.
    DWORD Sweep(const D3DXVECTOR3& start, D3DXVECTOR3& end, float sideRadius, float floorRadius,
                const float& pushOut) const;
    // Pushes end out along the normal of the crossed plane nearest to start.
    DWORD PushOut(const D3DXVECTOR3& start, D3DXVECTOR3& end, float r) const;

    // Moves the brush by t.
    void Translate(const D3DXVECTOR3& t);
    // Makes the brush follow a point transform by m (planes by the inverse
    // transpose; normals are not re-normalised). A singular m changes nothing.
    void Transform(const D3DXMATRIX& m);

    // Debug drawing: a white line from origin along 64 x each plane's normal.
    void DrawNormals(const D3DXVECTOR3& origin) const;

private:
    void Free();
};

std::ostream& operator<<(std::ostream& os, const CBrush& brush);
std::istream& operator>>(std::istream& is, CBrush& brush);
