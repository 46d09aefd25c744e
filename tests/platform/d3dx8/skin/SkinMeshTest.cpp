/*
 * Checks the skin mesh loader end to end. It finds the first Mesh data object in an X file, passes
 * it to D3DXLoadSkinMeshFromXof with the fixture's device, and inspects the skin mesh, adjacency,
 * materials, bone names and offset matrices that come back. FindMesh searches one data tree depth
 * first, and FirstMeshOf runs it over each top-level object. Load joins the two and stores every
 * output in a LoadedSkinMesh, whose destructor releases them. Inline fixtures written through
 * WriteFixture cover vertex splitting by normals, per-vertex blending and rejected input.
 * GenerateSkinnedMesh and UpdateSkinnedMesh then pose a copy of the mesh with bone matrices.
 */
#include "platform/d3dx8/d3dx8skin.h"
#include "platform/xfile/xtemplates.h"

#include "../mesh/MeshTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using mesh_test::kXModels;
using mesh_test::WriteFixture;

// The first Mesh data object of a file, depth first (null when none).
IDirectXFileData* FindMesh(IDirectXFileData* data)
{
    const GUID* type = nullptr;
    // A match gets an extra reference so it stays alive after the caller releases the handle it
    // passed in; whoever receives a non-null result must release it.
    if (SUCCEEDED(data->GetType(&type)) && *type == TID_D3DRMMesh) {
        data->AddRef();
        return data;
    }
    IDirectXFileObject* child = nullptr;
    IDirectXFileData* found = nullptr;
    // Stops at the first hit, or when GetNextObject fails because the object has no more children.
    while (!found && SUCCEEDED(data->GetNextObject(&child))) {
        IDirectXFileData* childData = nullptr;
        // Children that do not expose IDirectXFileData cannot hold a mesh and are skipped.
        if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)))) {
            found = FindMesh(childData);
            // The recursive call added its own reference to any match, so dropping this one keeps
            // the counts balanced.
            childData->Release();
        }
        child->Release();
    }
    return found;
}

// Returns the first mesh across all top-level objects with one reference owned by the caller, or
// null when the file cannot be opened or holds no mesh.
IDirectXFileData* FirstMeshOf(const std::string& path)
{
    IDirectXFile* file = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK);
    IDirectXFileEnumObject* enumObject = nullptr;
    IDirectXFileData* mesh = nullptr;
    if (SUCCEEDED(file->CreateEnumObject(path.c_str(), DXFILELOAD_FROMFILE, &enumObject))) {
        IDirectXFileData* data = nullptr;
        while (!mesh && SUCCEEDED(enumObject->GetNextDataObject(&data))) {
            mesh = FindMesh(data);
            data->Release();
        }
        enumObject->Release();
    }
    file->Release();
    return mesh;
}

struct LoadedSkinMesh {
    // Starts as a failure code, so a Load that bails out before calling the loader still reads as
    // failed.
    HRESULT hr = E_FAIL;
    ID3DXSkinMesh* skin = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    ID3DXBuffer* names = nullptr;
    ID3DXBuffer* offsets = nullptr;

    ~LoadedSkinMesh()
    {
        SAFE_RELEASE(skin);
        SAFE_RELEASE(adjacency);
        SAFE_RELEASE(materials);
        SAFE_RELEASE(names);
        SAFE_RELEASE(offsets);
    }
    // Reads the names buffer as an array of C strings; it is only valid while i is below
    // GetNumBones, and the buffer is null when there are no bones.
    const char* BoneName(DWORD i) const { return static_cast<char**>(names->GetBufferPointer())[i]; }
    // Same layout rule as BoneName, but the buffer holds one D3DXMATRIX per bone.
    const D3DXMATRIX& Offset(DWORD i) const { return static_cast<D3DXMATRIX*>(offsets->GetBufferPointer())[i]; }
};

