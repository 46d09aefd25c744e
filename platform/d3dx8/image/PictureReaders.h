// The per-format readers behind DecodePicture (internal to the picture code).
// Each fills out completely or answers false with a reason in error; a
// width or height over maxSide is refused before any texel is read.
#pragma once

#include "platform/d3dx8/image/DecodedPicture.h"

#include <bit>
#include <cstddef>
#include <string>

bool ReadDdsPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide);
bool ReadPngPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide);
bool ReadJpegPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide);
bool ReadTgaPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide);
bool ReadBmpPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide);

// True when a TGA header of this shape could start the data.
bool LooksLikeTga(const BYTE* data, std::size_t size);

// Checks a width and height against the limits and maxSide; sets error when
// refused.
bool CheckPictureSize(UINT64 width, UINT64 height, UINT maxSide, std::string& error);

// Starts out as a one-level picture of the given size and format (8-bit ARGB
// or XRGB), its texels zero; with reserveOnly its bits are only reserved, for
// a reader that appends the rows as it decodes them.
void StartPicture(DecodedPicture& out, UINT width, UINT height, D3DFORMAT format, D3DFORMAT sourceFormat,
                  PictureFileFormat fileFormat, bool reserveOnly = false);

static_assert(std::endian::native == std::endian::little, "texels are stored as native DWORDs");

// The field of value under mask as 0..255: narrower fields by bit
// replication, wider ones by their top 8 bits; missing when mask is 0.
DWORD ExpandMaskedField(DWORD value, DWORD mask, DWORD missing);

// Little-endian reads.
inline WORD ReadLE16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD ReadLE32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
inline DWORD ReadBE32(const BYTE* p)
{
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) |
           static_cast<DWORD>(p[3]);
}
