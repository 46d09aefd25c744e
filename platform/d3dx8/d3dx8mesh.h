// D3DX meshes: ID3DXBuffer, ID3DXBaseMesh / ID3DXMesh and the helpers that
// create, measure and load them.
//
// - A mesh keeps its vertex, index and attribute buffers in memory (every
//   pool behaves as system memory: meshes survive a device reset). Locks hand
//   out pointers into them; they may be nested and never fail on a live mesh.
//   GetVertexBuffer/GetIndexBuffer are not available (D3DERR_INVALIDCALL).
// - Indices are 16-bit unless the options hold D3DXMESH_32BIT; a 16-bit mesh
//   has at most 65535 vertices. A face is three indices.
// - DrawSubset(id) draws exactly the faces whose attribute is id through the
//   mesh's device: the attribute table's range for id (found at once), else
//   the faces found by scanning. A run of faces is drawn from copies of the
//   vertices and indices in device buffers (managed pool; system memory for
//   the SYSTEMMEM options), made again at the first draw after a write:
//   SetVertexShader(FVF), SetStreamSource, SetIndices (left set, as D3DX
//   does) and DrawIndexedPrimitive over the range's vertices. Faces of one id
//   scattered through a mesh without table go through DrawIndexedPrimitiveUP.
// - OptimizeInplace/Optimize: D3DXMESHOPT_ATTRSORT sorts the faces by
//   attribute (stable) and builds the attribute table; D3DXMESHOPT_COMPACT
//   drops vertices no face uses, keeping the order of the others. Nothing else
//   moves: well-formed input stays as it was apart from the sort. Vertices are
//   never split. Other optimisation flags are accepted and change nothing.
//   The attribute table is kept until the attribute buffer is locked for
//   writing.
// - GenerateAdjacency(epsilon): three entries per face, the face across each
//   edge (0xFFFFFFFF: none); edges meet where their end points coincide
//   within epsilon on every axis (0: exactly), whatever the vertex indices.
// - Vertex declarations are D3D8 token arrays as D3DXDeclaratorFromFVF makes
//   them; CloneMesh accepts the declarations that map back to an FVF code.
//   Clones copy the components both formats have and zero the new ones.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8err.h"
#include "platform/d3dx8/d3dx8math.h"

// ---- Options of meshes ----
#define D3DXMESH_32BIT 0x001u
#define D3DXMESH_DONOTCLIP 0x002u
#define D3DXMESH_POINTS 0x004u
#define D3DXMESH_RTPATCHES 0x008u
#define D3DXMESH_NPATCHES 0x4000u
#define D3DXMESH_VB_SYSTEMMEM 0x010u
#define D3DXMESH_VB_MANAGED 0x020u
#define D3DXMESH_VB_WRITEONLY 0x040u
#define D3DXMESH_VB_DYNAMIC 0x080u
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000u
#define D3DXMESH_IB_SYSTEMMEM 0x100u
#define D3DXMESH_IB_MANAGED 0x200u
#define D3DXMESH_IB_WRITEONLY 0x400u
#define D3DXMESH_IB_DYNAMIC 0x800u
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000u
#define D3DXMESH_VB_SHARE 0x1000u
#define D3DXMESH_USEHWONLY 0x2000u
#define D3DXMESH_SYSTEMMEM 0x110u
#define D3DXMESH_MANAGED 0x220u
#define D3DXMESH_WRITEONLY 0x440u
#define D3DXMESH_DYNAMIC 0x880u
#define D3DXMESH_SOFTWAREPROCESSING 0x18000u

// ---- Optimisation flags ----
#define D3DXMESHOPT_COMPACT 0x01000000u
#define D3DXMESHOPT_ATTRSORT 0x02000000u
#define D3DXMESHOPT_VERTEXCACHE 0x04000000u
#define D3DXMESHOPT_STRIPREORDER 0x08000000u
#define D3DXMESHOPT_IGNOREVERTS 0x10000000u
#define D3DXMESHOPT_SHAREVB 0x00001000u

// ---- D3D8 vertex declarations ----
constexpr DWORD MAX_FVF_DECL_SIZE = 20;

#define D3DVSD_TOKEN_NOP 0u
#define D3DVSD_TOKEN_STREAM 1u
#define D3DVSD_TOKEN_STREAMDATA 2u
#define D3DVSD_TOKEN_END 7u
#define D3DVSD_TOKENTYPESHIFT 29
#define D3DVSD_STREAM(stream) ((D3DVSD_TOKEN_STREAM << D3DVSD_TOKENTYPESHIFT) | static_cast<DWORD>(stream))
#define D3DVSD_REG(reg, type) \
    ((D3DVSD_TOKEN_STREAMDATA << D3DVSD_TOKENTYPESHIFT) | (static_cast<DWORD>(type) << 16) | static_cast<DWORD>(reg))
#define D3DVSD_END() 0xFFFFFFFFu

