// Shared by the world tests: a recording device with a texture manager,
// running in a scratch folder; small model files; a character that counts
// what the world asks of it; mesh-slot models with a box.
#pragma once

#include "CharacterTestSupport.h"
#include "actors/Character.h"
#include "media/TextureManager.h"
#include "models/SkinnedXModel.h"
#include "models/XModelSet.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace world_test {

namespace fs = std::filesystem;

using character_test::kDt;

// A small text .x mesh: a square pyramid 2 wide and 1 high.
inline const char* PyramidX()
{
    return "xof 0303txt 0032\nMesh {\n5;\n-1;0;-1;, 1;0;-1;, 1;0;1;, -1;0;1;, 0;1;0;;\n"
           "4;\n3;0,1,4;, 3;1,2,4;, 3;2,3,4;, 3;3,0,4;;\n"
           " MeshMaterialList { 1; 4; 0,0,0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";
}

// The recording device as g_pd3dDevice, a texture manager of 255 ids, and
// the working folder moved to a fresh scratch folder holding "3d_datas\"
// with the pyramid as "pyramide.x" (the game's relative paths resolve there).
class WorldFixture : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RecordingDeviceFixture::SetUp());
        g_pTextureManager = new CTextureManager(255);
        m_oldFolder = fs::current_path();
        folder = test_files::ScratchDir("world");
        fs::current_path(folder);
        fs::create_directories(folder / "3d_datas");
        std::ofstream(folder / "3d_datas" / "pyramide.x") << PyramidX();
    }
    void TearDown() override
    {
        fs::current_path(m_oldFolder);
        std::error_code ec;
        fs::remove_all(folder, ec);
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        RecordingDeviceFixture::TearDown();
    }

    fs::path folder;

private:
    fs::path m_oldFolder;
};

// Counts its updates and draws; draws nothing itself.
class CountingActor : public CCharacter {
public:
    explicit CountingActor(WORD modelCount = 1) : CCharacter(nullptr, modelCount, 0, 0, 0) {}
    void Update(float dt) override
    {
        ++updates;
        m_dt = dt;
    }
    void Render(CCamera* camera, DWORD pass) override
    {
        ++renders;
        lastCamera = camera;
        lastPass = pass;
    }
    int updates = 0;
    int renders = 0;
    CCamera* lastCamera = nullptr;
    DWORD lastPass = 99;
};

// Puts a model without mesh, with a box of half width `half` and height
// `height` centred on the origin, into the set's next slot; answers the slot.
inline int AddBoxModel(CXModelSet& set, float half = 16.0f, float height = 64.0f)
{
    auto* model = new CSkinnedXModel();
    model->m_animationCount = 1;
    model->m_ticksPerSecond = 30.0f;
    model->SetBox(D3DXVECTOR3(-half, -height / 2, -half), D3DXVECTOR3(half, height / 2, half));
    const int slot = static_cast<int>(set.m_count);
    set.m_models[slot] = model;
    ++set.m_count;
    return slot;
}

}  // namespace world_test
