/*
 * These tests cover CBrushEntity through TestEntity: default state, Init, handing over the level's
 * brush table, translation and rotation, Reset, child effects and the text record. Rig builds a
 * three-brush table and an entity spanning brushes 1..2 with one CountingEffect child. It also
 * keeps an untouched copy of each brush in rest, which the tests compare against after moves.
 * SetLevelBrushes has to succeed before Translate, RotateAboutPivot or Reset can reach the
 * brushes; without it, only the box, the matrix and the effects change. The last fixture installs
 * a real texture manager so the alias test can compare textures by id.
 */
#include "core/Brush.h"
#include "core/Constants.h"
#include "media/TextureManager.h"
#include "models/ParticleSystem.h"
#include "support/LevelFixture.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TextureTestSupport.h"
#include "support/VectorTestSupport.h"
#include "world/BrushEntity.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <sstream>

using level_fixture::Box;
using level_fixture::MakeBoxBrush;

namespace {

// An effect that counts its calls and finishes when told.
class CountingEffect : public CParticleSystem {
public:
    // When destroyed is given, the destructor sets it true, so a test can see that the entity
    // deleted an effect it dropped.
    explicit CountingEffect(bool* destroyed = nullptr)
        : CParticleSystem(1, 1, 0.0f, 0.0f, D3DXVECTOR3(0, 0, 0)), m_destroyed(destroyed)
    {
    }
    ~CountingEffect() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    float GetStartSize() override { return 1.0f; }
    D3DXVECTOR3 GetStartVelocity() override { return D3DXVECTOR3(0, 0, 0); }
    // Update and Reset do nothing but count their calls, so a test can tell how often the entity
    // drove each child. IsFinished reports the public finished flag.
    void Update(float) override { ++updates; }
    void Reset() override { ++resets; }
    bool IsFinished() const override { return finished; }

    int updates = 0;
    int resets = 0;
    bool finished = false;

private:
    bool* m_destroyed;
};

// ASSERT_EQ on the plane counts returns from this helper only, so the calling test keeps running
// after a mismatch.
void ExpectPlanesNear(const CBrush& a, const CBrush& b, float tolerance)
{
    ASSERT_EQ(a.planeCount, b.planeCount);
    for (BYTE i = 0; i < a.planeCount; ++i) {
        EXPECT_NEAR(a.planes[i].x, b.planes[i].x, tolerance) << int(i);
        EXPECT_NEAR(a.planes[i].y, b.planes[i].y, tolerance) << int(i);
        EXPECT_NEAR(a.planes[i].z, b.planes[i].z, tolerance) << int(i);
        EXPECT_NEAR(a.planes[i].w, b.planes[i].w, tolerance) << int(i);
    }
}

// This uses exact float equality, so it only holds for a matrix that was never changed or was set
// back to identity.
bool IsIdentity(const D3DXMATRIX& m)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return m == identity;
}

// An entity over brushes 1 and 2 of a three-brush table: a 128 x 64 x 64 slab
// and a small block beside it; brush 0 belongs to nobody.
struct Rig {
    // brushes is the table handed to the entity and moved with it. rest is built from the same
    // boxes but never handed over, so it keeps the rest planes for comparison.
    CBrush brushes[3];
    CBrush rest[3];
    TestEntity entity;
    // The raw pointer is kept for inspection after it goes into m_children. Init is shown deleting
    // the children it drops, so the entity holds the effect from then on.
    CountingEffect* effect = new CountingEffect;

    Rig()
    {
        const level_fixture::BrushBox boxes[3] = {Box({-500, 0, 0}, {-400, 10, 10}), Box({0, 0, 0}, {128, 64, 64}),
                                                  Box({128, 0, 0}, {160, 32, 32})};
        for (int i = 0; i < 3; ++i) {
            MakeBoxBrush(brushes[i], boxes[i]);
            MakeBoxBrush(rest[i], boxes[i]);
        }
        // Init takes min, max, first face 5, face count 2, first brush 1 and brush count 2, the
        // same order Read restores. The box (0,0,0)-(160,64,64) covers brushes 1 and 2.
        entity.Init(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(160, 64, 64), 5, 2, 1, 2);
        entity.m_children.push_back(effect);
    }
};

}  // namespace

