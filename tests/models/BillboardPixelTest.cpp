// Billboards drawn through the OpenGL device: the picture faces the camera,
// upright and not mirrored, from any heading; the lit mode colours it by the
// material alone.
#include "models/Camera.h"

#include "support/GlTestDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The render target is 64 by 64; the probe positions in ExpectQuadrants are chosen for this size.
constexpr UINT kSize = 64;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
// Dark grey, unlike every texel and tinted result, so uncovered pixels can be told from the
// picture.
constexpr D3DCOLOR kBackground = 0xFF202020;

class BillboardPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gpu.Open(kSize, kSize));
        device = gpu.device;
        // The camera builds its billboard buffer on the global device (BillboardTest shows
        // creation failing without it), so it must point at the test device; TearDown clears it
        // again.
        g_pd3dDevice = device;
        // 2 x 2 picture: red, green over blue, white (rows top-down).
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        const DWORD texels[4] = {kRed, kGreen, kBlue, kWhite};
        D3DLOCKED_RECT rect{};
        ASSERT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch, &texels[y * 2], 8);
        texture->UnlockRect(0);
    }
    void TearDown() override
    {
        // Unbinds the texture before releasing it, so the device is not left with a released
        // texture bound.
        if (device)
            device->SetTexture(0, nullptr);
        if (texture)
            texture->Release();
        g_pd3dDevice = nullptr;
        gpu.Close();
    }

    // A camera 20 units from the origin at the heading, looking at it.
    void Place(CCamera& camera, float headingDegrees)
    {
        // Degrees to radians; at heading 90 the camera sits at (-20, 0, 0) and, at heading 0, at
        // (0, 0, -20), in each case 20 units from the origin it looks at.
        const float h = headingDegrees * 3.1415927f / 180.0f;
        camera.SetPosition(-20.0f * std::sin(h), 0.0f, -20.0f * std::cos(h));
        camera.SetAngles(0.0f, headingDegrees, 0.0f);
        camera.SetProjection(0.7853982f, 1.0f, 1.0f, 100.0f);
        camera.Update();
    }

    // Probes at 24 and 40 lie 8 pixels inside each quadrant of the quad around the centre 32; (4,
    // 4) and (60, 60) fall outside it and must show the background.
    void ExpectQuadrants(DWORD upperLeft, DWORD upperRight, DWORD lowerLeft, DWORD lowerRight)
    {
        // A billboard of side 8 at distance 20 spans about pixels 16 .. 48.
        const struct {
            UINT x, y;
            DWORD colour;
        } probes[] = {{24, 24, upperLeft}, {40, 24, upperRight}, {24, 40, lowerLeft}, {40, 40, lowerRight},
                      {4, 4, kBackground}, {60, 60, kBackground}};
        for (const auto& p : probes) {
            const DWORD got = gpu.Pixel(p.x, p.y);
            // Compared with a tolerance of 3; the message prints only the RGB part of each colour.
            EXPECT_TRUE(NearRgb(got, p.colour, 3)) << "pixel (" << p.x << ", " << p.y << ") is " << std::hex
                                                   << (got & 0xFFFFFF) << ", expected " << (p.colour & 0xFFFFFF);
        }
    }

    GlTestDevice gpu;
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;
};

TEST_F(BillboardPixelTest, PictureFacesTheCameraUprightAndUnmirrored)
{
    // Three headings, one of them off the axes, so a quad that turns the wrong way or mirrors
    // shows up in at least one.
    for (float heading : {0.0f, 90.0f, 225.0f}) {
        SCOPED_TRACE(heading);
        CCamera camera(CCamera::kFree);
        Place(camera, heading);
        ASSERT_EQ(camera.CreateBillboardBuffer(), D3D_OK);
        ASSERT_EQ(camera.Apply(device), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        camera.BeginBillboards(false);
        device->SetTexture(0, texture);
        // The colour is black and the unlit mode ignores it, so the pixels must be the plain
        // texels.
        camera.DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 8.0f, D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
        camera.EndBillboards();
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // Red upper left and green upper right show that the texture's top row lands on top and is
        // not mirrored.
        ExpectQuadrants(kRed, kGreen, kBlue, kWhite);
        device->SetTexture(0, nullptr);
        // Each pass makes a new camera with its own buffer, so the buffer is released before the
        // next camera makes one.
        camera.ReleaseBillboardBuffer();
    }
}

TEST_F(BillboardPixelTest, TintedAndLitBatchesColourThePicture)
{
    CCamera camera(CCamera::kFree);
    Place(camera, 30.0f);
    ASSERT_EQ(camera.CreateBillboardBuffer(), D3D_OK);
    ASSERT_EQ(camera.Apply(device), D3D_OK);

    // Tinted: texture x texture factor.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    camera.BeginBillboards(true);
    device->SetTexture(0, texture);
    // 0x80 per channel about halves each texel: red FF0000 becomes 800000 and white becomes
    // 808080.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    camera.DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 8.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera.EndBillboards();
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectQuadrants(0xFF800000, 0xFF008000, 0xFF000080, 0xFF808080);

    // Lit: the vertices carry no normal, so the lit colour is the material's
    // emissive (+ ambient x the device's ambient, 0): texture x billboard colour.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    camera.BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    device->SetTexture(0, texture);
    // Texel times (1, 0.5, 0): red stays FF0000, green 00FF00 becomes 008000, blue becomes black
    // and white becomes FF8000.
    camera.DrawBillboardBatched(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 8.0f, D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f));
    camera.EndBillboards();
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectQuadrants(0xFFFF0000, 0xFF008000, 0xFF000000, 0xFFFF8000);

    device->SetTexture(0, nullptr);
    camera.ReleaseBillboardBuffer();
}

}  // namespace
