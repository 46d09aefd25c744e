/*
 * Reworks decoded pictures in memory: it converts between level formats, rescales, builds mip
 * chains and applies colour keys, and PreparePicture combines these to meet a texture request.
 * Every operation passes through one common form, an array of DWORDs 0xAARRGGBB, one per texel.
 * LevelToArgb builds this array and LevelFromArgb turns it back, decoding and re-encoding 16-bit
 * texels and DXT blocks along the way. ConvertPicture, GenerateMipLevels and ScalePicture build
 * their new levels aside and swap them into the picture only when every level has succeeded.
 * PreparePicture runs its steps in a fixed order: colour key, scaling of level 0, mip generation,
 * then conversion to the target format.
 */
#include "platform/d3dx8/image/PictureTools.h"

#include "platform/d3dx8/image/PictureReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ---- 16-bit texels ----

DWORD Expand(DWORD v, int bits) // a bits-wide value to 8 bits by bit replication
{
    // Shifting the field to the top and ORing in shifted copies fills the low bits. For 5 bits, 31
    // gives 248 | 7 = 255 and 16 gives 128 | 4 = 132; for 6 bits, 63 gives 252 | 3 = 255.
    v <<= 8 - bits;
    return (v | (v >> bits) | (v >> (2 * bits))) & 255;
}

DWORD From565(WORD v)
{
    return 0xFF000000u | (Expand((v >> 11) & 31, 5) << 16) | (Expand((v >> 5) & 63, 6) << 8) | Expand(v & 31, 5);
}

DWORD Unpack16(WORD v, D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R5G6B5:
        return From565(v);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // X1R5G5B5 ignores bit 15 and is always opaque. For A1R5G5B5, alpha is either 0 or 0xFF.
        const DWORD a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF : 0;
        return (a << 24) | (Expand((v >> 10) & 31, 5) << 16) | (Expand((v >> 5) & 31, 5) << 8) | Expand(v & 31, 5);
    }
    default: { // A4R4G4B4, X4R4G4B4
        // A 4-bit alpha is expanded the same way as the colours, so 8 becomes 0x88.
        const DWORD a = format == D3DFMT_X4R4G4B4 ? 0xFF : Expand((v >> 12) & 15, 4);
        return (a << 24) | (Expand((v >> 8) & 15, 4) << 16) | (Expand((v >> 4) & 15, 4) << 8) | Expand(v & 15, 4);
    }
    }
}

WORD Pack16(DWORD c, D3DFORMAT format)
{
    // Packing truncates to the top bits without rounding, so 0xFF gives 31 in a 5-bit field and
    // 0x07 gives 0. The X formats write their unused bits as 1.
    const DWORD a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    switch (format) {
    case D3DFMT_R5G6B5:
        return static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    case D3DFMT_X1R5G5B5:
        return static_cast<WORD>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case D3DFMT_A1R5G5B5:
        return static_cast<WORD>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case D3DFMT_X4R4G4B4:
        return static_cast<WORD>(0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    default: // A4R4G4B4
        return static_cast<WORD>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    }
}

// ---- DXT blocks ----

DWORD Mix(DWORD a, DWORD b, int wa, int wb, int div) // RGB only
{
    // Each RGB byte gets a rounded weighted average, and the alpha byte is left 0 for the caller
    // to fill. For weights 2, 1 and divisor 3, the values 255 and 0 give (510 + 1) / 3 = 170.
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= static_cast<DWORD>((ca * wa + cb * wb + div / 2) / div) << shift;
    }
    return out;
}

// The four entries of a colour block's palette (the transparent one is 0).
void ColourPalette(WORD c0, WORD c1, bool threeColour, DWORD palette[4])
{
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    // Four-colour blocks put their extra entries at one third and two thirds of the way between
    // the end points. Three-colour blocks use the midpoint plus entry 3, which is 0, a transparent
    // black.
    if (!threeColour) {
        palette[2] = 0xFF000000u | Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = 0xFF000000u | Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = 0xFF000000u | Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;
    }
}