TEST(BrushEntity, BuiltAndInitialised)
{
    // A default-built entity is in the built state with no brush table. Each query shown answers
    // false, 0 or -1.
    const CBrushEntity entity;
    EXPECT_EQ(entity.m_type, kEntityPlain);
    EXPECT_EQ(entity.m_state, kEntityStateBuilt);
    EXPECT_TRUE(IsIdentity(entity.m_world));
    EXPECT_EQ(entity.m_pLevelBrushes, nullptr);
    EXPECT_EQ(entity.m_brushCount, 0);
    EXPECT_FALSE(entity.IsTimerRunning());
    EXPECT_FALSE(entity.IsSkippable());
    EXPECT_FALSE(entity.BlocksPathLinks());
    EXPECT_EQ(entity.GetPelletHeight(), 0.0f);
    EXPECT_EQ(entity.GetSlidingKind(), -1);

    // Init drops (and deletes) the effects it held.
    bool destroyed = false;
    TestEntity other;
    other.m_children.push_back(new CountingEffect(&destroyed));
    // The corners (10,0,0) and (0,20,30) are sorted per axis into min (0,0,0) and max (10,20,30).
    // The four counts are checked only through their sum, 1+2+3+4 = 10.
    other.Init(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(0, 20, 30), 1, 2, 3, 4);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(other.m_children.empty());
    EXPECT_EQ(other.m_restBox.min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(other.m_box.max, D3DXVECTOR3(10, 20, 30));
    EXPECT_EQ(other.m_state, kEntityStateReset);
    EXPECT_EQ(other.m_firstFace + other.m_faceCount + other.m_firstBrush + other.m_brushCount, 10);
}

TEST(BrushEntity, LevelBrushesAreHandedOverOnlyWhenTheRangeFits)
{
    Rig rig;
    // Brushes 1..2 need indices up to 2, so a table of 2 is refused and the pointer stays null. A
    // table of 3 is stored as the same pointer, not copied.
    EXPECT_FALSE(rig.entity.SetLevelBrushes(rig.brushes, 2));  // range 1..2 needs three
    EXPECT_EQ(rig.entity.m_pLevelBrushes, nullptr);
    EXPECT_TRUE(rig.entity.SetLevelBrushes(rig.brushes, 3));
    EXPECT_EQ(rig.entity.m_pLevelBrushes, rig.brushes);
    // firstBrush 0x7FFFFFFF plus a count of 2 would overflow int. BrushRangeFits must reject this
    // instead of wrapping round to a small end.
    rig.entity.m_firstBrush = 0x7FFFFFFF;  // start + count overflows
    EXPECT_FALSE(rig.entity.BrushRangeFits(3));
}

TEST(BrushEntity, TranslateMovesBoxEffectsAndItsBrushesOnly)
{
    Rig rig;
    ASSERT_TRUE(rig.entity.SetLevelBrushes(rig.brushes, 3));
    // Moving 100 along z shifts the box, the child's position and the world translation _43 by the
    // same amount. Brushes 1 and 2 move, so the old inside point (64,32,32) is now outside. Brush
    // 0, outside the range, keeps its rest planes.
    rig.entity.Translate(D3DXVECTOR3(0, 0, 100));
    EXPECT_EQ(rig.entity.m_box.min, D3DXVECTOR3(0, 0, 100));
    EXPECT_EQ(rig.effect->position, D3DXVECTOR3(0, 0, 100));
    EXPECT_EQ(rig.entity.m_world._43, 100.0f);
    EXPECT_TRUE(rig.brushes[1].Contains(D3DXVECTOR3(64, 32, 132), 0.0f));
    EXPECT_FALSE(rig.brushes[1].Contains(D3DXVECTOR3(64, 32, 32), 0.0f));
    EXPECT_TRUE(rig.brushes[2].Contains(D3DXVECTOR3(150, 16, 116), 0.0f));
    ExpectPlanesNear(rig.brushes[0], rig.rest[0], 0.0f);

    // Without the level's brushes only the box and the effects move.
    TestEntity loose;
    // This entity claims brushes 0..2 but has no table, so Translate must leave every brush alone.
    loose.Init(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10), 0, 0, 0, 3);
    auto* effect = new CountingEffect;
    loose.m_children.push_back(effect);
    loose.Translate(D3DXVECTOR3(5, 0, 0));
    EXPECT_EQ(loose.m_box.max, D3DXVECTOR3(15, 10, 10));
    EXPECT_EQ(effect->position, D3DXVECTOR3(5, 0, 0));
    ExpectPlanesNear(rig.brushes[0], rig.rest[0], 0.0f);
}

