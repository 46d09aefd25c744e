// Bonus items on the OpenGL device: a field of turning, lit model items
// (tinted diamonds and plain treasure, two models with two textured subsets
// each) drawn by the level in its model batch against the same items drawn
// one at a time by CItem::Render.
#include "world/Level.h"

#include "core/Random.h"
#include "media/TextureManager.h"
#include "models/Camera.h"
#include "models/ModelTestSupport.h"
#include "models/TexturedModel.h"
#include "support/GlTestDevice.h"
#include "support/TextureTestSupport.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The back buffer is square at this size, so the test expects 128 x 128 = 16384 pixels, and a
// pixel index i is column i % 128, row i / 128.
constexpr UINT kBatchViewSize = 128;
// Each frame is cleared to this colour. The test counts a pixel as drawn when its low 24 bits
// differ from it, so alpha is ignored.
constexpr D3DCOLOR kBatchBackground = 0xFF202020;

class ItemBatchPixelTest : public ::testing::Test {
protected:
    // The device is opened and stored in g_pd3dDevice before the texture manager is created, and
    // the manager exists before AddTexture and MakeModel use it. RandomReset makes the item set-up
    // draws the same on every run.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gpu.Open(kBatchViewSize, kBatchViewSize));
        device = gpu.device;
        g_pd3dDevice = device;
        g_pTextureManager = new CTextureManager(16);
        RandomReset();
        // The game's states and light.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0x11111111);
        device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAREF, 1);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {0.9f, 0.85f, 0.8f, 1.0f};
        light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
        light.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
        D3DXVECTOR3 direction(0.4f, -0.7f, 0.6f);
        D3DXVec3Normalize(&direction, &direction);
        light.Direction = {direction.x, direction.y, direction.z};
        light.Attenuation0 = 1.0f;
        // Lighting and specular are both on, so the pixel comparison also covers the lit shading
        // of the turned models, not only their texels.
        ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
        ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);

        // Textures of a few different texels, so that coordinates show.
        const DWORD stripes = AddTexture("stripes", {0xFFE04020, 0xFF20E040, 0xFF2040E0, 0xFFE0E020});
        const DWORD plain = AddTexture("plain", {0xFFC0C0C0, 0xFF808080});
        // The two models take the same two textures in opposite subset order. If a batch mixed up
        // models or subsets, pixels would change.
        treasure = MakeModel(stripes, plain);
        diamond = MakeModel(plain, stripes);

        camera = std::make_unique<CCamera>(CCamera::kFree);
        camera->SetPosition(D3DXVECTOR3(15.0f, 1.5f, -9.0f));
        camera->SetAngles(0.0f, 0.0f, 0.0f);
        camera->SetProjection(1.2f, 1.0f, 1.0f, 200.0f);
        camera->Update();
        ASSERT_EQ(camera->Apply(device), D3D_OK);
    }
    // The level is reset first because its items hold raw pointers into treasure and diamond. The
    // globals are cleared before the device closes.
    void TearDown() override
    {
        if (device)
            device->SetTexture(0, nullptr);
        level.reset();
        treasure.reset();
        diamond.reset();
        camera.reset();
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        g_pd3dDevice = nullptr;
        gpu.Close();
    }

    DWORD AddTexture(const std::string& name, const std::vector<DWORD>& texels)
    {
        // Static, so the scratch directory is made once and shared by both textures.
        static const fs::path dir = texture_test::ScratchDir("item_batch_pixels");
        const fs::path path = dir / (name + ".tga");
        // Writes a one-texel-high strip of texels.size() texels.
        texture_test::WriteFileBytes(path, texture_test::MakeTga(static_cast<UINT>(texels.size()), 1, texels, false));
        const UINT id = g_pTextureManager->AddTexture(path.string().c_str(), nullptr);
        // A texture id of 0 is treated as a failed load.
        EXPECT_NE(id, 0u);
        return id;
    }

    std::unique_ptr<CTexturedModel> MakeModel(DWORD texture0, DWORD texture1)
    {
        auto model = std::make_unique<CTexturedModel>();
        std::istringstream is(model_test::TwoSubsetModel(texture0, texture1));
        is >> *model;
        EXPECT_NE(model->GetMesh(), nullptr);
        return model;
    }

    // Rows of diamonds and treasure, all turned alike (facing the camera at
    // turn 0, a quarter of a second turns them by 45 degrees).
    void PlaceItems(float turnSeconds)
    {
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 5; ++col) {
                // The items form a checkerboard: an even row + col gives a diamond, so 10 of the
                // 20 items are diamonds, and neighbours in a row alternate.
                const bool isDiamond = (row + col) % 2 == 0;
                auto* item = new CItem(0, 1);
                // Side by side apart (the model is 6 units wide), each row
                // behind the one before and partly hidden by it.
                const D3DXVECTOR3 at(static_cast<float>(col) * 6.5f + 1.7f * static_cast<float>(row),
                                     static_cast<float>(row) * 0.6f, static_cast<float>(row) * 3.1f);
                item->SetType(at, isDiamond ? kItemDiamond : kItemTreasure);
                item->AttachModel(isDiamond ? diamond.get() : treasure.get());
                // Every item gets the same elapsed time, so all of them share one turn and can
                // fall into one batch per model.
                item->UpdateEffects(turnSeconds);
                level->AddItem(item);
            }
        }
    }

    // The back buffer after the items are drawn batched by the level, or one by one.
    std::vector<DWORD> Frame(bool batched)
    {
        // Depth is cleared as well as colour, so the second frame does not inherit depth from the
        // first.
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBatchBackground, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        if (batched)
            DrawBatched();
        else
            DrawOneByOne();
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<DWORD> pixels;
        EXPECT_TRUE(gpu.gl->ReadBackBuffer(pixels, nullptr, nullptr));
        return pixels;
    }
    void DrawBatched() { level->RenderItems(camera.get()); }
    // Mirrors the level's states around the items. Alpha test is on for the loop, each Render is
    // told to draw inside the caller's billboard batch, and EndBillboards closes whatever batch is
    // left open.
    void DrawOneByOne()
    {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        for (CItem* item : level->m_items)
            item->Render(camera.get(), false);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        camera->EndBillboards();
    }

    GlTestDevice gpu;
    IDirect3DDevice8* device = nullptr;
    std::unique_ptr<CCamera> camera;
    std::unique_ptr<CTexturedModel> treasure;
    std::unique_ptr<CTexturedModel> diamond;
    std::unique_ptr<CLevel> level = std::make_unique<CLevel>();
};

}  // namespace

