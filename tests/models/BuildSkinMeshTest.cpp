// The choices BuildSkinMesh makes for the hardware skinning methods, with a
// skin mesh that answers the conversions the way D3DX would and devices of
// chosen abilities.
#include "SkinnedTestSupport.h"

#include "models/MeshSubset.h"

#include <algorithm>
#include <utility>

#include <vector>

namespace {

// Pads unused slots in a combination's bone id list; the indexed conversion fills every slot past
// the given ids with it.
constexpr DWORD kNoBone = 0xFFFFFFFFu;

// Answers only the skin mesh calls BuildSkinMesh relies on: the counts come from the constructor,
// and the two conversions build a real one-face mesh through D3DXCreateMeshFVF plus a
// bone-combination buffer made from the given id lists. The remaining calls return E_NOTIMPL. It
// also records the options and palette it was last asked for, so tests can check what
// BuildSkinMesh passed.
class FakeSkinMesh final : public RefCounted<ID3DXSkinMesh> {
public:
    FakeSkinMesh(IDirect3DDevice8* device, DWORD bones, DWORD faceInfluences, DWORD convertedFvf,
                 std::vector<std::vector<DWORD>> combinations)
        : m_device(device), m_bones(bones), m_faceInfluences(faceInfluences), m_fvf(convertedFvf),
          m_combinations(std::move(combinations))
    {
        // The device reference is held for the object's whole life and released in the destructor.
        m_device->AddRef();
    }
    ~FakeSkinMesh() override { m_device->Release(); }

    // Options from the most recent conversion, exactly as given. It stays 0 until a conversion
    // happens.
    DWORD lastOptions = 0;
    // Palette size from the last indexed conversion. It stays 0 when only the blended path ran.
    DWORD lastPalette = 0;

    // Hands out one extra device reference per call, which the caller must release.
    HRESULT GetDevice(IDirect3DDevice8** device) override
    {
        m_device->AddRef();
        *device = m_device;
        return D3D_OK;
    }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer8**) override { return E_NOTIMPL; }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer8**) override { return E_NOTIMPL; }
    HRESULT LockVertexBuffer(DWORD, BYTE**) override { return E_NOTIMPL; }
    HRESULT UnlockVertexBuffer() override { return E_NOTIMPL; }
    HRESULT LockIndexBuffer(DWORD, BYTE**) override { return E_NOTIMPL; }
    HRESULT UnlockIndexBuffer() override { return E_NOTIMPL; }
    HRESULT LockAttributeBuffer(DWORD, DWORD**) override { return E_NOTIMPL; }
    HRESULT UnlockAttributeBuffer() override { return E_NOTIMPL; }
    DWORD GetNumBones() override { return m_bones; }
    HRESULT GetOriginalMesh(LPD3DXMESH*) override { return E_NOTIMPL; }
    DWORD GetNumFaces() override { return 1; }
    DWORD GetNumVertices() override { return 3; }
    DWORD GetFVF() override { return D3DFVF_XYZ; }
    HRESULT GetDeclaration(DWORD[MAX_FVF_DECL_SIZE]) override { return E_NOTIMPL; }
    DWORD GetOptions() override { return D3DXMESH_SYSTEMMEM; }
    HRESULT SetBoneInfluence(DWORD, DWORD, const DWORD*, const float*) override { return E_NOTIMPL; }
    DWORD GetNumBoneInfluences(DWORD) override { return 0; }
    HRESULT GetBoneInfluence(DWORD, DWORD*, float*) override { return E_NOTIMPL; }
    HRESULT GetMaxVertexInfluences(DWORD*) override { return E_NOTIMPL; }
    // Reports the constructor's value, which BuildSkinMesh turns into the container's
    // maxFaceInfluences.
    HRESULT GetMaxFaceInfluences(DWORD* influences) override
    {
        *influences = m_faceInfluences;
        return D3D_OK;
    }
    HRESULT ConvertToBlendedMesh(DWORD options, const DWORD*, DWORD*, DWORD* numCombinations,
                                 LPD3DXBUFFER* combinations, DWORD*, LPD3DXBUFFER*, LPD3DXMESH* mesh) override
    {
        return Convert(options, numCombinations, combinations, mesh);
    }
    HRESULT ConvertToIndexedBlendedMesh(DWORD options, const DWORD*, DWORD palette, DWORD*, DWORD* numCombinations,
                                        LPD3DXBUFFER* combinations, DWORD*, LPD3DXBUFFER*, LPD3DXMESH* mesh) override
    {
        // Resizing pads or cuts each list to the palette. For example, a palette of 40 turns {0,
        // 1, 2, 3} into four ids followed by 36 kNoBone. The stored lists keep the new size for
        // any later call.
        lastPalette = palette;
        // An indexed combination holds one bone id per palette entry.
        for (std::vector<DWORD>& ids : m_combinations)
            ids.resize(palette, kNoBone);
        return Convert(options, numCombinations, combinations, mesh);
    }
    HRESULT GenerateSkinnedMesh(DWORD, float, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER*, LPD3DXMESH*) override
    {
        return E_NOTIMPL;
    }
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX*, const D3DXMATRIX*, LPD3DXMESH) override { return E_NOTIMPL; }

