// The state machine's transitions, one FrameMove each, on the recording
// device with keys from injected SDL events: the state reached, whether
// "data.sav" was written, and what the transition leaves behind. Then the
// name entry's typing and the two load errors.
#include "framework/FrameworkTestSupport.h"
#include "game/GameAppTestSupport.h"

#include "game/SaveData.h"
#include "support/SdlEvents.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using sdl_events::Key;

class GameStatesTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Key pushes its key changes as SDL events, so the event subsystem must be up before the
        // loop below releases every scancode and before any Frame.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The previous working folder is kept so TearDown can return to it; the game itself runs
        // inside m_root/work.
        m_savedDir = fs::current_path();
        fs::create_directories(m_root / "work");
        fs::current_path(m_root / "work");
        WriteConfig("0\n640\n480\n1\n23\n\n");
        game = std::make_unique<CMyD3DApplication>("Torvik");
        // If Create fails, the text of the first captured message box, if any, explains why.
        ASSERT_EQ(game->Create(nullptr, kUserDataFolder), S_OK) << (boxes.empty() ? "" : boxes[0].text);
        game->m_firstStart = 0;
        // The devices keep their keys between DirectInput objects: all up.
        for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
            Key(static_cast<SDL_Scancode>(code), false);
    }
    // Keys still down from the last Frame are released, the window is closed through WM_CLOSE as a
    // user would close it, and queued SDL events are flushed so none leak into the next test.
    void TearDown() override
    {
        for (SDL_Scancode code : m_down)
            Key(code, false);
        if (game && game->hWnd)
            SendMessageA(game->hWnd, WM_CLOSE, 0, 0);
        game.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        fs::current_path(m_savedDir);
        FrameworkTest::TearDown();
    }

    // The save file lives under m_root/Torvik, not in the work folder, so removing it here never
    // touches the config.
    fs::path SavePath() const { return m_root / "Torvik" / "data.sav"; }

    // One frame of dt seconds with `keys` down (pressed in this frame).
    HRESULT Frame(const std::vector<SDL_Scancode>& keys, float dt = 0.02f)
    {
        // Keys of the previous frame are released first, so a key listed in two frames in a row is
        // released and pressed again between them; m_down records what TearDown must release.
        for (SDL_Scancode code : m_down)
            Key(code, false);
        m_down = keys;
        for (SDL_Scancode code : keys)
            Key(code, true);
        // elapsedTime is set by hand so timers advance exactly dt per frame: a splash timer
        // started at 0.01 s has run out after one 0.02 s frame.
        game->elapsedTime = dt;
        return game->FrameMove();
    }
    // A key pressed in one frame and released in the next.
    void Tap(SDL_Scancode code)
    {
        // Two frames of 0.02 s each, so a tap costs 0.04 s of game time.
        Frame({code});
        Frame({});
    }

    int State() const { return game->CurrentState(); }

    std::unique_ptr<CMyD3DApplication> game;
    std::vector<SDL_Scancode> m_down;
    fs::path m_savedDir;
};

// The row under the mouse as the pause menu sees it, so that only keys choose.
void KeepPauseItem(CMyD3DApplication& g)
{
    // Row height is cellSize times scaleY, truncated, times two: with a cell of 16 and scale 1.0 a
    // row is 32 pixels, and a mouse y of 200 gives row 200/32 - 5 = 1.
    const int row = static_cast<int>(static_cast<float>(g.m_spriteText.m_cellSize) * g.m_spriteText.m_scaleY) * 2;
    g.m_lastMouseRow = g.m_mouse.y / row - 5;
}

void FillTable(CMyD3DApplication& g, int score)
{
    // With every entry at one score, a score above it takes rank 0 and one below it ranks nowhere.
    for (int i = 0; i < kHighScoreCount; ++i)
        g.m_save.scores[i] = score;
}

