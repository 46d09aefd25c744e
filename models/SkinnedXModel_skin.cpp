// CSkinnedXModel: render meshes built from skin meshes for each skinning
// method, the bounds walks, the recentring and the square footprint.
#include "models/SkinnedXModel.h"

#include "core/Constants.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr DWORD kVertexShader11 = 0xFFFE0101; // D3DVS_VERSION(1, 1)
// Marks an empty slot in a bone combination.
constexpr DWORD kNoBone = 0xFFFFFFFFu;

// Blend values a vertex format carries: 0 for a plain position.
DWORD PositionField(ID3DXMesh* mesh) { return mesh->GetFVF() & D3DFVF_POSITION_MASK; }

// Calls visit(frame, m) for the frame and each frame below it with
// m = local x parent; the first failure ends the walk.
template <class Visit>
HRESULT WalkFrames(SkinFrame* frame, const D3DXMATRIX& parent, Visit& visit)
{
    for (; frame; frame = frame->pSibling) {
        D3DXMATRIX m;
        // m = local x parent without matPost, so bounds are measured in the file's frame space,
        // before any recentring. Siblings share the same parent matrix.
        D3DXMatrixMultiply(&m, &frame->matLocal, &parent);
        HRESULT hr = visit(frame, m);
        if (FAILED(hr))
            return hr;
        if (frame->pFirstChild) {
            hr = WalkFrames(frame->pFirstChild, m, visit);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// Calls use(position) for every vertex of the mesh not at (0, 0, 0).
template <class Use>
HRESULT ForEachVertex(ID3DXMesh* mesh, Use use)
{
    // The position is read from the first three floats of each vertex, at the format's stride.
    // Vertices exactly at the origin are skipped, which also keeps them out of counts and
    // averages. Only a lock failure is returned.
    BYTE* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    const DWORD count = mesh->GetNumVertices();
    for (DWORD v = 0; v < count; ++v) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, data + static_cast<size_t>(v) * stride, sizeof p);
        if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)
            continue;
        use(p);
    }
    mesh->UnlockVertexBuffer();
    return S_OK;
}

} // namespace