private:
    // A one-face mesh of the converted format and one record per combination,
    // the bone ids after the records.
    HRESULT Convert(DWORD options, DWORD* numCombinations, LPD3DXBUFFER* combinations, LPD3DXMESH* mesh)
    {
        lastOptions = options;
        // lastOptions keeps the vertex-cache flag as it was passed; only the created mesh is made
        // without it.
        HRESULT hr = D3DXCreateMeshFVF(1, 3, options & ~D3DXMESHOPT_VERTEXCACHE, m_fvf, m_device, mesh);
        if (FAILED(hr))
            return hr;
        // The slot count is read from the first list, so every list is taken to have that length.
        // With no lists, there are zero slots and zero records.
        const size_t slots = m_combinations.empty() ? 0 : m_combinations[0].size();
        const size_t count = m_combinations.size();
        // The buffer holds count records followed by count × slots ids. For example, three
        // combinations of three slots need 3 records plus 9 DWORDs. The extra byte keeps the size
        // above zero when there are no combinations.
        D3DXCreateBuffer(static_cast<DWORD>(count * (sizeof(D3DXBONECOMBINATION) + slots * sizeof(DWORD)) + 1),
                         combinations);
        auto* records = static_cast<D3DXBONECOMBINATION*>((*combinations)->GetBufferPointer());
        // The id block starts right after the last record, so each record's BoneId can point into
        // the same buffer.
        auto* ids = reinterpret_cast<DWORD*>(records + count);
        for (size_t i = 0; i < count; ++i) {
            // Fields in order are attribute 0, face start i, face count 1, vertex start 0, vertex
            // count 3, and a BoneId pointing to this record's own slice of slots ids.
            records[i] = {0, static_cast<DWORD>(i), 1, 0, 3, ids + i * slots};
            for (size_t j = 0; j < slots; ++j)
                ids[i * slots + j] = m_combinations[i][j];
        }
        *numCombinations = static_cast<DWORD>(count);
        return D3D_OK;
    }

    IDirect3DDevice8* m_device;
    DWORD m_bones;
    DWORD m_faceInfluences;
    DWORD m_fvf;
    std::vector<std::vector<DWORD>> m_combinations;
};

// Everything one build leaves behind, for a test to inspect.
struct Built {
    RecordingTestDevice recorder; // goes after the container, whose skin mesh holds the device
    SkinMeshContainer container;
    // A typed pointer to the object also stored in container.pSkinMesh, kept so tests can read
    // lastOptions and lastPalette.
    FakeSkinMesh* fake = nullptr;
    // Starts as a failure, so a build that stopped early, when Open failed, never reads as
    // success.
    HRESULT hr = E_FAIL;
};

