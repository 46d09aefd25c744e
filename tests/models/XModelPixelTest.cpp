// A .x model loaded, placed and drawn on the OpenGL device (SDL's offscreen
// driver): plain, then tinted.
#include "models/ModelTestSupport.h"
#include "support/GlTestDevice.h"

#include <cstdlib>
#include <fstream>

namespace xmodel_pixel_test {

namespace {

using namespace model_test;

constexpr UINT kSize = 64;

TEST(XModelPixelTest, LoadedModelDrawsPlainAndTinted)
{
    GlTestDevice gpu;
    ASSERT_NO_FATAL_FAILURE(gpu.Open(kSize, kSize));
    g_pd3dDevice = gpu.device;
    g_pTextureManager = new CTextureManager(255);

    // A 2 x 2 texture: white on the left, red on the right.
    const fs::path dir = texture_test::ScratchDir("x_pixels");
    const std::string texture = (dir / "halves.tga").string();
    texture_test::WriteFileBytes(texture, texture_test::MakeTga(2, 2, {0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF, 0xFFFF0000}, false));
    ASSERT_EQ(g_pTextureManager->AddTexture(texture.c_str(), nullptr), 1u);

    // A quad facing +Z, textured left to right; diffuse 0.75 gives ambient 0.5.
    const std::string path = (dir / "quad.x").string();
    std::ofstream(path) << "xof 0303txt 0032\nMesh { 4; -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;\n"
                           " 2; 3;0,1,2;, 3;0,2,3;;\n"
                           " MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }\n"
                           " MeshMaterialList { 1; 1; 0;; Material { 0.75;0.75;0.75;1;; 0; 0;0;0;; 0;0;0;;\n"
                           "  TextureFilename { \"" << texture << "\"; } } } }\n";
    {
        CTexturedModel model;
        ASSERT_EQ(model.LoadX(path.c_str(), 0), D3D_OK); // turned to face the camera: left and right swap
        ASSERT_EQ(model.GetSubset(0)->textureIds[0], 1u);
        const D3DXVECTOR3 at(0, 0, 5);
        model.SetPosition(&at);

        IDirect3DDevice8* d = gpu.device;
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoLH(&projection, 4, 4, 0.1f, 100);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);

        // Plain: texture x lit material (ambient 0.5).
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        d->BeginScene();
        model.SetupRenderStates();
        model.SetupTextureStages(0);
        model.Render(nullptr);
        d->EndScene();
        EXPECT_TRUE(NearRgb(gpu.Pixel(20, 32), 0x800000, 3)) << std::hex << gpu.Pixel(20, 32);
        EXPECT_TRUE(NearRgb(gpu.Pixel(44, 32), 0x808080, 3)) << std::hex << gpu.Pixel(44, 32);
        EXPECT_TRUE(NearRgb(gpu.Pixel(4, 4), 0x202020, 1)) << std::hex << gpu.Pixel(4, 4);
        EXPECT_TRUE(NearRgb(gpu.Pixel(32, 10), 0x202020, 1)) << "the quad spans the middle half only";

        // Tinted green: white texels turn green, red ones black.
        const D3DCOLORVALUE green = {0, 1, 0, 1};
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        d->BeginScene();
        model.RenderTinted(nullptr, &green);
        d->EndScene();
        EXPECT_TRUE(NearRgb(gpu.Pixel(44, 32), 0x00FF00, 3)) << std::hex << gpu.Pixel(44, 32);
        EXPECT_TRUE(NearRgb(gpu.Pixel(20, 32), 0x000000, 3)) << std::hex << gpu.Pixel(20, 32);
        EXPECT_TRUE(NearRgb(gpu.Pixel(4, 4), 0x202020, 1));
        EXPECT_EQ(model.GetMaterial(0).Ambient.g, model.GetMaterial(0).Ambient.r); // stored material unchanged
    }
    delete g_pTextureManager;
    g_pTextureManager = nullptr;
    g_pd3dDevice = nullptr;
    gpu.Close();
}

} // namespace

}  // namespace xmodel_pixel_test