class SkinMeshTest : public RecordingDeviceFixture {
protected:
    void Load(const std::string& path, LoadedSkinMesh& out)
    {
        IDirectXFileData* mesh = FirstMeshOf(path);
        // ASSERT inside a void helper only returns from Load, leaving out with hr at E_FAIL and
        // all pointers null.
        ASSERT_NE(mesh, nullptr) << path;
        out.hr = D3DXLoadSkinMeshFromXof(mesh, D3DXMESH_SYSTEMMEM, device, &out.adjacency, &out.materials,
                                         &out.materialCount, &out.names, &out.offsets, &out.skin);
        // The reference from FirstMeshOf is dropped whatever the loader returned.
        mesh->Release();
    }
};

// Two faces over five vertices: a quad facing +z and a triangle facing -z
// that shares vertices 0 and 2, so both are split by their normals.
const char* const kTwoBones = R"(xof 0303txt 0032
Mesh quad {
 5;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 5;5;5;;
 2;
 4;0,1,2,3;,
 3;0,2,4;;
 MeshNormals {
  2;
  0;0;1;, 0;0;-1;;
  2;
  4;0,0,0,0;,
  3;1,1,1;;
 }
 MeshMaterialList {
  2;
  2;
  1,0;;
  Material { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "skin.png"; } }
  Material { 0;1;0;1;; 5; 0;0;0;; 0;0;0;; }
 }
 SkinWeights {
  "boneA";
  2;
  0,4;
  0.25,1.0;
  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;
 }
 SkinWeights {
  "boneB";
  1;
  0;
  0.75;
  2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;
 }
}
)";

TEST_F(SkinMeshTest, SkinnedCubeLoadsAlikeInTextBinaryAndCompressedForm)
{
    // The same cube in three X encodings must give identical results.
    for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
        SCOPED_TRACE(name);
        LoadedSkinMesh cube;
        Load(kXModels + name, cube);
        ASSERT_EQ(cube.hr, D3D_OK);
        EXPECT_EQ(cube.skin->GetNumFaces(), 12u);
        EXPECT_EQ(cube.skin->GetNumVertices(), 24u);
        EXPECT_EQ(cube.skin->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
        ASSERT_EQ(cube.skin->GetNumBones(), 1u);
        EXPECT_STREQ(cube.BoneName(0), "Cube");
        // The offset matrix as the file writes it (a swap of y and z).
        EXPECT_FLOAT_EQ(cube.Offset(0)._11, 1.0f);
        // _23 and _32 are 1 while _22 is 0, so rows y and z are exchanged rather than set to
        // identity.
        EXPECT_FLOAT_EQ(cube.Offset(0)._23, 1.0f);
        EXPECT_FLOAT_EQ(cube.Offset(0)._32, 1.0f);
        EXPECT_FLOAT_EQ(cube.Offset(0)._22, 0.0f);
        // One bone influences all 24 vertices, listed in index order with full weight.
        ASSERT_EQ(cube.skin->GetNumBoneInfluences(0), 24u);
        std::vector<DWORD> vertices(24);
        std::vector<float> weights(24);
        ASSERT_EQ(cube.skin->GetBoneInfluence(0, vertices.data(), weights.data()), D3D_OK);
        for (DWORD i = 0; i < 24; ++i) {
            EXPECT_EQ(vertices[i], i);
            EXPECT_FLOAT_EQ(weights[i], 1.0f);
        }
        ASSERT_NE(cube.adjacency, nullptr);
        // Three neighbour DWORDs per face: 12 × 3 × 4 = 144 bytes.
        EXPECT_EQ(cube.adjacency->GetBufferSize(), 12u * 3 * sizeof(DWORD));
        ASSERT_EQ(cube.materialCount, 1u);
        const auto* material = static_cast<D3DXMATERIAL*>(cube.materials->GetBufferPointer());
        EXPECT_NEAR(material->MatD3D.Diffuse.r, 0.639216f, 1e-6f);
        EXPECT_EQ(material->pTextureFilename, nullptr);
        DWORD most = 0;
        EXPECT_EQ(cube.skin->GetMaxFaceInfluences(&most), D3D_OK);
        // With a single bone, no face can touch more than one.
        EXPECT_EQ(most, 1u);
    }
}

