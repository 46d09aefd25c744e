// DDS: 2D textures with their mip levels. DXT1/3/5 stay compressed;
// uncompressed bit-mask pictures keep A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5
// and A4R4G4B4 as they are, every other mask layout (24-bit RGB, ABGR,
// luminance, alpha only ...) becomes A8R8G8B8 or X8R8G8B8. Cube maps, volume
// textures and other FOURCC formats are refused.
#include "platform/d3dx8/image/PictureReaders.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 4 + 124;
constexpr DWORD kFlagMipMapCount = 0x20000;
constexpr DWORD kPixelAlphaPixels = 0x1;
constexpr DWORD kPixelAlpha = 0x2;
constexpr DWORD kPixelFourCC = 0x4;
constexpr DWORD kPixelRgb = 0x40;
constexpr DWORD kPixelLuminance = 0x20000;
constexpr DWORD kCaps2CubeMap = 0x200;
constexpr DWORD kCaps2Volume = 0x200000;

struct MaskLayout {
    DWORD bits, r, g, b, a;
    D3DFORMAT format;
};

// Layouts kept as they are.
constexpr MaskLayout kKeptLayouts[] = {
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, D3DFMT_A8R8G8B8},
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, D3DFMT_X8R8G8B8},
    {16, 0xF800, 0x07E0, 0x001F, 0, D3DFMT_R5G6B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000, D3DFMT_A1R5G5B5},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000, D3DFMT_A4R4G4B4},
};

} // namespace

bool ReadDdsPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide)
{
    if (size < kHeaderBytes) {
        error = "DDS header truncated";
        return false;
    }
    const BYTE* h = data + 4;
    if (ReadLE32(h) != 124 || ReadLE32(h + 72) != 32) {
        error = "bad DDS header";
        return false;
    }
    const DWORD flags = ReadLE32(h + 4);
    const UINT height = ReadLE32(h + 8);
    const UINT width = ReadLE32(h + 12);
    const DWORD mipCount = ReadLE32(h + 24);
    const DWORD pixelFlags = ReadLE32(h + 76);
    const DWORD fourCC = ReadLE32(h + 80);
    const DWORD bitCount = ReadLE32(h + 84);
    DWORD rMask = ReadLE32(h + 88), gMask = ReadLE32(h + 92), bMask = ReadLE32(h + 96), aMask = ReadLE32(h + 100);
    const DWORD caps2 = ReadLE32(h + 108);
    if (caps2 & (kCaps2CubeMap | kCaps2Volume)) {
        error = "DDS cube maps and volume textures are not supported";
        return false;
    }
    if (!CheckPictureSize(width, height, maxSide, error))
        return false;

    // The stored format, and the one the levels get.
    D3DFORMAT stored = D3DFMT_UNKNOWN;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT storedBytes = 0;  // per texel, uncompressed layouts
    bool kept = false;     // levels are copied as stored
    if (pixelFlags & kPixelFourCC) {
        if (fourCC != D3DFMT_DXT1 && fourCC != D3DFMT_DXT3 && fourCC != D3DFMT_DXT5) {
            error = "unsupported DDS compression";
            return false;
        }
        stored = format = static_cast<D3DFORMAT>(fourCC);
        kept = true;
    } else if (pixelFlags & (kPixelRgb | kPixelLuminance | kPixelAlpha)) {
        if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
            error = "unsupported DDS texel size";
            return false;
        }
        storedBytes = bitCount / 8;
        if (!(pixelFlags & (kPixelAlphaPixels | kPixelAlpha)))
            aMask = 0;
        if (!(pixelFlags & (kPixelRgb | kPixelLuminance)))
            rMask = gMask = bMask = 0;
        for (const MaskLayout& layout : kKeptLayouts) {
            if ((pixelFlags & kPixelRgb) && layout.bits == bitCount && layout.r == rMask && layout.g == gMask &&
                layout.b == bMask && layout.a == aMask) {
                stored = format = layout.format;
                kept = true;
            }
        }
        if (!kept) {
            format = aMask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
            stored = (pixelFlags & kPixelLuminance) ? (aMask ? D3DFMT_A8L8 : D3DFMT_L8)
                     : (pixelFlags & kPixelRgb)     ? (bitCount == 24 ? D3DFMT_R8G8B8 : format)
                                                    : D3DFMT_A8;
        }
    } else {
        error = "unsupported DDS pixel format";
        return false;
    }

    UINT levels = (flags & kFlagMipMapCount) && mipCount > 0 ? mipCount : 1;
    levels = std::min(levels, FullMipChainLength(width, height));

    out.width = width;
    out.height = height;
    out.format = format;
    out.sourceFormat = stored;
    out.fileFormat = PictureFileFormat::Dds;
    out.levels.resize(levels);

    // Check the whole chain against the data before allocating.
    const bool converted = !kept;
    UINT64 total = 0;
    for (UINT i = 0, w = width, hh = height; i < levels; ++i) {
        total += converted ? ((UINT64{w} * storedBytes) * hh) : PictureLevelBytes(format, w, hh);
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    if (total > size - kHeaderBytes) {
        error = "DDS data truncated";
        return false;
    }

    const BYTE* p = data + kHeaderBytes;
    for (UINT i = 0, w = width, hh = height; i < levels; ++i) {
        PictureLevel& level = out.levels[i];
        level.width = w;
        level.height = hh;
        level.pitch = PictureLevelPitch(format, w);
        const std::size_t bytes = static_cast<std::size_t>(PictureLevelBytes(format, w, hh));
        if (!converted) {
            level.bits.assign(p, p + bytes);
            p += bytes;
            if (format == D3DFMT_X8R8G8B8)
                for (std::size_t t = 3; t < bytes; t += 4)
                    level.bits[t] = 0xFF;
        } else {
            level.bits.resize(bytes);
            BYTE* dst = level.bits.data();
            const std::size_t count = std::size_t{w} * hh;
            for (std::size_t t = 0; t < count; ++t, p += storedBytes, dst += 4) {
                DWORD v = 0;
                for (UINT k = 0; k < storedBytes; ++k)
                    v |= DWORD{p[k]} << (8 * k);
                DWORD colour;
                if (pixelFlags & kPixelLuminance) {
                    const DWORD l = ExpandMaskedField(v, rMask, 0);
                    colour = (ExpandMaskedField(v, aMask, 0xFF) << 24) | (l << 16) | (l << 8) | l;
                } else {
                    colour = (ExpandMaskedField(v, aMask, 0xFF) << 24) | (ExpandMaskedField(v, rMask, 0) << 16) |
                             (ExpandMaskedField(v, gMask, 0) << 8) | ExpandMaskedField(v, bMask, 0);
                }
                std::memcpy(dst, &colour, 4);
            }
        }
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    return true;
}
