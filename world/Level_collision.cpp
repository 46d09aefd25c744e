#include "world/Level.h"

#include "core/SurfaceFlags.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
constexpr float kMinSweepPad = 64.0f;       // least broad-phase padding on each side
constexpr float kBandPushOut = 0.6f;        // push-out of the horizontal body bands
constexpr float kCameraRadius = 10.0f;
constexpr DWORD kDangerOnly = 0x40000;      // a hit on "danger" planes and nothing else
constexpr float kJumpCell = 64.0f;

D3DXVECTOR3 Min3(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

D3DXVECTOR3 Max3(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// CBoundingBox::Overlaps (bounds included), here where the walk runs it.
inline bool BoxesOverlap(const CBoundingBox& box, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    return box.min.x <= hi.x && box.min.y <= hi.y && box.min.z <= hi.z && box.max.x >= lo.x && box.max.y >= lo.y &&
           box.max.z >= lo.z;
}

// Kinds whose hit is only ever set to 1: once hit, the answer is known.
inline bool IsYesNoKind(SweepKind kind) { return kind == SweepPoint || kind == SweepHit || kind == SweepWall; }

constexpr int kWalkStack = 64;  // pending second children of the BSP walk

// The walk of both BSP sweeps: down the first children, the second ones kept
// for later (the order of a recursive walk). `enter(ref)` gives the node to go
// into, or null; `leaf(index)` sweeps a leaf and says whether the walk is
// done. A full stack (a tree deeper than any built) hands the first child to
// `deeper`, which says the same.
template <class Enter, class Leaf, class Deeper>
void WalkBsp(INT ref, int nodeCount, int leafCount, Enter enter, Leaf leaf, Deeper deeper)
{
    INT pending[kWalkStack];
    int count = 0;
    for (;;) {
        if (!IsLeafReference(ref)) {
            if (ref < nodeCount) {
                if (const auto* node = enter(ref)) {
                    if (count < kWalkStack) {
                        pending[count++] = node->second;
                        ref = node->first;
                    } else {
                        if (deeper(node->first))
                            return;
                        ref = node->second;
                    }
                    continue;
                }
            }
        } else if (LeafOfReference(ref) < leafCount) {
            if (leaf(LeafOfReference(ref)))
                return;
        }
        if (count == 0)
            return;
        ref = pending[--count];
    }
}

// Radii a kind grows the brush's walls and floors by; false for the point
// kind, which tests no segment.
bool GrowthOf(const SweepState& s, SweepKind kind, float& wall, float& floor)
{
    switch (kind) {
    case SweepHit:
    case SweepWall:
    case SweepSlide:
        wall = s.sideExtent;
        floor = 0.0f;
        return true;
    case SweepClip:
        wall = s.sideExtent;
        floor = s.floorExtent;
        return true;
    case SweepPushOut:
        wall = s.sideExtent;
        floor = s.sideExtent;
        return true;
    case SweepPoint:
        break;
    }
    return false;
}

// Both ends outside one plane of the brush grown by the radii: every brush
// operation but the point test then answers nothing at once. The plane test
// is the brush's own, with the same arithmetic, so passing over such a brush
// changes no answer; it only spares the call and the candidates worked out
// for the planes before that one.
inline bool MissesBrush(const CBrush& brush, const D3DXVECTOR3& a, const D3DXVECTOR3& b, float wall, float floor)
{
    for (BYTE i = 0; i < brush.planeCount; ++i) {
        const D3DXVECTOR4& p = brush.planes[i];
        const float r = std::fabs(p.y) < CBrush::kWallLimit ? wall : floor;
        const float sa = p.x * a.x + p.y * a.y + p.z * a.z - p.w - r;
        const float sb = p.x * b.x + p.y * b.y + p.z * b.z - p.w - r;
        if (sa > 0.0f && sb > 0.0f)
            return true;
    }
    return false;
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// x, y, z and a fourth lane of 0: element-wise float sums and compares.
typedef float Lanes __attribute__((vector_size(16)));
typedef int LaneFlags __attribute__((vector_size(16)));

Lanes LanesOf(const D3DXVECTOR3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }

// The brush's innermost axis-aligned plane on each side: a plane (1, 0, 0, w)
// makes hi.x at most w, a plane (-1, 0, 0, w) makes lo.x at least -w, and so
// on; a side without one stays infinite. For such a plane and a finite
// point a, the plane test of MissesBrush works out a.x - w - r (or -a.x - w
// - r), the very sums SweepMissesBounds forms with hi.x (or lo.x).
void AxialSides(const CBrush& brush, float lo[4], float hi[4])
{
    lo[0] = lo[1] = lo[2] = -kInfinity;
    hi[0] = hi[1] = hi[2] = kInfinity;
    lo[3] = hi[3] = 0.0f;
    for (BYTE i = 0; i < brush.planeCount; ++i) {
        const D3DXVECTOR4& p = brush.planes[i];
        float along = 0.0f;
        const int axis = CBrush::PlaneAxis(p, along);
        if (axis < 0)
            continue;
        if (along == 1.0f && p.w < hi[axis])  // a NaN w passes neither test
            hi[axis] = p.w;
        else if (along == -1.0f && -p.w > lo[axis])
            lo[axis] = -p.w;
    }
}

// Grows a box (lo, hi) to hold another.
void Enclose(float lo[4], float hi[4], const float otherLo[4], const float otherHi[4])
{
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = otherLo[axis] < lo[axis] ? otherLo[axis] : lo[axis];
        hi[axis] = otherHi[axis] > hi[axis] ? otherHi[axis] : hi[axis];
    }
}

// Both ends beyond one side of the box grown by the radii r = (wall, floor,
// wall, 0): every brush inside it has a plane that MissesBrush finds both
// ends outside of (float subtraction keeps order), so none takes part. The
// ends must be finite.
inline bool SweepMissesBounds(const float lo[4], const float hi[4], Lanes a, Lanes b, Lanes r)
{
    Lanes low;
    Lanes high;
    std::memcpy(&low, lo, sizeof low);
    std::memcpy(&high, hi, sizeof high);
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const LaneFlags beyond =
        (((a - high) - r > zero) & ((b - high) - r > zero)) | (((low - a) - r > zero) & ((low - b) - r > zero));
    return (beyond[0] | beyond[1] | beyond[2]) != 0;
}
}  // namespace

void CLevel::HoldBrushBounds()
{
    if (m_boundsHolds++ > 0)
        return;
    m_heldNodes.clear();
    m_heldLeaves.clear();
    if (!HasBspRoot() || !m_pLeaves || m_leafCount < 1)
        return;
    const auto entryOf = [](const CBoundingBox& box, INT first, INT second) {
        return HeldEntry{{box.min.x, box.min.y, box.min.z},
                         {box.max.x, box.max.y, box.max.z},
                         first,
                         second,
                         {kInfinity, kInfinity, kInfinity, 0.0f},
                         {-kInfinity, -kInfinity, -kInfinity, 0.0f}};
    };
    std::vector<HeldEntry>& leaves = m_heldLeaves;
    std::vector<HeldEntry>& nodes = m_heldNodes;
    leaves.reserve(static_cast<size_t>(m_leafCount));
    for (int l = 0; l < m_leafCount; ++l) {
        const CBspLeaf& leaf = m_pLeaves[l];
        HeldEntry entry = entryOf(leaf, leaf.brushes ? leaf.brushCount : 0, 0);
        for (INT k = 0; k < entry.first; ++k) {
            const INT index = leaf.brushes[k];
            if (index < 0 || index >= m_brushCount || !m_pBrushes)
                continue;
            float lo[4];
            float hi[4];
            AxialSides(m_pBrushes[index], lo, hi);
            Enclose(entry.lo, entry.hi, lo, hi);
        }
        leaves.push_back(entry);
    }
    nodes.reserve(static_cast<size_t>(m_nodeCount));
    for (int n = 0; n < m_nodeCount; ++n)
        nodes.push_back(entryOf(m_pNodes[n], m_pNodes[n].first, m_pNodes[n].second));
    const auto gather = [&](int n) {
        HeldEntry& node = nodes[n];
        for (const INT c : {node.first, node.second}) {
            if (IsLeafReference(c)) {
                if (LeafOfReference(c) < m_leafCount)
                    Enclose(node.lo, node.hi, leaves[LeafOfReference(c)].lo, leaves[LeafOfReference(c)].hi);
            } else if (c < m_nodeCount) {
                Enclose(node.lo, node.hi, nodes[c].lo, nodes[c].hi);
            }
        }
    };
    // Children stored after their parents (as written): one pass from the end.
    bool ordered = true;
    for (int n = 0; n < m_nodeCount && ordered; ++n)
        ordered = (IsLeafReference(nodes[n].first) || nodes[n].first > n) &&
                  (IsLeafReference(nodes[n].second) || nodes[n].second > n);
    if (ordered) {
        for (int n = m_nodeCount - 1; n >= 0; --n)
            gather(n);
    } else {
        // Nodes after their children; a cycle (no walk of it would end) leaves nothing held.
        enum : BYTE { kUnseen, kOpen, kDone };
        std::vector<BYTE> state(static_cast<size_t>(m_nodeCount), kUnseen);
        std::vector<int> stack;
        for (int root = 0; root < m_nodeCount; ++root) {
            if (state[root] != kUnseen)
                continue;
            stack.push_back(root);
            while (!stack.empty()) {
                const int n = stack.back();
                if (state[n] == kUnseen) {
                    state[n] = kOpen;
                    for (const INT c : {nodes[n].first, nodes[n].second}) {
                        if (IsLeafReference(c) || c >= m_nodeCount)
                            continue;
                        if (state[c] == kOpen) {
                            nodes.clear();
                            leaves.clear();
                            return;
                        }
                        if (state[c] == kUnseen)
                            stack.push_back(c);
                    }
                    continue;
                }
                stack.pop_back();
                if (state[n] == kDone)
                    continue;
                state[n] = kDone;
                gather(n);
            }
        }
    }
}

void CLevel::DropBrushBounds()
{
    if (m_boundsHolds > 0 && --m_boundsHolds > 0)
        return;
    // Their room goes too: a level in play keeps nothing of them.
    std::vector<HeldEntry>().swap(m_heldNodes);
    std::vector<HeldEntry>().swap(m_heldLeaves);
}

bool IsBodyMask(DWORD mask)
{
    return HasAllFlags(mask, kMaskBody) && !HasAllFlags(mask, kMaskNavigation) && (mask & kMaskShot) == 0;
}

void CLevel::SetupSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float sideExtent, float floorExtent,
                        float pushOut)
{
    // Copies first: callers may pass the sweep's own points.
    const D3DXVECTOR3 from = start;
    const D3DXVECTOR3 to = end;
    m_sweep.start = from;
    m_sweep.end = to;
    m_sweep.sideExtent = sideExtent;
    m_sweep.floorExtent = floorExtent;
    m_sweep.pushOut = pushOut;
    m_sweep.hit = 0;
    const float across = sideExtent > kMinSweepPad ? sideExtent : kMinSweepPad;
    const float up = floorExtent > kMinSweepPad ? floorExtent : kMinSweepPad;
    const D3DXVECTOR3 pad(across, up, across);
    m_sweepBox.Set(Min3(from, to) - pad, Max3(from, to) + pad);
}

