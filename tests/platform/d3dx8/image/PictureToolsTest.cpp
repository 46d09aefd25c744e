// Format conversion, DXT blocks, mip chains, scaling and colour keys.
#include "PictureTestSupport.h"

#include "platform/d3dx8/image/PictureTools.h"

#include <cstring>
#include <utility>

namespace picture_tools_test {

using namespace picture_test;

namespace {

// A picture of one level holding `bits`.
DecodedPicture MakeOneLevel(UINT w, UINT h, D3DFORMAT format, UINT pitch, std::vector<BYTE> bits)
{
    DecodedPicture p;
    p.width = w;
    p.height = h;
    p.format = format;
    // Only level 0 is made, and its size copies the picture's size; the caller picks the pitch,
    // for block formats a row of blocks.
    p.levels.resize(1);
    p.levels[0].width = w;
    p.levels[0].height = h;
    p.levels[0].pitch = pitch;
    p.levels[0].bits = std::move(bits);
    return p;
}

// The DWORDs are copied as raw bytes with a tight pitch of w * 4. format only labels the data, so
// X8R8G8B8 keeps whatever X byte the caller gave.
DecodedPicture MakeArgb(UINT w, UINT h, const std::vector<DWORD>& texels, D3DFORMAT format = D3DFMT_A8R8G8B8)
{
    std::vector<BYTE> bits(texels.size() * 4);
    std::memcpy(bits.data(), texels.data(), bits.size());
    return MakeOneLevel(w, h, format, w * 4, std::move(bits));
}

// PictureLevelPitch gives the pitch of a row of blocks for the format, and blocks must already
// hold every block of the level.
DecodedPicture MakeBlocks(UINT w, UINT h, D3DFORMAT format, const std::vector<BYTE>& blocks)
{
    return MakeOneLevel(w, h, format, PictureLevelPitch(format, w), blocks);
}

// Reads the two bytes little-endian, the way ConvertPicture stores 16-bit texels in this test.
WORD Texel16(const DecodedPicture& p, UINT x, UINT y)
{
    const BYTE* b = p.levels[0].bits.data() + y * p.levels[0].pitch + x * 2;
    return static_cast<WORD>(b[0] | (b[1] << 8));
}

} // namespace

TEST(PictureTools, SixteenBitConversionTruncatesAndExpands)
{
    struct Case {
        D3DFORMAT format;
        DWORD in;
        WORD packed;
        DWORD back;
    } cases[] = {
        // Magenta packs exactly as a colour key of 0x00FF00FF is formed for these formats.
        {D3DFMT_A1R5G5B5, 0xFFFF00FF, 0xFC1F, 0xFFFF00FF},
        {D3DFMT_A4R4G4B4, 0xFFFF00FF, 0xFF0F, 0xFFFF00FF},
        {D3DFMT_R5G6B5, 0xFFFF00FF, 0xF81F, 0xFFFF00FF},
        {D3DFMT_A1R5G5B5, 0x7F84C2FF, 0x431F, 0x0084C6FF},
        {D3DFMT_A4R4G4B4, 0x8F1E2D3C, 0x8123, 0x88112233},
        {D3DFMT_R5G6B5, 0x12345678, static_cast<WORD>((0x34 >> 3) << 11 | (0x56 >> 2) << 5 | (0x78 >> 3)),
         0xFF31557B},
        {D3DFMT_X1R5G5B5, 0x00FFFFFF, 0xFFFF, 0xFFFFFFFF},
        {D3DFMT_X4R4G4B4, 0x00102030, 0xF123, 0xFF112233},
    };
    // Worked case: A1R5G5B5 from 0x7F84C2FF takes alpha 0x7F < 0x80 as 0 and R, G, B as 0x84 >> 3
    // = 0x10, 0xC2 >> 3 = 0x18, 0xFF >> 3 = 0x1F, giving 0x431F. Going back, each 5-bit value v
    // becomes v << 3 | v >> 2, so 0x10 gives 0x84 and 0x18 gives 0xC6, hence 0x0084C6FF. The 4-bit
    // formats repeat each nibble, so 0x8123 gives 0x88112233.
    for (const Case& c : cases) {
        // Tags each failure with the format's numeric value, so a failing case in the loop can be
        // told apart.
        SCOPED_TRACE(c.format);
        DecodedPicture p = MakeArgb(1, 1, {c.in});
        ASSERT_TRUE(ConvertPicture(p, c.format));
        EXPECT_EQ(p.format, c.format);
        EXPECT_EQ(p.levels[0].pitch, 2u);
        EXPECT_EQ(Texel16(p, 0, 0), c.packed);
        ASSERT_TRUE(ConvertPicture(p, D3DFMT_A8R8G8B8));
        EXPECT_EQ(TexelAt(p, 0, 0), c.back);
    }
    // X8R8G8B8 reads as opaque whatever its X byte holds.
    DecodedPicture x = MakeArgb(1, 1, {0x00123456}, D3DFMT_X8R8G8B8);
    // The top nibble is the alpha of A4R4G4B4, so 0xF shows that the zero X byte was read as full
    // alpha.
    ASSERT_TRUE(ConvertPicture(x, D3DFMT_A4R4G4B4));
    EXPECT_EQ(Texel16(x, 0, 0) >> 12, 0xF);
    // Unknown formats change nothing.
    DecodedPicture same = MakeArgb(1, 1, {0x11223344});
    // Both formats are refused, and the checks below show the picture is left exactly as it was.
    EXPECT_FALSE(ConvertPicture(same, D3DFMT_UNKNOWN));
    EXPECT_FALSE(ConvertPicture(same, D3DFMT_A8P8));
    EXPECT_EQ(same.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(TexelAt(same, 0, 0), 0x11223344u);
}

TEST(PictureTools, DxtBlocksDecode)
{
    // Colour end points red (0xF800) and blue (0x001F); indices 0, 1, 2, 3 along the first row.
    const std::vector<BYTE> fourColour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // The end points are swapped, so the first colour is below the second. That selects DXT1's
    // three-colour mode: index 2 is the midpoint and index 3 is transparent black.
    const std::vector<BYTE> threeColour = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    DecodedPicture dxt1 = MakeBlocks(4, 4, D3DFMT_DXT1, fourColour);
    ASSERT_TRUE(ConvertPicture(dxt1, D3DFMT_A8R8G8B8));
    EXPECT_EQ(TexelAt(dxt1, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(dxt1, 1, 0), 0xFF0000FFu);
    // Four-colour mode: index 2 is two thirds of the first colour plus one third of the second, so
    // red is 255 * 2/3 = 0xAA and blue is 255/3 = 0x55.
    EXPECT_EQ(TexelAt(dxt1, 2, 0), 0xFFAA0055u);
    EXPECT_EQ(TexelAt(dxt1, 3, 0), 0xFF5500AAu);
    EXPECT_EQ(TexelAt(dxt1, 3, 3), 0xFFFF0000u);

    DecodedPicture transparent = MakeBlocks(4, 4, D3DFMT_DXT1, threeColour);
    ASSERT_TRUE(ConvertPicture(transparent, D3DFMT_A8R8G8B8));
    // The midpoint of 255 and 0 comes out as 0x80, so it is rounded up.
    EXPECT_EQ(TexelAt(transparent, 2, 0), 0xFF800080u);
    EXPECT_EQ(TexelAt(transparent, 3, 0), 0x00000000u);

    // DXT3: explicit 4-bit alpha; DXT5: interpolated alpha (a0 = 255, a1 = 0, index 2 = 6/7 of 255, rounded).
    std::vector<BYTE> dxt3(16, 0);
    dxt3[0] = 0xF0;  // texel 0 alpha 0, texel 1 alpha 15
    std::copy(fourColour.begin(), fourColour.end(), dxt3.begin() + 8);
    DecodedPicture p3 = MakeBlocks(4, 4, D3DFMT_DXT3, dxt3);
    ASSERT_TRUE(ConvertPicture(p3, D3DFMT_A8R8G8B8));
    // Alpha comes from the explicit block and the colour is kept, so red stays under alpha 0.
    EXPECT_EQ(TexelAt(p3, 0, 0), 0x00FF0000u);
    EXPECT_EQ(TexelAt(p3, 1, 0), 0xFF0000FFu);

    std::vector<BYTE> dxt5 = {255, 0, 0x02, 0, 0, 0, 0, 0};  // texel 0 index 2, the rest index 0
    dxt5.insert(dxt5.end(), threeColour.begin(), threeColour.end());  // DXT5 colour is always four-colour
    DecodedPicture p5 = MakeBlocks(4, 4, D3DFMT_DXT5, dxt5);
    ASSERT_TRUE(ConvertPicture(p5, D3DFMT_A8R8G8B8));
    EXPECT_EQ(TexelAt(p5, 0, 0), 0xDB0000FFu);
    EXPECT_EQ(TexelAt(p5, 1, 0), 0xFFFF0000u);
    // The colour half is decoded in four-colour order even though its end points are in
    // three-colour order, so index 3 is one third blue plus two thirds red.
    EXPECT_EQ(TexelAt(p5, 3, 0), 0xFFAA0055u);
}

TEST(PictureTools, DxtEncodingKeepsFlatColoursAndTransparency)
{
    // 6 x 5: partial blocks at the right and bottom edges.
    const UINT w = 6, h = 5;
    std::vector<DWORD> texels(w * h);
    // Every seventh texel is fully transparent; the first 15 take one colour and the rest another,
    // both exact in 5:6:5, so a round trip can be checked bit for bit.
    for (UINT i = 0; i < texels.size(); ++i)
        texels[i] = (i % 7 == 0) ? 0x0008C710u : (i < 15 ? 0xFF08C710u : 0xFFF7E7D6u);  // 565-exact colours
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        DecodedPicture p = MakeArgb(w, h, texels);
        ASSERT_TRUE(ConvertPicture(p, format));
        // 6 x 5 texels need ceil(6/4) = 2 by ceil(5/4) = 2 blocks, so four blocks of the format's
        // size.
        EXPECT_EQ(p.levels[0].bits.size(), 2u * 2u * PictureBlockBytes(format));
        ASSERT_TRUE(ConvertPicture(p, D3DFMT_A8R8G8B8));
        const std::vector<DWORD> back = Texels(p);
        for (UINT i = 0; i < texels.size(); ++i) {
            // For transparent texels only alpha is compared, because DXT1 turns them into
            // transparent black and the colour is not kept.
            if ((texels[i] >> 24) == 0)
                EXPECT_EQ(back[i] >> 24, 0u) << i;  // transparent stays transparent
            else
                EXPECT_EQ(back[i], texels[i]) << i;
        }
    }
}

TEST(PictureTools, MipChainIsBoxFiltered)
{
    // 4 x 2 -> 2 x 1 -> 1 x 1.
    const std::vector<DWORD> texels = {0xFF000000, 0xFF0000FF, 0x00FF0000, 0x00FF0000,
                                       0xFF00FF00, 0xFF0000FF, 0x00FF0000, 0x80FF0000};
    DecodedPicture p = MakeArgb(4, 2, texels);
    ASSERT_TRUE(GenerateMipLevels(p));
    ASSERT_EQ(p.levels.size(), 3u);
    EXPECT_EQ(p.levels[1].width, 2u);
    EXPECT_EQ(p.levels[1].height, 1u);
    // The first level-1 texel averages the top-left 2 x 2 square of level 0.
    EXPECT_EQ(TexelAt(p, 0, 0, 1), 0xFF004080u);  // (0+0+0+0)/4, (0+0+255+0)/4, (0+255+0+255)/4
    EXPECT_EQ(TexelAt(p, 1, 0, 1), 0x20FF0000u);
    // Level 2 averages the two level-1 texels with rounding: alpha (0xFF + 0x20 + 1) / 2 = 0x90,
    // red (0 + 0xFF + 1) / 2 = 0x80, green 0x40 / 2 = 0x20, blue 0x80 / 2 = 0x40.
    EXPECT_EQ(TexelAt(p, 0, 0, 2), 0x90802040u);

    // Odd sizes: 5 x 3 -> 2 x 1 -> 1 x 1, area weighted.
    DecodedPicture odd = MakeArgb(5, 3, std::vector<DWORD>(15, 0xFF204060));
    ASSERT_TRUE(GenerateMipLevels(odd));
    ASSERT_EQ(odd.levels.size(), 3u);
    EXPECT_EQ(odd.levels[1].width, 2u);
    EXPECT_EQ(odd.levels[1].height, 1u);
    // The halved sizes round down (5 to 2, 3 to 1). A flat picture keeps its colour only if the
    // weights of the area-weighted filter add up to one.
    EXPECT_EQ(TexelAt(odd, 1, 0, 1), 0xFF204060u);
    EXPECT_EQ(TexelAt(odd, 0, 0, 2), 0xFF204060u);

    // A limited count, and the levels a file brought are kept.
    DecodedPicture limited = MakeArgb(8, 8, std::vector<DWORD>(64, 0xFF000000));
    ASSERT_TRUE(GenerateMipLevels(limited, 2));
    EXPECT_EQ(limited.levels.size(), 2u);
    std::memset(limited.levels[1].bits.data(), 0x11, limited.levels[1].bits.size());
    // A count of 0 asks for the full chain, 8 to 4 to 2 to 1. The existing level 1 is kept and
    // levels 2 and 3 are built from it, which is why its 0x11 fill reaches level 3.
    ASSERT_TRUE(GenerateMipLevels(limited, 0));
    ASSERT_EQ(limited.levels.size(), 4u);
    EXPECT_EQ(TexelAt(limited, 0, 0, 1), 0x11111111u);
    EXPECT_EQ(TexelAt(limited, 0, 0, 3), 0x11111111u);
    // A count below the present number of levels drops the extra levels.
    ASSERT_TRUE(GenerateMipLevels(limited, 1));
    EXPECT_EQ(limited.levels.size(), 1u);
}

TEST(PictureTools, HalvedLevelRoundsEachChannelOnItsOwn)
{
    // Every channel is (sum of its 2 x 2 square + 2) / 4 on its own: full
    // channels next to empty ones, and a pseudo-random picture against that rule.
    const std::vector<DWORD> extremes = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0x00FF00FF,
                                         0xFFFFFFFF, 0xFFFFFFFF, 0x01010101, 0x01000002};
    DecodedPicture p = MakeArgb(4, 2, extremes);
    ASSERT_TRUE(GenerateMipLevels(p, 2));
    EXPECT_EQ(TexelAt(p, 0, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(TexelAt(p, 1, 0, 1), 0x40404041u);  // alpha (255+0+1+1+2)/4, ..., blue (0+255+1+2+2)/4

    constexpr UINT kSide = 16;
    std::vector<DWORD> texels(kSide * kSide);
    // A fixed-seed linear congruential sequence, with DWORD wraparound as its modulus, so the
    // picture is the same on every run.
    DWORD seed = 29;
    for (DWORD& t : texels) {
        seed = seed * 1664525u + 1013904223u;
        t = seed;
    }
    DecodedPicture random = MakeArgb(kSide, kSide, texels);
    ASSERT_TRUE(GenerateMipLevels(random, 2));
    for (UINT y = 0; y < kSide / 2; ++y) {
        for (UINT x = 0; x < kSide / 2; ++x) {
            DWORD expected = 0;
            // Builds the expected texel one 8-bit channel at a time, using the same +2 rounding as
            // the rule stated above.
            for (int shift = 0; shift < 32; shift += 8) {
                DWORD sum = 2;
                for (UINT dy = 0; dy < 2; ++dy)
                    for (UINT dx = 0; dx < 2; ++dx)
                        sum += (texels[(2 * y + dy) * kSide + 2 * x + dx] >> shift) & 255;
                expected |= (sum / 4) << shift;
            }
            ASSERT_EQ(TexelAt(random, x, y, 1), expected) << x << ", " << y;
        }
    }
}

TEST(PictureTools, MipChainOfCompressedAndSixteenBitPictures)
{
    DecodedPicture dxt = MakeArgb(8, 4, std::vector<DWORD>(32, 0xFF08C710u));
    ASSERT_TRUE(ConvertPicture(dxt, D3DFMT_DXT1));
    ASSERT_TRUE(GenerateMipLevels(dxt));
    // 8 x 4 gives four levels, and the levels stay DXT1 even when they are smaller than one 4 x 4
    // block.
    ASSERT_EQ(dxt.levels.size(), 4u);
    EXPECT_EQ(dxt.format, D3DFMT_DXT1);
    const UINT sizes[][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(dxt.levels[i].width, sizes[i][0]);
        EXPECT_EQ(dxt.levels[i].height, sizes[i][1]);
        EXPECT_EQ(dxt.levels[i].bits.size(), PictureLevelBytes(D3DFMT_DXT1, sizes[i][0], sizes[i][1]));
    }
    ASSERT_TRUE(ConvertPicture(dxt, D3DFMT_A8R8G8B8));
    // The smallest level decodes back to the flat 5:6:5-exact colour, so averaging across levels
    // loses nothing here.
    EXPECT_EQ(TexelAt(dxt, 0, 0, 3), 0xFF08C710u);

    DecodedPicture sixteen = MakeArgb(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF});
    ASSERT_TRUE(ConvertPicture(sixteen, D3DFMT_R5G6B5));
    ASSERT_TRUE(GenerateMipLevels(sixteen));
    ASSERT_EQ(sixteen.levels.size(), 2u);
    const BYTE* b = sixteen.levels[1].bits.data();
    // This matches averaging the expanded 8-bit channels: red (255 + 255 + 0 + 0 + 2) / 4 = 128,
    // packed as 128 >> 3 = 16, and blue the same.
    EXPECT_EQ(b[0] | (b[1] << 8), (0x80 >> 3) << 11 | (0x80 >> 3));
}

TEST(PictureTools, ScaleResamplesLevelZero)
{
    DecodedPicture p = MakeArgb(4, 4, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,  //
                                       0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,  //
                                       0x00000000, 0x00000000, 0x00000000, 0x00000000,  //
                                       0x00000000, 0x00000000, 0x00000000, 0x00000000});
    ASSERT_TRUE(GenerateMipLevels(p));
    // Scaling keeps only level 0: the chain built just before is dropped. Each 2 x 2 quadrant is
    // one flat colour, so the result is exact.
    ASSERT_TRUE(ScalePicture(p, 2, 2));
    EXPECT_EQ(p.width, 2u);
    ASSERT_EQ(p.levels.size(), 1u);
    EXPECT_EQ(Texels(p), (std::vector<DWORD>{0xFF000000, 0xFFFFFFFF, 0, 0}));

    ASSERT_TRUE(ScalePicture(p, 3, 1));  // 2 -> 3 grows, 2 -> 1 shrinks
    // Rows average to 0x80000000 and 0x80808080; the middle column lies half-way.
    EXPECT_EQ(Texels(p), (std::vector<DWORD>{0x80000000, 0x80404040, 0x80808080}));

    // A zero size or one above kMaxPictureDimension is refused, and the width check shows the
    // picture is unchanged.
    EXPECT_FALSE(ScalePicture(p, 0, 4));
    EXPECT_FALSE(ScalePicture(p, kMaxPictureDimension + 1, 1));
    EXPECT_EQ(p.width, 3u);
}

TEST(PictureTools, ColorKeyClearsMatchingTexels)
{
    DecodedPicture x = MakeArgb(3, 1, {0x00FF00FF, 0xFFFF00FF, 0x12345678}, D3DFMT_X8R8G8B8);
    // The X byte reads as 0xFF, so an opaque key matches the first two texels.
    ASSERT_TRUE(ApplyColorKey(x, 0xFFFF00FF));
    // Texels that match the key are set to 0 and need real alpha, so the picture becomes A8R8G8B8,
    // and texels that do not match get the X byte replaced by 0xFF.
    EXPECT_EQ(x.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Texels(x), (std::vector<DWORD>{0, 0, 0xFF345678}));

    // Against A8R8G8B8 the key's alpha byte must match too.
    DecodedPicture a = MakeArgb(2, 1, {0x00FF00FF, 0xFFFF00FF});
    ASSERT_TRUE(ApplyColorKey(a, 0x00FF00FF));
    EXPECT_EQ(Texels(a), (std::vector<DWORD>{0, 0xFFFF00FF}));
}

TEST(PictureTools, PrepareFollowsTheRequest)
{
    // The defaults: own size and format, full chain.
    DecodedPicture p = MakeArgb(8, 4, std::vector<DWORD>(32, 0xFF336699), D3DFMT_X8R8G8B8);
    // The fields are, in order, width, height, level count, format and colour key. All-ones in the
    // first four keeps the picture's own values, and the full chain of 8 x 4 is four levels.
    ASSERT_TRUE(PreparePicture(p, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, static_cast<D3DFORMAT>(0xFFFFFFFF), 0}));
    EXPECT_EQ(p.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.width, 8u);
    EXPECT_EQ(p.levels.size(), 4u);

