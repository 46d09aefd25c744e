/*
 * Drives the in-game heads-up display through the app fixture. Each test sets world, player, level
 * and game-state fields, runs one UpdateHud and RenderHud pass with the sprite log emptied, and
 * looks up the recorded texts and pictures by string to check their place and colour. HudTest
 * builds a maze world with one player and a level, hands it to the app as both maze and game
 * world, and takes it back in TearDown. Timers advanced between frames carry hint lifetimes,
 * one-time warnings and the score count-up, so several tests depend on the order of their DrawHud
 * calls.
 */
#include "MenuTestSupport.h"

#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "world/Level.h"

namespace hud_test {

using namespace menu_test;

namespace {

class HudTest : public MenuAppTest {
protected:
    // The starting values (42 pellets, 3 lives, 4 shots, score 1000, level 3, state 4) are the
    // strings the layout test looks up, so changing one changes which text FindText must find.
    void SetUp() override
    {
        MenuAppTest::SetUp();
        world = new CMazeWorld(0, 0);
        world->CreatePlayer(0, 1);
        world->m_pLevel = new CLevel();
        app->m_pMazeWorld = world;
        app->m_pGameWorld = world;
        app->ResetTutorialFlags();
        level()->m_pelletsLeft = 42;
        player()->m_lives = 3;
        player()->m_shotCount = 4;
        player()->m_score = 1000;
        app->m_pGameState->m_state = 4;
        g_CurrentLevel = 3;
        g_Score = 1000;
    }
    // Both app pointers are cleared before the world is deleted, so neither is left pointing at
    // freed memory when the base class tears the app down.
    void TearDown() override
    {
        app->m_pMazeWorld = nullptr;
        app->m_pGameWorld = nullptr;
        delete world;
        MenuAppTest::TearDown();
    }
    CPlayer* player() const { return world->Player(0); }
    CLevel* level() const { return world->m_pLevel; }
    CGameState* game() const { return app->m_pGameState; }
    // Clearing the sprite log first leaves only this frame's calls for FindText and HasText. The
    // update runs before the render with the app's current elapsedTime, so timer effects show in
    // the same frame.
    void DrawHud()
    {
        sprite->calls.clear();
        app->UpdateHud(app->elapsedTime);
        EXPECT_EQ(app->RenderHud(), 0);
    }
    // Fills in the player fields the HUD reads for an item pickup. m_showInfo set to 1 raises the
    // info display, and the tests set it back to 0 to let the hint run out.
    void TakeItem(DWORD type, int page, int points = 0)
    {
        player()->m_lastItemType = type;
        player()->m_infoIndex = page;
        player()->m_lastBonusPoints = points;
        player()->m_showInfo = 1;
    }

