// TGA: true-colour (15/16/24/32-bit), colour-mapped (8/16-bit indices into a
// 15/16/24/32-bit map) and grey (8-bit, or 16-bit grey + alpha), raw or RLE,
// any origin corner. The TGA 2.0 footer is never looked for: the data may be
// followed by anything.
#include "platform/d3dx8/image/PictureReaders.h"

#include <cstring>

namespace {

// Size of the fixed header; the image ID (idLength bytes) follows it, then the colour map, then
// the texel data.
constexpr std::size_t kHeaderBytes = 18;

// Header fields in file order, as ParseHeader takes them from fixed little-endian offsets; bytes 8
// to 11 are not read.
struct TgaHeader {
    BYTE idLength;
    BYTE colorMapType;
    BYTE imageType;
    WORD mapFirst;
    WORD mapLength;
    BYTE mapEntryBits;
    WORD width;
    WORD height;
    BYTE pixelBits;
    BYTE descriptor;

    BYTE baseType() const { return imageType & 7; }  // 1 mapped, 2 true colour, 3 grey
    bool rle() const { return (imageType & 8) != 0; }
    // The low four descriptor bits give the alpha bits per texel; bits 4 and 5 give the origin
    // corner, and bits 6 and 7 must be zero.
    UINT alphaBits() const { return descriptor & 15; }
};

// The caller must have checked that at least kHeaderBytes of data are present.
TgaHeader ParseHeader(const BYTE* d)
{
    return TgaHeader{d[0], d[1], d[2], ReadLE16(d + 3), ReadLE16(d + 5), d[7], ReadLE16(d + 12),
                     ReadLE16(d + 14), d[16], d[17]};
}

bool ValidHeader(const TgaHeader& h)
{
    // Only map types 0 and 1 and the three base types, each raw or RLE (9, 10, 11), are accepted.
    if (h.colorMapType > 1 || (h.descriptor & 0xC0) != 0)
        return false;
    if (h.imageType != 1 && h.imageType != 2 && h.imageType != 3 && h.imageType != 9 && h.imageType != 10 &&
        h.imageType != 11)
        return false;
    if (h.colorMapType == 1 && h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 &&
        h.mapEntryBits != 32)
        return false;
    switch (h.baseType()) {
    case 1:
        // A mapped picture needs a non-empty map; its indices are 8 or 16 bits wide.
        return h.colorMapType == 1 && h.mapLength > 0 && (h.pixelBits == 8 || h.pixelBits == 16);
    case 2:
        return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
    default:
        // Only grey reaches here, since the type check above leaves base types 1, 2 and 3: 8-bit
        // grey, or 16-bit grey plus alpha.
        return h.pixelBits == 8 || h.pixelBits == 16;
    }
}

// One stored colour (a texel or a map entry) as 0xAARRGGBB.
DWORD ColourOf(const BYTE* p, UINT bits, bool grey)
{
    if (grey) {
        const DWORD g = p[0];
        // For 16-bit grey the second byte is the alpha.
        const DWORD a = bits == 16 ? p[1] : 0xFF;
        return (a << 24) | (g << 16) | (g << 8) | g;
    }
    switch (bits) {
    case 15:
    case 16: {
        // Five bits per channel, widened by bit replication: 31 gives (31 << 3) | (31 >> 2) = 248
        // | 7 = 255. Bit 15 is the alpha bit.
        const WORD v = ReadLE16(p);
        DWORD r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 3) | (g >> 2);
        b = (b << 3) | (b >> 2);
        const DWORD a = (v & 0x8000) ? 0xFF : 0;
        return (a << 24) | (r << 16) | (g << 8) | b;
    }
    case 24:
        // 24-bit texels are stored B, G, R and always come out opaque.
        return 0xFF000000u | (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0];
    default:
        // 32-bit texels are stored B, G, R, A, so a little-endian read gives 0xAARRGGBB directly.
        return ReadLE32(p);
    }
}

} // namespace