// Builds a container for `method` on a device with `caps`.
void Build(DWORD method, const D3DCAPS8& caps, DWORD bones, DWORD faceInfluences, DWORD fvf,
           std::vector<std::vector<DWORD>> combinations, Built& out)
{
    // A fatal failure here returns from Build before any mesh exists, leaving out.hr at E_FAIL.
    ASSERT_NO_FATAL_FAILURE(out.recorder.Open(caps));
    out.fake = new FakeSkinMesh(out.recorder.device, bones, faceInfluences, fvf, std::move(combinations));
    out.container.pSkinMesh = out.fake;
    CSkinnedXModel model;
    model.m_skinningMethod = method;
    // D3DXMESH_WRITEONLY is the base option given; it appears in none of the lastOptions values
    // expected below.
    out.hr = model.BuildSkinMesh(&out.container, D3DXMESH_WRITEONLY);
}

// Starts from the default adapter's caps and overrides only the blend matrix count, the blend
// index limit and the vertex shader version.
D3DCAPS8 Caps(DWORD blendMatrices, DWORD blendIndex, DWORD shaderVersion)
{
    D3DCAPS8 caps = RecordingScript::Default().adapters[0].caps;
    caps.MaxVertexBlendMatrices = blendMatrices;
    caps.MaxVertexBlendMatrixIndex = blendIndex;
    caps.VertexShaderVersion = shaderVersion;
    return caps;
}

constexpr DWORD kXyzb2 = D3DFVF_XYZB2 | D3DFVF_NORMAL; // position field 8: two blend values
// The D3D encoding of vertex shader version 1.1: 0xFFFE in the high word, then major 1 and minor
// 1.
constexpr DWORD kShader11 = 0xFFFE0101;

// The combination lists need 2, 3 and 1 matrices. A device with two blend matrices fits only the
// combinations before {0, 1, 2}, so the render mesh needs software processing. A device with four
// fits all three combinations in hardware.
TEST(BuildSkinMeshTest, BlendedSplitsCombinationsBeyondTheDevice)
{
    const std::vector<std::vector<DWORD>> combinations = {
        {0, 1, kNoBone}, {0, 1, 2}, {3, kNoBone, kNoBone}};
    {
        Built two;
        Build(kSkinningBlended, Caps(2, 0, 0), 4, 3, kXyzb2, combinations, two);
        ASSERT_EQ(two.hr, D3D_OK);
        EXPECT_EQ(two.fake->lastOptions, DWORD(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE));
        EXPECT_EQ(two.container.maxFaceInfluences, 3u); // two blend values, one more influence
        // One attribute group for each of the fake's three combinations.
        EXPECT_EQ(two.container.numAttributeGroups, 3u);
        EXPECT_EQ(two.container.numHardwareCombinations, 1u); // the first needing three matrices
        EXPECT_EQ(two.container.pRenderMesh->GetOptions() & D3DXMESH_SOFTWAREPROCESSING,
                  DWORD(D3DXMESH_SOFTWAREPROCESSING));
        EXPECT_EQ(two.container.methodInUse, kSkinningBlended);
    }
    {
        Built four;
        Build(kSkinningBlended, Caps(4, 0, 0), 4, 3, kXyzb2, combinations, four);
        ASSERT_EQ(four.hr, D3D_OK);
        EXPECT_EQ(four.container.numHardwareCombinations, 3u);
        EXPECT_EQ(four.container.pRenderMesh->GetOptions() & D3DXMESH_SOFTWAREPROCESSING, 0u);
    }
}

