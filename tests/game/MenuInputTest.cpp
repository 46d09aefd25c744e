/*
 * Exercises the menu's input side. SetMenuLayout places each page and stores the origin and the
 * row under the mouse in g_MenuOriginX, g_MenuOriginY and g_MenuItemUnderMouse. The selection
 * helpers read that row together with mouse clicks and m_input commands. m_lastMouseRow is what
 * tells a moved mouse from a resting one: setting it equal to the row under the mouse makes the
 * pointer count as still, so only keys move the choice. Each helper consumes the click or Enter it
 * uses, and ClearCommands between calls makes the next key a new press.
 */
#include "MenuTestSupport.h"

namespace menu_input_test {

using namespace menu_test;

namespace {

class MenuInputTest : public MenuAppTest {
protected:
    // The layout of `page` with the mouse at (x, y), the mouse counted as not moved.
    void StillMouseOn(int page, int x, int y)
    {
        app->m_menuPage = page;
        MoveMouse(x, y);
        app->SetMenuLayout();
        app->m_lastMouseRow = g_MenuItemUnderMouse;
    }
};

// One expected layout: screen size, page and mouse height go in; origin and row under the mouse
// (-1 for none) come out.
struct LayoutCase {
    int width, height, page, mouseY;
    float originX, originY;
    int rowUnderMouse;
};

TEST_F(MenuInputTest, LayoutOfEveryPageAtTwoScreenSizes)
{
    // At 640 x 480 the main page starts at (375, 156), and at 800 x 600 its x scales by 1.25 to
    // 468.75. A pointer at y 200 is 44 px below the main origin, so it falls in row 1 of the 39 px
    // rows.
    const LayoutCase cases[] = {
        {640, 480, kPageMain, 200, 375.0f, 156.0f, 1},
        {640, 480, kPageLevelSelect, 200, 200.0f, 195.0f, -1},
        {640, 480, kPageQuit, 240, 200.0f, 195.0f, 0},
        {640, 480, kPageHighScores, 0, 200.0f, 0.0f, -1},
        {640, 480, kPageHelp, 100, 200.0f, 0.0f, 1},
        {640, 480, kPageOptions, 200, 140.0f, 117.0f, 1},
        {640, 480, kPageKeys, 200, 160.0f, 39.0f, 3},
        {800, 600, kPageMain, 250, 468.75f, 192.0f, 1},
        {800, 600, kPageOptions, 250, 175.0f, 144.0f, 1},
        {800, 600, kPageKeys, 250, 200.0f, 48.0f, 3},
        {800, 600, kPageQuit, 250, 250.0f, 240.0f, -1},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " page " << c.page << " y " << c.mouseY);
        SetScreen(c.width, c.height);
        app->m_menuPage = c.page;
        MoveMouse(10, c.mouseY);
        app->SetMenuLayout();
        EXPECT_FLOAT_EQ(g_MenuOriginX, c.originX);
        EXPECT_FLOAT_EQ(g_MenuOriginY, c.originY);
        EXPECT_EQ(g_MenuItemUnderMouse, c.rowUnderMouse);
    }
}

TEST_F(MenuInputTest, TinyBackBufferDoesNotDivideByZero)
{
    SetScreen(8, 8);
    app->m_menuPage = kPageMain;
    MoveMouse(4, 4);
    app->SetMenuLayout(); // rows of one pixel
    // With one-pixel rows the origin is 2 and the pointer at y 4 lands in row (4 - 2) / 1 = 2,
    // with no division by a zero row height.
    EXPECT_EQ(g_MenuOriginY, 2.0f);
    EXPECT_EQ(g_MenuItemUnderMouse, 2);
}

TEST_F(MenuInputTest, PointerOutsideTheListPullsToTheEndsAndClicksNeverValidate)
{
    int item = 2;
    StillMouseOn(kPageMain, 400, 300);
    // Above the list, the choice is pulled to the first item and the click is consumed without
    // validating.
    MoveMouse(400, 100); // above the first item
    Click();
    app->SetMenuLayout();
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(app->m_mouse.click[kMouseLeft], 0);

    // Below the list, the choice goes to the last item, 4, and a click there still does not
    // validate.
    MoveMouse(400, 460); // below the last item
    app->SetMenuLayout();
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 4);
    Click();
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 4);

    // x 300 is left of the strips, which start at 375 at this size, so a click on item 1's band is
    // ignored and the item stays 4.
    MoveMouse(300, 200); // left of the strips, on item 1's band
    app->SetMenuLayout();
    app->m_lastMouseRow = g_MenuItemUnderMouse;
    Click();
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 4);
}

