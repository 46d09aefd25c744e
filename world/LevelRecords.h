// Plain records held in the level's tables: where the player and the monsters
// start, the level's camera points and the waypoints of the navigation graph.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

// A start of the player or of a monster. In the level file the fields stand
// in the order position, yaw, kind, speed.
struct StartRecord {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;    // degrees: 0 = +Z, 90 = +X
    float speed = 0.0f;
    INT kind = 0;        // monster starts: the monster kind 0..7
};

struct CameraRecord {
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lookAt{0.0f, 0.0f, 0.0f};
};

// One node of the navigation graph: a point on the floor of its cell and the
// maze directions (0 +Z, 1 +X, 2 -Z, 3 -X) that lead to a linked neighbour.
struct Waypoint {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    BYTE open[4] = {0, 0, 0, 0};
};