TEST(BrushEntity, RotateTurnsBrushesAndMatrixButNotTheBox)
{
    Rig rig;
    ASSERT_TRUE(rig.entity.SetLevelBrushes(rig.brushes, 3));
    // The centre of (0,0,0)-(160,64,64) is (80,32,32).
    const D3DXVECTOR3 centre = rig.entity.m_box.centre;  // (80, 32, 32)
    rig.entity.RotateAboutPivot(centre, 90.0f, g_vAxisY);

    // The box keeps its place, size and axes.
    EXPECT_EQ(rig.entity.m_box.min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(rig.entity.m_box.max, D3DXVECTOR3(160, 64, 64));
    // The slab (x 0..128, z 0..64) now lies across: x 48..112, z -16..112 about (80, 32).
    EXPECT_TRUE(rig.brushes[1].Contains(D3DXVECTOR3(80, 32, 100), 0.01f));
    EXPECT_TRUE(rig.brushes[1].Contains(D3DXVECTOR3(60, 32, -10), 0.01f));
    EXPECT_FALSE(rig.brushes[1].Contains(D3DXVECTOR3(10, 32, 32), 0.01f));
    D3DXVECTOR3 moved;
    const D3DXVECTOR3 corner(0, 0, 0);
    // The corner (0,0,0) is (-80,-32,-32) from the pivot. The 90 degree turn about y maps (x,z) to
    // (z,-x), giving (-32,-32,80), and adding the pivot gives (48,0,112).
    D3DXVec3TransformCoord(&moved, &corner, &rig.entity.m_world);
    ExpectNear(moved, D3DXVECTOR3(48, 0, 112), 1e-3f);

    // Effects take the last step's matrix, not the product of the steps.
    const D3DXMATRIX first = rig.effect->localTransform;
    rig.entity.RotateAboutPivot(centre, 90.0f, g_vAxisY);
    EXPECT_TRUE(rig.effect->localTransform == first);
    EXPECT_FALSE(rig.entity.m_world == first);
}

TEST(BrushEntity, ResetBringsEverythingBackToRest)
{
    Rig rig;
    ASSERT_TRUE(rig.entity.SetLevelBrushes(rig.brushes, 3));
    // Moves and turns about different pivots and axes, plus the timer, state, flags and fall
    // values set by hand, give Reset something to undo in each field.
    rig.entity.Translate(D3DXVECTOR3(10, -20, 30));
    rig.entity.RotateAboutPivot(D3DXVECTOR3(0, 0, 64), 37.0f, g_vAxisX);
    rig.entity.Translate(D3DXVECTOR3(-3, 4, 5));
    rig.entity.RotateAboutPivot(D3DXVECTOR3(5, 5, 5), -123.0f, g_vAxisZ);
    rig.entity.RotateAboutPivot(rig.entity.m_box.centre, 90.0f, g_vAxisY);
    rig.entity.m_timer.Start(3.0f);
    rig.entity.m_state = 6;
    rig.entity.m_landed = 1;
    rig.entity.m_touched = 1;
    rig.entity.m_box.fallOffset = -4.0f;
    rig.entity.m_restBox.fallTime = 2.0f;

    // Reset(42, 7) passes 42 on as the child's texture id and stores 7 as m_textureBase. The
    // brushes are compared with the rest planes within 2e-3, not exactly.
    rig.entity.Reset(42, 7);
    for (int i = 0; i < 3; ++i)
        ExpectPlanesNear(rig.brushes[i], rig.rest[i], 2e-3f);
    EXPECT_TRUE(IsIdentity(rig.entity.m_world));
    EXPECT_EQ(rig.entity.m_box.min, rig.entity.m_restBox.min);
    EXPECT_EQ(rig.entity.m_box.max, rig.entity.m_restBox.max);
    EXPECT_EQ(rig.entity.m_box.fallOffset, 0.0f);
    EXPECT_EQ(rig.entity.m_restBox.fallTime, 0.0f);
    EXPECT_FALSE(rig.entity.IsTimerRunning());
    EXPECT_EQ(rig.entity.m_state, kEntityStateReset);
    EXPECT_EQ(rig.entity.m_landed, 0);
    EXPECT_EQ(rig.entity.m_touched, 0);
    EXPECT_EQ(rig.entity.m_textureBase, 7);
    // The child effect is textured, placed on the box centre and restarted.
    EXPECT_EQ(rig.effect->textureId, 42u);
    // This is the centre of the rest box (0,0,0)-(160,64,64).
    EXPECT_EQ(rig.effect->position, D3DXVECTOR3(80, 32, 32));
    EXPECT_EQ(rig.effect->resets, 1);
}

TEST(BrushEntity, ChildrenUpdateUntilFinished)
{
    Rig rig;
    auto* second = new CountingEffect;
    rig.entity.m_children.push_back(second);
    // The second child is finished from the start, so UpdateChildren skips it. The first child
    // gets one Update per call, two in all.
    second->finished = true;
    rig.entity.UpdateChildren(0.1f);
    rig.entity.UpdateChildren(0.1f);
    EXPECT_EQ(rig.effect->updates, 2);
    EXPECT_EQ(second->updates, 0);
}

TEST(BrushEntity, RecordRoundTripAndRefusals)
{
    TestEntity entity;
    entity.Init(D3DXVECTOR3(-1.5f, 0, 2), D3DXVECTOR3(64, 32.25f, 100), 3, 4, 10, 2);
    std::ostringstream out;
    entity.Write(out);
    // The record ends with the four counts in Init order, each followed by a space.
    EXPECT_TRUE(out.str().ends_with("\n3 4 10 2 "));

    TestEntity back;
    // back is moved first, so the identity check after Read shows that Read brings the world
    // matrix back. A successful Read ends in exactly one Reset, with texture 0.
    back.Translate(D3DXVECTOR3(9, 9, 9));
    std::istringstream in(out.str());
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.m_restBox.min, D3DXVECTOR3(-1.5f, 0, 2));
    EXPECT_EQ(back.m_box.max, D3DXVECTOR3(64, 32.25f, 100));
    EXPECT_EQ(back.m_firstFace, 3);
    EXPECT_EQ(back.m_faceCount, 4);
    EXPECT_EQ(back.m_firstBrush, 10);
    EXPECT_EQ(back.m_brushCount, 2);
    EXPECT_TRUE(IsIdentity(back.m_world));
    EXPECT_EQ(back.resets, 1);
    EXPECT_EQ(back.lastTexture, 0);

    // Each text has the six box values and then the counts. The cases are a negative first face, a
    // negative brush count, a brush range whose end passes INT_MAX (2147483000 + 1000), and a
    // missing count.
    const char* refused[] = {
        "0 0 0 1 1 1 -1 0 0 0",            // negative first face
        "0 0 0 1 1 1 0 0 0 -2",            // negative brush count
        "0 0 0 1 1 1 0 0 2147483000 1000", // brush range overflows
        "0 0 0 1 1 1 0 0 0",               // breaks off
    };
    for (const char* text : refused) {
        TestEntity bad;
        std::istringstream badIn(text);
        EXPECT_FALSE(bad.Read(badIn)) << text;
        // A refused record must not reset the entity or keep a partly read brush count.
        EXPECT_EQ(bad.resets, 0) << text;
        EXPECT_EQ(bad.m_brushCount, 0) << text;
    }
}

