// The level drawn on the OpenGL device: a lightmapped wall (surface x
// lightmap x 2, the lightmap read with the second coordinate set) and an
// alpha-tested fence in the alpha pass in front of a vertex-lit wall.
#include "world/Level.h"

#include "media/TextureManager.h"
#include "models/Camera.h"
#include "support/GlTestDevice.h"
#include "support/LevelMeshFixture.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using level_mesh::Look;

constexpr UINT kSize = 64;
constexpr D3DCOLOR kBackground = 0xFF202020;

// a x b x 2 per channel, as MODULATE2X gives it.
DWORD Modulate2x(DWORD a, DWORD b)
{
    DWORD out = 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float x = static_cast<float>((a >> shift) & 0xFF) / 255.0f;
        const float y = static_cast<float>((b >> shift) & 0xFF) / 255.0f;
        const float c = std::min(1.0f, 2.0f * x * y);
        out |= static_cast<DWORD>(std::lround(c * 255.0f)) << shift;
    }
    return out;
}

class LevelRenderPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gpu.Open(kSize, kSize));
        device = gpu.device;
        g_pd3dDevice = device;
        g_pTextureManager = new CTextureManager(16);
        // The game's global states.
        device->SetRenderState(D3DRS_ALPHAREF, 1);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        camera = std::make_unique<CCamera>(CCamera::kFree);
    }
    void TearDown() override
    {
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetTexture(1, nullptr);
        }
        level.reset();
        camera.reset();
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        g_pd3dDevice = nullptr;
        gpu.Close();
    }

    // A texture of one row of texels; answers its id.
    DWORD AddTexture(const std::string& name, const std::vector<DWORD>& texels, bool alpha)
    {
        static const fs::path dir = texture_test::ScratchDir("level_pixels");
        const fs::path path = dir / (name + ".tga");
        texture_test::WriteFileBytes(path, texture_test::MakeTga(static_cast<UINT>(texels.size()), 1, texels, alpha));
        const UINT id = g_pTextureManager->AddTexture(path.string().c_str(), nullptr);
        EXPECT_NE(id, 0u);
        return id;
    }

    // The camera at the eye looking along +Z, 90 degrees of view.
    void LookFrom(const D3DXVECTOR3& eye)
    {
        camera->SetPosition(eye);
        camera->SetAngles(0.0f, 0.0f, 0.0f);
        camera->SetProjection(1.5707964f, 1.0f, 1.0f, 1000.0f);
        camera->Update();
        ASSERT_EQ(camera->Apply(device), D3D_OK);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);
    }

    void Clear() { ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK); }

    // Level passes in the order given: false the opaque pass, true the alpha pass (alpha-test variant).
    void Draw(std::initializer_list<bool> passes)
    {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        for (bool alphaPass : passes)
            level->Render(camera.get(), alphaPass, true);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    void ExpectPixel(UINT x, UINT y, DWORD expected, int tolerance = 4)
    {
        const DWORD got = gpu.Pixel(x, y);
        EXPECT_TRUE(NearRgb(got, expected, tolerance)) << "pixel (" << x << ", " << y << ") is " << std::hex
                                                       << (got & 0xFFFFFF) << ", expected " << (expected & 0xFFFFFF);
    }

    GlTestDevice gpu;
    IDirect3DDevice8* device = nullptr;
    std::unique_ptr<CCamera> camera;
    std::unique_ptr<CLevel> level = std::make_unique<CLevel>();
};

TEST_F(LevelRenderPixelTest, LightmappedWallIsSurfaceTimesLightmapTimesTwo)
{
    constexpr DWORD kSurface = 0xFFC08040;
    constexpr DWORD kDark = 0xFF404040;
    constexpr DWORD kLight = 0xFF808080;
    const DWORD surface = AddTexture("surface", {kSurface, kSurface}, false);
    // Dark on the left of the lightmap; the wall's lightmap coordinates run
    // right to left, so the wall is light on the left.
    const DWORD lightmap = AddTexture("lightmap", {kDark, kDark, kLight, kLight}, false);
    ASSERT_TRUE(level_mesh::BuildMazeWithMesh(*level, {"#"}, Look{surface, lightmap, 0xFF202020}, Look{}));

    // The wall block's -z face spans x 0..64 at z = 0: from 40 units away it
    // covers screen x 6..58, every row.
    ASSERT_NO_FATAL_FAILURE(LookFrom(D3DXVECTOR3(32.0f, 64.0f, -40.0f)));
    ASSERT_NO_FATAL_FAILURE(Clear());
    ASSERT_NO_FATAL_FAILURE(Draw({false, true}));
    for (UINT y : {10u, 32u, 54u}) {
        ExpectPixel(16, y, Modulate2x(kSurface, kLight));
        ExpectPixel(48, y, Modulate2x(kSurface, kDark));
    }
    ExpectPixel(2, 32, kBackground, 1);
}

TEST_F(LevelRenderPixelTest, AlphaTestedFenceShowsTheWallThroughItsClearTexels)
{
    constexpr DWORD kWallColour = 0xFF00C000;
    constexpr DWORD kVertexColour = 0xFF808080;
    const DWORD wall = AddTexture("wall", {kWallColour}, false);
    // Fence texels: opaque red on the left half, clear on the right half.
    const DWORD fence = AddTexture("fence", {0xFFFF0000, 0xFFFF0000, 0x000000FF, 0x000000FF}, true);
    ASSERT_TRUE(g_pTextureManager->HasAlpha(fence));

    using level_mesh::BoxSide;
    const std::vector<level_mesh::Face> faces = {
        BoxSide({-100, -100, 100}, {164, 164, 110}, level_mesh::kMinusZ, Look{wall, 0, kVertexColour}),
        BoxSide({0, 0, 50}, {64, 64, 51}, level_mesh::kMinusZ, Look{fence, 0, kVertexColour}),
    };
    ASSERT_TRUE(level_mesh::ReadMesh(*level, faces));
    level_mesh::SetTree(*level,
                        {CBspNode(0, 0, 1, 75, -100, -100, 40, 164, 164, 110, LeafReference(0), LeafReference(1))},
                        {level_mesh::LeafSpec{{-100, -100, 100}, {164, 164, 110}, {0}},
                         level_mesh::LeafSpec{{0, 0, 50}, {64, 64, 51}, {1}}});

    // The fence (64 units away) covers screen x 16..48; its left half is
    // around x 24, its right half around x 40.
    ASSERT_NO_FATAL_FAILURE(LookFrom(D3DXVECTOR3(32.0f, 32.0f, -14.0f)));
    const DWORD wallSeen = Modulate2x(kWallColour, kVertexColour);
    const DWORD fenceSeen = Modulate2x(0xFFFF0000, kVertexColour);

    // Opaque pass alone: the fence is not in it.
    ASSERT_NO_FATAL_FAILURE(Clear());
    ASSERT_NO_FATAL_FAILURE(Draw({false}));
    ExpectPixel(24, 32, wallSeen);
    ExpectPixel(40, 32, wallSeen);

    // Both passes, in the game's order.
    ASSERT_NO_FATAL_FAILURE(Clear());
    ASSERT_NO_FATAL_FAILURE(Draw({false, true}));
    ExpectPixel(24, 32, fenceSeen);
    ExpectPixel(40, 32, wallSeen);

    // The fence first: its clear texels must leave no depth behind for the
    // wall drawn after it.
    ASSERT_NO_FATAL_FAILURE(Clear());
    ASSERT_NO_FATAL_FAILURE(Draw({true, false}));
    ExpectPixel(24, 32, fenceSeen);
    ExpectPixel(40, 32, wallSeen);
}

}  // namespace
