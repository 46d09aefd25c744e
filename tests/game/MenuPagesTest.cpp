/*
 * Runs whole menu frames through MenuFrame and checks how each page answers: which page opens,
 * which m_save settings change, and when a game starts, the record is written or the app asks to
 * close. OpenPage puts the menu on a page and row and marks the mouse as resting. Each frame is
 * then steered only by the step, Enter and Escape arguments to MenuFrame, or by a Click. Level
 * previews are real files written under screenshots, and the save file is looked for in AppDir, so
 * these tests use the disk.
 */
#include "MenuTestSupport.h"

#include <filesystem>

namespace menu_pages_test {

using namespace menu_test;

namespace {

class MenuPagesTest : public MenuAppTest {
protected:
    void SetUp() override
    {
        MenuAppTest::SetUp();
        MoveMouse(0, 0);
    }
    // Opens `page` with the mouse resting where it is.
    void OpenPage(int page, int row = 0)
    {
        app->m_menuPage = page;
        app->m_menuRow = row;
        app->SetMenuLayout();
        app->m_lastMouseRow = g_MenuItemUnderMouse;
    }
    void WritePreview(int level)
    {
        // Writes a 4 x 4 TGA under a .jpg name; the level-select page then names it as that
        // level's preview in picture slot 8.
        std::filesystem::create_directories("screenshots");
        texture_test::WriteFileBytes("screenshots/level_" + std::to_string(level) + ".jpg",
                                     texture_test::MakeTga(4, 4, std::vector<DWORD>(16, 0xFF00FF00), false));
    }
    std::string PreviewName() const
    {
        // The name of the texture held in picture slot 8, or empty when the manager returns none.
        const char* name = manager->GetName(app->m_pictures[8]);
        return name ? name : "";
    }
};

TEST_F(MenuPagesTest, EscapeOpensTheQuitPageOnStayAndEscapeThereComesBack)
{
    OpenPage(kPageMain);
    MenuFrame(0, 0, false, true);
    EXPECT_EQ(app->m_menuPage, kPageQuit);
    EXPECT_EQ(app->m_quitChoice, 0);
    MenuFrame(0, 0, false, true);
    EXPECT_EQ(app->m_menuPage, kPageMain);
    // Main items are numbered like the pages they open, so coming back from the quit page leaves
    // item kPageQuit chosen.
    EXPECT_EQ(app->m_menuItem, kPageQuit);
}

TEST_F(MenuPagesTest, QuitPageOpensOnStayWithoutTheMainPageDrawn)
{
    for (const bool enter : {true, false}) {  // Enter on QUIT, or Escape
        SCOPED_TRACE(enter ? "enter" : "escape");
        OpenPage(kPageMain);
        app->m_menuItem = kPageQuit;
        // Whether the quit page is reached by Enter or Escape, it resets to choice 0, and its
        // first render shows NO in red.
        app->m_quitChoice = 1;  // left on "quit" the last time
        MenuFrame(0, 0, enter, !enter);
        ASSERT_EQ(app->m_menuPage, kPageQuit);
        EXPECT_EQ(app->m_quitChoice, 0);
        sprite->calls.clear();
        app->RenderMenu();
        EXPECT_EQ(FindText("NO").colour, kRed);
    }
}

TEST_F(MenuPagesTest, MainItemsOpenTheirPages)
{
    for (int item = 0; item <= 4; ++item) {
        SCOPED_TRACE(item);
        OpenPage(kPageMain);
        app->m_menuItem = item;
        MenuFrame(0, 0, true);
        EXPECT_EQ(app->m_menuPage, item);
        // Every page opened from the main page leaves m_levelStep at 2.
        EXPECT_EQ(app->m_levelStep, 2);
    }
}

TEST_F(MenuPagesTest, LevelSelectStepsWithinTheLevelsAndKeepsALevelWithoutPreview)
{
    WritePreview(1);
    WritePreview(2);
    WritePreview(60);
    OpenPage(kPageLevelSelect);
    app->m_levelStep = 2; // as the main page leaves it
    MenuFrame();
    EXPECT_EQ(g_CurrentLevel, 0);
    // g_CurrentLevel counts from 0 and preview files from 1, so level 0 shows level_1.jpg.
    EXPECT_EQ(PreviewName(), "screenshots\\level_1.jpg");
    EXPECT_EQ(app->m_rightArrowColour, kRed);

    // Stepping left from the first level keeps it at 0, turns the left arrow red and the right one
    // white.
    MenuFrame(0, 1); // left on the first level
    EXPECT_EQ(g_CurrentLevel, 0);
    EXPECT_EQ(app->m_leftArrowColour, kRed);
    EXPECT_EQ(app->m_rightArrowColour, kWhite);

    MenuFrame(0, -1);
    EXPECT_EQ(g_CurrentLevel, 1);
    EXPECT_EQ(PreviewName(), "screenshots\\level_2.jpg");
    // With no file for level 3 the step is refused, so the level stays 1 and keeps level_2's
    // preview.
    MenuFrame(0, -1); // level 3 has no preview
    EXPECT_EQ(g_CurrentLevel, 1);
    EXPECT_EQ(PreviewName(), "screenshots\\level_2.jpg");
    EXPECT_EQ(app->m_rightArrowColour, kRed);

    g_CurrentLevel = 59;
    // At index 59, the last level, a step right stays put, shows level_60 and sets m_levelStep to
    // 0.
    MenuFrame(0, -1); // right on the last level
    EXPECT_EQ(g_CurrentLevel, 59);
    EXPECT_EQ(PreviewName(), "screenshots\\level_60.jpg");
    EXPECT_EQ(app->m_levelStep, 0);
}

TEST_F(MenuPagesTest, OnlyReachedLevelsStartAGame)
{
    WritePreview(5);
    WritePreview(6);
    app->m_save.highestLevel = 4;
    OpenPage(kPageLevelSelect);
    app->m_pGameState->m_state = 1;
    g_CurrentLevel = 5;
    // Index 5 is past highestLevel 4, so Enter neither starts a game nor leaves the page. Index 4
    // then moves the state to 2 with four levels counted and a speed factor of 1.
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_pGameState->m_state, 1);
    EXPECT_EQ(app->m_menuPage, kPageLevelSelect);

