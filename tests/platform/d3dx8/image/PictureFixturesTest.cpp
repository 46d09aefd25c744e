// Pictures made here in every layout the readers accept, with known texels,
// and hostile variants that must fail cleanly.
#include "PictureTestSupport.h"

#include "platform/d3dx8/image/PictureDecoder.h"
#include "support/TextureTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstring>
#include <functional>

namespace picture_fixtures_test {

using namespace picture_test;
using texture_test::Put16;
using texture_test::Put32;

namespace {

void Append(std::vector<BYTE>& v, const std::vector<BYTE>& more) { v.insert(v.end(), more.begin(), more.end()); }

// Widens a 5-bit channel to 8 bits by copying its top bits into the low bits, so 31 gives 248 | 7
// = 255 and 16 gives 128 | 4 = 132.
DWORD Rep5(DWORD v) { return (v << 3) | (v >> 2); }
WORD ReadLE16Test(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadBE32Test(const BYTE* p) { return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | p[3]; }

// ---- TGA ----

struct TgaSpec {
    // Holds the header values that MakeTga writes; the colour-map-type byte is set from whether
    // map is empty.
    TgaSpec(BYTE type, BYTE bits, BYTE desc, BYTE id = 0) : imageType(type), pixelBits(bits), descriptor(desc), idLength(id) {}
    BYTE imageType;
    BYTE pixelBits;
    BYTE descriptor;
    BYTE idLength = 0;
    std::vector<BYTE> map;  // colour map bytes (entries of mapBits)
    BYTE mapBits = 0;
    // Index that the first map entry answers to; stored indices are offset by this value.
    WORD mapFirst = 0;
    WORD mapLength = 0;
};

// texels: stored bytes of each texel, top-left first, row by row.
std::vector<BYTE> MakeTga(const TgaSpec& layout, UINT w, UINT h, const std::vector<std::vector<BYTE>>& texels)
{
    // Fixed 18-byte header: id length at 0, map type at 1, image type at 2, map first and length
    // at 3 and 5, entry bits at 7, width and height at 12 and 14, depth at 16, descriptor at 17.
    // The origin bytes 8..11 stay zero.
    std::vector<BYTE> file(18, 0);
    file[0] = layout.idLength;
    file[1] = layout.map.empty() ? 0 : 1;
    file[2] = layout.imageType;
    Put16(file, 3, layout.mapFirst);
    Put16(file, 5, layout.mapLength);
    file[7] = layout.mapBits;
    Put16(file, 12, w);
    Put16(file, 14, h);
    file[16] = layout.pixelBits;
    file[17] = layout.descriptor;
    // The id field is filler bytes, so a reader must skip idLength bytes before the map and
    // texels.
    file.resize(file.size() + layout.idLength, 'i');
    Append(file, layout.map);
    // File order follows the origin corner.
    std::vector<std::vector<BYTE>> order;
    for (UINT row = 0; row < h; ++row)
        for (UINT col = 0; col < w; ++col) {
            // Descriptor bit 0x20 means the first stored row is the top; without it the file
            // starts at row h - 1.
            const UINT y = (layout.descriptor & 0x20) ? row : h - 1 - row;
            // Descriptor bit 0x10 stores each row right to left.
            const UINT x = (layout.descriptor & 0x10) ? w - 1 - col : col;
            order.push_back(texels[y * w + x]);
        }
    // Image types with bit 8 set (9, 10, 11) are run-length coded; the rest store texels one after
    // another.
    if (!(layout.imageType & 8)) {
        for (const auto& t : order)
            Append(file, t);
        return file;
    }
    // RLE over the whole stream, so packets run on across rows.
    std::size_t i = 0;
    // A header byte with the top bit set is a run of (low 7 bits + 1) copies of one texel;
    // otherwise it announces that many literal texels. Both kinds are capped at 128.
    while (i < order.size()) {
        std::size_t run = 1;
        while (i + run < order.size() && run < 128 && order[i + run] == order[i])
            ++run;
        if (run > 1) {
            file.push_back(static_cast<BYTE>(0x80 | (run - 1)));
            Append(file, order[i]);
            i += run;
        } else {
            std::size_t raw = 1;
            // A literal packet grows while each texel differs from the one before it, and stops
            // when the next texel repeats the last one taken.
            while (i + raw < order.size() && raw < 128 && order[i + raw] != order[i + raw - 1])
                ++raw;
            file.push_back(static_cast<BYTE>(raw - 1));
            for (std::size_t k = 0; k < raw; ++k)
                Append(file, order[i + k]);
            i += raw;
        }
    }
    return file;
}

// Five columns make texels 3..6 straddle the end of row 0, so the repeated texels cross a row
// boundary.
constexpr UINT kW = 5, kH = 3;

// A 5 x 3 picture with a horizontal run across a row end (texels 3..6 equal).
std::vector<DWORD> TestColours(bool alpha)
{
    std::vector<DWORD> c;
    for (UINT i = 0; i < kW * kH; ++i) {
        const UINT k = (i >= 3 && i <= 6) ? 3 : i;
        const DWORD a = alpha ? (k % 3 == 0 ? 0xFF : k * 16) : 0xFF;
        c.push_back((a << 24) | ((k * 17) << 16) | ((255 - k * 13) << 8) | (k * 5 + 1));
    }
    return c;
}

struct TgaCase {
    const char* what;
    TgaSpec layout;
    // Maps a source colour to the bytes MakeTga stores for it.
    std::function<std::vector<BYTE>(DWORD)> store;  // expected colour -> stored bytes
    bool alpha;
    // Maps the same colour to the texel the decoder must return, after any precision or alpha the
    // format loses.
    std::function<DWORD(DWORD)> expect;              // colour -> decoded texel
};

// Stores the bytes low to high, which is blue, green, red.
std::vector<BYTE> Bgr(DWORD c) { return {BYTE(c), BYTE(c >> 8), BYTE(c >> 16)}; }
std::vector<BYTE> Bgra(DWORD c) { return {BYTE(c), BYTE(c >> 8), BYTE(c >> 16), BYTE(c >> 24)}; }
WORD To1555(DWORD c)
{
    // Keeps the top 5 bits of each colour channel and only the top bit of alpha, so alpha 0x10
    // becomes 0 and 0xFF becomes 1.
    return static_cast<WORD>(((c >> 31) << 15) | (((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31));
}
DWORD From1555(WORD v, bool alpha)
{
    // When alpha is honoured, a clear top bit gives alpha 0; otherwise the texel is opaque.
    return ((alpha && !(v & 0x8000)) ? 0 : 0xFF000000u) | (Rep5((v >> 10) & 31) << 16) | (Rep5((v >> 5) & 31) << 8) |
           Rep5(v & 31);
}
// Uses the green byte as the grey sample.
BYTE Grey(DWORD c) { return static_cast<BYTE>(c >> 8); }
DWORD GreyTexel(BYTE g, BYTE a) { return (DWORD{a} << 24) | (DWORD{g} << 16) | (DWORD{g} << 8) | g; }

} // namespace

TEST(PictureFixtures, TgaLayouts)
{
    // Layouts without alpha must decode opaque, whatever alpha the source colour had.
    const auto opaque = [](DWORD c) { return c | 0xFF000000u; };
    const auto same = [](DWORD c) { return c; };
    // Arguments are image type (2 true colour, 3 grey, 10 and 11 their run-length forms), depth,
    // descriptor and optional id length. Descriptor low bits give the alpha bit count, so 0x28 is
    // top-down with 8 alpha bits. A 32-bit file with 0 alpha bits is expected to decode opaque.
    std::vector<TgaCase> cases = {
        {"24-bit bottom-up", {2, 24, 0x00}, Bgr, false, opaque},
        {"24-bit top-down with id", {2, 24, 0x20, 7}, Bgr, false, opaque},
        {"32-bit alpha top-down", {2, 32, 0x28}, Bgra, true, same},
        {"32-bit alpha right-to-left", {2, 32, 0x18}, Bgra, true, same},
        {"32-bit without alpha bits", {2, 32, 0x00}, Bgra, false, opaque},
        {"16-bit with alpha bit", {2, 16, 0x01},
         [](DWORD c) { const WORD v = To1555(c); return std::vector<BYTE>{BYTE(v), BYTE(v >> 8)}; }, true,
         [](DWORD c) { return From1555(To1555(c), true); }},
        {"16-bit without alpha bit", {2, 16, 0x00},
         [](DWORD c) { const WORD v = To1555(c); return std::vector<BYTE>{BYTE(v), BYTE(v >> 8)}; }, false,
         [](DWORD c) { return From1555(To1555(c), false); }},
        {"15-bit", {2, 15, 0x20},
         [](DWORD c) { const WORD v = To1555(c) & 0x7FFF; return std::vector<BYTE>{BYTE(v), BYTE(v >> 8)}; }, false,
         [](DWORD c) { return From1555(To1555(c), false); }},
        {"grey 8-bit", {3, 8, 0x00}, [](DWORD c) { return std::vector<BYTE>{Grey(c)}; }, false,
         [](DWORD c) { return GreyTexel(Grey(c), 0xFF); }},
        {"grey 16-bit with alpha", {3, 16, 0x28}, [](DWORD c) { return std::vector<BYTE>{Grey(c), BYTE(c >> 24)}; },
         true, [](DWORD c) { return GreyTexel(Grey(c), BYTE(c >> 24)); }},
        {"RLE 24-bit", {10, 24, 0x00}, Bgr, false, opaque},
        {"RLE 32-bit alpha top-down", {10, 32, 0x28}, Bgra, true, same},
        {"RLE grey", {11, 8, 0x20}, [](DWORD c) { return std::vector<BYTE>{Grey(c)}; }, false,
         [](DWORD c) { return GreyTexel(Grey(c), 0xFF); }},
    };
    // Colour-mapped: the stored byte is the index; the map starts at entry 2.
    const std::vector<DWORD> colours = TestColours(true);
    // Types 1 and 9 are raw and run-length colour-mapped, each with one index byte per texel.
    TgaSpec mapped24{1, 8, 0x00};
    TgaSpec mapped32{9, 8, 0x28};
    for (TgaSpec* layout : {&mapped24, &mapped32}) {
        const bool with32 = layout == &mapped32;
        // The 24-bit map drops alpha and the 32-bit map keeps it, which is why the two cases
        // differ in alpha.
        layout->mapBits = with32 ? 32 : 24;
        // With mapFirst 2, stored index 2 selects the first entry; indexOf adds 2 to match.
        layout->mapFirst = 2;
        layout->mapLength = static_cast<WORD>(colours.size());
        for (DWORD c : colours)
            Append(layout->map, with32 ? Bgra(c) : Bgr(c));
    }
    // Uses the first matching colour, so texels 3..6 all store index 5 and still give the right
    // colour.
    auto indexOf = [colours](DWORD c) {
        return std::vector<BYTE>{BYTE(2 + (std::find(colours.begin(), colours.end(), c) - colours.begin()))};
    };
    cases.push_back({"colour-mapped 24-bit map", mapped24, indexOf, false, opaque});
    cases.push_back({"RLE colour-mapped 32-bit map", mapped32, indexOf, true, same});
    // A true-colour picture may carry a map that is not used.
    TgaSpec unusedMap{2, 24, 0x00};
    unusedMap.map = {1, 2, 3, 4, 5, 6};
    unusedMap.mapBits = 24;
    unusedMap.mapLength = 2;
    cases.push_back({"24-bit with unused map", unusedMap, Bgr, false, opaque});

    for (const TgaCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The source always carries alpha; each case's expect decides what survives.
        const std::vector<DWORD> source = TestColours(true);
        std::vector<std::vector<BYTE>> stored;
        std::vector<DWORD> expected;
        for (DWORD colour : source) {
            stored.push_back(c.store(colour));
            expected.push_back(c.expect(colour));
        }
        const std::vector<BYTE> file = MakeTga(c.layout, kW, kH, stored);
        DecodedPicture picture;
        std::string error;
        // ASSERT returns from the whole test, so one failing case stops the cases after it.
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.fileFormat, PictureFileFormat::Tga);
        EXPECT_EQ(picture.format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        // Expected texels are in source order, top-left first, so the decoder must undo every
        // origin corner and row direction.
        EXPECT_EQ(Texels(picture), expected);
    }
}

TEST(PictureFixtures, TgaHostile)
{
    const std::vector<DWORD> colours = TestColours(false);
    std::vector<std::vector<BYTE>> stored;
    for (DWORD c : colours)
        stored.push_back(Bgr(c));
    // Bottom-up 24-bit run-length file with no id or map, so its first packet header is byte 18.
    const std::vector<BYTE> rle = MakeTga({10, 24, 0}, kW, kH, stored);

    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"huge size, little data", [](std::vector<BYTE>& f) { Put16(f, 12, 65535); Put16(f, 14, 65535); }},
        {"run past the end", [](std::vector<BYTE>& f) { f[18] = 0xFF; }},  // 128 texels of 15
        {"packet data missing", [](std::vector<BYTE>& f) { f.resize(f.size() - 2); }},
        {"id field past the end", [](std::vector<BYTE>& f) { f[0] = 255; }},
    };
    // Damages: a 65535 x 65535 size with 15 texels of data; a first header of 0xFF asking for 128
    // copies; the last two bytes dropped; an id length of 255 running past the file. Each must
    // fail with a message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> file = rle;
        c.damage(file);
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
        EXPECT_FALSE(error.empty());
    }

