/*
 * Checks how CItem::Render, CItem::RenderBatched and CLevel::RenderItems drive the device, by
 * reading the call log of the billboard camera fixture. The log shows which draws happen, in what
 * order, and with which textures, world matrices, blend, lighting and stage states. SetUp writes a
 * 4 x 4 green picture texture and then clears the log, so each test sees only its own calls. In
 * the log, item pictures and particle sparks are DrawPrimitive quads, single models are
 * DrawIndexedPrimitive, and the level's model batches are DrawIndexedPrimitiveUP. Several tests
 * also check whether the camera's unlit or lit billboard batch is left open.
 */
#include "world/Item.h"

#include "world/Level.h"

#include "core/Random.h"
#include "media/TextureManager.h"
#include "models/BillboardCameraFixture.h"
#include "models/ModelTestSupport.h"
#include "models/ParticleSystem.h"
#include "models/TexturedModel.h"
#include "support/TextureTestSupport.h"
#include "ItemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The log names used to tell model draws from quad draws.
constexpr char kModelDraw[] = "DrawIndexedPrimitive";
constexpr char kQuadDraw[] = "DrawPrimitive";

class ItemRenderTest : public BillboardCameraFixture {
protected:
    void SetUp() override
    {
        // The base fixture owns the device and the log, so it must set up first. The log is
        // cleared last so the texture load's calls are not counted.
        ASSERT_NO_FATAL_FAILURE(BillboardCameraFixture::SetUp());
        RandomReset();
        g_pTextureManager = new CTextureManager(16);
        static const fs::path dir = texture_test::ScratchDir("item_textures");
        const fs::path path = dir / "pic.tga";
        texture_test::WriteFileBytes(path, texture_test::MakeTga(4, 4, std::vector<DWORD>(16, 0xFF00FF00u), true));
        picture = static_cast<int>(g_pTextureManager->AddTexture(path.string().c_str(), nullptr));
        ASSERT_NE(picture, 0);
        // Kept so recorded states can be matched against their stage 0 texture.
        pictureTexture = g_pTextureManager->GetTexture(static_cast<UINT>(picture));
        log().Clear();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the texture manager goes before the fixture's device.
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        BillboardCameraFixture::TearDown();
    }

    // A model with a mesh: two subsets, a box of 2 x 1 x 1 units.
    std::unique_ptr<CTexturedModel> MakeModel()
    {
        auto model = std::make_unique<CTexturedModel>();
        // Both subsets use texture id 0.
        std::istringstream is(model_test::TwoSubsetModel(0, 0));
        is >> *model;
        EXPECT_NE(model->GetMesh(), nullptr);
        return model;
    }

    // The draws in the log, by name.
    std::vector<const d3d::RecordedCall*> Draws(const char* name) const { return log().All(name); }
    // Quad draws showing our picture.
    std::size_t PictureDraws() const
    {
        std::size_t n = 0;
        for (const auto* d : Draws(kQuadDraw))
            n += d->state->textures[0] == pictureTexture ? 1 : 0;
        return n;
    }
    // Index of the first call of that name at or after `from`, -1 when none.
    int Find(const std::string& name, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < log().calls.size(); ++i)
            if (log().calls[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // Returns the index of the first SetRenderState call that sets state to value, or -1 if there
    // is none. Recorded arguments are 64-bit, hence the cast.
    int FindState(D3DRENDERSTATETYPE state, DWORD value) const
    {
        for (std::size_t i = 0; i < log().calls.size(); ++i) {
            const auto& c = log().calls[i];
            if (c.name == "SetRenderState" && c.args[0] == state && c.args[1] == static_cast<std::int64_t>(value))
                return static_cast<int>(i);
        }
        return -1;
    }

    // A billboard item of size 52 tinted (0.5, 0.25, 1, 1). Only the points type gets a value,
    // 200, which the tint tests need.
    CItem Picture(DWORD type, int blendMode)
    {
        CItem item(0, blendMode);
        item.SetType(type, kAt, D3DXVECTOR3(), type == kItemPoints ? 200.0f : 0.0f, blendMode);
        item.SetBillboard(52.0f, D3DXCOLOR(0.5f, 0.25f, 1.0f, 1.0f), picture);
        return item;
    }

    int picture = 0;
    IDirect3DTexture8* pictureTexture = nullptr;
};

// The expected billboard world matrix: uniform scale side on the diagonal and the centre in the
// fourth row. The tests pass 26, the half size of a 52 billboard.
D3DXMATRIX BillboardWorld(const D3DXVECTOR3& centre, float side)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, side, side, side);
    m._41 = centre.x;
    m._42 = centre.y;
    m._43 = centre.z;
    return m;
}

