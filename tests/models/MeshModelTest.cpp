// CMeshModel on the recording device: drawing by subset, textures, tinting,
// materials, placement, transforms and release.
#include "models/ModelTestSupport.h"

#include "core/Constants.h"

#include <cmath>
#include <cstring>

namespace mesh_model_test {

namespace {

using namespace model_test;

// Compares element by element with a tolerance of 1e-5, since products of float matrices need not
// match bit for bit; it returns false at the first element that is too far off.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b, float eps = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > eps)
                return false;
    return true;
}

class MeshModelTest : public ModelTest {
protected:
    // Sets the model's base with Load and then parses the text through the stream operator.
    void Read(CMeshModel& model, const std::string& text, DWORD base = 0)
    {
        std::istringstream in(text);
        model.Load(nullptr, base); // sets the base; no file
        in >> model;
        // An ASSERT in a void helper returns only from Read, so the calling test still runs on.
        ASSERT_TRUE(in) << "model text did not read";
    }
};

// Even a model with no subsets has a box at zero, and rendering it still sets the world transform
// once.
TEST_F(MeshModelTest, ModelWithoutSubsetsSetsTheWorldAndDrawsNothing)
{
    CTexturedModel model;
    EXPECT_EQ(model.GetSubsetCount(), 0u);
    ASSERT_NE(model.GetBox(), nullptr);
    EXPECT_EQ(model.GetBox()->min, g_vZero);
    model.Render(nullptr);
    EXPECT_EQ(log().Count("SetTransform"), 1u);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(model.GetVertexFormat(), 0x112u);
    EXPECT_EQ(model.GetTexturesPerSubset(), 1u);
}

TEST_F(MeshModelTest, RenderDrawsEachSubsetsFacesWithItsMaterialAndTexture)
{
    const UINT first = AddTextures(2); // ids 1 and 2
    ASSERT_EQ(first, 1u);
    CTexturedModel model;
    Read(model, TwoSubsetModel(0, 2));
    log().Clear();
    model.Render(nullptr);
    const auto draws = log().All("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // Argument 4 is the primitive count: the quad has two triangles and the triangle has one.
    EXPECT_EQ(draws[0]->args[4], 2); // the quad
    EXPECT_EQ(draws[1]->args[4], 1); // the triangle
    // Each draw uses its own subset's material, with power 8 and 4 as written in the text.
    EXPECT_EQ(draws[0]->state->material.Power, 8.0f);
    EXPECT_EQ(draws[1]->state->material.Power, 4.0f);
    EXPECT_EQ(draws[0]->state->textures[0], nullptr); // id 0: no texture
    EXPECT_EQ(draws[1]->state->textures[0], g_pTextureManager->GetTexture(2));
    EXPECT_NE(draws[1]->state->textures[0], nullptr);

    // With the box: the subset's box as a wireframe after its faces.
    log().Clear();
    // The box mesh must exist for the wireframe; its draw is the second of the two.
    CreateDebugBoxMesh();
    model.RenderSubset(1, true);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 2u);
    ReleaseDebugBoxMesh();
    // An index past the subsets draws nothing.
    log().Clear();
    // Index 2 equals the subset count, and nothing at all reaches the device, not even a state
    // change.
    model.RenderSubset(2, false);
    EXPECT_TRUE(log().calls.empty());
}

TEST_F(MeshModelTest, LevelSubsetBindsBothStages)
{
    // Ids 1 to 5 are added, so the subset's id 5 names the last one.
    AddTextures(5);
    CTwoTextureModel level;
    // One face, one subset with texture ids (5, 0).
    Read(level, "850\n3\n1\n1\n0\n0 0 0\n0 0 0\n1 1 0\n"
                "0 0 0 0 0 -1 4294967295 0 0 0 0\n1 0 0 0 0 -1 4294967295 1 0 0 0\n0 1 0 0 0 -1 0 0 1 0 0\n"
                "0 1 2\n"
                "0 0 1 0 3  1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0  2 5 0  0 0 0 1 1 0\n");
    ASSERT_EQ(level.GetSubsetCount(), 1u);
    log().Clear();
    level.Render(nullptr);
    const auto draws = log().All("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->state->textures[0], g_pTextureManager->GetTexture(5));
    EXPECT_EQ(draws[0]->state->textures[1], nullptr);
    EXPECT_EQ(draws[0]->vertexStride, 52u);
    // One SetTexture for each stage; id 0 binds nothing to stage 1.
    EXPECT_EQ(log().Count("SetTexture"), 2u);
}

TEST_F(MeshModelTest, RenderWithAMatrixKeepsMultiplyingTheWorld)
{
    CTexturedModel model;
    Read(model, TwoSubsetModel());
    const D3DXVECTOR3 p(10, 0, 0);
    model.SetPosition(&p);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 2, 2);
    D3DXMATRIX start = model.GetWorld();

    model.Render(nullptr);
    // Rendering without a matrix leaves the world as it was.
    EXPECT_TRUE(SameMatrix(model.GetWorld(), start));
    model.Render(&m);
    model.Render(&m);
    D3DXMATRIX twice;
    D3DXMatrixMultiply(&twice, &m, &m);
    // Each call puts m in front of the world, so two calls give m x m x start.
    D3DXMatrixMultiply(&twice, &twice, &start);
    EXPECT_TRUE(SameMatrix(model.GetWorld(), twice));
    D3DMATRIX set{};
    // The device holds the same world the model keeps.
    g_pd3dDevice->GetTransform(D3DTS_WORLD, &set);
    EXPECT_TRUE(SameMatrix(set, twice));
}

TEST_F(MeshModelTest, TintedDrawBlendsInOneColourAndKeepsTheMaterials)
{
    AddTextures(2);
    CTexturedModel model;
    Read(model, TwoSubsetModel(1, 2));
    const D3DMATERIAL8 before0 = model.GetMaterial(0);
    const D3DCOLORVALUE colour = {0.25f, 0.5f, 0.75f, 0.5f};
    log().Clear();
    model.RenderTinted(nullptr, &colour);
    const auto draws = log().All("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    for (const auto* draw : draws) {
        // The tint replaces both the diffuse and the ambient colour of every draw.
        EXPECT_EQ(std::memcmp(&draw->state->material.Diffuse, &colour, sizeof colour), 0);
        EXPECT_EQ(std::memcmp(&draw->state->material.Ambient, &colour, sizeof colour), 0);
        EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
        EXPECT_EQ(draw->state->renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(draw->state->renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    }
    EXPECT_EQ(draws[0]->state->material.Power, 8.0f); // the rest of the material is the subset's
    EXPECT_EQ(draws[1]->state->textures[0], g_pTextureManager->GetTexture(2));
    const D3DMATERIAL8 after0 = model.GetMaterial(0);
    // The tint is applied only to the draw state; the model's stored material is unchanged.
    EXPECT_EQ(std::memcmp(&after0, &before0, sizeof before0), 0);
    DWORD blend = 0;
    g_pd3dDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    // Alpha blending is still enabled on the device after the tinted draw.
    EXPECT_EQ(blend, DWORD(TRUE));

    // A subset without texture slots draws untextured instead of reading past its ids.
    CTexturedModel bare;
    std::string text = TwoSubsetModel();
    // Removes subset 0's slot count and texture id: "1 0 -1 0 0" becomes "0 -1 0 0", a count of 0.
    text.replace(text.find("\n1 0 -1 0 0"), 11, "\n0 -1 0 0");
    Read(bare, text);
    ASSERT_EQ(bare.GetSubset(0)->textureCount, 0u);
    log().Clear();
    bare.RenderTinted(nullptr, &colour);
    ASSERT_EQ(log().Count("DrawIndexedPrimitive"), 2u);
    EXPECT_EQ(log().All("DrawIndexedPrimitive")[0]->state->textures[0], nullptr);
}

TEST_F(MeshModelTest, MaterialsByIndex)
{
    CTexturedModel model;
    Read(model, TwoSubsetModel());
    D3DMATERIAL8 red{};
    red.Diffuse = {1, 0, 0, 1};
    // Index 2 equals the subset count, so this call is ignored.
    model.SetMaterial(2, &red); // the subset count: nothing
    EXPECT_EQ(model.GetMaterial(0).Power, 8.0f);
    EXPECT_EQ(model.GetMaterial(1).Power, 4.0f);
    model.SetMaterial(1, &red);
    EXPECT_EQ(model.GetMaterial(1).Diffuse.r, 1.0f);
    // The whole material is replaced, so the power comes from the zeroed red material.
    EXPECT_EQ(model.GetMaterial(1).Power, 0.0f);
    EXPECT_EQ(model.GetMaterial(0).Power, 8.0f);
    EXPECT_EQ(model.GetMaterial(7).Power, 0.0f); // out of range: a zero material
}

TEST_F(MeshModelTest, PlacementMovesTheBoxWithoutDrift)
{
    CTexturedModel model;
    Read(model, TwoSubsetModel()); // model box (-1,0,0)-(5,1,0)
    const D3DXVECTOR3 p(100, 0, 50);
    for (int i = 0; i < 3; ++i)
        model.SetPosition(&p);
    EXPECT_EQ(model.GetPosition(), p);
    // Box (-1,0,0)-(5,1,0) moved by (100,0,50) gives (99,0,50)-(105,1,50).
    EXPECT_EQ(model.GetBox()->min, D3DXVECTOR3(99, 0, 50));
    EXPECT_EQ(model.GetBox()->max, D3DXVECTOR3(105, 1, 50));
    EXPECT_EQ(model.GetSubset(0)->box.centre, p);
    EXPECT_EQ(model.GetSubset(1)->box.centre, p);
    D3DXMATRIX expected;
    D3DXMatrixTranslation(&expected, 100, 0, 50);
    EXPECT_TRUE(SameMatrix(model.GetWorld(), expected));

    const D3DXVECTOR3 d(0, 2, 0);
    model.Translate(&d);
    EXPECT_EQ(model.GetPosition(), D3DXVECTOR3(100, 2, 50));
    EXPECT_EQ(model.GetBox()->min, D3DXVECTOR3(99, 2, 50));
    EXPECT_EQ(model.GetSubset(0)->box.centre, p); // subset boxes stay
    model.SetPosition(&p);
    EXPECT_EQ(model.GetBox()->min, D3DXVECTOR3(99, 0, 50));

    // RotateY after SetPosition turns about the model's own origin, then moves to p.
    model.RotateY(90.0f);
    D3DXMATRIX rotation, translation, turned;
    D3DXMatrixRotationY(&rotation, 90.0f * kPi / 180.0f);
    D3DXMatrixTranslation(&translation, 100, 0, 50);
    // The turn comes first and the translation second, so the model turns about its own origin.
    D3DXMatrixMultiply(&turned, &rotation, &translation);
    EXPECT_TRUE(SameMatrix(model.GetWorld(), turned));
    D3DXVECTOR3 q;
    const D3DXVECTOR3 unitX(1, 0, 0);
    D3DXVec3TransformCoord(&q, &unitX, &model.GetWorld());
    EXPECT_NEAR(q.x, 100.0f, 1e-4f);
    // Unit x turned 90 degrees about Y becomes (0, 0, -1), and adding p gives z = 49.
    EXPECT_NEAR(q.z, 49.0f, 1e-4f);
}

TEST_F(MeshModelTest, TransformTurnsMeshAndBoxAboutTheBoxCentre)
{
    CTexturedModel model;
    Read(model, TwoSubsetModel()); // off the origin: box centre (2, 0.5, 0)
    D3DXMATRIX halfTurn;
    D3DXMatrixRotationY(&halfTurn, kPi);
    ASSERT_EQ(model.Transform(&halfTurn), D3D_OK);
    // Vertex 4 (3, 0, 0) turns about (2, 0.5, 0) to (1, 0, 0).
    BYTE* v = nullptr;
    model.GetMesh()->LockVertexBuffer(D3DLOCK_READONLY, &v);
    CModelVertex vertex;
    std::memcpy(&vertex, v + 4 * 32, 32);
    D3DXVECTOR3 lo, hi;
    // The bounds are computed directly from the vertex buffer with the 32-byte stride of format
    // 0x112.
    D3DXComputeBoundingBox(v, model.GetMesh()->GetNumVertices(), 0x112, &lo, &hi);
    model.GetMesh()->UnlockVertexBuffer();
    EXPECT_NEAR(vertex.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(vertex.position.z, 0.0f, 1e-5f);
    // The box still bounds the mesh.
    EXPECT_NEAR(model.GetBox()->min.x, lo.x, 1e-5f);
    EXPECT_NEAR(model.GetBox()->max.x, hi.x, 1e-5f);
    // The box has centre 2 and half-width 3 in x, so a half turn about that centre leaves it at -1
    // to 5.
    EXPECT_NEAR(model.GetBox()->min.x, -1.0f, 1e-5f);
    EXPECT_NEAR(model.GetBox()->max.x, 5.0f, 1e-5f);

    // The free function turns about the point it is given; normals are only renormalised.
    D3DXMATRIX quarter;
    D3DXMatrixRotationZ(&quarter, kPi / 2);
    // Turns about the origin: vertex 4, now at (1, 0, 0), goes to (0, 1, 0).
    ASSERT_EQ(TransformMeshVertices(model.GetMesh(), &quarter, 0, 0, 0), D3D_OK);
    model.GetMesh()->LockVertexBuffer(D3DLOCK_READONLY, &v);
    CModelVertex after;
    std::memcpy(&after, v + 4 * 32, 32);
    model.GetMesh()->UnlockVertexBuffer();
    EXPECT_NEAR(after.position.y, 1.0f, 1e-5f);
    // The normal (0, 0, -1) lies on the Z axis, so a turn about Z leaves it unchanged.
    EXPECT_EQ(after.normal, vertex.normal);
}

TEST_F(MeshModelTest, ReleaseEmptiesOnceAndIsHarmlessAgain)
{
    CTexturedModel model;
    Read(model, TwoSubsetModel());
    model.Release();
    EXPECT_EQ(model.GetMesh(), nullptr);
    EXPECT_EQ(model.GetBox(), nullptr);
    EXPECT_EQ(model.GetSubsetCount(), 0u);
    EXPECT_EQ(model.GetTexturesPerSubset(), 0u);
    // The vertex format survives Release, while mesh, box and subset data do not.
    EXPECT_EQ(model.GetVertexFormat(), 0x112u);
    model.Release();
    const D3DXVECTOR3 p(1, 2, 3);
    model.SetPosition(&p); // no box: only the position and the world
    model.Translate(&p);
    // SetPosition to (1,2,3) and then Translate by (1,2,3) gives (2,4,6).
    EXPECT_EQ(model.GetPosition(), D3DXVECTOR3(2, 4, 6));
    log().Clear();
    model.Render(nullptr);
    model.DrawBox();
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 0u);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // With no mesh left, Transform reports E_FAIL.
    EXPECT_EQ(model.Transform(&identity), E_FAIL);
}

TEST_F(MeshModelTest, TexturedModelStates)
{
    CTexturedModel model;
    model.SetupRenderStates();
    model.SetupTextureStages(3);
    DWORD v = 0;
    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stages[] = {{0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},   {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
                  {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}, {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
                  {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},    {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
                  {0, D3DTSS_COLOROP, D3DTOP_MODULATE},    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                  {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}};
    for (const auto& s : stages) {
        g_pd3dDevice->GetTextureStageState(s.stage, s.type, &v);
        EXPECT_EQ(v, s.value) << "stage " << s.stage << " state " << s.type;
    }
    g_pd3dDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    // SetupRenderStates leaves alpha blending off until SetFilterAndBlend(true) turns it on.
    EXPECT_EQ(v, DWORD(FALSE));
    model.SetFilterAndBlend(true);
    g_pd3dDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
}

} // namespace

}  // namespace mesh_model_test