void CLevel::ApplyKind(const CBrush& brush, SweepKind kind, CBrushEntity* entity)
{
    SweepState& s = m_sweep;
    DWORD result = 0;
    switch (kind) {
    case SweepPoint:
        if (brush.Contains(s.start, s.sideExtent))
            s.hit = 1;
        return;
    case SweepHit:
        if (brush.SweepHits(s.start, s.end, s.sideExtent))
            s.hit = 1;
        return;
    case SweepWall:
        if (brush.HitsWall(s.start, s.end, s.sideExtent))
            s.hit = 1;
        return;
    case SweepPushOut:
        if (!entity) {
            result = brush.PushOut(s.start, s.end, s.sideExtent);
            if (result != 0)
                s.hit = result;
        }
        return;
    case SweepClip:
        result = brush.Sweep(s.start, s.end, s.sideExtent, s.floorExtent, s.pushOut);
        break;
    case SweepSlide:
        result = brush.SweepSlide(s.start, s.end, s.sideExtent, s.pushOut);
        break;
    }
    if (result == 0)
        return;
    s.hit = result;
    if (entity && IsBodyMask(s.mask)) {
        entity->m_touched = 1;
        m_pLastTouched = entity;
    }
}

bool CLevel::SweepLeafBrushes(const CBspLeaf& leaf, SweepKind kind, bool reject, float wall, float floor)
{
    // The leaf's planes all on their way at once (each brush has its own).
    for (INT k = 0; k < leaf.brushCount; ++k) {
        const INT index = leaf.brushes[k];
        if (index >= 0 && index < m_brushCount)
            __builtin_prefetch(m_pBrushes[index].planes);
    }
    const bool yesNo = IsYesNoKind(kind);
    for (INT k = 0; k < leaf.brushCount; ++k) {
        const INT index = leaf.brushes[k];
        if (index < 0 || index >= m_brushCount)
            continue;
        const CBrush& brush = m_pBrushes[index];
        if (kind != SweepPushOut && !FlagMatches(brush.flags, m_sweep.mask))
            continue;
        // The end as corrected so far, as the brush would see it.
        if (reject && MissesBrush(brush, m_sweep.start, m_sweep.end, wall, floor))
            continue;
        ApplyKind(brush, kind, nullptr);
        // Further brushes cannot change a yes/no answer.
        if (yesNo && m_sweep.hit != 0)
            return true;
    }
    return false;
}