// Rebuilds the container's render mesh from its skin mesh for m_skinningMethod, releasing the old
// one first. methodInUse changes only when a build reaches record, and the last hr is returned.
// The device reference from GetDevice is released on every path once the caps are read.
HRESULT CSkinnedXModel::BuildSkinMesh(SkinMeshContainer* container, DWORD options)
{
    ID3DXSkinMesh* skin = container->pSkinMesh;
    if (!skin)
        return E_INVALIDARG;
    IDirect3DDevice8* device = nullptr;
    HRESULT hr = skin->GetDevice(&device);
    if (FAILED(hr))
        return hr;
    D3DCAPS8 caps = {};
    hr = device->GetDeviceCaps(&caps);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    SAFE_RELEASE(container->pRenderMesh);
    const DWORD bones = skin->GetNumBones();
    const DWORD* adjacency = container->pAdjacency.get();
    bool record = false;

    switch (m_skinningMethod) {
    case kSkinningBlended: {
        SAFE_RELEASE(container->pBoneCombinations);
        hr = skin->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, adjacency, nullptr,
                                        &container->numAttributeGroups, &container->pBoneCombinations, nullptr,
                                        nullptr, &container->pRenderMesh);
        if (FAILED(hr) || !container->pRenderMesh || !container->pBoneCombinations)
            break;
        const DWORD p = PositionField(container->pRenderMesh);
        // The matrix count comes from the position format: D3DFVF_XYZ gives one, and D3DFVF_XYZB2
        // (0x008) gives (8 - 4) / 2 + 1 = 3.
        container->maxFaceInfluences = p == D3DFVF_XYZ ? 1 : (p - 4) / 2 + 1;
        container->numHardwareCombinations = container->numAttributeGroups;
        // Groups are counted only on devices with at most two blend matrices. The first group
        // using more non-empty slots than the device has ends the hardware range. The mesh is then
        // cloned for software processing so that DrawBlended can draw the rest.
        if (caps.MaxVertexBlendMatrices <= 2) {
            const auto* combinations =
                static_cast<const D3DXBONECOMBINATION*>(container->pBoneCombinations->GetBufferPointer());
            for (DWORD i = 0; i < container->numAttributeGroups; ++i) {
                DWORD used = 0;
                for (DWORD j = 0; j < container->maxFaceInfluences; ++j) {
                    if (combinations[i].BoneId[j] != kNoBone)
                        ++used;
                }
                if (used > caps.MaxVertexBlendMatrices) {
                    container->numHardwareCombinations = i;
                    break;
                }
            }
            if (container->numHardwareCombinations < container->numAttributeGroups) {
                ID3DXMesh* clone = nullptr;
                hr = container->pRenderMesh->CloneMeshFVF(container->pRenderMesh->GetOptions() |
                                                              D3DXMESH_SOFTWAREPROCESSING,
                                                          container->pRenderMesh->GetFVF(), device, &clone);
                // A failed clone returns its error with the blended mesh kept and methodInUse
                // unchanged.
                if (FAILED(hr))
                    break;
                container->pRenderMesh->Release();
                container->pRenderMesh = clone;
            }
        }
        record = true;
        break;
    }
    case kSkinningShader:
    case kSkinningIndexed: {
        DWORD meshOptions = D3DXMESHOPT_VERTEXCACHE;
        if (m_skinningMethod == kSkinningShader) {
            // The shader palette is capped at 28 bones, with software processing below vertex
            // shader 1.1.
            container->paletteSize = std::min<DWORD>(bones, 28);
            container->softwareVertexProcessing = caps.VertexShaderVersion < kVertexShader11;
        } else {
            DWORD influences = 0;
            hr = skin->GetMaxFaceInfluences(&influences);
            if (FAILED(hr))
                break;
            influences = std::min<DWORD>(influences, 12);
            // The index count is widened to 64 bits so the + 1 cannot wrap. Example:
            // MaxVertexBlendMatrixIndex 37, 50 bones and 4 influences give 38 indices, which cover
            // 4, so the palette is 38 and hardware processes it. With fewer indices than
            // influences it falls back to software with up to 256 entries.
            if (static_cast<UINT64>(caps.MaxVertexBlendMatrixIndex) + 1 < influences) {
                container->paletteSize = std::min<DWORD>(bones, 256);
                container->softwareVertexProcessing = TRUE;
            } else {
                container->paletteSize =
                    static_cast<DWORD>(std::min<UINT64>(static_cast<UINT64>(caps.MaxVertexBlendMatrixIndex) + 1, bones));
                container->softwareVertexProcessing = FALSE;
            }
        }
        // Software-processed meshes live in system memory, hardware ones in the managed pool.
        meshOptions |= container->softwareVertexProcessing ? D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED;
        SAFE_RELEASE(container->pBoneCombinations);
        hr = skin->ConvertToIndexedBlendedMesh(meshOptions, adjacency, container->paletteSize, nullptr,
                                               &container->numAttributeGroups, &container->pBoneCombinations,
                                               nullptr, nullptr, &container->pRenderMesh);
        if (FAILED(hr) || !container->pRenderMesh)
            break;
        const DWORD p = PositionField(container->pRenderMesh);
        // For indexed meshes the last beta holds indices, so D3DFVF_XYZB3 (0x00a) gives (10 - 4) /
        // 2 = 3 influences.
        container->maxFaceInfluences = p == D3DFVF_XYZ ? 1 : (p - 4) / 2;
        if (m_skinningMethod == kSkinningShader) {
            // The shader layout keeps the position and blend fields and adds a normal, one texture
            // set and UBYTE4 indices. When the clone fails, the converted mesh is kept and still
            // recorded, so no rebuild is retried.
            const DWORD wanted = p | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4;
            record = true; // also when the clone below fails
            if (container->pRenderMesh->GetFVF() != wanted) {
                ID3DXMesh* clone = nullptr;
                hr = container->pRenderMesh->CloneMeshFVF(container->pRenderMesh->GetOptions(), wanted, device,
                                                          &clone);
                if (SUCCEEDED(hr)) {
                    container->pRenderMesh->Release();
                    container->pRenderMesh = clone;
                }
            }
        } else {
            record = true;
        }
        break;
    }
    case kSkinningSoftware: {
        // GenerateSkinnedMesh makes the target that UpdateSkinnedMesh fills in DrawSoftware. The
        // attribute table is read once for its size and once to fill it, with at least one entry
        // allocated. numAttributeGroups stays 0 until the fill succeeds, so a failure draws no
        // groups.
        hr = skin->GenerateSkinnedMesh(options, 0.0f, adjacency, nullptr, nullptr, nullptr, &container->pRenderMesh);
        if (FAILED(hr))
            break;
        DWORD entries = 0;
        hr = container->pRenderMesh->GetAttributeTable(nullptr, &entries);
        if (FAILED(hr))
            break;
        container->pAttributeTable.reset();
        container->numAttributeGroups = 0;
        container->pAttributeTable.reset(new (std::nothrow) D3DXATTRIBUTERANGE[entries ? entries : 1]);
        if (!container->pAttributeTable) {
            hr = E_OUTOFMEMORY;
            break;
        }
        if (entries) {
            hr = container->pRenderMesh->GetAttributeTable(container->pAttributeTable.get(), &entries);
            if (FAILED(hr))
                break;
        }
        container->numAttributeGroups = entries;
        hr = skin->GetMaxFaceInfluences(&container->maxFaceInfluences);
        if (FAILED(hr))
            break;
        try {
            // The palette is sized to the bone count here so DrawSoftware need not grow it.
            container->palette.resize(bones);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
            break;
        }
        record = true;
        break;
    }
    default:
        break;
    }

    if (record)
        container->methodInUse = m_skinningMethod;
    device->Release();
    return hr;
}

