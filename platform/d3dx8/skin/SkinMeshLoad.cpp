// D3DXCreateSkinMeshFVF, D3DXCreateSkinMeshFromMesh and D3DXLoadSkinMeshFromXof.
#include "platform/d3dx8/d3dx8skin.h"

#include "platform/d3dx8/mesh/XMeshGeometry.h"
#include "platform/d3dx8/skin/SkinMeshObject.h"
#include "platform/xfile/XFileDocument.h"
#include "platform/xfile/XObject.h"
#include "platform/xfile/xtemplates.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

// Create takes its own reference to the new mesh, so the local reference is released whether
// Create succeeds or fails; on failure that leaves nothing behind.
HRESULT D3DXCreateSkinMeshFVF(DWORD numFaces, DWORD numVertices, DWORD numBones, DWORD options, DWORD fvf,
                              IDirect3DDevice8* device, LPD3DXSKINMESH* skinMesh)
{
    if (!skinMesh)
        return D3DERR_INVALIDCALL;
    *skinMesh = nullptr;
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(numFaces, numVertices, options, fvf, device, &mesh);
    if (FAILED(hr))
        return hr;
    SkinMeshObject* object = nullptr;
    hr = SkinMeshObject::Create(mesh, numBones, &object);
    mesh->Release();
    if (FAILED(hr))
        return hr;
    *skinMesh = object;
    return D3D_OK;
}

// The caller keeps its reference to `mesh` and the skin mesh adds its own; a null mesh is rejected
// by Create with D3DERR_INVALIDCALL.
HRESULT D3DXCreateSkinMeshFromMesh(LPD3DXMESH mesh, DWORD numBones, LPD3DXSKINMESH* skinMesh)
{
    if (!skinMesh)
        return D3DERR_INVALIDCALL;
    *skinMesh = nullptr;
    SkinMeshObject* object = nullptr;
    HRESULT hr = SkinMeshObject::Create(mesh, numBones, &object);
    if (FAILED(hr))
        return hr;
    *skinMesh = object;
    return D3D_OK;
}