void CLevel::TraceBspNode(int ref, SweepKind kind)
{
    if (!HasBspRoot())
        return;
    const bool yesNo = IsYesNoKind(kind);
    float wall = 0.0f;
    float floor = 0.0f;
    const bool reject = GrowthOf(m_sweep, kind, wall, floor);
    if (reject && m_heldNodes.size() == static_cast<size_t>(m_nodeCount) &&
        m_heldLeaves.size() == static_cast<size_t>(m_leafCount)) {
        TraceHeldBspNode(ref, kind, wall, floor);
        return;
    }
    const D3DXVECTOR3 lo = m_sweepBox.min;
    const D3DXVECTOR3 hi = m_sweepBox.max;
    WalkBsp(
        ref, m_nodeCount, m_leafCount,
        [&](INT node) { return BoxesOverlap(m_pNodes[node], lo, hi) ? &m_pNodes[node] : nullptr; },
        [&](INT index) {
            const CBspLeaf& leaf = m_pLeaves[index];
            return leaf.brushCount >= 1 && BoxesOverlap(leaf, lo, hi) &&
                   SweepLeafBrushes(leaf, kind, reject, wall, floor);
        },
        [&](INT first) {
            TraceBspNode(first, kind);
            return yesNo && m_sweep.hit != 0;
        });
}