void AlphaPalette(BYTE a0, BYTE a1, BYTE palette[8])
{
    palette[0] = a0;
    palette[1] = a1;
    // When a0 > a1 there are six interpolated values: with a0 = 255 and a1 = 0, palette[2] = (6 x
    // 255 + 3) / 7 = 219. Otherwise there are four interpolated values, and entries 6 and 7 are
    // fixed at 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = static_cast<BYTE>(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = static_cast<BYTE>(((5 - i) * a0 + i * a1 + 2) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
}

// Decodes one block into 16 texels (row-major 4 x 4).
void DecodeBlock(const BYTE* block, D3DFORMAT format, DWORD texels[16])
{
    // A DXT1 block is an 8-byte colour block. DXT3 and DXT5 put their 8 bytes of alpha first and
    // the colour block second.
    const BYTE* colour = format == D3DFMT_DXT1 ? block : block + 8;
    const WORD c0 = ReadLE16(colour), c1 = ReadLE16(colour + 2);
    DWORD palette[4];
    // Only DXT1 with c0 <= c1 uses the three-colour palette; DXT3 and DXT5 colour blocks are
    // always decoded with four colours.
    ColourPalette(c0, c1, format == D3DFMT_DXT1 && c0 <= c1, palette);
    const DWORD indices = ReadLE32(colour + 4);
    // Each texel has a 2-bit index, with texel 0 in the lowest bits.
    for (int i = 0; i < 16; ++i)
        texels[i] = palette[(indices >> (2 * i)) & 3];
    if (format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // DXT3 stores 4-bit alphas two per byte, the even texel in the low nibble. Multiplying
            // by 17 maps 15 to 255 and 8 to 136.
            const DWORD a = (block[i / 2] >> (4 * (i & 1))) & 15;
            texels[i] = (texels[i] & 0xFFFFFF) | ((a * 17) << 24);
        }
    } else if (format == D3DFMT_DXT5) {
        BYTE palette8[8];
        AlphaPalette(block[0], block[1], palette8);
        // DXT5 packs its sixteen 3-bit indices into the 48 bits after the two alpha end points.
        UINT64 bits = 0;
        for (int k = 0; k < 6; ++k)
            bits |= UINT64{block[2 + k]} << (8 * k);
        for (int i = 0; i < 16; ++i)
            texels[i] = (texels[i] & 0xFFFFFF) | (DWORD{palette8[(bits >> (3 * i)) & 7]} << 24);
    }
}

int ColourDistance(DWORD a, DWORD b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int e = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        d += e * e;
    }
    return d;
}

