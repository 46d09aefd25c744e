/*
 * Checks how a skinned model reads its .dsc animation table and how CXModelSet fills a fixed
 * number of model slots. ReadDsc takes a count and then one record per line, and returns true even
 * for files it cannot read. LoadModel takes a path stem, a kind and a scale: the kind picks the
 * orientation matrix and tick rate, a .dsc beside the .x file supplies the animations, and the
 * scale reaches only the bounding box. A failed load takes no slot, and the range operations stop
 * at the set's capacity.
 */
#include "models/XModelSet.h"

#include "SkinnedTestSupport.h"

#include <cmath>
#include <string>

namespace {

using skinned_test::CopyFixture;
using skinned_test::CountAnimated;
using skinned_test::Containers;
using skinned_test::kXModels;
using skinned_test::TempDir;
using skinned_test::WriteFixture;

// Each record is a label and three numbers. Any non-blank character between the numbers separates
// them, and any nonzero third number sets loop, as 7 does in the first case.
TEST(ReadDscTest, Tables)
{
    struct Case {
        const char* what;
        const char* text;
        WORD count;
        std::vector<AnimRange> entries;
    } cases[] = {
        {"two records, a loop value of 7 loops", "2\nrun 0-4640-1\nwalk 4640-17280-7\n", 2,
         {{0, 4640, true}, {4640, 17280, true}}},
        {"separators touching or apart, any non-blank character", "3\na 1 / 2 / 0\nb 3:4:0\n  c  5 ,6, 1", 3,
         {{1, 2, false}, {3, 4, false}, {5, 6, true}}},
        {"decimals in the C locale", "1\nx 1.5-2.25-0\n", 1, {{1.5f, 2.25f, false}}},
        {"labels are not kept: twins stay two", "2\nsame 1-2-0\nsame 3-4-0\n", 2, {{1, 2, false}, {3, 4, false}}},
        {"a 15-character label is fine", "1\nabcdefghijklmno 1-2-1\n", 1, {{1, 2, true}}},
        {"a longer label leaves the rest zero", "3\nok 1-2-1\nabcdefghijklmnop 3-4-1\nok 5-6-1\n", 3,
         {{1, 2, true}, {0, 0, false}, {0, 0, false}}},
        {"a file that breaks off", "3\na 1-2-0\nb 3-", 3, {{1, 2, false}, {0, 0, false}, {0, 0, false}}},
        {"no count", "many\n", 0, {}},
        {"a count beyond 16 bits", "70000\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinnedXModel model;
        // ReadDsc returns true for every text here, even those it cannot read completely.
        EXPECT_TRUE(model.ReadDsc(WriteFixture("table.dsc", c.text).c_str()));
        // The count stays the declared one even when records are missing: a broken-off file or a
        // 16-character label leaves that entry and all later ones at zero. A count that is not a
        // number, or is above 65535, gives 0.
        ASSERT_EQ(model.m_animationCount, c.count);
        for (WORD i = 0; i < c.count; ++i) {
            EXPECT_EQ(model.m_pAnimations[i].start, c.entries[i].start) << i;
            EXPECT_EQ(model.m_pAnimations[i].end, c.entries[i].end) << i;
            EXPECT_EQ(model.m_pAnimations[i].loop, c.entries[i].loop) << i;
        }
    }
    CSkinnedXModel model;
    // A missing file and a null path also return true, with no animations.
    EXPECT_TRUE(model.ReadDsc((TempDir() / "absent.dsc").string().c_str()));
    EXPECT_EQ(model.m_animationCount, 0u);
    EXPECT_TRUE(model.ReadDsc(nullptr));
    EXPECT_EQ(model.m_animationCount, 0u);
}

class XModelSetTest : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        CopyFixture(kXModels + "BCN_Epileptic.X", "bcn.x");
        // A three-entry table beside bcn.x, so every bcn load below has three animations.
        WriteFixture("bcn.dsc", "3\nstand 0-0-0\njump 0-7920-1\nland 7920-15840-0\n");
        CopyFixture(kXModels + "test_cube_text.x", "cube.x");
        // Paths are passed without extension; the set finds the .x file and its .dsc from this
        // stem.
        bcn = (TempDir() / "bcn").string();
        cube = (TempDir() / "cube").string();
        missing = (TempDir() / "missing").string();
    }
    std::string bcn;
    std::string cube;
    std::string missing;
};