    // Size, one level and a 16-bit format asked for.
    DecodedPicture q = MakeArgb(8, 4, std::vector<DWORD>(32, 0xFFFF00FF));
    // Scales to 4 x 4, keeps one level and converts last, so the flat magenta packs to 0xFC1F as
    // in the 16-bit conversion test.
    ASSERT_TRUE(PreparePicture(q, {4, 4, 1, D3DFMT_A1R5G5B5, 0}));
    EXPECT_EQ(q.width, 4u);
    EXPECT_EQ(q.height, 4u);
    ASSERT_EQ(q.levels.size(), 1u);
    EXPECT_EQ(q.format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(Texel16(q, 3, 3), 0xFC1F);

    // A key on a picture without alpha gives it alpha.
    DecodedPicture k = MakeArgb(2, 1, {0xFFFF00FF, 0xFF123456}, D3DFMT_X8R8G8B8);
    // A width and height of 0 and D3DFMT_UNKNOWN keep the picture's own size and format; the key
    // alone moves it to A8R8G8B8.
    ASSERT_TRUE(PreparePicture(k, {0, 0, 1, D3DFMT_UNKNOWN, 0xFFFF00FF}));
    EXPECT_EQ(k.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Texels(k), (std::vector<DWORD>{0, 0xFF123456}));

    std::string error;
    DecodedPicture bad = MakeArgb(2, 1, {0, 0});
    // The optional third argument receives a message when the requested format is refused.
    EXPECT_FALSE(PreparePicture(bad, {0, 0, 0, D3DFMT_A8P8, 0}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace picture_tools_test
