// The mesh-model tests' set-up: a recording device in g_pd3dDevice with a
// call log, a texture manager with textures from TGA files written by the
// test, a level-like model class, and small text models.
#pragma once

#include "media/TextureManager.h"
#include "models/MeshModel.h"
#include "models/TexturedModel.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace model_test {

namespace fs = std::filesystem;

// Two textures per subset, level vertices: the shape of the level's model.
class CTwoTextureModel : public CMeshModel {
public:
    CTwoTextureModel() : CMeshModel(2, CLevelVertex::FVF) {}
    void SetupRenderStates() override {}
    void SetupTextureStages(DWORD) override {}
};

class ModelTest : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RecordingDeviceFixture::SetUp());
        g_pTextureManager = new CTextureManager(255);
        log().Clear();
    }
    void TearDown() override
    {
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        RecordingDeviceFixture::TearDown();
    }

    // Adds `count` one-colour 4 x 4 textures from disk; answers the first id.
    UINT AddTextures(int count)
    {
        static const fs::path dir = texture_test::ScratchDir("model_textures");
        UINT first = 0;
        for (int i = 0; i < count; ++i) {
            const fs::path path = dir / ("t" + std::to_string(i) + ".tga");
            texture_test::WriteFileBytes(path, texture_test::MakeTga(4, 4, std::vector<DWORD>(16, 0xFF000000u + i), false));
            const UINT id = g_pTextureManager->AddTexture(path.string().c_str(), nullptr);
            EXPECT_NE(id, 0u);
            if (i == 0)
                first = id;
        }
        return first;
    }
};

// The bytes of a model's vertex buffer.
inline std::vector<BYTE> VertexBytesOf(const CMeshModel& model)
{
    ID3DXMesh* mesh = model.GetMesh();
    BYTE* data = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)))
        return {};
    std::vector<BYTE> out(data, data + static_cast<size_t>(mesh->GetNumVertices()) * D3DXGetFVFVertexSize(mesh->GetFVF()));
    mesh->UnlockVertexBuffer();
    return out;
}

// A text model of format 0x112: a quad (faces 0 and 1, attribute 0) and a
// triangle (face 2, attribute 1) over 7 vertices; subset 1 has texture id `id1`.
inline std::string TwoSubsetModel(DWORD id0 = 0, DWORD id1 = 2)
{
    std::ostringstream s;
    s << "274\n7\n3\n2\n5\n1 2 3\n-1 0 0\n5 1 0\n\n";
    const char* vertices[7] = {"-1 0 0  0 0 -1  0 0", "-1 1 0  0 0 -1  0 1", "1 1 0  0 0 -1  1 1",
                               "1 0 0  0 0 -1  1 0", "3 0 0  0 0 -1  0 0",  "4 1 0  0 0 -1  0.5 1",
                               "5 0 0  0 0 -1  1 0"};
    for (const char* v : vertices)
        s << v << "\n";
    s << "0 1 2\n0 2 3\n4 5 6\n";
    s << "0\n0 2\n0 4\n1 1 1 1  0.5 0.5 0.5 1  0 0 0 1  0 0 0 1  8 \n1 " << id0 << " -1 0 0\n1 1 0\n\n";
    s << "1\n2 1\n4 3\n0 1 0 1  0 0.5 0 1  0 0 0 1  0 0 0 1  4 \n1 " << id1 << " 3 0 0\n5 1 0\n\n";
    return s.str();
}

} // namespace model_test
