// A recording device with a call log for the mesh tests, a temporary folder
// for .x fixtures, and readers of a mesh's buffers.
#pragma once

#include "platform/d3d8/recording/RecordingDevice.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/d3dx8/d3dx8mesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace mesh_test {

inline const std::string kXModels = "/usr/share/assimp/models/X/";

inline std::filesystem::path TempDir()
{
    static const std::filesystem::path dir = [] {
        const char* base = std::getenv("TORVIK_TEST_TMP");
        const std::filesystem::path d = (base && *base ? std::filesystem::path(base)
                                                       : std::filesystem::temp_directory_path()) /
                                        ("meshes_" + std::to_string(::getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes `text` to a file in the temporary folder and answers its path.
inline std::string WriteFixture(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = TempDir() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = std::make_shared<RecordingScript>(RecordingScript::Default());
        script->log = std::make_shared<d3d::CallLog>();
        d3d = Direct3DCreate8Recording(script);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        log().Clear();
    }
    void TearDown() override
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u) << "a mesh kept its device";
        }
        d3d->Release();
    }
    d3d::CallLog& log() { return *script->log; }

    std::shared_ptr<RecordingScript> script;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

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
    std::vector<DWORD> out(static_cast<size_t>(mesh->GetNumFaces()) * 3);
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
    std::memcpy(&p.x, bytes.data() + static_cast<size_t>(v) * D3DXGetFVFVertexSize(mesh->GetFVF()), 12);
    return p;
}

} // namespace mesh_test
