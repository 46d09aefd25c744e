/*
 * Implements the box's constructors, corner upkeep, cylinder contact tests and text reading. Most
 * corner changes end in Update, which recomputes centre and both radii from min and max. Translate
 * and Transform instead move centre together with the corners, since a pure shift leaves the radii
 * as they were. Copy construction and assignment go through Set, so a copy gets sorted corners and
 * freshly computed radii, while probe height, gravity and fall state are copied as values. The
 * cylinder tests read only the y range, centre and one radius, so they rely on Update having run
 * since the corners last changed.
 */
#include "core/BoundingBox.h"

#include "core/Constants.h"
#include "core/TextIO.h"
#include "core/VectorMath.h"

namespace {
// With 0.2, a box from y 0 to 10 puts the upper probe point at y 8 and the lower one at y 2.
constexpr float kDefaultProbeHeight = 0.2f;
// gravity is factor times this, so a factor of 0.5 gives 400.
constexpr float kGravityScale = 800.0f;
}  // namespace

CBoundingBox::CBoundingBox() : CBoundingBox(g_vZero, g_vZero, 1.0f) {}

// The zero radii are placeholders only until Set's Update overwrites them.
CBoundingBox::CBoundingBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float factor)
    : probeHeight(kDefaultProbeHeight), outerRadius(0.0f), innerRadius(0.0f), fallOffset(0.0f),
      gravity(factor * kGravityScale), fallTime(0.0f)
{
    Set(a, b);
}

// The corners are built directly, without sorting. For example, at (10, 0, 10) with halfSize 2
// gives x and z from 8 to 12, so innerRadius is 2 and outerRadius is about 2.83.
CBoundingBox::CBoundingBox(const D3DXVECTOR3& at, float halfSize, float yMin, float yMax, float factor)
    : min(at.x - halfSize, yMin, at.z - halfSize), max(at.x + halfSize, yMax, at.z + halfSize),
      probeHeight(kDefaultProbeHeight), outerRadius(0.0f), innerRadius(0.0f), fallOffset(0.0f),
      gravity(factor * kGravityScale), fallTime(0.0f)
{
    Update();
}

// The radii are not copied but recomputed by Set from the other box's corners.
CBoundingBox::CBoundingBox(const CBoundingBox& other)
    : CBoundingVolume(other), probeHeight(other.probeHeight), outerRadius(0.0f), innerRadius(0.0f),
      fallOffset(other.fallOffset), gravity(other.gravity), fallTime(other.fallTime)
{
    Set(other.min, other.max);
}

// Self-assignment needs no check, because Set copies the corners into locals before writing.
CBoundingBox& CBoundingBox::operator=(const CBoundingBox& other)
{
    Set(other.min, other.max);
    probeHeight = other.probeHeight;
    fallOffset = other.fallOffset;
    gravity = other.gravity;
    fallTime = other.fallTime;
    return *this;
}

bool CBoundingBox::Contains(const D3DXVECTOR3& point, float radius) const { return ContainsInner(point, radius); }

