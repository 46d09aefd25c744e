// D3DX meshes on the recording device: creation, clones, declarations,
// optimisation, attribute tables, adjacency, drawing by attribute, boxes,
// normals and bounds.
#include "platform/d3dx8/mesh/MeshTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace d3dx_mesh_test {

namespace {

using namespace mesh_test;

// Matches the layout of D3DFVF_XYZ | D3DFVF_NORMAL, 24 bytes, which is also the stream stride
// checked later.
struct PosNormal {
    D3DXVECTOR3 p;
    D3DXVECTOR3 n;
};

// A mesh of `faces` (three indices each) over `vertexCount` vertices whose x
// is their own index, so that draws can be read back as vertex numbers.
LPD3DXMESH MakeIndexedMesh(IDirect3DDevice8* device, DWORD vertexCount, const std::vector<DWORD>& faces,
                           const std::vector<DWORD>& attributes, DWORD options = D3DXMESH_MANAGED)
{
    LPD3DXMESH mesh = nullptr;
    // The face count is taken from attributes.size(), so callers give one attribute per face and
    // faces must hold three indices for each of them.
    EXPECT_EQ(D3DXCreateMeshFVF(static_cast<DWORD>(attributes.size()), vertexCount, options,
                                D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh),
              D3D_OK);
    BYTE* v = nullptr;
    mesh->LockVertexBuffer(0, &v);
    for (DWORD i = 0; i < vertexCount; ++i)
        reinterpret_cast<PosNormal*>(v)[i] = {D3DXVECTOR3(float(i), float(i % 3), 0.0f), D3DXVECTOR3(0, 0, -1)};
    mesh->UnlockVertexBuffer();
    BYTE* ib = nullptr;
    mesh->LockIndexBuffer(0, &ib);
    for (size_t i = 0; i < faces.size(); ++i) {
        // The index width has to follow the mesh's options: 32-bit meshes take DWORDs, the others
        // WORDs, and values are truncated to 16 bits for the latter.
        if (options & D3DXMESH_32BIT)
            reinterpret_cast<DWORD*>(ib)[i] = faces[i];
        else
            reinterpret_cast<WORD*>(ib)[i] = static_cast<WORD>(faces[i]);
    }
    mesh->UnlockIndexBuffer();
    DWORD* a = nullptr;
    mesh->LockAttributeBuffer(0, &a);
    std::copy(attributes.begin(), attributes.end(), a);
    mesh->UnlockAttributeBuffer();
    return mesh;
}

// The faces a recorded draw drew, as absolute vertex numbers (x of each vertex).
std::vector<DWORD> DrawnFaces(const d3d::RecordedCall& call)
{
    std::vector<DWORD> out;
    // Reads the first float of each indexed vertex from the recorded vertex bytes. This gives the
    // vertex number only for meshes built by MakeIndexedMesh, whose first float is x = index.
    for (std::uint32_t index : call.indices) {
        float x;
        std::memcpy(&x, call.vertices.data() + static_cast<size_t>(index) * call.vertexStride, 4);
        out.push_back(static_cast<DWORD>(x));
    }
    return out;
}

class MeshTest : public RecordingDeviceFixture {};

TEST_F(MeshTest, CreationRefusesWhatCannotBeAMesh)
{
    struct Case {
        const char* what;
        DWORD faces, vertices, options, fvf;
        bool withDevice;
        HRESULT expected;
    } cases[] = {
        {"no faces", 0, 3, D3DXMESH_MANAGED, 0x112, true, D3DERR_INVALIDCALL},
        {"no vertices", 1, 0, D3DXMESH_MANAGED, 0x112, true, D3DERR_INVALIDCALL},
        {"no device", 1, 3, D3DXMESH_MANAGED, 0x112, false, D3DERR_INVALIDCALL},
        {"no position", 1, 3, D3DXMESH_MANAGED, D3DFVF_NORMAL, true, D3DERR_INVALIDCALL},
        {"reserved bit", 1, 3, D3DXMESH_MANAGED, 0x113, true, D3DERR_INVALIDCALL},
        {"65536 vertices, 16-bit", 1, 65536, D3DXMESH_MANAGED, 0x112, true, D3DERR_INVALIDCALL},
        {"65535 vertices, 16-bit", 1, 65535, D3DXMESH_MANAGED, 0x112, true, D3D_OK},
        {"65536 vertices, 32-bit", 1, 65536, D3DXMESH_MANAGED | D3DXMESH_32BIT, 0x112, true, D3D_OK},
        {"level vertices", 2, 4, D3DXMESH_MANAGED, 0x352, true, D3D_OK},
    };
    for (const Case& c : cases) {
        // A non-null start value, so the check below can tell that a failing call writes nullptr
        // into the out pointer.
        LPD3DXMESH mesh = reinterpret_cast<LPD3DXMESH>(1);
        EXPECT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf, c.withDevice ? device : nullptr, &mesh),
                  c.expected)
            << c.what;
        if (FAILED(c.expected)) {
            EXPECT_EQ(mesh, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(mesh->GetNumFaces(), c.faces);
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices);
        EXPECT_EQ(mesh->GetFVF(), c.fvf);
        EXPECT_EQ(mesh->GetOptions(), c.options);
        const std::vector<BYTE> bytes = VertexBytes(mesh);
        // A new mesh's vertices are zero-filled and it has no attribute table until it is
        // optimised.
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0; })) << c.what;
        EXPECT_TRUE(AttributeTable(mesh).empty());
        IDirect3DDevice8* owner = nullptr;
        EXPECT_EQ(mesh->GetDevice(&owner), D3D_OK);
        EXPECT_EQ(owner, device);
        // GetDevice adds a reference to the device, released here so the fixture's count stays
        // balanced.
        owner->Release();
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(MeshTest, VertexSizesAndDeclarations)
{
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {0x112, 32},                               // CModelVertex
        {0x352, 52},                               // CLevelVertex: three coordinate pairs
        {0x142, 24},                               // XYZ | DIFFUSE | TEX1
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1, 40},
        {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 32},
    };
    for (const Case& c : cases) {
        // Sizes add up from the parts: for example, XYZB2 | NORMAL | TEX1 is 12 + 8 + 12 + 8 = 40
        // bytes, and a second coordinate set of three floats makes XYZ | TEX2 12 + 8 + 12 = 32.
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
        DWORD declaration[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, declaration), D3D_OK) << std::hex << c.fvf;
        DWORD back = 0;
        EXPECT_EQ(D3DXFVFFromDeclarator(declaration, &back), D3D_OK);
        // The declaration has to convert back to the same FVF, so no component is lost either way.
        EXPECT_EQ(back, c.fvf);
    }
    DWORD declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(0x112, declaration), D3D_OK);
    const DWORD expected[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                              D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
                              D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), declaration));
    // Pre-transformed positions have no declaration form and are refused.
    EXPECT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, declaration), D3DERR_INVALIDCALL);
    // A declaration reading from stream 1 has no FVF equivalent, so the conversion fails.
    const DWORD twoStreams[] = {D3DVSD_STREAM(1), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()};
    DWORD fvf = 0;
    EXPECT_EQ(D3DXFVFFromDeclarator(twoStreams, &fvf), D3DERR_INVALIDCALL);

    // D3DXCreateMesh takes the declaration of a format.
    ASSERT_EQ(D3DXDeclaratorFromFVF(0x352, declaration), D3D_OK);
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, declaration, device, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), 0x352u);
    mesh->Release();
}

