// A picture decoded from a file into CPU memory, in Direct3D's texel layout,
// ready to be copied into texture levels.
// - format is the Direct3D 8 format; A8R8G8B8 is stored as the bytes B, G, R, A
//   per texel (a little-endian DWORD 0xAARRGGBB), 16-bit formats as
//   little-endian WORDs, DXT formats as their 4 x 4 blocks.
// - levels[0] is the full picture; further levels are the mip levels the
//   file itself holds (only DDS has them) or those added by GenerateMipLevels.
// - Rows are tightly packed: pitch = width x texel size, or for DXT the
//   bytes of one row of blocks.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/win32/base.h"

#include <vector>

// The file format a picture came from (D3DXIMAGE_FILEFORMAT values).
enum class PictureFileFormat : DWORD {
    Bmp = 0,
    Jpg = 1,
    Tga = 2,
    Png = 3,
    Dds = 4,
};

// Largest width or height accepted from a file, and largest texel count.
constexpr UINT kMaxPictureDimension = 16384;
constexpr UINT64 kMaxPicturePixels = UINT64{8192} * 8192;

struct PictureLevel {
    UINT width = 0;
    UINT height = 0;
    UINT pitch = 0;          // bytes from one row (of blocks, for DXT) to the next
    std::vector<BYTE> bits;  // pitch x rows bytes
};

struct DecodedPicture {
    UINT width = 0;  // of level 0
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;        // format of every level
    D3DFORMAT sourceFormat = D3DFMT_UNKNOWN;  // the file's own texel format (R8G8B8, P8, L8 ...), for information
    PictureFileFormat fileFormat = PictureFileFormat::Bmp;
    std::vector<PictureLevel> levels;

    // Callers treat only A8R8G8B8 as "has alpha"; DXT counts as none.
    bool HasAlpha() const { return format == D3DFMT_A8R8G8B8; }
};

// Format facts for the formats above.
bool IsCompressedPictureFormat(D3DFORMAT format);      // DXT1/3/5
UINT PictureTexelBytes(D3DFORMAT format);              // 4 or 2 for texel formats, 0 otherwise
UINT PictureBlockBytes(D3DFORMAT format);              // 8 (DXT1) or 16 (DXT3/5), 0 otherwise
bool IsSupportedPictureFormat(D3DFORMAT format);       // a format levels can hold
// Pitch and byte size of one level of the given size; 0 for an unsupported format.
UINT PictureLevelPitch(D3DFORMAT format, UINT width);
UINT64 PictureLevelBytes(D3DFORMAT format, UINT width, UINT height);
// Number of levels of a full chain down to 1 x 1.
UINT FullMipChainLength(UINT width, UINT height);
