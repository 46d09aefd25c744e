// A character that finds its way through the maze on the level's waypoint
// graph. It never plans a whole path: each time it reaches a waypoint it
// picks the next one from the path table (pair(a, b) = row a, column b of the
// level's N x N table) and straight-line visibility sweeps.
//
// - Probe point P: (x, lower probe height of the volume, z); visibility
//   sweeps start there.
// - Corridors of a point c: the boxes c +- (1280, 256, 32) and
//   c +- (32, 256, 1280), bounds included.
// - Candidate lists hold waypoints in ascending distance (XZ); among equal
//   distances the later waypoint comes first. Both lists are members, so the
//   route functions must not run for two purposes at once.
// - Waypoint indices are checked against the level's table before use: a
//   level without waypoints (or without a matching path table) makes every
//   route function answer -1 and the character stand.
// - Random draws come from RandomNext(): one or two per PickWaypointAround,
//   one per random roaming choice (modes 0 and 1) that found a candidate.
//
// Files: AICharacter.cpp (lists, visibility, route search, chase),
// AICharacter_roam.cpp (roaming modes, charge, flight).
#pragma once

#include <list>

#include "actors/Character.h"
#include "core/Countdown.h"
#include "core/PathCost.h"

struct Waypoint;

// A waypoint (-1 for none) with its distance to the point its list was built around.
struct WaypointCandidate {
    float distance;
    int index;
};

class CAiCharacter : public CCharacter {
public:
    D3DXVECTOR3 m_target;                   // current waypoint, chased point or threat
    BYTE m_seesThreat;                      // the threat was in sight at the last flee step
    BYTE m_turnLeft;                        // roaming turns: 0 right first, 1 left first
    DWORD m_sweepMask;                      // visibility sweeps (monster sight)
    float m_step;                           // last roaming step, 1.5 x during a charge
    int m_prevWaypoint;                     // -1 none
    int m_curWaypoint;                      // the one walked to; -1 none
    int m_nextWaypoint;                     // a route's target waypoint or a roaming plan; -1 none
    std::list<WaypointCandidate> m_nearSelf;    // around the character
    std::list<WaypointCandidate> m_nearTarget;  // around the target (roaming, flight: around the character)
    int m_compass;                          // travel direction 0 +Z, 1 +X, 2 -Z, 3 -X; -1 none
    int m_priority;                         // right of way between monsters
    int m_moving;                           // 1 while walking to a waypoint or target
    int m_prevMoving;                       // m_moving as the rules last saw it
    CCountdown m_routeRetry;                // while running the chase stands instead of searching

    CAiCharacter(CLevel* level, WORD modelCount, float x, float y, float z);
    ~CAiCharacter() override;

    void SetTarget(const D3DXVECTOR3& p) { m_target = p; }
    void AdvanceRouteTimer(float dt) { m_routeRetry.Advance(dt); }

    // ---- route search (AICharacter.cpp) ----
    // One chase step towards target: straight when it lies on the character's
    // row or column with a clear corridor, else along the graph; a failed
    // search stands for 0.25 s. Answers the move made.
    D3DXVECTOR3 ChaseTarget(const D3DXVECTOR3& target, bool stopAtTarget);
    // -1 without waypoints or a current one; the current one until reached;
    // then BestNextWaypoint.
    int NextWaypointToTarget();
    // First waypoint of a route to m_target from off the graph, or -1.
    int ChooseRouteToTarget();
    // Next waypoint towards m_target from the reached current one, or -1.
    int BestNextWaypoint();
    int NextHopTowards(const WaypointCandidate& targetWaypoint);
    // Takes candidates off the front of m_nearTarget until one sees `to`.
    WaypointCandidate PopClearCandidate(const D3DXVECTOR3& to);
    // Either edge of a corridor as wide as the character, from `from` to `to`
    // along dir (to - from when zero), is blocked.
    bool IsSideBlocked(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& dir);
    // The first waypoint in a ring [r, r + 256 x random] around centre (XZ), or
    // a random waypoint; the character's own position when the level has none.
    D3DXVECTOR3 PickWaypointAround(const D3DXVECTOR3& centre, const float& minRadius);
    // Gives way to nothing: answers false and moves nothing.
    bool SidestepTarget(float speed);

    // ---- roaming and flight (AICharacter_roam.cpp) ----
    // One roaming step by rule `mode`; turnToHeading false leaves the heading alone.
    D3DXVECTOR3 StepAlongWaypoints(const int& mode, bool turnToHeading);
    // A straight charge at 1.5 x speed when target is in line and in sight,
    // otherwise a roaming step.
    D3DXVECTOR3 ChaseWhenAligned(const D3DXVECTOR3& target, const int& roamMode);
    // Modes: 0 random clear neighbour, 1 random neighbour, 2 keep going then
    // turn one way, 3 prefer the turn, 4 straight on then turn around, other:
    // nearest clear neighbour.
    void ChooseNextWaypoint(const int& mode);
    D3DXVECTOR3 Flee(const D3DXVECTOR3& threat);
    WaypointCandidate PopWideClearCandidate();
    // The waypoint lies within 45 degrees of direction u from the character.
    bool IsTowardsThreat(const WaypointCandidate& c, const D3DXVECTOR3& u) const;
    void TurnRight();
    void TurnLeft();
    void TurnAround();

protected:
    // The level's waypoint count, 0 unless the waypoints and a matching path table exist.
    int WaypointCount() const;
    bool IsWaypoint(int i) const { return i >= 0 && i < WaypointCount(); }
    // Both indices must be waypoints.
    const Waypoint& WaypointAt(int i) const;
    const CPathCost& Pair(int a, int b) const;
    D3DXVECTOR3 ProbePoint() const;
    bool InCorridors(const D3DXVECTOR3& c, const D3DXVECTOR3& p) const;
    static void InsertCandidate(std::list<WaypointCandidate>& list, const WaypointCandidate& c);
    // Stand: no step, the fall only.
    D3DXVECTOR3 Stand() { return ResolveCollision(); }

private:
    void TurnFirst();
    void TurnOtherWay();
    // Collects up to `limit` neighbours of `from` (pair(from, j) one hop), in
    // index order; entityClear skips those with a blocking entity in between.
    int CollectNeighbours(int from, int* out, int limit, bool entityClear, int exclude);
    // First collected waypoint in the compass direction from `from`, or -1.
    int FirstInCompass(int from, const int* list, int count) const;
    // Usual end of a choice: previous = current, current = plan.
    void TakePlan();
    void GoTo(int j);
};
