// Level drawing on the recording device: the BSP walk, the two passes, the
// stage states of each subset, the brush entities, the items and the
// entities' effects.
#include "world/Level.h"

#include "core/Random.h"
#include "media/TextureManager.h"
#include "models/BillboardCameraFixture.h"
#include "support/LevelMeshFixture.h"
#include "support/TextureTestSupport.h"
#include "world/Item.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using level_mesh::BoxSide;
using level_mesh::DrawnSubsets;
using level_mesh::Face;
using level_mesh::LeafSpec;
using level_mesh::Look;

// Texture ids of the fixture's manager.
constexpr DWORD kOpaque = 1;    // 24-bit picture: no alpha
constexpr DWORD kAlpha = 2;     // 32-bit picture: alpha
constexpr DWORD kLightmap = 3;
constexpr DWORD kWarning = 4;
constexpr DWORD kPellet = 5;
constexpr DWORD kShot = 6;
constexpr DWORD kFruit = 7;
constexpr DWORD kEmpty = 10;    // inside the table, no texture
// SetUp loads one file per id from 1 to kTextureCount and asserts the manager hands back exactly
// that id, so the ids above must stay consecutive from 1. kEmpty lies above the count, so no file
// is ever loaded for it.
constexpr DWORD kTextureCount = 7;

// Each test builds a CLevel in the member below and reads back the calls that Render leaves in the
// fixture's recording log.
class LevelRenderTest : public BillboardCameraFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BillboardCameraFixture::SetUp());
        // Each test starts from the same random state, whatever ran before.
        RandomReset();
        // The level code reaches textures through this global, and TearDown resets the level
        // before it deletes the manager.
        g_pTextureManager = new CTextureManager(16);
        static const fs::path dir = texture_test::ScratchDir("level_render_textures");
        for (DWORD id = 1; id <= kTextureCount; ++id) {
            const fs::path path = dir / ("t" + std::to_string(id) + ".tga");
            const bool alpha = id == kAlpha;
            // Every picture is 2x2 and filled with 0xFF000000 plus its id, so each texture is
            // distinct. Only kAlpha is written with an alpha channel, which the HasAlpha checks
            // below confirm.
            texture_test::WriteFileBytes(path, texture_test::MakeTga(2, 2, std::vector<DWORD>(4, 0xFF000000u + id),
                                                                     alpha));
            ASSERT_EQ(g_pTextureManager->AddTexture(path.string().c_str(), nullptr), id);
        }
        ASSERT_TRUE(g_pTextureManager->HasAlpha(kAlpha));
        ASSERT_FALSE(g_pTextureManager->HasAlpha(kOpaque));
        // The default eye is in the first leaf of BuildSplit. The log is cleared so a test sees
        // only its own calls.
        LookFrom(100.0f);
        log().Clear();
    }
    void TearDown() override
    {
        level.reset();
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        BillboardCameraFixture::TearDown();
    }

    // The camera at (x, 32, 0) looking along +Z.
    void LookFrom(float x)
    {
        // The height 32 is the middle of the 64-unit-high quads, and z = 0 is where the
        // frustum-box cases below start.
        camera->SetPosition(x, 32.0f, 0.0f);
        camera->SetAngles(0.0f, 0.0f, 0.0f);
        camera->Update();
    }

    // Tests compare device-state texture pointers against this, not against ids.
    IDirect3DBaseTexture8* Texture(DWORD id) const { return g_pTextureManager->GetTexture(id); }

    // A wall quad across x in [x0, x0 + 64] at z = 100.
    static Face Quad(float x0, const Look& look)
    {
        // The box is 10 units deep, and its -Z side is the face at z = 100 that a camera at z = 0
        // looks at.
        return BoxSide(D3DXVECTOR3(x0, 0, 100), D3DXVECTOR3(x0 + 64, 64, 110), level_mesh::kMinusZ, look);
    }

    // One node splitting at x = 64 (front: x >= 64) over two leaves in view:
    // the first child (front) lists firstFaces, the second secondFaces.
    void BuildSplit(const std::vector<Face>& faces, const std::vector<INT>& firstFaces,
                    const std::vector<INT>& secondFaces)
    {
        ASSERT_TRUE(level_mesh::ReadMesh(*level, faces));
        // The leaf boxes split the node box 0..128 at x = 64. For example, Quad(64, ...) lies in
        // the first leaf and Quad(0, ...) in the second.
        level_mesh::SetTree(*level,
                            {CBspNode(1, 0, 0, 64, 0, 0, 90, 128, 64, 120, LeafReference(0), LeafReference(1))},
                            {LeafSpec{{64, 0, 90}, {128, 64, 120}, firstFaces},
                             LeafSpec{{0, 0, 90}, {64, 64, 120}, secondFaces}});
        // Building the mesh records device calls, and those must not count as drawing.
        log().Clear();
    }

    // Each call clears the log first, so the result is only this pass's subsets, in the order
    // drawn.
    std::vector<int> Pass(bool alphaPass, bool variant = false)
    {
        log().Clear();
        level->Render(camera.get(), alphaPass, variant);
        return DrawnSubsets(log());
    }

    // The recorded draw of a subset; null when it was not drawn.
    const d3d::RecordedCall* DrawOf(int subset) const
    {
        for (const d3d::RecordedCall& call : log().calls) {
            // A level draw is told apart from other draws by the level's vertex format. Its subset
            // is read from material.Power, which the stage test below shows the level sets to the
            // subset index. The first matching draw is returned.
            if (call.name.rfind("Draw", 0) == 0 && call.state && call.state->vertexShader == CLevelVertex::FVF &&
                static_cast<int>(call.state->material.Power) == subset)
                return &call;
        }
        return nullptr;
    }

    std::unique_ptr<CLevel> level = std::make_unique<CLevel>();
};