namespace {

// The template is matched by GUID or by a case-insensitive name.
bool IsSkinWeights(const XObject& object)
{
    return object.type && (object.type->guid == DXFILEOBJ_SkinWeights || EqualsNoCase(object.type->name, "SkinWeights"));
}

// A bone as read, with its influences already moved onto output vertices: a file vertex split into
// two mesh vertices gives two entries with the same weight.
struct BoneRead {
    std::string name;
    std::vector<DWORD> vertices; // mesh vertices, after the split by normals
    std::vector<float> weights;
    D3DXMATRIX offset;
};

// One SkinWeights object: its file vertices mapped onto the mesh vertices made from them.
HRESULT ReadSkinWeights(const XObject& object, const std::vector<DWORD>& sourceStart,
                        const std::vector<DWORD>& sourceVertices, BoneRead& out)
{
    // Layout read here: a name string, a count, count DWORD indices, count float weights, then 16
    // floats of offset matrix. Has is asked for count entries of 8 bytes (one index plus one
    // weight) before either vector is sized by count.
    XDataReader reader(object.data.data(), object.data.size());
    const char* name = nullptr;
    DWORD count = 0;
    if (!reader.ReadString(name) || !reader.ReadDword(count) || !reader.Has(count, 2 * sizeof(DWORD)))
        return D3DXERR_INVALIDDATA;
    out.name = name ? name : "";
    std::vector<DWORD> fileVertices(count);
    std::vector<float> weights(count);
    for (DWORD i = 0; i < count; ++i) {
        reader.ReadDword(fileVertices[i]);
        // sourceStart has one entry per file vertex plus one, so size() - 1 is the file vertex
        // count. With 4 file vertices, index 4 is rejected.
        if (fileVertices[i] >= sourceStart.size() - 1)
            return D3DXERR_INVALIDDATA;
    }
    if (count && !reader.ReadFloats(weights.data(), count))
        return D3DXERR_INVALIDDATA;
    if (!reader.ReadFloats(&out.offset.m[0][0], 16))
        return D3DXERR_INVALIDDATA;
    // Each file vertex expands to every mesh vertex in sourceStart[v]..sourceStart[v + 1]. If file
    // vertex 2 became mesh vertices 5 and 9, one entry gives (5, w) and (9, w).
    for (DWORD i = 0; i < count; ++i) {
        const DWORD v = fileVertices[i];
        for (DWORD k = sourceStart[v]; k < sourceStart[v + 1]; ++k) {
            out.vertices.push_back(sourceVertices[k]);
            out.weights.push_back(weights[i]);
        }
    }
    return D3D_OK;
}

HRESULT ReadBones(const XObject& mesh, const XMeshGeometry& geometry, std::vector<BoneRead>& bones)
{
    // Mesh vertices grouped by the file vertex they came from.
    const DWORD fileCount = geometry.fileVertexCount;
    // Counting sort: entry s + 1 first counts the mesh vertices from file vertex s, and the prefix
    // sums then turn it into each group's start. With sourceVertex {0,1,0,2} and 3 file vertices,
    // the counts [0,2,1,1] become [0,2,3,4] and sourceVertices becomes {0,2,1,3}.
    std::vector<DWORD> sourceStart(static_cast<size_t>(fileCount) + 1, 0);
    for (DWORD source : geometry.sourceVertex) {
        // A source index at or past fileCount would increment an entry outside sourceStart.
        if (source >= fileCount)
            return D3DXERR_INVALIDDATA;
        ++sourceStart[source + 1];
    }
    for (DWORD v = 0; v < fileCount; ++v)
        sourceStart[v + 1] += sourceStart[v];
    std::vector<DWORD> sourceVertices(geometry.sourceVertex.size());
    // fill holds the next free slot of each group. Walking v upward keeps each group in rising
    // mesh-vertex order.
    std::vector<DWORD> fill(sourceStart.begin(), sourceStart.end() - 1);
    for (DWORD v = 0; v < geometry.sourceVertex.size(); ++v)
        sourceVertices[fill[geometry.sourceVertex[v]]++] = v;

    // SkinWeights may be direct children or references. Each one becomes one bone in child order,
    // so a bone's index is its position in `bones`.
    for (const XChild& child : mesh.children) {
        const XObject* object = child.IsReference() ? child.target : child.object.get();
        if (!object || !IsSkinWeights(*object))
            continue;
        BoneRead bone;
        HRESULT hr = ReadSkinWeights(*object, sourceStart, sourceVertices, bone);
        if (FAILED(hr))
            return hr;
        bones.push_back(std::move(bone));
    }
    return D3D_OK;
}

// The names buffer begins with one char* per bone, followed by the NUL-terminated names; each
// pointer points into the same buffer. The offsets buffer holds one matrix per bone, in the same
// order.
HRESULT MakeBoneBuffers(const std::vector<BoneRead>& bones, LPD3DXBUFFER* names, LPD3DXBUFFER* offsets)
{
    size_t bytes = bones.size() * sizeof(char*);
    for (const BoneRead& bone : bones)
        bytes += bone.name.size() + 1;
    // D3DXCreateBuffer takes a DWORD size, so larger totals are reported as out of memory.
    if (bytes > 0xFFFFFFFFu || bones.size() * sizeof(D3DXMATRIX) > 0xFFFFFFFFu)
        return E_OUTOFMEMORY;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), names);
    if (FAILED(hr))
        return hr;
    hr = D3DXCreateBuffer(static_cast<DWORD>(bones.size() * sizeof(D3DXMATRIX)), offsets);
    if (FAILED(hr)) {
        SAFE_RELEASE(*names);
        return hr;
    }
    BYTE* base = static_cast<BYTE*>((*names)->GetBufferPointer());
    char* text = reinterpret_cast<char*>(base + bones.size() * sizeof(char*));
    D3DXMATRIX* matrices = static_cast<D3DXMATRIX*>((*offsets)->GetBufferPointer());
    for (size_t i = 0; i < bones.size(); ++i) {
        std::memcpy(text, bones[i].name.c_str(), bones[i].name.size() + 1);
        // The pointer's bytes are copied into slot i, so the buffer never has to be typed or
        // aligned as an array of pointers.
        std::memcpy(base + i * sizeof(char*), &text, sizeof(char*));
        text += bones[i].name.size() + 1;
        matrices[i] = bones[i].offset;
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXLoadSkinMeshFromXof(IDirectXFileData* meshData, DWORD options, IDirect3DDevice8* device,
                                LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* materialCount,
                                LPD3DXBUFFER* boneNames, LPD3DXBUFFER* boneTransforms, LPD3DXSKINMESH* skinMesh)
{
    if (adjacency)
        *adjacency = nullptr;
    if (materials)
        *materials = nullptr;
    if (materialCount)
        *materialCount = 0;
    if (boneNames)
        *boneNames = nullptr;
    if (boneTransforms)
        *boneTransforms = nullptr;
    if (!skinMesh || !meshData || !device)
        return D3DERR_INVALIDCALL;
    *skinMesh = nullptr;
    // Only a Mesh data object is accepted, matched by GUID or by name. The geometry is appended
    // untransformed.
    const XObject* object = XObjectFromData(meshData);
    if (!object || !object->type ||
        !(object->type->guid == TID_D3DRMMesh || EqualsNoCase(object->type->name, "Mesh")))
        return D3DERR_INVALIDCALL;

    // Results stay in locals and reach the out-parameters only after every step has succeeded; on
    // failure each one made so far is released.
    LPD3DXBUFFER adjacencyBuffer = nullptr;
    LPD3DXBUFFER materialBuffer = nullptr;
    LPD3DXBUFFER namesBuffer = nullptr;
    LPD3DXBUFFER offsetsBuffer = nullptr;
    ID3DXMesh* mesh = nullptr;
    SkinMeshObject* skin = nullptr;
    DWORD count = 0;
    HRESULT hr = D3D_OK;
    try {
        XMeshGeometry geometry;
        hr = AppendXMesh(*object, nullptr, geometry);
        // A mesh that yields no vertices or no triangles reports D3DXERR_LOADEDMESHASNODATA rather
        // than building an empty mesh.
        if (SUCCEEDED(hr) && (geometry.vertices.empty() || geometry.attributes.empty()))
            hr = D3DXERR_LOADEDMESHASNODATA;
        std::vector<BoneRead> bones;
        if (SUCCEEDED(hr))
            hr = ReadBones(*object, geometry, bones);
        if (SUCCEEDED(hr))
            hr = CreateMeshFromXGeometry(geometry, options, device, &adjacencyBuffer, &materialBuffer, &count, &mesh);
        if (SUCCEEDED(hr))
            hr = SkinMeshObject::Create(mesh, static_cast<DWORD>(bones.size()), &skin);
        // Bone b gets the influences of the b-th SkinWeights. SetBoneInfluence fails the load if
        // any vertex index reaches the mesh's vertex count.
        for (DWORD b = 0; SUCCEEDED(hr) && b < bones.size(); ++b) {
            hr = skin->SetBoneInfluence(b, static_cast<DWORD>(bones[b].vertices.size()), bones[b].vertices.data(),
                                        bones[b].weights.data());
        }
        // Without bones, the names and offsets buffers stay null.
        if (SUCCEEDED(hr) && !bones.empty())
            hr = MakeBoneBuffers(bones, &namesBuffer, &offsetsBuffer);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // The skin mesh took its own reference to the mesh, so the local one is dropped on every path.
    SAFE_RELEASE(mesh);
    if (FAILED(hr)) {
        SAFE_RELEASE(adjacencyBuffer);
        SAFE_RELEASE(materialBuffer);
        SAFE_RELEASE(namesBuffer);
        SAFE_RELEASE(offsetsBuffer);
        SAFE_RELEASE(skin);
        return hr;
    }
    if (adjacency)
        *adjacency = adjacencyBuffer;
    else
        SAFE_RELEASE(adjacencyBuffer);
    if (materials)
        *materials = materialBuffer;
    else
        SAFE_RELEASE(materialBuffer);
    if (materialCount)
        *materialCount = count;
    if (boneNames)
        *boneNames = namesBuffer;
    else
        SAFE_RELEASE(namesBuffer);
    if (boneTransforms)
        *boneTransforms = offsetsBuffer;
    else
        SAFE_RELEASE(offsetsBuffer);
    *skinMesh = skin;
    return D3D_OK;
}