    g_CurrentLevel = 4;
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_pGameState->m_state, 2);
    EXPECT_EQ(app->m_pGameState->m_levelsPlayed, 4);
    EXPECT_EQ(app->m_pGameState->m_monsterSpeedFactor, 1.0f);

    app->m_pGameState->m_state = 1;
    // Escape from level select returns to the main page on item 0.
    MenuFrame(0, 0, false, true);
    EXPECT_EQ(app->m_menuPage, kPageMain);
    EXPECT_EQ(app->m_menuItem, 0);
}

TEST_F(MenuPagesTest, ScoresAndHelpReturnOnAClick)
{
    OpenPage(kPageHelp);
    MenuFrame();
    EXPECT_EQ(app->m_menuPage, kPageHelp);
    // A frame with no input stays on the help page; a click returns to main with item kPageHelp.
    Click();
    MenuFrame();
    EXPECT_EQ(app->m_menuPage, kPageMain);
    EXPECT_EQ(app->m_menuItem, kPageHelp);
}

TEST_F(MenuPagesTest, VolumesStepByTenWithinBounds)
{
    MusicTrack* music = new MusicTrack{nullptr, 50};
    app->m_pMusic = music;
    OpenPage(kPageOptions, 1);
    // From 50, six steps of 10 stop at 100 and the music track follows. One step back gives 90,
    // and ten more stop at 0.
    for (int i = 0; i < 6; ++i)
        MenuFrame(0, -1);
    EXPECT_EQ(app->m_save.musicVolume, 100);
    EXPECT_EQ(music->volume, 100);
    MenuFrame(0, 1);
    EXPECT_EQ(app->m_save.musicVolume, 90);
    for (int i = 0; i < 10; ++i)
        MenuFrame(0, 1);
    EXPECT_EQ(app->m_save.musicVolume, 0);
    EXPECT_EQ(music->volume, 0);

    OpenPage(kPageOptions, 2);
    // Row 2 is the sound volume: one step gives 60 while the music stays at 0.
    MenuFrame(0, -1);
    EXPECT_EQ(app->m_save.soundVolume, 60);
    EXPECT_EQ(app->m_save.musicVolume, 0);
    EXPECT_EQ(music->volume, 0);
    EXPECT_EQ(app->m_menuPage, kPageOptions);
}

TEST_F(MenuPagesTest, TutorialSwitchKeyPageAndBackRow)
{
    OpenPage(kPageOptions, 3);
    // A left step leaves tutorial at 0, and Enter then sets it to 1.
    MenuFrame(0, 1);
    EXPECT_EQ(app->m_save.tutorial, 0);
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_save.tutorial, 1);

    OpenPage(kPageOptions, 4);
    // Enter on row 4 opens the keys page on row 1 and clears a pending key wait.
    app->m_waitingForKey = 1;
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_menuPage, kPageKeys);
    EXPECT_EQ(app->m_menuRow, 1);
    EXPECT_EQ(app->m_waitingForKey, 0);

    // Row 5 returns to the main page with item kPageOptions chosen, and Escape from row 1 returns
    // there too.
    OpenPage(kPageOptions, 5);
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_menuPage, kPageMain);
    EXPECT_EQ(app->m_menuItem, kPageOptions);

    OpenPage(kPageOptions, 1);
    MenuFrame(0, 0, false, true);
    EXPECT_EQ(app->m_menuPage, kPageMain);
}