TEST_F(ItemBatchPixelTest, BatchedItemsDrawTheSamePixelsAsItemsDrawnOneByOne)
{
    // Each turn time builds a fresh level, so no item or batch state carries over from the
    // previous turn.
    for (const float turn : {0.0f, 0.17f, 0.31f}) {
        level = std::make_unique<CLevel>();
        PlaceItems(turn);
        const std::vector<DWORD> alone = Frame(false);
        const std::vector<DWORD> batched = Frame(true);
        ASSERT_EQ(alone.size(), static_cast<std::size_t>(kBatchViewSize) * kBatchViewSize);
        ASSERT_EQ(batched.size(), alone.size());
        std::size_t drawn = 0;
        std::size_t differ = 0;
        std::size_t first = alone.size();
        for (std::size_t i = 0; i < alone.size(); ++i) {
            // drawn only confirms that the items cover a real part of the frame (more than 1000 of
            // 16384 pixels). The equality test is separate.
            drawn += (alone[i] & 0xFFFFFF) != (kBatchBackground & 0xFFFFFF) ? 1 : 0;
            if (alone[i] != batched[i]) {
                // Only the index of the first mismatching pixel is kept, for the failure message.
                first = differ == 0 ? i : first;
                ++differ;
            }
        }
        EXPECT_GT(drawn, 1000u) << "turn " << turn;  // the items fill a good part of the picture
        EXPECT_EQ(differ, 0u) << "turn " << turn << ": first at (" << first % kBatchViewSize << ", " << first / kBatchViewSize
                              << "): " << std::hex << (first < alone.size() ? alone[first] : 0) << " alone, "
                              << (first < alone.size() ? batched[first] : 0) << " batched";
    }
}
