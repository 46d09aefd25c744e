// D3DX skin meshes: a mesh in its bind pose with per-bone vertex weights,
// skinned on the processor.
//
// - The skin mesh keeps its original mesh (GetOriginalMesh) and, per bone,
//   the influenced vertices with their weights, in bone order.
// - GenerateSkinnedMesh gives a copy of the original in the bind pose, in the
//   requested options, its faces sorted by attribute (stable) with the
//   attribute table built; vertices keep their order.
// - UpdateSkinnedMesh poses such a copy: each vertex's position (and normal,
//   when both meshes have normals) becomes the weighted sum of the original
//   transformed by the matrices of its bones (normals by the inverse
//   transposes when given, else by the same matrices, not renormalised). A
//   vertex no bone influences ends at the origin with a zero normal. Every
//   other component of the target stays as it is.
// - ConvertToBlendedMesh and ConvertToIndexedBlendedMesh answer E_NOTIMPL:
//   only software skinning runs on this platform.
// - Locking the vertex buffer for writing is how callers move the bind pose;
//   the next UpdateSkinnedMesh reads it anew.
#pragma once

#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/xfile/dxfile.h"

// One group of faces drawn with one set of bones.
struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD* BoneId; // one per influence slot; 0xFFFFFFFF for an empty slot
};
using LPD3DXBONECOMBINATION = D3DXBONECOMBINATION*;

struct ID3DXSkinMesh;
using LPD3DXSKINMESH = ID3DXSkinMesh*;

struct ID3DXSkinMesh : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    virtual DWORD GetNumBones() = 0;
    // Adds a reference to the original mesh.
    virtual HRESULT GetOriginalMesh(LPD3DXMESH* mesh) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetOptions() = 0;
    // Replaces the bone's influences; vertex indices must lie below the vertex count.
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
    // Most bones influencing one vertex.
    virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
    // Most distinct bones influencing the three vertices of one face.
    virtual HRESULT GetMaxFaceInfluences(DWORD* maxFaceInfluences) = 0;
    virtual HRESULT ConvertToBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                         DWORD* numBoneCombinations, LPD3DXBUFFER* boneCombinationTable,
                                         DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) = 0;
    virtual HRESULT ConvertToIndexedBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD paletteSize,
                                                DWORD* adjacencyOut, DWORD* numBoneCombinations,
                                                LPD3DXBUFFER* boneCombinationTable, DWORD* faceRemap,
                                                LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) = 0;
    // minWeight is accepted and not used. adjacencyOut (copied from adjacencyIn,
    // or computed), faceRemap and vertexRemap may be null.
    virtual HRESULT GenerateSkinnedMesh(DWORD options, float minWeight, const DWORD* adjacencyIn,
                                        DWORD* adjacencyOut, DWORD* faceRemap, LPD3DXBUFFER* vertexRemap,
                                        LPD3DXMESH* mesh) = 0;
    // boneTransforms: one matrix per bone. mesh: a mesh with as many vertices
    // as the skin mesh and a position at the start of every vertex.
    virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                                      LPD3DXMESH mesh) = 0;
};

// An empty skin mesh (zeroed buffers, bones without influences).
HRESULT D3DXCreateSkinMeshFVF(DWORD numFaces, DWORD numVertices, DWORD numBones, DWORD options, DWORD fvf,
                              IDirect3DDevice8* device, LPD3DXSKINMESH* skinMesh);
// A skin mesh around an existing mesh (it takes a reference).
HRESULT D3DXCreateSkinMeshFromMesh(LPD3DXMESH mesh, DWORD numBones, LPD3DXSKINMESH* skinMesh);

// Reads one Mesh data object of a .x file: vertices, polygons (fanned into
// triangles), normals with their own indices (a vertex used with several
// normals is split and its copies keep its weights), texture coordinates,
// vertex colours, the material list (materials inline or referenced, with
// their texture file names; attribute = material index), XSkinMeshHeader and
// SkinWeights (bones in SkinWeights order). A mesh without SkinWeights still
// gives a skin mesh, with no bones; its bone names and offsets are then null.
// Outputs: adjacency (three entries per face, 0xFFFFFFFF: no neighbour),
// materials (D3DXMATERIAL records, names in the same buffer; null and a count
// of 0 without a material list), bone names (one char* per bone, strings in
// the same buffer), bone offsets (one D3DXMATRIX per bone).
// Fails with D3DXERR_LOADEDMESHASNODATA for a mesh without vertices or faces,
// D3DXERR_INVALIDDATA for counts or indices the data does not hold, and
// D3DERR_INVALIDCALL for an object that is not a Mesh of this platform's reader.
HRESULT D3DXLoadSkinMeshFromXof(IDirectXFileData* meshData, DWORD options, IDirect3DDevice8* device,
                                LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* materialCount,
                                LPD3DXBUFFER* boneNames, LPD3DXBUFFER* boneTransforms, LPD3DXSKINMESH* skinMesh);