bool LooksLikeTga(const BYTE* data, std::size_t size)
{
    // TGA has no signature, so detection rests on the header passing ValidHeader and a non-zero
    // size.
    if (size < kHeaderBytes)
        return false;
    const TgaHeader h = ParseHeader(data);
    return ValidHeader(h) && h.width > 0 && h.height > 0;
}

bool ReadTgaPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide)
{
    if (size < kHeaderBytes) {
        error = "TGA header truncated";
        return false;
    }
    const TgaHeader h = ParseHeader(data);
    if (!ValidHeader(h)) {
        error = "unsupported TGA";
        return false;
    }
    if (!CheckPictureSize(h.width, h.height, maxSide, error))
        return false;

    std::size_t pos = kHeaderBytes + h.idLength;
    const bool mapped = h.baseType() == 1;
    const bool grey = h.baseType() == 3;

    // The colour map, as 0xAARRGGBB; a map that an unmapped picture carries is skipped.
    std::vector<DWORD> map;
    if (h.colorMapType == 1) {
        const std::size_t entryBytes = (h.mapEntryBits + 7) / 8;
        const std::size_t mapBytes = entryBytes * h.mapLength;
        // The pos check comes first, because idLength alone can point past the data.
        if (pos > size || mapBytes > size - pos) {
            error = "TGA colour map truncated";
            return false;
        }
        if (mapped) {
            map.resize(h.mapLength);
            for (std::size_t i = 0; i < map.size(); ++i)
                map[i] = ColourOf(data + pos + i * entryBytes, h.mapEntryBits, false);
        }
        pos += mapBytes;
    }
    if (pos > size) {
        error = "TGA data truncated";
        return false;
    }

    // Alpha counts only where the header declares alpha bits and the texels carry them.
    const UINT colourBits = mapped ? h.mapEntryBits : h.pixelBits;
    bool alpha = false;
    D3DFORMAT source = D3DFMT_X8R8G8B8;
    if (grey) {
        // Grey keeps alpha only for 16-bit texels with declared alpha bits.
        alpha = h.pixelBits == 16 && h.alphaBits() > 0;
        source = h.pixelBits == 16 ? D3DFMT_A8L8 : D3DFMT_L8;
    } else {
        // 15- and 24-bit colours never carry alpha; for a mapped picture, the map entry width
        // decides.
        if (colourBits == 32)
            alpha = h.alphaBits() > 0;
        else if (colourBits == 16)
            alpha = h.alphaBits() > 0;
        // source records how the file stored the texels; the decoded level is always 32-bit,
        // A8R8G8B8 or X8R8G8B8.
        source = mapped ? D3DFMT_P8
                 : colourBits == 32 ? (alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                 : colourBits == 24 ? D3DFMT_R8G8B8
                                    : (alpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5);
    }
    // Without alpha, every texel is forced opaque, so a clear bit 15 or an unused fourth byte does
    // not make it transparent.
    const DWORD alphaOr = alpha ? 0 : 0xFF000000u;

    const UINT width = h.width, height = h.height;
    const std::size_t pixelBytes = (h.pixelBits + 7) / 8;
    const UINT64 pixels = UINT64{width} * height;
    const std::size_t left = size - pos;
    // Each RLE packet holds at most 128 texels, so short data is refused before allocating.
    const UINT64 needed = h.rle() ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (needed > left) {
        error = "TGA data truncated";
        return false;
    }

    StartPicture(out, width, height, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, source,
                 PictureFileFormat::Tga);
    PictureLevel& level = out.levels[0];
    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;

    // Converts one stored texel; false for a map index outside the map.
    auto texel = [&](const BYTE* p, DWORD& colour) {
        if (mapped) {
            const UINT index = pixelBytes == 2 ? ReadLE16(p) : p[0];
            // Indices count from mapFirst: with mapFirst 16 and 240 entries, index 15 is refused
            // and 255 reads map[239].
            if (index < h.mapFirst || index - h.mapFirst >= map.size())
                return false;
            colour = map[index - h.mapFirst] | alphaOr;
        } else {
            colour = ColourOf(p, h.pixelBits, grey) | alphaOr;
        }
        return true;
    };
    // Texels arrive in file order; i counts them.
    auto store = [&](UINT64 i, DWORD colour) {
        // Maps the file-order count to a position; without bit 5 the origin is the bottom-left, so
        // rows are stored upwards.
        UINT x = static_cast<UINT>(i % width);
        UINT y = static_cast<UINT>(i / width);
        if (rightToLeft)
            x = width - 1 - x;
        if (!topDown)
            y = height - 1 - y;
        BYTE* dst = level.bits.data() + std::size_t{y} * level.pitch + std::size_t{x} * 4;
        std::memcpy(dst, &colour, 4);
    };

    const BYTE* p = data + pos;
    const BYTE* end = data + size;
    if (!h.rle()) {
        // The file's B, G, R(, A) byte order already matches the level's layout, so rows are
        // copied directly; the length check above covers width x height x pixelBytes bytes.
        if (!mapped && !grey && !rightToLeft && (h.pixelBits == 24 || h.pixelBits == 32)) {
            // Common case: whole rows.
            for (UINT row = 0; row < height; ++row) {
                const UINT y = topDown ? row : height - 1 - row;
                BYTE* dst = level.bits.data() + std::size_t{y} * level.pitch;
                if (h.pixelBits == 32) {
                    std::memcpy(dst, p, std::size_t{width} * 4);
                    // The fourth byte is overwritten so that X8R8G8B8 texels read as opaque.
                    if (!alpha)
                        for (UINT x = 0; x < width; ++x)
                            dst[x * 4 + 3] = 0xFF;
                    p += std::size_t{width} * 4;
                } else {
                    for (UINT x = 0; x < width; ++x, p += 3, dst += 4) {
                        dst[0] = p[0];
                        dst[1] = p[1];
                        dst[2] = p[2];
                        dst[3] = 0xFF;
                    }
                }
            }
            return true;
        }
        for (UINT64 i = 0; i < pixels; ++i, p += pixelBytes) {
            DWORD colour;
            if (!texel(p, colour)) {
                error = "TGA colour index outside the map";
                return false;
            }
            store(i, colour);
        }
        return true;
    }

    // RLE: packets may run on from one row into the next, never past the picture.
    UINT64 i = 0;
    while (i < pixels) {
        // Each packet begins with a header byte, so an exhausted input before all texels is an
        // error.
        if (p >= end) {
            error = "TGA data truncated";
            return false;
        }
        const BYTE packet = *p++;
        // The low seven bits hold count - 1, giving 1 to 128 texels per packet.
        const UINT count = (packet & 0x7F) + 1u;
        // A packet that would write beyond width x height texels is refused, not clipped.
        if (count > pixels - i) {
            error = "TGA run past the end of the picture";
            return false;
        }
        const bool run = (packet & 0x80) != 0;
        // A run packet stores one texel repeated count times; a raw packet stores count texels.
        const std::size_t bytes = run ? pixelBytes : pixelBytes * count;
        if (bytes > static_cast<std::size_t>(end - p)) {
            error = "TGA data truncated";
            return false;
        }
        // A run's single texel is converted once and its index checked once, then written count
        // times.
        if (run) {
            DWORD colour;
            if (!texel(p, colour)) {
                error = "TGA colour index outside the map";
                return false;
            }
            for (UINT k = 0; k < count; ++k)
                store(i++, colour);
            p += pixelBytes;
        } else {
            for (UINT k = 0; k < count; ++k, p += pixelBytes) {
                DWORD colour;
                if (!texel(p, colour)) {
                    error = "TGA colour index outside the map";
                    return false;
                }
                store(i++, colour);
            }
        }
    }
    return true;
}
