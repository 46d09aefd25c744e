// The sprite on the OpenGL device under SDL's offscreen driver: a picture
// loaded through D3DX, drawn turned, scaled and tinted, read back as pixels.
#include "platform/d3dx8/d3dx8sprite.h"
#include "platform/d3dx8/d3dx8tex.h"

#include "support/GlTestDevice.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sprite_gl_test {

using namespace texture_test;

namespace {

constexpr UINT kSize = 64;

TEST(SpriteGl, TurnedScaledAndTintedPicture)
{
    GlTestDevice gpu;
    ASSERT_NO_FATAL_FAILURE(gpu.Open(kSize, kSize));
    IDirect3DDevice8* device = gpu.device;

    // A 16 x 16 picture in four quadrants: red, green / blue, white.
    std::vector<DWORD> texels;
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x)
            texels.push_back(y < 8 ? (x < 8 ? 0xFFFF0000 : 0xFF00FF00) : (x < 8 ? 0xFF0000FF : 0xFFFFFFFF));
    const std::vector<BYTE> file = MakeTga(16, 16, texels, true);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, file.data(), static_cast<UINT>(file.size()), &texture),
              D3D_OK);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);

    // The caller draws with the depth test on; the sprite ignores it.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 0.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Twice the size (32 x 32), a quarter turn clockwise about its middle,
    // placed at (16, 16), tinted yellow.
    const D3DXVECTOR2 scale(2, 2), centre(16, 16), move(16, 16);
    EXPECT_EQ(sprite->Draw(texture, nullptr, &scale, &centre, D3DX_PI / 2, &move, 0xFFFFFF00), D3D_OK);
    // The white quadrant at half alpha in the top-left corner, 8 x 8.
    const RECT white = {8, 8, 16, 16};
    EXPECT_EQ(sprite->Draw(texture, &white, nullptr, nullptr, 0.0f, nullptr, 0x80FFFFFF), D3D_OK);
    // A region twice the texture's width repeats it: 32 x 4 at (0, 56).
    const RECT wide = {0, 0, 32, 4};
    const D3DXVECTOR2 bottom(0, 56);
    EXPECT_EQ(sprite->Draw(texture, &wide, nullptr, nullptr, 0.0f, &bottom, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    struct Probe {
        UINT x, y;
        DWORD rgb;
        const char* what;
    } probes[] = {
        {24, 24, 0x000000, "blue quadrant turned to the top left, yellow tint removes blue"},
        {40, 24, 0xFF0000, "red quadrant turned to the top right"},
        {40, 40, 0x00FF00, "green quadrant turned to the bottom right"},
        {24, 40, 0xFFFF00, "white quadrant turned to the bottom left, tinted yellow"},
        {17, 17, 0x000000, "inner edge of the turned picture"},
        {46, 46, 0x00FF00, "inner edge of the turned picture"},
        {12, 32, 0x404040, "outside: background"},
        {52, 32, 0x404040, "outside: background"},
        {4, 4, 0xA0A0A0, "half-transparent white over the background"},
        {10, 4, 0x404040, "beside the small sprite"},
        {4, 58, 0xFF0000, "wide region, first copy"},
        {20, 58, 0xFF0000, "wide region, second copy"},
        {12, 58, 0x00FF00, "wide region, first copy"},
        {28, 58, 0x00FF00, "wide region, second copy"},
        {36, 58, 0x404040, "beside the wide region"},
    };
    for (const Probe& p : probes) {
        const DWORD got = gpu.Pixel(p.x, p.y) & 0xFFFFFF;
        EXPECT_TRUE(NearRgb(got, p.rgb, 3)) << p.what << ": pixel (" << p.x << ", " << p.y << ") is " << std::hex
                                            << got << ", expected " << p.rgb;
    }
    DWORD zenable = 0;
    device->GetRenderState(D3DRS_ZENABLE, &zenable);
    EXPECT_EQ(zenable, DWORD(D3DZB_TRUE));

    EXPECT_EQ(sprite->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

} // namespace

}  // namespace sprite_gl_test
