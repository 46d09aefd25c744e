/*
 * Checks what RenderMenu and DrawMouseCursor put on the recorded sprite log for each menu page:
 * which rectangles are cut from which picture, where they land, and how they are scaled and
 * tinted. DrawPage sets the page and runs SetMenuLayout before rendering, because positions come
 * from the layout it stores. The sprite log is cleared in between so each check sees one page.
 * Save data, the menu row and the chosen item pick the values and highlights drawn, and drawing
 * leaves them unchanged.
 */
#include "MenuTestSupport.h"

namespace menu_draw_test {

using namespace menu_test;

namespace {

class MenuDrawTest : public MenuAppTest {
protected:
    void DrawPage(int page)
    {
        app->m_menuPage = page;
        app->SetMenuLayout();
        sprite->calls.clear();
        app->RenderMenu();
    }
};

TEST_F(MenuDrawTest, MainPageAt800x600)
{
    SetScreen(800, 600);
    app->m_menuItem = 2;
    app->m_quitChoice = 1;
    DrawPage(kPageMain);
    EXPECT_EQ(app->m_quitChoice, 1);  // drawing only reads

    const auto background = PicturesOf(2);
    ASSERT_EQ(background.size(), 1u);
    // The whole 1024 x 768 background is drawn once and scaled to the screen, 0.78125 on both axes
    // at 800 x 600.
    EXPECT_TRUE(SameRect(background[0].rect, 0, 0, 1024, 768));
    EXPECT_FLOAT_EQ(background[0].scaleX * 1024.0f, 800.0f);
    EXPECT_FLOAT_EQ(background[0].scaleY * 768.0f, 600.0f);

    const auto title = PicturesOf(3);
    ASSERT_EQ(title.size(), 2u);
    // The second title draw takes the lower half of the 512 x 512 picture, centred on x 400. Its
    // 256 rows are scaled to 150, a quarter of the 600 px screen.
    EXPECT_TRUE(SameRect(title[1].rect, 0, 256, 512, 512));
    EXPECT_FLOAT_EQ(title[1].x, 400.0f);
    EXPECT_FLOAT_EQ(title[1].scaleY * 256.0f, 150.0f); // the top quarter

    const auto items = PicturesOf(5);
    ASSERT_EQ(items.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Item i is the i-th 64-pixel strip of picture 5. x 468.75 is the 640 x 480 origin of 375
        // scaled by 800 / 640, each strip's 512 px is scaled to 400, and only the chosen item 2 is
        // red.
        EXPECT_TRUE(SameRect(items[i].rect, 0, 64 * i, 512, 64 * i + 64));
        EXPECT_FLOAT_EQ(items[i].x, 468.75f);
        EXPECT_NEAR(items[i].y, 192.0f + 48.98f * static_cast<float>(i), 0.01f);
        EXPECT_FLOAT_EQ(items[i].scaleX * 512.0f, 400.0f);
        EXPECT_EQ(items[i].colour, i == 2 ? kRed : kWhite);
    }
    const DrawnText footer = FindText("M30");
    EXPECT_EQ(footer.y, 575.0f);
}

TEST_F(MenuDrawTest, OptionsVolumeOffTextAndFullBar)
{
    app->m_save.musicVolume = 0;
    app->m_save.soundVolume = 100;
    app->m_save.tutorial = 0;
    // Row 2 is the highlighted row, so its label OPTION3 is red while OPTION2 stays white.
    app->m_menuRow = 2;
    DrawPage(kPageOptions);
    // Value column: origin 140 plus the music label's 7 columns of 20.
    const float row1 = 117.0f + 2.0f * 32.0f * 480.0f / 392.0f;
    const DrawnText off = FindText("OPTION8");
    // A zero music volume shows OPTION8 instead of a bar, 40 px right of the value column at 280,
    // while the arrowed form starts at 260.
    EXPECT_FLOAT_EQ(off.x, 280.0f + 40.0f);
    EXPECT_FLOAT_EQ(off.y, row1);
    EXPECT_EQ(FindText("OPTION3").colour, kRed);
    EXPECT_EQ(FindText("OPTION2").colour, kWhite);
    EXPECT_EQ(FindText("< OPTION8 >").x, 260.0f);

    const auto bars = PicturesOf(10);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0].x, 280.0f);
    // Only the full sound volume draws a bar. Its 128 px width scales to 160, eight columns of 20,
    // and its height to one row of 32 x 480 / 392.
    EXPECT_FLOAT_EQ(bars[0].scaleX * 128.0f, 160.0f); // eight text columns
    EXPECT_FLOAT_EQ(bars[0].scaleY * 32.0f, 32.0f * 480.0f / 392.0f);
}

TEST_F(MenuDrawTest, LockedLevelIsGreyWithTheLockedMessage)
{
    // With highestLevel 4, index 4 is drawn white and index 5 grey with the M19 message. The level
    // label shows the index plus one.
    app->m_save.highestLevel = 4;
    for (int level : {4, 5}) {
        SCOPED_TRACE(level);
        g_CurrentLevel = level;
        DrawPage(kPageLevelSelect);
        const auto preview = PicturesOf(8);
        ASSERT_EQ(preview.size(), 1u);
        EXPECT_EQ(preview[0].colour, level == 5 ? kGrey : kWhite);
        EXPECT_FLOAT_EQ(preview[0].x, 260.0f);
        EXPECT_FLOAT_EQ(preview[0].y, 180.0f);
        EXPECT_EQ(HasText("M19"), level == 5);
        EXPECT_EQ(FindText("M11 " + std::to_string(level + 1)).colour, kYellow);
    }
    // These arrows come from the last page drawn. The second and third are the left and right 32
    // px cells of picture 9's row at y 224.
    const auto arrows = PicturesOf(9);
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_TRUE(SameRect(arrows[1].rect, 0, 224, 32, 256));
    EXPECT_TRUE(SameRect(arrows[2].rect, 32, 224, 64, 256));
}

