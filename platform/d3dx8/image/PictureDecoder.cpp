/*
 * Holds the size facts for the level formats, the helpers the per-format readers share, and the
 * entry point that picks a reader from the leading bytes. DecodePicture clears out, detects the
 * format, hands the bytes to exactly one reader, and clears out again on failure so a caller never
 * sees a half-filled picture. Readers such as the DDS and JPEG ones check header dimensions with
 * CheckPictureSize before allocating; the JPEG reader then sizes level 0 with StartPicture, which
 * takes its pitch and byte count from PictureLevelPitch and PictureLevelBytes.
 */
#include "platform/d3dx8/image/PictureDecoder.h"

#include "platform/d3dx8/image/PictureReaders.h"

#include <algorithm>
#include <bit>
#include <cstring>

// A format counts as compressed exactly when it has a block size, so only DXT1, DXT3 and DXT5 are
// compressed.
bool IsCompressedPictureFormat(D3DFORMAT format) { return PictureBlockBytes(format) != 0; }

// The texel formats the picture tools read and write; their sizes are the device's.
UINT PictureTexelBytes(D3DFORMAT format)
{
    // Only these seven formats have a texel size here; any other format, such as R8G8B8 or L8,
    // gets 0 and so cannot be the format of a level.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return D3DFormatBytesPerPixel(format);
    default:
        return 0;
    }
}

UINT PictureBlockBytes(D3DFORMAT format)
{
    if (format == D3DFMT_DXT1)
        return 8;
    if (format == D3DFMT_DXT3 || format == D3DFMT_DXT5)
        return 16;
    return 0;
}

bool IsSupportedPictureFormat(D3DFORMAT format)
{
    return PictureTexelBytes(format) != 0 || PictureBlockBytes(format) != 0;
}

// For DXT the pitch is one row of 4 x 4 blocks, rounded up: width 10 in DXT1 gives 3 blocks of 8,
// so 24 bytes. A8R8G8B8 at width 10 gives 40 bytes, and an unsupported format gives 0.
UINT PictureLevelPitch(D3DFORMAT format, UINT width)
{
    if (const UINT block = PictureBlockBytes(format))
        return ((width + 3) / 4) * block;
    return width * PictureTexelBytes(format);
}

UINT64 PictureLevelBytes(D3DFORMAT format, UINT width, UINT height)
{
    // DXT rows are counted in blocks, so a 10 x 10 DXT1 level has 3 rows of 24 bytes, 72 in all.
    // The product is taken in UINT64 so that large sizes cannot wrap.
    const UINT64 rows = IsCompressedPictureFormat(format) ? (UINT64{height} + 3) / 4 : height;
    return UINT64{PictureLevelPitch(format, width)} * rows;
}

UINT FullMipChainLength(UINT width, UINT height)
{
    UINT levels = 1;
    // Both sides are halved, each stopping at 1, until both are 1: 5 x 3 goes to 2 x 1 and then 1
    // x 1, giving 3 levels.
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

DWORD ExpandMaskedField(DWORD value, DWORD mask, DWORD missing)
{
    // An absent channel takes the caller's default, for example 0xFF for a missing alpha.
    if (!mask)
        return missing;
    const int shift = std::countr_zero(mask);
    const DWORD field = (value & mask) >> shift;
    const int bits = std::bit_width(mask >> shift);
    // Wider fields keep their top 8 bits, so a 10-bit field of 0x3FF gives 0xFF.
    if (bits >= 8)
        return field >> (bits - 8);
    // Narrower fields repeat their bits downwards until all 8 are filled. A 5-bit field of 31
    // gives 248 | 7 = 255, a 5-bit 16 gives 128 | 4 = 132, and a 1-bit 1 gives 255.
    DWORD out = field << (8 - bits);
    for (int s = 8 - 2 * bits;; s -= bits) {
        if (s < 0) {
            out |= field >> -s;
            break;
        }
        out |= field << s;
    }
    return out & 255;
}

bool CheckPictureSize(UINT64 width, UINT64 height, UINT maxSide, std::string& error)
{
    if (width == 0 || height == 0) {
        error = "picture has no texels";
        return false;
    }
    // maxSide can only lower the side limit, and a maxSide of 0 refuses every picture. The texel
    // cap applies on its own: 16384 x 4096 passes, but 16384 x 8192 is twice 8192 x 8192 and is
    // refused.
    const UINT64 side = std::min(maxSide, kMaxPictureDimension);
    if (width > side || height > side || width * height > kMaxPicturePixels) {
        error = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

void StartPicture(DecodedPicture& out, UINT width, UINT height, D3DFORMAT format, D3DFORMAT sourceFormat,
                  PictureFileFormat fileFormat, bool reserveOnly)
{
    out.width = width;
    out.height = height;
    out.format = format;
    out.sourceFormat = sourceFormat;
    out.fileFormat = fileFormat;
    // Any levels already in out are dropped, leaving a single level 0.
    out.levels.assign(1, PictureLevel{});
    PictureLevel& level = out.levels[0];
    level.width = width;
    level.height = height;
    level.pitch = PictureLevelPitch(format, width);
    const std::size_t bytes = static_cast<std::size_t>(PictureLevelBytes(format, width, height));
    // With reserveOnly, bits stays empty but has its capacity reserved, so a reader can grow it
    // row by row.
    if (reserveOnly)
        level.bits.reserve(bytes);
    else
        level.bits.resize(bytes);
}

bool DetectPictureFileFormat(const void* bytes, std::size_t size, PictureFileFormat& format)
{
    const BYTE* data = static_cast<const BYTE*>(bytes);
    // A null pointer matches no format and leaves format unchanged.
    if (!data)
        return false;
    static const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Each size test comes before the bytes it guards are read. TGA is tried last because it has
    // no signature and is only judged by whether its header is plausible.
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        format = PictureFileFormat::Dds;
    else if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0)
        format = PictureFileFormat::Png;
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        format = PictureFileFormat::Jpg;
    else if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        format = PictureFileFormat::Bmp;
    else if (LooksLikeTga(data, size))
        format = PictureFileFormat::Tga;
    else
        return false;
    return true;
}

bool DecodePicture(const void* bytes, std::size_t size, DecodedPicture& out, std::string* error, UINT maxSide)
{
    // out is cleared here so no levels from an earlier picture remain. It is cleared again on
    // failure because a reader may have filled part of it.
    out = DecodedPicture{};
    std::string reason;
    PictureFileFormat format{};
    bool ok = false;
    if (!DetectPictureFileFormat(bytes, size, format)) {
        reason = "unknown picture format";
    } else {
        const BYTE* data = static_cast<const BYTE*>(bytes);
        // Every PictureFileFormat value has a reader, so ok is set whenever detection succeeded.
        switch (format) {
        case PictureFileFormat::Dds: ok = ReadDdsPicture(data, size, out, reason, maxSide); break;
        case PictureFileFormat::Png: ok = ReadPngPicture(data, size, out, reason, maxSide); break;
        case PictureFileFormat::Jpg: ok = ReadJpegPicture(data, size, out, reason, maxSide); break;
        case PictureFileFormat::Bmp: ok = ReadBmpPicture(data, size, out, reason, maxSide); break;
        case PictureFileFormat::Tga: ok = ReadTgaPicture(data, size, out, reason, maxSide); break;
        }
    }
    if (!ok) {
        out = DecodedPicture{};
        if (error)
            *error = reason.empty() ? "bad picture" : reason;
    }
    return ok;
}
