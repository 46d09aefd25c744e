// Shared by the skinned-model tests: a recording device installed as
// g_pd3dDevice, a temporary folder for .x and .dsc fixtures, and readers of
// what the device recorded.
#pragma once

#include "models/SkinnedXModel.h"
#include "platform/d3d8/recording/RecordingDevice.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace skinned_test {

inline const std::string kXModels = "/usr/share/assimp/models/X/";

inline std::filesystem::path TempDir()
{
    static const std::filesystem::path dir = [] {
        const char* base = std::getenv("TORVIK_TEST_TMP");
        const std::filesystem::path d = (base && *base ? std::filesystem::path(base)
                                                       : std::filesystem::temp_directory_path()) /
                                        ("skinned_" + std::to_string(::getpid()));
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

// A real file copied into the temporary folder under another name.
inline std::string CopyFixture(const std::string& from, const std::string& name)
{
    const std::filesystem::path path = TempDir() / name;
    std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing);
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
        g_pd3dDevice = device;
        log().Clear();
    }
    void TearDown() override
    {
        g_pd3dDevice = nullptr;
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

// Frames of a subtree in pre-order with their depth, as "name@depth" ("-" for no name).
inline void Outline(const SkinFrame* frame, int depth, std::vector<std::string>& out)
{
    for (; frame; frame = frame->pSibling) {
        out.push_back(std::string(frame->name ? frame->name.get() : "-") + "@" + std::to_string(depth));
        Outline(frame->pFirstChild, depth + 1, out);
    }
}

inline std::vector<std::string> Outline(const SkinFrame* root)
{
    std::vector<std::string> out;
    Outline(root, 0, out);
    return out;
}

inline size_t CountAnimated(const CSkinnedXModel& model)
{
    size_t n = 0;
    for (const SkinFrame* f = model.m_pAnimatedFrames; f; f = f->pNextAnimated)
        ++n;
    return n;
}

// Every container of the tree, in pre-order.
inline void Containers(SkinFrame* frame, std::vector<SkinMeshContainer*>& out)
{
    for (; frame; frame = frame->pSibling) {
        for (SkinMeshContainer* c = frame->pMeshContainer; c; c = c->pNext)
            out.push_back(c);
        Containers(frame->pFirstChild, out);
    }
}

inline std::vector<SkinMeshContainer*> Containers(const CSkinnedXModel& model)
{
    std::vector<SkinMeshContainer*> out;
    Containers(model.m_pFrameRoot, out);
    return out;
}

// Positions of the vertices a recorded draw read.
inline std::vector<D3DXVECTOR3> DrawnPositions(const d3d::RecordedCall& call)
{
    std::vector<D3DXVECTOR3> out;
    if (call.vertexStride == 0)
        return out;
    for (size_t at = 0; at + call.vertexStride <= call.vertices.size(); at += call.vertexStride) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, call.vertices.data() + at, sizeof p);
        out.push_back(p);
    }
    return out;
}

} // namespace skinned_test