// Encodes 16 texels: the colour end points are the corners of the colours'
// bounding box; each texel takes the nearest palette entry.
void EncodeColour(const DWORD texels[16], bool dxt1Alpha, BYTE* out)
{
    bool transparent = false;
    DWORD lo = 0xFFFFFF, hi = 0;
    int loR = 255, loG = 255, loB = 255, hiR = 0, hiG = 0, hiB = 0;
    for (int i = 0; i < 16; ++i) {
        // In DXT1, a texel with alpha below 128 counts as transparent and is left out of the
        // colour bounding box.
        if (dxt1Alpha && (texels[i] >> 24) < 128) {
            transparent = true;
            continue;
        }
        const int r = (texels[i] >> 16) & 255, g = (texels[i] >> 8) & 255, b = texels[i] & 255;
        loR = std::min(loR, r), loG = std::min(loG, g), loB = std::min(loB, b);
        hiR = std::max(hiR, r), hiG = std::max(hiG, g), hiB = std::max(hiB, b);
    }
    // loR <= hiR holds only if at least one texel entered the box. A block where every texel is
    // transparent gets both end points 0.
    if (loR <= hiR) {
        lo = (DWORD(loR) << 16) | (DWORD(loG) << 8) | DWORD(loB);
        hi = (DWORD(hiR) << 16) | (DWORD(hiG) << 8) | DWORD(hiB);
    } else {
        lo = hi = 0;
    }
    auto to565 = [](DWORD c) {
        return static_cast<WORD>(((((c >> 16) & 255) >> 3) << 11) | ((((c >> 8) & 255) >> 2) << 5) | ((c & 255) >> 3));
    };
    WORD c0 = to565(hi), c1 = to565(lo);
    // Four-colour blocks need c0 > c1, three-colour blocks c0 <= c1.
    if (transparent ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    // Equal end points cannot satisfy the c0 > c1 rule of four-colour mode, so such blocks use
    // three-colour indices. When DXT3 or DXT5 decodes them with four colours, entries 2 and 3 are
    // that same colour, so the result does not change.
    const bool threeColour = transparent || c0 == c1;
    DWORD palette[4];
    ColourPalette(c0, c1, threeColour, palette);
    DWORD indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        // Index 3 is the transparent entry of a three-colour palette.
        if (transparent && (texels[i] >> 24) < 128) {
            best = 3;
        } else {
            int bestDistance = ColourDistance(texels[i], palette[0]);
            // In three-colour mode only entries 0 to 2 are searched, so an opaque texel never
            // lands on the transparent entry. On a tie the lower index wins.
            for (int k = 1; k < (threeColour ? 3 : 4); ++k) {
                const int d = ColourDistance(texels[i], palette[k]);
                if (d < bestDistance)
                    bestDistance = d, best = k;
            }
        }
        indices |= DWORD(best) << (2 * i);
    }
    // End points and indices are written little-endian, the order in which DecodeBlock reads them.
    out[0] = static_cast<BYTE>(c0), out[1] = static_cast<BYTE>(c0 >> 8);
    out[2] = static_cast<BYTE>(c1), out[3] = static_cast<BYTE>(c1 >> 8);
    for (int k = 0; k < 4; ++k)
        out[4 + k] = static_cast<BYTE>(indices >> (8 * k));
}

void EncodeBlock(const DWORD texels[16], D3DFORMAT format, BYTE* out)
{
    if (format == D3DFMT_DXT1) {
        EncodeColour(texels, true, out);
        return;
    }
    if (format == D3DFMT_DXT3) {
        for (int i = 0; i < 8; ++i) {
            // DXT3 keeps the top 4 bits of each alpha, with the even texel in the low nibble,
            // matching DecodeBlock.
            const DWORD a0 = (texels[2 * i] >> 24) >> 4, a1 = (texels[2 * i + 1] >> 24) >> 4;
            out[i] = static_cast<BYTE>(a0 | (a1 << 4));
        }
    } else {
        // The alpha end points are the smallest and largest alpha of the 16 texels. hi goes first,
        // so hi > lo selects the eight-value palette.
        BYTE lo = 255, hi = 0;
        for (int i = 0; i < 16; ++i) {
            const BYTE a = static_cast<BYTE>(texels[i] >> 24);
            lo = std::min(lo, a), hi = std::max(hi, a);
        }
        BYTE palette[8];
        // Eight-value blocks need a0 > a1; a flat block uses index 0 throughout.
        AlphaPalette(hi, lo, palette);
        UINT64 bits = 0;
        for (int i = 0; i < 16; ++i) {
            const int a = static_cast<int>(texels[i] >> 24);
            int best = 0, bestDistance = 256;
            // When hi == lo only entry 0 is searched. A starting distance of 256 exceeds any
            // possible difference of 255, so entry 0 is always accepted first.
            for (int k = 0; k < (hi > lo ? 8 : 1); ++k) {
                const int d = std::abs(a - palette[k]);
                if (d < bestDistance)
                    bestDistance = d, best = k;
            }
            bits |= UINT64(best) << (3 * i);
        }
        out[0] = hi;
        out[1] = lo;
        for (int k = 0; k < 6; ++k)
            out[2 + k] = static_cast<BYTE>(bits >> (8 * k));
    }
    // The colour block is encoded with dxt1Alpha false, so alpha does not change how the colours
    // are chosen.
    EncodeColour(texels, false, out + 8);
}