    // Indices outside the map (below its first entry, or past its end).
    TgaSpec layout{1, 8, 0x20};
    // A map of two entries answering to indices 4 and 5; no other index is valid.
    layout.mapBits = 24;
    layout.mapFirst = 4;
    layout.mapLength = 2;
    layout.map = {1, 2, 3, 4, 5, 6};
    // 3 is just below the first entry, 6 is one past the last, and 255 is far past it.
    for (BYTE bad : {BYTE(3), BYTE(6), BYTE(255)}) {
        // Every texel uses the valid index 4 except texel 7, in the middle row.
        std::vector<std::vector<BYTE>> indices(kW * kH, std::vector<BYTE>{4});
        indices[7] = {bad};
        // Both the raw (1) and run-length (9) colour-mapped types must refuse the index.
        for (BYTE type : {BYTE(1), BYTE(9)}) {
            layout.imageType = type;
            const std::vector<BYTE> file = MakeTga(layout, kW, kH, indices);
            DecodedPicture picture;
            std::string error;
            EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error)) << int(bad);
            EXPECT_NE(error.find("map"), std::string::npos) << error;
        }
    }

    // Headers no TGA has are not taken for one.
    for (auto damage : {std::function<void(std::vector<BYTE>&)>([](auto& f) { f[2] = 4; }),
                        std::function<void(std::vector<BYTE>&)>([](auto& f) { f[1] = 2; }),
                        std::function<void(std::vector<BYTE>&)>([](auto& f) { f[16] = 7; }),
                        std::function<void(std::vector<BYTE>&)>([](auto& f) { Put16(f, 12, 0); })}) {
        // Damages: image type 4, colour map type 2, depth 7 and width 0. None of these header
        // values is accepted as a TGA.
        std::vector<BYTE> file = rle;
        damage(file);
        PictureFileFormat format;
        EXPECT_FALSE(DetectPictureFileFormat(file.data(), file.size(), format));
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
        // The exact generic message shows that no format-specific reader took the file.
        EXPECT_EQ(error, "unknown picture format");
    }
}

