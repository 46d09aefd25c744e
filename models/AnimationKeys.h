// Timed animation keys of a skinned model, as read from a .x file, and one
// entry of a model's animation table. Key times are ticks of the file; the
// model's ticks per second turn them into seconds.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

struct PositionKey {
    DWORD time;
    D3DXVECTOR3 position;
};

struct ScaleKey {
    DWORD time;
    D3DXVECTOR3 scale;
};

struct RotationKey {
    DWORD time;
    D3DXQUATERNION rotation; // x, y, z, w
};

struct MatrixKey {
    DWORD time;
    D3DXMATRIX matrix;
};

static_assert(sizeof(PositionKey) == 16 && sizeof(ScaleKey) == 16);
static_assert(sizeof(RotationKey) == 20 && sizeof(MatrixKey) == 68);

// One animation: a tick range of the key timeline that plays once (holding
// its end pose) or loops.
struct AnimRange {
    float start = 0.0f;
    float end = 0.0f;
    bool loop = false;
};