TEST_F(MeshTest, ClonesCopySharedComponentsAndZeroNewOnes)
{
    // Position, normal, colour -> position, normal, uv; and 32-bit to 16-bit indices.
    LPD3DXMESH source = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE,
                                device, &source),
              D3D_OK);
    struct Coloured {
        D3DXVECTOR3 p, n;
        DWORD colour;
    };
    BYTE* v = nullptr;
    source->LockVertexBuffer(0, &v);
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<Coloured*>(v)[i] = {D3DXVECTOR3(1.0f + i, 2, 3), D3DXVECTOR3(0, 1, 0), 0xFF00FF00};
    source->UnlockVertexBuffer();
    BYTE* ib = nullptr;
    source->LockIndexBuffer(0, &ib);
    reinterpret_cast<DWORD*>(ib)[0] = 2;
    reinterpret_cast<DWORD*>(ib)[1] = 1;
    reinterpret_cast<DWORD*>(ib)[2] = 0;
    source->UnlockIndexBuffer();
    DWORD* a = nullptr;
    source->LockAttributeBuffer(0, &a);
    a[0] = 7;
    source->UnlockAttributeBuffer();

    DWORD declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(0x112, declaration), D3D_OK);
    LPD3DXMESH clone = nullptr;
    // The clone drops D3DXMESH_32BIT, so it also moves from 32-bit to 16-bit indices while keeping
    // the values 2, 1, 0.
    ASSERT_EQ(source->CloneMesh(D3DXMESH_SYSTEMMEM, declaration, device, &clone), D3D_OK);
    EXPECT_EQ(clone->GetFVF(), 0x112u);
    EXPECT_EQ(clone->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
    const std::vector<BYTE> bytes = VertexBytes(clone);
    ASSERT_EQ(bytes.size(), 3u * 32u);
    // In the 32-byte record f[0..2] is the position, f[3..5] the normal (y = 1 copied) and f[6..7]
    // the new texture coordinates, which must be zero. The source's colour has no place and is
    // dropped.
    for (int i = 0; i < 3; ++i) {
        float f[8];
        std::memcpy(f, bytes.data() + i * 32, 32);
        EXPECT_EQ(f[0], 1.0f + i);
        EXPECT_EQ(f[4], 1.0f);
        EXPECT_EQ(f[6], 0.0f);
        EXPECT_EQ(f[7], 0.0f);
    }
    EXPECT_EQ(Indices(clone), (std::vector<DWORD>{2, 1, 0}));
    EXPECT_EQ(Attributes(clone), (std::vector<DWORD>{7}));
    clone->Release();

    // The source is untouched by its clones; an unusable format fails.
    EXPECT_EQ(Indices(source), (std::vector<DWORD>{2, 1, 0}));
    // A format without a position is refused, and the out pointer is cleared.
    EXPECT_EQ(source->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_NORMAL, device, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);
    source->Release();
}