TEST_F(MenuDrawTest, HighScoreNamesAreCutAtTenCharacters)
{
    std::memcpy(app->m_save.names[0], "ABCDEFGHIJ", 10); // no terminator
    std::memcpy(app->m_save.names[1], "KL\0", 3);
    app->m_save.scores[0] = 12345;
    DrawPage(kPageHighScores);
    const DrawnText name = FindText("ABCDEFGHIJ");
    EXPECT_EQ(name.colour, kYellow);
    EXPECT_EQ(name.y, 140.0f);
    EXPECT_TRUE(HasText("KL"));
    // Right-aligned on column 23.
    const DrawnText score = FindText("12345");
    // Five digits at 15 px take 75 px, so the number starts at 460 - 75 = 385 and ends on column
    // 23 of 20 px.
    EXPECT_FLOAT_EQ(score.x + 5.0f * 15.0f, 23.0f * 20.0f);
}

TEST_F(MenuDrawTest, KeyPageShowsNamesAndThePromptOfTheWaitingRow)
{
    app->m_menuRow = 2;
    DrawPage(kPageKeys);
    // With row 2 chosen, the first action's key name is yellow and row 2's is red. While a key is
    // awaited, that row shows OPTION18 in red instead of its key name.
    EXPECT_EQ(FindText("ARROW UP").colour, kYellow);
    EXPECT_EQ(FindText("ARROW DOWN").colour, kRed);
    EXPECT_EQ(FindText("ARROW UP").x, 160.0f + 140.0f);

    app->m_waitingForKey = 1;
    DrawPage(kPageKeys);
    EXPECT_FALSE(HasText("ARROW DOWN"));
    EXPECT_EQ(FindText("OPTION18").colour, kRed);
}

TEST_F(MenuDrawTest, QuitPageHighlightsTheChoice)
{
    app->m_quitChoice = 1;
    DrawPage(kPageQuit);
    EXPECT_EQ(FindText("NO").colour, kWhite);
    EXPECT_EQ(FindText("YES").colour, kRed);
    EXPECT_EQ(FindText("QUIT?").y, 180.0f);
}

TEST_F(MenuDrawTest, CursorArrowFollowsTheSteeringHeadingInPlay)
{
    app->m_pGameState->m_state = 4;
    app->m_mouse.dx = 1;
    MoveMouse(100, 120);
    const struct {
        float heading;
        LONG left;
        float degrees;
    } cases[] = {{90.0f, 32, 0.0f}, {270.0f, 0, 0.0f}, {0.0f, 32, 90.0f}, {180.0f, 0, 90.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        app->m_mouse.heading = c.heading;
        sprite->calls.clear();
        app->DrawMouseCursor();
        const auto arrow = PicturesOf(9);
        ASSERT_EQ(arrow.size(), 1u);
        EXPECT_TRUE(SameRect(arrow[0].rect, c.left, 224, c.left + 32, 256));
        EXPECT_NEAR(arrow[0].rotation, c.degrees * 3.14159265f / 180.0f, 1e-5f);
        EXPECT_EQ(arrow[0].x, 100.0f);
        EXPECT_EQ(arrow[0].y, 120.0f);
    }
}

TEST_F(MenuDrawTest, CursorHidesTenSecondsAfterTheMouseStops)
{
    app->m_pGameState->m_state = 6;
    app->m_mouse.dx = 3;
    app->DrawMouseCursor();
    app->m_mouse.dx = 0;
    app->elapsedTime = 0.5f;
    // Nineteen 0.5 s frames without motion add up to 9.5 s; the twentieth reaches 10 s and draws
    // nothing.
    for (int i = 0; i < 19; ++i)
        app->DrawMouseCursor();
    sprite->calls.clear();
    app->DrawMouseCursor(); // 10 s without motion
    EXPECT_TRUE(sprite->calls.empty());
    // Any motion brings the pointer back as the 32 x 32 cell of picture 1.
    app->m_mouse.dy = -2;
    app->DrawMouseCursor();
    ASSERT_EQ(PicturesOf(1).size(), 1u);
    EXPECT_TRUE(SameRect(PicturesOf(1)[0].rect, 0, 0, 32, 32));

    // In the menus the cursor never hides; an inactive window draws none.
    app->m_pGameState->m_state = 1;
    app->m_mouse.dy = 0;
    app->elapsedTime = 20.0f;
    sprite->calls.clear();
    app->DrawMouseCursor();
    EXPECT_EQ(PicturesOf(1).size(), 1u);
    // With the mouse not wanted in full screen, the cursor draws nothing at all.
    app->m_mouseWanted = 0;
    app->windowed = FALSE;
    sprite->calls.clear();
    app->DrawMouseCursor();
    EXPECT_TRUE(sprite->calls.empty());
}

} // namespace

namespace {

TEST_F(MenuDrawTest, MissingPicturesAreLeftOutWithoutFailingTheFrame)
{
    // Every picture id and the font texture are set to 0, and each page must still render and
    // return 0.
    for (auto& id : app->m_pictures)
        id = 0;
    app->m_spriteText.m_textureId = 0;
    for (int page : {kPageMain, kPageLevelSelect, kPageOptions, kPageKeys}) {
        SCOPED_TRACE(page);
        app->m_menuPage = page;
        app->SetMenuLayout();
        EXPECT_EQ(app->RenderMenu(), 0);
    }
}

} // namespace

}  // namespace menu_draw_test
