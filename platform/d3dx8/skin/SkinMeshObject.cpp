/*
 * Wraps an original mesh in the bind pose, holding a reference to it, and forwards buffer, count
 * and format queries to it while keeping a vertex and weight list for each bone.
 * GetMaxVertexInfluences, GetMaxFaceInfluences and UpdateSkinnedMesh first call BuildPoseCache.
 * That call regroups the influences by vertex and copies bind positions and normals out of the
 * original's vertex buffer. SetBoneInfluence and any writable vertex lock taken through this
 * object mark that cache stale. UpdateSkinnedMesh then writes weighted-blend positions and normals
 * into a target mesh with the same vertex count.
 */
#include "platform/d3dx8/skin/SkinMeshObject.h"

#include "platform/d3dx8/mesh/MeshObject.h"

#include <algorithm>
#include <cstring>
#include <new>

// The reference taken here is paired with the Release in the destructor.
SkinMeshObject::SkinMeshObject(ID3DXMesh* original) : m_mesh(original)
{
    m_mesh->AddRef();
}

SkinMeshObject::~SkinMeshObject()
{
    m_mesh->Release();
}

HRESULT SkinMeshObject::Create(ID3DXMesh* original, DWORD numBones, SkinMeshObject** skinMesh)
{
    if (!skinMesh)
        return D3DERR_INVALIDCALL;
    *skinMesh = nullptr;
    // Posing reads positions at offset 0 and normals at layout.normal, so the vertex format must
    // give a valid layout.
    if (!original || !FvfLayout(original->GetFVF()).Valid())
        return D3DERR_INVALIDCALL;
    // One bone per weight list at most; a bone count beyond what memory holds fails here.
    if (numBones > 0x00FFFFFFu)
        return E_OUTOFMEMORY;
    // Once constructed, the object owns a mesh reference, so a later failure goes through Release
    // rather than delete.
    SkinMeshObject* object = new (std::nothrow) SkinMeshObject(original);
    if (!object)
        return E_OUTOFMEMORY;
    try {
        object->m_bones.resize(numBones);
    } catch (const std::bad_alloc&) {
        object->Release();
        return E_OUTOFMEMORY;
    }
    *skinMesh = object;
    return D3D_OK;
}

HRESULT SkinMeshObject::LockVertexBuffer(DWORD flags, BYTE** data)
{
    // A writable lock may change the bind positions or normals, so the cache is rebuilt on its
    // next use; read-only locks leave it valid.
    if (!(flags & D3DLOCK_READONLY))
        m_cacheValid = false;
    return m_mesh->LockVertexBuffer(flags, data);
}

HRESULT SkinMeshObject::LockIndexBuffer(DWORD flags, BYTE** data)
{
    return m_mesh->LockIndexBuffer(flags, data);
}

HRESULT SkinMeshObject::GetOriginalMesh(LPD3DXMESH* mesh)
{
    if (!mesh)
        return D3DERR_INVALIDCALL;
    m_mesh->AddRef();
    *mesh = m_mesh;
    return D3D_OK;
}

HRESULT SkinMeshObject::SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights)
{
    // Null arrays are allowed only with zero influences, which empties the bone.
    if (bone >= m_bones.size() || (numInfluences && (!vertices || !weights)))
        return D3DERR_INVALIDCALL;
    const DWORD vertexCount = m_mesh->GetNumVertices();
    // Every index is checked before anything is stored, so a rejected call leaves the bone
    // unchanged. BuildPoseCache relies on these indices being in range when it indexes
    // m_vertexStart.
    for (DWORD i = 0; i < numInfluences; ++i) {
        if (vertices[i] >= vertexCount)
            return D3DERR_INVALIDCALL;
    }
    try {
        m_bones[bone].vertices.assign(vertices, vertices + numInfluences);
        m_bones[bone].weights.assign(weights, weights + numInfluences);
    } catch (const std::bad_alloc&) {
        // If the weights fail to copy after the vertices did, the bone is emptied rather than left
        // holding new vertices with old weights.
        m_bones[bone] = Bone{};
        m_cacheValid = false;
        return E_OUTOFMEMORY;
    }
    m_cacheValid = false;
    return D3D_OK;
}

DWORD SkinMeshObject::GetNumBoneInfluences(DWORD bone)
{
    // An out-of-range bone reports zero influences instead of failing.
    return bone < m_bones.size() ? static_cast<DWORD>(m_bones[bone].vertices.size()) : 0;
}