// True when all sixteen elements differ by at most 1e-6.
bool MatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-6f)
                return false;
        }
    }
    return true;
}

TEST_F(XModelSetTest, KindsGiveOrientationAndTickRate)
{
    CXModelSet set(4);
    const D3DXVECTOR3 one(1, 1, 1);
    D3DXMATRIX yUp;
    D3DXMATRIX zUp;
    // Kind 0 expects a half turn about Y and 30 ticks per second; kinds 1 and 3 expect a turn of
    // -π/2 about X and 4800 ticks per second.
    D3DXMatrixRotationY(&yUp, D3DX_PI);
    D3DXMatrixRotationX(&zUp, -D3DX_PI / 2);
    struct Case {
        int kind;
        const D3DXMATRIX& orientation;
        float ticks;
    } cases[] = {{0, yUp, 30.0f}, {1, zUp, 4800.0f}, {3, zUp, 4800.0f}};
    DWORD slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(set.LoadModel(bcn.c_str(), c.kind, &one), S_OK);
        // Each successful load takes the next slot, and the set's own orientation follows the
        // latest load.
        CSkinnedXModel* model = set.m_models[slot++];
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_ticksPerSecond, c.ticks);
        EXPECT_TRUE(MatrixNear(model->m_orientation, c.orientation));
        EXPECT_TRUE(MatrixNear(set.m_orientation, c.orientation));
        EXPECT_EQ(model->m_animationCount, 3u);
        EXPECT_EQ(model->m_currentAnimation, 0u);
        EXPECT_EQ(CountAnimated(*model), 57u);
    }
    EXPECT_EQ(set.m_count, 3u);
}

TEST_F(XModelSetTest, OnlyTheBoxIsScaled)
{
    CXModelSet set(2);
    const D3DXVECTOR3 one(1, 1, 1);
    const D3DXVECTOR3 twice(2, 2, 2);
    ASSERT_EQ(set.LoadModel(bcn.c_str(), 1, &one), S_OK);
    ASSERT_EQ(set.LoadModel(bcn.c_str(), 1, &twice), S_OK);
    const CBoundingBox& plain = *set.m_models[0]->ModelBox();
    const CBoundingBox& scaled = *set.m_models[1]->ModelBox();
    // The box bounds are multiplied by the scale vector, while the orientation matrices of both
    // models stay equal.
    EXPECT_FLOAT_EQ(scaled.max.x, plain.max.x * 2);
    EXPECT_FLOAT_EQ(scaled.min.y, plain.min.y * 2);
    EXPECT_TRUE(MatrixNear(set.m_models[0]->m_orientation, set.m_models[1]->m_orientation));
    // Kind 1 files stand up: the square footprint lies in x and y of the world box.
    EXPECT_NEAR(plain.max.x - plain.min.x, plain.max.y - plain.min.y, 1e-3f);
}

TEST_F(XModelSetTest, FailuresLeaveTheSlotFree)
{
    CXModelSet set(2);
    const D3DXVECTOR3 one(1, 1, 1);
    // A failed load neither counts nor fills slot 0, so the next success lands there.
    EXPECT_TRUE(FAILED(set.LoadModel(missing.c_str(), 0, &one)));
    EXPECT_EQ(set.m_count, 0u);
    EXPECT_EQ(set.m_models[0], nullptr);
    ASSERT_EQ(set.LoadModel(cube.c_str(), 0, &one), S_OK);
    EXPECT_NE(set.m_models[0], nullptr);
    EXPECT_EQ(set.m_models[0]->m_animationCount, 0u); // no .dsc beside it

    EXPECT_EQ(set.LoadModel(nullptr, 0, &one), E_INVALIDARG);
    // A 300-character name is rejected with E_INVALIDARG, as a null one is.
    EXPECT_EQ(set.LoadModel(std::string(300, 'n').c_str(), 0, &one), E_INVALIDARG);
    ASSERT_EQ(set.LoadModel(cube.c_str(), 0, &one), S_OK);
    // Full: refused without writing past the slots.
    EXPECT_EQ(set.LoadModel(cube.c_str(), 0, &one), E_OUTOFMEMORY);
    EXPECT_EQ(set.m_count, 2u);

    // Without a device, both LoadModel and LoadModels return E_FAIL and load nothing; the
    // fixture's device is restored afterwards.
    g_pd3dDevice = nullptr;
    CXModelSet idle(2);
    EXPECT_EQ(idle.LoadModel(cube.c_str(), 0, &one), E_FAIL);
    const char* names[] = {cube.c_str()};
    EXPECT_EQ(idle.LoadModels(1, names, 0, &one), E_FAIL);
    EXPECT_EQ(idle.m_count, 0u);
    g_pd3dDevice = device;
}

