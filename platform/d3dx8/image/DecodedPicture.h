// A picture decoded from a file into CPU memory, in Direct3D's texel layout,
// ready to be copied into texture levels.
// - format is a D3DFORMAT code; A8R8G8B8 is stored as the bytes B, G, R, A
//   per texel (a little-endian DWORD 0xAARRGGBB), 16-bit formats as
//   little-endian WORDs, DXT formats as their 4 x 4 blocks.
// - levels[0] is the full picture; further levels are the mip levels the
//   file itself holds (only DDS has them) or those added by GenerateMipLevels.
// - Rows are tightly packed: pitch = width x texel size, or for DXT the
//   bytes of one row of blocks.
#pragma once

#include "platform/win32/base.h"

#include <vector>

// Direct3D 8 format codes of decoded pictures (the documented D3DFORMAT values).
constexpr DWORD kPictureFormatR8G8B8 = 20;   // only as a file's source format
constexpr DWORD kPictureFormatA8R8G8B8 = 21;
constexpr DWORD kPictureFormatX8R8G8B8 = 22;
constexpr DWORD kPictureFormatR5G6B5 = 23;
constexpr DWORD kPictureFormatX1R5G5B5 = 24;
constexpr DWORD kPictureFormatA1R5G5B5 = 25;
constexpr DWORD kPictureFormatA4R4G4B4 = 26;
constexpr DWORD kPictureFormatX4R4G4B4 = 30;
constexpr DWORD kPictureFormatA8 = 28;       // only as a file's source format
constexpr DWORD kPictureFormatP8 = 41;       // only as a file's source format
constexpr DWORD kPictureFormatL8 = 50;       // only as a file's source format
constexpr DWORD kPictureFormatA8L8 = 51;     // only as a file's source format
constexpr DWORD kPictureFormatUnknown = 0;

constexpr DWORD PictureFourCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
constexpr DWORD kPictureFormatDXT1 = PictureFourCC('D', 'X', 'T', '1');
constexpr DWORD kPictureFormatDXT3 = PictureFourCC('D', 'X', 'T', '3');
constexpr DWORD kPictureFormatDXT5 = PictureFourCC('D', 'X', 'T', '5');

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
    UINT width = 0;                               // of level 0
    UINT height = 0;
    DWORD format = kPictureFormatUnknown;         // format of every level
    DWORD sourceFormat = kPictureFormatUnknown;   // the file's own texel format, for information
    PictureFileFormat fileFormat = PictureFileFormat::Bmp;
    std::vector<PictureLevel> levels;

    // Callers treat only A8R8G8B8 as "has alpha"; DXT counts as none.
    bool HasAlpha() const { return format == kPictureFormatA8R8G8B8; }
};

// Format facts for the formats above.
bool IsCompressedPictureFormat(DWORD format);      // DXT1/3/5
UINT PictureTexelBytes(DWORD format);              // 4 or 2 for texel formats, 0 otherwise
UINT PictureBlockBytes(DWORD format);              // 8 (DXT1) or 16 (DXT3/5), 0 otherwise
bool IsSupportedPictureFormat(DWORD format);       // a format levels can hold
// Pitch and byte size of one level of the given size; 0 for an unsupported format.
UINT PictureLevelPitch(DWORD format, UINT width);
UINT64 PictureLevelBytes(DWORD format, UINT width, UINT height);
// Number of levels of a full chain down to 1 x 1.
UINT FullMipChainLength(UINT width, UINT height);
