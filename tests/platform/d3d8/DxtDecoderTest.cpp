#include "platform/d3d8/gl/DxtDecoder.h"

#include <gtest/gtest.h>

namespace {

TEST(DxtDecoderTest, DecodesColourAndAlphaBlocks)
{
    // DXT1, red then blue end points, texel i uses index i % 4.
    const BYTE dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::vector<DWORD> texels;
    ASSERT_TRUE(DecodeDxt(D3DFMT_DXT1, dxt1, sizeof dxt1, 8, 4, 4, texels));
    ASSERT_EQ(texels.size(), 16u);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[1], 0xFF0000FFu);
    EXPECT_EQ(texels[2], 0xFFAA0055u);
    EXPECT_EQ(texels[3], 0xFF5500AAu);

    // c0 <= c1: three colours and transparent black.
    const BYTE punch[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0x00, 0x00, 0x00};
    ASSERT_TRUE(DecodeDxt(D3DFMT_DXT1, punch, sizeof punch, 8, 2, 2, texels));
    ASSERT_EQ(texels.size(), 4u);
    EXPECT_EQ(texels[0], 0u);

    // DXT3: explicit 4-bit alpha.
    BYTE dxt3[16] = {0x0F, 0xF0};
    std::memcpy(dxt3 + 8, dxt1, 8);
    ASSERT_TRUE(DecodeDxt(D3DFMT_DXT3, dxt3, sizeof dxt3, 16, 4, 4, texels));
    EXPECT_EQ(texels[0] >> 24, 0xFFu);
    EXPECT_EQ(texels[1] >> 24, 0x00u);
    EXPECT_EQ(texels[3] >> 24, 0xFFu);

    // DXT5: interpolated alpha, index 1 everywhere = the second end point.
    BYTE dxt5[16] = {200, 100, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    std::memcpy(dxt5 + 8, dxt1, 8);
    ASSERT_TRUE(DecodeDxt(D3DFMT_DXT5, dxt5, sizeof dxt5, 16, 4, 4, texels));
    EXPECT_EQ(texels[0] >> 24, 100u);

    // Too little data or an unknown format fails.
    EXPECT_FALSE(DecodeDxt(D3DFMT_DXT1, dxt1, 7, 8, 4, 4, texels));
    EXPECT_FALSE(DecodeDxt(D3DFMT_DXT5, dxt5, sizeof dxt5, 16, 8, 4, texels));
    EXPECT_FALSE(DecodeDxt(D3DFMT_A8R8G8B8, dxt1, sizeof dxt1, 8, 4, 4, texels));
}

} // namespace