TEST_F(ItemRenderTest, PictureInItsOwnBatchBobsAndCloses)
{
    CItem item = Picture(kItemPellet, 1);
    item.UpdateEffects(0.5f);  // a quarter of the cycle: 1.5 units up
    log().Clear();
    item.Render(camera.get(), true);

    const auto draws = Draws(kQuadDraw);
    ASSERT_EQ(draws.size(), 1u);
    const d3d::DeviceState& s = *draws[0]->state;
    EXPECT_EQ(s.textures[0], pictureTexture);
    // The picture sits at the bobbed centre, 1.5 units up, scaled by its half size of 26.
    EXPECT_EQ(D3DXMATRIX(s.world[0]), BillboardWorld(kAt + D3DXVECTOR3(0, 1.5f, 0), 26.0f));
    EXPECT_EQ(s.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(s.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(s.renderStates[D3DRS_ALPHATESTENABLE], DWORD(TRUE));
    EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], DWORD(FALSE));
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_SELECTARG1));
    // Blend states come before the batch opens; the batch is closed after the draw.
    EXPECT_LT(FindState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), Find("SetVertexShader"));
    // With true, Render closes its own batch after the draw, and its last call is a render state
    // that leaves alpha blending off.
    EXPECT_EQ(log().calls.back().name, "SetRenderState");
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_FALSE(camera->IsUnlitBatchOpen());

    // Inside the caller's batch: no alpha-test change and the batch stays open.
    log().Clear();
    item.Render(camera.get(), false);
    // With false, alpha test is the caller's job, so Render leaves it alone.
    EXPECT_EQ(FindState(D3DRS_ALPHATESTENABLE, TRUE), -1);
    EXPECT_EQ(PictureDraws(), 1u);
    EXPECT_TRUE(camera->IsUnlitBatchOpen());
    // Closes the batch the previous Render left open, so later calls start clean.
    camera->EndBillboards();
}