TEST_F(XModelSetTest, LoadModelsSkipsNullNamesAndStopsAtAFailure)
{
    CXModelSet set(5);
    const D3DXVECTOR3 one(1, 1, 1);
    const char* names[] = {cube.c_str(), nullptr, bcn.c_str()};
    // The null name is skipped without taking a slot: cube goes to slot 0 and bcn to slot 1, for a
    // count of 2.
    ASSERT_EQ(set.LoadModels(3, names, 1, &one), S_OK);
    EXPECT_EQ(set.m_count, 2u);
    EXPECT_EQ(set.m_models[1]->m_animationCount, 3u);
    const char* failing[] = {cube.c_str(), missing.c_str(), cube.c_str()};
    // cube loads into slot 2, the missing model fails, and the third name is never tried, so slot
    // 3 stays empty.
    EXPECT_TRUE(FAILED(set.LoadModels(3, failing, 1, &one)));
    EXPECT_EQ(set.m_count, 3u); // the one before the failure stays
    EXPECT_EQ(set.m_models[3], nullptr);
}

TEST_F(XModelSetTest, RangeOperationsStopAtTheCapacity)
{
    CXModelSet set(3);
    const D3DXVECTOR3 one(1, 1, 1);
    ASSERT_EQ(set.LoadModel(cube.c_str(), 0, &one), S_OK);
    ASSERT_EQ(set.LoadModel(cube.c_str(), 0, &one), S_OK);
    const CBoundingBox before = *set.m_models[1]->ModelBox();
    const D3DXVECTOR3 offset(0, 5, 0);
    // The last two arguments are the first and last slot, inclusive. With 0xFFFF as the last slot
    // the range is cut at the capacity, so only slot 1 moves.
    set.TranslateBoxes(&offset, 1, 0xFFFF);
    EXPECT_FLOAT_EQ(set.m_models[1]->ModelBox()->max.y, before.max.y + 5);
    EXPECT_FLOAT_EQ(set.m_models[0]->ModelBox()->max.y, before.max.y);
    const D3DXVECTOR3 half(0.5f, 0.5f, 0.5f);
    set.ScaleBoxes(&half, 0, 0xFFFF);
    EXPECT_FLOAT_EQ(set.m_models[0]->ModelBox()->max.y, before.max.y * 0.5f);
    set.ScaleModels(2, 2, 2, 0, 0);
    EXPECT_FLOAT_EQ(set.m_models[0]->m_orientation._12, 0.0f);
    // Kind 0's half turn about Y has _11 = -1; scaling slots 0 to 0 by 2 makes it -2.
    EXPECT_NEAR(set.m_models[0]->m_orientation._11, -2.0f, 1e-6f);
    set.TranslateModels(1, 2, 3, 1, 2);
    // Slots 1 to 2: slot 2 is empty, and slot 1's translation row gets y = 2.
    EXPECT_FLOAT_EQ(set.m_models[1]->m_orientation._42, 2.0f);
    set.ReleaseRenderMeshes();
    // ReleaseRenderMeshes clears each container's render mesh.
    EXPECT_EQ(Containers(*set.m_models[0])[0]->pRenderMesh, nullptr);
}

} // namespace