// ---- resampling ----

struct Tap {
    // The index of the first source texel; weights[i] applies to source first + i.
    UINT first;
    std::vector<float> weights;
};

// Source taps of each destination texel along one axis.
std::vector<Tap> MakeTaps(UINT from, UINT to)
{
    std::vector<Tap> taps(to);
    // A scale of 1 or more shrinks or keeps the size and uses an area average; a scale below 1
    // enlarges and uses linear weights.
    const double scale = double(from) / to;
    for (UINT d = 0; d < to; ++d) {
        Tap& tap = taps[d];
        if (scale >= 1.0) {
            // Area average over [d * scale, (d + 1) * scale).
            const double start = d * scale, end = (d + 1) * scale;
            const UINT first = static_cast<UINT>(start);
            // The upper end is clamped to from - 1 so that a ceil landing just past the end cannot
            // reach a texel that is not there.
            const UINT last = std::min<UINT>(from - 1, static_cast<UINT>(std::ceil(end)) - 1);
            tap.first = first;
            for (UINT s = first; s <= last; ++s) {
                const double cover = std::min<double>(end, s + 1) - std::max<double>(start, s);
                // Dividing each covered length by scale makes a tap's weights sum to 1.
                tap.weights.push_back(static_cast<float>(cover / scale));
            }
        } else {
            // Linear between the two nearest source texel centres.
            const double centre = std::clamp((d + 0.5) * scale - 0.5, 0.0, double(from - 1));
            const UINT first = std::min<UINT>(static_cast<UINT>(centre), from - 1);
            const double t = centre - first;
            tap.first = first;
            tap.weights.push_back(static_cast<float>(1.0 - t));
            // At the last source texel there is no right neighbour, so that tap keeps a single
            // weight.
            if (first + 1 < from)
                tap.weights.push_back(static_cast<float>(t));
        }
    }
    return taps;
}

DWORD PackFloats(const float c[4])
{
    DWORD out = 0;
    // Adding 0.5 rounds, and clamping keeps each channel within a byte. Channel k goes to bits 8k,
    // the same order in which Resample reads channels.
    for (int k = 0; k < 4; ++k)
        out |= static_cast<DWORD>(std::clamp(c[k] + 0.5f, 0.0f, 255.0f)) << (8 * k);
    return out;
}

std::vector<DWORD> Resample(const std::vector<DWORD>& src, UINT sw, UINT sh, UINT dw, UINT dh)
{
    std::vector<DWORD> out(std::size_t{dw} * dh);
    // The fast path applies only to an exact 2:1 halving on both axes. An odd side, for example 3
    // to 1, goes through the general filter.
    if (sw == dw * 2 && sh == dh * 2) {
        // Exact halving: the average of each 2 x 2 square.
        for (UINT y = 0; y < dh; ++y) {
            const DWORD* a = src.data() + std::size_t{2 * y} * sw;
            const DWORD* b = a + sw;
            // Two channels at once in 16-bit lanes: a lane's sum (at most
            // 4 x 255 + 2) cannot carry into the next.
            constexpr DWORD kLanes = 0x00FF00FFu;
            for (UINT x = 0; x < dw; ++x) {
                const DWORD p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
                // The even lanes hold B and R and the odd lanes hold G and A. Adding 2 before the
                // shift rounds the average: four texels of 255 give 1020 + 2 = 1022, and 1022 >> 2
                // = 255. The mask then drops bits that shifted in from the neighbouring lane.
                const DWORD even = (p0 & kLanes) + (p1 & kLanes) + (p2 & kLanes) + (p3 & kLanes) + 0x00020002u;
                const DWORD odd = ((p0 >> 8) & kLanes) + ((p1 >> 8) & kLanes) + ((p2 >> 8) & kLanes) +
                                  ((p3 >> 8) & kLanes) + 0x00020002u;
                out[std::size_t{y} * dw + x] = ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
            }
        }
        return out;
    }
    // The filter is separable. A horizontal pass writes dw x sh float texels, four floats each,
    // and a vertical pass reduces them to dw x dh.
    const std::vector<Tap> across = MakeTaps(sw, dw), down = MakeTaps(sh, dh);
    std::vector<float> rows(std::size_t{dw} * sh * 4);
    for (UINT y = 0; y < sh; ++y) {
        for (UINT x = 0; x < dw; ++x) {
            float c[4] = {0, 0, 0, 0};
            const Tap& tap = across[x];
            for (std::size_t i = 0; i < tap.weights.size(); ++i) {
                const DWORD s = src[std::size_t{y} * sw + tap.first + i];
                for (int k = 0; k < 4; ++k)
                    c[k] += tap.weights[i] * ((s >> (8 * k)) & 255);
            }
            std::memcpy(&rows[(std::size_t{y} * dw + x) * 4], c, sizeof c);
        }
    }
    for (UINT y = 0; y < dh; ++y) {
        const Tap& tap = down[y];
        for (UINT x = 0; x < dw; ++x) {
            float c[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < tap.weights.size(); ++i) {
                const float* s = &rows[(std::size_t{tap.first + static_cast<UINT>(i)} * dw + x) * 4];
                for (int k = 0; k < 4; ++k)
                    c[k] += tap.weights[i] * s[k];
            }
            out[std::size_t{y} * dw + x] = PackFloats(c);
        }
    }
    return out;
}

} // namespace