// Children are walked far side first. With the split at x = 64, an eye at x = 100 is in front, so
// the second leaf (subset 1) is drawn before the first (subset 0).
TEST_F(LevelRenderTest, WalkDrawsTheFarSideOfEachSplitFirst)
{
    ASSERT_NO_FATAL_FAILURE(BuildSplit({Quad(64, {kOpaque}), Quad(0, {kOpaque})}, {0}, {1}));
    const struct {
        float eyeX;
        std::vector<int> order;
    } cases[] = {
        {100.0f, {1, 0}},  // eye in front: second child first
        {10.0f, {0, 1}},   // eye behind: first child first
        {64.0f, {1, 0}},   // on the plane counts as in front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eyeX);
        LookFrom(c.eyeX);
        EXPECT_EQ(Pass(false), c.order);
    }
}

// The node's box is checked before its children. In the first case the node box ends at z = -10,
// so neither leaf is drawn even though the first leaf is in view.
TEST_F(LevelRenderTest, BoxesOutsideTheFrustumBoxAreCutOff)
{
    // The frustum box of a camera at z = 0 looking along +Z starts at z = 0.
    const struct {
        const char* name;
        D3DXVECTOR3 nodeMin, nodeMax, leafMin, leafMax;
        std::vector<int> drawn;
    } cases[] = {
        {"node behind the eye hides leaves in view", {0, 0, -50}, {128, 64, -10}, {0, 0, 90}, {64, 64, 120}, {}},
        {"leaf behind the eye", {0, 0, -50}, {128, 64, 120}, {0, 0, -50}, {64, 64, -10}, {0}},
        {"leaf touching the frustum box", {0, 0, -50}, {128, 64, 120}, {0, 0, -50}, {64, 64, 0}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        level = std::make_unique<CLevel>();
        ASSERT_NO_FATAL_FAILURE(BuildSplit({Quad(64, {kOpaque}), Quad(0, {kOpaque})}, {0}, {1}));
        // Only the node's bounds are replaced; its plane and children stay as BuildSplit made
        // them.
        level->m_pNodes[0] = CBspNode(1, 0, 0, 64, c.nodeMin.x, c.nodeMin.y, c.nodeMin.z, c.nodeMax.x, c.nodeMax.y,
                                      c.nodeMax.z, LeafReference(0), LeafReference(1));
        // Only the second leaf's box changes, so only subset 1 can be cut off.
        level->m_pLeaves[1].Set(c.leafMin, c.leafMax);
        EXPECT_EQ(Pass(false), c.drawn);
    }
}

// The eye at x = 100 walks the second leaf first. The opaque pass gives 2 and 5 from it, then 0
// and 3 from the first leaf. Subset 2 is not drawn twice, and 6, -1 and INT_MAX are skipped. Alpha
// subsets 1 and 4 go only to the alpha pass, and 1 is drawn once. Running two frames checks that
// the drawn marks are reset for every pass.
TEST_F(LevelRenderTest, EachPassDrawsItsSubsetsOnceAndSkipsBadIndices)
{
    const std::vector<Face> faces = {
        Quad(64, {kOpaque, kLightmap}),              // 0
        Quad(64, {kAlpha, kLightmap}),               // 1: alpha
        Quad(0, {0, 0}),                             // 2: no texture
        Quad(64, {kEmpty, 0}),                       // 3: an id without texture
        Quad(0, {kAlpha, 0, 0xFFFFFFFF, 1}),         // 4: alpha, no lightmap slot
        Quad(0, {0, 0, 0xFFFFFFFF, 0}),              // 5: no texture slots
    };
    // Subsets 1 and 2 are listed by both leaves; -1, 6 and INT_MAX name none.
    ASSERT_NO_FATAL_FAILURE(BuildSplit(faces, {0, 1, 2, 3, 6, -1, INT_MAX}, {1, 2, 4, 5}));
    LookFrom(100.0f);  // front: the second leaf first
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(Pass(false), (std::vector<int>{2, 5, 0, 3}));
        EXPECT_EQ(Pass(true, false), (std::vector<int>{1, 4}));
        EXPECT_EQ(Pass(true, true), (std::vector<int>{1, 4}));
    }
}