TEST_F(GameStatesTest, TransitionsAndSavingPoints)
{
    // Each row sets the state, runs prepare, then runs exactly one frame with the keys held, and
    // checks the state reached, whether the save file now exists, and the extra expectations in
    // check.
    struct Row {
        const char* what;
        int from;
        std::function<void(CMyD3DApplication&)> prepare;
        std::vector<SDL_Scancode> keys;
        int to;
        bool saves;
        std::function<void(CMyD3DApplication&)> check;
    };
    const auto none = [](CMyD3DApplication&) {};
    // Rows run in order on the same game, so anything a row leaves that the loop does not reset,
    // such as g_Score or the tutorial page, carries into the next row.
    const std::vector<Row> rows = {
        {"the splash picture runs out", kStateSplash, [](CMyD3DApplication& g) { g.m_splashTimer.Start(0.01f); }, {},
         kStateMenus, false, none},
        {"get ready: a key", kStateGetReady, none, {SDL_SCANCODE_RETURN}, kStatePlaying, false,
         [](CMyD3DApplication& g) {
             EXPECT_EQ(g.m_tutorialPage, 28);
             EXPECT_EQ(g.m_mouse.continuous[kMouseLeft], 1);
             EXPECT_EQ(g.m_mouse.continuous[kMouseRight], 0);
         }},
        {"get ready: a key within the cooldown", kStateGetReady,
         [](CMyD3DApplication& g) { g.m_inputCooldown.Start(0.5f); }, {SDL_SCANCODE_RETURN}, kStateGetReady, false,
         none},
        {"play: a tutorial page is pending", kStatePlaying, [](CMyD3DApplication& g) { g.m_tutorialPage = 0; }, {},
         kStateTutorial, false, none},
        {"play: a seen bonus page is not shown", kStatePlaying,
         [](CMyD3DApplication& g) {
             g.m_tutorialPage = -3;
             g.m_bonusUnseen[3] = 0;
         },
         {}, kStatePlaying, false, none},
        {"tutorial page: a key", kStateTutorial, [](CMyD3DApplication& g) { g.m_tutorialPage = 0; },
         {SDL_SCANCODE_SPACE}, kStatePlaying, false,
         [](CMyD3DApplication& g) { EXPECT_EQ(g.m_tutorialPage, 28); }},
        {"play: Escape", kStatePlaying, [](CMyD3DApplication& g) { g.m_tutorialPage = 28; }, {SDL_SCANCODE_ESCAPE},
         kStatePause, false, none},
        {"pause: Escape held stops Enter", kStatePause,
         [](CMyD3DApplication& g) {
             g.m_menuItem = 1;
             KeepPauseItem(g);
         },
         {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN}, kStatePause, false, none},
        {"pause: resume", kStatePause,
         [](CMyD3DApplication& g) {
             g.m_menuItem = 0;
             KeepPauseItem(g);
         },
         {SDL_SCANCODE_RETURN}, kStatePlaying, false, none},
        {"pause: quit on level 12 with level 5 stored", kStatePause,
         [](CMyD3DApplication& g) {
             g.m_menuItem = 1;
             KeepPauseItem(g);
             // Quitting from level 12 lowers the current level to 11 and raises the stored highest
             // level from 5 to that 11.
             g_CurrentLevel = 12;
             g.m_save.highestLevel = 5;
         },
         {SDL_SCANCODE_RETURN}, kStateMenus, true,
         [](CMyD3DApplication& g) {
             EXPECT_EQ(g.m_save.highestLevel, 11);
             EXPECT_EQ(g_CurrentLevel, 11);
             EXPECT_EQ(g.m_menuPage, -1);
         }},
        {"game over: the score enters the table", kStateGameOver,
         [](CMyD3DApplication& g) {
             FillTable(g, 100);
             g_Score = 500;
         },
         {SDL_SCANCODE_RETURN}, kStateNameEntry, true,
         [](CMyD3DApplication& g) {
             EXPECT_EQ(g.m_highScoreRank, 0);
             EXPECT_EQ(g.m_nameLength, 0);
             // Eleven bytes are compared: eight spaces, the two explicit zeros and the literal's
             // own terminator.
             EXPECT_EQ(std::memcmp(g.m_playerName, "        \0\0", 11), 0);
         }},
        {"game over: the score does not", kStateGameOver,
         [](CMyD3DApplication& g) {
             FillTable(g, 1000);
             g_Score = 10;
             // Game over at level 7 with no table entry leaves the current level and levels played
             // at 6.
             g_CurrentLevel = 7;
         },
         {SDL_SCANCODE_RETURN}, kStateMenus, true,
         [](CMyD3DApplication& g) {
             EXPECT_EQ(g.m_highScoreRank, -1);
             EXPECT_EQ(g_CurrentLevel, 6);
             EXPECT_EQ(g.m_pGameState->m_levelsPlayed, 6);
         }},
        {"all levels done: the score enters the table", kStateAllLevelsDone,
         [](CMyD3DApplication& g) {
             FillTable(g, 100);
             g_Score = 5000;
         },
         {SDL_SCANCODE_RETURN}, kStateNameEntry, true, none},
        {"all levels done: the score does not", kStateAllLevelsDone,
         [](CMyD3DApplication& g) {
             FillTable(g, 1000);
             g_Score = 10;
         },
         {SDL_SCANCODE_RETURN}, kStateMenus, true, [](CMyD3DApplication& g) { EXPECT_EQ(g.m_menuPage, -1); }},
        {"name entry: Enter", kStateNameEntry,
         [](CMyD3DApplication& g) {
             // Leaving name entry from rank 3 opens menu page 1 rather than -1, and level 9 drops
             // to 8.
             g.m_highScoreRank = 3;
             g_CurrentLevel = 9;
         },
         {SDL_SCANCODE_RETURN}, kStateMenus, true,
         [](CMyD3DApplication& g) {
             EXPECT_EQ(g.m_menuPage, 1);
             EXPECT_EQ(g_CurrentLevel, 8);
         }},
        {"none: nothing happens", kStateUnused, none, {SDL_SCANCODE_RETURN}, kStateUnused, false, none},
    };

    // The empty Frame releases the last row's keys while the game is still in that row's end
    // state; only afterwards is the state forced to row.from.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Frame({});  // every key up
        game->m_pGameState->m_state = row.from;
        // A zero cooldown lets the row's key act at once; the cooldown row overrides it in
        // prepare.
        game->m_inputCooldown.Start(0.0f);
        row.prepare(*game);
        // The save is removed right before the frame, so its existence afterwards reflects only
        // this row's transition.
        fs::remove(SavePath());
        EXPECT_EQ(Frame(row.keys), S_OK);
        EXPECT_EQ(State(), row.to);
        EXPECT_EQ(fs::exists(SavePath()), row.saves);
        row.check(*game);
    }
    // No row may raise a message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GameStatesTest, NameEntryTypesAtMostEightCharacters)
{
    struct Case {
        std::vector<SDL_Scancode> keys;
        const char* name;
    };
    const std::vector<Case> cases = {
        {{SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_C}, "ac"},
        {{SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
          SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O},
         "qwertyui"},
        {{SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_1}, "1"},
        {{}, ""},
    };
    // Each case enters name entry from game over with score 10 over a table of zeros, taps each
    // key once, then confirms with Enter: a, b, Backspace, c gives "ac"; nine letters keep only
    // the first eight; Backspace on an empty name and Tab add nothing, so the third case gives
    // "1"; no keys gives an empty name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillTable(*game, 0);
        g_Score = 10;
        game->m_pGameState->m_state = kStateGameOver;
        game->m_inputCooldown.Start(0.0f);
        Tap(SDL_SCANCODE_RETURN);
        ASSERT_EQ(State(), kStateNameEntry);
        for (SDL_Scancode key : c.keys)
            Tap(key);
        Tap(SDL_SCANCODE_RETURN);
        EXPECT_EQ(State(), kStateMenus);
        // One extra byte holds the terminator after the longest name.
        char name[kHighScoreNameSize + 1];
        game->m_save.GetHighScoreName(0, name);
        EXPECT_STREQ(name, c.name);
        // Over a table of zeros the score 10 always lands at rank 0, so entry 0 holds the typed
        // name.
        EXPECT_EQ(game->m_save.scores[0], 10);
    }
}