bool LevelToArgb(const PictureLevel& level, D3DFORMAT format, std::vector<DWORD>& argb)
{
    // A pitch wider than the tight one is accepted and rows are read at that pitch. bits must
    // cover every row, counted in blocks for DXT.
    if (!IsSupportedPictureFormat(format) || level.width == 0 || level.height == 0 ||
        level.pitch < PictureLevelPitch(format, level.width))
        return false;
    const UINT64 rows = IsCompressedPictureFormat(format) ? (UINT64{level.height} + 3) / 4 : level.height;
    if (level.bits.size() < rows * level.pitch)
        return false;
    const UINT w = level.width, h = level.height;
    argb.resize(std::size_t{w} * h);
    if (IsCompressedPictureFormat(format)) {
        const UINT blockBytes = PictureBlockBytes(format);
        DWORD texels[16];
        // Partial edge blocks are decoded in full, and texels past the width or height are
        // dropped. A 6 x 6 DXT level uses 2 x 2 blocks with their outer halves clipped.
        for (UINT by = 0; by < (h + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (w + 3) / 4; ++bx) {
                DecodeBlock(level.bits.data() + std::size_t{by} * level.pitch + std::size_t{bx} * blockBytes, format,
                            texels);
                for (UINT i = 0; i < 16; ++i) {
                    const UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    if (x < w && y < h)
                        argb[std::size_t{y} * w + x] = texels[i];
                }
            }
        }
        return true;
    }
    for (UINT y = 0; y < h; ++y) {
        const BYTE* row = level.bits.data() + std::size_t{y} * level.pitch;
        DWORD* dst = argb.data() + std::size_t{y} * w;
        if (PictureTexelBytes(format) == 4) {
            std::memcpy(dst, row, std::size_t{w} * 4);
            // X8R8G8B8 texels get alpha 0xFF, so colour keys and filtering treat them as opaque.
            if (format == D3DFMT_X8R8G8B8)
                for (UINT x = 0; x < w; ++x)
                    dst[x] |= 0xFF000000u;
        } else {
            for (UINT x = 0; x < w; ++x)
                dst[x] = Unpack16(ReadLE16(row + x * 2), format);
        }
    }
    return true;
}

