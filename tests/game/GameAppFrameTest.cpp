// The game application on a recording device: the frame update by state,
// the game drawing, device objects across a reset with the game alive, the
// screen metrics and the light presets.
#include "game/GameAppTestSupport.h"

#include "actors/GameState.h"
#include "media/TextureManager.h"
#include "platform/win32/messagebox.h"
#include "support/GameAppOnDevice.h"
#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A maze world that notes each update and what the frame had done before it.
class LoggingWorld : public CMazeWorld {
public:
    LoggingWorld() : CMazeWorld(60, 50) {}
    // The flag and the score are recorded before the base update runs, so a test can tell whether
    // actors were updated and what g_Score held before the world moved.
    void Update(const float& dt, bool updateActors) override
    {
        updates.push_back(updateActors);
        scoreAtUpdate = g_Score;
        CMazeWorld::Update(dt, updateActors);
    }
    std::vector<bool> updates;
    int scoreAtUpdate = 0;
};

class GameAppFrameTest : public RecordingDeviceFixture {
protected:
    // Level and score are globals shared by every test, so each test starts from level 1 with
    // score 0.
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        app = MakeGameAppOnDevice(device);
        g_CurrentLevel = 1;
        g_Score = 0;
    }
    // The hook is dropped first because a test's lambda captures its own locals; device objects
    // are then invalidated and deleted before the application and the recording device go, in that
    // order.
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        app->InvalidateDeviceObjects();
        app->DeleteDeviceObjects();
        app.reset();
        RecordingDeviceFixture::TearDown();
    }

    CPlayer* AttachLoggingWorld()
    {
        // Only a raw pointer is kept: after AttachGameWorld the application owns the world and
        // deletes it with its device objects.
        world = new LoggingWorld();
        return AttachGameWorld(*app, world);
    }

    std::unique_ptr<CMyD3DApplication> app;
    LoggingWorld* world = nullptr;  // owned by the application
};

// With no world attached, neither the update nor the drawing makes any call on the device.
TEST_F(GameAppFrameTest, WithoutWorldTheFrameTouchesNothing)
{
    EXPECT_EQ(app->UpdateGame(0.1f), S_OK);
    EXPECT_EQ(app->RenderGame(), S_OK);
    EXPECT_TRUE(log().calls.empty());
}

TEST_F(GameAppFrameTest, WorldUpdatesByState)
{
    CPlayer* player = AttachLoggingWorld();
    ASSERT_NE(player, nullptr);
    struct Case {
        int state;
        std::vector<bool> updates;  // the world's updates, actors or not
    };
    // Only the playing state updates actors; get-ready and tutorial skip the world update
    // entirely, and every other state updates the world without its actors.
    const Case cases[] = {
        {kStateGetReady, {}},        {kStateTutorial, {}},       {kStatePlaying, {true}},
        {kStateLevelDone, {false}},  {kStateLifeLost, {false}},  {kStateGameOver, {false}},
        {kStateNameEntry, {false}},  {kStateLoading, {false}},
    };
    for (const Case& c : cases) {
        world->updates.clear();
        app->m_pGameState->m_state = c.state;
        EXPECT_EQ(app->UpdateGame(0.02f), S_OK);
        EXPECT_EQ(world->updates, c.updates) << "state " << c.state;
        // After each update the player points at the world's current level.
        EXPECT_EQ(player->m_pLevel, world->m_pLevel);
    }
}

TEST_F(GameAppFrameTest, ScoreFollowsThePlayerAfterTheWorldUpdate)
{
    CPlayer* player = AttachLoggingWorld();
    app->m_pGameState->m_state = kStatePlaying;
    g_Score = -1;
    player->m_score = 1234;
    app->UpdateGame(0.02f);
    // The world saw -1 and g_Score reads 1234 afterwards, so the score is copied from the player
    // after the world update, not before.
    EXPECT_EQ(world->scoreAtUpdate, -1);
    EXPECT_EQ(g_Score, 1234);
}