// The same walk on the held entries (the same boxes, children and brush
// lists), passing over the nodes and leaves whose brushes' bounds the sweep
// misses: their brushes would all have been passed over one by one.
void CLevel::TraceHeldBspNode(int ref, SweepKind kind, float wall, float floor)
{
    const bool yesNo = IsYesNoKind(kind);
    const D3DXVECTOR3 lo = m_sweepBox.min;
    const D3DXVECTOR3 hi = m_sweepBox.max;
    // The bounds' sums match the planes' only for finite ends.
    bool bounded = IsFinite(m_sweep.start) && IsFinite(m_sweep.end);
    const Lanes from = LanesOf(m_sweep.start);
    Lanes to = LanesOf(m_sweep.end);
    const Lanes radii = {wall, floor, wall, 0.0f};
    const auto reached = [&](const HeldEntry& e) {
        return e.boxMin[0] <= hi.x && e.boxMin[1] <= hi.y && e.boxMin[2] <= hi.z && e.boxMax[0] >= lo.x &&
               e.boxMax[1] >= lo.y && e.boxMax[2] >= lo.z &&
               !(bounded && SweepMissesBounds(e.lo, e.hi, from, to, radii));
    };
    WalkBsp(
        ref, m_nodeCount, m_leafCount,
        [&](INT node) { return reached(m_heldNodes[node]) ? &m_heldNodes[node] : nullptr; },
        [&](INT index) {
            const HeldEntry& entry = m_heldLeaves[index];
            if (entry.first < 1 || !reached(entry))
                return false;
            if (SweepLeafBrushes(m_pLeaves[index], kind, true, wall, floor))
                return true;
            to = LanesOf(m_sweep.end);
            bounded = bounded && IsFinite(m_sweep.end);
            return false;
        },
        [&](INT first) {
            TraceBspNode(first, kind);
            return yesNo && m_sweep.hit != 0;
        });
}

