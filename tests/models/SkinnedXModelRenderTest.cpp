/*
 * Renders loaded .x models on the recording device and inspects the recorded DrawIndexedPrimitive
 * calls, both the device state each draw saw and the vertex positions it read. The fixture's Pose
 * animates to a tick, clears the log, draws with an identity world, and gathers every draw's
 * positions, checking that each is finite. Distance compares two poses by the largest movement of
 * any one vertex. The cases cover software skinning with the world baked into vertices, the colour
 * override, rebuilding released render meshes, looping and held .dsc ranges, scaling, and
 * unskinned material groups.
 */
#include "SkinnedTestSupport.h"

#include "models/MeshSubset.h"

#include <algorithm>
#include <cmath>

namespace {

using skinned_test::Containers;
using skinned_test::DrawnPositions;
using skinned_test::kXModels;
using skinned_test::WriteFixture;

class SkinnedXModelRenderTest : public RecordingDeviceFixture {
protected:
    // Positions drawn by the draws recorded since the log was cleared.
    std::vector<D3DXVECTOR3> Drawn()
    {
        std::vector<D3DXVECTOR3> out;
        // Positions from all draws are joined in log order. Two poses therefore compare vertex by
        // vertex only while the draw count and order stay the same.
        for (const d3d::RecordedCall* call : log().All("DrawIndexedPrimitive")) {
            const auto positions = DrawnPositions(*call);
            out.insert(out.end(), positions.begin(), positions.end());
        }
        return out;
    }
    std::vector<D3DXVECTOR3> Pose(CSkinnedXModel& model, float time)
    {
        model.Animate(time);
        // The log is cleared after Animate and before Render, so only this draw's calls are
        // gathered.
        log().Clear();
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        model.Render(&world, false);
        const auto drawn = Drawn();
        for (const D3DXVECTOR3& p : drawn)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        return drawn;
    }
    static float Distance(const std::vector<D3DXVECTOR3>& a, const std::vector<D3DXVECTOR3>& b)
    {
        // A size mismatch is reported, and only the common prefix of the two poses is compared.
        EXPECT_EQ(a.size(), b.size());
        float most = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            const D3DXVECTOR3 d = a[i] - b[i];
            most = std::max(most, D3DXVec3Length(&d));
        }
        return most;
    }
};

TEST_F(SkinnedXModelRenderTest, SkinnedCubeDrawsCentredInSoftware)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "test_cube_text.x").c_str()), S_OK);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 0);
    model.Render(&world, true);
    EXPECT_EQ(model.m_containersDrawn, 1u);

    const auto draws = log().All("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    const d3d::DeviceState& state = *draws[0]->state;
    // Skinned vertices carry the world already.
    EXPECT_TRUE(D3DXMatrixIsIdentity(static_cast<const D3DXMATRIX*>(state.Transform(D3DTS_WORLD))));
    EXPECT_EQ(state.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    EXPECT_NEAR(state.material.Diffuse.r, 0.639216f, 1e-6f);
    EXPECT_EQ(state.textures[0], nullptr);
    const auto positions = DrawnPositions(*draws[0]);
    ASSERT_EQ(positions.size(), 24u);
    D3DXVECTOR3 lo(1e9f, 1e9f, 1e9f);
    D3DXVECTOR3 hi(-1e9f, -1e9f, -1e9f);
    for (const D3DXVECTOR3& p : positions) {
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    const D3DXVECTOR3 centre = (lo + hi) * 0.5f;
    // The centre is expected at x 10. The world translation lands in the skinned vertices, and the
    // recentring has put the model's own centre at the origin.
    EXPECT_NEAR(centre.x, 10.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-4f);
    EXPECT_GT(hi.x - lo.x, 0.5f);

    // The same draw again without Animate gives the same picture.
    const auto first = Drawn();
    log().Clear();
    model.Render(&world, true);
    EXPECT_EQ(Distance(first, Drawn()), 0.0f);
}

TEST_F(SkinnedXModelRenderTest, OverrideColourReplacesDiffuseAndAmbient)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "test_cube_binary.x").c_str()), S_OK);
    model.m_overrideColour = {0.25f, 0.5f, 0.75f, 0.5f};
    model.m_overrideColourOn = true;
    model.Render(nullptr, false);
    // The override fills both diffuse and ambient of the material set for the draw, including
    // alpha 0.5. Switching it off restores the file's colour with ambient alpha 1.
    const D3DMATERIAL8& tinted = log().Last("DrawIndexedPrimitive")->state->material;
    EXPECT_EQ(tinted.Diffuse.g, 0.5f);
    EXPECT_EQ(tinted.Ambient.b, 0.75f);
    EXPECT_EQ(tinted.Ambient.a, 0.5f);
    model.m_overrideColourOn = false;
    model.Render(nullptr, false);
    const D3DMATERIAL8& plain = log().Last("DrawIndexedPrimitive")->state->material;
    EXPECT_NEAR(plain.Diffuse.g, 0.639216f, 1e-6f);
    EXPECT_EQ(plain.Ambient.a, 1.0f);
    // The stored material is untouched.
    EXPECT_NEAR(Containers(model)[0]->pMaterials[0].material.Diffuse.g, 0.639216f, 1e-6f);
}