// The shoot command requests the shot sound only when the player has shots left: none with 0
// shots, one request with 2.
TEST_F(GameAppFrameTest, ShotSoundOnlyWithShotsLeft)
{
    CPlayer* player = AttachLoggingWorld();
    app->m_pGameState->m_state = kStatePlaying;
    app->m_input.shoot = 1;
    player->m_shotCount = 0;
    app->UpdateGame(0.02f);
    EXPECT_EQ(app->m_pGameState->m_soundRequests[kSoundShoot], 0);
    player->m_shotCount = 2;
    app->UpdateGame(0.02f);
    EXPECT_EQ(app->m_pGameState->m_soundRequests[kSoundShoot], 1);
}

TEST_F(GameAppFrameTest, TutorialPagesOnlyOnTheFirstLevelsWithTheOption)
{
    CPlayer* player = AttachLoggingWorld();
    app->m_pGameState->m_state = kStatePlaying;
    struct Case {
        int level;
        std::uint8_t tutorial;
        int page;
    };
    // Each case is level, tutorial option, expected page: levels 3 and 6 with the option move to
    // page 0, while level 7, or level 3 without the option, keep page 28.
    const Case cases[] = {{3, 1, 0}, {6, 1, 0}, {7, 1, 28}, {3, 0, 28}};
    for (const Case& c : cases) {
        g_CurrentLevel = c.level;
        app->m_save.tutorial = c.tutorial;
        app->m_introIndex = 2;
        app->m_tutorialPage = 28;
        player->m_caught = 0;
        player->m_lastItemType = 0x100f;  // the star shots
        app->UpdateGame(0.02f);
        EXPECT_EQ(app->m_tutorialPage, c.page) << "level " << c.level << " tutorial " << int(c.tutorial);
    }
}

// No player model is loaded here, so the drawing fails with E_FAIL and reports it in a message
// box, yet the scene is still begun and ended exactly once.
TEST_F(GameAppFrameTest, MissingPlayerModelClosesTheSceneAndReportsTheLoadError)
{
    AttachLoggingWorld();
    app->m_pGameState->m_state = kStatePlaying;
    std::string caption, text;
    SetMessageBoxHook([&](HWND, const char* t, const char* c, UINT) {
        text = t;
        caption = c;
        return IDOK;
    });
    EXPECT_EQ(app->RenderGame(), E_FAIL);
    EXPECT_EQ(caption, "Error loading file");
    EXPECT_EQ(text, "animation");
    EXPECT_EQ(log().Count("BeginScene"), 1u);
    EXPECT_EQ(log().Count("EndScene"), 1u);
    // The passes before the player ran: background, then lighting on for the items.
    const std::vector<std::string> names = log().Names();
    // Returns the index of the first call with that name, or -1 when the log has none.
    const auto at = [&](const char* name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("SetTransform"), at("BeginScene"));
    EXPECT_LT(at("BeginScene"), at("Clear"));
    EXPECT_LT(at("Clear"), at("EndScene"));
    EXPECT_EQ(app->m_pGameWorld->m_pActiveCamera, nullptr);  // the update makes it active, not the drawing
}