TEST_F(SkinMeshTest, MeshWithoutWeightsGivesASkinMeshWithoutBones)
{
    LoadedSkinMesh plain;
    Load(kXModels + "test.x", plain);
    ASSERT_EQ(plain.hr, D3D_OK);
    // A mesh with no SkinWeights still loads, as a skin mesh with no bones and null name and
    // offset buffers.
    EXPECT_EQ(plain.skin->GetNumBones(), 0u);
    EXPECT_EQ(plain.names, nullptr);
    EXPECT_EQ(plain.offsets, nullptr);
    ID3DXMesh* original = nullptr;
    ASSERT_EQ(plain.skin->GetOriginalMesh(&original), D3D_OK);
    EXPECT_EQ(original->GetNumFaces(), plain.skin->GetNumFaces());
    original->Release();
    ASSERT_EQ(plain.materialCount, 1u);
    const auto* material = static_cast<D3DXMATERIAL*>(plain.materials->GetBufferPointer());
    ASSERT_NE(material->pTextureFilename, nullptr);
    // The texture path comes back exactly as written in the file, backslash included.
    EXPECT_STREQ(material->pTextureFilename, ".\\test.png");
}

TEST_F(SkinMeshTest, PolygonsSplitVerticesAndBonesInFileOrder)
{
    LoadedSkinMesh quad;
    Load(WriteFixture("two_bones.x", kTwoBones), quad);
    ASSERT_EQ(quad.hr, D3D_OK);
    // Quad fanned into two triangles; vertices 0 and 2 split for the second normal.
    EXPECT_EQ(quad.skin->GetNumFaces(), 3u);
    // Five file vertices plus copies of 0 and 2 for the triangle's -z normal give 7.
    EXPECT_EQ(quad.skin->GetNumVertices(), 7u);
    ASSERT_EQ(quad.skin->GetNumBones(), 2u);
    EXPECT_STREQ(quad.BoneName(0), "boneA");
    EXPECT_STREQ(quad.BoneName(1), "boneB");
    EXPECT_FLOAT_EQ(quad.Offset(1)._11, 2.0f);
    // The copy of vertex 0 keeps its weights.
    ASSERT_EQ(quad.skin->GetNumBoneInfluences(0), 3u);
    ASSERT_EQ(quad.skin->GetNumBoneInfluences(1), 2u);
    DWORD most = 0;
    EXPECT_EQ(quad.skin->GetMaxVertexInfluences(&most), D3D_OK);
    // Vertex 0 carries both bones, so both maxima are 2.
    EXPECT_EQ(most, 2u);
    EXPECT_EQ(quad.skin->GetMaxFaceInfluences(&most), D3D_OK);
    EXPECT_EQ(most, 2u);

    // The face list "1,0" gives the quad material 1 (green, untextured) and the triangle material
    // 0 (skin.png).
    ASSERT_EQ(quad.materialCount, 2u);
    const auto* materials = static_cast<D3DXMATERIAL*>(quad.materials->GetBufferPointer());
    EXPECT_STREQ(materials[0].pTextureFilename, "skin.png");
    EXPECT_EQ(materials[1].pTextureFilename, nullptr);

    // The skinned copy: bind pose, faces sorted by material with the table built.
    ID3DXMesh* posed = nullptr;
    // Zero minimum weight keeps every influence; the load's adjacency is passed straight through.
    ASSERT_EQ(quad.skin->GenerateSkinnedMesh(D3DXMESH_WRITEONLY, 0.0f,
                                             static_cast<DWORD*>(quad.adjacency->GetBufferPointer()), nullptr, nullptr,
                                             nullptr, &posed),
              D3D_OK);
    EXPECT_EQ(posed->GetOptions(), DWORD(D3DXMESH_WRITEONLY));
    const auto table = mesh_test::AttributeTable(posed);
    // Material 0 holds the one triangle and material 1 the quad's two fan triangles, which matches
    // the sort by material.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceCount, 1u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceCount, 2u);
    const D3DXVECTOR3 bind4 = mesh_test::PositionOf(posed, 4);
    // Before any update, the posed copy holds the bind pose.
    EXPECT_EQ(bind4, D3DXVECTOR3(5, 5, 5));

    // Bone A moves by +10 x, bone B turns 90 degrees about y.
    D3DXMATRIX bones[2];
    D3DXMatrixTranslation(&bones[0], 10, 0, 0);
    D3DXMatrixRotationY(&bones[1], D3DX_PI / 2);
    ASSERT_EQ(quad.skin->UpdateSkinnedMesh(bones, nullptr, posed), D3D_OK);
    struct Vertex {
        D3DXVECTOR3 p, n;
    };
    EXPECT_EQ(posed->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    const std::vector<BYTE> bytes = mesh_test::VertexBytes(posed);
    ASSERT_EQ(bytes.size(), 7 * sizeof(Vertex));
    const auto* v = reinterpret_cast<const Vertex*>(bytes.data());
    for (int i : {0, 5}) { // vertex 0 and its copy
        // For vertex 0 at the origin, boneA gives 0.25 × (10,0,0) and boneB's scaled-and-rotated
        // origin stays 0, so x = 2.5.
        EXPECT_NEAR(v[i].p.x, 2.5f, 1e-5f);
        EXPECT_NEAR(v[i].p.y, 0.0f, 1e-5f);
    }
    EXPECT_NEAR(v[0].n.x, 0.75f, 1e-5f); // 0.25 (0,0,1) + 0.75 (1,0,0)
    EXPECT_NEAR(v[0].n.z, 0.25f, 1e-5f);
    EXPECT_NEAR(v[5].n.x, -0.75f, 1e-5f); // from (0,0,-1)
    // Vertex 4 has weight 1.0 on boneA only, so (5,5,5) + (10,0,0) = (15,5,5).
    EXPECT_NEAR(v[4].p.x, 15.0f, 1e-5f);
    EXPECT_NEAR(v[4].p.y, 5.0f, 1e-5f);
    // Vertices no bone moves end at the origin.
    EXPECT_EQ(v[1].p, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(v[1].n, D3DXVECTOR3(0, 0, 0));

    // The bind pose itself is untouched; a write lock makes the next pose read it anew.
    BYTE* data = nullptr;
    ASSERT_EQ(quad.skin->LockVertexBuffer(0, &data), D3D_OK);
    reinterpret_cast<Vertex*>(data)[4].p = D3DXVECTOR3(6, 5, 5);
    quad.skin->UnlockVertexBuffer();
    ASSERT_EQ(quad.skin->UpdateSkinnedMesh(bones, nullptr, posed), D3D_OK);
    // The edited x of 6 plus boneA's 10 gives 16, which shows the update read the locked buffer
    // rather than a cached copy.
    EXPECT_NEAR(mesh_test::PositionOf(posed, 4).x, 16.0f, 1e-5f);
    posed->Release();
}

// Neighbours with the same bones: the weights differ (0, 1), then are equal
// (1, 2); vertex 3 hangs on one bone with weight 1.
const char* const kSharedInfluences = R"(xof 0303txt 0032
Mesh row {
 4;
 1;0;0;, 2;0;0;, 3;0;0;, 4;0;0;;
 2;
 3;0,1,2;,
 3;0,2,3;;
 SkinWeights {
  "boneA";
  4;
  0,1,2,3;
  0.5,0.25,0.25,1.0;
  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;
 }
 SkinWeights {
  "boneB";
  3;
  0,1,2;
  0.5,0.75,0.75;
  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;
 }
}
)";

TEST_F(SkinMeshTest, EachVertexBlendsItsOwnWeights)
{
    LoadedSkinMesh row;
    Load(WriteFixture("shared_influences.x", kSharedInfluences), row);
    ASSERT_EQ(row.hr, D3D_OK);
    ID3DXMesh* posed = nullptr;
    ASSERT_EQ(row.skin->GenerateSkinnedMesh(D3DXMESH_WRITEONLY, 0.0f,
                                            static_cast<DWORD*>(row.adjacency->GetBufferPointer()), nullptr, nullptr,
                                            nullptr, &posed),
              D3D_OK);
    // Bone A moves by +10 x, bone B by +20 y.
    D3DXMATRIX bones[2];
    D3DXMatrixTranslation(&bones[0], 10, 0, 0);
    D3DXMatrixTranslation(&bones[1], 0, 20, 0);
    ASSERT_EQ(row.skin->UpdateSkinnedMesh(bones, nullptr, posed), D3D_OK);
    // Both bones' offsets are identity, so each vertex is simply its weighted sum of the two
    // translated positions.
    EXPECT_EQ(mesh_test::PositionOf(posed, 0), D3DXVECTOR3(6, 10, 0));    // 0.5 (11,0,0) + 0.5 (1,20,0)
    EXPECT_EQ(mesh_test::PositionOf(posed, 1), D3DXVECTOR3(4.5f, 15, 0));  // 0.25 (12,0,0) + 0.75 (2,20,0)
    // Vertex 2 has the same weights as vertex 1 but its own position: 0.25 (13,0,0) + 0.75
    // (3,20,0) = (5.5, 15, 0).
    EXPECT_EQ(mesh_test::PositionOf(posed, 2), D3DXVECTOR3(5.5f, 15, 0));
    // Vertex 3 is on boneA alone with weight 1: (4,0,0) + (10,0,0).
    EXPECT_EQ(mesh_test::PositionOf(posed, 3), D3DXVECTOR3(14, 0, 0));
    posed->Release();
}

TEST_F(SkinMeshTest, BadMeshesFailCleanly)
{
    struct Case {
        const char* name;
        const char* text;
        HRESULT expected;
    } cases[] = {
        {"no_vertices.x", "xof 0303txt 0032\nMesh m { 0;; 0;; }\n", D3DXERR_LOADEDMESHASNODATA},
        {"no_faces.x", "xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }\n", D3DXERR_LOADEDMESHASNODATA},
        {"weight_index.x",
         "xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         " SkinWeights { \"b\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n",
         D3DXERR_INVALIDDATA},
        {"face_index.x", "xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n",
         D3DXERR_INVALIDDATA},
    };
    // Empty meshes, a weight on vertex 3 of a three-vertex mesh, and a face index of 7 must each
    // fail with their own code and leave every output null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedSkinMesh bad;
        Load(WriteFixture(c.name, c.text), bad);
        EXPECT_EQ(bad.hr, c.expected);
        EXPECT_EQ(bad.skin, nullptr);
        EXPECT_EQ(bad.adjacency, nullptr);
        EXPECT_EQ(bad.names, nullptr);
    }
}

TEST_F(SkinMeshTest, HardwareConversionsAreNotAvailable)
{
    ID3DXSkinMesh* skin = nullptr;
    // One face, three vertices and two bones, made directly without a file.
    ASSERT_EQ(D3DXCreateSkinMeshFVF(1, 3, 2, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &skin), D3D_OK);
    EXPECT_EQ(skin->GetNumBones(), 2u);
    // The outputs are preset to non-null values so the test can see that a failed conversion
    // clears them.
    ID3DXMesh* out = reinterpret_cast<ID3DXMesh*>(1);
    ID3DXBuffer* combinations = reinterpret_cast<ID3DXBuffer*>(1);
    DWORD count = 7;
    EXPECT_EQ(skin->ConvertToBlendedMesh(0, nullptr, nullptr, &count, &combinations, nullptr, nullptr, &out),
              E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(combinations, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(skin->ConvertToIndexedBlendedMesh(0, nullptr, 4, nullptr, &count, &combinations, nullptr, nullptr, &out),
              E_NOTIMPL);
    const DWORD vertices[] = {0, 3};
    const float weights[] = {1.0f, 1.0f};
    EXPECT_EQ(skin->SetBoneInfluence(0, 2, vertices, weights), D3DERR_INVALIDCALL); // vertex 3 does not exist
    EXPECT_EQ(skin->SetBoneInfluence(2, 1, vertices, weights), D3DERR_INVALIDCALL); // nor bone 2
    skin->Release();
}

} // namespace