TEST_F(MenuInputTest, ClickOnAnItemBandValidatesItInTheSameFrame)
{
    // Highlight moved away by the keyboard while the mouse rests on item 2.
    int item = 0;
    // y 239 is 5 px into item 2's band, which starts at 156 + 2 x 39 = 234.
    StillMouseOn(kPageMain, 400, 156 + 2 * 39 + 5);
    Click();
    // The click picks item 2 and validates it in one call, although the choice was 0.
    EXPECT_TRUE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 2);
    EXPECT_EQ(app->m_lastMouseRow, 1); // the next frame follows the row again

    // Moved onto item 3 and clicked in one frame.
    item = 0;
    // y 278 lies in item 3's band, so moving and clicking in the same frame also validates.
    MoveMouse(400, 156 + 3 * 39 + 5);
    app->SetMenuLayout();
    Click();
    EXPECT_TRUE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 3);
}

TEST_F(MenuInputTest, KeysStepWithoutWrapAndEscapeKeepsTheItem)
{
    int item = 0;
    StillMouseOn(kPageMain, 0, 0);
    // vertical 1 steps up and -1 steps down, one item per press with no wrap at 0 or 4. The same
    // command is repeated after ClearCommands to check that the end holds.
    app->m_input.vertical = 1; // up on the first item
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    ClearCommands();
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 0);

    item = 4;
    app->m_input.vertical = -1; // down on the last item
    app->SelectMenuItem(&item, 4, true);
    ClearCommands();
    app->SelectMenuItem(&item, 4, true);
    EXPECT_EQ(item, 4);

    item = 2;
    app->m_input.vertical = -1;
    app->SelectMenuItem(&item, 4, true);
    EXPECT_EQ(item, 3);

    ClearCommands();
    // Escape returns true and leaves the item at 3, even with an up step pending.
    app->m_input.escape = 1;
    app->m_input.vertical = 1;
    EXPECT_TRUE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 3);

    ClearCommands();
    app->m_input.enter = 1;
    EXPECT_TRUE(app->SelectMenuItem(&item, 4, true));
}

TEST_F(MenuInputTest, LeftRightChoiceByClickSideArrowsAndEscape)
{
    // With edges at 260 and 400, a click at or left of 260 chooses left and one at or right of 400
    // chooses right, neither validating. A click between them validates by setting Enter, and
    // every click is consumed.
    StillMouseOn(kPageLevelSelect, 0, 300);
    struct ClickCase {
        int x;
        bool result;
        int choice;
        int enter;
    } cases[] = {{260, false, kChoiceLeft, 0}, {100, false, kChoiceLeft, 0}, {400, false, kChoiceRight, 0},
                 {300, true, 0, 1}};
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.x);
        ClearCommands();
        int choice = 0;
        MoveMouse(c.x, 300);
        Click();
        EXPECT_EQ(app->ChooseLeftRight(0.02f, 260.0f, 400.0f, &choice, true), c.result);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(app->m_input.enter, c.enter);
        EXPECT_EQ(app->m_mouse.click[kMouseLeft], 0);
    }

    ClearCommands();
    int choice = 0;
    // A click above the page origin is ignored and leaves the choice at 0.
    MoveMouse(300, 100); // above the page origin
    Click();
    EXPECT_FALSE(app->ChooseLeftRight(0.02f, 260.0f, 400.0f, &choice, true));
    EXPECT_EQ(choice, 0);

    // horizontal 1 picks left and -1 picks right; Escape gives kChoiceBack and returns true.
    app->m_input.horizontal = 1;
    app->ChooseLeftRight(0.02f, 260.0f, 400.0f, &choice, true);
    EXPECT_EQ(choice, kChoiceLeft);
    app->m_input.horizontal = -1;
    app->ChooseLeftRight(0.02f, 260.0f, 400.0f, &choice, true);
    EXPECT_EQ(choice, kChoiceRight);
    ClearCommands();
    app->m_input.escape = 1;
    EXPECT_TRUE(app->ChooseLeftRight(0.02f, 260.0f, 400.0f, &choice, true));
    EXPECT_EQ(choice, kChoiceBack);
}