// ---- BMP ----

namespace {

struct BmpSpec {
    // 40 is the common info header, 12 the core header and 108 the one with an alpha mask.
    DWORD headerBytes = 40;
    WORD bits = 24;
    // 0 stores plain texels; 3 reads channels through masks.
    DWORD compression = 0;
    bool topDown = false;
    std::vector<DWORD> palette;  // 0x00RRGGBB
    DWORD coloursUsed = 0;
    // Red, green, blue and alpha masks, written only when compression is 3.
    DWORD masks[4] = {0, 0, 0, 0};
};

// rows: the stored bytes of each row, top row first, unpadded.
std::vector<BYTE> MakeBmp(const BmpSpec& layout, UINT w, UINT h, const std::vector<std::vector<BYTE>>& rows)
{
    // A 14-byte file header starting with "BM", then the info header of headerBytes; the size at
    // 14 tells readers which header follows.
    std::vector<BYTE> file(14 + layout.headerBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 14, layout.headerBytes);
    // The core header has 16-bit width, height, planes and depth, and no compression or colour
    // count.
    if (layout.headerBytes == 12) {
        Put16(file, 18, w);
        Put16(file, 20, h);
        Put16(file, 22, 1);
        Put16(file, 24, layout.bits);
    } else {
        Put32(file, 18, w);
        // A negative height marks rows stored top row first.
        Put32(file, 22, layout.topDown ? static_cast<DWORD>(-static_cast<LONG>(h)) : h);
        Put16(file, 26, 1);
        Put16(file, 28, layout.bits);
        Put32(file, 30, layout.compression);
        // Offset 46 holds the number of palette entries used.
        Put32(file, 46, layout.coloursUsed);
        if (layout.compression == 3) {
            // Headers of 56 bytes or more hold four masks inside the header at 54. The 40-byte
            // header gets three masks appended after it, so the file grows by 12 bytes.
            const int count = layout.headerBytes >= 56 ? 4 : 3;
            if (layout.headerBytes == 40)
                file.resize(file.size() + count * 4);
            for (int i = 0; i < count; ++i)
                Put32(file, 54 + i * 4, layout.masks[i]);
        }
    }
    // Palette entries are blue, green, red plus a zero byte, except under the core header, which
    // uses three bytes.
    for (DWORD c : layout.palette) {
        file.push_back(BYTE(c));
        file.push_back(BYTE(c >> 8));
        file.push_back(BYTE(c >> 16));
        if (layout.headerBytes != 12)
            file.push_back(0);
    }
    // The texel data offset is known only once the palette is written.
    Put32(file, 10, static_cast<DWORD>(file.size()));
    for (UINT i = 0; i < h; ++i) {
        std::vector<BYTE> row = rows[layout.topDown ? i : h - 1 - i];
        // Pads each row to a multiple of 4 bytes, so five 24-bit texels (15 bytes) take 16.
        row.resize((row.size() + 3) / 4 * 4, 0);
        Append(file, row);
    }
    // The total file size is written last, at offset 2.
    Put32(file, 2, static_cast<DWORD>(file.size()));
    return file;
}

} // namespace