TEST_F(GameStatesTest, SetUpStartsOnTheSplashOnceThenOnTheMainPage)
{
    // The first start (no record anywhere): splash, volumes 75, tutorial on, the default keys.
    EXPECT_EQ(State(), kStateSplash);
    // These values come from the defaults, as no save record existed when the fixture created the
    // game.
    EXPECT_EQ(game->m_save.musicVolume, 75);
    EXPECT_EQ(game->m_save.tutorial, 1);
    EXPECT_EQ(game->m_save.keyBindings[kKeyJump], DIK_SPACE);
    EXPECT_EQ(game->m_pMusic->volume, 75);

    struct Case {
        int level;
        int clamped;
    };
    // InitGame keeps the level within 0 to 59: 60 and 75 become 59, -4 becomes 0, 12 stays; each
    // call also returns to the main menu page -1 with tutorial page 28.
    for (const Case c : {Case{60, 59}, Case{75, 59}, Case{-4, 0}, Case{12, 12}}) {
        g_CurrentLevel = c.level;
        game->m_menuPage = 3;
        EXPECT_EQ(game->InitGame(), S_OK);
        EXPECT_EQ(g_CurrentLevel, c.clamped);
        EXPECT_EQ(game->m_pGameState->m_levelsPlayed, c.clamped);
        EXPECT_EQ(State(), kStateMenus);
        EXPECT_EQ(game->m_menuPage, -1);
        EXPECT_EQ(game->m_tutorialPage, 28);
    }
}