TEST_F(SkinnedXModelRenderTest, ReleasedRenderMeshesAreRebuiltByTheNextDraw)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "BCN_Epileptic.X").c_str()), S_OK);
    const auto containers = Containers(model);
    ASSERT_EQ(containers.size(), 3u);
    // Releasing clears every container's render mesh and resets methodInUse to none. The next
    // Render must rebuild all three as write-only software-skinned meshes, and a further Render
    // must reuse them.
    model.ReleaseRenderMeshes(model.m_pFrameRoot);
    for (SkinMeshContainer* c : containers) {
        EXPECT_EQ(c->pRenderMesh, nullptr);
        EXPECT_EQ(c->methodInUse, kSkinningNone);
    }
    model.Render(nullptr, false);
    EXPECT_EQ(model.m_containersDrawn, 3u);
    for (SkinMeshContainer* c : containers) {
        ASSERT_NE(c->pRenderMesh, nullptr);
        EXPECT_EQ(c->methodInUse, kSkinningSoftware);
        EXPECT_EQ(c->pRenderMesh->GetOptions(), DWORD(D3DXMESH_WRITEONLY));
    }
    ID3DXMesh* built = containers[0]->pRenderMesh;
    model.Render(nullptr, false);
    EXPECT_EQ(containers[0]->pRenderMesh, built); // not rebuilt again
}

TEST_F(SkinnedXModelRenderTest, AnimationsLoopHoldAndPose)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "BCN_Epileptic.X").c_str()), S_OK);
    ASSERT_TRUE(model.ReadDsc(WriteFixture("bcn.dsc", "2\njump 0-7920-1\nland 7920 / 15840 / 0\n").c_str()));
    // The checks below treat range 0 as a looping animation 7920 ticks long and range 1 as one
    // that holds its end pose.
    ASSERT_EQ(model.m_animationCount, 2u);

    // Without animation the model draws its rest pose.
    const auto rest = Pose(model, 0);
    ASSERT_FALSE(rest.empty());

    model.SetAnimation(0);
    const auto early = Pose(model, 1000);
    const auto later = Pose(model, 4000);
    // Ticks 1000 and 4000 must pose differently, and tick 8920 must repeat tick 1000 because the
    // loop length is 7920.
    EXPECT_GT(Distance(early, later), 1e-3f);
    // A looping animation repeats with its length.
    EXPECT_LT(Distance(early, Pose(model, 1000 + 7920)), 1e-3f);

    // A non-looping animation holds its end pose.
    model.SetAnimation(1);
    const auto end = Pose(model, 7920);
    // Tick 50000, far past the end, must give the same pose as tick 7920, while tick 2000 still
    // differs.
    EXPECT_LT(Distance(end, Pose(model, 50000)), 1e-6f);
    EXPECT_GT(Distance(end, Pose(model, 2000)), 1e-3f);

    // An index outside the table poses nothing.
    const auto before = Pose(model, 3000);
    model.SetAnimation(2);
    // Index 2 is past a two-entry table, so the bones stay where tick 3000 left them.
    EXPECT_EQ(Distance(before, Pose(model, 100)), 0.0f);
}

TEST_F(SkinnedXModelRenderTest, AModelWithoutTableDoesNotMove)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "anim_test.x").c_str()), S_OK);
    // A missing .dsc still returns true and leaves no table. Without one, ticks 0 and 12 draw the
    // same pose.
    ASSERT_TRUE(model.ReadDsc((skinned_test::TempDir() / "missing.dsc").string().c_str()));
    EXPECT_EQ(model.m_animationCount, 0u);
    const auto rest = Pose(model, 0);
    EXPECT_EQ(Distance(rest, Pose(model, 12)), 0.0f);
    // A range starting before the first key (tick 1) poses the first key.
    ASSERT_TRUE(model.ReadDsc(WriteFixture("cylinder.dsc", "1\nbend 0:24:0\n").c_str()));
    const auto first = Pose(model, 0);
    // Ticks 0 and 1 both pose the first key, while tick 20 must differ.
    EXPECT_LT(Distance(first, Pose(model, 1)), 1e-5f);
    EXPECT_GT(Distance(first, Pose(model, 20)), 1e-3f);
}

TEST_F(SkinnedXModelRenderTest, ScaleAndTranslateMoveTheOrientationAndTheBox)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "test_cube_text.x").c_str()), S_OK);
    const CBoundingBox before = *model.ModelBox();
    model.Scale(2, 3, 4);
    model.Translate(1, 0, 0);
    // Scale and Translate change the box at once: max.y times 3, and max.x times 2 plus 1.
    // m_orientation takes the x scale 2 and the translation 1 right away.
    EXPECT_FLOAT_EQ(model.ModelBox()->max.y, before.max.y * 3);
    EXPECT_FLOAT_EQ(model.ModelBox()->max.x, before.max.x * 2 + 1);
    EXPECT_FLOAT_EQ(model.m_orientation._11, 2.0f);
    EXPECT_FLOAT_EQ(model.m_orientation._41, 1.0f);
    model.Render(nullptr, false);
    EXPECT_FLOAT_EQ(model.m_drawMatrix._33, 4.0f); // takes effect at the draw
}

TEST_F(SkinnedXModelRenderTest, UnskinnedMeshesDrawTheirMaterialGroups)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "kwxport_test_cubewithvcolors.x").c_str()), S_OK);
    model.Render(nullptr, false);
    const auto draws = log().All("DrawIndexedPrimitive");
    // One unskinned container with three material groups gives three draws. The summed diffuse red
    // must be nonzero, so the groups' materials reach the device.
    ASSERT_EQ(draws.size(), 3u);
    // The frame's combined matrix is the world transform of unskinned meshes.
    EXPECT_EQ(model.m_containersDrawn, 1u);
    EXPECT_NE(draws[0]->state->material.Diffuse.r + draws[1]->state->material.Diffuse.r +
                  draws[2]->state->material.Diffuse.r,
              0.0f);
}

} // namespace
