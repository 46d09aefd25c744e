// Decodes DXT1/2/3/4/5 block data into 32-bit texels (0xAARRGGBB, rows of
// `width`), for uploading compressed textures as plain ones.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <vector>

// `blocks` holds ceil(width / 4) x ceil(height / 4) blocks, row by row,
// `pitch` bytes per block row. False for an unknown format or short data.
bool DecodeDxt(D3DFORMAT format, const BYTE* blocks, std::size_t size, UINT pitch, UINT width, UINT height,
               std::vector<DWORD>& texels);
