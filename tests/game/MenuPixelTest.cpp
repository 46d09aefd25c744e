// The main menu and the HUD drawn on the OpenGL device: each element's
// picture or text shows where the layout puts it.
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "game/GameFilesFixture.h"
#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"
#include "support/GlTestDevice.h"
#include "support/TextureTestSupport.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using texture_test::MakeTga;
using texture_test::WriteFileBytes;

// Opaque ARGB colours of the background and title pictures; ExpectPixel drops the alpha byte, so
// checks against them use 0x0000FF and 0x00FF00.
constexpr DWORD kBlue = 0xFF0000FF;
constexpr DWORD kGreen = 0xFF00FF00;

// Draws through a real 640 x 480 OpenGL device and reads pixels back, so a check fails when the
// menu or HUD puts a picture or text elsewhere. SetUp hands the device, one sprite and one texture
// manager to the application through globals, and TearDown takes them away again.
class MenuPixelTest : public GameFilesTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gpu.Open(640, 480));
        // The globals are assigned only after this construction, so whatever it does to them is
        // overwritten.
        app = std::make_unique<CMyD3DApplication>("Torvik");
        g_pd3dDevice = gpu.device;
        ASSERT_EQ(D3DXCreateSprite(gpu.device, &g_pSprite), D3D_OK);
        manager = std::make_unique<CTextureManager>(32);
        g_pTextureManager = manager.get();
        // Solid pictures: white (font, item strips), blue (background), green (title).
        Picture("white.tga", 0xFFFFFFFF);
        Picture("blue.tga", kBlue);
        Picture("green.tga", kGreen);
        const UINT white = manager->AddTexture("white.tga", nullptr);
        const UINT blue = manager->AddTexture("blue.tga", nullptr);
        const UINT green = manager->AddTexture("green.tga", nullptr);
        // A zero id from any of the three loads makes the product zero and stops SetUp.
        ASSERT_NE(white * blue * green, 0u);
        // Only these three slots of m_pictures get a texture loaded here.
        app->m_pictures[2] = blue;
        app->m_pictures[3] = green;
        app->m_pictures[5] = white;

        // Kept equal to the size passed to gpu.Open, so positions computed from it land on the
        // pixels read back.
        app->backBufferDesc.Width = 640;
        app->backBufferDesc.Height = 480;
        CSpriteText& text = app->m_spriteText;
        // The font is the white picture, so text shows as white pixels, or red for the highlighted
        // item. Glyphs sit in 20-pixel cells, 16 to a row of the texture.
        text.m_textureId = white;
        text.m_glyphsPerRow = 16;
        text.m_cellSize = 20;
        text.m_spacing = 0.75f;
        text.m_screenWidth = 640;
        app->m_mouseWanted = 1;
        // Every message reads "M" and its index, so each line the menu draws is non-empty.
        for (int i = 0; i < kMessageCount; ++i)
            std::snprintf(g_szMessages[i], kShortTextSize, "M%d", i);
    }
    void TearDown() override
    {
        // The application goes first, while the texture manager and sprite still exist; the device
        // closes last.
        app.reset();
        g_pTextureManager = nullptr;
        manager.reset();
        // g_pSprite stays null when SetUp stopped before D3DXCreateSprite succeeded.
        if (g_pSprite)
            g_pSprite->Release();
        g_pSprite = nullptr;
        g_pd3dDevice = nullptr;
        gpu.Close();
    }
    // Writes a 4 x 4 TGA of one colour into the working directory, where AddTexture finds it by
    // its bare name.
    void Picture(const char* name, DWORD colour)
    {
        WriteFileBytes((WorkDir() / name).string(), MakeTga(4, 4, std::vector<DWORD>(16, colour), true));
    }
    // Alpha is masked off and NearRgb allows a difference of 3, so small rounding in the rendered
    // colour still passes; the message prints both values in hex.
    void ExpectPixel(UINT x, UINT y, DWORD rgb, const char* what)
    {
        const DWORD got = gpu.Pixel(x, y) & 0xFFFFFF;
        EXPECT_TRUE(NearRgb(got, rgb, 3)) << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                                          << ", expected " << rgb;
    }

    GlTestDevice gpu;
    std::unique_ptr<CMyD3DApplication> app;
    std::unique_ptr<CTextureManager> manager;
};

TEST_F(MenuPixelTest, MainPagePicturesAndFooter)
{
    app->m_menuPage = kPageMain;
    app->m_menuItem = 2;
    // SetMenuLayout places kPageMain's items before RenderMenu draws them.
    app->SetMenuLayout();
    ASSERT_EQ(app->RenderMenu(), 0);
    // Strips of 320 x 39 from (375, 156), one row apart; item 2 in red.
    ExpectPixel(535, 176, 0xFFFFFF, "item 0");
    // Rows are 39 pixels apart, so item 2 is 78 below item 0: 176 + 78 = 254, and item 4 is at 254
    // + 78 = 332, each 20 pixels into its strip.
    ExpectPixel(535, 254, 0xFF0000, "item 2, highlighted");
    ExpectPixel(535, 332, 0xFFFFFF, "item 4");
    ExpectPixel(300, 254, 0x0000FF, "background left of the strips");
    // Item 4's strip covers 312 to 351, so 360 lies just below the last strip.
    ExpectPixel(535, 360, 0x0000FF, "background below the strips");
    ExpectPixel(100, 60, 0x00FF00, "title, left half");
    ExpectPixel(500, 100, 0x00FF00, "title, right half");
    ExpectPixel(100, 130, 0x0000FF, "background below the title");
    // 470 is in the bottom 20-pixel text row, 460 to 480; x 305 falls on the footer's glyphs and
    // 200 to their left.
    ExpectPixel(305, 470, 0xFFFFFF, "footer text on the last line");
    ExpectPixel(200, 470, 0x0000FF, "beside the footer");
}

TEST_F(MenuPixelTest, HudCountersInTheirCorners)
{
    // One player with 3 lives and 1 shot, 5 pellets left and level 1 current, so each HUD counter
    // has something to draw.
    CMazeWorld world(0, 0);
    world.CreatePlayer(0, 1);
    world.m_pLevel = new CLevel();
    world.m_pLevel->m_pelletsLeft = 5;
    world.Player(0)->m_lives = 3;
    world.Player(0)->m_shotCount = 1;
    app->m_pMazeWorld = &world;
    app->m_pGameWorld = &world;
    app->m_pGameState->m_state = 4;
    g_CurrentLevel = 1;

    // RenderHud draws inside a scene the test opens on a target cleared to black, so any pixel the
    // HUD leaves reads 0x000000.
    ASSERT_EQ(gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(gpu.device->BeginScene(), D3D_OK);
    EXPECT_EQ(app->RenderHud(), 0);
    ASSERT_EQ(gpu.device->EndScene(), D3D_OK);
    // Cleared before world leaves scope so the application holds no pointer to it in TearDown.
    app->m_pMazeWorld = nullptr;
    app->m_pGameWorld = nullptr;

    ExpectPixel(610, 10, 0x00FF00, "shots label, top right");
    ExpectPixel(5, 10, 0xFFFF00, "pellets label, top left");
    ExpectPixel(15, 450, 0xFFFFFF, "score label, bottom left");
    ExpectPixel(610, 450, 0xFFFF00, "lives label, bottom right");
    ExpectPixel(320, 470, 0xFFFFFF, "level, bottom centre");
    ExpectPixel(320, 240, 0x000000, "middle of the screen");
    ExpectPixel(100, 10, 0x000000, "between the top counters");
}

} // namespace