// Stage 1 modulates the stage-0 texture by two, taking as its second argument either the lightmap
// texture or the vertex colour when the subset has no lightmap.
TEST_F(LevelRenderTest, SubsetsDrawWithTheirTexturesAndStageOneForLightmapOrVertexColour)
{
    const std::vector<Face> faces = {Quad(64, {kOpaque, kLightmap}), Quad(0, {0, 0}), Quad(64, {kAlpha, kLightmap}),
                                     Quad(0, {kAlpha, 0})};
    ASSERT_NO_FATAL_FAILURE(BuildSplit(faces, {0, 2}, {1, 3}));
    const struct {
        int subset;
        bool alphaPass;
        DWORD surface;
        DWORD lightmap;
    } cases[] = {{0, false, kOpaque, kLightmap}, {1, false, 0, 0}, {2, true, kAlpha, kLightmap}, {3, true, kAlpha, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subset);
        Pass(c.alphaPass);
        const d3d::RecordedCall* draw = DrawOf(c.subset);
        ASSERT_NE(draw, nullptr);
        const d3d::DeviceState& s = *draw->state;
        // A subset without a surface texture draws with stage 0 empty rather than with a leftover
        // texture.
        EXPECT_EQ(s.textures[0], c.surface ? Texture(c.surface) : nullptr);
        EXPECT_EQ(s.textures[1], c.lightmap ? Texture(c.lightmap) : nullptr);
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLORARG2], DWORD(c.lightmap ? D3DTA_TEXTURE : D3DTA_DIFFUSE));
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE2X));
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLORARG1], DWORD(D3DTA_CURRENT));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_SELECTARG1));
        for (DWORD stage = 0; stage < 2; ++stage) {
            EXPECT_EQ(s.stageStates[stage][D3DTSS_ADDRESSU], DWORD(D3DTADDRESS_WRAP));
            EXPECT_EQ(s.stageStates[stage][D3DTSS_ADDRESSV], DWORD(D3DTADDRESS_WRAP));
            EXPECT_EQ(s.stageStates[stage][D3DTSS_MAGFILTER], DWORD(D3DTEXF_LINEAR));
            EXPECT_EQ(s.stageStates[stage][D3DTSS_MINFILTER], DWORD(D3DTEXF_LINEAR));
        }
        EXPECT_EQ(s.material.Power, static_cast<float>(c.subset));
        EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], DWORD(FALSE));
        EXPECT_EQ(s.renderStates[D3DRS_SPECULARENABLE], DWORD(FALSE));
        // The blend state follows the pass, so opaque subsets are never blended.
        EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(c.alphaPass));
    }
}

