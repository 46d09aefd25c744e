/*
 * Implements a convex volume as a set of planes, each holding a normal and a distance w, where
 * normal·p − w ≤ 0 for every plane means the point is inside. The brush owns two parallel arrays,
 * planes and per-plane flags, allocated by Init and freed by Free. Moving hands the arrays over
 * and leaves the source empty. The sweep methods share one pattern: if the start and end are both
 * outside a single plane, the segment misses. Otherwise, each plane the segment enters from
 * outside yields a corrected end just past the crossing, and one of these candidates is chosen by
 * its distance from start. Reading normalises each normal and rejects a bad record whole.
 */
#include "core/Brush.h"

#include <cmath>
#include <utility>

#include "core/TextIO.h"
#include "core/VectorMath.h"

namespace {
// A corrected end lands 1 % past the crossing, so it does not sit exactly on the plane.
constexpr float kPullBack = 1.01f;        // land 1 % beyond the crossing point
constexpr float kSlidePushOut = 0.6f;     // push-out of the non-sliding form
// A huge starting distance lets the first crossing become the candidate, since PushOut keeps the
// nearest.
constexpr float kNoCandidate = 3.4e38f;   // PushOut's starting best distance

// Positive means outside. With a unit normal, the value is the distance to the plane.
float Side(const D3DXVECTOR4& plane, const D3DXVECTOR3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z - plane.w;
}

// A plane whose normal is nearly horizontal counts as a wall. The threshold is CBrush::kWallLimit.
bool IsWall(const D3DXVECTOR4& plane) { return std::fabs(plane.y) < CBrush::kWallLimit; }

D3DXVECTOR3 Normal(const D3DXVECTOR4& plane) { return D3DXVECTOR3(plane.x, plane.y, plane.z); }

// Fraction of (start - end) that brings end back 1 % beyond the crossing; sa > 0, sb <= 0.
float PullBack(float sa, float sb)
{
    const float depth = std::fabs(sb);
    return kPullBack * depth / (sa + depth);
}
}  // namespace

// With no planes, Contains is true for every point and every sweep returns 0.
CBrush::CBrush() : planeCount(0), planes(nullptr), planeFlags(nullptr), flags(0) {}

CBrush::~CBrush() { Free(); }

// The moved-from brush keeps its flags value but loses its arrays.
CBrush::CBrush(CBrush&& other) noexcept
    : CBoundingVolume(other), planeCount(std::exchange(other.planeCount, 0)),
      planes(std::exchange(other.planes, nullptr)), planeFlags(std::exchange(other.planeFlags, nullptr)),
      flags(other.flags)
{
}

// The self check stops Free from deleting the arrays being moved.
CBrush& CBrush::operator=(CBrush&& other) noexcept
{
    if (this != &other) {
        Free();
        planeCount = std::exchange(other.planeCount, 0);
        planes = std::exchange(other.planes, nullptr);
        planeFlags = std::exchange(other.planeFlags, nullptr);
        flags = other.flags;
    }
    return *this;
}

// flags is left as it was.
void CBrush::Free()
{
    delete[] planeFlags;
    planeFlags = nullptr;
    delete[] planes;
    planes = nullptr;
    planeCount = 0;
}

// Plane flags start at zero, but the planes stay unset until SetPlane fills them. Init(0) just
// empties the brush.
void CBrush::Init(BYTE n)
{
    Free();
    if (n == 0)
        return;
    planes = new D3DXVECTOR4[n];
    planeFlags = new DWORD[n]();
    planeCount = n;
}

// An out-of-range index is ignored without any report.
void CBrush::SetPlane(BYTE i, const D3DXVECTOR4& plane, DWORD f)
{
    if (i >= planeCount)
        return;
    planes[i] = plane;
    planeFlags[i] = f;
}

void CBrush::SetAllFlags(const DWORD& f)
{
    const DWORD value = f;  // f may be one of our own fields
    flags = value;
    for (BYTE i = 0; i < planeCount; ++i)
        planeFlags[i] = value;
}

// Returns the first plane flag strictly between 0 and 0x800, or 0 if there is none.
DWORD CBrush::GetMaterialFlag() const
{
    for (BYTE i = 0; i < planeCount; ++i) {
        if (planeFlags[i] > 0 && planeFlags[i] < 0x800)
            return planeFlags[i];
    }
    return 0;
}

// Example: flags 0x1000 with plane flags 0x5 and 0x2000 gives flags 0x3000, and both planes become
// 0x3000, so the 0x5 is overwritten. Returns whether flags changed.
bool CBrush::MergeFlags()
{
    const DWORD old = flags;
    for (BYTE i = 0; i < planeCount; ++i) {
        if (planeFlags[i] > 0x800)
            flags |= planeFlags[i];
    }
    if (flags == old)
        return false;
    for (BYTE i = 0; i < planeCount; ++i)
        planeFlags[i] = flags;
    return true;
}

