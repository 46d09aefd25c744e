// Static .x models: orientation, materials and texture ids, subsets by
// attribute id, normal smoothing and its weld rule, real files.
#include "models/ModelTestSupport.h"

#include "core/Constants.h"
#include "core/Settings.h"
#include "media/MediaGlobals.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace xmodel_test {

namespace {

using namespace model_test;

using test_files::kXModels;

// The scratch directory is made once for all calls, and the file is written in binary so the text
// reaches disk byte for byte.
std::string WriteX(const std::string& name, const std::string& text)
{
    static const fs::path dir = texture_test::ScratchDir("x_models");
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Reinterprets the mesh's vertex bytes as model vertices. The division drops a trailing partial
// vertex, and the copy is skipped when no vertex is left.
std::vector<CModelVertex> Vertices(const CMeshModel& model)
{
    const std::vector<BYTE> bytes = VertexBytesOf(model);
    std::vector<CModelVertex> out(bytes.size() / sizeof(CModelVertex));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(CModelVertex));
    return out;
}

// Reads three 16-bit indices per face under a read-only lock.
std::vector<WORD> Indices(const CMeshModel& model)
{
    BYTE* data = nullptr;
    model.GetMesh()->LockIndexBuffer(D3DLOCK_READONLY, &data);
    std::vector<WORD> out(model.GetMesh()->GetNumFaces() * 3);
    std::memcpy(out.data(), data, out.size() * 2);
    model.GetMesh()->UnlockIndexBuffer();
    return out;
}

// Unit normal from the cross product of the edges p0-p1 and p0-p2. For (0,0,0), (0,1,0) and
// (1,0,0) the edges are (0,-1,0) and (-1,0,0), and the result is (0,0,-1).
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2)
{
    D3DXVECTOR3 e1 = p0 - p1, e2 = p0 - p2, n;
    D3DXVec3Normalize(&e1, &e1);
    D3DXVec3Normalize(&e2, &e2);
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return n;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// A white material with power 0 and no texture file.
const char* kMaterial = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";

// A wedge off the origin: base square 10..12 x, 0..2 z at y 0, tip at (11, 1, 6) (towards +Z).
std::string Wedge()
{
    // Four triangles share the tip, vertex 4, and the file gives one normal (0,1,0) for every face
    // corner.
    return std::string("xof 0303txt 0032\nMesh {\n5;\n10;0;0;, 12;0;0;, 12;0;2;, 10;0;2;, 11;1;6;;\n"
                       "4;\n3;0,1,4;, 3;1,2,4;, 3;2,3,4;, 3;3,0,4;;\n"
                       "MeshNormals { 1; 0;1;0;; 4; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }\n"
                       "MeshMaterialList { 1; 1; 0;; ") +
           kMaterial + " }\n}\n";
}

TEST_F(ModelTest, OrientationTurnsAboutTheBoxCentre)
{
    const std::string path = WriteX("wedge.x", Wedge());
    // Box (10, 0, 0)-(12, 1, 6), centre (11, 0.5, 3).
    struct Case {
        int orientation;
        D3DXVECTOR3 tip, boxMin, boxMax;
    } cases[] = {
        {0, {11, 1, 0}, {10, 0, 0}, {12, 1, 6}},          // faces -Z, same place
        {1, {11, 3.5f, 2.5f}, {10, -2.5f, 2.5f}, {12, 3.5f, 3.5f}}, // z up becomes y up
        {7, {11, 1, 6}, {10, 0, 0}, {12, 1, 6}},          // as loaded
    };
    for (const Case& c : cases) {
        CTexturedModel model;
        // Orientation 0 is a half turn about Y through the centre: x becomes 22 - x and z becomes
        // 6 - z, so the tip (11,1,6) goes to (11,1,0) and the box maps onto itself. Orientation 1
        // takes the tip's offset (0,0.5,3) from the centre to (0,3,-0.5), giving (11,3.5,2.5).
        ASSERT_EQ(model.LoadX(path.c_str(), c.orientation), D3D_OK) << c.orientation;
        const std::vector<CModelVertex> v = Vertices(model);
        ASSERT_EQ(v.size(), 5u);
        ExpectNear(v[4].position, c.tip, "tip");
        ExpectNear(model.GetBox()->min, c.boxMin, "box min");
        ExpectNear(model.GetBox()->max, c.boxMax, "box max");
        // Every subset box bounds the turned mesh.
        ExpectNear(model.GetSubset(0)->box.min, c.boxMin, "subset box min");
        ExpectNear(model.GetSubset(0)->box.max, c.boxMax, "subset box max");
        // Normals recomputed from the faces: unit length.
        EXPECT_NEAR(D3DXVec3Length(&v[4].normal), 1.0f, 1e-5f);
    }
}

TEST_F(ModelTest, MaterialsTakeADerivedAmbientAndOpaqueEmissive)
{
    // Diffuse (0.9,0.6,0.3,0.5), power 12, specular (0.25,0.5,0.75), emissive (0.1,0.2,0.3).
    const std::string path = WriteX("material.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;\n"
                                                  " MeshMaterialList { 1; 1; 0;; Material { 0.9;0.6;0.3;0.5;; 12; "
                                                  "0.25;0.5;0.75;; 0.1;0.2;0.3;; } } }\n");
    CTexturedModel model;
    ASSERT_EQ(model.LoadX(path.c_str(), 7), D3D_OK);
    ASSERT_EQ(model.GetSubsetCount(), 1u);
    const D3DMATERIAL8 m = model.GetMaterial(0);
    // Ambient is two thirds of diffuse with alpha 1; for example 0.9 × 2/3 = 0.6. Diffuse keeps
    // its 0.5 alpha.
    EXPECT_NEAR(m.Ambient.r, 0.6f, 1e-6f);
    EXPECT_NEAR(m.Ambient.g, 0.4f, 1e-6f);
    EXPECT_NEAR(m.Ambient.b, 0.2f, 1e-6f);
    EXPECT_EQ(m.Ambient.a, 1.0f);
    EXPECT_EQ(m.Diffuse.a, 0.5f);
    EXPECT_EQ(m.Emissive.g, 0.2f);
    // Emissive alpha is 1 although the file gives only three emissive components.
    EXPECT_EQ(m.Emissive.a, 1.0f);
    EXPECT_EQ(m.Specular.b, 0.75f);
    EXPECT_EQ(m.Power, 12.0f);
    EXPECT_EQ(model.GetSubset(0)->textureIds[0], 0u);
    EXPECT_EQ(model.GetVertexCount(), 3u);
    EXPECT_EQ(model.GetFaceCount(), 1u);
    ASSERT_NE(model.GetAdjacency(), nullptr);
}

TEST_F(ModelTest, TexturesComeFromTheDataArchiveOncePerName)
{
    const fs::path dir = texture_test::ScratchDir("x_archive");
    texture_test::WriteFileBytes(dir / "tex/wood.tga", texture_test::MakeTga(2, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030}, false));
    // Packs the texture as tex/wood.tga into a password-protected zip named data.tex, which the
    // global archive path below points at.
    const std::string zip = "cd '" + dir.string() + "' && zip -q -X -P '" + ArchivePassword() + "' data.tex tex/wood.tga";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    const std::string archive = (dir / "data.tex").string();
    const char* saved = g_szDataArchive;
    // The global points into `archive`, which lives to the end of the test. It is restored right
    // after LoadX so later tests see the old archive.
    g_szDataArchive = archive.c_str();

    const std::string path = WriteX(
        "textures.x",
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 3; 3;0,1,2;, 3;0,2,1;, 3;1,2,0;;\n"
        " MeshMaterialList { 3; 3; 0,1,2;;\n"
        "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"tex\\\\wood.tga\"; } }\n"
        "  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"tex\\\\wood.tga\"; } }\n"
        "  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"tex\\\\missing.tga\"; } } } }\n");
    CTexturedModel model;
    EXPECT_EQ(model.LoadX(path.c_str(), 7), D3D_OK);
    g_szDataArchive = saved;
    ASSERT_EQ(model.GetSubsetCount(), 3u);
    const DWORD wood = model.GetSubset(0)->textureIds[0];
    EXPECT_NE(wood, 0u);
    // Two materials naming the same file share one id.
    EXPECT_EQ(model.GetSubset(1)->textureIds[0], wood);
    EXPECT_EQ(model.GetSubset(2)->textureIds[0], 0u); // cannot be loaded: untextured
    EXPECT_EQ(g_pTextureManager->Count(), 1u);        // registered once
    // The stored name keeps the file's backslash.
    EXPECT_STREQ(g_pTextureManager->GetName(wood), "tex\\wood.tga");
    log().Clear();
    model.RenderSubset(0, false);
    // Drawing subset 0 binds the wood texture on stage 0.
    EXPECT_EQ(log().All("DrawIndexedPrimitive")[0]->state->textures[0], g_pTextureManager->GetTexture(wood));
}