TEST_F(MenuPagesTest, KeyCaptureBindsTheFirstNamedKeyAndSwaps)
{
    OpenPage(kPageKeys, 1);
    // Enter on row 1 starts waiting for a key for the first action.
    MenuFrame(0, 0, true);
    ASSERT_EQ(app->m_waitingForKey, 1);

    // Enter, Escape and unnamed keys neither bind nor cancel.
    for (int code : {int{DIK_RETURN}, int{DIK_ESCAPE}, 0x54}) {
        SCOPED_TRACE(code);
        PressKey(code);
        MenuFrame(0, 0, code == DIK_RETURN, code == DIK_ESCAPE);
        EXPECT_EQ(app->m_waitingForKey, 1);
        EXPECT_EQ(app->m_save.keyBindings[0], 0xC8);
    }

    // Space belongs to jump, so binding it to up swaps: up gets Space, jump gets up's old code,
    // and the key's name is kept in m_input.keyName.
    PressKey(DIK_SPACE); // the jump key
    MenuFrame();
    EXPECT_EQ(app->m_waitingForKey, 0);
    EXPECT_EQ(app->m_save.keyBindings[kKeyUp], DIK_SPACE);
    EXPECT_EQ(app->m_save.keyBindings[kKeyJump], 0xC8);
    EXPECT_STREQ(app->m_input.keyName, "Space");

    // An action's own key changes nothing.
    ReleaseKeys();
    OpenPage(kPageKeys, 3);
    MenuFrame(0, 0, true);
    // Left is already the row-3 action's own key, so the six bindings come out unchanged.
    PressKey(DIK_LEFT);
    MenuFrame();
    const std::uint8_t expected[6] = {DIK_SPACE, DIK_DOWN, DIK_LEFT, DIK_RIGHT, 0xC8, DIK_LMENU};
    EXPECT_EQ(0, std::memcmp(app->m_save.keyBindings, expected, 6));
}

TEST_F(MenuPagesTest, DefaultsRowRestoresTheKeysAndRowZeroBindsNothing)
{
    // Every binding is set to Q first so that the restore on the defaults row is visible.
    std::memset(app->m_save.keyBindings, DIK_Q, 6);
    OpenPage(kPageKeys, 0);
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_waitingForKey, 0);

    OpenPage(kPageKeys, 7);
    MenuFrame(0, 0, true);
    EXPECT_EQ(0, std::memcmp(app->m_save.keyBindings, g_DefaultKeys, 6));
    EXPECT_EQ(app->m_menuPage, kPageKeys);

    OpenPage(kPageKeys, 8);
    // Row 8 goes back to the options page with the row still 8. The next frame, with the mouse
    // resting, brings it to 5, the options row that leads back to main.
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_menuPage, kPageOptions);
    EXPECT_EQ(app->m_menuRow, 8);
    app->m_lastMouseRow = g_MenuItemUnderMouse;
    MenuFrame();
    EXPECT_EQ(app->m_menuRow, 5);
}

TEST_F(MenuPagesTest, QuitSavesTheRecordAndAsksToClose)
{
    OpenPage(kPageQuit);
    app->m_quitChoice = 0;
    // Choosing stay (0) returns to main on item kPageQuit, writes no save file and does not ask to
    // close.
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->m_menuPage, kPageMain);
    EXPECT_EQ(app->m_menuItem, kPageQuit);
    EXPECT_FALSE(std::filesystem::exists(AppDir() / "data.sav"));
    EXPECT_EQ(app->exitRequested, 0);

    OpenPage(kPageQuit);
    app->m_save.musicVolume = 30;
    // A step down moves the choice to 1. Enter then asks to close and writes data.sav, which reads
    // back with musicVolume 30.
    MenuFrame(-1); // down to "quit"
    EXPECT_EQ(app->m_quitChoice, 1);
    MenuFrame(0, 0, true);
    EXPECT_EQ(app->exitRequested, 1);
    ASSERT_TRUE(std::filesystem::exists(AppDir() / "data.sav"));
    SaveData saved{};
    ASSERT_TRUE(saved.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(saved.musicVolume, 30);
}

} // namespace

}  // namespace menu_pages_test