HRESULT SkinMeshObject::GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights)
{
    if (bone >= m_bones.size() || !vertices || !weights)
        return D3DERR_INVALIDCALL;
    const Bone& b = m_bones[bone];
    // The caller's arrays must hold GetNumBoneInfluences(bone) entries.
    std::copy(b.vertices.begin(), b.vertices.end(), vertices);
    std::copy(b.weights.begin(), b.weights.end(), weights);
    return D3D_OK;
}

HRESULT SkinMeshObject::BuildPoseCache()
{
    if (m_cacheValid)
        return D3D_OK;
    const DWORD vertexCount = m_mesh->GetNumVertices();
    const FvfLayout layout(m_mesh->GetFVF());
    try {
        // Influences grouped by vertex, bones in rising order within a vertex.
        m_vertexStart.assign(static_cast<size_t>(vertexCount) + 1, 0);
        for (const Bone& bone : m_bones) {
            for (DWORD v : bone.vertices)
                ++m_vertexStart[v + 1];
        }
        for (DWORD v = 0; v < vertexCount; ++v)
            m_vertexStart[v + 1] += m_vertexStart[v];
        m_influences.resize(m_vertexStart[vertexCount]);
        std::vector<DWORD> fill(m_vertexStart.begin(), m_vertexStart.end() - 1);
        for (DWORD b = 0; b < m_bones.size(); ++b) {
            const Bone& bone = m_bones[b];
            for (size_t i = 0; i < bone.vertices.size(); ++i)
                m_influences[fill[bone.vertices[i]]++] = {b, bone.weights[i]};
        }
        // Six floats per vertex are reserved. The normals stay zero when the mesh has none.
        m_bindPose.assign(static_cast<size_t>(vertexCount) * 6, 0.0f);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    BYTE* data = nullptr;
    HRESULT hr = m_mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    m_bindHasNormals = layout.normal >= 0;
    for (DWORD v = 0; v < vertexCount; ++v) {
        const BYTE* vertex = data + static_cast<size_t>(v) * layout.stride;
        float* out = &m_bindPose[static_cast<size_t>(v) * 6];
        // Position is taken from the first 12 bytes of the vertex, that is three floats at offset
        // 0.
        std::memcpy(out, vertex, 12);
        if (m_bindHasNormals)
            std::memcpy(out + 3, vertex + layout.normal, 12);
    }
    m_mesh->UnlockVertexBuffer();
    // The cache counts as valid only after both steps. A failed lock returns with it still stale,
    // so the next call tries again.
    m_cacheValid = true;
    return D3D_OK;
}

HRESULT SkinMeshObject::GetMaxVertexInfluences(DWORD* maxVertexInfluences)
{
    if (!maxVertexInfluences)
        return D3DERR_INVALIDCALL;
    HRESULT hr = BuildPoseCache();
    if (FAILED(hr))
        return hr;
    DWORD most = 0;
    // m_vertexStart has vertexCount + 1 entries, and neighbouring differences give each vertex's
    // influence count. A mesh with no vertices reports 0.
    for (size_t v = 0; v + 1 < m_vertexStart.size(); ++v)
        most = std::max(most, m_vertexStart[v + 1] - m_vertexStart[v]);
    *maxVertexInfluences = most;
    return D3D_OK;
}

HRESULT SkinMeshObject::GetMaxFaceInfluences(DWORD* maxFaceInfluences)
{
    if (!maxFaceInfluences)
        return D3DERR_INVALIDCALL;
    HRESULT hr = BuildPoseCache();
    if (FAILED(hr))
        return hr;
    BYTE* indices = nullptr;
    hr = m_mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
    if (FAILED(hr))
        return hr;
    // Index width follows D3DXMESH_32BIT.
    const bool wide = (m_mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    const DWORD faceCount = m_mesh->GetNumFaces();
    const DWORD vertexCount = m_mesh->GetNumVertices();
    DWORD most = 0;
    std::vector<DWORD> bones;
    for (DWORD f = 0; f < faceCount; ++f) {
        bones.clear();
        for (DWORD c = 0; c < 3; ++c) {
            const DWORD v = ReadLockedIndex(indices, wide, static_cast<size_t>(f) * 3 + c);
            // Out-of-range indices are skipped so that m_vertexStart is never read past its end.
            if (v >= vertexCount)
                continue;
            for (DWORD k = m_vertexStart[v]; k < m_vertexStart[v + 1]; ++k) {
                // Counts distinct bones across the three corners. Corners influenced by {0,1}, {1}
                // and {2} give 3.
                if (std::find(bones.begin(), bones.end(), m_influences[k].bone) == bones.end())
                    bones.push_back(m_influences[k].bone);
            }
        }
        most = std::max(most, static_cast<DWORD>(bones.size()));
    }
    m_mesh->UnlockIndexBuffer();
    *maxFaceInfluences = most;
    return D3D_OK;
}

// Clears whichever outputs are given and reports E_NOTIMPL; the unnamed arguments are not read.
HRESULT SkinMeshObject::ConvertToBlendedMesh(DWORD, const DWORD*, DWORD*, DWORD* numBoneCombinations,
                                             LPD3DXBUFFER* boneCombinationTable, DWORD*, LPD3DXBUFFER* vertexRemap,
                                             LPD3DXMESH* mesh)
{
    if (numBoneCombinations)
        *numBoneCombinations = 0;
    if (boneCombinationTable)
        *boneCombinationTable = nullptr;
    if (vertexRemap)
        *vertexRemap = nullptr;
    if (mesh)
        *mesh = nullptr;
    return E_NOTIMPL;
}

HRESULT SkinMeshObject::ConvertToIndexedBlendedMesh(DWORD, const DWORD*, DWORD, DWORD*, DWORD* numBoneCombinations,
                                                    LPD3DXBUFFER* boneCombinationTable, DWORD*,
                                                    LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh)
{
    // The palette size and the other unnamed arguments are not passed on.
    return ConvertToBlendedMesh(0, nullptr, nullptr, numBoneCombinations, boneCombinationTable, nullptr, vertexRemap,
                                mesh);
}

HRESULT SkinMeshObject::GenerateSkinnedMesh(DWORD options, float, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                            DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh)
{
    if (vertexRemap)
        *vertexRemap = nullptr;
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    IDirect3DDevice8* device = nullptr;
    HRESULT hr = m_mesh->GetDevice(&device);
    if (FAILED(hr))
        return hr;
    ID3DXMesh* clone = nullptr;
    hr = m_mesh->CloneMeshFVF(options, m_mesh->GetFVF(), device, &clone);
    // GetDevice handed out a reference, which is released once the clone exists, whatever the
    // clone's result.
    device->Release();
    if (FAILED(hr))
        return hr;
    // A stable sort by attribute moves faces only; vertices keep their order.
    hr = clone->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    *mesh = clone;
    return D3D_OK;
}

namespace {

// Rows 0-2 (linear part) and row 3 (translation) of an affine matrix.
struct Affine {
    float m[4][3];
};

// Adds w times rows 0-3, columns 0-2, of `in`. Column 3 never takes part.
inline void Accumulate(Affine& out, const D3DXMATRIX& in, float w)
{
    for (int r = 0; r < 4; ++r) {
        out.m[r][0] += in.m[r][0] * w;
        out.m[r][1] += in.m[r][1] * w;
        out.m[r][2] += in.m[r][2] * w;
    }
}

// Starts a blend from its first influence, so the blend needs no separate zeroing.
inline void Load(Affine& out, const D3DXMATRIX& in, float w)
{
    for (int r = 0; r < 4; ++r) {
        out.m[r][0] = in.m[r][0] * w;
        out.m[r][1] = in.m[r][1] * w;
        out.m[r][2] = in.m[r][2] * w;
    }
}

} // namespace

// The target needs the original's vertex count and a valid format. Null boneTransforms is accepted
// only with no bones, and then every vertex has zero influences.
HRESULT SkinMeshObject::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms,
                                          const D3DXMATRIX* boneInvTransposeTransforms, LPD3DXMESH mesh)
{
    if (!mesh || (!boneTransforms && !m_bones.empty()))
        return D3DERR_INVALIDCALL;
    const DWORD vertexCount = m_mesh->GetNumVertices();
    if (mesh->GetNumVertices() != vertexCount)
        return D3DERR_INVALIDCALL;
    const FvfLayout target(mesh->GetFVF());
    if (!target.Valid())
        return D3DERR_INVALIDCALL;
    HRESULT hr = BuildPoseCache();
    if (FAILED(hr))
        return hr;

    BYTE* data = nullptr;
    // When the target is the original, the lock goes through this object. The write then marks the
    // cache stale, so the next BuildPoseCache reads back the positions written here.
    hr = mesh == m_mesh ? LockVertexBuffer(0, &data) : mesh->LockVertexBuffer(0, &data);
    if (FAILED(hr))
        return hr;
    // Normals are written only when the cached bind pose has them and the target has a normal
    // slot.
    const bool normals = m_bindHasNormals && target.normal >= 0;
    // Without inverse-transposes, normals are blended from the bone matrices themselves.
    const D3DXMATRIX* normalTransforms = boneInvTransposeTransforms ? boneInvTransposeTransforms : boneTransforms;
    const size_t stride = target.stride;
    const float* bind = m_bindPose.data();
    const DWORD* start = m_vertexStart.data();
    const Influence* influences = m_influences.data();

    // Neighbouring vertices mostly hang on the same bones with the same
    // weights: their blend is made once. A single bone of weight 1 is its
    // matrix as it stands (x * 1 is x). Either way the numbers are those of
    // the blend made afresh.
    Affine blend{};
    DWORD blendFirst = 0;
    DWORD blendCount = 0;  // none made yet
    const auto sameInfluences = [&](DWORD first, DWORD count) {
        if (count != blendCount)
            return false;
        for (DWORD k = 0; k < count; ++k) {
            if (influences[first + k].bone != influences[blendFirst + k].bone ||
                !(influences[first + k].weight == influences[blendFirst + k].weight))
                return false;
        }
        return true;
    };
    for (DWORD v = 0; v < vertexCount; ++v, data += stride, bind += 6) {
        const DWORD first = start[v];
        const DWORD count = start[v + 1] - first;
        float p[3] = {0.0f, 0.0f, 0.0f};
        float n[3] = {0.0f, 0.0f, 0.0f};
        // The single-bone shortcut is taken only when normals use the same matrices; otherwise the
        // normal would need a second matrix. It leaves the cached blend untouched.
        if (count == 1 && influences[first].weight == 1.0f && normalTransforms == boneTransforms) {
            const D3DXMATRIX& m = boneTransforms[influences[first].bone];
            const float x = bind[0], y = bind[1], z = bind[2];
            for (int c = 0; c < 3; ++c)
                p[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
            if (normals) {
                const float nx = bind[3], ny = bind[4], nz = bind[5];
                for (int c = 0; c < 3; ++c)
                    n[c] = nx * m.m[0][c] + ny * m.m[1][c] + nz * m.m[2][c];
            }
        } else if (count != 0) {
            // Compares only with the last blend made, and weights must match exactly. Vertices 4
            // and 5 that both have bones {1,3} with weights {0.5,0.5} build the blend once.
            if (!sameInfluences(first, count)) {
                Load(blend, boneTransforms[influences[first].bone], influences[first].weight);
                for (DWORD k = 1; k < count; ++k)
                    Accumulate(blend, boneTransforms[influences[first + k].bone], influences[first + k].weight);
                blendFirst = first;
                blendCount = count;
            }
            const float x = bind[0], y = bind[1], z = bind[2];
            for (int c = 0; c < 3; ++c)
                p[c] = x * blend.m[0][c] + y * blend.m[1][c] + z * blend.m[2][c] + blend.m[3][c];
            if (normals) {
                // With separate inverse-transposes, the normal blend is rebuilt for every vertex
                // and never cached.
                Affine normalBlend = blend;
                if (normalTransforms != boneTransforms) {
                    Load(normalBlend, normalTransforms[influences[first].bone], influences[first].weight);
                    for (DWORD k = 1; k < count; ++k)
                        Accumulate(normalBlend, normalTransforms[influences[first + k].bone],
                                   influences[first + k].weight);
                }
                const float nx = bind[3], ny = bind[4], nz = bind[5];
                for (int c = 0; c < 3; ++c)
                    n[c] = nx * normalBlend.m[0][c] + ny * normalBlend.m[1][c] + nz * normalBlend.m[2][c];
            }
        }
        // A vertex with no influences is written as a zero position, and a zero normal when
        // normals are written.
        std::memcpy(data, p, 12);
        if (normals)
            std::memcpy(data + target.normal, n, 12);
    }
    // The unlock goes through the same object that took the lock.
    if (mesh == m_mesh)
        m_mesh->UnlockVertexBuffer();
    else
        mesh->UnlockVertexBuffer();
    return D3D_OK;
}