// The non-variant pass turns depth writes off for its draws and restores them. The variant pass
// keeps depth writes on and relies on alpha testing instead, then turns alpha testing off
// afterwards.
TEST_F(LevelRenderTest, AlphaPassTurnsDepthWritesOffOrAlphaTestingOnForItsDraws)
{
    ASSERT_NO_FATAL_FAILURE(BuildSplit({Quad(64, {kAlpha, 0})}, {0}, {}));
    const struct {
        bool variant;
        DWORD zWriteAtDraw, alphaTestAtDraw, zWriteAfter, alphaTestAfter;
    } cases[] = {
        // Variant false leaves alpha testing on for the items' pass to turn off.
        {false, FALSE, TRUE, TRUE, TRUE},
        {true, TRUE, TRUE, TRUE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // Alpha testing is forced off before each case, so the values seen at the draw and after
        // it come from the pass itself.
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        ASSERT_EQ(Pass(true, c.variant), std::vector<int>{0});
        // DrawOf cannot be null here, because the line above asserted that subset 0 was drawn.
        const d3d::DeviceState& s = *DrawOf(0)->state;
        EXPECT_EQ(s.renderStates[D3DRS_ZWRITEENABLE], c.zWriteAtDraw);
        EXPECT_EQ(s.renderStates[D3DRS_ALPHATESTENABLE], c.alphaTestAtDraw);
        EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
        EXPECT_EQ(s.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(s.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
        // RenderState reads the device after the pass, unlike s, which is the state captured at
        // the draw.
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), c.zWriteAfter);
        EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), c.alphaTestAfter);
    }
}

TEST_F(LevelRenderTest, MazeViewDrawsEveryFaceInFrontOnceThenTheEntities)
{
    // One brush per leaf, so each leaf box is its brush's box; the eye stands
    // in the corridor's first cell looking east: the first column is behind it.
    const std::vector<std::string> maze = {
        "######",
        "#....#",
        "######",
    };
    std::vector<level_fixture::EntityDesc> entities;
    entities.push_back({new TestEntity(), {level_fixture::Box({192, 0, 64}, {256, 16, 128})}});
    ASSERT_TRUE(level_mesh::BuildMazeWithMesh(*level, maze, Look{kOpaque, kLightmap}, Look{kOpaque, 0},
                                              std::move(entities), {}, 1));
    // MazeFaces is called on the same maze with blank looks, to learn which face indices each
    // brush owns in the mesh built above.
    const level_mesh::MazeMesh mesh = level_mesh::MazeFaces(maze, Look{}, Look{});
    camera->SetPosition(level_fixture::CellPoint(1, 1, 32));
    camera->SetAngles(0.0f, 90.0f, 0.0f);
    camera->Update();

    std::vector<int> expected;
    for (size_t brush = 0; brush < mesh.brushFaces.size(); ++brush) {
        // The eye at cell (1, 1) faces east, so column 0 of every row is behind it. For example,
        // brushes 0, 6 and 12 are the ones left out.
        if (brush % 6 != 0)  // brushes run row by row, six to a row
            expected.insert(expected.end(), mesh.brushFaces[brush].begin(), mesh.brushFaces[brush].end());
    }
    // The entity's face is added after all maze faces, so its index equals the maze face count,
    // and it must come last because entities are drawn after the tree.
    const int entityFace = static_cast<int>(mesh.faces.size());
    std::vector<int> drawn = Pass(false);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), entityFace);
    drawn.pop_back();
    // The order of the tree walk is not under test here, only that each face in view appears once.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected);
    // All the looks are opaque, so nothing is left for the alpha pass.
    EXPECT_TRUE(Pass(true).empty());
}