TEST_F(ModelTest, AnUnusedMaterialKeepsSubsetsOnTheirAttributes)
{
    // Three materials; no face uses the middle one.
    const std::string path = WriteX(
        "unused.x",
        "xof 0303txt 0032\nMesh { 6; 0;0;0;, 0;1;0;, 1;0;0;, 5;0;0;, 5;1;0;, 6;0;0;;\n"
        " 2; 3;0,1,2;, 3;3,4,5;;\n"
        " MeshMaterialList { 3; 2; 0, 2;;\n"
        "  Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }\n"
        "  Material { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; }\n"
        "  Material { 0;0;1;1;; 3; 0;0;0;; 0;0;0;; } } }\n");
    CTexturedModel model;
    ASSERT_EQ(model.LoadX(path.c_str(), 7), D3D_OK);
    // There is one subset per material, used or not, so the subset index equals the attribute id:
    // subset 1 has no faces and subset 2 starts at face 1.
    ASSERT_EQ(model.GetSubsetCount(), 3u);
    EXPECT_EQ(model.GetSubset(1)->faceCount, 0u);
    EXPECT_EQ(model.GetSubset(2)->faceStart, 1u);
    EXPECT_EQ(model.GetSubset(2)->faceCount, 1u);
    EXPECT_EQ(model.GetMaterial(2).Power, 3.0f);
    log().Clear();
    model.Render(nullptr);
    const auto draws = log().All("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u); // the unused material draws nothing
    EXPECT_EQ(draws[0]->state->material.Diffuse.r, 1.0f);
    EXPECT_EQ(draws[1]->state->material.Diffuse.b, 1.0f); // the last faces, in their own material
    float x;
    // Vertices are 32 bytes apart (position, normal, one texture pair). The first x drawn in the
    // second draw is at least 5, so it is the triangle at x 5 to 6.
    std::memcpy(&x, draws[1]->vertices.data() + draws[1]->indices[0] * 32, 4);
    EXPECT_GE(x, 5.0f);
}

TEST_F(ModelTest, RightAngleEdgeOfDuplicatedVerticesIsWelded)
{
    // No normals in the file: two faces at a right angle, their shared edge duplicated.
    const std::string path = WriteX(
        "weld.x", std::string("xof 0303txt 0032\nMesh { 6; 0;0;0;, 0;1;0;, 1;0;0;, 0;0;0;, 0;1;0;, 0;0;-1;;\n"
                              " 2; 3;0,1,2;, 3;3,5,4;;\n MeshMaterialList { 1; 1; 0;; ") +
                      kMaterial + " } }\n");
    CTexturedModel model;
    ASSERT_EQ(model.LoadX(path.c_str(), 7), D3D_OK);
    // Vertices 3 and 4 lost their faces to 0 and 1 and were dropped.
    ASSERT_EQ(model.GetVertexCount(), 4u);
    // Face 2 (3,5,4) now reads (0,3,1): 3 and 4 became 0 and 1, and the surviving vertex 5 moved
    // down to index 3.
    EXPECT_EQ(Indices(model), (std::vector<WORD>{0, 1, 2, 0, 3, 1}));
    const std::vector<CModelVertex> v = Vertices(model);
    // a is (0,0,-1), as in FaceNormal's example, and b from edges (0,0,1) and (0,-1,0) is (1,0,0).
    // Their dot product is 0, inside the weld rule, so vertices 0 and 1 take the normalised sum.
    const D3DXVECTOR3 a = FaceNormal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0));
    const D3DXVECTOR3 b = FaceNormal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0));
    D3DXVECTOR3 both = a + b;
    D3DXVec3Normalize(&both, &both);
    ExpectNear(v[0].normal, both, "welded vertex 0");
    ExpectNear(v[1].normal, both, "welded vertex 1");
    ExpectNear(v[2].normal, a, "vertex 2");
    ExpectNear(v[3].normal, b, "vertex 3");
    EXPECT_EQ(v[3].position, D3DXVECTOR3(0, 0, -1));
}

