// AI characters: candidate lists, visibility tests, route search and the chase step.
#include "actors/AICharacter.h"

#include <cmath>

#include "core/Constants.h"
#include "core/Random.h"
#include "core/VectorMath.h"
#include "world/Level.h"

namespace {

// Adding 0.1 to this value leaves it unchanged in float, so the best == kFarAway test in
// BestNextWaypoint matches a pair distance of exactly this value. It also seeds the distance
// PopClearCandidate reports when its list starts empty.
constexpr float kFarAway = 3.4e38f;
// ChaseTarget starts m_routeRetry with this after a failed search, and while the countdown runs
// every chase step stands without searching again.
constexpr float kRouteRetrySeconds = 0.25f;
constexpr float kInLine = 2.0f;  // |dx| or |dz| up to this: on the same row or column

// Exact comparison with no tolerance: a very short but nonzero vector does not count as zero.
bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

CAiCharacter::CAiCharacter(CLevel* level, WORD modelCount, float x, float y, float z)
    : CCharacter(level, modelCount, x, y, z), m_target(g_vZero), m_seesThreat(0), m_turnLeft(0),
      m_sweepMask(kMaskMonsterSight), m_step(0.0f), m_prevWaypoint(-1), m_curWaypoint(-1), m_nextWaypoint(-1),
      m_compass(-1), m_priority(0), m_moving(0), m_prevMoving(0)
{
    // Starting at zero lets the very first ChaseTarget call search instead of standing.
    m_routeRetry.Start(0.0f);
}

CAiCharacter::~CAiCharacter()
{
    m_nearSelf.clear();
    m_nearTarget.clear();
}

// ---- table access ----

int CAiCharacter::WaypointCount() const
{
    if (!m_pLevel || !m_pLevel->m_pWaypoints || !m_pLevel->m_pPathTable)
        return 0;
    const int n = m_pLevel->m_waypointCount;
    // The table must hold exactly N x N cells; the product is taken in long long so a large count
    // cannot overflow int. For example, 50 waypoints need 2500 cells, and any other cell count
    // makes the level look waypoint-free.
    if (n <= 0 || static_cast<long long>(n) * n != m_pLevel->m_pathCellCount)
        return 0;
    return n;
}

// No bounds check: callers pass only indices that IsWaypoint accepted.
const Waypoint& CAiCharacter::WaypointAt(int i) const { return m_pLevel->m_pWaypoints[i]; }

const CPathCost& CAiCharacter::Pair(int a, int b) const
{
    // Row-major lookup at a x N + b, so with N = 10 Pair(3, 7) reads cell 37. Pair(a, b) and
    // Pair(b, a) are different cells.
    return m_pLevel->m_pPathTable[static_cast<long long>(a) * m_pLevel->m_waypointCount + b];
}

D3DXVECTOR3 CAiCharacter::ProbePoint() const
{
    return D3DXVECTOR3(m_position.x, m_volume.GetLowerProbePoint().y, m_position.z);
}

bool CAiCharacter::InCorridors(const D3DXVECTOR3& c, const D3DXVECTOR3& p) const
{
    // The point counts when it lies in either box, one long along X and one long along Z, both
    // centred on c.
    for (const D3DXVECTOR3* half : {&g_vCorridorX, &g_vCorridorZ}) {
        const D3DXVECTOR3 lo = c - *half;
        const D3DXVECTOR3 hi = c + *half;
        if (lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z)
            return true;
    }
    return false;
}

void CAiCharacter::InsertCandidate(std::list<WaypointCandidate>& list, const WaypointCandidate& c)
{
    auto it = list.begin();
    // The scan stops at the first entry that is not strictly nearer, so a new candidate goes in
    // front of equal distances: inserting distance 5 for waypoint 7 into [5 (waypoint 2)] gives [5
    // (7), 5 (2)].
    while (it != list.end() && it->distance < c.distance)
        ++it;
    list.insert(it, c);
}

// ---- visibility ----

WaypointCandidate CAiCharacter::PopClearCandidate(const D3DXVECTOR3& to)
{
    // Each popped entry is removed whether it passes or not, so a second call continues with the
    // next one. On failure the answer carries the last distance seen, or kFarAway when the list
    // was empty.
    float last = kFarAway;
    while (!m_nearTarget.empty()) {
        const WaypointCandidate c = m_nearTarget.front();
        m_nearTarget.pop_front();
        last = c.distance;
        // The sweep runs from the waypoint to `to` with radius 0; a true TestSweep means blocked,
        // and invalid indices are dropped unchecked.
        if (IsWaypoint(c.index) && !m_pLevel->TestSweep(WaypointAt(c.index).position, to, 0.0f, m_sweepMask))
            return c;
    }
    return WaypointCandidate{last, -1};
}

bool CAiCharacter::IsSideBlocked(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& dir)
{
    // Direction falls back to to - from when dir is zero; if both are zero there is no corridor
    // and nothing counts as blocked.
    D3DXVECTOR3 d = dir;
    if (IsZero(d))
        d = to - from;
    if (IsZero(d))
        return false;
    d.y = 0.0f;
    d = NormalizeVec(d);
    // A purely vertical direction flattens to zero here, for example from (0, 0, 0) to (0, 100,
    // 0), and then uses the X axis so the side offset still has a length.
    if (IsZero(d))
        d = g_vAxisX;
    // +90 degrees about Y: +Z turns to +X.
    const D3DXVECTOR3 side = D3DXVECTOR3(d.z, 0.0f, -d.x) * m_volume.innerRadius;
    if (!m_pLevel)
        return false;
    // Both sweeps start innerRadius to either side of `from` but end at `to` itself, so the two
    // edges converge on the target point.
    if (m_pLevel->TestSweep(from + side, to, 0.0f, m_sweepMask))
        return true;
    return m_pLevel->TestSweep(from - side, to, 0.0f, m_sweepMask);
}

// ---- route search ----

int CAiCharacter::ChooseRouteToTarget()
{
    // Both lists are rebuilt on every call, so nothing from an earlier search or roaming step
    // survives.
    m_nearSelf.clear();
    m_nearTarget.clear();
    const int n = WaypointCount();
    if (n == 0)
        return -1;
    const D3DXVECTOR3 p = ProbePoint();
    // One pass fills both lists: waypoints in the target's corridors are ranked by XZ distance to
    // m_target, and those in the character's corridors by XZ distance to P.
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3& w = WaypointAt(i).position;
        if (InCorridors(m_target, w))
            InsertCandidate(m_nearTarget, WaypointCandidate{DistanceXZ(w, m_target), i});
        if (InCorridors(m_position, w))
            InsertCandidate(m_nearSelf, WaypointCandidate{DistanceXZ(w, p), i});
    }
    // The nearest target-side waypoint with a clear line to m_target becomes the route's end T;
    // m_nextWaypoint stores it even when it is -1.
    const WaypointCandidate t = PopClearCandidate(m_target);
    m_nextWaypoint = t.index;
    if (t.index < 0)
        return -1;
    const int hop = NextHopTowards(t);
    // A hop whose path-table entry to T is marked unreachable is refused, so the chase stands
    // instead of walking into a dead end.
    if (hop < 0 || Pair(t.index, hop).hops == kUnreachableHops)
        return -1;
    return hop;
}