// With 40 bones, the expected palettes are: all 40 when the index limit of 255 covers them, 20
// when the limit is 19, and all 40 when five influences force software. The shader path uses 28
// whether or not it runs in software. Every case expects maxFaceInfluences 2, whatever the fake
// reports.
TEST(BuildSkinMeshTest, IndexedAndShaderPalettes)
{
    struct Case {
        const char* what;
        DWORD method;
        D3DCAPS8 caps;
        DWORD faceInfluences;
        DWORD palette;
        BOOL software;
        DWORD options;
        DWORD maxFaceInfluences;
    } cases[] = {
        {"indexed, palette of the device", kSkinningIndexed, Caps(4, 255, 0), 4, 40, FALSE,
         D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED, 2},
        {"indexed, too few indices: software", kSkinningIndexed, Caps(4, 3, 0), 5, 40, TRUE,
         D3DXMESHOPT_VERTEXCACHE | D3DXMESH_SYSTEMMEM, 2},
        {"indexed, palette cut to the device", kSkinningIndexed, Caps(4, 19, 0), 4, 20, FALSE,
         D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED, 2},
        {"shader 1.1: 28 constants", kSkinningShader, Caps(0, 0, kShader11), 4, 28, FALSE,
         D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED, 2},
        {"shader below 1.1: software", kSkinningShader, Caps(0, 0, 0xFFFE0100), 4, 28, TRUE,
         D3DXMESHOPT_VERTEXCACHE | D3DXMESH_SYSTEMMEM, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Built built;
        // A single combination of four bone ids; the indexed conversion pads it to whatever
        // palette BuildSkinMesh picks.
        Build(c.method, c.caps, 40, c.faceInfluences, kXyzb2, {{0, 1, 2, 3}}, built);
        ASSERT_EQ(built.hr, D3D_OK);
        EXPECT_EQ(built.fake->lastPalette, c.palette);
        EXPECT_EQ(built.container.paletteSize, c.palette);
        EXPECT_EQ(built.container.softwareVertexProcessing, c.software);
        EXPECT_EQ(built.fake->lastOptions, c.options);
        EXPECT_EQ(built.container.maxFaceInfluences, c.maxFaceInfluences);
        EXPECT_EQ(built.container.methodInUse, c.method);
        // The shader path's mesh adds one texture coordinate set and UBYTE4 indices in the last
        // beta to the fake's XYZB2 and normal format.
        if (c.method == kSkinningShader) { // the shader's vertex format
            EXPECT_EQ(built.container.pRenderMesh->GetFVF(),
                      DWORD(D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4));
        }
    }
}

TEST(BuildSkinMeshTest, PlatformSkinMeshesOnlySkinInSoftware)
{
    // The platform's own skin mesh cannot convert: the method stays unbuilt and
    // the draw will try again.
    RecordingTestDevice recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.Open());
    {
        SkinMeshContainer container;
        // A real D3DX skin mesh with one face, three vertices and one bone.
        ASSERT_EQ(D3DXCreateSkinMeshFVF(1, 3, 1, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, recorder.device, &container.pSkinMesh),
                  D3D_OK);
        CSkinnedXModel model;
        model.m_skinningMethod = kSkinningIndexed;
        // The failed build must leave the container empty and unmarked, so the same container can
        // be built again with another method.
        EXPECT_EQ(model.BuildSkinMesh(&container, D3DXMESH_WRITEONLY), E_NOTIMPL);
        EXPECT_EQ(container.pRenderMesh, nullptr);
        EXPECT_EQ(container.methodInUse, kSkinningNone);
        model.m_skinningMethod = kSkinningSoftware;
        // The software path needs no conversion, so it succeeds on the same container and yields a
        // single attribute group.
        EXPECT_EQ(model.BuildSkinMesh(&container, D3DXMESH_WRITEONLY), D3D_OK);
        EXPECT_EQ(container.methodInUse, kSkinningSoftware);
        EXPECT_EQ(container.numAttributeGroups, 1u);
    }
}

// The render states a hardware method's draw sets, in order.
std::vector<std::pair<DWORD, DWORD>> BlendStates(const d3d::CallLog& log)
{
    std::vector<std::pair<DWORD, DWORD>> out;
    for (const d3d::RecordedCall* call : log.All("SetRenderState")) {
        const auto state = static_cast<DWORD>(call->args[0]);
        if (state == D3DRS_VERTEXBLEND || state == D3DRS_SOFTWAREVERTEXPROCESSING ||
            state == D3DRS_INDEXEDVERTEXBLENDENABLE)
            out.emplace_back(state, static_cast<DWORD>(call->args[1]));
    }
    return out;
}