TEST_F(MeshTest, OptimiseSortsFacesStablyAndDropsUnusedVertices)
{
    // Vertex 4 is used by no face; faces carry attributes 2, 0, 2, 1, 0.
    const std::vector<DWORD> faces = {0, 1, 2, 1, 2, 3, 2, 3, 5, 3, 5, 6, 5, 6, 0};
    LPD3DXMESH mesh = MakeIndexedMesh(device, 7, faces, {2, 0, 2, 1, 0});
    std::vector<DWORD> adjacencyIn(15);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacencyIn.data()), D3D_OK);
    std::vector<DWORD> adjacencyOut(15, 0xDEADBEEF);
    std::vector<DWORD> faceRemap(5);
    LPD3DXBUFFER vertexRemap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adjacencyIn.data(),
                                    adjacencyOut.data(), faceRemap.data(), &vertexRemap),
              D3D_OK);

    // Stable sort by attribute, with faceRemap[new] = old: attribute 0 holds old faces 1 and 4,
    // attribute 1 face 3, and attribute 2 faces 0 and 2, in their original order.
    EXPECT_EQ(faceRemap, (std::vector<DWORD>{1, 4, 3, 0, 2}));
    EXPECT_EQ(Attributes(mesh), (std::vector<DWORD>{0, 0, 1, 2, 2}));
    ASSERT_EQ(mesh->GetNumVertices(), 6u);
    // Old vertices 5, 6 are now 4, 5; the others keep their numbers.
    EXPECT_EQ(Indices(mesh), (std::vector<DWORD>{1, 2, 3, 4, 5, 0, 3, 4, 5, 0, 1, 2, 2, 3, 4}));
    ASSERT_NE(vertexRemap, nullptr);
    const DWORD* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
    // vertexRemap maps new vertex numbers to old ones; vertex 4 is skipped.
    EXPECT_EQ(std::vector<DWORD>(remap, remap + 6), (std::vector<DWORD>{0, 1, 2, 3, 5, 6}));
    vertexRemap->Release();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PositionOf(mesh, i).x, float(i < 4 ? i : i + 1));
    // The adjacency follows the faces.
    for (DWORD f = 0; f < 5; ++f) {
        for (DWORD e = 0; e < 3; ++e) {
            const DWORD before = adjacencyIn[faceRemap[f] * 3 + e];
            const DWORD after = adjacencyOut[f * 3 + e];
            if (before == 0xFFFFFFFF) {
                EXPECT_EQ(after, 0xFFFFFFFFu);
            } else {
                EXPECT_EQ(faceRemap[after], before);
            }
        }
    }
    const std::vector<D3DXATTRIBUTERANGE> table = AttributeTable(mesh);
    ASSERT_EQ(table.size(), 3u);
    // VertexStart and VertexCount span the smallest to the largest vertex a range uses. Attribute
    // 2 uses vertices 0 to 4, so it is start 0, count 5, even though the ranges overlap.
    const D3DXATTRIBUTERANGE expected[3] = {{0, 0, 2, 0, 6}, {1, 2, 1, 3, 3}, {2, 3, 2, 0, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table[i].AttribId, expected[i].AttribId);
        EXPECT_EQ(table[i].FaceStart, expected[i].FaceStart);
        EXPECT_EQ(table[i].FaceCount, expected[i].FaceCount);
        EXPECT_EQ(table[i].VertexStart, expected[i].VertexStart);
        EXPECT_EQ(table[i].VertexCount, expected[i].VertexCount);
    }

    // Well-formed input (sorted, every vertex used) comes back unchanged.
    const std::vector<BYTE> vertices = VertexBytes(mesh);
    const std::vector<DWORD> indices = Indices(mesh);
    // With nullptr for every optional output, optimising again is allowed and changes nothing.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr),
              D3D_OK);
    EXPECT_EQ(VertexBytes(mesh), vertices);
    EXPECT_EQ(Indices(mesh), indices);
    EXPECT_EQ(AttributeTable(mesh).size(), 3u);

    // Writing attributes drops the table; a face index out of range is refused.
    DWORD* a = nullptr;
    // Locking the attribute buffer is enough to drop the table, even with nothing written.
    mesh->LockAttributeBuffer(0, &a);
    mesh->UnlockAttributeBuffer();
    EXPECT_TRUE(AttributeTable(mesh).empty());
    BYTE* ib = nullptr;
    mesh->LockIndexBuffer(0, &ib);
    // After compaction only vertices 0 to 5 remain, so index 6 makes the mesh invalid; the mesh
    // has 16-bit indices, hence WORD.
    reinterpret_cast<WORD*>(ib)[0] = 6;
    mesh->UnlockIndexBuffer();
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DXERR_INVALIDMESH);
    mesh->Release();
}