int CAiCharacter::NextHopTowards(const WaypointCandidate& targetWaypoint)
{
    const int n = WaypointCount();
    const int t = targetWaypoint.index;
    if (m_nearSelf.empty() || !IsWaypoint(t))
        return -1;
    const D3DXVECTOR3 p = ProbePoint();
    int i = -1;
    while (!m_nearSelf.empty()) {
        const int candidate = m_nearSelf.front().index;
        m_nearSelf.pop_front();
        if (!IsWaypoint(candidate))
            continue;
        // The last candidate is taken without looking.
        if (m_nearSelf.empty() || !m_pLevel->TestSweep(p, WaypointAt(candidate).position, 0.0f, m_sweepMask)) {
            i = candidate;
            break;
        }
    }
    if (i < 0)
        return -1;

    // A linked neighbour of i on a shorter way to T lets the character cut the corner.
    const float best = Pair(t, i).distance + 0.1f;
    int choice = -1;
    for (int j = 0; j < n; ++j) {
        if (Pair(j, i).hops == 1 && Pair(j, i).distance + Pair(t, j).distance < best)
            choice = j;
    }
    if (choice >= 0) {
        const D3DXVECTOR3& w = WaypointAt(choice).position;
        const D3DXVECTOR3 d = NormalizeVec(w - p);
        // The corner cut needs a clear corridor as wide as the character from P to j; otherwise i
        // is used.
        if (!IsSideBlocked(p, w, d))
            return choice;
    }
    return i;
}