// With no nodes, Render records no device call at all, not even state setup.
TEST_F(LevelRenderTest, LevelWithoutNodesDrawsNothing)
{
    CLevel empty;
    empty.Render(camera.get(), false, false);
    empty.Render(camera.get(), true, true);
    EXPECT_TRUE(log().calls.empty());

    // A mesh without a tree draws nothing either, entities included.
    ASSERT_TRUE(level_mesh::ReadMesh(*level, {Quad(0, {kOpaque})}));
    // Even an entity with a face to draw is skipped when the level has no tree.
    level->CreateEntities(1);
    level->m_ppEntities[0] = new TestEntity();
    level->m_ppEntities[0]->m_faceCount = 1;
    log().Clear();
    level->Render(camera.get(), false, false);
    EXPECT_TRUE(log().calls.empty());
}

TEST_F(LevelRenderTest, DrawnFlagsFollowTheMeshWhateverTheirSize)
{
    ASSERT_NO_FATAL_FAILURE(BuildSplit({Quad(64, {kOpaque}), Quad(0, {kOpaque}), Quad(0, {kOpaque})}, {0}, {1, 2}));
    // The 1-byte table is too small for the 3 subsets. Render grows it to the mesh's subset count,
    // as the count check shows.
    level->m_pSubsetDrawn = new BYTE[1]();  // made for a smaller mesh
    EXPECT_EQ(Pass(false), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(level->m_subsetDrawnCount, 3u);
    // Indices outside 0..2 must record no draw, so the log still holds only the pass's three
    // draws.
    level->DrawSubset(3);   // outside the table
    level->DrawSubset(-1);
    EXPECT_EQ(DrawnSubsets(log()), (std::vector<int>{1, 2, 0}));
}

// The entities are laid out 64 units apart from x = 200, with 32-unit boxes. Every face uses the
// same look, and the tree's single non-empty leaf lists only face 0.
class EntityRenderTest : public LevelRenderTest {
protected:
    // World quad 0 in the tree; the entities' quads 1.. after it; entity
    // brushes of the wall material (its texture is kOpaque at base 0).
    void Build(std::vector<TestEntity*> entities, size_t faceCount)
    {
        std::vector<level_fixture::EntityDesc> specs;
        for (size_t i = 0; i < entities.size(); ++i) {
            const float x = 200.0f + 64.0f * static_cast<float>(i);
            specs.push_back({entities[i], {level_fixture::Box({x, 0, 100}, {x + 32, 32, 132})}});
        }
        level_fixture::BuildLevel(*level, {}, std::move(specs));
        // Every face is the same quad; which of them an entity owns is set later through
        // m_firstFace and m_faceCount.
        std::vector<Face> faces(faceCount, Quad(64, {kOpaque, kLightmap}));
        ASSERT_TRUE(level_mesh::ReadMesh(*level, faces));
        level_mesh::SetTree(*level, {CBspNode(1, 0, 0, 64, 0, 0, 90, 128, 64, 120, LeafReference(0), LeafReference(1))},
                            {LeafSpec{{64, 0, 90}, {128, 64, 120}, {0}}, LeafSpec{{0, 0, 90}, {64, 64, 120}, {}}});
        log().Clear();
    }

    static D3DXMATRIX Moved(float x)
    {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, 0, 0);
        return m;
    }
};