// Example: a (3, 0, -1) and b (1, 2, 5) give min (1, 0, -1) and max (3, 2, 5).
void CBoundingBox::Set(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // Locals first: a or b may be this box's own corners.
    const D3DXVECTOR3 lo(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    const D3DXVECTOR3 hi(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    min = lo;
    max = hi;
    Update();
}

void CBoundingBox::Update()
{
    centre = (min + max) * (1.0f / 2.0f);
    // The far corner is taken at centre's height, so only the xz spread counts. For x -2..2 and z
    // -1..1, outerRadius is sqrt(5), about 2.24, and innerRadius is 1.
    outerRadius = Distance(centre, D3DXVECTOR3(max.x, centre.y, max.z));
    const float halfX = max.x - centre.x;
    const float halfZ = max.z - centre.z;
    innerRadius = halfX < halfZ ? halfX : halfZ;
}

// Update runs first so that innerRadius matches corners that may have been edited directly. For x
// -2..2 and z -1..1, the result is x -1..1, and outerRadius becomes sqrt(2).
void CBoundingBox::MakeSquare()
{
    Update();
    min.x = centre.x - innerRadius;
    min.z = centre.z - innerRadius;
    max.x = centre.x + innerRadius;
    max.z = centre.z + innerRadius;
    Update();
}

// Scaling is about the origin, not the centre: x 2..4 scaled by 2 becomes 4..8, and the centre
// moves from 3 to 6.
void CBoundingBox::Scale(const D3DXVECTOR3& s)
{
    min = D3DXVECTOR3(min.x * s.x, min.y * s.y, min.z * s.z);
    max = D3DXVECTOR3(max.x * s.x, max.y * s.y, max.z * s.z);
    Update();
}

void CBoundingBox::Scale(float s) { Scale(D3DXVECTOR3(s, s, s)); }

// No Update is needed, because a shift leaves both radii unchanged.
void CBoundingBox::Translate(const D3DXVECTOR3& d)
{
    const D3DXVECTOR3 step = d;  // d may be this box's own centre
    min += step;
    max += step;
    centre += step;
}

void CBoundingBox::MoveTo(const D3DXVECTOR3& p) { Translate(p - centre); }

// Only the centre goes through m, with D3DXVec3TransformCoord's divide by w. The corners follow by
// the same offset, so the extents and radii stay as they were.
void CBoundingBox::Transform(const D3DXMATRIX& m)
{
    D3DXVECTOR3 moved;
    D3DXVec3TransformCoord(&moved, &centre, &m);
    const D3DXVECTOR3 step = moved - centre;
    min += step;
    max += step;
    centre = moved;
}

D3DXVECTOR3 CBoundingBox::GetUpperProbePoint() const
{
    return D3DXVECTOR3(centre.x, max.y - (max.y - min.y) * probeHeight, centre.z);
}

D3DXVECTOR3 CBoundingBox::GetLowerProbePoint() const
{
    return D3DXVECTOR3(centre.x, min.y + (max.y - min.y) * probeHeight, centre.z);
}

bool CBoundingBox::ContainsPoint(const D3DXVECTOR3& p) const
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool CBoundingBox::Overlaps(const CBoundingBox& o) const { return Overlaps(o.min, o.max); }

bool CBoundingBox::Overlaps(const D3DXVECTOR3& oMin, const D3DXVECTOR3& oMax) const
{
    // Touching faces count as overlapping.
    return min.x <= oMax.x && min.y <= oMax.y && min.z <= oMax.z && max.x >= oMin.x && max.y >= oMin.y &&
           max.z >= oMin.z;
}

bool CBoundingBox::ContainsInner(const D3DXVECTOR3& p, const float& r) const
{
    if (!(min.y <= p.y && p.y <= max.y))
        return false;
    const float reach = innerRadius + r;
    return DistanceXZSq(p, centre) < reach * reach;
}

bool CBoundingBox::ContainsOuter(const D3DXVECTOR3& p, const float& r) const
{
    if (!(min.y <= p.y && p.y <= max.y))
        return false;
    const float reach = outerRadius + r;
    return DistanceXZSq(p, centre) < reach * reach;
}

// Here r is a second limit, not a margin.
bool CBoundingBox::IsWithin(const D3DXVECTOR3& p, float r) const
{
    if (!(min.y <= p.y && p.y <= max.y))
        return false;
    const float distSq = DistanceXZSq(centre, p);
    return distSq <= innerRadius * innerRadius && distSq <= r * r;
}

// Example: inner radii of 1 and 1 with k 0.5 need the centres closer than 1 in xz.
bool CBoundingBox::CylindersOverlap(const CBoundingBox& o, float k) const
{
    if (!(min.y <= o.max.y && max.y >= o.min.y))
        return false;
    const float reach = (innerRadius + o.innerRadius) * k;
    return DistanceXZSq(o.centre, centre) < reach * reach;
}

std::ostream& operator<<(std::ostream& os, const CBoundingBox& box)
{
    return os << box.min << ' ' << box.max << std::endl;
}

std::istream& operator>>(std::istream& is, CBoundingBox& box)
{
    // The current corners are replaced only when both vectors have been read.
    D3DXVECTOR3 lo = box.min;
    D3DXVECTOR3 hi = box.max;
    if (!(is >> lo >> hi))
        return is;
    box.min = lo;
    box.max = hi;
    box.probeHeight = kDefaultProbeHeight;
    box.Update();
    box.fallOffset = 0.0f;
    box.fallTime = 0.0f;
    return is;
}