// Cases on both sides of 30 and 150 degrees: near-parallel and near-opposite normals stay apart,
// and everything between them welds.
TEST_F(ModelTest, WeldRuleAsWritten)
{
    // Welds when |na . nb| <= cos 30 degrees: 30 to 150 degrees apart.
    CTexturedModel model;
    std::istringstream in(TwoSubsetModel());
    in >> model;
    ASSERT_TRUE(in);
    const struct {
        float degrees;
        bool welds;
    } cases[] = {{0, false},  {10, false},  {29.9f, false}, {30.1f, true}, {90, true},
                 {149.9f, true}, {150.1f, false}, {175, false}, {180, false}};
    for (const auto& c : cases) {
        const float r = c.degrees * kPi / 180.0f;
        CModelVertex a, b;
        a.normal = D3DXVECTOR3(1, 0, 0);
        b.normal = D3DXVECTOR3(std::cos(r), std::sin(r), 0);
        // Kept to show below that vertex b's normal is never changed.
        const D3DXVECTOR3 nb = b.normal;
        // Subset 0 holds faces (0 1 2) and (0 2 3): remap vertex 2 to 1.
        EXPECT_EQ(model.WeldNormals(&a, 1, &b, 2, model.GetSubset(0), kWeldThreshold), S_OK);
        const std::vector<WORD> idx = Indices(model);
        // When welded, a takes the normalised sum of both normals.
        if (c.welds) {
            D3DXVECTOR3 sum = D3DXVECTOR3(1, 0, 0) + nb;
            D3DXVec3Normalize(&sum, &sum);
            ExpectNear(a.normal, sum, "welded");
            EXPECT_EQ(idx, (std::vector<WORD>{0, 1, 1, 0, 1, 3, 4, 5, 6})) << c.degrees;
        } else {
            EXPECT_EQ(a.normal, D3DXVECTOR3(1, 0, 0)) << c.degrees;
            EXPECT_EQ(idx, (std::vector<WORD>{0, 1, 2, 0, 2, 3, 4, 5, 6})) << c.degrees;
        }
        EXPECT_EQ(b.normal, nb);
        // Put the faces back.
        std::istringstream again(TwoSubsetModel());
        // WeldNormals changed the index buffer, so the model is read again before the next case.
        again >> model;
    }
    // Exactly the threshold welds.
    CModelVertex a, b;
    a.normal = D3DXVECTOR3(1, 0, 0);
    // This is not a unit vector: its dot product with (1,0,0) is exactly kWeldThreshold, and
    // equality counts as a weld.
    b.normal = D3DXVECTOR3(kWeldThreshold, 0.5f, 0);
    model.WeldNormals(&a, 1, &b, 2, model.GetSubset(0), kWeldThreshold);
    EXPECT_NE(a.normal, D3DXVECTOR3(1, 0, 0));
}