#define D3DVSDT_FLOAT1 0x00u
#define D3DVSDT_FLOAT2 0x01u
#define D3DVSDT_FLOAT3 0x02u
#define D3DVSDT_FLOAT4 0x03u
#define D3DVSDT_D3DCOLOR 0x04u
#define D3DVSDT_UBYTE4 0x05u
#define D3DVSDT_SHORT2 0x06u
#define D3DVSDT_SHORT4 0x07u

#define D3DVSDE_POSITION 0u
#define D3DVSDE_BLENDWEIGHT 1u
#define D3DVSDE_BLENDINDICES 2u
#define D3DVSDE_NORMAL 3u
#define D3DVSDE_PSIZE 4u
#define D3DVSDE_DIFFUSE 5u
#define D3DVSDE_SPECULAR 6u
#define D3DVSDE_TEXCOORD0 7u
#define D3DVSDE_POSITION2 15u
#define D3DVSDE_NORMAL2 16u

// ---- Records ----
struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};
using LPD3DXATTRIBUTERANGE = D3DXATTRIBUTERANGE*;

struct D3DXMATERIAL {
    D3DMATERIAL8 MatD3D;
    LPSTR pTextureFilename; // as the file names it; null when it names none
};
using LPD3DXMATERIAL = D3DXMATERIAL*;

// ---- Interfaces ----
struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

struct ID3DXMesh;
using LPD3DXMESH = ID3DXMesh*;

struct ID3DXBaseMesh : IUnknown {
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, LPD3DXMESH* cloneMesh) = 0;
    virtual HRESULT CloneMesh(DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                              LPD3DXMESH* cloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // attribTable null: *attribTableSize receives the entry count. Otherwise
    // at most *attribTableSize entries are copied.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) = 0;
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
    virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
};
using LPD3DXBASEMESH = ID3DXBaseMesh*;

struct ID3DXMesh : ID3DXBaseMesh {
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // adjacencyIn may be null (then computed with epsilon 0). faceRemap gets,
    // per new face, the old face; the vertex remap buffer, per new vertex, the
    // old vertex.
    virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                             LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) = 0;
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    LPD3DXBUFFER* vertexRemap) = 0;
};

// ---- Functions ----
HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);

// Fails with D3DERR_INVALIDCALL for no faces, no vertices, no device, a
// format without a position or more than 65535 vertices with 16-bit indices;
// E_OUTOFMEMORY when the buffers cannot be had. Buffers start zeroed.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          LPD3DXMESH* mesh);
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const DWORD* declaration,
                       IDirect3DDevice8* device, LPD3DXMESH* mesh);

// Box of width (x) x height (y) x depth (z) centred on the origin: 24
// vertices (XYZ | NORMAL, outward face normals), 12 faces wound clockwise
// seen from outside, attribute 0 with its table. adjacency may be null.
HRESULT D3DXCreateBox(IDirect3DDevice8* device, float width, float height, float depth, LPD3DXMESH* mesh,
                      LPD3DXBUFFER* adjacency);

// Vertex normals: each the normalised sum of the unit normals of the faces
// that use the vertex. The mesh's format must have normals. The adjacency is
// not needed and not looked at.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH mesh, const DWORD* adjacency);

// Bounds of numVertices positions at the stride of fvf.
HRESULT D3DXComputeBoundingBox(const void* pointsFVF, DWORD numVertices, DWORD fvf, D3DXVECTOR3* min,
                               D3DXVECTOR3* max);

// Bytes per vertex of an FVF code.
UINT D3DXGetFVFVertexSize(DWORD fvf);

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, DWORD declaration[MAX_FVF_DECL_SIZE]);
HRESULT D3DXFVFFromDeclarator(const DWORD* declaration, DWORD* fvf);

// Loads every mesh of a .x file (a game path) into one mesh: each mesh turned
// by the frame transforms above it, polygons fanned into triangles, a vertex
// split where its faces give it different normals, attribute = index of the
// face's material; adjacency where faces share file vertices (or vertices a
// VertexDuplicationIndices table names as duplicates). Format: XYZ, plus NORMAL, DIFFUSE and TEX1 when any mesh of
// the file has normals, vertex colours or texture coordinates. adjacency,
// materials (D3DXMATERIAL records; names live in the same buffer) and
// materialCount may be null. A file without materials gives materialCount 0
// and a null materials buffer.
// Fails cleanly on an unreadable or damaged file, a face or material index out
// of range (D3DXERR_INVALIDDATA), a file without faces
// (D3DXERR_LOADEDMESHASNODATA) and more than 65535 vertices without
// D3DXMESH_32BIT.
HRESULT D3DXLoadMeshFromX(LPCSTR filename, DWORD options, IDirect3DDevice8* device, LPD3DXBUFFER* adjacency,
                          LPD3DXBUFFER* materials, DWORD* materialCount, LPD3DXMESH* mesh);