TEST_F(MeshTest, DrawSubsetDrawsExactlyTheFacesOfItsAttribute)
{
    // Attributes 1 and 3 are scattered until sorted, 0 is one face, 5 is absent.
    const std::vector<DWORD> faces = {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 4, 5, 6, 5, 6, 7};
    const std::vector<DWORD> attributes = {1, 3, 1, 3, 0, 1};
    for (const bool sorted : {false, true}) {
        LPD3DXMESH mesh = MakeIndexedMesh(device, 8, faces, attributes);
        std::vector<DWORD> remap(6);
        if (sorted) {
            ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, remap.data(), nullptr), D3D_OK);
        }
        for (DWORD id : {0u, 1u, 3u, 5u}) {
            log().Clear();
            EXPECT_EQ(mesh->DrawSubset(id), D3D_OK);
            std::vector<DWORD> expected;
            // The expected faces come from the original order. The stable sort keeps faces in
            // order within an attribute, so the same list holds when sorted.
            for (DWORD f = 0; f < 6; ++f) {
                if (attributes[f] == id)
                    expected.insert(expected.end(), faces.begin() + f * 3, faces.begin() + f * 3 + 3);
            }
            // A run of faces is drawn from the mesh's buffers on the device,
            // scattered faces from memory.
            auto draws = log().All("DrawIndexedPrimitive");
            // Unsorted, attributes 1 and 3 are spread over several runs and are drawn from memory;
            // attribute 0 is a single face, so it is one run and goes through the buffers.
            const bool scattered = !sorted && (id == 1 || id == 3);
            if (scattered)
                draws = log().All("DrawIndexedPrimitiveUP");
            if (expected.empty()) {
                EXPECT_TRUE(draws.empty() && log().All("DrawIndexedPrimitiveUP").empty()) << "attribute " << id;
                continue;
            }
            ASSERT_EQ(draws.size(), 1u) << "attribute " << id;
            EXPECT_EQ(draws[0]->result, D3D_OK);
            EXPECT_EQ(draws[0]->args[0], D3DPT_TRIANGLELIST);
            // The face count sits at argument 3 of DrawIndexedPrimitiveUP but at argument 4 of
            // DrawIndexedPrimitive.
            EXPECT_EQ(draws[0]->args[scattered ? 3 : 4], std::int64_t(expected.size() / 3));
            EXPECT_EQ(DrawnFaces(*draws[0]), expected) << "attribute " << id << (sorted ? ", sorted" : "");
            ASSERT_NE(draws[0]->state, nullptr);
            // Drawing a subset sets the mesh's FVF as the vertex shader.
            EXPECT_EQ(log().Last("SetVertexShader")->args[0], std::int64_t(D3DFVF_XYZ | D3DFVF_NORMAL));
        }
        mesh->Release();
    }
}