TEST_F(MenuInputTest, OptionsRowsZeroFourAndFiveValidateOnAClickAnywhere)
{
    // On options rows 0, 4 and 5 a click anywhere, even off the page, validates without changing
    // the row. On row 1 the same click does nothing.
    for (int row : {0, 4, 5}) {
        SCOPED_TRACE(row);
        StillMouseOn(kPageOptions, 10, 10); // left of the page, above it
        int choice = 0;
        int current = row;
        Click();
        EXPECT_TRUE(app->HandleOptionsRow(0.02f, 140.0f, 300.0f, &choice, &current));
        EXPECT_EQ(choice, kChoiceValidate);
        EXPECT_EQ(current, row);
    }
    StillMouseOn(kPageOptions, 10, 10);
    int choice = 0;
    int row = 1;
    Click();
    EXPECT_FALSE(app->HandleOptionsRow(0.02f, 140.0f, 300.0f, &choice, &row));
    EXPECT_EQ(choice, 0);
}

TEST_F(MenuInputTest, RowEditorFollowsTheMouseThenTakesClicksOnTheRow)
{
    StillMouseOn(kPageOptions, 200, 0);
    int row = 0;
    int choice = 0;
    // A moving mouse takes the row editor to the row under it, here row 2 at y 239 on a page whose
    // origin is 117.
    MoveMouse(200, 117 + 3 * 39 + 5); // row 2's band
    app->SetMenuLayout();
    EXPECT_FALSE(app->HandleOptionsRow(0.02f, 140.0f, 300.0f, &choice, &row));
    EXPECT_EQ(row, 2);

    const struct {
        int x;
        bool result;
        int choice;
    } clicks[] = {{100, false, kChoiceLeft}, {300, false, kChoiceRight}, {200, true, kChoiceValidate}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.x);
        choice = 0;
        MoveMouse(c.x, 117 + 3 * 39 + 5);
        Click();
        EXPECT_EQ(app->HandleOptionsRow(0.02f, 140.0f, 300.0f, &choice, &row), c.result);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(row, 2);
    }

    choice = 0;
    // vertical 1 moves up one row, from 2 to 1, and returns true.
    app->m_input.vertical = 1;
    EXPECT_TRUE(app->HandleOptionsRow(0.02f, 140.0f, 300.0f, &choice, &row));
    EXPECT_EQ(row, 1);
    ClearCommands();
    app->m_input.horizontal = -1;
    EXPECT_FALSE(app->HandleOptionsRow(0.02f, 140.0f, 300.0f, &choice, &row));
    EXPECT_EQ(choice, kChoiceRight);

    ClearCommands();
    app->m_input.escape = 1;
    // HandleKeysRow takes Escape as kChoiceBack and moves to row 8; Enter gives kChoiceValidate
    // and clears the Enter command.
    EXPECT_TRUE(app->HandleKeysRow(0.02f, 140.0f, 300.0f, &choice, &row));
    EXPECT_EQ(choice, kChoiceBack);
    EXPECT_EQ(row, 8);

    ClearCommands();
    app->m_input.enter = 1;
    EXPECT_TRUE(app->HandleKeysRow(0.02f, 140.0f, 300.0f, &choice, &row));
    EXPECT_EQ(choice, kChoiceValidate);
    EXPECT_EQ(app->m_input.enter, 0);
}