// A positive eps lets points up to eps outside a plane still count as inside.
bool CBrush::Contains(const D3DXVECTOR3& point, float eps) const
{
    for (BYTE i = 0; i < planeCount; ++i) {
        if (Side(planes[i], point) - eps > 0.0f)
            return false;
    }
    return true;
}

// Works on a copy, so the caller's end is never moved. Floors get no radius and there is no
// push-out.
bool CBrush::SweepHits(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float r) const
{
    D3DXVECTOR3 moved = end;
    return Sweep(start, moved, r, 0.0f, 0.0f) != 0;
}

// Walls are offset by sideRadius and other planes by floorRadius, so the test is on the centre of
// a body of that size. The candidate farthest from start wins, which for a convex brush is the
// last plane entered, that is, the real entry point.
DWORD CBrush::Sweep(const D3DXVECTOR3& start, D3DXVECTOR3& end, float sideRadius, float floorRadius,
                    const float& pushOut) const
{
    DWORD result = 0;
    D3DXVECTOR3 best = end;
    float bestDistSq = 0.0f;
    for (BYTE i = 0; i < planeCount; ++i) {
        const D3DXVECTOR4& plane = planes[i];
        const float r = IsWall(plane) ? sideRadius : floorRadius;
        const float sa = Side(plane, start) - r;
        const float sb = Side(plane, end) - r;
        // A segment wholly outside one plane cannot reach a convex volume.
        if (sa > 0.0f && sb > 0.0f)
            return 0;
        // An end exactly on a wall plane is a crossing: the push-out keeps the
        // body off the wall, so its next step cannot start on it and pass.
        if (sa > 0.0f && (sb < 0.0f || (sb == 0.0f && IsWall(plane)))) {
            const D3DXVECTOR3 candidate = end + (start - end) * PullBack(sa, sb) + Normal(plane) * pushOut;
            const float distSq = DistanceSq(start, candidate);
            if (distSq >= bestDistSq) {
                best = candidate;
                bestDistSq = distSq;
                result = planeFlags[i];
            }
        }
    }
    // The result is the chosen plane's flag, so choosing a plane whose flag is 0 reports no hit
    // and leaves end where it was.
    if (result != 0)
        end = best;
    return result;
}

// Only walls are offset by r and only walls are considered. hit is never cleared, so a flagged
// wall that was farthest when checked keeps the result true even if a farther wall has flag 0. end
// is not changed.
bool CBrush::HitsWall(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float r) const
{
    bool hit = false;
    float bestDistSq = 0.0f;
    for (BYTE i = 0; i < planeCount; ++i) {
        const D3DXVECTOR4& plane = planes[i];
        const bool wall = IsWall(plane);
        const float grow = wall ? r : 0.0f;
        const float sa = Side(plane, start) - grow;
        const float sb = Side(plane, end) - grow;
        if (sa > 0.0f && sb > 0.0f)
            return false;
        if (wall && sa > 0.0f && sb <= 0.0f) {
            const D3DXVECTOR3 candidate = end + (start - end) * PullBack(sa, sb);
            const float distSq = DistanceSq(start, candidate);
            if (distSq >= bestDistSq) {
                bestDistSq = distSq;
                if (planeFlags[i] != 0)
                    hit = true;
            }
        }
    }
    return hit;
}

// A nonzero slideMode pushes end out horizontally. A chosen wall sets slideMode to 0, so later
// planes in the same call use the pull-back form. A non-wall crossing at least as far as the best
// so far clears result without replacing best, which cancels the move.
DWORD CBrush::SweepSlide(const D3DXVECTOR3& start, D3DXVECTOR3& end, float r, float& slideMode) const
{
    DWORD result = 0;
    D3DXVECTOR3 best = end;
    float bestDistSq = 0.0f;
    for (BYTE i = 0; i < planeCount; ++i) {
        const D3DXVECTOR4& plane = planes[i];
        const bool wall = IsWall(plane);
        const float grow = wall ? r : 0.0f;
        const float sa = Side(plane, start) - grow;
        const float sb = Side(plane, end) - grow;
        if (sa > 0.0f && sb > 0.0f)
            return 0;
        if (!(sa > 0.0f && (sb < 0.0f || (sb == 0.0f && wall))))
            continue;
        D3DXVECTOR3 candidate;
        if (slideMode != 0.0f) {
            // Out along the horizontal part of the normal (not re-normalised).
            candidate = end + D3DXVECTOR3(plane.x, 0.0f, plane.z) * (kPullBack * std::fabs(sb) + r);
        } else {
            candidate = end + (start - end) * PullBack(sa, sb) + Normal(plane) * kSlidePushOut;
        }
        const float distSq = DistanceSq(start, candidate);
        if (distSq >= bestDistSq) {
            if (wall) {
                best = candidate;
                bestDistSq = distSq;
                result = planeFlags[i];
                slideMode = 0.0f;
            } else {
                result = 0;
            }
        }
    }
    if (result != 0)
        end = best;
    return result;
}