TEST_F(MeshTest, AdjacencyMeetsAtCoincidentPoints)
{
    // Two triangles over a shared edge whose end points are duplicated (3 = 1, 4 = 2).
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(3, 7, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3D_OK);
    const D3DXVECTOR3 points[7] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                   {5.001f, 5, 5}};
    BYTE* v = nullptr;
    mesh->LockVertexBuffer(0, &v);
    std::memcpy(v, points, sizeof points);
    mesh->UnlockVertexBuffer();
    BYTE* ib = nullptr;
    mesh->LockIndexBuffer(0, &ib);
    // The third face has three identical indices, so it has no edges to share. Vertex 6 is far
    // from the rest and matches nothing.
    const WORD idx[9] = {0, 2, 1, 3, 4, 5, 6, 6, 6};
    std::memcpy(ib, idx, sizeof idx);
    mesh->UnlockIndexBuffer();
    std::vector<DWORD> adjacency(9);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    const DWORD none = 0xFFFFFFFF;
    EXPECT_EQ(adjacency, (std::vector<DWORD>{none, 1, none, 0, none, none, none, none, none}));
    // Point representatives as given: no shared vertex, no neighbour.
    std::vector<DWORD> identity = {0, 1, 2, 3, 4, 5, 6};
    // With every vertex as its own representative, faces meet only through shared indices, and the
    // two triangles share none.
    ASSERT_EQ(mesh->ConvertPointRepsToAdjacency(identity.data(), adjacency.data()), D3D_OK);
    EXPECT_EQ(adjacency, std::vector<DWORD>(9, none));
    mesh->Release();

    // Within epsilon: vertices 0.01 apart meet at 0.02, not at 0.
    LPD3DXMESH near = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &near), D3D_OK);
    const D3DXVECTOR3 close[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1.01f, 0, 0}, {0, 1.01f, 0}, {1, 1, 0}};
    near->LockVertexBuffer(0, &v);
    std::memcpy(v, close, sizeof close);
    near->UnlockVertexBuffer();
    near->LockIndexBuffer(0, &ib);
    const WORD idx2[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(ib, idx2, sizeof idx2);
    near->UnlockIndexBuffer();
    std::vector<DWORD> adj(6);
    ASSERT_EQ(near->GenerateAdjacency(0.0f, adj.data()), D3D_OK);
    EXPECT_EQ(adj, std::vector<DWORD>(6, none));
    // Edge 1 to 2 of face 0 and edge 3 to 4 of face 1 are 0.01 apart at each end, so they meet
    // within 0.02 but not at 0.
    ASSERT_EQ(near->GenerateAdjacency(0.02f, adj.data()), D3D_OK);
    EXPECT_EQ(adj, (std::vector<DWORD>{none, 1, none, 0, none, none}));
    near->Release();
}