TEST_F(GameStatesTest, MissingLevelFileReturnsToTheMenus)
{
    // A game world is attached so that finishing level 3 tries to load level 4, whose file is
    // absent from the work folder.
    AttachGameWorld(*game);
    game->m_pGameState->m_levelsPlayed = 3;
    game->m_pGameState->m_state = kStateLevelDone;
    game->m_inputCooldown.Start(0.0f);
    EXPECT_EQ(Frame({SDL_SCANCODE_RETURN}), S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't load level tropic\\tropic_4\\tropic_4.s3d: the file is missing or cannot be opened");
    EXPECT_EQ(boxes[0].caption, "Error loading file");
    EXPECT_EQ(State(), kStateMenus);
    EXPECT_EQ(game->m_pMazeWorld, nullptr);
    // The current level stays at 3, while the message names the level 4 file.
    EXPECT_EQ(g_CurrentLevel, 3);  // the level select stands on the missing level 4
    // The menus go on.
    EXPECT_EQ(Frame({}), S_OK);
    // With no maze world left, frames and rendering of the menus still succeed.
    EXPECT_EQ(game->Render(), S_OK);
}

TEST_F(GameStatesTest, ClosingTheWindowSavesAsQuittingDoesUnlessTheQuitPageSavedOrNothingWasRead)
{
    struct Row {
        const char* what;
        std::function<void(CMyD3DApplication&)> prepare;
        bool saves;
    };
    const std::vector<Row> rows = {
        {"the user closes it", [](CMyD3DApplication&) {}, true},
        {"after the quit page (which saved)", [](CMyD3DApplication& g) { g.exitRequested = 1; }, false},
        {"after a failed frame", [](CMyD3DApplication& g) { g.runFailed = TRUE; }, true},
        {"before the set-up read the record", [](CMyD3DApplication& g) { g.m_saveRead = false; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A row that closed the window leaves hWnd null, so the next row builds and creates a
        // fresh game.
        if (!game->hWnd) {
            game = std::make_unique<CMyD3DApplication>("Torvik");
            ASSERT_EQ(game->Create(nullptr, kUserDataFolder), S_OK);
        }
        fs::remove(SavePath());
        // Changed only in memory, these values reach the file only if the close path writes the
        // record.
        game->m_save.tutorial = 0;  // the options page, not saved yet
        game->m_save.musicVolume = 31;
        row.prepare(*game);
        // The config is read before the close so the check below can show that closing does not
        // rewrite it.
        const std::string config = ReadConfig();
        SendMessageA(game->hWnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(game->hWnd, nullptr);
        ASSERT_EQ(fs::exists(SavePath()), row.saves);
        if (row.saves) {
            SaveData saved;
            // The record is read back with the same identity the game uses when it saves.
            ASSERT_TRUE(saved.Read("data.sav", g_szSaveIdentity));
            EXPECT_EQ(saved.tutorial, 0);
            EXPECT_EQ(saved.musicVolume, 31);
        }
        EXPECT_EQ(ReadConfig(), config);  // the display mode is kept by the menu's quit only
    }
}

TEST_F(GameStatesTest, MissingContentEndsTheRunAfterItsMessage)
{
    // No data folder at all: the bonus pictures are the first thing a new game needs.
    game->m_pGameState->m_state = kStateLoading;
    // In the loading state with no data folder the frame itself fails, and its message box is the
    // only one shown.
    EXPECT_TRUE(FAILED(Frame({})));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, " Can't load 2D Bonus !");
    // The framework closes the window on the failure; everything is released.
    SendMessageA(game->hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(game->m_pMazeWorld, nullptr);
    EXPECT_EQ(game->device, nullptr);
}

}  // namespace