// Each draw builds the container itself, then draws every combination. The transform count expects
// two calls for each real bone id across the combinations: 2 + 3 + 1 = 6 ids, giving 12 calls. The
// blended case turns software processing on only around the three-matrix group and ends with
// blending at 0.
TEST(BuildSkinMeshTest, HardwareMethodsDrawTheirGroups)
{
    struct Case {
        const char* what;
        DWORD method;
        D3DCAPS8 caps;
        std::vector<std::pair<DWORD, DWORD>> states;
        size_t materials;
        size_t worldMatrices;
    } cases[] = {
        {"blended: the group needing three matrices drawn in software", kSkinningBlended, Caps(2, 0, 0),
         {{D3DRS_VERTEXBLEND, 1},
          {D3DRS_VERTEXBLEND, 0},
          {D3DRS_SOFTWAREVERTEXPROCESSING, TRUE},
          {D3DRS_VERTEXBLEND, 2},
          {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},
          {D3DRS_VERTEXBLEND, 0}},
         2, 6},
        {"indexed: every group reselects its material", kSkinningIndexed, Caps(4, 255, 0),
         {{D3DRS_VERTEXBLEND, 1},
          {D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE},
          {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
          {D3DRS_VERTEXBLEND, 0}},
         3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTestDevice recorder;
        ASSERT_NO_FATAL_FAILURE(recorder.Open(c.caps));
        // The draw reaches the device through this global, so it is set for each case and cleared
        // at the end of the case.
        g_pd3dDevice = recorder.device;
        {
            CSkinnedXModel model;
            model.m_skinningMethod = c.method;
            D3DXMatrixIdentity(&model.m_drawMatrix);
            SkinMeshContainer container;
            container.pSkinMesh =
                new FakeSkinMesh(recorder.device, 4, 3, kXyzb2, {{0, 1, kNoBone}, {0, 1, 2}, {3, kNoBone, kNoBone}});
            // Bone i is a translation by i along x, and every offset matrix is identity.
            D3DXMATRIX bones[4];
            D3DXMATRIX* pointers[4];
            for (int i = 0; i < 4; ++i) {
                D3DXMatrixTranslation(&bones[i], static_cast<float>(i), 0, 0);
                pointers[i] = &bones[i];
            }
            container.ppBoneMatrices.reset(new D3DXMATRIX*[4]);
            std::copy(pointers, pointers + 4, container.ppBoneMatrices.get());
            // The offset pointer aims into storage that the container owns through
            // pUnboundBoneMatrices.
            container.pUnboundBoneMatrices.reset(new D3DXMATRIX[4]);
            container.pBoneOffsetMatrices = container.pUnboundBoneMatrices.get();
            for (int i = 0; i < 4; ++i)
                D3DXMatrixIdentity(&container.pBoneOffsetMatrices[i]);
            container.pMaterials = new CMeshSubset[1];
            ASSERT_TRUE(container.pMaterials[0].Init(1));
            container.numMaterials = 1;
            // Clearing here leaves only the draw's own calls in the log for the counts below.
            recorder.log().Clear();
            EXPECT_EQ(model.DrawMeshContainer(&container), D3D_OK);
            EXPECT_EQ(container.methodInUse, c.method); // built by the draw
            EXPECT_EQ(BlendStates(recorder.log()), c.states);
            EXPECT_EQ(recorder.log().Count("SetMaterial"), c.materials);
            EXPECT_EQ(recorder.log().Count("SetTransform") + recorder.log().Count("MultiplyTransform"),
                      c.worldMatrices * 2);
        }
        g_pd3dDevice = nullptr;
    }
}

} // namespace