int CAiCharacter::BestNextWaypoint()
{
    const int n = WaypointCount();
    const int cur = m_curWaypoint;
    if (n == 0 || !IsWaypoint(cur))
        return -1;
    // The current waypoint becomes the previous one before any check below, so it is also
    // overwritten when the function then answers -1.
    m_prevWaypoint = cur;
    m_nearTarget.clear();
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3& w = WaypointAt(i).position;
        // The current waypoint is left out so that it cannot be picked as the route's end.
        if (i != cur && InCorridors(m_target, w))
            InsertCandidate(m_nearTarget, WaypointCandidate{DistanceXZ(w, m_target), i});
    }
    const WaypointCandidate c1 = PopClearCandidate(m_target);
    // Taken from the same list, so c2 is the next clear candidate after c1; with only one, c1 is
    // compared with itself.
    WaypointCandidate c2 = PopClearCandidate(m_target);
    if (c1.index < 0)
        return -1;
    if (c2.index < 0)
        c2 = c1;
    // Cost is the graph distance from cur plus the straight distance to the target. For example,
    // 200 + 40 = 240 for c1 against 150 + 60 = 210 for c2 picks c2, and a tie also goes to c2.
    const float cost1 = Pair(c1.index, cur).distance + c1.distance;
    const float cost2 = Pair(c2.index, cur).distance + c2.distance;
    const int t = cost2 <= cost1 ? c2.index : c1.index;
    m_nextWaypoint = t;

    const float best = Pair(t, cur).distance + 0.1f;
    if (best == kFarAway)
        return -1;
    // Without any clear linked neighbour the answer is waypoint 0.
    int choice = 0;
    // Every neighbour of cur with no blocking entity on the way becomes the choice in turn; the
    // loop stops early at the first one that is no longer than the direct way to t, otherwise the
    // last clear neighbour stays.
    for (int j = 0; j < n; ++j) {
        if (Pair(j, cur).hops != 1)
            continue;
        if (m_pLevel->TestEntitySweep(m_position, WaypointAt(j).position, 0.0f, kMaskCamera))
            continue;
        choice = j;
        const float cost = Pair(j, cur).distance + Pair(t, j).distance;
        if (cost <= best)
            break;
    }
    // When choice equals cur, for example cur is 0 and no neighbour was clear, the route's end t
    // is answered instead.
    return choice == cur ? t : choice;
}

int CAiCharacter::NextWaypointToTarget()
{
    if (WaypointCount() == 0 || !IsWaypoint(m_curWaypoint))
        return -1;
    // The current waypoint stays the goal until the volume comes within one step (speed x factor)
    // of it.
    if (!m_volume.IsWithin(WaypointAt(m_curWaypoint).position, m_speed * m_speedFactor))
        return m_curWaypoint;
    return BestNextWaypoint();
}

D3DXVECTOR3 CAiCharacter::ChaseTarget(const D3DXVECTOR3& target, bool stopAtTarget)
{
    // While the retry countdown runs, the step stands without even updating m_target.
    if (m_routeRetry.GetRemaining() > 0.0f) {
        m_moving = 0;
        return Stand();
    }
    // The target is stored first because the route functions below read m_target.
    SetTarget(target);
    if (stopAtTarget && m_volume.IsWithin(target, m_speed * m_speedFactor)) {
        m_moving = 0;
        return Stand();
    }
    const float dx = target.x - m_position.x;
    const float dz = target.z - m_position.z;
    // In line means within 2 units on either axis, for example dx 1.5 and dz 300. Going straight
    // clears both waypoint indices, so the next graph step starts again from ChooseRouteToTarget.
    if ((std::fabs(dx) <= kInLine || std::fabs(dz) <= kInLine) && !IsSideBlocked(ProbePoint(), target, g_vZero)) {
        m_curWaypoint = -1;
        m_prevWaypoint = -1;
        m_moving = 1;
        return MoveTowardsDirection(D3DXVECTOR3(dx, 0.0f, dz), -1.0f);
    }
    if (!IsWaypoint(m_curWaypoint))
        m_curWaypoint = -1;
    // Off the graph the route is chosen from scratch; on it the current waypoint is either kept or
    // advanced.
    const int hop = m_curWaypoint < 0 ? ChooseRouteToTarget() : NextWaypointToTarget();
    if (hop < 0) {
        m_routeRetry.Start(kRouteRetrySeconds);
        m_moving = 0;
        return Stand();
    }
    m_moving = 1;
    // The chosen hop becomes the current waypoint and the old one the previous.
    m_prevWaypoint = m_curWaypoint;
    m_curWaypoint = hop;
    const D3DXVECTOR3& w = WaypointAt(hop).position;
    return MoveTowardsDirection(D3DXVECTOR3(w.x - m_position.x, 0.0f, w.z - m_position.z), -1.0f);
}

D3DXVECTOR3 CAiCharacter::PickWaypointAround(const D3DXVECTOR3& centre, const float& minRadius)
{
    const int n = WaypointCount();
    if (n == 0)
        return m_position;
    const int draw = RandomNext();
    // The ring's outer radius grows with the draw: a draw of 16384 gives about minRadius + 128.
    const float r1 = minRadius + 256.0f * static_cast<float>(draw) / 32767.0f;
    // Squared distances are compared so no square root is needed; bounds are inclusive and the
    // lowest-index waypoint in the ring wins.
    const float lo = minRadius * minRadius;
    const float hi = r1 * r1;
    for (int i = 0; i < n; ++i) {
        const float d = DistanceXZSq(WaypointAt(i).position, centre);
        if (lo <= d && d <= hi)
            return WaypointAt(i).position;
    }
    const int pick = RandomNext();
    long long k = static_cast<long long>(pick) * n / kRandomMax;
    // A draw equal to kRandomMax would give k = n, so it is clamped: with n = 10 that draw picks
    // waypoint 9.
    if (k > n - 1)
        k = n - 1;
    return WaypointAt(static_cast<int>(k)).position;
}

bool CAiCharacter::SidestepTarget(float /*speed*/) { return false; }
