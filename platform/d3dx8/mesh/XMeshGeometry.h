// Mesh objects of a .x file turned into triangles, vertices and materials,
// ready to become a D3DX mesh. Shared by D3DXLoadMeshFromX and the skin-mesh
// loader.
//
// - Polygons are fanned into triangles (0, k, k + 1); faces of fewer than
//   three corners give none.
// - A vertex used with different normal indices is split; each vertex
//   remembers the file vertex it came from (sourceVertex, offset by the
//   file vertices of the meshes appended before it) and its point
//   representative: the output vertex of the file vertex, or of the vertex
//   a VertexDuplicationIndices table names as its original.
// - Adjacency follows the point representatives: faces meet where they share
//   file vertices (or duplicates of one), not merely positions.
// - Every count is checked against the data present; a vertex, normal or
//   material index out of range fails with D3DXERR_INVALIDDATA. Vertex-colour
//   entries for vertices that do not exist are ignored; missing texture
//   coordinates are zero.
#pragma once

#include "platform/d3dx8/d3dx8mesh.h"

#include <string>
#include <vector>

class XObject;

struct XMeshVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DCOLOR colour = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};

struct XMeshMaterial {
    D3DMATERIAL8 material{};
    bool hasTexture = false;
    std::string textureFilename; // as written in the file
};

struct XMeshGeometry {
    std::vector<XMeshVertex> vertices;
    std::vector<DWORD> sourceVertex; // per vertex
    std::vector<DWORD> pointReps;    // per vertex
    std::vector<DWORD> indices;      // three per triangle
    std::vector<DWORD> attributes;   // per triangle; kNoMaterial until resolved
    std::vector<XMeshMaterial> materials;
    DWORD fileVertexCount = 0;       // file vertices of every mesh appended
    bool hasNormals = false;
    bool hasColours = false;
    bool hasTexCoords = false;

    static constexpr DWORD kNoMaterial = 0xFFFFFFFFu;

    // XYZ plus NORMAL, DIFFUSE and TEX1 for what any appended mesh had.
    DWORD Fvf() const;
};

// Appends one Mesh data object, its positions turned by `transform` and its
// normals by the inverse transpose (null: as in the file). On failure `out`
// may hold part of the mesh.
HRESULT AppendXMesh(const XObject& mesh, const D3DXMATRIX* transform, XMeshGeometry& out);

// Appends every mesh of a file's top-level objects: meshes at the top level,
// in frames (each turned by the frame transforms above it) and meshes that
// frames reference, in file order.
HRESULT AppendXFileMeshes(const std::vector<const XObject*>& topLevel, XMeshGeometry& out);

// The mesh and the other outputs of D3DXLoadMeshFromX (adjacency from the
// point representatives). Triangles of meshes
// without materials get a default white material when other meshes have
// materials, attribute 0 when none has.
HRESULT CreateMeshFromXGeometry(XMeshGeometry& geometry, DWORD options, IDirect3DDevice8* device,
                                LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* materialCount,
                                LPD3DXMESH* mesh);