// Vertex 3 lies outside subset 0's range 0..2, so A never meets B. In subset 1 (3..8), vertex 6
// coincides with 3 and 7 with 5, and B and C meet at right angles, so face C's indices 6 and 7
// become 3 and 5.
TEST_F(ModelTest, SmoothingComparesOnlyInsideEachSubsetsVertexRange)
{
    // Subset 0: face A over 0..2. Subset 1: faces B (3 4 5) and C (6 7 8) over 3..8.
    // Vertices 0, 3 and 6 coincide; A and B, and B and C, meet at right angles.
    const std::string text =
        "274\n9\n3\n2\n0\n0 0 0\n0 0 -1\n1 1 1\n"
        "0 0 0 0 0 0 0 0\n0 1 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n"
        "0 0 0 0 0 0 0 0\n0 1 0 0 0 0 0 0\n0 0 -1 0 0 0 0 0\n"
        "0 0 0 0 0 0 0 0\n0 0 -1 0 0 0 0 0\n1 0 0 0 0 0 0 0\n"
        "0 1 2\n3 5 4\n6 7 8\n"
        "0\n0 1\n0 3\n1 1 1 1 0 0 0 1 0 0 0 1 0 0 0 1 0  1 0 0 0 0 1 1 0\n"
        "1\n1 2\n3 6\n1 1 1 1 0 0 0 1 0 0 0 1 0 0 0 1 0  1 0 0 0 -1 1 1 0\n";
    CTexturedModel model;
    std::istringstream in(text);
    in >> model;
    ASSERT_TRUE(in);
    // Smooths every subset with the same threshold the weld rule test uses.
    ASSERT_EQ(model.SmoothNormals(kWeldThreshold), S_OK);
    const std::vector<CModelVertex> v = Vertices(model);
    const D3DXVECTOR3 a = FaceNormal(v[0].position, v[1].position, v[2].position);
    const D3DXVECTOR3 b = FaceNormal(v[3].position, v[5].position, v[4].position);
    const D3DXVECTOR3 c = FaceNormal(v[6].position, v[7].position, v[8].position);
    ExpectNear(v[0].normal, a, "vertex 0 keeps face A's normal: 3 is outside its subset's range");
    D3DXVECTOR3 bc = b + c;
    D3DXVec3Normalize(&bc, &bc);
    ExpectNear(v[3].normal, bc, "vertex 3 welded with 6");
    ExpectNear(v[5].normal, bc, "vertex 5 welded with 7");
    ExpectNear(v[6].normal, c, "vertex 6 is left as it was");
    EXPECT_EQ(Indices(model), (std::vector<WORD>{0, 1, 2, 3, 5, 4, 3, 5, 8}));
}