TEST_F(MeshTest, DrawSubsetFollowsTheMeshThroughItsDeviceBuffers)
{
    // Sparse attribute ids, a 32-bit mesh, and compaction that drops vertex 0.
    const std::vector<DWORD> faces = {1, 2, 3, 4, 5, 6, 2, 3, 4};
    // Faces are {1, 2, 3}, {4, 5, 6} and {2, 3, 4}, with attributes that are not consecutive. No
    // face uses vertex 0, so compaction moves every vertex down by one, while x still holds its
    // old number.
    LPD3DXMESH mesh = MakeIndexedMesh(device, 7, faces, {4000000, 7, 4000000}, D3DXMESH_MANAGED | D3DXMESH_32BIT);
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr),
              D3D_OK);
    ASSERT_EQ(mesh->GetNumVertices(), 6u);
    const auto drawn = [&](DWORD id) {
        log().Clear();
        EXPECT_EQ(mesh->DrawSubset(id), D3D_OK);
        const auto draws = log().All("DrawIndexedPrimitive");
        return draws.empty() ? std::vector<DWORD>{} : DrawnFaces(*draws[0]);
    };
    // The sort puts attribute 7 first, and the draw still reads back the old numbers because the
    // vertex data moved with the vertices.
    EXPECT_EQ(drawn(7), (std::vector<DWORD>{4, 5, 6}));
    EXPECT_EQ(drawn(4000000), (std::vector<DWORD>{1, 2, 3, 2, 3, 4}));
    EXPECT_TRUE(drawn(8).empty());
    // The mesh's buffers stay on the device, as D3DX leaves them.
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    device->GetStreamSource(0, &stream, &stride);
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(stride, sizeof(PosNormal));
    if (stream)
        stream->Release();

    // Writes through a lock reach the next draw.
    BYTE* v = nullptr;
    mesh->LockVertexBuffer(0, &v);
    // The old vertex 4 is at position 3 after vertex 0 was dropped.
    reinterpret_cast<PosNormal*>(v)[3].p.x = 40.0f; // was vertex 4
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(drawn(7), (std::vector<DWORD>{40, 5, 6}));
    // Unbinds the mesh's buffers from the device before the mesh is released.
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    mesh->Release();
}

TEST_F(MeshTest, BoxIsCentredClosedAndWoundClockwiseFromOutside)
{
    LPD3DXMESH box = nullptr;
    LPD3DXBUFFER adjacency = nullptr;
    ASSERT_EQ(D3DXCreateBox(device, 2.0f, 4.0f, 6.0f, &box, &adjacency), D3D_OK);
    // Each side has its own four vertices, so its normal can differ from the others: 6 x 4 = 24
    // vertices and 6 x 2 = 12 triangles.
    EXPECT_EQ(box->GetNumVertices(), 24u);
    EXPECT_EQ(box->GetNumFaces(), 12u);
    EXPECT_EQ(box->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    const std::vector<BYTE> bytes = VertexBytes(box);
    D3DXVECTOR3 lo, hi;
    ASSERT_EQ(D3DXComputeBoundingBox(bytes.data(), 24, box->GetFVF(), &lo, &hi), D3D_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(hi, D3DXVECTOR3(1, 2, 3));
    const PosNormal* v = reinterpret_cast<const PosNormal*>(bytes.data());
    const std::vector<DWORD> idx = Indices(box);
    std::set<std::tuple<float, float, float>> normals;
    for (int f = 0; f < 12; ++f) {
        const PosNormal& a = v[idx[f * 3]];
        const D3DXVECTOR3 e1 = v[idx[f * 3 + 1]].p - a.p;
        const D3DXVECTOR3 e2 = v[idx[f * 3 + 2]].p - a.p;
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e1, &e2);
        // The cross product of the face's two edges must point the same way as the stored normal,
        // so the winding agrees with the normals.
        EXPECT_GT(D3DXVec3Dot(&n, &a.n), 0.0f) << "face " << f;
        // The box is centred on the origin, so a positive position dot normal means the normal
        // points outwards.
        EXPECT_GT(D3DXVec3Dot(&a.p, &a.n), 0.0f) << "normal of face " << f << " points inwards";
        normals.insert({a.n.x, a.n.y, a.n.z});
    }
    EXPECT_EQ(normals.size(), 6u);
    // Closed: every edge has a neighbour.
    const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    // 12 faces of 3 edges give 36 entries, and none may lack a neighbour.
    EXPECT_TRUE(std::none_of(adj, adj + 36, [](DWORD a) { return a == 0xFFFFFFFF; }));
    adjacency->Release();
    // The box comes with one attribute range covering all twelve faces, so DrawSubset(0) is a
    // single indexed draw.
    const std::vector<D3DXATTRIBUTERANGE> table = AttributeTable(box);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].FaceCount, 12u);
    log().Clear();
    EXPECT_EQ(box->DrawSubset(0), D3D_OK);
    EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 1u);
    box->Release();
}

