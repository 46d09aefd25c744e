// AI characters: roaming along the waypoint graph by choice rules, the charge
// when the target is in line, and the flight from a threat.
//
// Here j is a neighbour of the current waypoint c when pair(c, j) is one hop;
// its direction is AxisDirection(c, j).
#include "actors/AICharacter.h"

#include <cmath>

#include "core/Constants.h"
#include "core/Random.h"
#include "core/VectorMath.h"
#include "world/Level.h"

namespace {

constexpr int kRandomNeighbours = 10;  // modes 0 and 1 pick among at most this many
constexpr int kTurnNeighbours = 8;     // mode 3 remembers at most this many
constexpr float kProbeAhead = 64.0f;   // blocking-entity probe towards the current waypoint
// ChaseWhenAligned multiplies the normal step by this while charging.
constexpr float kChargeFactor = 1.5f;
// Same in-line test as ChaseTarget: within 2 units on X or on Z.
constexpr float kInLine = 2.0f;

// Keeps the compass in 0..3 even for negative sums: Wrap4(-1) gives 3. From no direction (-1),
// TurnRight gives 0, TurnLeft gives 2 and TurnAround gives 1.
int Wrap4(int d) { return ((d % 4) + 4) % 4; }

bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// ---- compass ----

void CAiCharacter::TurnRight() { m_compass = Wrap4(m_compass + 1); }
void CAiCharacter::TurnLeft() { m_compass = Wrap4(m_compass - 1); }
void CAiCharacter::TurnAround() { m_compass = Wrap4(m_compass + 2); }

void CAiCharacter::TurnFirst()
{
    // m_turnLeft decides which way counts as the first turn for modes 2 and 3.
    if (m_turnLeft)
        TurnLeft();
    else
        TurnRight();
}

void CAiCharacter::TurnOtherWay()
{
    if (m_turnLeft)
        TurnRight();
    else
        TurnLeft();
}

// ---- choices ----

void CAiCharacter::TakePlan()
{
    m_prevWaypoint = m_curWaypoint;
    // An invalid plan takes the character off the graph (-1), while the old current waypoint still
    // becomes the previous one.
    m_curWaypoint = IsWaypoint(m_nextWaypoint) ? m_nextWaypoint : -1;
}

void CAiCharacter::GoTo(int j)
{
    // No check on j: callers pass only indices taken from CollectNeighbours.
    m_prevWaypoint = m_curWaypoint;
    m_curWaypoint = j;
}

int CAiCharacter::CollectNeighbours(int from, int* out, int limit, bool entityClear, int exclude)
{
    const int n = WaypointCount();
    int count = 0;
    // The scan stops once `limit` entries are stored, so higher-index neighbours beyond it are
    // never seen.
    for (int j = 0; j < n && count < limit; ++j) {
        if (j == exclude || Pair(from, j).hops != 1)
            continue;
        // The entity sweep starts at the character's position, not at `from`.
        if (entityClear && m_pLevel->TestEntitySweep(m_position, WaypointAt(j).position, 0.0f, kMaskCamera))
            continue;
        out[count++] = j;
    }
    return count;
}

int CAiCharacter::FirstInCompass(int from, const int* list, int count) const
{
    for (int k = 0; k < count; ++k) {
        // The neighbour's direction is taken from the waypoint `from`, not from the character.
        if (AxisDirection(WaypointAt(from).position, WaypointAt(list[k]).position) == m_compass)
            return list[k];
    }
    return -1;
}

void CAiCharacter::ChooseNextWaypoint(const int& mode)
{
    const int n = WaypointCount();
    // Stale indices, for example after a level change, are dropped before any table access.
    if (!IsWaypoint(m_curWaypoint))
        m_curWaypoint = -1;
    if (!IsWaypoint(m_prevWaypoint))
        m_prevWaypoint = -1;

    if (m_curWaypoint < 0) {
        // Off the graph: the nearest waypoint in sight, not the one just left.
        m_nearTarget.clear();
        const D3DXVECTOR3 p = ProbePoint();
        for (int i = 0; i < n; ++i) {
            const D3DXVECTOR3& w = WaypointAt(i).position;
            if (InCorridors(m_position, w))
                InsertCandidate(m_nearTarget, WaypointCandidate{DistanceXZ(w, p), i});
        }
        // Here the sweeps run from each waypoint to P, and the list is consumed, so the second pop
        // below gives the next clear waypoint.
        WaypointCandidate c = PopClearCandidate(p);
        // Leaving by the waypoint just left is avoided only when another clear one exists;
        // otherwise the character goes back to it.
        if (c.index >= 0 && c.index == m_prevWaypoint) {
            const WaypointCandidate other = PopClearCandidate(p);
            if (other.index >= 0)
                c = other;
        }
        m_nextWaypoint = c.index;
        TakePlan();
        return;
    }

    const int c = m_curWaypoint;
    const int prev = m_prevWaypoint;
    // With no previous waypoint, m_nextWaypoint keeps whatever value it had, and TakePlan uses it
    // if it is still a waypoint.
    const auto planPrevious = [this, prev]() {
        if (prev >= 0)
            m_nextWaypoint = prev;
    };

    switch (mode) {
    case 0:
    case 1: {
        int found[kRandomNeighbours];
        // Only mode 0 checks for blocking entities; neither mode excludes the previous waypoint,
        // so a random choice may lead back.
        const int count = CollectNeighbours(c, found, kRandomNeighbours, mode == 0, -1);
        if (count == 0) {
            planPrevious();
        } else {
            const int draw = RandomNext();
            // The draw is scaled to 0..count-1, for example count 3 and a draw of half kRandomMax
            // gives index 1; the clamp catches a draw equal to kRandomMax.
            int k = static_cast<int>(static_cast<long long>(draw) * count / kRandomMax);
            if (k >= count)
                k = count - 1;
            m_nextWaypoint = found[k];
        }
        break;
    }
    case 2: {
        int found[kRandomNeighbours];
        const int count = CollectNeighbours(c, found, kRandomNeighbours, false, prev);
        int j = FirstInCompass(c, found, count);
        if (j >= 0) {
            // GoTo returns at once and skips TakePlan, so m_nextWaypoint keeps its old value.
            GoTo(j);
            return;
        }
        TurnFirst();
        j = FirstInCompass(c, found, count);
        if (j >= 0) {
            GoTo(j);
            return;
        }
        planPrevious();
        // With this second turn the compass has turned twice the same way, which points it back
        // along the way to the previous waypoint.
        TurnFirst();
        break;
    }
    case 3: {
        int found[kTurnNeighbours];
        const int count = CollectNeighbours(c, found, kTurnNeighbours, false, prev);
        // Tries the first turn, then straight on, then the opposite turn. Each TurnOtherWay undoes
        // one step: right, back to the start, then left.
        TurnFirst();
        int j = FirstInCompass(c, found, count);
        if (j < 0) {
            TurnOtherWay();  // straight on
            j = FirstInCompass(c, found, count);
        }
        if (j < 0) {
            TurnOtherWay();  // the opposite turn
            j = FirstInCompass(c, found, count);
        }
        if (j >= 0) {
            GoTo(j);
            return;
        }
        // The compass is left at the opposite turn when going back.
        planPrevious();
        break;
    }
    case 4: {
        int found[kRandomNeighbours];
        const int count = CollectNeighbours(c, found, kRandomNeighbours, false, prev);
        const int j = FirstInCompass(c, found, count);
        if (j >= 0) {
            GoTo(j);
            return;
        }
        planPrevious();
        // The way back is the reverse direction, so the compass is turned around to match.
        TurnAround();
        break;
    }
    default: {
        m_nextWaypoint = -1;
        float best = 0.0f;
        for (int j = 0; j < n; ++j) {
            if (j == prev || Pair(c, j).hops != 1)
                continue;
            // Distance is measured from the character's position, not from the current waypoint.
            // The nearness test comes before the entity sweep so farther neighbours cost no sweep,
            // and a tie keeps the lower index.
            const float d = DistanceXZSq(WaypointAt(j).position, m_position);
            if (m_nextWaypoint >= 0 && !(d < best))
                continue;
            if (m_pLevel->TestEntitySweep(m_position, WaypointAt(j).position, 0.0f, kMaskCamera))
                continue;
            best = d;
            m_nextWaypoint = j;
        }
        if (m_nextWaypoint < 0)
            planPrevious();
        break;
    }
    }
    // Only choices that did not GoTo end here, taking m_nextWaypoint as the new current waypoint.
    TakePlan();
}

// ---- steps ----

D3DXVECTOR3 CAiCharacter::StepAlongWaypoints(const int& mode, bool turnToHeading)
{
    // Reset to the normal step on every roaming step, which ends a charge's 1.5 x step.
    m_step = m_speed * m_speedFactor;
    if (!IsWaypoint(m_curWaypoint))
        m_curWaypoint = -1;
    if (m_curWaypoint < 0) {
        ChooseNextWaypoint(mode);
    } else {
        // Probes 64 units towards the current waypoint; a blocking entity there swaps current and
        // previous so the character turns back, or leaves the graph when there is no valid
        // previous.
        const D3DXVECTOR3 probe = m_position + NormalizeVec(WaypointAt(m_curWaypoint).position - m_position) * kProbeAhead;
        if (m_pLevel->IsInsideBlockingEntity(probe)) {
            const int cur = m_curWaypoint;
            m_curWaypoint = IsWaypoint(m_prevWaypoint) ? m_prevWaypoint : -1;
            m_prevWaypoint = cur;
        }
        // Within one step of the current waypoint it counts as reached and the next one is chosen.
        if (m_curWaypoint >= 0 && m_volume.IsWithin(WaypointAt(m_curWaypoint).position, m_speed * m_speedFactor))
            ChooseNextWaypoint(mode);
    }
    if (m_curWaypoint < 0) {
        m_moving = 0;
        return Stand();
    }
    m_moving = 1;
    const D3DXVECTOR3& w = WaypointAt(m_curWaypoint).position;
    // m_target follows the waypoint so other code sees where the character is heading.
    SetTarget(w);
    const D3DXVECTOR3 dir(w.x - m_position.x, 0.0f, w.z - m_position.z);
    return turnToHeading ? MoveTowardsDirection(dir, -1.0f) : MoveAlongDirection(dir, -1.0f);
}

D3DXVECTOR3 CAiCharacter::ChaseWhenAligned(const D3DXVECTOR3& target, const int& roamMode)
{
    SetTarget(target);
    // The stop radius is the last step length, so after a charge it is 1.5 x larger: speed 4 at
    // factor 1 stops within 6.
    if (m_volume.IsWithin(target, m_step)) {
        m_moving = 0;
        return Stand();
    }
    const float dx = target.x - m_position.x;
    const float dz = target.z - m_position.z;
    if ((std::fabs(dx) <= kInLine || std::fabs(dz) <= kInLine) && !IsSideBlocked(ProbePoint(), target, g_vZero)) {
        // The charge passes its step explicitly and drops the waypoint indices, so roaming
        // restarts from the nearest waypoint afterwards.
        m_step = m_speed * m_speedFactor * kChargeFactor;
        m_moving = 1;
        m_curWaypoint = -1;
        m_prevWaypoint = -1;
        return MoveTowardsDirection(D3DXVECTOR3(dx, 0.0f, dz), m_step);
    }
    return StepAlongWaypoints(roamMode, true);
}

// ---- flight ----

WaypointCandidate CAiCharacter::PopWideClearCandidate()
{
    // Same popping rules as PopClearCandidate, but each waypoint needs a character-wide corridor
    // from P instead of one ray towards it.
    float last = 3.4e38f;
    const D3DXVECTOR3 p = ProbePoint();
    while (!m_nearTarget.empty()) {
        const WaypointCandidate c = m_nearTarget.front();
        m_nearTarget.pop_front();
        last = c.distance;
        if (IsWaypoint(c.index) && !IsSideBlocked(p, WaypointAt(c.index).position, g_vZero))
            return c;
    }
    return WaypointCandidate{last, -1};
}

bool CAiCharacter::IsTowardsThreat(const WaypointCandidate& c, const D3DXVECTOR3& u) const
{
    if (!IsWaypoint(c.index))
        return false;
    const D3DXVECTOR3& w = WaypointAt(c.index).position;
    const D3DXVECTOR3 d(w.x - m_position.x, 0.0f, w.z - m_position.z);
    // A zero direction on either side can point nowhere, so it never counts as towards.
    if (IsZero(d) || IsZero(u))
        return false;
    const D3DXVECTOR3 a = NormalizeVec(d);
    const D3DXVECTOR3 b = NormalizeVec(u);
    // For example u = (1, 0, 0) and a waypoint at (+10, 0, +5) from the character give a dot
    // product of about 0.89, which counts as towards.
    return D3DXVec3Dot(&a, &b) >= g_fCos45;
}

D3DXVECTOR3 CAiCharacter::Flee(const D3DXVECTOR3& threat)
{
    m_target = threat;
    const D3DXVECTOR3 p = ProbePoint();
    D3DXVECTOR3 u(threat.x - p.x, 0.0f, threat.z - p.z);
    // A threat straight above or below P gives no flat direction, so the character makes a zero
    // move.
    if (VecLength(u) == 0.0f)
        return MoveTowardsDirection(g_vZero, -1.0f);
    u = NormalizeVec(u);

    const bool inSight = m_pLevel && !m_pLevel->TestSweep(p, threat, 0.0f, m_sweepMask);
    // When sight of the threat has just been gained, the old route is dropped and a fresh escape
    // waypoint is chosen this step.
    if (inSight && !m_seesThreat) {
        m_curWaypoint = -1;
        m_prevWaypoint = -1;
    }
    m_seesThreat = inSight ? 1 : 0;
    if (!IsWaypoint(m_curWaypoint))
        m_curWaypoint = -1;
    if (!IsWaypoint(m_prevWaypoint))
        m_prevWaypoint = -1;

    if (m_curWaypoint < 0) {
        const int n = WaypointCount();
        m_nearTarget.clear();
        for (int i = 0; i < n; ++i) {
            const D3DXVECTOR3& w = WaypointAt(i).position;
            if (InCorridors(m_position, w))
                InsertCandidate(m_nearTarget, WaypointCandidate{DistanceXZSq(w, p), i});
        }
        WaypointCandidate c1 = PopWideClearCandidate();
        // Skips the waypoint just left once; c2 is then the next clear candidate after c1.
        if (c1.index == m_prevWaypoint)
            c1 = PopWideClearCandidate();
        const WaypointCandidate c2 = PopWideClearCandidate();
        if (c1.index < 0)
            return MoveTowardsDirection(g_vZero, -1.0f);
        int choice = c1.index;
        if (c2.index >= 0) {
            // Rules in order: c2 towards the threat keeps c1, even if c1 is towards it too; c1
            // towards it takes c2; otherwise the one farther from the threat wins, with a tie
            // keeping c1.
            if (IsTowardsThreat(c2, u))
                choice = c1.index;
            else if (IsTowardsThreat(c1, u))
                choice = c2.index;
            else if (DistanceXZSq(WaypointAt(c2.index).position, threat) >
                     DistanceXZSq(WaypointAt(c1.index).position, threat))
                choice = c2.index;
        }
        m_curWaypoint = choice;
    } else {
        const D3DXVECTOR3& w = WaypointAt(m_curWaypoint).position;
        // Until the waypoint is reached, it keeps walking there with MoveInDirection and a unit
        // vector, skipping the search.
        if (!m_volume.IsWithin(w, m_speed * m_speedFactor))
            return MoveInDirection(NormalizeVec(D3DXVECTOR3(w.x - p.x, 0.0f, w.z - p.z)));
        // Reached: the linked exit farthest from the threat that does not lead towards it.
        const int n = WaypointCount();
        const int c = m_curWaypoint;
        // Going back is the default. With best at 0, any exit at a nonzero distance beats it, and
        // a tie keeps the lower index.
        int plan = m_prevWaypoint;
        float best = 0.0f;
        for (int j = 0; j < n; ++j) {
            if (j == m_prevWaypoint || Pair(c, j).hops != 1)
                continue;
            // The distance field is not used by IsTowardsThreat; the wrapper only passes the
            // index.
            if (IsTowardsThreat(WaypointCandidate{0.0f, j}, u))
                continue;
            if (m_pLevel->TestEntitySweep(m_position, WaypointAt(j).position, 0.0f, kMaskCamera))
                continue;
            const float d = DistanceXZSq(WaypointAt(j).position, threat);
            if (d > best) {
                best = d;
                plan = j;
            }
        }
        // No exit and no previous waypoint: a zero move, and the current waypoint stays.
        if (plan < 0)
            return MoveTowardsDirection(g_vZero, -1.0f);
        m_prevWaypoint = c;
        m_curWaypoint = plan;
    }
    const D3DXVECTOR3& w = WaypointAt(m_curWaypoint).position;
    return MoveTowardsDirection(D3DXVECTOR3(w.x - p.x, 0.0f, w.z - p.z), -1.0f);
}
