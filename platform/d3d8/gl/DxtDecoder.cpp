/*
 * Decodes DXT1 to DXT5 block data into 0xAARRGGBB texels. DecodeColors turns the 8-byte colour
 * part of a 4x4 block into 16 colours, using a four-entry palette built from two 565 endpoints.
 * DecodeDxt walks the blocks and overlays alpha, as 4-bit explicit values for DXT2/3 or as 3-bit
 * indices into an interpolated ramp for DXT4/5. It then copies only the texels that fall inside
 * the image. DXT2 and DXT4 take the same path as DXT3 and DXT5.
 */
#include "platform/d3d8/gl/DxtDecoder.h"

namespace {

DWORD Expand565(WORD c)
{
    const DWORD r = (c >> 11) & 31;
    const DWORD g = (c >> 5) & 63;
    const DWORD b = c & 31;
    // Rescales each channel to 0..255 with rounding: 31 gives 255, and 16 gives (4080 + 15) / 31 =
    // 132.
    return ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31);
}

DWORD Mix(DWORD a, DWORD b, DWORD wa, DWORD wb, DWORD div)
{
    DWORD out = 0;
    // Only the blue, green and red bytes are blended; the alpha byte stays 0 and callers OR it in.
    for (int shift = 0; shift <= 16; shift += 8) {
        const DWORD ca = (a >> shift) & 0xFF;
        const DWORD cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

WORD Read16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Read32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// The colour part of a block: 4 x 4 RGB values (alpha from `alpha`, or the
// DXT1 transparent rule when `dxt1`).
void DecodeColors(const BYTE* block, bool dxt1, DWORD out[16])
{
    const WORD c0 = Read16(block);
    const WORD c1 = Read16(block + 2);
    DWORD palette[4];
    palette[0] = Expand565(c0) | 0xFF000000u;
    palette[1] = Expand565(c1) | 0xFF000000u;
    // DXT1 blocks with c0 <= c1 use three colours plus transparent black. Every other case,
    // including all non-DXT1 formats, uses four opaque colours.
    if (!dxt1 || c0 > c1) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0; // transparent black
    }
    const DWORD bits = Read32(block + 4);
    // Texel i, counted row by row within the block, takes bits 2i and 2i+1 of the index word.
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3];
}

} // namespace

bool DecodeDxt(D3DFORMAT format, const BYTE* blocks, std::size_t size, UINT pitch, UINT width, UINT height,
               std::vector<DWORD>& texels)
{
    const bool dxt1 = format == D3DFMT_DXT1;
    const bool dxt3 = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
    const bool dxt5 = format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
    if (!dxt1 && !dxt3 && !dxt5)
        return false;
    // DXT1 blocks hold only the 8 colour bytes. The other formats put 8 alpha bytes in front,
    // which is why the colour part is read at block + 8.
    const UINT blockBytes = dxt1 ? 8 : 16;
    const UINT bw = (width + 3) / 4;
    const UINT bh = (height + 3) / 4;
    // Rejects a pitch narrower than one row of blocks, and data too short for every block row, so
    // every block read stays inside `size`. For example, width 10 gives 3 blocks per row, so DXT1
    // needs a pitch of at least 24.
    if (pitch < bw * blockBytes || static_cast<std::size_t>(pitch) * bh > size)
        return false;
    texels.assign(static_cast<std::size_t>(width) * height, 0);
    for (UINT by = 0; by < bh; ++by) {
        for (UINT bx = 0; bx < bw; ++bx) {
            const BYTE* block = blocks + static_cast<std::size_t>(by) * pitch + static_cast<std::size_t>(bx) * blockBytes;
            DWORD colors[16];
            DecodeColors(dxt1 ? block : block + 8, dxt1, colors);
            if (dxt3) {
                for (int i = 0; i < 16; ++i) {
                    // Each byte holds two alphas, low nibble first. Multiplying by 17 stretches
                    // 0..15 to 0..255.
                    const DWORD a = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
                    colors[i] = (colors[i] & 0x00FFFFFFu) | ((a * 17) << 24);
                }
            } else if (dxt5) {
                DWORD alpha[8];
                alpha[0] = block[0];
                alpha[1] = block[1];
                // Two ramp modes. When alpha0 > alpha1 there are six interpolated steps, so 255
                // and 0 give alpha2 = (6 * 255) / 7 = 218. Otherwise there are four steps plus
                // fixed 0 and 255.
                if (alpha[0] > alpha[1]) {
                    for (DWORD i = 1; i < 7; ++i)
                        alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
                } else {
                    for (DWORD i = 1; i < 5; ++i)
                        alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
                    alpha[6] = 0;
                    alpha[7] = 255;
                }
                // The 48 index bits are gathered into one integer, because 3-bit indices cross
                // byte boundaries.
                std::uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                    bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i)
                    colors[i] = (colors[i] & 0x00FFFFFFu) | (alpha[(bits >> (3 * i)) & 7] << 24);
            }
            // Blocks on the right and bottom edges of an image whose sides are not multiples of 4
            // are clipped here.
            for (UINT y = 0; y < 4; ++y) {
                const UINT ty = by * 4 + y;
                if (ty >= height)
                    break;
                for (UINT x = 0; x < 4; ++x) {
                    const UINT tx = bx * 4 + x;
                    if (tx < width)
                        texels[static_cast<std::size_t>(ty) * width + tx] = colors[y * 4 + x];
                }
            }
        }
    }
    return true;
}