// Face 0 is owned by both the tree and the plain entity, but it is drawn once, by the tree, with
// the identity world matrix rather than Moved(10). The out-of-play slab's face 3 is skipped. The
// running slab draws with the warning texture.
TEST_F(EntityRenderTest, EntitiesDrawTheirFacesWithTheirMatricesAfterTheTree)
{
    auto* plain = new TestEntity();
    auto* slab = new TestEntity(kEntityFallingSlab);
    auto* fallen = new TestEntity(kEntityFallingSlab);
    auto* after = new TestEntity();
    ASSERT_NO_FATAL_FAILURE(Build({plain, slab, fallen, after}, 5));
    const struct {
        TestEntity* entity;
        int first, count;
        float moved;
    } setup[] = {{plain, 0, 2, 10}, {slab, 2, 1, 20}, {fallen, 3, 1, 30}, {after, 4, 1, 40}};
    for (const auto& s : setup) {
        s.entity->m_firstFace = s.first;
        s.entity->m_faceCount = s.count;
        s.entity->m_world = Moved(s.moved);
    }
    slab->warningTexture = kWarning;
    slab->m_timer.Start(1.0f);
    fallen->warningTexture = kWarning;
    fallen->m_state = kEntityStateOutOfPlay;
    IDirect3DBaseTexture8* const ownTexture = Texture(kOpaque);

    // Face 0 is drawn by the tree only; the fallen slab's face not at all.
    EXPECT_EQ(Pass(false), (std::vector<int>{0, 1, 2, 4}));
    const struct {
        int subset;
        float moved;
        IDirect3DBaseTexture8* surface;
    } draws[] = {{0, 0, ownTexture}, {1, 10, ownTexture}, {2, 20, Texture(kWarning)}, {4, 40, ownTexture}};
    for (const auto& d : draws) {
        SCOPED_TRACE(d.subset);
        const d3d::DeviceState& s = *DrawOf(d.subset)->state;
        EXPECT_EQ(D3DXMATRIX(s.world[0]), Moved(d.moved));
        EXPECT_EQ(s.textures[0], d.surface);
    }
    EXPECT_EQ(Texture(kOpaque), ownTexture);  // alias cleared after the slab

    // Timer stopped: the slab shows its own texture.
    slab->m_timer.Start(0.0f);
    Pass(false);
    EXPECT_EQ(DrawOf(2)->state->textures[0], ownTexture);
    // Opaque faces are not in the alpha pass.
    EXPECT_TRUE(Pass(true).empty());
}

