// Where each component of a flexible-vertex-format record lies.
#pragma once

#include "platform/d3d8/d3d8.h"

struct FvfLayout {
    DWORD fvf = 0;
    UINT stride = 0;       // 0: not a usable vertex format
    UINT positionSize = 0; // bytes of the position block (xyz plus rhw or blend weights)
    int normal = -1;       // byte offsets; -1 when absent
    int psize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    UINT texFloats[8] = {};

    // stride 0 when fvf has no position or is not a valid code.
    explicit FvfLayout(DWORD code);
    bool Valid() const { return stride != 0; }
};