// TearDown deletes the global texture manager and nulls it, so a test that stops on a failed
// ASSERT still frees it.
class BrushEntityAlias : public RecordingDeviceFixture {
protected:
    void TearDown() override
    {
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        RecordingDeviceFixture::TearDown();
    }
};

TEST_F(BrushEntityAlias, FirstMaterialIsDrawnWithTheGivenTexture)
{
    const auto dir = texture_test::ScratchDir("entity_alias");
    // The three scratch textures must receive ids 1, 2 and 3 in order, because the alias checks
    // below use those ids.
    g_pTextureManager = new CTextureManager(16);
    for (int i = 0; i < 3; ++i) {
        const auto path = dir / ("t" + std::to_string(i) + ".tga");
        texture_test::WriteFileBytes(path, texture_test::MakeTga(1, 1, {0xFF000000u + static_cast<DWORD>(i)}, false));
        ASSERT_EQ(g_pTextureManager->AddTexture(path.string().c_str(), nullptr), static_cast<UINT>(i + 1));
    }
    CBrush brushes[1];
    MakeBoxBrush(brushes[0], Box({0, 0, 0}, {1, 1, 1}, 2, 2));  // material 2
    TestEntity entity;
    entity.Init(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 0, 0, 0, 1);

    entity.SetMaterialAlias(1);  // brushes unknown: nothing
    EXPECT_NE(g_pTextureManager->GetTexture(3), g_pTextureManager->GetTexture(1));

    ASSERT_TRUE(entity.SetLevelBrushes(brushes, 1));
    // Reset sets m_textureBase to 1, so material 2 maps to texture id 1 + 2 = 3.
    // SetMaterialAlias(1) makes id 3 return the same texture as id 1, while id 2 is left alone.
    entity.Reset(0, 1);  // texture base 1: material 2 is texture 3
    entity.SetMaterialAlias(1);
    EXPECT_EQ(g_pTextureManager->GetTexture(3), g_pTextureManager->GetTexture(1));
    EXPECT_NE(g_pTextureManager->GetTexture(2), g_pTextureManager->GetTexture(1));
    entity.ClearMaterialAlias();
    EXPECT_NE(g_pTextureManager->GetTexture(3), g_pTextureManager->GetTexture(1));

    // A brush without a material aliases nothing (not the texture base itself).
    MakeBoxBrush(brushes[0], Box({0, 0, 0}, {1, 1, 1}, 0x800, 0x800));
    entity.SetMaterialAlias(3);
    EXPECT_NE(g_pTextureManager->GetTexture(1), g_pTextureManager->GetTexture(3));
    // This is not reached if an ASSERT above fails, so the scratch folder can remain after a
    // failure.
    std::filesystem::remove_all(dir);
}