// Each range is clipped to subsets 0..2, and face 0 always comes from the tree. For example, -2
// with 4 covers -2..1, which clips to 0..1. INT_MAX with INT_MAX, a negative count, and INT_MIN
// with 3 all lie wholly outside the table, so only the tree's face is left.
TEST_F(EntityRenderTest, FaceRangesAreCutToTheSubsetTable)
{
    const struct {
        int first, count;
        std::vector<int> drawn;
    } cases[] = {
        {-2, 4, {0, 1}}, {1, 1000, {0, 1, 2}}, {INT_MAX, INT_MAX, {0}}, {2, -1, {0}}, {INT_MIN, 3, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        level = std::make_unique<CLevel>();
        auto* entity = new TestEntity();
        ASSERT_NO_FATAL_FAILURE(Build({entity}, 3));
        entity->m_firstFace = c.first;
        entity->m_faceCount = c.count;
        EXPECT_EQ(Pass(false), c.drawn);
    }
}

// An entity noting the order in which its effects are drawn.
class EffectEntity : public TestEntity {
public:
    EffectEntity(int id, std::vector<int>& order) : m_id(id), m_order(order) {}
    void RenderChildren(CCamera*) override { m_order.push_back(m_id); }

private:
    int m_id;
    std::vector<int>& m_order;
};

// The second entity is out of play, yet its effects are still drawn, in array position order.
TEST_F(EntityRenderTest, EveryEntityDrawsItsEffectsInArrayOrder)
{
    std::vector<int> order;
    auto* second = new EffectEntity(2, order);
    second->m_state = kEntityStateOutOfPlay;
    ASSERT_NO_FATAL_FAILURE(Build({new EffectEntity(1, order), second, new EffectEntity(3, order)}, 1));
    level->RenderEntityChildren(camera.get());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Fruit and life items are drawn in list order. Both pellets follow in one batch that sets the
// pellet texture once, and projectiles come last. Alpha testing is on for every draw and off
// afterwards, and no camera batch is left open.
TEST_F(LevelRenderTest, ItemsThenOnePelletBatchThenProjectiles)
{
    auto item = [](DWORD type, DWORD texture, float x) {
        auto* it = new CItem(0, 1);
        it->SetType(type, D3DXVECTOR3(x, 32, 200), D3DXVECTOR3(), 0.0f, 1);
        it->SetBillboard(16.0f, D3DXCOLOR(1, 1, 1, 1), static_cast<int>(texture));
        return it;
    };
    // Pellets listed between the other items still come after all of them.
    level->m_items = {item(kItemApple, kFruit, 0), item(kItemPellet, kPellet, 10), item(kItemLife, kOpaque, 20),
                      item(kItemPellet, kPellet, 30)};
    level->m_projectiles = {item(kItemShot, kShot, 40)};
    level->RenderItems(camera.get());

    std::vector<IDirect3DBaseTexture8*> drawn;
    for (const d3d::RecordedCall* draw : log().All("DrawPrimitive")) {
        drawn.push_back(draw->state->textures[0]);
        EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHATESTENABLE], DWORD(TRUE));
    }
    EXPECT_EQ(drawn, (std::vector<IDirect3DBaseTexture8*>{Texture(kFruit), Texture(kOpaque), Texture(kPellet),
                                                          Texture(kPellet), Texture(kShot)}));
    // The batch sends the pellet texture once.
    int pelletTextureSets = 0;
    for (const d3d::RecordedCall* set : log().All("SetTexture"))
        pelletTextureSets += set->args[1] == d3d::PointerArg(Texture(kPellet)) ? 1 : 0;
    EXPECT_EQ(pelletTextureSets, 1);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
    EXPECT_FALSE(camera->IsUnlitBatchOpen());
    EXPECT_FALSE(camera->IsLitBatchOpen());
}

// DrawWaypointGraph draws one box per waypoint using the global g_pBoxMesh. With a = 1 and b = 2,
// waypoint 1 is red, waypoint 2 is (1, 1, 0) and the rest are blue. When one waypoint is both a
// and b, it gets (1, 0, 1).
TEST_F(LevelRenderTest, WaypointGraphMarksTheTwoChosenWaypoints)
{
    ASSERT_EQ(D3DXCreateBox(device, 1, 1, 1, &g_pBoxMesh, nullptr), D3D_OK);
    level->m_pWaypoints = new Waypoint[3];
    level->m_waypointCount = 3;
    const struct {
        int a, b;
        std::vector<D3DCOLORVALUE> colours;
    } cases[] = {
        {1, 2, {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}}},
        {0, 0, {{1, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
    };
    for (const auto& c : cases) {
        log().Clear();
        level->DrawWaypointGraph(c.a, c.b);
        std::vector<const d3d::RecordedCall*> draws;
        for (const d3d::RecordedCall& call : log().calls) {
            if (call.name.rfind("Draw", 0) == 0)
                draws.push_back(&call);
        }
        ASSERT_EQ(draws.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const D3DCOLORVALUE& d = draws[i]->state->material.Diffuse;
            EXPECT_TRUE(d.r == c.colours[i].r && d.g == c.colours[i].g && d.b == c.colours[i].b) << i;
        }
    }
    // The global mesh is released and cleared so that no later test sees it.
    g_pBoxMesh->Release();
    g_pBoxMesh = nullptr;
}

}  // namespace