bool LevelFromArgb(const std::vector<DWORD>& argb, UINT width, UINT height, D3DFORMAT format, PictureLevel& level)
{
    if (!IsSupportedPictureFormat(format) || width == 0 || height == 0 || argb.size() < std::size_t{width} * height)
        return false;
    level.width = width;
    level.height = height;
    level.pitch = PictureLevelPitch(format, width);
    // The rebuilt level has the tight pitch, whatever the pitch of its source was.
    level.bits.resize(static_cast<std::size_t>(PictureLevelBytes(format, width, height)));
    if (IsCompressedPictureFormat(format)) {
        const UINT blockBytes = PictureBlockBytes(format);
        DWORD texels[16];
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                // Texels beyond the edge repeat the last row and column.
                for (UINT i = 0; i < 16; ++i) {
                    // Clamping repeats the edge texels into the block: at width 6, block 1 reads
                    // columns 4, 5, 5, 5. Padding therefore cannot pull in colours that lie
                    // outside the picture.
                    const UINT x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                    texels[i] = argb[std::size_t{y} * width + x];
                }
                EncodeBlock(texels, format,
                            level.bits.data() + std::size_t{by} * level.pitch + std::size_t{bx} * blockBytes);
            }
        }
        return true;
    }
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = level.bits.data() + std::size_t{y} * level.pitch;
        const DWORD* src = argb.data() + std::size_t{y} * width;
        if (PictureTexelBytes(format) == 4) {
            std::memcpy(row, src, std::size_t{width} * 4);
            // The X byte is written as 0xFF whatever the alpha in the array.
            if (format == D3DFMT_X8R8G8B8)
                for (UINT x = 0; x < width; ++x)
                    row[x * 4 + 3] = 0xFF;
        } else {
            for (UINT x = 0; x < width; ++x) {
                const WORD v = Pack16(src[x], format);
                // 16-bit texels are stored little-endian, the order in which ReadLE16 reads them
                // back.
                row[x * 2] = static_cast<BYTE>(v);
                row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
            }
        }
    }
    return true;
}

bool ConvertPicture(DecodedPicture& picture, D3DFORMAT format)
{
    if (!IsSupportedPictureFormat(format) || !IsSupportedPictureFormat(picture.format))
        return false;
    if (format == picture.format)
        return true;
    // Levels are converted into a separate vector, so the picture is unchanged if any level fails.
    // Each level keeps its own size, and a conversion from one DXT format to another is decoded
    // and re-encoded.
    std::vector<PictureLevel> levels(picture.levels.size());
    std::vector<DWORD> argb;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const PictureLevel& level = picture.levels[i];
        if (!LevelToArgb(level, picture.format, argb) || !LevelFromArgb(argb, level.width, level.height, format, levels[i]))
            return false;
    }
    picture.levels = std::move(levels);
    picture.format = format;
    return true;
}

bool GenerateMipLevels(DecodedPicture& picture, UINT count)
{
    if (picture.levels.empty() || !IsSupportedPictureFormat(picture.format))
        return false;
    const UINT full = FullMipChainLength(picture.width, picture.height);
    // A count of 0, or one above the full chain, means the full chain: 6 x 4 gives 6 x 4, 3 x 2
    // and 1 x 1, so 3 levels.
    if (count == 0 || count > full)
        count = full;
    // A count below the number of levels already held truncates the chain.
    if (picture.levels.size() >= count) {
        picture.levels.resize(count);
        return true;
    }
    std::vector<DWORD> argb;
    // New levels continue from the last existing level, so mip levels read from a DDS file are
    // kept. Each new level is resampled from the previous ARGB array rather than from its
    // re-encoded form, so DXT error does not accumulate down the chain.
    if (!LevelToArgb(picture.levels.back(), picture.format, argb))
        return false;
    std::vector<PictureLevel> added;
    UINT w = picture.levels.back().width, h = picture.levels.back().height;
    for (std::size_t i = picture.levels.size(); i < count; ++i) {
        // Halving with a floor of 1 follows the same sequence as FullMipChainLength.
        const UINT nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        argb = Resample(argb, w, h, nw, nh);
        added.emplace_back();
        if (!LevelFromArgb(argb, nw, nh, picture.format, added.back()))
            return false;
        w = nw;
        h = nh;
    }
    // New levels are appended only after all of them were built.
    for (PictureLevel& level : added)
        picture.levels.push_back(std::move(level));
    return true;
}

