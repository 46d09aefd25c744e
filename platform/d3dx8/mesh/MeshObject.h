// The ID3DXMesh behind every D3DX mesh call: vertex, index and attribute
// buffers in memory, an attribute table, a reference on its device, and
// copies of the vertices and indices in device buffers for drawing.
// Platform code that builds meshes (the .x loaders, the skin mesh) may fill
// the buffers directly through the accessors.
#pragma once

#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/mesh/FvfLayout.h"

#include <cstdint>
#include <cstring>
#include <vector>

class MeshObject final : public RefCounted<ID3DXMesh> {
public:
    // The checks and results of D3DXCreateMeshFVF.
    static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          MeshObject** mesh);

    // ID3DXBaseMesh
    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return m_numFaces; }
    DWORD GetNumVertices() override { return m_numVertices; }
    DWORD GetFVF() override { return m_layout.fvf; }
    HRESULT GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) override;
    DWORD GetOptions() override { return m_options; }
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, LPD3DXMESH* cloneMesh) override;
    HRESULT CloneMesh(DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                      LPD3DXMESH* cloneMesh) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) override;
    HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override;
    HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override;
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;

    // ID3DXMesh
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            LPD3DXBUFFER* vertexRemap) override;

    // Direct access for platform code.
    const FvfLayout& Layout() const { return m_layout; }
    bool Has32BitIndices() const { return (m_options & D3DXMESH_32BIT) != 0; }
    // Writers through Vertices() and SetIndex() must be done before the next
    // DrawSubset.
    BYTE* Vertices()
    {
        ++m_vertexVersion;
        return m_vertices.data();
    }
    DWORD* Attributes() { return m_attributes.data(); }
    DWORD Index(size_t i) const
    {
        return Has32BitIndices() ? m_indices32[i] : m_indices16[i];
    }
    void SetIndex(size_t i, DWORD value)
    {
        ++m_indexVersion;
        if (Has32BitIndices())
            m_indices32[i] = value;
        else
            m_indices16[i] = static_cast<WORD>(value);
    }
    D3DXVECTOR3 Position(DWORD vertex) const;
    // Replaces the attribute table (faces must already be sorted that way).
    void SetAttributeTable(std::vector<D3DXATTRIBUTERANGE> table)
    {
        m_table = std::move(table);
        IndexAttributeTable();
    }
    // Sorted attribute table built from the attribute buffer; false (and no
    // table) when the faces are not grouped by rising attribute.
    bool BuildAttributeTable();

private:
    MeshObject(DWORD options, const FvfLayout& layout, IDirect3DDevice8* device);
    ~MeshObject() override;

    HRESULT Allocate(DWORD numFaces, DWORD numVertices);
    // The table entry of each attribute id, for DrawSubset.
    void IndexAttributeTable();
    const D3DXATTRIBUTERANGE* FindRange(DWORD attribId) const;
    // The device's vertex and index buffers brought up to the mesh's data.
    HRESULT SyncDeviceBuffers();
    void ReleaseDeviceBuffers();
    // Lowest-numbered vertex at the same position (within epsilon) for each vertex.
    std::vector<DWORD> PointReps(float epsilon) const;
    void AdjacencyFromReps(const DWORD* reps, DWORD* adjacency) const;

    IDirect3DDevice8* m_device;
    DWORD m_options;
    FvfLayout m_layout;
    DWORD m_numFaces = 0;
    DWORD m_numVertices = 0;
    std::vector<BYTE> m_vertices;
    std::vector<WORD> m_indices16;  // used without D3DXMESH_32BIT
    std::vector<DWORD> m_indices32; // used with D3DXMESH_32BIT
    std::vector<DWORD> m_attributes;
    std::vector<D3DXATTRIBUTERANGE> m_table;
    // Table entry + 1 by attribute id (0: none); empty when the ids are too
    // sparse, and the sorted table is searched instead.
    std::vector<DWORD> m_tableSlot;
    bool m_tableSorted = true;
    std::vector<BYTE> m_drawScratch; // indices of a subset whose faces are scattered
    // Copies of the vertices and indices the device draws from, made at the
    // first DrawSubset after they change.
    IDirect3DVertexBuffer8* m_deviceVertices = nullptr;
    IDirect3DIndexBuffer8* m_deviceIndices = nullptr;
    std::uint64_t m_vertexVersion = 1;
    std::uint64_t m_indexVersion = 1;
    std::uint64_t m_deviceVertexVersion = 0;
    std::uint64_t m_deviceIndexVersion = 0;
    int m_vertexLocks = 0;
    int m_indexLocks = 0;
    int m_attributeLocks = 0;
};

// Entry i of locked index data holding 16-bit or (wide) 32-bit indices.
inline DWORD ReadLockedIndex(const BYTE* indices, bool wide, size_t i)
{
    if (wide) {
        DWORD value;
        std::memcpy(&value, indices + i * 4, 4);
        return value;
    }
    WORD value;
    std::memcpy(&value, indices + i * 2, 2);
    return value;
}
