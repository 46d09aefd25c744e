// Shared by the mesh tests: the recording-device fixture, the folder for .x
// fixtures, and readers of a mesh's buffers.
#pragma once

#include "platform/d3dx8/d3dx8mesh.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mesh_test {

using test_files::kXModels;
using test_files::WriteFixture;

// Copies the locked vertex buffer, GetNumVertices times the FVF stride bytes, so the returned
// bytes stay valid after the unlock.
inline std::vector<BYTE> VertexBytes(ID3DXBaseMesh* mesh)
{
    BYTE* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<BYTE> out(data, data + static_cast<size_t>(mesh->GetNumVertices()) * D3DXGetFVFVertexSize(mesh->GetFVF()));
    mesh->UnlockVertexBuffer();
    return out;
}

inline std::vector<DWORD> Indices(ID3DXBaseMesh* mesh)
{
    BYTE* data = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    // Three indices per face, each widened to a DWORD whatever width the buffer stores.
    std::vector<DWORD> out(static_cast<size_t>(mesh->GetNumFaces()) * 3);
    // With D3DXMESH_32BIT each index takes 4 bytes, otherwise 2; memcpy reads either width from
    // the byte pointer.
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (wide) {
            std::memcpy(&out[i], data + i * 4, 4);
        } else {
            WORD w;
            std::memcpy(&w, data + i * 2, 2);
            out[i] = w;
        }
    }
    mesh->UnlockIndexBuffer();
    return out;
}

// Returns one attribute id per face, copied out of the locked attribute buffer.
inline std::vector<DWORD> Attributes(ID3DXMesh* mesh)
{
    DWORD* data = nullptr;
    EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<DWORD> out(data, data + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    return out;
}

inline std::vector<D3DXATTRIBUTERANGE> AttributeTable(ID3DXMesh* mesh)
{
    DWORD n = 0;
    // The first call passes a null table only to learn the entry count; the second fills it, and
    // is skipped when the mesh has no table.
    EXPECT_EQ(mesh->GetAttributeTable(nullptr, &n), D3D_OK);
    std::vector<D3DXATTRIBUTERANGE> table(n);
    if (n) {
        EXPECT_EQ(mesh->GetAttributeTable(table.data(), &n), D3D_OK);
    }
    return table;
}

// Position of vertex v (the first three floats of its record).
inline D3DXVECTOR3 PositionOf(ID3DXBaseMesh* mesh, DWORD v)
{
    const std::vector<BYTE> bytes = VertexBytes(mesh);
    D3DXVECTOR3 p;
    // Each call copies the whole vertex buffer, then reads at offset v times the stride; v must be
    // below GetNumVertices.
    std::memcpy(&p.x, bytes.data() + static_cast<size_t>(v) * D3DXGetFVFVertexSize(mesh->GetFVF()), 12);
    return p;
}

} // namespace mesh_test