void CLevel::TestEntityBrushes(SweepKind kind, bool skipPassable)
{
    if (kind == SweepPushOut)
        return;
    const DWORD mask = m_sweep.mask;
    const bool pathLinks = HasAllFlags(mask, kMaskNavigation);
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (!entity)
            continue;
        if (pathLinks && !entity->BlocksPathLinks())
            continue;
        if (entity->m_state == kEntityStateOutOfPlay)
            continue;
        if (skipPassable && entity->IsSkippable())
            continue;
        if (entity->m_type == kEntityLaser && entity->m_state == kLaserStateBeamsOff)
            continue;
        if (!entity->BrushRangeFits(m_brushCount))
            continue;
        for (int b = 0; b < entity->m_brushCount; ++b) {
            const CBrush& brush = m_pBrushes[entity->m_firstBrush + b];
            if (FlagMatches(brush.flags, mask))
                ApplyKind(brush, kind, entity);
        }
    }
}

void CLevel::TestPathBlockingEntities()
{
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (!entity || entity->m_state == kEntityStateOutOfPlay || !entity->BlocksPathLinks() ||
            !entity->BrushRangeFits(m_brushCount))
            continue;
        for (int b = 0; b < entity->m_brushCount; ++b) {
            const CBrush& brush = m_pBrushes[entity->m_firstBrush + b];
            if (FlagMatches(brush.flags, m_sweep.mask))
                ApplyKind(brush, SweepWall, entity);
        }
    }
}

DWORD CLevel::TraceMove(const D3DXVECTOR3& start, D3DXVECTOR3& end, float sideExtent, float floorExtent,
                        float pushOut, DWORD mask)
{
    m_sweep.mask = mask;
    SetupSweep(start, end, sideExtent, floorExtent, pushOut);
    TraceBspNode(0, SweepClip);
    TestEntityBrushes(SweepClip, false);
    end = m_sweep.end;
    return m_sweep.hit;
}

DWORD CLevel::TraceRay(const D3DXVECTOR3& start, D3DXVECTOR3& end)
{
    m_sweep.mask = kMaskCamera;
    SetupSweep(start, end, kCameraRadius, kCameraRadius, 0.0f);
    TraceBspNode(0, SweepPushOut);
    end = m_sweep.end;
    return m_sweep.hit;
}

bool CLevel::TestSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float extent, DWORD mask)
{
    m_sweep.mask = mask;
    SetupSweep(start, end, extent, extent, 0.0f);
    TraceBspNode(0, SweepHit);
    TestEntityBrushes(SweepHit, false);
    return m_sweep.hit != 0;
}

bool CLevel::TestEntitySweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float extent, DWORD mask)
{
    m_sweep.mask = mask;
    SetupSweep(start, end, extent, extent, 0.0f);
    TestEntityBrushes(SweepWall, false);
    return m_sweep.hit != 0;
}

bool CLevel::TestSlideSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, DWORD mask)
{
    const D3DXVECTOR3 wanted = end;
    m_sweep.mask = mask;
    SetupSweep(start, end, 0.0f, 0.0f, 0.0f);
    TraceBspNode(0, SweepSlide);
    if (m_sweep.hit == kDangerOnly) {
        m_sweep.end = wanted;
        m_sweep.hit = 0;
    }
    TestEntityBrushes(SweepWall, true);
    return m_sweep.hit != 0;
}