TEST_F(ItemRenderTest, PointsPictureIsTintedAndAdditiveIsLit)
{
    CItem points = Picture(kItemPoints, 1);
    ASSERT_TRUE(points.IsTinted());
    points.Render(camera.get(), true);
    const d3d::RecordedCall* draw = log().Last(kQuadDraw);
    ASSERT_NE(draw, nullptr);
    // A tinted picture modulates its texture by the texture factor, which holds the item's tint.
    EXPECT_EQ(draw->state->renderStates[D3DRS_TEXTUREFACTOR], DWORD(points.GetTint()));
    EXPECT_EQ(draw->state->stageStates[0][D3DTSS_COLORARG2], DWORD(D3DTA_TFACTOR));
    EXPECT_EQ(draw->state->stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));

    log().Clear();
    // Blend mode 2 draws additively (ONE, ONE) with lighting on and no alpha test. The billboard
    // colour becomes the material diffuse.
    CItem glow = Picture(kItemShot, 2);
    glow.Render(camera.get(), true);
    draw = log().Last(kQuadDraw);
    ASSERT_NE(draw, nullptr);
    const d3d::DeviceState& s = *draw->state;
    EXPECT_EQ(s.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.renderStates[D3DRS_ALPHATESTENABLE], DWORD(FALSE));
    EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    EXPECT_EQ(D3DXCOLOR(s.material.Diffuse), D3DXCOLOR(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(s.textures[0], pictureTexture);
    EXPECT_FALSE(camera->IsLitBatchOpen());
}

TEST_F(ItemRenderTest, TakenItemDrawsOnlyItsEffectUntilItEnds)
{
    CItem item = Picture(kItemPellet, 1);
    // A taken item at its effect position draws the pickup burst's 20 spark quads and no picture.
    item.SetTaken(true);
    item.MoveEffect(kAt.x, kAt.y, kAt.z);
    log().Clear();
    item.Render(camera.get(), true);
    EXPECT_EQ(PictureDraws(), 0u);
    EXPECT_EQ(Draws(kQuadDraw).size(), 20u);  // the burst's sparks

    // Once the effect has finished, neither Render nor RenderBatched draws anything.
    while (!item.IsEffectFinished())
        item.UpdateEffects(0.1f);
    log().Clear();
    item.Render(camera.get(), true);
    bool batched = false;
    item.RenderBatched(camera.get(), batched);
    EXPECT_TRUE(Draws(kQuadDraw).empty());
}

TEST_F(ItemRenderTest, PelletBatchSetsUpOnceAndAgainAfterAnEffect)
{
    std::vector<CItem> pellets;
    for (int i = 0; i < 4; ++i)
        pellets.push_back(Picture(kItemPellet, 1));
    // Pellet 2's one-shot effect draws its sparks between pellets, and this forces the picture
    // state to be set up again after it.
    pellets[2].SetOneShotEffect(true);
    log().Clear();

    // first comes in true, and the first RenderBatched that does the set-up sets it to false.
    bool first = true;
    camera->BeginBillboards(false);
    for (CItem& p : pellets)
        p.RenderBatched(camera.get(), first);
    camera->EndBillboards();
    EXPECT_FALSE(first);

    EXPECT_EQ(PictureDraws(), 4u);
    // 4 pictures plus the 20 sparks of pellet 2's effect.
    EXPECT_EQ(Draws(kQuadDraw).size(), 4u + 20u);
    // Picture texture bound twice: for the first pellet and after the effect.
    std::size_t binds = 0;
    for (const auto* c : log().All("SetTexture"))
        binds += c->args[1] == d3d::PointerArg(pictureTexture) ? 1 : 0;
    EXPECT_EQ(binds, 2u);
    // The second pellet only re-selects the billboard format.
    const int firstDraw = Find(kQuadDraw);
    ASSERT_GE(firstDraw, 0);
    // text holds the recorded argument, which here must be the billboard vertex format.
    EXPECT_EQ(log().calls[firstDraw + 1].name + "(" + log().calls[firstDraw + 1].text + ")",
              "SetVertexShader(" + std::to_string(kBillboardFvf) + ")");
    // Every pellet draw is an unlit one with the picture.
    for (const auto* d : Draws(kQuadDraw)) {
        if (d->state->textures[0] == pictureTexture) {
            EXPECT_EQ(d->state->renderStates[D3DRS_LIGHTING], DWORD(FALSE));
        }
    }
}

TEST_F(ItemRenderTest, ModelsTurnAndTintedOnesTakeTheTint)
{
    auto model = MakeModel();
    CItem apple(0, 1);
    apple.SetType(kAt, kItemApple);
    apple.AttachModel(model.get());
    apple.UpdateEffects(0.5f);  // a quarter turn
    camera->BeginBillboards(false);
    log().Clear();
    apple.Render(camera.get(), false);

    EXPECT_FALSE(camera->IsUnlitBatchOpen());  // the model closes any billboard batch first
    // The vertex format is set before the model's first subset is drawn.
    EXPECT_LT(Find("SetVertexShader"), Find(kModelDraw));
    const auto draws = Draws(kModelDraw);
    ASSERT_EQ(draws.size(), 2u);
    D3DXMATRIX turn, move, expected;
    // Half a second turns an item 90 degrees. The expected world is that Y rotation followed by
    // the move to kAt.
    D3DXMatrixRotationY(&turn, 90.0f * 3.14159265f / 180.0f);
    D3DXMatrixTranslation(&move, kAt.x, kAt.y, kAt.z);
    D3DXMatrixMultiply(&expected, &turn, &move);
    const D3DMATRIX& world = draws[0]->state->world[0];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(world.m[r][c], expected.m[r][c], 1e-4f);
    EXPECT_EQ(draws[0]->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
    // An untinted model draws its first subset unblended in a white material.
    EXPECT_EQ(D3DXCOLOR(draws[0]->state->material.Diffuse), D3DXCOLOR(1, 1, 1, 1));

    // A diamond is drawn blended in its tint; a gift hiding one is not.
    CItem diamond(0, 1);
    diamond.SetType(kAt, kItemDiamond);
    diamond.AttachModel(model.get());
    log().Clear();
    diamond.Render(camera.get(), false);
    ASSERT_EQ(Draws(kModelDraw).size(), 2u);
    // The second subset is the one that takes the tint, drawn with blending on.
    const d3d::DeviceState& tinted = *Draws(kModelDraw)[1]->state;
    EXPECT_EQ(D3DXCOLOR(tinted.material.Diffuse), diamond.GetTint());
    EXPECT_EQ(tinted.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));

    // Tries seeds until the gift hides a diamond, capped at 100000 tries. The hidden diamond's
    // second subset then draws in plain green rather than in a tint.
    std::uint32_t seed = 1;
    CItem gift(0, 1);
    do {
        RandomReset(seed++);
        gift.SetType(kItemGift, kAt, D3DXVECTOR3(), 0.0f, 1);
    } while (gift.GetType() != kItemDiamond && seed < 100000);
    ASSERT_EQ(gift.GetType(), kItemDiamond);
    gift.AttachModel(model.get());
    log().Clear();
    gift.Render(camera.get(), false);
    ASSERT_EQ(Draws(kModelDraw).size(), 2u);
    EXPECT_EQ(D3DXCOLOR(Draws(kModelDraw)[1]->state->material.Diffuse), D3DXCOLOR(0, 1, 0, 1));
}

TEST_F(ItemRenderTest, ExitPlaysItsImplodeOnceThenShowsModelAndSpiral)
{
    auto model = MakeModel();
    CItem exit(0, 1);
    exit.SetType(kItemExit, kAt, D3DXVECTOR3(), 0.0f, 1);
    exit.AttachModel(model.get());
    exit.SetOneShotEffect(true);
    // Ten steps of 0.1 s give the spiral particles that can be drawn.
    for (int i = 0; i < 10; ++i)
        exit.UpdateEffects(0.1f);  // the spiral's first particles set off
    log().Clear();
    exit.Render(camera.get(), false);
    const int model1 = Find(kModelDraw);
    ASSERT_GE(model1, 0);
    const int implode = Find(kQuadDraw);
    ASSERT_GE(implode, 0);
    EXPECT_LT(implode, model1);                   // the one-shot effect first
    EXPECT_GE(Find(kQuadDraw, model1 + 1), 0);    // the spiral after the model

    // Once the one-shot effect has gone, the model is drawn before any quad.
    while (exit.HasOneShotEffect())
        exit.UpdateEffects(0.1f);
    log().Clear();
    exit.Render(camera.get(), false);
    EXPECT_LT(Find(kModelDraw), Find(kQuadDraw));  // nothing drawn before the model
    // Drawing the exit never marks it taken.
    EXPECT_FALSE(exit.IsTaken());
}

TEST_F(ItemRenderTest, NoCameraOrDeviceDrawsNothing)
{
    CItem item = Picture(kItemPellet, 1);
    // A null camera, and then a null device, must each stop both paths before any call is made,
    // and first must stay true.
    item.Render(nullptr, true);
    bool first = true;
    item.RenderBatched(nullptr, first);
    g_pd3dDevice = nullptr;
    item.Render(camera.get(), true);
    item.RenderBatched(camera.get(), first);
    g_pd3dDevice = device;
    EXPECT_TRUE(log().calls.empty());
    EXPECT_TRUE(first);
}

// A level full of bonus items: every item of one model, tint and turn goes
// into one draw per subset of the model, however many there are; items with
// effects to show are drawn alone as before.
TEST_F(ItemRenderTest, ModelItemsCostOneDrawPerSubsetOfEachModel)
{
    auto fruit = MakeModel();
    auto treasure = MakeModel();
    auto gem = MakeModel();
    // Three item counts per model, to show the draw count does not grow with the number of items.
    for (const int perModel : {1, 7, 120}) {
        CLevel level;
        for (int i = 0; i < perModel; ++i) {
            // Items are spaced 64 units apart along x, all at one height and depth.
            const D3DXVECTOR3 at(64.0f * static_cast<float>(i), 8.0f, 128.0f);
            for (auto [type, model] : {std::pair{kItemApple, fruit.get()}, std::pair{kItemTreasure, treasure.get()},
                                       std::pair{kItemDiamond, gem.get()}}) {
                CItem* item = level.CreateItem(at, type);
                item->AttachModel(model);
                // The same 0.25 s for every item gives one shared turn per model.
                item->UpdateEffects(0.25f);
            }
        }
        log().Clear();
        level.RenderItems(camera.get());
        // Apples and treasure: one group each; diamonds: one group per tint
        // (eight colours at most). Two subsets per model.
        std::vector<D3DXCOLOR> tints;
        for (const CItem* item : level.m_items) {
            if (item->GetType() == kItemDiamond &&
                std::find(tints.begin(), tints.end(), item->GetTint()) == tints.end())
                tints.push_back(item->GetTint());
        }
        const auto draws = Draws("DrawIndexedPrimitiveUP");
        // For example, with three diamond tints this is 2 x (2 + 3) = 10 draws.
        EXPECT_EQ(draws.size(), 2 * (2 + tints.size())) << perModel;
        EXPECT_LE(tints.size(), 8u);
        EXPECT_TRUE(Draws(kModelDraw).empty()) << perModel;
        std::size_t faces = 0;
        for (const auto* d : draws) {
            // The fourth recorded argument of each draw is summed as its face count. For 7 items
            // per model that is 3 x 3 x 7 = 63.
            faces += static_cast<std::size_t>(d->args[3]);
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            // The world matrix is identity even though the items stand at different places, so
            // their positions and turns must already be in the batched vertices.
            EXPECT_EQ(D3DXMATRIX(d->state->world[0]), identity);
        }
        EXPECT_EQ(faces, static_cast<std::size_t>(3 * 3 * perModel));  // three faces per model
    }

    // Items with an effect to draw (taken, one-shot, the exit's spiral) are
    // drawn alone, after the batch.
    CLevel level;
    CItem* apple = level.CreateItem(kAt, kItemApple);
    apple->AttachModel(fruit.get());
    CItem* exit = level.CreateItem(kAt, kItemExit);
    exit->AttachModel(fruit.get());
    CItem* taken = level.CreateItem(kAt, kItemTreasure);
    taken->AttachModel(treasure.get());
    taken->SetTaken(true);
    log().Clear();
    level.RenderItems(camera.get());
    // Only the apple goes into the batch. The taken treasure adds no model draw at all.
    EXPECT_EQ(Draws("DrawIndexedPrimitiveUP").size(), 2u);
    EXPECT_EQ(Draws(kModelDraw).size(), 2u);  // the exit's two subsets
    EXPECT_LT(Find("DrawIndexedPrimitiveUP"), Find(kModelDraw));
}

}  // namespace
