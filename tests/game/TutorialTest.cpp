/*
 * Checks what the tutorial window, its hints and the inactive notice draw at 640 by 480: which
 * pictures and texts each page gives, where the prompt goes, and which seen flags change. Each
 * test starts from reset tutorial flags. DrawWindow clears the recorded sprite calls, updates the
 * window, then draws it, so each check sees a single frame's drawing. Positions follow the
 * window's corner: a picture at 84, 160 is 20 to the right of it and 20 below it.
 */
#include "MenuTestSupport.h"

namespace tutorial_test {

using namespace menu_test;

namespace {

// At 640 x 480: the window's left edge x0 = 64 and top y0 = 140.
class TutorialTest : public MenuAppTest {
protected:
    // Flags are reset first so that no page counts as seen from an earlier test.
    void SetUp() override
    {
        MenuAppTest::SetUp();
        app->ResetTutorialFlags();
        app->m_pGameState->m_state = 3;
        g_CurrentLevel = 1;
    }
    // The update runs before the draw because the update settles the page: page -3 below level 6
    // becomes page 0. The HRESULT returned is the draw's.
    HRESULT DrawWindow()
    {
        sprite->calls.clear();
        app->UpdateTutorialWindow();
        return app->DrawTutorialWindow();
    }
    // Counts draws of the window panel, picture kTutorialBase + 0.
    int Panels() const { return static_cast<int>(PicturesOf(kTutorialBase + 0).size()); }
};

TEST_F(TutorialTest, TutorialsOffShowOnlyThePrompt)
{
    // With tutorials off, only the prompt is drawn, 20 lower than on an introduction page, and
    // both hints draw nothing.
    app->m_save.tutorial = 0;
    app->m_tutorialPage = 0;
    EXPECT_EQ(DrawWindow(), 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(FindText("PRESS").y, 320.0f);
    EXPECT_TRUE(Pictures().empty());

    sprite->calls.clear();
    app->DrawTutorialHint(3);
    app->DrawPointsHint(100);
    EXPECT_TRUE(sprite->calls.empty());
}

TEST_F(TutorialTest, IntroductionPagesWithTheirPictureAndText)
{
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        app->m_tutorialPage = 0;
        app->m_introIndex = index;
        DrawWindow();
        EXPECT_EQ(Panels(), 1);
        // Introduction index n shows picture kTutorialBase + 1 + n, whole at 128 by 128, 20 in
        // from the window's corner. Its text starts at x 220, and the second introduction's text
        // starts 20 lower.
        const auto picture = PicturesOf(kTutorialBase + 1 + index);
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_TRUE(SameRect(picture[0].rect, 0, 0, 128, 128));
        EXPECT_FLOAT_EQ(picture[0].x, 84.0f);
        EXPECT_FLOAT_EQ(picture[0].y, 160.0f);
        const DrawnText text = FindText("INTRO" + std::to_string(index));
        EXPECT_FLOAT_EQ(text.x, 220.0f);
        EXPECT_FLOAT_EQ(text.y, index == 0 ? 160.0f : 180.0f);
        EXPECT_EQ(text.colour, kYellow);
        EXPECT_EQ(FindText("PRESS").y, 300.0f);
    }
}

TEST_F(TutorialTest, TeleporterPageShownOnceThenSeen)
{
    app->m_tutorialPage = 10;
    DrawWindow();
    const auto picture = PicturesOf(kTutorialBase + 7);
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_FLOAT_EQ(picture[0].x, 104.0f);
    EXPECT_FLOAT_EQ(picture[0].y, 200.0f);
    EXPECT_EQ(FindText("TITLE10").y, 160.0f);
    EXPECT_FLOAT_EQ(FindText("TEXT10").x, 184.0f);
    // Drawing clears the next-frame flag at once; the page's own unseen flag stays set until the
    // window is dismissed.
    EXPECT_EQ(app->m_tutorialUnseenNext[10], 0);
    EXPECT_EQ(app->m_tutorialUnseen[10], 1); // seen only once dismissed

    // Once seen, the page draws only the panel and the prompt.
    app->m_tutorialUnseen[10] = 0;
    DrawWindow();
    EXPECT_EQ(Panels(), 1);
    EXPECT_FALSE(HasText("TITLE10"));
    EXPECT_TRUE(HasText("PRESS"));
}

TEST_F(TutorialTest, VehiclePicturesAndPagesWithoutPicture)
{
    // Maps a page to its picture number, with -1 for a page drawn without a picture; every picture
    // but the panel is counted.
    const struct {
        int page;
        int picture;
    } cases[] = {{11, 8}, {23, 9}, {24, 10}, {25, 11}, {26, 12}, {1, -1}, {5, -1}, {12, -1}, {27, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        app->m_tutorialPage = c.page;
        DrawWindow();
        int pictures = 0;
        for (const auto& p : Pictures())
            pictures += p.picture != kTutorialBase ? 1 : 0;
        EXPECT_EQ(pictures, c.picture < 0 ? 0 : 1);
        if (c.picture >= 0) {
            EXPECT_EQ(PicturesOf(kTutorialBase + c.picture).size(), 1u);
        }
        EXPECT_TRUE(HasText("TITLE" + std::to_string(c.page)));
    }
}

TEST_F(TutorialTest, MissingPictureIsLeftOutAndAFailedDrawEndsTheWindow)
{
    // Picture number 0 means none: the page is drawn without it, and the draw still succeeds.
    app->m_tutorialPictures[7] = 0;
    app->m_tutorialPage = 10;
    EXPECT_EQ(DrawWindow(), 0);
    EXPECT_TRUE(HasText("TITLE10"));

    app->m_tutorialPictures[7] = 28;
    // A picture that fails to draw ends the window with a negative result before the title is
    // drawn.
    sprite->failing = manager->GetTexture(28);
    EXPECT_LT(DrawWindow(), 0);
    EXPECT_FALSE(HasText("TITLE10"));
}

TEST_F(TutorialTest, BonusPagesFromLevelSixAndIntroductionBefore)
{
    // Page -3 below level 6 is turned into the first introduction page. From level 6 it shows
    // bonus 3 with picture 15 and clears that bonus's next-frame flag.
    app->m_tutorialPage = -3;
    g_CurrentLevel = 2;
    DrawWindow();
    EXPECT_EQ(app->m_tutorialPage, 0);
    EXPECT_TRUE(HasText("INTRO0"));

    app->m_tutorialPage = -3;
    g_CurrentLevel = 6;
    DrawWindow();
    EXPECT_EQ(FindText("BONUS3").y, 160.0f);
    EXPECT_TRUE(HasText("BTEXT3"));
    EXPECT_EQ(PicturesOf(kTutorialBase + 15).size(), 1u);
    EXPECT_EQ(app->m_bonusUnseenNext[3], 0);
}

TEST_F(TutorialTest, IntroductionAlreadyShownDrawsPanelAndPrompt)
{
    app->m_tutorialPage = 0;
    app->m_introIndex = 2;
    // An introduction that is no longer pending draws only the panel and the prompt, and leaves
    // bonus 0's flag alone.
    app->m_introPending[2] = 0;
    DrawWindow();
    EXPECT_EQ(Panels(), 1);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(FindText("PRESS").y, 300.0f);
    EXPECT_EQ(app->m_bonusUnseenNext[0], 1);

    // Page 28, one past the last tutorial page 27, puts the prompt higher, at 240.
    app->m_tutorialPage = 28;
    DrawWindow();
    EXPECT_EQ(FindText("PRESS").y, 240.0f);
}

TEST_F(TutorialTest, HintsShowTheTextUntilSeenThenTheTitle)
{
    const struct {
        int page;
        bool unseen;
        const char* shown;
    } cases[] = {{5, true, "TEXT5"}, {5, false, "TITLE5"}, {0, true, "TEXT0"}, {0, false, nullptr},
                 {-1, true, nullptr}, {40, true, nullptr}};
    // A hint shows a page's text while the page is unseen and its title once seen, at y 80 in red.
    // Page 0 when seen, and pages outside 0 to 27, draw nothing yet still return 0. Flags are set
    // only for pages in that range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.page >= 0 && c.page < 28)
            app->m_tutorialUnseen[c.page] = c.unseen ? 1 : 0;
        sprite->calls.clear();
        EXPECT_EQ(app->DrawTutorialHint(c.page), 0);
        if (c.shown) {
            const DrawnText t = FindText(c.shown);
            EXPECT_EQ(t.y, 80.0f);
            EXPECT_EQ(t.colour, kRed);
        } else {
            EXPECT_TRUE(sprite->calls.empty());
        }
    }
}

TEST_F(TutorialTest, PointsHintIsATextWithTheNumberNeverAFormat)
{
    app->DrawPointsHint(250);
    EXPECT_TRUE(HasText("250 POINTS"));

    // A pattern full of other conversions: only %d takes the number, and the rest is shown as
    // written, upper-cased on drawing.
    std::snprintf(g_szTutorialTexts[kPointsHintText], kLongTextSize, "%s", "%s%n %d %x");
    sprite->calls.clear();
    app->DrawPointsHint(7);
    EXPECT_TRUE(HasText("%S%N 7 %X"));

    // An entry filled to its last byte with no %d is drawn whole, all 63 characters.
    std::memset(g_szTutorialTexts[kPointsHintText], 'A', kLongTextSize - 1);
    g_szTutorialTexts[kPointsHintText][kLongTextSize - 1] = '\0';
    sprite->calls.clear();
    app->DrawPointsHint(7);
    EXPECT_TRUE(HasText(std::string(63, 'A')));
}

TEST_F(TutorialTest, InactiveNoticeAndWindowPanel)
{
    sprite->calls.clear();
    EXPECT_EQ(app->DrawInactiveNotice(), 0);
    // The panel is a 64-pixel picture stretched to 512 by 200 at the window's corner, 64, 140,
    // with the notice's texts M27 and M28 on it.
    const auto panel = PicturesOf(kTutorialBase);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_FLOAT_EQ(panel[0].x, 64.0f);
    EXPECT_FLOAT_EQ(panel[0].y, 140.0f);
    EXPECT_FLOAT_EQ(panel[0].scaleX * 64.0f, 512.0f);
    EXPECT_FLOAT_EQ(panel[0].scaleY * 64.0f, 200.0f);
    EXPECT_EQ(FindText("M27").y, 200.0f);
    EXPECT_EQ(FindText("M28").colour, kYellow);
}

} // namespace

}  // namespace tutorial_test
