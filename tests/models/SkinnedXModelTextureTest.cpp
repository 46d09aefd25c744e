// Texture ids of a skinned model's materials, through the texture manager.
#include "SkinnedTestSupport.h"

#include "media/TextureManager.h"
#include "models/MeshSubset.h"
#include "support/TextureTestSupport.h"

namespace {

using skinned_test::Containers;
using skinned_test::WriteFixture;

// Each test gets a new global texture manager of capacity 255, created after the recording device
// is set up and deleted before it is torn down, in the reverse order of SetUp.
class SkinnedXModelTextureTest : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        g_pTextureManager = new CTextureManager(255);
    }
    void TearDown() override
    {
        delete g_pTextureManager;
        // Reset to null so nothing that runs after the test reaches the deleted manager through
        // the global.
        g_pTextureManager = nullptr;
        RecordingDeviceFixture::TearDown();
    }
};

TEST_F(SkinnedXModelTextureTest, MaterialsFindTexturesByPrefix)
{
    const auto texture = skinned_test::TempDir() / "skin_red.tga";
    texture_test::WriteFileBytes(texture, texture_test::MakeTga(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},
                                                                false));
    // As the first texture added it gets id 1; the asserts below take id 0 to mean untextured.
    ASSERT_EQ(g_pTextureManager->AddTexture(texture.string().c_str(), nullptr), 1u);
    // Only the start of the texture's path: material 0 is expected to resolve to id 1 through this
    // prefix.
    const std::string prefix = (skinned_test::TempDir() / "skin_r").string();

    // Material 0 names the beginning of the loaded texture's name, material 1
    // an empty name, material 2 a file that is nowhere, material 3 no file.
    const std::string text = "xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                             " MeshMaterialList { 4; 1; 0;;\n"
                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + prefix + "\"; } }\n"
                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"\"; } }\n"
                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"nowhere.png\"; } }\n"
                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n"
                             " }\n"
                             " SkinWeights { \"m\"; 3; 0,1,2; 1,1,1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n";
    CSkinnedXModel model;
    // Loading still succeeds although material 2 names a file that does not exist.
    ASSERT_EQ(model.LoadXFile(WriteFixture("textured.x", text).c_str()), S_OK);
    const auto containers = Containers(model);
    ASSERT_EQ(containers.size(), 1u);
    ASSERT_EQ(containers[0]->numMaterials, 4u);
    EXPECT_EQ(containers[0]->pMaterials[0].textureIds[0], 1u);
    EXPECT_EQ(containers[0]->pMaterials[1].textureIds[0], 0u); // not the first texture of the table
    EXPECT_EQ(containers[0]->pMaterials[2].textureIds[0], 0u);
    EXPECT_EQ(containers[0]->pMaterials[3].textureIds[0], 0u);
    EXPECT_EQ(g_pTextureManager->Count(), 1u); // nothing else was added

    // The mesh's single face uses material 0 (the attribute list is "1; 0;"), so the recorded draw
    // must bind texture 1 on stage 0.
    model.Render(nullptr, false);
    const auto* draw = log().Last("DrawIndexedPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->state->textures[0], g_pTextureManager->GetTexture(1));
}

} // namespace
