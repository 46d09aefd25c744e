// The game through the framework's own frames on a scripted recording
// device: a lost device skips frames, is reset once with the game alive, and
// the close releases everything.
#include "framework/FrameworkTestSupport.h"
#include "game/GameAppTestSupport.h"

#include "media/TextureManager.h"

#include <gtest/gtest.h>

namespace {

class GameAppDeviceLossTest : public fwtest::FrameworkTest {};

TEST_F(GameAppDeviceLossTest, LostDeviceIsResetWithTheGameAlive)
{
    WriteConfig("0\n640\n480\n0\n23\n\n");  // full screen: the image surface too
    auto game = std::make_unique<CMyD3DApplication>("Torvik");
    ASSERT_EQ(game->Create(nullptr, kUserDataFolder), S_OK) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_FALSE(game->windowed);
    ASSERT_NE(game->m_pImageSurface, nullptr);
    CPlayer* player = AttachGameWorld(*game);
    const CTextureManager* textures = g_pTextureManager;
    ASSERT_NE(textures, nullptr);

    script->cooperativeLevelAnswers = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    for (int i = 0; i < 3; ++i) {
        Wait(0.1);
        EXPECT_EQ(game->Render3DEnvironment(), S_OK);
    }
    // Two frames skipped, then one reset between invalidate and restore.
    EXPECT_EQ(script->log->Count("Reset"), 1u);
    EXPECT_EQ(script->log->Last("Reset")->result, D3D_OK);
    EXPECT_EQ(game->Player0(), player);
    EXPECT_EQ(g_pTextureManager, textures);
    EXPECT_NE(g_pSprite, nullptr);
    EXPECT_NE(game->m_pImageSurface, nullptr);

    // Frames go on, with the world still there.
    Wait(0.1);
    EXPECT_EQ(game->Render3DEnvironment(), S_OK);
    EXPECT_EQ(game->Player0(), player);

    SendMessageA(game->hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(game->device, nullptr);
    EXPECT_EQ(game->m_pMazeWorld, nullptr);
    EXPECT_EQ(g_pTextureManager, nullptr);
    EXPECT_EQ(g_pSprite, nullptr);
    EXPECT_EQ(game->m_pGameStateBase, nullptr);
    game.reset();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