TEST_F(ModelTest, RealFilesAndFailures)
{
    CTexturedModel maya;
    ASSERT_EQ(maya.LoadX((kXModels + "test.x").c_str()), D3D_OK);
    EXPECT_EQ(maya.GetSubsetCount(), 1u);
    EXPECT_EQ(maya.GetMesh()->GetFVF(), 0x112u);
    EXPECT_EQ(maya.GetSubset(0)->textureIds[0], 0u); // ".\test.png" is not in the archive
    EXPECT_EQ(maya.GetFaceCount(), 12u);

    CTexturedModel kw;
    ASSERT_EQ(kw.LoadX((kXModels + "kwxport_test_cubewithvcolors.x").c_str()), D3D_OK);
    EXPECT_EQ(kw.GetSubsetCount(), 3u);
    EXPECT_EQ(kw.GetMesh()->GetFVF(), 0x112u); // vertex colours dropped by the conversion
    log().Clear();
    kw.Render(nullptr);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 3u);

    CTexturedModel truespace;
    ASSERT_EQ(truespace.LoadX((kXModels + "fromtruespace_bin32.x").c_str()), D3D_OK);
    // Every one of the 6656 faces lands in subset 0.
    EXPECT_EQ(truespace.GetFaceCount(), 6656u);
    EXPECT_EQ(truespace.GetSubset(0)->faceCount, 6656u);

    // Without materials: no subsets, the file's own format, nothing drawn.
    CTexturedModel bare;
    ASSERT_EQ(bare.LoadX((kXModels + "BCN_Epileptic.X").c_str()), D3D_OK);
    EXPECT_EQ(bare.GetSubsetCount(), 0u);
    EXPECT_EQ(bare.GetVertexCount(), 3014u);
    log().Clear();
    bare.Render(nullptr);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 0u);

    // A broken file, an empty one and a missing one must each fail and leave the model as
    // constructed: no mesh, no subsets, and a box still at zero.
    for (const std::string& bad :
         {kXModels + "OV_GetNextToken", std::string("/usr/share/assimp/models/invalid/empty.x"), kXModels + "nothing.x"}) {
        CTexturedModel model;
        EXPECT_TRUE(FAILED(model.LoadX(bad.c_str()))) << bad;
        EXPECT_EQ(model.GetMesh(), nullptr);
        EXPECT_EQ(model.GetSubsetCount(), 0u);
        ASSERT_NE(model.GetBox(), nullptr); // unchanged
        EXPECT_EQ(model.GetBox()->max, g_vZero);
    }

    // No device: the D3DX call fails and the model stays as it was.
    IDirect3DDevice8* device = g_pd3dDevice;
    // Restored right after the failing load, so the fixture and later tests keep the device.
    g_pd3dDevice = nullptr;
    CTexturedModel offline;
    EXPECT_TRUE(FAILED(offline.LoadX((kXModels + "test.x").c_str())));
    g_pd3dDevice = device;
}

} // namespace

}  // namespace xmodel_test
