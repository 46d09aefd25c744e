// CMeshModel: static .x models and the smoothing of their normals.
#include "models/MeshModel.h"

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "models/Held.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT;

DWORD TextureIdFor(const char* name)
{
    if (!name || !*name || !g_pTextureManager)
        return 0;
    const DWORD id = g_pTextureManager->Find(name);
    return id ? id : g_pTextureManager->AddTexture(name, g_szDataArchive);
}

} // namespace

// Builds the model from a .x file. The mesh is loaded into system memory and its 16-bit indices
// are kept throughout. Returns the first failing HRESULT. Without materials, it returns the result
// of Transform.
HRESULT CMeshModel::LoadX(const char* path, int orientation)
{
    // 1. The file's meshes as one.
    Held<ID3DXMesh> loaded;
    // The loader's per-face adjacency. It is later the input adjacency for both OptimizeInplace
    // calls.
    Held<ID3DXBuffer> loaderAdjacency;
    Held<ID3DXBuffer> materials;
    DWORD materialCount = 0;
    HRESULT hr = D3DXLoadMeshFromX(path, D3DXMESH_SYSTEMMEM, g_pd3dDevice, &loaderAdjacency.p, &materials.p,
                                   &materialCount, &loaded.p);
    if (FAILED(hr))
        return hr;
    // The smoothing reads 16-bit indices.
    if (loaded.p->GetOptions() & D3DXMESH_32BIT)
        return E_FAIL;
    // Reloading frees the previous mesh and subsets. The texture-slot count is saved around
    // Release so the new subsets get the same number of slots.
    if (m_mesh || m_subsets) {
        const WORD texturesPerSubset = m_texturesPerSubset;
        Release();
        m_texturesPerSubset = texturesPerSubset;
    }
    // The model box is made once and reused on later loads. It starts with zero extents.
    if (!m_box) {
        m_box = new (std::nothrow) CBoundingBox(g_vZero, g_vZero, 1.0f);
        if (!m_box)
            return E_OUTOFMEMORY;
    }
    m_mesh = loaded.release();

    // 2. Model box of the loaded vertices.
    BYTE* vertices = nullptr;
    // The box comes from the vertices in the file's own vertex format, before the rotation below.
    if (SUCCEEDED(hr = m_mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        D3DXVECTOR3 lo, hi;
        hr = D3DXComputeBoundingBox(vertices, m_mesh->GetNumVertices(), m_mesh->GetFVF(), &lo, &hi);
        if (SUCCEEDED(hr))
            m_box->Set(lo, hi);
        m_mesh->UnlockVertexBuffer();
    }

    // 3. Orientation.
    D3DXMATRIX rotation;
    // 0 turns the model half a turn about Y. 1 turns it a quarter turn back about X. Any other
    // value leaves it as loaded.
    if (orientation == 0)
        D3DXMatrixRotationY(&rotation, kPi);
    else if (orientation == 1)
        D3DXMatrixRotationX(&rotation, -1.5707964f);
    else
        D3DXMatrixIdentity(&rotation);
    hr = Transform(&rotation);

    // 4. Without materials the model keeps the loaded mesh and has no subsets.
    if (materialCount == 0) {
        // No clone, optimization or smoothing happens on this path, so the counts are those of the
        // loaded mesh.
        m_vertexCount = m_mesh->GetNumVertices();
        m_faceCount = m_mesh->GetNumFaces();
        return hr;
    }

    // 5. One subset per material: subset i draws attribute i with material i.
    CMeshSubset* subsets = new (std::nothrow) CMeshSubset[materialCount];
    // The new array is allocated before the old one is freed, so a failed allocation leaves the
    // previous subsets in place.
    if (!subsets)
        return E_OUTOFMEMORY;
    delete[] m_subsets;
    m_subsets = subsets;
    m_subsetCount = materialCount;
    const D3DXMATERIAL* records = static_cast<const D3DXMATERIAL*>(materials.p->GetBufferPointer());
    for (DWORD i = 0; i < materialCount; ++i) {
        CMeshSubset& subset = m_subsets[i];
        subset.Init(m_texturesPerSubset);
        subset.attributeId = i;
        D3DMATERIAL8 material = records[i].MatD3D;
        // Ambient is the diffuse colour divided by 1.5, with alpha forced to 1. For example, a
        // diffuse red of 0.9 gives an ambient red of 0.6.
        SetMaterialAmbient(&material, material.Diffuse.r / 1.5f, material.Diffuse.g / 1.5f,
                           material.Diffuse.b / 1.5f, 1.0f);
        SetMaterialEmissive(&material, material.Emissive.r, material.Emissive.g, material.Emissive.b, 1.0f);
        subset.material = material;
        // Only slot 0 takes the file's texture; the other slots keep the 0 that Init wrote. If
        // Init could not allocate, textureCount is 0 and nothing is written.
        if (subset.textureCount > 0)
            subset.textureIds[0] = TextureIdFor(records[i].pTextureFilename);
    }

    // 7. Normals of the file are recomputed; without, they are made below.
    const bool hadNormals = (m_mesh->GetFVF() & D3DFVF_NORMAL) != 0;
    if (hadNormals)
        D3DXComputeNormals(m_mesh, nullptr);

    // 8, 9. The model's adjacency and the mesh in the model's format.
    const DWORD faces = m_mesh->GetNumFaces();
    // The mesh holds three adjacency entries per face. Cloning and optimizing do not change the
    // face count, so this size holds for both OptimizeInplace calls.
    m_adjacency = new (std::nothrow) DWORD[static_cast<size_t>(faces) * 3];
    if (!m_adjacency) {
        Release();
        return E_OUTOFMEMORY;
    }
    DWORD declaration[MAX_FVF_DECL_SIZE];
    D3DXDeclaratorFromFVF(CModelVertex::FVF, declaration);
    ID3DXMesh* converted = nullptr;
    // Cloning keeps the loaded mesh's options, so the copy stays 16-bit as SmoothNormals requires.
    // The loaded mesh is released even on failure, which leaves m_mesh null before Release runs.
    hr = m_mesh->CloneMesh(m_mesh->GetOptions(), declaration, g_pd3dDevice, &converted);
    m_mesh->Release();
    m_mesh = converted;
    if (FAILED(hr)) {
        Release();
        return hr;
    }

    // 10, 11. Sorted by attribute; the table gives the subsets their ranges.
    auto takeRanges = [&]() -> HRESULT {
        // Every subset's ranges are zeroed first, so a subset whose attribute has no faces ends up
        // empty. An attribute id with no matching subset fails the load.
        DWORD n = 0;
        m_mesh->GetAttributeTable(nullptr, &n);
        std::vector<D3DXATTRIBUTERANGE> table(n);
        if (n)
            m_mesh->GetAttributeTable(table.data(), &n);
        for (DWORD i = 0; i < m_subsetCount; ++i) {
            CMeshSubset& subset = m_subsets[i];
            subset.faceStart = subset.faceCount = subset.vertexStart = subset.vertexCount = 0;
        }
        for (const D3DXATTRIBUTERANGE& range : table) {
            if (range.AttribId >= m_subsetCount)
                return E_FAIL;
            CMeshSubset& subset = m_subsets[range.AttribId];
            subset.faceStart = range.FaceStart;
            subset.faceCount = range.FaceCount;
            subset.vertexStart = range.VertexStart;
            subset.vertexCount = range.VertexCount;
        }
        return S_OK;
    };
    const DWORD* adjacencyIn = static_cast<const DWORD*>(loaderAdjacency.p->GetBufferPointer());
    // Compacting and sorting by attribute makes each subset's faces and vertices contiguous.
    // SmoothNormals relies on that when it welds within a subset's vertex range.
    m_mesh->OptimizeInplace(kOptimizeFlags, adjacencyIn, m_adjacency, nullptr, nullptr);
    if (FAILED(takeRanges())) {
        Release();
        return E_FAIL;
    }

    // 12, 13. Normals from the faces, welded; the vertices the welds freed go.
    if (!hadNormals)
        SmoothNormals(kWeldThreshold);
    // Welding points indices at the surviving vertex. Compacting here drops the vertices that no
    // face uses any more, which can shift the ranges. That is why the table is read again.
    m_mesh->OptimizeInplace(kOptimizeFlags, adjacencyIn, m_adjacency, nullptr, nullptr);
    m_vertexCount = m_mesh->GetNumVertices();

    // 14. Ranges again; every subset box bounds the whole mesh.
    if (FAILED(takeRanges())) {
        Release();
        return E_FAIL;
    }
    // If the lock or the box computation fails, the counts below are still set and the failure is
    // returned.
    vertices = nullptr;
    hr = m_mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
    if (SUCCEEDED(hr)) {
        D3DXVECTOR3 lo, hi;
        hr = D3DXComputeBoundingBox(vertices, m_mesh->GetNumVertices(), CModelVertex::FVF, &lo, &hi);
        for (DWORD i = 0; i < m_subsetCount && SUCCEEDED(hr); ++i)
            m_subsets[i].box.Set(lo, hi);
        m_mesh->UnlockVertexBuffer();
    }

    // 16.
    m_faceCount = m_mesh->GetNumFaces();
    m_vertexCount = m_mesh->GetNumVertices();
    return hr;
}

HRESULT CMeshModel::SmoothNormals(float threshold)
{
    // The early returns report S_OK although nothing changes. This happens for a mesh in another
    // vertex format, with 32-bit indices, or when the vertex lock fails.
    if (!m_mesh || m_mesh->GetFVF() != CModelVertex::FVF || (m_mesh->GetOptions() & D3DXMESH_32BIT))
        return S_OK;
    BYTE* vertexBytes = nullptr;
    if (FAILED(m_mesh->LockVertexBuffer(D3DLOCK_NOSYSLOCK, &vertexBytes)))
        return S_OK;
    CModelVertex* vertices = reinterpret_cast<CModelVertex*>(vertexBytes);
    const DWORD vertexCount = m_mesh->GetNumVertices();

    // Face normals; a vertex keeps the normal of the last face that uses it.
    BYTE* indexBytes = nullptr;
    // If the index lock fails, the face-normal pass is skipped but welding still runs on the
    // normals as they are.
    if (SUCCEEDED(m_mesh->LockIndexBuffer(D3DLOCK_NOSYSLOCK, &indexBytes))) {
        const WORD* indices = reinterpret_cast<const WORD*>(indexBytes);
        const DWORD faces = m_mesh->GetNumFaces();
        for (DWORD f = 0; f < faces; ++f) {
            // Faces that name a vertex past the end are skipped. For p0=(0,0,0), p1=(1,0,0),
            // p2=(0,1,0), e1=(-1,0,0) and e2=(0,-1,0), and their cross product is (0,0,1).
            const WORD i0 = indices[f * 3], i1 = indices[f * 3 + 1], i2 = indices[f * 3 + 2];
            if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
                continue;
            const D3DXVECTOR3& p0 = vertices[i0].position;
            D3DXVECTOR3 e1 = p0 - vertices[i1].position;
            D3DXVECTOR3 e2 = p0 - vertices[i2].position;
            D3DXVec3Normalize(&e1, &e1);
            D3DXVec3Normalize(&e2, &e2);
            D3DXVECTOR3 n;
            D3DXVec3Cross(&n, &e1, &e2);
            D3DXVec3Normalize(&n, &n);
            vertices[i0].normal = n;
            vertices[i1].normal = n;
            vertices[i2].normal = n;
        }
        m_mesh->UnlockIndexBuffer();
    }

    // Welding within each subset's vertex range; normals are read as earlier welds left them.
    for (DWORD s = 0; s < m_subsetCount; ++s) {
        const CMeshSubset& subset = m_subsets[s];
        // The sum is taken in 64 bits so a large start plus count cannot wrap. Clamping keeps the
        // range inside the buffer. For example, start 10 and count 5 with 12 vertices gives end
        // 12.
        const DWORD end = std::min<std::uint64_t>(static_cast<std::uint64_t>(subset.vertexStart) + subset.vertexCount,
                                                  vertexCount);
        for (DWORD i = subset.vertexStart; i < end; ++i) {
            for (DWORD j = i + 1; j < end; ++j) {
                // Only vertices at exactly equal positions are compared. Vertex i is welded with
                // each later match, and its normal may change after each weld.
                if (vertices[i].position == vertices[j].position)
                    WeldNormals(&vertices[i], static_cast<WORD>(i), &vertices[j], static_cast<WORD>(j), &subset,
                                threshold);
            }
        }
    }
    m_mesh->UnlockVertexBuffer();
    return S_OK;
}

HRESULT CMeshModel::WeldNormals(CModelVertex* a, WORD indexA, CModelVertex* b, WORD indexB,
                                const CMeshSubset* subset, float threshold)
{
    // When the absolute cosine is above the threshold, nothing changes. Otherwise a takes the
    // normalized sum. For example, (0,0,1) and (1,0,0) give about (0.707,0,0.707) when the
    // threshold is at least 0.
    const float d = std::fabs(D3DXVec3Dot(&a->normal, &b->normal));
    if (d > threshold)
        return S_OK;
    D3DXVECTOR3 sum = a->normal + b->normal;
    D3DXVec3Normalize(&a->normal, &sum);
    // The normal of a has already changed by this point, even if this check fails and the indices
    // are left as they were.
    if (!m_mesh || !subset)
        return E_FAIL;
    BYTE* indexBytes = nullptr;
    const HRESULT hr = m_mesh->LockIndexBuffer(D3DLOCK_NOSYSLOCK, &indexBytes);
    if (FAILED(hr))
        return hr;
    WORD* indices = reinterpret_cast<WORD*>(indexBytes);
    const DWORD end = std::min<std::uint64_t>(static_cast<std::uint64_t>(subset->faceStart) + subset->faceCount,
                                              m_mesh->GetNumFaces());
    // Only this subset's faces are redirected from b to a; indices in other subsets still use b.
    // Once no face uses b, the later compaction removes it.
    for (DWORD f = subset->faceStart; f < end; ++f) {
        for (DWORD c = 0; c < 3; ++c) {
            if (indices[f * 3 + c] == indexB)
                indices[f * 3 + c] = indexA;
        }
    }
    m_mesh->UnlockIndexBuffer();
    return hr;
}