TEST_F(GameAppFrameTest, DeviceResetKeepsTheGameObjects)
{
    // Only full screen creates the image surface, so this is needed for the reset to drop and
    // rebuild it.
    app->windowed = FALSE;  // full screen: the image surface comes and goes with the reset
    CPlayer* player = AttachLoggingWorld();
    g_pTextureManager = new CTextureManager(255);
    ASSERT_EQ(app->RestoreDeviceObjects(), S_OK);
    ASSERT_NE(g_pSprite, nullptr);
    EXPECT_EQ(g_pd3dDevice, device);
    // One image surface, one material and one enabled light are the device objects a restore
    // creates.
    EXPECT_EQ(log().Count("CreateImageSurface"), 1u);
    EXPECT_EQ(log().Count("SetMaterial"), 1u);
    EXPECT_EQ(log().Count("LightEnable"), 1u);

    // Lost: the device objects go, the game stays.
    EXPECT_EQ(app->InvalidateDeviceObjects(), S_OK);
    EXPECT_EQ(g_pSprite, nullptr);
    EXPECT_EQ(app->m_pImageSurface, nullptr);
    EXPECT_EQ(app->Player0(), player);
    EXPECT_NE(g_pTextureManager, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // The device is reset in between, as the framework does between invalidate and restore.
    EXPECT_EQ(device->Reset(&pp), D3D_OK);

    ASSERT_EQ(app->RestoreDeviceObjects(), S_OK);
    EXPECT_NE(g_pSprite, nullptr);
    EXPECT_EQ(app->Player0(), player);
    EXPECT_EQ(app->m_pGameState->m_pWorld, world);

    // Re-created: the game objects go with the device.
    app->InvalidateDeviceObjects();
    // Deleting device objects releases the whole game, world and texture manager included, unlike
    // invalidation.
    EXPECT_EQ(app->DeleteDeviceObjects(), S_OK);
    EXPECT_EQ(app->m_pMazeWorld, nullptr);
    EXPECT_EQ(app->m_pGameWorld, nullptr);
    EXPECT_EQ(app->m_pGameState->m_pWorld, nullptr);
    EXPECT_EQ(g_pTextureManager, nullptr);
    // After the delete the update runs as with no world at all and still succeeds.
    EXPECT_EQ(app->UpdateGame(0.1f), S_OK);
}

TEST_F(GameAppFrameTest, ScreenMetricsFollowTheBackBuffer)
{
    app->backBufferDesc.Width = 800;
    app->backBufferDesc.Height = 600;
    app->m_mouse.continuous[kMouseLeft] = 1;
    app->m_mouse.click[kMouseLeft] = 1;
    app->UpdateScreenMetrics();
    // The last two values are 800 / 640 = 1.25, the same factor the sprite text takes as its
    // horizontal scale.
    const float expected[5] = {1.5625f, 1.171875f, 1.5306122f, 1.25f, 1.25f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(g_UiScale[i], expected[i]) << i;
    // The cursor is recentred horizontally at half the 800-pixel width.
    EXPECT_EQ(app->m_mouse.x, 400);
    EXPECT_EQ(app->m_mouse.y, 240);
    // The left click is cleared while the continuous mode flag is kept.
    EXPECT_EQ(app->m_mouse.click[kMouseLeft], 0);
    EXPECT_EQ(app->m_mouse.continuous[kMouseLeft], 1);
    EXPECT_FLOAT_EQ(app->m_spriteText.m_scaleX, 1.25f);
    EXPECT_EQ(app->m_spriteText.m_screenWidth, 800);
}

TEST_F(GameAppFrameTest, LightPresetsAreClamped)
{
    struct Case {
        int preset;
        float ambientRed;
        D3DXVECTOR3 direction;
    };
    // Each case is preset, expected red ambient and unnormalized direction; -2 and 5 lie outside
    // the preset range and are clamped to a valid preset.
    const Case cases[] = {{-2, 0.5f, D3DXVECTOR3(-1, -1, 0)}, {1, 0.7f, D3DXVECTOR3(-1, -1, 0)},
                          {5, 0.4f, D3DXVECTOR3(1, -1, -0.8f)}};
    for (const Case& c : cases) {
        app->SetupLight(c.preset);
        D3DLIGHT8 light{};
        ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
        EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_FLOAT_EQ(light.Ambient.r, c.ambientRed) << c.preset;
        D3DXVECTOR3 unit;
        // The stored light direction is compared to the normalized vector, and only its x and z
        // are checked.
        D3DXVec3Normalize(&unit, &c.direction);
        EXPECT_NEAR(light.Direction.x, unit.x, 1e-6f);
        EXPECT_NEAR(light.Direction.z, unit.z, 1e-6f);
    }
}

TEST_F(GameAppFrameTest, DevicesWithoutAlphaTexturesAreRefused)
{
    D3DCAPS8 caps{};
    // The check depends on the texture caps alone: without D3DPTEXTURECAPS_ALPHA the device is
    // refused.
    EXPECT_EQ(app->ConfirmDevice(&caps, 0, D3DFMT_X8R8G8B8), E_FAIL);
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA;
    EXPECT_EQ(app->ConfirmDevice(&caps, 0, D3DFMT_X8R8G8B8), S_OK);
}

}  // namespace