TEST_F(MeshTest, ComputedNormalsAreNormalisedSumsOfFaceNormals)
{
    // Two faces at a right angle share vertices 1 and 2.
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_SYSTEMMEM, 0x112, device, &mesh), D3D_OK);
    BYTE* v = nullptr;
    mesh->LockVertexBuffer(0, &v);
    const D3DXVECTOR3 p[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(v + i * 32, &p[i], 12);
    mesh->UnlockVertexBuffer();
    BYTE* ib = nullptr;
    mesh->LockIndexBuffer(0, &ib);
    const WORD idx[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(ib, idx, sizeof idx);
    mesh->UnlockIndexBuffer();
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), D3D_OK);
    const std::vector<BYTE> bytes = VertexBytes(mesh);
    auto normal = [&](int i) {
        D3DXVECTOR3 n;
        std::memcpy(&n.x, bytes.data() + i * 32 + 12, 12);
        return n;
    };
    // Vertex 0 lies only on face 0 in the z = 0 plane, so it takes that face's unit normal
    // unchanged.
    EXPECT_EQ(normal(0), D3DXVECTOR3(0, 0, -1));
    const float s = 1.0f / std::sqrt(3.0f);
    const D3DXVECTOR3 face2(s, s, s); // (0,1,0)-(0,0,1)-(1,0,0) face, clockwise from outside
    EXPECT_NEAR(normal(3).x, face2.x, 1e-6f);
    // Vertices 1 and 2 lie on both faces, so their normal is the normalised sum of the two unit
    // face normals.
    D3DXVECTOR3 shared = D3DXVECTOR3(0, 0, -1) + face2;
    D3DXVec3Normalize(&shared, &shared);
    EXPECT_NEAR(normal(1).x, shared.x, 1e-6f);
    EXPECT_NEAR(normal(1).y, shared.y, 1e-6f);
    EXPECT_NEAR(normal(1).z, shared.z, 1e-6f);
    mesh->Release();

    LPD3DXMESH plain = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &plain), D3D_OK);
    // A mesh without a normal component has nowhere to put normals and is refused.
    EXPECT_EQ(D3DXComputeNormals(plain, nullptr), D3DERR_INVALIDCALL);
    plain->Release();
}

TEST(MeshFunctions, BoundingBoxStepsByTheFormatStride)
{
    // Level vertices: 52 bytes apart; the colour and coordinates must not count.
    BYTE records[3 * 52];
    // The fill makes every non-position byte nonzero, so reading anything besides the first 12
    // bytes of each 52-byte record would change the box.
    std::memset(records, 0x7F, sizeof records);
    const D3DXVECTOR3 p[3] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(records + i * 52, &p[i], 12);
    D3DXVECTOR3 lo, hi;
    ASSERT_EQ(D3DXComputeBoundingBox(records, 3, 0x352, &lo, &hi), D3D_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-4, -2, 0));
    EXPECT_EQ(hi, D3DXVECTOR3(2, 5, 3));
    // A vertex count of zero has no bounds and is refused.
    EXPECT_EQ(D3DXComputeBoundingBox(records, 0, 0x352, &lo, &hi), D3DERR_INVALIDCALL);

    LPD3DXBUFFER buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(12, &buffer), D3D_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 12u);
    const BYTE* b = static_cast<const BYTE*>(buffer->GetBufferPointer());
    // A new buffer is zero-filled, and the single Release frees it.
    EXPECT_TRUE(std::all_of(b, b + 12, [](BYTE x) { return x == 0; }));
    EXPECT_EQ(buffer->Release(), 0u);
}

} // namespace

}  // namespace d3dx_mesh_test
