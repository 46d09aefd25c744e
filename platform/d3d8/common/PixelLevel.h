// The memory of one picture (a texture level or a surface): rows of texels,
// or rows of 4 x 4 blocks for the DXT formats.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <vector>

namespace d3d {

struct PixelLevel {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT pitch = 0; // bytes per row (per row of blocks for DXT)
    UINT rows = 0;  // texel rows (block rows for DXT)
    std::vector<BYTE> bits;
    bool locked = false;

    // Sizes the level (with memory when `storage`); false when the format
    // has no known layout or the size is out of range.
    bool Allocate(UINT w, UINT h, D3DFORMAT f, bool storage = true);

    // Validates `rect` (null = all) and hands out its first byte.
    HRESULT Lock(D3DLOCKED_RECT* out, const RECT* rect);
    HRESULT Unlock();
};

} // namespace d3d