bool CLevel::TestPathStep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float extent, DWORD mask)
{
    m_sweep.mask = mask;
    SetupSweep(start, end, extent, extent, 0.0f);
    TraceBspNode(0, SweepWall);
    TestPathBlockingEntities();
    return m_sweep.hit != 0;
}

void CLevel::ProbeFloor(D3DXVECTOR3& p, float up, float down, float radius, DWORD mask)
{
    const D3DXVECTOR3 start(p.x, p.y + up, p.z);
    const D3DXVECTOR3 end(p.x, p.y - down, p.z);
    m_sweep.mask = kMaskBody;
    SetupSweep(start, end, 0.0f, radius, 0.0f);
    TraceBspNode(0, SweepClip);
    m_sweep.mask = mask;
    TestEntityBrushes(SweepClip, true);
    if (m_sweep.hit == kDangerOnly)
        m_sweep.hit = 0;
    if (m_sweep.hit != 0)
        p = m_sweep.end;
}

bool CLevel::IsJumpBlocked(int cells, const D3DXVECTOR3& from, D3DXVECTOR3& to, float radius)
{
    if (cells < 1)
        return false;
    if (TestSlideSweep(from, to, kMaskCamera))
        return true;
    if (IsInsideBlockingEntity(to))
        return true;
    const float reach = static_cast<float>(cells) * kJumpCell;
    ProbeFloor(to, reach, reach, radius, kMaskNavigation);
    return false;
}

D3DXVECTOR3 CLevel::MoveCollisionBox(CBoundingBox& box, const D3DXVECTOR3& move, DWORD hits[4], DWORD mask)
{
    const D3DXVECTOR3 across(move.x, 0.0f, move.z);
    const D3DXVECTOR3 upper = box.GetUpperProbePoint();
    const D3DXVECTOR3 lower = box.GetLowerProbePoint();
    const float radius = box.innerRadius;
    D3DXVECTOR3 reached = upper + across;
    if (hits[0] == 0)
        hits[0] = TraceMove(upper, reached, radius, 0.0f, kBandPushOut, mask);
    else
        hits[0] = 0;
    reached.y = lower.y;
    hits[1] = TraceMove(lower, reached, radius, 0.0f, kBandPushOut, mask);
    const D3DXVECTOR3 allowed(reached.x - lower.x, move.y, reached.z - lower.z);
    return ClipVerticalMove(allowed, box, hits, mask);
}

D3DXVECTOR3 CLevel::ClipVerticalMove(const D3DXVECTOR3& move, CBoundingBox& box, DWORD hits[4], DWORD mask)
{
    const D3DXVECTOR3 across(move.x, 0.0f, move.z);
    const D3DXVECTOR3 upper = box.GetUpperProbePoint() + across;
    const D3DXVECTOR3 lower = box.GetLowerProbePoint() + across;
    const float radius = box.innerRadius;
    const float vertical = box.fallOffset + move.y;
    const D3DXVECTOR3 top(box.centre.x + move.x, box.max.y, box.centre.z + move.z);
    const D3DXVECTOR3 bottom(box.centre.x + move.x, box.min.y, box.centre.z + move.z);
    D3DXVECTOR3 end;
    float base;
    if (vertical <= 0.0f) {
        // Down from the top of the box: any floor within its height is found.
        end = bottom + D3DXVECTOR3(0.0f, vertical, 0.0f);
        hits[2] = TraceMove(top, end, radius, 0.0f, 0.0f, mask);
        D3DXVECTOR3 band = upper;
        hits[3] = TraceMove(lower, band, 0.0f, 0.0f, 0.0f, mask);
        base = box.min.y;
    } else {
        end = top + D3DXVECTOR3(0.0f, vertical, 0.0f);
        hits[3] = TraceMove(bottom, end, radius, 0.0f, 0.0f, mask);
        D3DXVECTOR3 band = lower;
        hits[2] = TraceMove(upper, band, 0.0f, 0.0f, 0.0f, mask);
        base = box.max.y;
    }
    if (hits[2] != 0 || hits[3] != 0) {
        box.fallOffset = 0.0f;
        box.fallTime = 0.0f;
    }
    return D3DXVECTOR3(move.x, end.y - base, move.z);
}
