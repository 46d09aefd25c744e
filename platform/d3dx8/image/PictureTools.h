// Operations on decoded pictures that texture creation needs after decoding.
// A D3DX-like load runs them in this order: ApplyColorKey (when a key is
// given), ScalePicture (when a size other than the picture's is asked for),
// GenerateMipLevels, then ConvertPicture to the texture's format.
// Every operation works on any supported format (DXT levels are decoded and,
// where the result must stay DXT, encoded again); each answers false and
// leaves the picture unchanged for an unsupported format or size.
#pragma once

#include "platform/d3dx8/image/DecodedPicture.h"

#include <string>
#include <vector>

// What a D3DX-like texture load asks of a decoded picture. 0 and D3DX_DEFAULT
// (0xFFFFFFFF) mean "as the picture has it" / "the full chain".
struct PictureRequest {
    UINT width = 0;
    UINT height = 0;
    UINT mipLevels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // or D3DX_DEFAULT: the picture's own
    DWORD colorKey = 0;    // 0xAARRGGBB turned into transparent black; 0 = none
};

// Runs the operations below in order: the key, the size, the mip chain, the
// format. With a key and no format asked for, a picture without alpha
// becomes A8R8G8B8 (the key would do nothing otherwise). False, with a
// reason, for a size or format that cannot be made; the picture may then be
// partly changed.
bool PreparePicture(DecodedPicture& picture, const PictureRequest& request, std::string* error = nullptr);

// Converts every level to format. Narrower channels are truncated (8 -> 5
// bits keeps the top 5), wider ones filled by bit replication; X channels
// become all ones; DXT targets are encoded with a simple range fit (DXT1 keeps
// 1-bit transparency for texels whose alpha is below 128).
bool ConvertPicture(DecodedPicture& picture, D3DFORMAT format);

// Keeps the levels present (up to count) and adds levels halving the size
// down to 1 x 1, each averaged from the one above (box filter); count 0 asks
// for the full chain. Extra levels beyond count are dropped.
bool GenerateMipLevels(DecodedPicture& picture, UINT count = 0);

// Resamples level 0 to width x height (area average when shrinking, linear
// when growing) and drops every further level. Same size: no change.
bool ScalePicture(DecodedPicture& picture, UINT width, UINT height);

// Turns every texel equal to key (0xAARRGGBB, compared at 8 bits per
// channel) into transparent black; the picture becomes A8R8G8B8.
bool ApplyColorKey(DecodedPicture& picture, DWORD key);

// One level as 0xAARRGGBB texels, row after row (width x height), and back.
bool LevelToArgb(const PictureLevel& level, D3DFORMAT format, std::vector<DWORD>& argb);
bool LevelFromArgb(const std::vector<DWORD>& argb, UINT width, UINT height, D3DFORMAT format, PictureLevel& level);