TEST_F(MenuInputTest, AnyKeyOrClickCooldownRunsOnlyAfterKeys)
{
    const float dt = 0.125f;
    PressKey(DIK_A);
    EXPECT_TRUE(app->AnyKeyOrClick(dt));
    // Held: no new press.
    std::memcpy(app->m_input.previousKeys, app->m_input.keys, 256);
    Click();
    int frames = 0;
    while (!app->AnyKeyOrClick(dt) && frames < 20)
        ++frames;
    EXPECT_EQ(frames, 3); // reported in the fourth frame: 0.5 s after the key
    Click();
    EXPECT_TRUE(app->AnyKeyOrClick(dt)); // a click starts no cooldown
    EXPECT_FALSE(app->AnyKeyOrClick(dt));

    // A continuous left button goes back to single clicks, the held click dropped.
    app->m_mouse.continuous[kMouseLeft] = 1;
    app->m_mouse.held[kMouseLeft] = 1;
    Click();
    EXPECT_FALSE(app->AnyKeyOrClick(dt));
    EXPECT_EQ(app->m_mouse.continuous[kMouseLeft], 0);
    EXPECT_EQ(app->m_mouse.held[kMouseLeft], 0);
}

TEST_F(MenuInputTest, StepMenuValueIsRateLimited)
{
    int value = 3;
    app->m_input.vertical = -1;
    // vertical -1 raises the value at once, from 3 to 4. A second step needs 0.07 s, so 0.02 +
    // 0.02 is too soon, and after 0.06 more the step is held at the maximum of 4.
    EXPECT_FALSE(app->StepMenuValue(0.02f, &value, 4));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(app->StepMenuValue(0.02f, &value, 4)); // inside the 0.07 s delay
    EXPECT_EQ(value, 4);
    app->StepMenuValue(0.06f, &value, 4); // past the delay; held at the maximum
    EXPECT_EQ(value, 4);
    app->m_input.vertical = 1;
    // vertical 1 lowers the value from 4 to 3, and Enter makes the call return true.
    app->StepMenuValue(0.08f, &value, 4);
    EXPECT_EQ(value, 3);
    app->m_input.enter = 1;
    EXPECT_TRUE(app->StepMenuValue(0.0f, &value, 4));
}

TEST_F(MenuInputTest, ReturnToMainMenuKeepsTheItemUntilTheMouseMoves)
{
    app->m_menuPage = kPageOptions;
    MoveMouse(400, 300);
    Click();
    app->m_input.enter = 1;
    // ReturnToMainMenu opens the main page on item 3, consumes the click and Enter, and syncs
    // m_lastMouseRow so the resting mouse does not take the item away.
    app->ReturnToMainMenu(3);
    EXPECT_EQ(app->m_menuPage, kPageMain);
    EXPECT_EQ(app->m_menuItem, 3);
    EXPECT_EQ(app->m_lastMouseRow, g_MenuItemUnderMouse);
    EXPECT_EQ(app->m_mouse.click[kMouseLeft], 0);
    EXPECT_EQ(app->m_input.enter, 0);
    int item = app->m_menuItem;
    EXPECT_FALSE(app->SelectMenuItem(&item, 4, true));
    EXPECT_EQ(item, 3);
}

TEST(KeyNamesTest, TableFirstThenCharacterMap)
{
    const struct {
        int code;
        // Names come from a table first and from the character map otherwise. A code with no name
        // returns false and leaves an empty string.
        const char* name;
    } cases[] = {{0xC8, "Arrow Up"}, {0x39, "Space"}, {0x1A, "["},  {0x1B, "]"}, {0x29, "`"},
                 {0x2B, "\\"},       {0x10, "q"},     {0x02, "1"},  {0x33, ","}, {0x34, "."},
                 {0x38, "Left ALT"}, {0x01, nullptr}, {0x54, nullptr}, {0xFF, nullptr}, {0x00, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        char name[kKeyNameSize];
        EXPECT_EQ(KeyDisplayName(c.code, name, sizeof name), c.name != nullptr);
        EXPECT_STREQ(name, c.name ? c.name : "");
    }
    char small[4];
    // A four-byte buffer holds three characters and the terminator, so the longer name is cut to
    // "Pg ".
    EXPECT_TRUE(KeyDisplayName(0xD1, small, sizeof small));
    EXPECT_STREQ(small, "Pg ");
}

} // namespace

}  // namespace menu_input_test