bool ScalePicture(DecodedPicture& picture, UINT width, UINT height)
{
    // The size limits here are the decoding constants; maxSide is not taken into account.
    if (picture.levels.empty() || !IsSupportedPictureFormat(picture.format) || width == 0 || height == 0 ||
        width > kMaxPictureDimension || height > kMaxPictureDimension ||
        UINT64{width} * height > kMaxPicturePixels)
        return false;
    // Scaling to the same size changes nothing and keeps the mip levels. Any other size replaces
    // the whole chain with one level resampled from level 0.
    if (width == picture.width && height == picture.height)
        return true;
    std::vector<DWORD> argb;
    PictureLevel level;
    if (!LevelToArgb(picture.levels[0], picture.format, argb) ||
        !LevelFromArgb(Resample(argb, picture.width, picture.height, width, height), width, height, picture.format,
                       level))
        return false;
    picture.levels.assign(1, std::move(level));
    picture.width = width;
    picture.height = height;
    return true;
}

bool ApplyColorKey(DecodedPicture& picture, DWORD key)
{
    // After the conversion to A8R8G8B8, the key is compared with the whole DWORD 0xAARRGGBB, alpha
    // included. Pictures without alpha come out with alpha 0xFF, so a key with any other alpha
    // matches none of their texels. Matching texels become 0, a transparent black that later
    // filtering blends into their neighbours.
    if (!ConvertPicture(picture, D3DFMT_A8R8G8B8))
        return false;
    for (PictureLevel& level : picture.levels) {
        for (UINT y = 0; y < level.height; ++y) {
            BYTE* row = level.bits.data() + std::size_t{y} * level.pitch;
            for (UINT x = 0; x < level.width; ++x) {
                DWORD texel;
                std::memcpy(&texel, row + x * 4, 4);
                if (texel == key)
                    std::memset(row + x * 4, 0, 4);
            }
        }
    }
    return true;
}

bool PreparePicture(DecodedPicture& picture, const PictureRequest& request, std::string* error)
{
    constexpr DWORD kDefault = 0xFFFFFFFFu;
    auto fail = [error](const char* reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (picture.levels.empty())
        return fail("no picture");
    // A format of 0 or 0xFFFFFFFF both mean the picture keeps its own format.
    const bool ownFormat = request.format == 0 || request.format == kDefault;
    D3DFORMAT format = ownFormat ? picture.format : request.format;
    if (!IsSupportedPictureFormat(format))
        return fail("unsupported texture format");
    if (request.colorKey != 0) {
        // When the picture keeps its own format, an alpha-less one is raised to A8R8G8B8 so that
        // keyed texels stay transparent after the final conversion. A format the request names
        // explicitly is left as given.
        if (ownFormat && (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
                          format == D3DFMT_X1R5G5B5 || format == D3DFMT_X4R4G4B4))
            format = D3DFMT_A8R8G8B8;
        // Keying comes before scaling and mip generation, so resampling already sees the cleared
        // texels.
        if (!ApplyColorKey(picture, request.colorKey))
            return fail("colour key failed");
    }
    // A width or height of 0 or 0xFFFFFFFF keeps the picture's current side.
    const UINT width = (request.width == 0 || request.width == kDefault) ? picture.width : request.width;
    const UINT height = (request.height == 0 || request.height == kDefault) ? picture.height : request.height;
    if (!ScalePicture(picture, width, height))
        return fail("unsupported texture size");
    // mipLevels of 0 or 0xFFFFFFFF both become 0, which GenerateMipLevels treats as the full
    // chain.
    const UINT levels = request.mipLevels == kDefault ? 0 : request.mipLevels;
    // Mip levels are built in the picture's current format, and the whole chain is then converted
    // at once.
    if (!GenerateMipLevels(picture, levels) || !ConvertPicture(picture, format))
        return fail("texture levels failed");
    return true;
}