// Widens min and max by every non-origin vertex in frame space, so the caller must seed them; a
// clone whose lock fails is skipped without error.
HRESULT FrameBoundingBox(SkinFrame* frame, const D3DXMATRIX* parent, D3DXVECTOR3* min, D3DXVECTOR3* max)
{
    auto visit = [&](SkinFrame* f, const D3DXMATRIX& m) -> HRESULT {
        for (SkinMeshContainer* container = f->pMeshContainer; container; container = container->pNext) {
            if (!container->pRenderMesh)
                continue;
            // Read through a system-memory copy; a mesh that cannot be copied is left out.
            ID3DXMesh* clone = nullptr;
            if (FAILED(container->pRenderMesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, container->pRenderMesh->GetFVF(),
                                                            g_pd3dDevice, &clone)))
                continue;
            ForEachVertex(clone, [&](const D3DXVECTOR3& position) {
                D3DXVECTOR3 p;
                D3DXVec3TransformCoord(&p, &position, &m);
                D3DXVec3Minimize(min, min, &p);
                D3DXVec3Maximize(max, max, &p);
            });
            clone->Release();
        }
        return S_OK;
    };
    return WalkFrames(frame, *parent, visit);
}

// Adds every non-origin vertex in frame space to sum and count, reading the render meshes
// directly; a lock failure ends the walk.
HRESULT SumFrameVertices(SkinFrame* frame, const D3DXMATRIX* parent, D3DXVECTOR3* sum, DWORD* count)
{
    auto visit = [&](SkinFrame* f, const D3DXMATRIX& m) -> HRESULT {
        for (SkinMeshContainer* container = f->pMeshContainer; container; container = container->pNext) {
            if (!container->pRenderMesh)
                continue;
            HRESULT hr = ForEachVertex(container->pRenderMesh, [&](const D3DXVECTOR3& position) {
                D3DXVECTOR3 p;
                D3DXVec3TransformCoord(&p, &position, &m);
                *sum += p;
                ++*count;
            });
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    };
    return WalkFrames(frame, *parent, visit);
}

// Keeps the largest squared distance from centre, with no square root taken, starting from the
// caller's maximum.
HRESULT MaxFrameVertexDistance(SkinFrame* frame, const D3DXMATRIX* parent, const D3DXVECTOR3* centre, float* maximum)
{
    auto visit = [&](SkinFrame* f, const D3DXMATRIX& m) -> HRESULT {
        for (SkinMeshContainer* container = f->pMeshContainer; container; container = container->pNext) {
            if (!container->pRenderMesh)
                continue;
            HRESULT hr = ForEachVertex(container->pRenderMesh, [&](const D3DXVECTOR3& position) {
                D3DXVECTOR3 p;
                D3DXVec3TransformCoord(&p, &position, &m);
                const D3DXVECTOR3 d = p - *centre;
                *maximum = std::max(*maximum, D3DXVec3LengthSq(&d));
            });
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    };
    return WalkFrames(frame, *parent, visit);
}

HRESULT ComputeBoundingSphere(CSkinnedXModel* model)
{
    if (!model || !model->m_pFrameRoot)
        return E_INVALIDARG;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    DWORD count = 0;
    HRESULT hr = SumFrameVertices(model->m_pFrameRoot, &identity, &sum, &count);
    if (FAILED(hr) || count == 0)
        return hr;
    // Example: vertices (2, 0, 0) and (0, 4, 0) give sum (2, 4, 0), count 2 and centre (1, 2, 0).
    // With no vertices, the sum's result is returned as is.
    const D3DXVECTOR3 centre = sum * (1.0f / static_cast<float>(count));
    float maximum = 0.0f;
    return MaxFrameVertexDistance(model->m_pFrameRoot, &identity, &centre, &maximum);
}

// Sets the footprint box and recentres the model from the frame-space bounds. The root's matPost
// moves the box centre to the origin and matRest becomes identity. Unbound bones are then anchored
// to that shift, which needs matPost to be set first.
HRESULT CSkinnedXModel::ComputeFootprint()
{
    D3DXVECTOR3 min = g_vMaxExtreme;
    D3DXVECTOR3 max = g_vMinExtreme;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    HRESULT hr = FrameBoundingBox(m_pFrameRoot, &identity, &min, &max);
    if (FAILED(hr))
        return hr;
    const D3DXVECTOR3 c = (min + max) * 0.5f;
    // h averages the half-widths in x and z, making the footprint square. Example: min (-1, 0, -3)
    // and max (3, 2, 1) give c (1, 1, -1) and h = (4 + 4) / 4 = 2, so a = (-2, -1, -2) and b = (2,
    // 1, 2) before orientation.
    const float h = ((max.x - min.x) + (max.z - min.z)) / 4.0f;
    D3DXVECTOR3 a(-h, min.y - c.y, -h);
    D3DXVECTOR3 b(h, max.y - c.y, h);
    // The corners go through m_orientation so the box matches the current scale and translation.
    D3DXVec3TransformCoord(&a, &a, &m_orientation);
    D3DXVec3TransformCoord(&b, &b, &m_orientation);
    if (ModelBox())
        SetBox(a, b);  // a fresh box: nothing moved it yet
    D3DXMatrixTranslation(&m_pFrameRoot->matPost, -c.x, -c.y, -c.z);
    D3DXMatrixIdentity(&m_pFrameRoot->matRest);
    AnchorUnboundBones(m_pFrameRoot);
    return S_OK;
}

// Applies m about the pivot: move the pivot to the origin, apply m, then move back. Example: m
// scales by 2 and the pivot is (1, 0, 0), so (2, 0, 0) goes to (1, 0, 0), then (2, 0, 0), then (3,
// 0, 0). Only positions are rewritten, and a null mesh succeeds.
HRESULT TransformSkinMeshVertices(ID3DXSkinMesh* mesh, const D3DXMATRIX* m, float px, float py, float pz)
{
    if (!mesh)
        return S_OK;
    D3DXMATRIX to;
    D3DXMATRIX back;
    D3DXMATRIX full;
    D3DXMatrixTranslation(&to, -px, -py, -pz);
    D3DXMatrixTranslation(&back, px, py, pz);
    D3DXMatrixMultiply(&full, &to, m);
    D3DXMatrixMultiply(&full, &full, &back);
    BYTE* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, &data);
    if (FAILED(hr))
        return hr;
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    const DWORD count = mesh->GetNumVertices();
    for (DWORD v = 0; v < count; ++v) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, data + static_cast<size_t>(v) * stride, sizeof p);
        D3DXVec3TransformCoord(&p, &p, &full);
        std::memcpy(data + static_cast<size_t>(v) * stride, &p.x, sizeof p);
    }
    mesh->UnlockVertexBuffer();
    return hr;
}

// Every skin mesh in the tree is transformed and then rebuilt for the current method, so its
// render mesh reflects the change. Static containers have no skin mesh and stay as they are, and
// rebuild results are not checked.
void CSkinnedXModel::TransformFrameMeshes(SkinFrame* frame, const D3DXMATRIX* m, float px, float py, float pz)
{
    for (; frame; frame = frame->pSibling) {
        for (SkinMeshContainer* container = frame->pMeshContainer; container; container = container->pNext) {
            TransformSkinMeshVertices(container->pSkinMesh, m, px, py, pz);
            if (container->pSkinMesh)
                BuildSkinMesh(container, D3DXMESH_WRITEONLY);
        }
        if (frame->pFirstChild)
            TransformFrameMeshes(frame->pFirstChild, m, px, py, pz);
    }
}
