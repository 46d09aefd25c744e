// D3DXLoadMeshFromX on real files made by others (Debian's assimp-testmodels)
// and on small fixtures written at run time.
#include "platform/d3dx8/mesh/MeshTestSupport.h"

#include <algorithm>
#include <map>

namespace xmesh_load_test {

namespace {

using namespace mesh_test;

// Holds every output of one D3DXLoadMeshFromX call and releases whichever interfaces were set when
// it leaves scope, including after an ASSERT returns early from a test.
struct Loaded {
    HRESULT hr = E_FAIL;
    LPD3DXMESH mesh = nullptr;
    LPD3DXBUFFER adjacency = nullptr;
    LPD3DXBUFFER materials = nullptr;
    // Starts non-zero so the failure check in Load proves the loader wrote 0 instead of leaving
    // the field untouched.
    DWORD materialCount = 0xDEAD;

    ~Loaded()
    {
        SAFE_RELEASE(mesh);
        SAFE_RELEASE(adjacency);
        SAFE_RELEASE(materials);
    }
    // Indexes the material buffer with no bounds check: the buffer must be present, which it is
    // not when the count is 0, and i must be below materialCount.
    const D3DXMATERIAL& Material(DWORD i) const
    {
        return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer())[i];
    }
    // Three entries per face, one per edge, where 0xFFFFFFFF means no neighbour; needs the
    // adjacency buffer to be present.
    std::vector<DWORD> Adjacency() const
    {
        const DWORD* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        return std::vector<DWORD>(a, a + mesh->GetNumFaces() * 3);
    }
};

class XMeshLoadTest : public RecordingDeviceFixture {
protected:
    // Defaults to system memory with 16-bit indices. On failure every out-parameter must come back
    // cleared, with null interfaces and a zero material count.
    void Load(const std::string& path, Loaded& out, DWORD options = D3DXMESH_SYSTEMMEM)
    {
        out.hr = D3DXLoadMeshFromX(path.c_str(), options, device, &out.adjacency, &out.materials, &out.materialCount,
                                   &out.mesh);
        if (FAILED(out.hr)) {
            EXPECT_EQ(out.mesh, nullptr);
            EXPECT_EQ(out.adjacency, nullptr);
            EXPECT_EQ(out.materials, nullptr);
            EXPECT_EQ(out.materialCount, 0u);
        }
    }
};

// The text cube is checked against known values and then serves as the reference for the binary
// and compressed copies.
TEST_F(XMeshLoadTest, TextBinaryAndCompressedCubesGiveTheSameMesh)
{
    Loaded text, binary, compressed;
    Load(kXModels + "test_cube_text.x", text);
    Load(kXModels + "test_cube_binary.x", binary);
    Load(kXModels + "test_cube_compressed.x", compressed);
    ASSERT_EQ(text.hr, D3D_OK);
    ASSERT_EQ(binary.hr, D3D_OK);
    ASSERT_EQ(compressed.hr, D3D_OK);

    EXPECT_EQ(text.mesh->GetNumVertices(), 24u);
    EXPECT_EQ(text.mesh->GetNumFaces(), 12u);
    EXPECT_EQ(text.mesh->GetFVF(), 0x112u);
    EXPECT_EQ(text.mesh->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
    ASSERT_EQ(text.materialCount, 1u);
    EXPECT_EQ(text.Material(0).pTextureFilename, nullptr);
    EXPECT_NEAR(text.Material(0).MatD3D.Diffuse.r, 0.639216f, 1e-6f);
    // Faces meet where they share file vertices: this exporter gives every
    // side its own four (its duplication table is the identity), so each
    // triangle meets only the other half of its side.
    const std::vector<DWORD> adjacency = text.Adjacency();
    for (DWORD f = 0; f < 12; ++f) {
        const auto first = adjacency.begin() + f * 3;
        EXPECT_EQ(std::count(first, first + 3, 0xFFFFFFFFu), 2) << "face " << f;
    }

    // The other two encodings must give byte-identical buffers and the same adjacency; only the
    // material floats get a tolerance.
    for (Loaded* other : {&binary, &compressed}) {
        EXPECT_EQ(VertexBytes(other->mesh), VertexBytes(text.mesh));
        EXPECT_EQ(Indices(other->mesh), Indices(text.mesh));
        EXPECT_EQ(Attributes(other->mesh), Attributes(text.mesh));
        EXPECT_EQ(other->Adjacency(), adjacency);
        ASSERT_EQ(other->materialCount, 1u);
        // The text file rounds the colours to six decimals.
        const float* a = &other->Material(0).MatD3D.Diffuse.r;
        const float* b = &text.Material(0).MatD3D.Diffuse.r;
        // D3DMATERIAL8 holds four colours of four floats followed by Power, 17 floats in a row
        // from Diffuse.r, so the loop compares the whole material.
        for (int i = 0; i < 17; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-6f) << "material float " << i;
    }
}

TEST_F(XMeshLoadTest, RealFilesOfOtherExporters)
{
    // 0302 binary without template declarations, one inline material.
    Loaded truespace;
    Load(kXModels + "fromtruespace_bin32.x", truespace);
    ASSERT_EQ(truespace.hr, D3D_OK);
    EXPECT_EQ(truespace.mesh->GetNumFaces(), 6656u);
    // Only a lower bound, because loading can add vertices beyond the file's, as the normal split
    // in FramesPolygonsNormalSplitsAndMaterials does.
    EXPECT_GE(truespace.mesh->GetNumVertices(), 4132u);
    EXPECT_EQ(truespace.mesh->GetFVF(), 0x112u);
    EXPECT_EQ(truespace.materialCount, 1u);

    // Maya: undeclared templates, "TextureFileName", a name with backslashes.
    Loaded maya;
    Load(kXModels + "test.x", maya);
    ASSERT_EQ(maya.hr, D3D_OK);
    EXPECT_EQ(maya.mesh->GetNumFaces(), 12u);
    EXPECT_EQ(maya.mesh->GetNumVertices(), 24u);
    ASSERT_EQ(maya.materialCount, 1u);
    ASSERT_NE(maya.Material(0).pTextureFilename, nullptr);
    EXPECT_STREQ(maya.Material(0).pTextureFilename, ".\\test.png");
    EXPECT_EQ(maya.Material(0).MatD3D.Diffuse.g, 0.8f);
    // Its duplication table names 8 original corners: a closed cube.
    const std::vector<DWORD> closed = maya.Adjacency();
    // With all 24 vertices mapped onto 8 corners, every edge of every triangle must find a
    // neighbour.
    EXPECT_TRUE(std::none_of(closed.begin(), closed.end(), [](DWORD a) { return a == 0xFFFFFFFF; }));

    // kW Xport: vertex colours, three textured materials, a frame moving the box down.
    Loaded kw;
    Load(kXModels + "kwxport_test_cubewithvcolors.x", kw);
    ASSERT_EQ(kw.hr, D3D_OK);
    EXPECT_EQ(kw.mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(kw.materialCount, 3u);
    const char* names[3] = {"bottom.tga", "top.tga", "updown.tga"};
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_NE(kw.Material(i).pTextureFilename, nullptr);
        const std::string name = kw.Material(i).pTextureFilename;
        // The stored name may carry a folder, so the check only requires it to end with a
        // backslash followed by the expected file name.
        EXPECT_EQ(name.rfind(std::string("\\") + names[i]), name.size() - std::strlen(names[i]) - 1) << name;
    }
    std::map<DWORD, int> perMaterial;
    for (DWORD a : Attributes(kw.mesh))
        ++perMaterial[a];
    // Three distinct ids with 2 as the largest means ids 0, 1 and 2 each own at least one face.
    EXPECT_EQ(perMaterial.size(), 3u);
    EXPECT_EQ(perMaterial.rbegin()->first, 2u);
    const std::vector<BYTE> bytes = VertexBytes(kw.mesh);
    D3DXVECTOR3 lo, hi;
    ASSERT_EQ(D3DXComputeBoundingBox(bytes.data(), kw.mesh->GetNumVertices(), kw.mesh->GetFVF(), &lo, &hi), D3D_OK);
    EXPECT_NEAR(lo.y, -0.492126f, 1e-5f);
    EXPECT_NEAR(hi.y, 0.492126f, 1e-5f);
    DWORD colour0;
    // Position and normal take 12 bytes each, so vertex 0's diffuse colour starts at byte 24.
    std::memcpy(&colour0, bytes.data() + 24, 4);
    EXPECT_EQ(colour0, 0xFFFF0000u); // vertex 0 is red
}

TEST_F(XMeshLoadTest, BadFilesFailCleanly)
{
    // Each fixture breaks one rule: noFaces has zero faces, badIndex names vertex 3 of three,
    // badMaterial gives material 1 of one, badNormals uses normal 1 of one, shortNormals gives a
    // triangle two normal indices, and overstated declares 300 vertices but lists three.
    const std::string noFaces = WriteFixture("nofaces.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }\n");
    const std::string noMesh = WriteFixture("nomesh.x", "xof 0303txt 0032\nFrame F { }\n");
    const std::string badIndex =
        WriteFixture("badindex.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }\n");
    const std::string badMaterial = WriteFixture(
        "badmaterial.x",
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
        " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n");
    const std::string badNormals = WriteFixture(
        "badnormals.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                        " MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }\n");
    const std::string shortNormals = WriteFixture(
        "shortnormals.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                          " MeshNormals { 1; 0;0;1;; 1; 2;0,0;; } }\n");
    const std::string overstated =
        WriteFixture("overstated.x", "xof 0303txt 0032\nMesh { 300; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    // Four billion materials named, none given, one face index.
    const std::string hugeMaterialCount = WriteFixture(
        "hugematerials.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                           " MeshMaterialList { 4000000000; 1; 0;; } }\n");
    struct Case {
        std::string path;
        HRESULT expected; // 0: any failure
    } cases[] = {
        {"/usr/share/assimp/models/invalid/empty.x", 0},
        {kXModels + "OV_GetNextToken", 0},
        {kXModels + "no such file.x", 0},
        {noFaces, D3DXERR_LOADEDMESHASNODATA},
        {noMesh, D3DXERR_LOADEDMESHASNODATA},
        {badIndex, D3DXERR_INVALIDDATA},
        {badMaterial, D3DXERR_INVALIDDATA},
        {badNormals, D3DXERR_INVALIDDATA},
        {shortNormals, D3DXERR_INVALIDDATA},
        {overstated, 0},
        {hugeMaterialCount, D3DXERR_INVALIDDATA},
    };
    // Every case must fail; the exact code is compared only where one is given.
    for (const Case& c : cases) {
        Loaded loaded;
        Load(c.path, loaded);
        EXPECT_TRUE(FAILED(loaded.hr)) << c.path;
        if (c.expected != 0) {
            EXPECT_EQ(loaded.hr, c.expected) << c.path;
        }
    }
    // Both paths must exist, so their failures come from their content and not from a missing
    // file.
    EXPECT_TRUE(std::filesystem::exists("/usr/share/assimp/models/invalid/empty.x"));
    EXPECT_TRUE(std::filesystem::exists(kXModels + "OV_GetNextToken"));
}

TEST_F(XMeshLoadTest, FramesPolygonsNormalSplitsAndMaterials)
{
    const std::string path = WriteFixture("frame.x", R"(xof 0303txt 0032
Material Red { 1.0;0.0;0.0;1.0;; 8.0; 0.5;0.5;0.5;; 0.1;0.2;0.3;; TextureFilename { "red.tga"; } }
Frame F {
  Mesh M {
    5;
    0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 5;5;5;;
    2;
    4;0,1,2,3;,
    3;0,2,4;;
    MeshNormals { 2; 0;0;-1;, 0;1;0;; 2; 4;0,0,0,0;, 3;1,0,1;; }
    MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.25;; }
    MeshMaterialList { 2; 1; 1;; { Red } Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } }
  }
  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 10,0,0,1;; }
}
)");
    Loaded loaded;
    Load(path, loaded);
    ASSERT_EQ(loaded.hr, D3D_OK);
    // The quad is fanned; vertex 0 met with a second normal is split into vertex 5.
    EXPECT_EQ(Indices(loaded.mesh), (std::vector<DWORD>{0, 1, 2, 0, 2, 3, 5, 2, 4}));
    ASSERT_EQ(loaded.mesh->GetNumVertices(), 6u);
    // A short material list repeats its last index.
    EXPECT_EQ(Attributes(loaded.mesh), (std::vector<DWORD>{1, 1, 1}));
    const std::vector<BYTE> bytes = VertexBytes(loaded.mesh);
    struct V {
        D3DXVECTOR3 p, n;
        float u, v;
    };
    // V assumes each record is position, normal, then u and v, 32 bytes per vertex.
    const V* v = reinterpret_cast<const V*>(bytes.data());
    // The frame's transform applies wherever it stands among the frame's children.
    EXPECT_EQ(v[1].p, D3DXVECTOR3(12, 0, 0));
    EXPECT_EQ(v[4].p, D3DXVECTOR3(20, 10, 10));
    EXPECT_EQ(v[5].p, D3DXVECTOR3(10, 0, 0));
    EXPECT_EQ(v[0].n, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(v[5].n, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(v[4].n, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(v[4].u, 0.5f);
    EXPECT_EQ(v[4].v, 0.25f);

    ASSERT_EQ(loaded.materialCount, 2u);
    // Red is declared at top level and used through the reference { Red }; ambient, which a file
    // material does not carry, reads 0.
    const D3DMATERIAL8& red = loaded.Material(0).MatD3D;
    EXPECT_EQ(red.Diffuse.r, 1.0f);
    EXPECT_EQ(red.Power, 8.0f);
    EXPECT_EQ(red.Specular.g, 0.5f);
    EXPECT_EQ(red.Emissive.b, 0.3f);
    EXPECT_EQ(red.Ambient.r, 0.0f);
    ASSERT_NE(loaded.Material(0).pTextureFilename, nullptr);
    EXPECT_STREQ(loaded.Material(0).pTextureFilename, "red.tga");
    // The inline green material has no TextureFilename, so its pointer is null.
    EXPECT_EQ(loaded.Material(1).pTextureFilename, nullptr);
    EXPECT_EQ(loaded.Material(1).MatD3D.Diffuse.g, 1.0f);
}

TEST_F(XMeshLoadTest, MeshesOfAFileAreMerged)
{
    // A top-level mesh without materials or normals, and a framed one with a material.
    const std::string path = WriteFixture("merged.x", R"(xof 0303txt 0032
Mesh Plain { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Frame F {
  Mesh Lit {
    3; 0;0;5;, 1;0;5;, 0;1;5;;
    1; 3;0,1,2;;
    MeshVertexColors { 2; 1;0;0;1;1;;, 7;1;1;1;1;;; }
    MeshMaterialList { 1; 1; 0;; Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; } }
  }
}
)");
    Loaded loaded;
    Load(path, loaded);
    ASSERT_EQ(loaded.hr, D3D_OK);
    // Colours from one mesh put diffuse on every merged vertex; neither mesh has normals or
    // texture coordinates, so none appear.
    EXPECT_EQ(loaded.mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    // Plain's vertices come first as 0 to 2 and Lit's follow as 3 to 5, so Lit's indices are
    // shifted by 3.
    EXPECT_EQ(Indices(loaded.mesh), (std::vector<DWORD>{0, 1, 2, 3, 4, 5}));
    // The mesh without materials gets a white one after the file's.
    ASSERT_EQ(loaded.materialCount, 2u);
    // Face 0 (Plain) takes the appended white material 1, and face 1 (Lit) keeps its file material
    // 0.
    EXPECT_EQ(Attributes(loaded.mesh), (std::vector<DWORD>{1, 0}));
    EXPECT_EQ(loaded.Material(1).MatD3D.Diffuse.r, 1.0f);
    const std::vector<BYTE> bytes = VertexBytes(loaded.mesh);
    DWORD colours[6];
    // Each record is 16 bytes, the position followed by the colour at byte 12.
    for (int i = 0; i < 6; ++i)
        std::memcpy(&colours[i], bytes.data() + i * 16 + 12, 4);
    // Lit's vertex 1 is vertex 4 after the merge and gets the blue entry; vertices without an
    // entry read white.
    EXPECT_EQ(colours[4], 0xFF0000FFu);
    EXPECT_EQ(colours[3], 0xFFFFFFFFu); // the entry for vertex 7 is ignored
    EXPECT_EQ(colours[0], 0xFFFFFFFFu);

    // Without any material: count 0, no buffer, attribute 0.
    const std::string bare = WriteFixture("bare.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    Loaded plain;
    Load(bare, plain);
    ASSERT_EQ(plain.hr, D3D_OK);
    EXPECT_EQ(plain.materialCount, 0u);
    EXPECT_EQ(plain.materials, nullptr);
    EXPECT_EQ(plain.mesh->GetFVF(), DWORD(D3DFVF_XYZ));
    // With no material at all, every face still gets attribute 0.
    EXPECT_EQ(Attributes(plain.mesh), (std::vector<DWORD>{0}));
}

TEST_F(XMeshLoadTest, AdjacencyFollowsSharedAndDuplicatedFileVertices)
{
    // Two triangles along the edge 1-2; the second uses copies 3 and 4 of it.
    const std::string mesh = "xof 0303txt 0032\nMesh { 6; 0;0;0;, 1;0;0;, 0;1;0;, 1;0;0;, 0;1;0;, 1;1;0;;\n"
                             " 2; 3;0,2,1;, 3;3,4,5;;\n";
    const DWORD none = 0xFFFFFFFF;
    // With a valid table, vertices 3 and 4 count as 1 and 2, so face 1 is 1,2,5: face 0's second
    // edge (2 to 1) meets face 1's first edge (1 to 2), giving entries 1 and 0 in those slots. A
    // rejected table is dropped whole, not entry by entry.
    const struct {
        const char* what;
        std::string table;
        std::vector<DWORD> adjacency;
    } cases[] = {
        {"no table: copies are other vertices", "", {none, none, none, none, none, none}},
        {"a table naming the originals", " VertexDuplicationIndices { 6; 4; 0, 1, 2, 1, 2, 5;; }\n",
         {none, 1, none, 0, none, none}},
        {"a table too short: ignored", " VertexDuplicationIndices { 5; 4; 0, 1, 2, 1, 2;; }\n",
         {none, none, none, none, none, none}},
        {"an index past the vertices: ignored", " VertexDuplicationIndices { 6; 4; 0, 1, 2, 1, 2, 9;; }\n",
         {none, none, none, none, none, none}},
    };
    for (const auto& c : cases) {
        Loaded loaded;
        // Each case rewrites the same fixture file before loading it.
        Load(WriteFixture("duplicates.x", mesh + c.table + "}\n"), loaded);
        ASSERT_EQ(loaded.hr, D3D_OK) << c.what;
        EXPECT_EQ(loaded.Adjacency(), c.adjacency) << c.what;
    }
}

TEST_F(XMeshLoadTest, MoreThan65535VerticesNeed32BitIndices)
{
    // Vertex i sits at (i,0,0), and the single face uses the last vertex, 69999, which no 16-bit
    // index can hold.
    std::string text = "xof 0303txt 0032\nMesh {\n70000;\n";
    for (int i = 0; i < 70000; ++i)
        text += std::to_string(i) + ";0;0;" + (i + 1 < 70000 ? ",\n" : ";\n");
    text += "1; 3;0,1,69999;;\n}\n";
    const std::string path = WriteFixture("big.x", text);
    Loaded narrow;
    Load(path, narrow);
    // Without D3DXMESH_32BIT, a mesh of more than 65535 vertices is refused with
    // D3DXERR_INVALIDDATA.
    EXPECT_EQ(narrow.hr, D3DXERR_INVALIDDATA);
    Loaded wide;
    Load(path, wide, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT);
    ASSERT_EQ(wide.hr, D3D_OK);
    EXPECT_EQ(wide.mesh->GetNumVertices(), 70000u);
    // Indices reads 4 bytes per entry here, since the mesh options carry D3DXMESH_32BIT.
    EXPECT_EQ(Indices(wide.mesh), (std::vector<DWORD>{0, 1, 69999}));
}

} // namespace

}  // namespace xmesh_load_test