    CMazeWorld* world = nullptr;
};

TEST_F(HudTest, CountersAroundTheEdgesAt640x480)
{
    DrawHud();
    // Advance 15 px; shots label 2 characters wide at the right edge.
    const DrawnText shots = FindText("M9");
    // With a 15 px advance, 640 - 15 x 2.5 = 602.5 is the x the two-character label is expected
    // at.
    EXPECT_FLOAT_EQ(shots.x, 640.0f - 15.0f * 2.5f);
    EXPECT_EQ(shots.y, 0.0f);
    EXPECT_EQ(shots.colour, kGreen);
    const DrawnText shotCount = FindText("4");
    // The one-digit count is centred under the two-character label: (30 - 15) / 2 = 7.5 px right
    // of it.
    EXPECT_FLOAT_EQ(shotCount.x, shots.x + 7.5f);
    EXPECT_EQ(shotCount.y, 20.0f);

    EXPECT_EQ(FindText("M5").x, 0.0f);
    EXPECT_EQ(FindText("M5").colour, kYellow);
    EXPECT_EQ(FindText("42").y, 20.0f);

    const DrawnText levelText = FindText("M15 3");
    EXPECT_EQ(levelText.y, 460.0f);
    EXPECT_EQ(levelText.colour, kWhite);

    const DrawnText score = FindText("M31");
    EXPECT_FLOAT_EQ(score.x, 20.0f / 3.0f);
    EXPECT_EQ(score.y, 440.0f);
    EXPECT_EQ(FindText("1000").y, 460.0f);

    const DrawnText lives = FindText("M6");
    EXPECT_EQ(lives.colour, kYellow);
    EXPECT_EQ(lives.y, 440.0f);
    EXPECT_FLOAT_EQ(FindText("2").x, lives.x + 30.0f); // 2 lives besides the one in play, field of 5
    EXPECT_FALSE(HasText("M10"));
    EXPECT_FALSE(HasText("M17"));
    EXPECT_FALSE(HasText("M21"));
}

TEST_F(HudTest, LastLifeLevelCapAndBottomLineAt800x600)
{
    SetScreen(800, 600);
    player()->m_lives = 1;
    g_CurrentLevel = 61;
    DrawHud();
    // The draw clamps the global level, so 61 comes back as 60 and the label shows 60.
    EXPECT_EQ(g_CurrentLevel, 60);
    EXPECT_EQ(FindText("M15 60").y, 575.0f);
    EXPECT_FALSE(HasText("M6"));
    const DrawnText last = FindText("M10");
    EXPECT_FLOAT_EQ(last.x, 800.0f - 18.0f * 3.5f); // advance trunc(25 x 0.75) = 18
    EXPECT_FLOAT_EQ(last.y, 575.0f);
}

TEST_F(HudTest, BonusLevelShowsItsBonusesAndTime)
{
    game()->m_bonusLevel = 1;
    // A 7.5 s timer is shown as 7, whole seconds only.
    game()->SetTimer(7.5f, 1);
    DrawHud();
    EXPECT_TRUE(HasText("M24"));
    EXPECT_FALSE(HasText("M5"));
    const DrawnText time = FindText("M26 7");
    EXPECT_EQ(time.y, 40.0f);
    EXPECT_EQ(time.colour, kOrange);

    // Under one second the time line is dropped rather than showing 0.
    game()->SetTimer(0.9f, 1);
    DrawHud();
    EXPECT_FALSE(HasText("M26 0"));

    // In state 5 of a bonus level the window shows M25 where a normal level shows M3, as
    // MessageWindowOfEachEndState expects.
    game()->m_state = 5;
    DrawHud();
    EXPECT_EQ(FindText("M25").y, 180.0f);
    EXPECT_FALSE(HasText("M3"));
}

TEST_F(HudTest, NoPelletsAndTheExitWarning)
{
    level()->m_pelletsLeft = 0;
    DrawHud();
    EXPECT_TRUE(HasText("M8"));
    EXPECT_EQ(FindText("M17").colour, kRed);
    EXPECT_EQ(FindText("M17").y, 100.0f);

    // A non-zero player sequence removes the exit warning.
    game()->m_playerSequence = 3;
    DrawHud();
    EXPECT_FALSE(HasText("M17"));

    level()->m_pelletsLeft = -1; // never counted
    DrawHud();
    // A negative count still gives M8 but never the red warning.
    EXPECT_TRUE(HasText("M8"));
    EXPECT_FALSE(HasText("M17"));
}

TEST_F(HudTest, NoShotsWarningOncePerRunOut)
{
    // An empty count shows M21 and marks it shown in the session. After 5 s it is gone and stays
    // gone while the flag is set; one shot clears the flag, so running out again shows it again.
    player()->m_shotCount = 0;
    DrawHud();
    EXPECT_EQ(FindText("M21").y, 20.0f);
    EXPECT_TRUE(app->m_session.NoShotsShown());
    game()->AdvanceTimers(5.0f);
    DrawHud();
    EXPECT_FALSE(HasText("M21"));

    player()->m_shotCount = 1;
    DrawHud();
    EXPECT_FALSE(app->m_session.NoShotsShown());
    player()->m_shotCount = 0;
    DrawHud();
    EXPECT_TRUE(HasText("M21"));
}

TEST_F(HudTest, MessageWindowOfEachEndState)
{
    const struct {
        int state;
        const char* message;
    } cases[] = {{5, "M3"}, {6, "M2"}, {7, "M1"}, {8, "M0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        game()->m_state = c.state;
        // Restarting the HUD timer with 2 s elapsed puts the score count-up past its first second,
        // so the line shows the full 1000.
        app->m_hudTimerRestart = 1;
        app->elapsedTime = 2.0f;
        DrawHud();
        EXPECT_EQ(PicturesOf(kTutorialBase).size(), 1u);
        EXPECT_EQ(FindText(c.message).y, 180.0f);
        EXPECT_EQ(FindText("M4 1000 M14").y, 220.0f);
        EXPECT_EQ(FindText("PRESS").y, 280.0f);
    }
}

TEST_F(HudTest, ScoreCountsUpDuringTheFirstSecond)
{
    game()->m_state = 6;
    app->m_hudTimerRestart = 1;
    // Half of the one-second count-up shows 1000 x 0.5 = 500. That first frame also clears the
    // restart flag, and a second 0.5 s frame reaches the full score.
    app->elapsedTime = 0.5f;
    DrawHud();
    EXPECT_TRUE(HasText("M4 500 M14"));
    EXPECT_EQ(app->m_hudTimerRestart, 0);
    DrawHud();
    EXPECT_TRUE(HasText("M4 1000 M14"));
}

TEST_F(HudTest, NameEntryShowsTheNameCutToItsBuffer)
{
    game()->m_state = 10;
    // The eleven bytes have no terminator, so the drawn name must stop at the buffer's end and
    // still show all eleven.
    std::memcpy(app->m_playerName, "ABCDEFGH-XY", 11); // no terminator
    DrawHud();
    EXPECT_EQ(FindText("M22").y, 200.0f);
    EXPECT_EQ(FindText("ABCDEFGH-XY").colour, kYellow);
    EXPECT_EQ(FindText("M23").y, 280.0f);
}

TEST_F(HudTest, PausePromptWithTheChosenWordInRed)
{
    game()->m_state = 9;
    // Item 1 is the second word, YES, which is the one drawn in red.
    app->m_menuItem = 1;
    DrawHud();
    const DrawnText question = FindText("PAUSED?");
    EXPECT_EQ(question.y, 160.0f);
    // Question width trunc(7 x 0.75 x 20) = 105; the words start 1.5 cells left of its centre.
    const float x = (640.0f - 105.0f) / 2.0f;
    const DrawnText no = FindText("NO");
    // x = 267.5; adding half the width truncated (52) gives the centre 319.5, and 1.5 cells of 20
    // to the left gives 289.5, truncated to 289 for NO.
    EXPECT_EQ(no.x, static_cast<float>(static_cast<int>(x + 52.0f - 30.0f)));
    EXPECT_EQ(no.y, 200.0f);
    EXPECT_EQ(no.colour, kWhite);
    EXPECT_EQ(FindText("YES").y, 240.0f);
    EXPECT_EQ(FindText("YES").colour, kRed);
}

TEST_F(HudTest, InactiveWindowShowsOnlyTheNotice)
{
    for (int state : {4, 6, 9}) {
        SCOPED_TRACE(state);
        game()->m_state = state;
        // With the mouse not wanted, each of these states draws the two notice texts and nothing
        // else.
        app->m_mouseWanted = 0;
        DrawHud();
        EXPECT_EQ(Texts().size(), 2u);
        EXPECT_TRUE(HasText("M27"));
        EXPECT_TRUE(HasText("M28"));
    }
}

TEST_F(HudTest, PointsHintForThreeSecondsThenThePageCountsAsSeen)
{
    // This pickup moves the tutorial page to 28 and shows the points line at y 80 for three
    // seconds. Page 13's unseen flag stays 1 at 2.9 s and clears only after the line has gone,
    // past 3 s.
    TakeItem(0x2011, 13, 100);
    app->elapsedTime = 0.02f;
    DrawHud();
    EXPECT_EQ(app->m_tutorialPage, 28);
    EXPECT_EQ(FindText("100 POINTS").y, 80.0f);
    player()->m_showInfo = 0;
    game()->AdvanceTimers(2.9f);
    DrawHud();
    EXPECT_TRUE(HasText("100 POINTS"));
    EXPECT_EQ(app->m_tutorialUnseen[13], 1);
    game()->AdvanceTimers(0.2f);
    DrawHud();
    EXPECT_FALSE(HasText("100 POINTS"));
    EXPECT_EQ(app->m_tutorialUnseen[13], 0);
}

TEST_F(HudTest, ItemHintShowsTheTextFirstAndTheTitleOnceSeen)
{
    // The first pickup of page 13 shows its text. After 3 s the page counts as seen, so the same
    // pickup then shows its title.
    TakeItem(0x100e, 13);
    DrawHud();
    EXPECT_TRUE(HasText("TEXT13"));
    player()->m_showInfo = 0;
    game()->AdvanceTimers(3.0f);
    DrawHud();
    TakeItem(0x100e, 13);
    DrawHud();
    EXPECT_TRUE(HasText("TITLE13"));
}

TEST_F(HudTest, TeleporterRaisesItsPageInsteadOfAHint)
{
    // This item type sets the tutorial page to 10 and shows no hint text, leaving page 10 unseen
    // until the next frame.
    TakeItem(0x100b, 10);
    DrawHud();
    EXPECT_EQ(app->m_tutorialPage, 10);
    EXPECT_FALSE(HasText("TEXT10"));
    EXPECT_EQ(app->m_tutorialUnseen[10], 1);

    // Next frame: timer 6 is over, so the page counts as seen by the hints.
    player()->m_showInfo = 0;
    DrawHud();
    EXPECT_EQ(app->m_tutorialUnseen[10], 0);
}

TEST_F(HudTest, QueuedPointsAreCountedIntoTheScore)
{
    // Advancing past the counting time adds the whole 100 at once: 1000 + 100 = 1100 in both
    // scores, with nothing left to count.
    game()->QueueScore(100.0f, 1000.0f);
    game()->AdvanceTimers(5.0f); // the counting time is over: all at once
    DrawHud();
    EXPECT_EQ(g_Score, 1100);
    EXPECT_EQ(player()->m_score, 1100);
    EXPECT_EQ(game()->m_scoreToCount, 0.0f);
}

} // namespace

}  // namespace hud_test