TEST(PictureFixtures, BmpLayouts)
{
    const std::vector<DWORD> colours = TestColours(true);
    struct Case {
        const char* what;
        BmpSpec layout;
        std::function<std::vector<BYTE>(UINT)> storeRow;  // row y
        std::function<DWORD(UINT, UINT)> expect;           // x, y
        bool alpha = false;
    };
    BmpSpec pal8;
    pal8.bits = 8;
    for (DWORD c : colours)
        pal8.palette.push_back(c & 0xFFFFFF);
    pal8.coloursUsed = static_cast<DWORD>(pal8.palette.size());
    BmpSpec pal8TopDown = pal8;
    pal8TopDown.topDown = true;
    BmpSpec pal4 = pal8;
    pal4.bits = 4;
    BmpSpec pal1;
    pal1.bits = 1;
    // Two entries with coloursUsed 0, so the reader must infer the count from the depth.
    pal1.palette = {0x102030, 0xA0B0C0};
    BmpSpec rgb24;
    BmpSpec core24;
    core24.headerBytes = 12;
    // Plain 32-bit without masks: the fourth byte must be ignored and the texel read as opaque.
    BmpSpec rgb32;
    rgb32.bits = 32;
    BmpSpec alpha32;
    alpha32.headerBytes = 108;
    alpha32.bits = 32;
    alpha32.compression = 3;
    alpha32.masks[0] = 0x00FF0000, alpha32.masks[1] = 0x0000FF00, alpha32.masks[2] = 0x000000FF,
    alpha32.masks[3] = 0xFF000000;
    BmpSpec rgb565;
    rgb565.bits = 16;
    rgb565.compression = 3;
    rgb565.masks[0] = 0xF800, rgb565.masks[1] = 0x07E0, rgb565.masks[2] = 0x001F;
    BmpSpec rgb555;
    // 16 bits with no masks is expected to decode as 5-5-5.
    rgb555.bits = 16;

    auto colour = [&](UINT x, UINT y) { return colours[y * kW + x]; };
    auto opaque = [&](UINT x, UINT y) { return colour(x, y) | 0xFF000000u; };
    // Index equals texel position, and palette entries follow the same order, so each texel
    // decodes to its own colour.
    auto indexRow8 = [](UINT y) {
        std::vector<BYTE> r;
        for (UINT x = 0; x < kW; ++x)
            r.push_back(BYTE(y * kW + x));
        return r;
    };
    // The n low bytes of each colour, low first: blue, green, red and, for n = 4, alpha.
    auto bytesRow = [&](UINT y, int n) {
        std::vector<BYTE> r;
        for (UINT x = 0; x < kW; ++x)
            for (int k = 0; k < n; ++k)
                r.push_back(BYTE(colour(x, y) >> (8 * k)));
        return r;
    };
    const Case cases[] = {
        {"8-bit palette bottom-up", pal8, indexRow8, opaque},
        {"8-bit palette top-down", pal8TopDown, indexRow8, opaque},
        {"4-bit palette", pal4,
         [](UINT y) {
             // Two texels per byte with the first in the high nibble; five texels need 3 bytes.
             std::vector<BYTE> r((kW + 1) / 2, 0);
             for (UINT x = 0; x < kW; ++x)
                 r[x / 2] |= BYTE(((y * kW + x) & 15) << (x % 2 ? 0 : 4));
             return r;
         },
         [&](UINT x, UINT y) { return colours[(y * kW + x) & 15] | 0xFF000000u; }},
        {"1-bit palette", pal1, [](UINT y) { return std::vector<BYTE>{BYTE(y == 1 ? 0xA8 : 0x50)}; },
         [](UINT x, UINT y) {
             // 0x50 (01010000) sets odd x in rows 0 and 2, and 0xA8 (10101000) sets even x in row
             // 1; set bits pick the second entry, and bits past x = 4 are padding.
             const bool one = y == 1 ? (x % 2 == 0) : (x % 2 == 1);
             return one ? 0xFFA0B0C0u : 0xFF102030u;
         }},
        {"24-bit", rgb24, [&](UINT y) { return bytesRow(y, 3); }, opaque},
        {"24-bit core header", core24, [&](UINT y) { return bytesRow(y, 3); }, opaque},
        {"32-bit ignores the fourth byte", rgb32, [&](UINT y) { return bytesRow(y, 4); }, opaque},
        {"32-bit alpha mask", alpha32, [&](UINT y) { return bytesRow(y, 4); }, colour, true},
        {"16-bit 565", rgb565,
         [&](UINT y) {
             std::vector<BYTE> r;
             for (UINT x = 0; x < kW; ++x) {
                 const DWORD c = colour(x, y);
                 // Keeps the top 5 bits of red and blue and the top 6 of green.
                 const WORD v = WORD((((c >> 19) & 31) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31));
                 r.push_back(BYTE(v));
                 r.push_back(BYTE(v >> 8));
             }
             return r;
         },
         [&](UINT x, UINT y) {
             const DWORD c = colour(x, y);
             // A 6-bit green widens by g6 << 2 | g6 >> 4, so 63 gives 252 | 3 = 255.
             const DWORD g6 = (c >> 10) & 63;
             return 0xFF000000u | (Rep5((c >> 19) & 31) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | Rep5((c >> 3) & 31);
         }},
        {"16-bit 555", rgb555,
         [&](UINT y) {
             std::vector<BYTE> r;
             for (UINT x = 0; x < kW; ++x) {
                 // Bit 15 is cleared because plain 16-bit texels have no alpha.
                 const WORD v = To1555(colour(x, y)) & 0x7FFF;
                 r.push_back(BYTE(v));
                 r.push_back(BYTE(v >> 8));
             }
             return r;
         },
         [&](UINT x, UINT y) { return From1555(To1555(colour(x, y)), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<BYTE>> rows;
        std::vector<DWORD> expected;
        for (UINT y = 0; y < kH; ++y) {
            rows.push_back(c.storeRow(y));
            for (UINT x = 0; x < kW; ++x)
                expected.push_back(c.expect(x, y));
        }
        const std::vector<BYTE> file = MakeBmp(c.layout, kW, kH, rows);
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.fileFormat, PictureFileFormat::Bmp);
        EXPECT_EQ(picture.format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        EXPECT_EQ(Texels(picture), expected);
    }
}

TEST(PictureFixtures, BmpHostile)
{
    BmpSpec pal8;
    pal8.bits = 8;
    pal8.palette = {0x112233, 0x445566};
    pal8.coloursUsed = 2;
    const std::vector<std::vector<BYTE>> rows(kH, std::vector<BYTE>(kW, 1));
    const std::vector<BYTE> good = MakeBmp(pal8, kW, kH, rows);
    DecodedPicture picture;
    // The undamaged file must decode, so each failure below comes from its damage alone.
    ASSERT_TRUE(DecodePicture(good.data(), good.size(), picture));

    // Offsets used: 10 data offset, 14 header size, 18 width, 22 height, 26 planes, 28 depth, 30
    // compression, 46 colours used. Each five-byte row pads to 8, so f.size() - 8 is the first
    // index of the last stored row; the file is bottom-up, so that is the top row.
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"index past the palette", [](std::vector<BYTE>& f) { f[f.size() - 8] = 2; }},
        {"palette longer than the depth allows", [](std::vector<BYTE>& f) { Put32(f, 46, 257); }},
        {"palette past the end", [](std::vector<BYTE>& f) { Put32(f, 46, 200); }},
        {"huge size", [](std::vector<BYTE>& f) { Put32(f, 18, 100000); Put32(f, 22, 100000); }},
        {"large size, little data", [](std::vector<BYTE>& f) { Put32(f, 18, 4000); Put32(f, 22, 4000); }},
        {"no width", [](std::vector<BYTE>& f) { Put32(f, 18, 0); }},
        {"negative width", [](std::vector<BYTE>& f) { Put32(f, 18, 0xFFFFFFFB); }},
        {"most negative height", [](std::vector<BYTE>& f) { Put32(f, 22, 0x80000000); }},
        {"run-length compressed", [](std::vector<BYTE>& f) { Put32(f, 30, 1); }},
        {"odd depth", [](std::vector<BYTE>& f) { Put16(f, 28, 7); }},
        {"data offset past the end", [](std::vector<BYTE>& f) { Put32(f, 10, 0xFFFFFFF0); }},
        {"header size past the end", [](std::vector<BYTE>& f) { Put32(f, 14, 5000); }},
        {"header size unknown", [](std::vector<BYTE>& f) { Put32(f, 14, 20); }},
        {"two planes", [](std::vector<BYTE>& f) { Put16(f, 26, 2); }},
    };
    // Damages include 257 entries where 8 bits allows at most 256, width -5, height 0x80000000,
    // which has no positive counterpart, and compression 1, the run-length type.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> file = good;
        c.damage(file);
        std::string error;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
        EXPECT_FALSE(error.empty());
    }
}

// ---- DDS ----

namespace {

struct DdsSpec {
    UINT width, height;
    // Written as the count and also as the flag that says whether a count is present.
    DWORD mipCount = 0;      // 0: no mip count flag
    // Pixel-format flags: 0x40 RGB, 0x4 four-character code, 0x1 alpha present, 0x20000 luminance,
    // 0x2 alpha only.
    DWORD pixelFlags = 0x40; // RGB
    DWORD fourCC = 0;
    DWORD bits = 32;
    DWORD masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    // 0xFE00 marks a cube map with all faces and 0x200000 a volume.
    DWORD caps2 = 0;
};

std::vector<BYTE> MakeDds(const DdsSpec& layout, const std::vector<BYTE>& data)
{
    // The 4-byte "DDS " magic plus a 124-byte header.
    std::vector<BYTE> file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put32(file, 4, 124);
    // Caps, height, width and pixel format are always flagged; 0x20000 adds the mip count.
    Put32(file, 8, 0x1007 | (layout.mipCount ? 0x20000 : 0));
    Put32(file, 12, layout.height);
    Put32(file, 16, layout.width);
    Put32(file, 28, layout.mipCount);
    // Pixel-format block size, which must be 32.
    Put32(file, 76, 32);
    Put32(file, 80, layout.pixelFlags);
    Put32(file, 84, layout.fourCC);
    Put32(file, 88, layout.bits);
    for (int i = 0; i < 4; ++i)
        Put32(file, 92 + 4 * i, layout.masks[i]);
    // 0x1000 marks a texture; with mips, 0x400008 adds the mipmap and complex bits.
    Put32(file, 108, 0x1000 | (layout.mipCount ? 0x400008 : 0));
    Put32(file, 112, layout.caps2);
    Append(file, data);
    return file;
}

std::vector<BYTE> Counting(std::size_t n, BYTE start = 1)
{
    std::vector<BYTE> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(start + i * 7);
    return v;
}

} // namespace

TEST(PictureFixtures, DdsCompressedKeepsBlocksAndMips)
{
    // Level sizes are 4x4 blocks across times blocks down times block bytes (8 for DXT1, else 16).
    // The last case halves 16x2 to 1x1 in five levels (32, 16, 8, 8, 8), although the header asks
    // for 30.
    struct Case {
        D3DFORMAT fourCC;
        UINT width, height, mips;
        std::vector<UINT> levelBytes;
    } cases[] = {
        {D3DFMT_DXT1, 8, 8, 4, {32, 8, 8, 8}},
        {D3DFMT_DXT5, 8, 4, 4, {32, 16, 16, 16}},
        {D3DFMT_DXT3, 5, 3, 0, {32}},     // no mip count: one level
        {D3DFMT_DXT1, 16, 2, 30, {32, 16, 8, 8, 8}},  // count clamped to the full chain
    };
    for (const Case& c : cases) {
        // Width and mip count combined as one number to tell the cases apart in failures.
        SCOPED_TRACE(c.width * 100 + c.mips);
        // Flag 0x4 means the format is the four-character code, with no bit count.
        DdsSpec layout{c.width, c.height, c.mips, 0x4, c.fourCC, 0};
        std::fill(std::begin(layout.masks), std::end(layout.masks), 0);
        std::size_t total = 0;
        for (UINT b : c.levelBytes)
            total += b;
        const std::vector<BYTE> data = Counting(total);
        std::vector<BYTE> file = MakeDds(layout, data);
        // Bytes after the last level must be ignored, not refused.
        file.resize(file.size() + 100, 0xEE);  // trailing bytes
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.fileFormat, PictureFileFormat::Dds);
        EXPECT_EQ(picture.format, c.fourCC);
        EXPECT_FALSE(picture.HasAlpha());
        ASSERT_EQ(picture.levels.size(), c.levelBytes.size());
        std::size_t pos = 0;
        UINT w = c.width, h = c.height;
        for (std::size_t i = 0; i < c.levelBytes.size(); ++i) {
            const PictureLevel& level = picture.levels[i];
            EXPECT_EQ(level.width, w);
            EXPECT_EQ(level.height, h);
            // Pitch is one row of blocks: a 5-wide DXT3 level has 2 blocks of 16 bytes, giving 32.
            EXPECT_EQ(level.pitch, (w + 3) / 4 * PictureBlockBytes(c.fourCC));
            ASSERT_EQ(level.bits.size(), c.levelBytes[i]);
            // Blocks must be copied unchanged, level after level, from consecutive file positions.
            EXPECT_TRUE(std::equal(level.bits.begin(), level.bits.end(), data.begin() + pos));
            pos += c.levelBytes[i];
            // Each level halves with a floor of 1, as the decoder's chain must.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
}

TEST(PictureFixtures, DdsUncompressedLayouts)
{
    struct Case {
        const char* what;
        DWORD pixelFlags, bits, r, g, b, a;
        D3DFORMAT format;                               // of the result
        // Null means the decoder keeps the stored format, so texels equal the stored bits.
        std::function<DWORD(const BYTE*)> expect;      // stored texel -> 0xAARRGGBB (converted cases)
    };
    const Case cases[] = {
        {"A8R8G8B8", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8, nullptr},
        {"X8R8G8B8", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8, nullptr},
        {"R5G6B5", 0x40, 16, 0xF800, 0x07E0, 0x001F, 0, D3DFMT_R5G6B5, nullptr},
        {"A1R5G5B5", 0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, D3DFMT_A1R5G5B5, nullptr},
        {"A4R4G4B4", 0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, D3DFMT_A4R4G4B4, nullptr},
        {"R8G8B8", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8,
         [](const BYTE* p) { return 0xFF000000u | (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0]; }},
        {"A8B8G8R8", 0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8R8G8B8,
         [](const BYTE* p) { return (DWORD{p[3]} << 24) | (DWORD{p[0]} << 16) | (DWORD{p[1]} << 8) | p[2]; }},
        {"X1R5G5B5", 0x40, 16, 0x7C00, 0x03E0, 0x001F, 0, D3DFMT_X8R8G8B8,
         [](const BYTE* p) { return From1555(ReadLE16Test(p), false); }},
        {"L8", 0x20000, 8, 0xFF, 0, 0, 0, D3DFMT_X8R8G8B8, [](const BYTE* p) { return GreyTexel(p[0], 0xFF); }},
        {"A8L8", 0x20001, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8R8G8B8,
         [](const BYTE* p) { return GreyTexel(p[0], p[1]); }},
        {"A8", 0x2, 8, 0, 0, 0, 0xFF, D3DFMT_A8R8G8B8, [](const BYTE* p) { return DWORD{p[0]} << 24; }},
        {"alpha mask without the alpha flag", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_X8R8G8B8,
         [](const BYTE* p) { return 0xFF000000u | (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 3x2 then 1x1, so seven texels of data cover both levels.
        const UINT w = 3, h = 2, levels = 2;
        DdsSpec layout{w, h, levels, c.pixelFlags, 0, c.bits, {c.r, c.g, c.b, c.a}};
        const std::size_t texelBytes = c.bits / 8;
        const std::vector<BYTE> data = Counting((w * h + 1) * texelBytes, 3);
        const std::vector<BYTE> file = MakeDds(layout, data);
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.format, c.format);
        ASSERT_EQ(picture.levels.size(), 2u);
        EXPECT_EQ(picture.levels[1].width, 1u);
        EXPECT_EQ(picture.levels[1].height, 1u);
        std::size_t pos = 0;
        for (UINT level = 0; level < 2; ++level) {
            const PictureLevel& l = picture.levels[level];
            for (UINT i = 0; i < l.width * l.height; ++i, pos += texelBytes) {
                // Texels are visited row by row within a level while pos walks the data in file
                // order.
                const DWORD texel = TexelAt(picture, i % l.width, i / l.width, level);
                if (c.expect) {
                    EXPECT_EQ(texel, c.expect(data.data() + pos)) << level << " " << i;
                } else {
                    // Copies only texelBytes bytes into a zeroed DWORD, so 16-bit texels leave the
                    // top half 0.
                    DWORD stored = 0;
                    std::memcpy(&stored, data.data() + pos, texelBytes);
                    if (c.format == D3DFMT_X8R8G8B8)
                        stored |= 0xFF000000u;  // the X byte reads as opaque
                    EXPECT_EQ(texel, stored) << level << " " << i;
                }
            }
        }
    }
}

TEST(PictureFixtures, DdsHostile)
{
    DdsSpec layout{8, 8, 4, 0x4, D3DFMT_DXT1, 0};
    std::fill(std::begin(layout.masks), std::end(layout.masks), 0);
    const std::vector<BYTE> data = Counting(32 + 8 + 8 + 8);
    struct Case {
        const char* what;
        std::function<void(DdsSpec&, std::vector<BYTE>&)> damage;
    } cases[] = {
        {"last mip level cut", [](DdsSpec&, std::vector<BYTE>& d) { d.resize(d.size() - 1); }},
        {"huge size", [](DdsSpec& s, std::vector<BYTE>&) { s.width = s.height = 0x40000000; }},
        {"too many texels", [](DdsSpec& s, std::vector<BYTE>&) { s.width = s.height = 16384; }},
        {"no texels", [](DdsSpec& s, std::vector<BYTE>&) { s.width = 0; }},
        {"cube map", [](DdsSpec& s, std::vector<BYTE>&) { s.caps2 = 0xFE00; }},
        {"volume", [](DdsSpec& s, std::vector<BYTE>&) { s.caps2 = 0x200000; }},
        {"DXT2", [](DdsSpec& s, std::vector<BYTE>&) { s.fourCC = MAKEFOURCC('D', 'X', 'T', '2'); }},
        {"DX10 header", [](DdsSpec& s, std::vector<BYTE>&) { s.fourCC = MAKEFOURCC('D', 'X', '1', '0'); }},
        {"no pixel format", [](DdsSpec& s, std::vector<BYTE>&) { s.pixelFlags = 0; }},
        {"odd texel size", [](DdsSpec& s, std::vector<BYTE>&) { s.pixelFlags = 0x40; s.bits = 12; }},
        {"huge texel size", [](DdsSpec& s, std::vector<BYTE>&) { s.pixelFlags = 0x40; s.bits = 0xFFFFFFF8; }},
    };
    // Each damage keeps the rest of the valid 8x8 DXT1 file: one byte short; sizes of 2^30 or
    // 16384 squared; width 0; cube and volume caps; DXT2 and DX10 codes; no pixel flags; 12 bits;
    // 0xFFFFFFF8 bits, which is a multiple of 8 and so a huge whole texel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DdsSpec s = layout;
        std::vector<BYTE> d = data;
        c.damage(s, d);
        const std::vector<BYTE> file = MakeDds(s, d);
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
        EXPECT_FALSE(error.empty());
    }
    // A broken header size or pixel-format size.
    for (std::size_t pos : {4u, 76u}) {
        // The header size at 4 must be 124 and the pixel-format size at 76 must be 32; either set
        // to 100 must be refused.
        std::vector<BYTE> file = MakeDds(layout, data);
        Put32(file, pos, 100);
        DecodedPicture picture;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture));
    }
}

// ---- PNG and JPEG written by their libraries ----

namespace {

struct PngSpec {
    PngSpec(UINT w, UINT h, int depth, int type, bool interlace = false, std::vector<png_color> colours = {},
            std::vector<BYTE> alpha = {}, bool key = false)
        : width(w), height(h), bitDepth(depth), colorType(type), interlaced(interlace), palette(std::move(colours)),
          paletteAlpha(std::move(alpha)), greyKey(key)
    {
    }
    UINT width, height;
    int bitDepth, colorType;
    bool interlaced = false;
    std::vector<png_color> palette;
    // One alpha per palette entry from the start; entries past its end stay opaque.
    std::vector<BYTE> paletteAlpha;   // tRNS for palettes
    bool greyKey = false;             // tRNS grey value 0x40 (8-bit grey)
};

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    // Each block of output from libpng is appended to the vector registered as the io pointer.
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered, so there is nothing to flush.
void PngFlush(png_structp) {}

// rows: the packed stored rows.
std::vector<BYTE> MakePng(const PngSpec& layout, std::vector<std::vector<BYTE>> rows)
{
    std::vector<BYTE> out;
    // With no error functions given, libpng errors jump back to the setjmp below, and MakePng
    // returns an empty vector, which callers assert against.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    png_color_16 key{};
    key.gray = 0x40;
    if (layout.greyKey)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    // libpng does the Adam7 passes itself when interlacing is set, so rows are given in plain
    // order.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

DWORD PngCrc(const std::vector<BYTE>& file, std::size_t chunk, std::size_t length)
{
    // A chunk's CRC covers its 4-byte type and its data, starting 4 bytes after the chunk's length
    // field; crc32(0, nullptr, 0) is zlib's starting value.
    return static_cast<DWORD>(crc32(crc32(0, nullptr, 0), file.data() + chunk + 4, static_cast<uInt>(length + 4)));
}
void PutBE32(std::vector<BYTE>& v, std::size_t pos, DWORD x)
{
    // PNG stores integers high byte first.
    for (int k = 0; k < 4; ++k)
        v[pos + k] = static_cast<BYTE>(x >> (24 - 8 * k));
}

} // namespace

TEST(PictureFixtures, PngColourTypes)
{
    const UINT w = 7, h = 5;  // odd sizes exercise every interlace pass
    // Per-channel bytes that change with x, y and channel and wrap modulo 256.
    auto value = [](UINT x, UINT y, int k) { return static_cast<BYTE>(x * 31 + y * 47 + k * 71); };
    struct Case {
        const char* what;
        PngSpec layout;
        std::function<std::vector<BYTE>(UINT)> row;
        std::function<DWORD(UINT, UINT)> expect;
        bool alpha;
    };
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    const Case cases[] = {
        {"16-bit RGB", {w, h, 16, PNG_COLOR_TYPE_RGB},
         [&](UINT y) {
             std::vector<BYTE> r;
             for (UINT x = 0; x < w; ++x)
                 for (int k = 0; k < 3; ++k)
                     r.push_back(value(x, y, k)), r.push_back(value(x, y, k));  // v * 257
             return r;
         },
         [&](UINT x, UINT y) {
             return 0xFF000000u | (DWORD{value(x, y, 0)} << 16) | (DWORD{value(x, y, 1)} << 8) | value(x, y, 2);
         },
         false},
        {"16-bit grey + alpha, interlaced", {w, h, 16, PNG_COLOR_TYPE_GRAY_ALPHA, true},
         [&](UINT y) {
             std::vector<BYTE> r;
             for (UINT x = 0; x < w; ++x)
                 for (int k = 0; k < 2; ++k)
                     r.push_back(value(x, y, k)), r.push_back(value(x, y, k));
             return r;
         },
         [&](UINT x, UINT y) { return GreyTexel(value(x, y, 0), value(x, y, 1)); }, true},
        {"1-bit grey", {w, h, 1, PNG_COLOR_TYPE_GRAY},
         [&](UINT y) { return std::vector<BYTE>{BYTE(y % 2 ? 0xAA : 0x55)}; },
         [&](UINT x, UINT y) { return ((x + y) % 2) ? 0xFFFFFFFFu : 0xFF000000u; }, false},
        {"grey with a transparent value", {w, h, 8, PNG_COLOR_TYPE_GRAY, false, {}, {}, true},
         [&](UINT y) {
             // Only the diagonal holds the key 0x40; other samples are forced odd with | 1, so
             // they never equal the even key.
             std::vector<BYTE> r;
             for (UINT x = 0; x < w; ++x)
                 r.push_back(x == y ? 0x40 : value(x, y, 0) | 1);
             return r;
         },
         [&](UINT x, UINT y) { return x == y ? GreyTexel(0x40, 0) : GreyTexel(value(x, y, 0) | 1, 0xFF); }, true},
        {"palette with partial transparency, interlaced", {w, h, 2, PNG_COLOR_TYPE_PALETTE, true, palette, {0, 128}},
         [&](UINT y) {
             // Seven 2-bit indices fill 14 bits of 2 bytes, the first texel in the top bits.
             std::vector<BYTE> r(2, 0);
             for (UINT x = 0; x < w; ++x)
                 r[x / 4] |= BYTE(((x + y) % 3) << (6 - 2 * (x % 4)));
             return r;
         },
         [&](UINT x, UINT y) {
             const UINT i = (x + y) % 3;
             // Entry 0 has alpha 0 and entry 1 has 128; entry 2 lies past the transparency list
             // and is opaque.
             const DWORD a = i == 0 ? 0 : i == 1 ? 128 : 255;
             return (a << 24) | (DWORD{palette[i].red} << 16) | (DWORD{palette[i].green} << 8) | palette[i].blue;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<BYTE>> rows;
        std::vector<DWORD> expected;
        for (UINT y = 0; y < h; ++y) {
            rows.push_back(c.row(y));
            for (UINT x = 0; x < w; ++x)
                expected.push_back(c.expect(x, y));
        }
        const std::vector<BYTE> file = MakePng(c.layout, rows);
        ASSERT_FALSE(file.empty());
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        EXPECT_EQ(Texels(picture), expected);
    }
}

TEST(PictureFixtures, PngHostile)
{
    const UINT w = 64, h = 64;
    const std::vector<std::vector<BYTE>> rows(h, std::vector<BYTE>(w * 3, 0x33));
    const std::vector<BYTE> good = MakePng({w, h, 8, PNG_COLOR_TYPE_RGB}, rows);
    ASSERT_FALSE(good.empty());
    // IHDR data starts at 16; its CRC at 29. The first IDAT follows at 33.
    ASSERT_EQ(std::memcmp(good.data() + 37, "IDAT", 4), 0);
    auto resize = [](DWORD width, DWORD height) {
        return [=](std::vector<BYTE>& f) {
            PutBE32(f, 16, width);
            PutBE32(f, 20, height);
            // The CRC is recomputed over the type and the 13 IHDR bytes, so only the size is
            // wrong.
            PutBE32(f, 29, PngCrc(f, 8, 13));
        };
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"wider than the limit", resize(100000, 64)},
        {"large size, little data", resize(8000, 8000)},
        {"IHDR CRC wrong", [](std::vector<BYTE>& f) { f[20] ^= 1; }},
        {"deflate data broken",
         [](std::vector<BYTE>& f) {
             // The data starts at 41; bytes from 43 are overwritten, keeping the 2-byte zlib
             // header, and the CRC is refreshed so only the deflate stream is broken.
             const std::size_t length = ReadBE32Test(f.data() + 33);
             for (std::size_t i = 43; i < 41 + length; ++i)
                 f[i] = 0xFF;
             PutBE32(f, 41 + length, PngCrc(f, 33, length));
         }},
        {"no IDAT", [](std::vector<BYTE>& f) { f.erase(f.begin() + 33, f.end() - 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> file = good;
        c.damage(file);
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
        EXPECT_FALSE(error.empty());
    }

    // A text chunk claiming about 2 GiB, then the file ends: refused before
    // libpng sizes a buffer for it.
    std::vector<BYTE> file(good.begin(), good.begin() + 33);
    // The length 0x7FFFFFF0 is big-endian, followed by the type, a keyword and a single byte of
    // text.
    const BYTE text[] = {0x7F, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'a'};
    file.resize(33 + sizeof text);
    std::memcpy(file.data() + 33, text, sizeof text);
    DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
    // The exact message shows the length was checked against the data before any chunk read.
    EXPECT_EQ(error, "PNG chunk runs past the data");
}

namespace {

std::vector<BYTE> MakeJpeg(UINT w, UINT h, int components, J_COLOR_SPACE space, const std::vector<BYTE>& texel)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and sets its size when compression finishes; the caller
    // owns it, hence the free after copying.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // Must follow in_color_space, since the defaults are chosen from it.
    jpeg_set_defaults(&cinfo);
    // High quality keeps flat colours within the per-channel tolerance the test allows.
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<BYTE> row;
    // Every scanline repeats the same texel, giving a flat picture.
    for (UINT x = 0; x < w; ++x)
        Append(row, texel);
    while (cinfo.next_scanline < h) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<BYTE> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

bool Near(DWORD a, DWORD b, int tolerance)
{
    // Checks all four bytes, alpha included; any byte further off than tolerance fails.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

} // namespace

TEST(PictureFixtures, JpegGreyColourAndCmyk)
{
    struct Case {
        const char* what;
        int components;
        J_COLOR_SPACE space;
        std::vector<BYTE> texel;
        DWORD expect;
    } cases[] = {
        {"grey", 1, JCS_GRAYSCALE, {0x80}, 0xFF808080},
        {"colour", 3, JCS_RGB, {200, 40, 90}, 0xFFC8285A},
        // Adobe's inverted CMYK (255 is no ink): no cyan, full magenta, no yellow, no black.
        {"CMYK", 4, JCS_CMYK, {255, 0, 255, 255}, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> file = MakeJpeg(24, 16, c.components, c.space, c.texel);
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        // Grey and CMYK are expected to come out as opaque RGB too.
        EXPECT_EQ(picture.format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(picture.width, 24u);
        EXPECT_EQ(picture.height, 16u);
        for (DWORD t : Texels(picture))
            ASSERT_TRUE(Near(t, c.expect, 3)) << std::hex << t;
    }
}

TEST(PictureFixtures, JpegHostile)
{
    const std::vector<BYTE> good = MakeJpeg(16, 16, 3, JCS_RGB, {1, 2, 3});
    std::size_t sof = 0;
    // Searches after the start marker for the baseline frame marker; its height follows at sof + 5
    // and its width at sof + 7, high byte first.
    for (std::size_t i = 2; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"huge size", [&](std::vector<BYTE>& f) { f[sof + 5] = f[sof + 7] = 0xFF; f[sof + 6] = f[sof + 8] = 0xF0; }},
        {"large size, little data", [&](std::vector<BYTE>& f) { f[sof + 5] = f[sof + 7] = 0x1F; f[sof + 6] = f[sof + 8] = 0x40; }},
        {"no size", [&](std::vector<BYTE>& f) { f[sof + 5] = f[sof + 6] = 0; }},
        {"start and end only", [](std::vector<BYTE>& f) { f = {0xFF, 0xD8, 0xFF, 0xD9}; }},
        {"scan data cut", [](std::vector<BYTE>& f) { f.resize(f.size() - 40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> file = good;
        c.damage(file);
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(DecodePicture(file.data(), file.size(), picture, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PictureFixtures, NothingToDecode)
{
    DecodedPicture picture;
    std::string error;
    // A null pointer with size 0 must fail with a message rather than be read.
    EXPECT_FALSE(DecodePicture(nullptr, 0, picture, &error));
    EXPECT_FALSE(error.empty());
    const BYTE text[] = "hello, this is not a picture at all";
    EXPECT_FALSE(DecodePicture(text, sizeof text, picture, &error));
    // The error argument is left out here and the call must still just fail.
    EXPECT_FALSE(DecodePicture(text, 0, picture));
    // The failed decodes leave the picture with no levels.
    EXPECT_TRUE(picture.levels.empty());
}

}  // namespace picture_fixtures_test
