// BMP: 1/4/8-bit palette, 16-bit (5-5-5 or bit fields), 24-bit and 32-bit
// (plain or bit fields), bottom-up or top-down, uncompressed. Run-length
// compressed bitmaps are refused. 32-bit pictures get alpha only from an
// alpha mask in a bit-field header.
#include "platform/d3dx8/image/PictureReaders.h"

#include <cstring>

namespace {

// The file header is 14 bytes; the pixel-data offset sits at its byte 10, and the info header
// starts right after it.
constexpr std::size_t kFileHeaderBytes = 14;
constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiBitfields = 3;
constexpr DWORD kBiAlphaBitfields = 6;


} // namespace

bool ReadBmpPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide)
{
    // Twelve bytes cover the smallest info header; longer headers are checked against infoBytes
    // below.
    if (size < kFileHeaderBytes + 12) {
        error = "BMP header truncated";
        return false;
    }
    const DWORD dataOffset = ReadLE32(data + 10);
    const BYTE* info = data + kFileHeaderBytes;
    const DWORD infoBytes = ReadLE32(info);
    // With infoBytes inside the file, every field read from a 12-byte or 40-byte-and-up header
    // lies within the data.
    if (infoBytes > size - kFileHeaderBytes) {
        error = "BMP header truncated";
        return false;
    }

    INT64 width = 0, height = 0;
    UINT bits = 0;
    DWORD compression = kBiRgb;
    DWORD coloursUsed = 0;
    std::size_t paletteEntryBytes = 4;
    DWORD masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // The 12-byte header stores 16-bit sizes and 3-byte palette entries.
    if (infoBytes == 12) {
        width = ReadLE16(info + 4);
        height = ReadLE16(info + 6);
        if (ReadLE16(info + 8) != 1) {
            error = "BMP with several planes";
            return false;
        }
        bits = ReadLE16(info + 10);
        paletteEntryBytes = 3;
    } else if (infoBytes >= 40 && infoBytes <= 1024) {
        // Sizes go through LONG so that a negative height marks a top-down picture.
        width = static_cast<LONG>(ReadLE32(info + 4));
        height = static_cast<LONG>(ReadLE32(info + 8));
        if (ReadLE16(info + 12) != 1) {
            error = "BMP with several planes";
            return false;
        }
        bits = ReadLE16(info + 14);
        compression = ReadLE32(info + 16);
        coloursUsed = ReadLE32(info + 32);
        if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
            // The masks follow a 40-byte header, or are part of a longer one.
            const std::size_t maskCount = (compression == kBiAlphaBitfields || infoBytes >= 56) ? 4 : 3;
            const std::size_t maskPos = kFileHeaderBytes + 40;
            if (maskPos + maskCount * 4 > size) {
                error = "BMP header truncated";
                return false;
            }
            for (std::size_t i = 0; i < maskCount; ++i)
                masks[i] = ReadLE32(data + maskPos + i * 4);
        }
    } else {
        error = "unsupported BMP header";
        return false;
    }

    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || !CheckPictureSize(static_cast<UINT64>(width), static_cast<UINT64>(height), maxSide, error)) {
        if (width <= 0)
            error = "BMP has no texels";
        return false;
    }
    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    if (!paletted && bits != 16 && bits != 24 && bits != 32) {
        error = "unsupported BMP depth";
        return false;
    }
    const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (compression != kBiRgb && !(bitfields && (bits == 16 || bits == 32))) {
        error = "unsupported BMP compression";
        return false;
    }
    // Without bit fields, 16-bit pixels use 5-5-5 masks and 24- or 32-bit pixels 8-8-8; no alpha
    // mask is set, so such pictures decode as opaque.
    if (!bitfields) {
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits == 32 || bits == 24) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    }

    // The palette follows the headers (and the masks of a 40-byte bit-field header).
    std::vector<DWORD> palette;
    if (paletted) {
        const DWORD most = 1u << bits;
        // A colours-used count of 0 means the full 2^bits palette; a longer one is refused.
        const DWORD count = coloursUsed == 0 ? most : coloursUsed;
        if (count > most) {
            error = "BMP palette too long";
            return false;
        }
        const std::size_t palettePos = kFileHeaderBytes + infoBytes;
        if (palettePos > size || std::size_t{count} * paletteEntryBytes > size - palettePos) {
            error = "BMP palette truncated";
            return false;
        }
        palette.resize(count);
        for (DWORD i = 0; i < count; ++i) {
            const BYTE* e = data + palettePos + i * paletteEntryBytes;
            palette[i] = 0xFF000000u | (DWORD{e[2]} << 16) | (DWORD{e[1]} << 8) | e[0];
        }
    }

    const UINT w = static_cast<UINT>(width), hgt = static_cast<UINT>(height);
    // Rows are padded to 4 bytes: 5 texels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes, while
    // the last row needs only (120 + 7) / 8 = 15.
    const UINT64 rowBytes = ((UINT64{w} * bits + 31) / 32) * 4;
    // The last row need not be padded.
    const UINT64 imageBytes = rowBytes * (hgt - 1) + (UINT64{w} * bits + 7) / 8;
    if (dataOffset > size || imageBytes > size - dataOffset) {
        error = "BMP data truncated";
        return false;
    }

    const bool alpha = bits == 32 && bitfields && masks[3] != 0;
    // The source format is only reported; the decoded texels are always 32-bit, A8R8G8B8 with an
    // alpha mask and X8R8G8B8 otherwise. A green mask of 0x07E0 marks 5-6-5.
    const D3DFORMAT source = paletted ? D3DFMT_P8
                         : bits == 16 ? (masks[1] == 0x07E0 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5)
                         : bits == 24 ? D3DFMT_R8G8B8
                                      : (alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
    StartPicture(out, w, hgt, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, source,
                 PictureFileFormat::Bmp);
    PictureLevel& level = out.levels[0];
    const DWORD alphaMask = alpha ? masks[3] : 0;

    for (UINT row = 0; row < hgt; ++row) {
        const BYTE* src = data + dataOffset + row * rowBytes;
        // Stored rows run bottom-up unless the height was negative.
        const UINT y = topDown ? row : hgt - 1 - row;
        BYTE* dst = level.bits.data() + std::size_t{y} * level.pitch;
        for (UINT x = 0; x < w; ++x, dst += 4) {
            DWORD colour;
            if (paletted) {
                const UINT bitPos = x * bits;
                // The leftmost texel sits in a byte's high bits: at 4 bits, x = 2 shifts by 4 and
                // x = 3 by 0, both within byte 1.
                const UINT index = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                // An index beyond a short palette fails the whole decode.
                if (index >= palette.size()) {
                    error = "BMP colour index outside the palette";
                    return false;
                }
                colour = palette[index];
            } else if (bits == 24) {
                const BYTE* p = src + x * 3;
                colour = 0xFF000000u | (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0];
            } else {
                const DWORD v = bits == 16 ? ReadLE16(src + x * 2) : ReadLE32(src + x * 4);
                // Each mask's field goes into its byte of an A8R8G8B8 word; alpha uses alphaMask,
                // which is 0 unless the picture has alpha, and passes 0xFF where the colour fields
                // pass 0.
                colour = (ExpandMaskedField(v, alphaMask, 0xFF) << 24) | (ExpandMaskedField(v, masks[0], 0) << 16) |
                         (ExpandMaskedField(v, masks[1], 0) << 8) | ExpandMaskedField(v, masks[2], 0);
            }
            std::memcpy(dst, &colour, 4);
        }
    }
    return true;
}
