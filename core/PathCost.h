// Cost of the shortest waypoint path between two waypoints: edge count and
// length in world units. A hop count of 0x0FFFFFFF means unreachable and
// absorbs additions (see g_costUnreachable in core/Constants.h).
#pragma once

#include "platform/win32/base.h"

constexpr INT kUnreachableHops = 0x0FFFFFFF;

struct CPathCost {
    INT hops;        // graph edges on the path; kUnreachableHops = unreachable
    FLOAT distance;  // path length; 3.4e38 when unreachable

    // Unreachable when either operand is (tested on hops only); otherwise
    // hops and distances are summed.
    CPathCost operator+(const CPathCost& other) const;
};

static_assert(sizeof(CPathCost) == 8);