// Every plane is offset by r. A crossing moves end straight out along the normal by 1.01 × |sb|,
// so sb -2 gives 2.02. The candidate nearest start wins, hence the strict < comparison.
DWORD CBrush::PushOut(const D3DXVECTOR3& start, D3DXVECTOR3& end, float r) const
{
    DWORD result = 0;
    D3DXVECTOR3 best = end;
    float bestDistSq = kNoCandidate;
    for (BYTE i = 0; i < planeCount; ++i) {
        const D3DXVECTOR4& plane = planes[i];
        const float sa = Side(plane, start) - r;
        const float sb = Side(plane, end) - r;
        if (sa > 0.0f && sb > 0.0f)
            return 0;
        if (sa > 0.0f && sb <= 0.0f) {
            const D3DXVECTOR3 candidate = end - Normal(plane) * (kPullBack * sb);
            const float distSq = DistanceSq(start, candidate);
            if (distSq < bestDistSq) {
                best = candidate;
                bestDistSq = distSq;
                result = planeFlags[i];
            }
        }
    }
    if (result != 0)
        end = best;
    return result;
}

// Adding normal·t to w shifts each plane by t. The plane x = 5, with normal (1,0,0) and w 5,
// becomes x = 7 for t (2,0,0).
void CBrush::Translate(const D3DXVECTOR3& t)
{
    const D3DXVECTOR3 step = t;
    for (BYTE i = 0; i < planeCount; ++i) {
        D3DXVECTOR4& plane = planes[i];
        plane.w += plane.x * step.x + plane.y * step.y + plane.z * step.z;
    }
}

// Planes are carried by the inverse transpose. w is negated so that (n, −w) has the form n·p + d =
// 0. A singular matrix leaves the brush unchanged.
void CBrush::Transform(const D3DXMATRIX& m)
{
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &m))
        return;
    D3DXMATRIX inverseTranspose;
    D3DXMatrixTranspose(&inverseTranspose, &inverse);
    for (BYTE i = 0; i < planeCount; ++i) {
        D3DXVECTOR4& plane = planes[i];
        const D3DXVECTOR4 in(plane.x, plane.y, plane.z, -plane.w);
        D3DXVECTOR4 out;
        D3DXVec4Transform(&out, &in, &inverseTranspose);
        plane = D3DXVECTOR4(out.x, out.y, out.z, -out.w);
    }
}

void CBrush::DrawNormals(const D3DXVECTOR3& origin) const
{
    for (BYTE i = 0; i < planeCount; ++i)
        DrawDebugLine(origin, origin + Normal(planes[i]) * 64.0f, 1.0f, 1.0f, 1.0f);
}

std::ostream& operator<<(std::ostream& os, const CBrush& brush)
{
    // Output is the count, then flags, then each plane followed by its flag as a signed number,
    // one plane per line.
    os << static_cast<int>(brush.planeCount) << ' ' << brush.flags << ' ';
    for (BYTE i = 0; i < brush.planeCount; ++i)
        os << brush.planes[i] << ' ' << static_cast<INT>(brush.planeFlags[i]) << std::endl;
    return os;
}

std::istream& operator>>(std::istream& is, CBrush& brush)
{
    // Emptying first means a failed read always leaves an empty brush. fail also clears flags and
    // sets failbit.
    brush.Init(0);
    const auto fail = [&]() -> std::istream& {
        brush.Init(0);
        brush.flags = 0;
        is.setstate(std::ios::failbit);
        return is;
    };
    int count = 0;
    if (!ReadValue(is, count))
        return fail();
    // Counts up to 255 fit the byte-sized plane count.
    if (count < 0 || count > 255)
        return fail();
    if (!ReadDword(is, brush.flags))
        return fail();
    if (count == 0)
        return is;
    brush.Init(static_cast<BYTE>(count));
    for (BYTE i = 0; i < brush.planeCount; ++i) {
        D3DXVECTOR4 plane;
        DWORD planeFlag = 0;
        if (!(is >> plane) || !ReadSignedDword(is, planeFlag))
            return fail();
        const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        // !(length > 0) also rejects NaN. Both zero and infinite lengths fail.
        if (!(length > 0.0f) || !std::isfinite(length))
            return fail();
        // Only x, y and z are divided. w is kept as read.
        plane.x /= length;
        plane.y /= length;
        plane.z /= length;
        // Dividing by a very small length can still overflow, so the results are checked again.
        if (!std::isfinite(plane.x) || !std::isfinite(plane.y) || !std::isfinite(plane.z))
            return fail();
        brush.SetPlane(i, plane, planeFlag);
    }
    return is;
}
