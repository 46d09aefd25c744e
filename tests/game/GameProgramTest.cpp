// The whole program through its own message loop: SDL's offscreen video and
// dummy audio, the recording Direct3D device, a clock that steps 1/60 s per
// frame, and a player that presses keys by what the screen shows (the game
// state). The data folder is the one the build makes, with two small levels
// of our own: a corridor to clear and a corridor with a monster.
//
// splash -> menus -> a new game -> level 1 eaten and left by its exit ->
// level 2 -> pause and resume -> every life lost to the monster -> game over
// -> a name for the high score -> the high-score page -> main page -> quit.
#include "framework/FrameworkTestSupport.h"
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "core/Random.h"
#include "game/Menu.h"
#include "game/SaveData.h"
#include "game/TextTables.h"
#include "support/GameDigest.h"
#include "support/GameSimulation.h"
#include "support/RecordingTestDevice.h"
#include "support/SdlEvents.h"
#include "support/XdgDataHome.h"
#include "world/Level.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifdef TORVIK_DATA_DIR

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrameLimit = 60 * 300;  // five minutes of game

using sdl_events::Key;

// Writes the maze as the level file dir/tropic/tropic_<n>/tropic_<n>.s3d.
void WriteLevel(const fs::path& dataDir, int n, const std::vector<std::string>& rows, float playerYaw)
{
    RecordingTestDevice recording;
    ASSERT_NO_FATAL_FAILURE(recording.Open());
    IDirect3DDevice8* saved = g_pd3dDevice;
    g_pd3dDevice = recording.device;
    {
        sim::LevelDesc desc;
        desc.rows = rows;
        desc.playerYaw = playerYaw;
        desc.levelMesh = true;
        sim::GameSimulation level(desc);
        const std::string name = "tropic_" + std::to_string(n);
        const fs::path folder = dataDir / "tropic" / name;
        fs::create_directories(folder);
        std::ofstream out(folder / (name + ".s3d"));
        CLevel::Write(out, level.Level());
        ASSERT_TRUE(out.good());
    }
    g_pd3dDevice = saved;
}

// What the application keeps of a game besides the world and the game
// state: the tutorial and HUD members, camera, view and level.
std::uint64_t AppDigest(const CMyD3DApplication& app)
{
    std::uint64_t h = sim::detail::kHashStart;
    using sim::detail::Mix;
    Mix(h, g_CurrentLevel);
    Mix(h, g_Score);
    Mix(h, app.m_tutorialPage);
    Mix(h, app.m_introIndex);
    Mix(h, app.m_introPending);
    Mix(h, app.m_tutorialUnseen);
    Mix(h, app.m_tutorialUnseenNext);
    Mix(h, app.m_bonusUnseen);
    Mix(h, app.m_bonusUnseenNext);
    Mix(h, app.m_hudTimer.remaining);
    Mix(h, app.m_hudTimer.duration);
    Mix(h, app.m_hudTimerRestart);
    Mix(h, static_cast<std::uint8_t>(app.m_session.NoShotsShown() ? 1 : 0));
    Mix(h, static_cast<std::int32_t>(app.m_session.CameraMode()));
    Mix(h, app.m_input.cameraMode);
    Mix(h, app.m_viewAngles);
    Mix(h, app.m_mouse.heading);
    Mix(h, app.m_menuPage);
    Mix(h, app.m_menuItem);
    return h;
}

// The game, whose every frame first lets the player act on the state, then
// runs, then moves the clock on. Every drawn frame's digest goes to the
// golden record.
class PlayedGame : public CMyD3DApplication {
public:
    PlayedGame(std::function<void(PlayedGame&, int)> player, std::function<void()> tick, std::uint64_t input = 0)
        : CMyD3DApplication("Torvik"), m_player(std::move(player)), m_tick(std::move(tick)), m_run(input)
    {
    }
    HRESULT FrameMove() override
    {
        m_player(*this, frames);
        const HRESULT hr = CMyD3DApplication::FrameMove();
        const int state = CurrentState();
        if (states.empty() || states.back() != state)
            states.push_back(state);
        ++frames;
        m_tick();
        if (frames > kFrameLimit)
            exitRequested = 1;  // a run that never ends fails below
        return hr;
    }
    // The frame's digest once it has been drawn (the HUD's part is done by then).
    HRESULT Render() override
    {
        const HRESULT hr = CMyD3DApplication::Render();
        sim::FrameDigest digest;
        if (m_pGameState && m_pMazeWorld && m_pMazeWorld->Player(0)) {
            digest = sim::MakeDigest(frames, *m_pGameState, *m_pMazeWorld, g_Score);
        } else {
            digest.frame = frames;
            digest.state = CurrentState();
            digest.score = g_Score;
            digest.hash = sim::HashOf(digest);
        }
        m_run.Add(digest, AppDigest(*this));
        return hr;
    }
    // The clock stands still while paused: a frame needs time after every resume.
    void Pause(BOOL pause) override
    {
        CMyD3DApplication::Pause(pause);
        if (!pause)
            m_tick();
    }
    std::vector<int> states;  // every state entered, in order
    int frames = 0;

private:
    std::function<void(PlayedGame&, int)> m_player;
    std::function<void()> m_tick;
    sim::DigestRun m_run;
};

class GameProgramTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(fs::exists(fs::path(TORVIK_DATA_DIR) / ".content-stamp")) << "the content build has not run";
        // The data folder: the build's files, our own levels.
        m_data = m_root / "data";
        fs::create_directories(m_data);
        for (const fs::directory_entry& entry : fs::directory_iterator(TORVIK_DATA_DIR))
            fs::create_symlink(entry.path(), m_data / entry.path().filename());
        m_savedDir = fs::current_path();
        fs::current_path(m_data);
        // The game's random draws as at a program start.
        RandomReset();
        ResetPickRandomNotLast();
        g_scoreFraction = 0.0f;
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) << SDL_GetError();
    }
    void TearDown() override
    {
        for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
            Key(static_cast<SDL_Scancode>(code), false);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        fs::current_path(m_savedDir);
        FrameworkTest::TearDown();
    }

    // The clock a frame on, the device's log emptied.
    std::function<void()> FrameTick()
    {
        return [this] {
            Wait(kFrame);
            script->log->Clear();
        };
    }
    // Creates the game and runs it to its end, which must come before the
    // frame limit with code 0.
    template <class Game>
    void RunToTheEnd(Game& game)
    {
        ASSERT_EQ(game.Create(nullptr, kUserDataFolder), S_OK) << (boxes.empty() ? "" : boxes[0].text);
        for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
            Key(static_cast<SDL_Scancode>(code), false);  // the devices keep their keys between runs
        Wait(kFrame);
        EXPECT_EQ(game.Run(), 0);
        EXPECT_LT(game.frames, kFrameLimit) << "the run did not end";
    }

    fs::path m_data;
    fs::path m_savedDir;
};

// One key pressed for a frame, then released; at most one a few frames.
class Keyboard {
public:
    void Frame(int frame)
    {
        if (m_down != SDL_SCANCODE_UNKNOWN && frame > m_downFrame) {
            Key(m_down, false);
            m_down = SDL_SCANCODE_UNKNOWN;
        }
    }
    void Tap(SDL_Scancode code, int frame)
    {
        if (m_down != SDL_SCANCODE_UNKNOWN || frame < m_downFrame + 6)
            return;
        Key(code, true);
        m_down = code;
        m_downFrame = frame;
    }
    // Types `name` (lower-case letters) into the name entry, a letter once
    // the one before it shows (`typed` counts them), then Return.
    void TypeName(const char* name, int nameLength, size_t& typed, int frame)
    {
        if (typed >= std::strlen(name)) {
            Tap(SDL_SCANCODE_RETURN, frame);
            return;
        }
        Tap(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (name[typed] - 'a')), frame);
        if (nameLength > static_cast<int>(typed))
            ++typed;
    }
    void Hold(SDL_Scancode code)
    {
        if (code == m_held)
            return;
        if (m_held != SDL_SCANCODE_UNKNOWN)
            Key(m_held, false);
        if (code != SDL_SCANCODE_UNKNOWN)
            Key(code, true);
        m_held = code;
    }

private:
    SDL_Scancode m_down = SDL_SCANCODE_UNKNOWN;
    SDL_Scancode m_held = SDL_SCANCODE_UNKNOWN;
    int m_downFrame = -100;
};

TEST_F(GameProgramTest, SplashToGameOverAndHighScoreThenQuit)
{
    // Level 1: pellets right of the start; level 2: a monster at the far end.
    fs::remove(m_data / "tropic");
    ASSERT_NO_FATAL_FAILURE(WriteLevel(m_data, 1, {"#######", "#P....#", "#######"}, 90.0f));
    ASSERT_NO_FATAL_FAILURE(WriteLevel(m_data, 2, {"#########", "#P.....0#", "#########"}, 90.0f));
    WriteConfig("0\n640\n480\n0\n23\n\n");

    Keyboard keys;
    int scoreBeforeExit = 0;
    int pausedFrames = 0;
    bool resumed = false;
    int lifeLost = 0;
    int levelsStarted = 0;
    const char* const name = "flow";
    size_t typed = 0;
    int lastState = -1;

    auto play = [&](PlayedGame& game, int frame) {
        keys.Frame(frame);
        const int state = game.CurrentState();
        if (state != lastState && state == kStateGetReady)
            ++levelsStarted;
        CPlayer* player = game.Player0();
        switch (state) {
        case kStateMenus:
            if (game.m_menuPage == -1 && game.m_menuItem == 0 && typed == 0)
                keys.Tap(SDL_SCANCODE_RETURN, frame);  // new game: the level select
            else if (game.m_menuPage == 0)
                keys.Tap(SDL_SCANCODE_RETURN, frame);  // level 1
            else if (game.m_menuPage == 1)
                keys.Tap(SDL_SCANCODE_SPACE, frame);   // leave the high scores
            else if (game.m_menuPage == -1)
                keys.Tap(SDL_SCANCODE_ESCAPE, frame);  // the quit page
            else if (game.m_menuPage == 4)
                keys.Tap(game.m_quitChoice == 1 ? SDL_SCANCODE_RETURN : SDL_SCANCODE_DOWN, frame);
            break;
        case kStateGetReady:
        case kStateTutorial:
        case kStateLifeLost:
        case kStateLevelDone:
            keys.Hold(SDL_SCANCODE_UNKNOWN);
            if (state == kStateLifeLost && lastState != kStateLifeLost)
                ++lifeLost;
            keys.Tap(SDL_SCANCODE_RETURN, frame);
            break;
        case kStatePlaying:
            if (lastState == kStatePause)
                resumed = true;
            if (g_CurrentLevel == 1) {
                // Right to the end eating the pellets, then back to the exit on the start.
                const bool exitOpen = player && player->m_pLevel && player->m_pLevel->m_pelletsLeft == 0;
                if (exitOpen && scoreBeforeExit == 0)
                    scoreBeforeExit = g_Score;
                keys.Hold(exitOpen ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT);
            } else if (!resumed) {
                keys.Hold(SDL_SCANCODE_UNKNOWN);
                if (pausedFrames == 0)
                    keys.Tap(SDL_SCANCODE_ESCAPE, frame);
            } else {
                keys.Hold(SDL_SCANCODE_UNKNOWN);  // the monster comes
            }
            break;
        case kStatePause:
            keys.Hold(SDL_SCANCODE_UNKNOWN);
            if (++pausedFrames > 30)
                keys.Tap(SDL_SCANCODE_RETURN, frame);  // resume
            break;
        case kStateGameOver:
            keys.Hold(SDL_SCANCODE_UNKNOWN);
            keys.Tap(SDL_SCANCODE_RETURN, frame);
            break;
        case kStateNameEntry:
            keys.TypeName(name, game.m_nameLength, typed, frame);
            break;
        default:
            break;
        }
        lastState = state;
    };

    auto game = std::make_unique<PlayedGame>(play, FrameTick());
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(*game));
    for (const fwtest::Box& box : boxes)
        ADD_FAILURE() << "message box: " << box.text;

    // Every state the way went through, in order (first entries only).
    std::vector<int> firstSeen;
    std::set<int> seen;
    for (int s : game->states)
        if (seen.insert(s).second)
            firstSeen.push_back(s);
    EXPECT_EQ(firstSeen, (std::vector<int>{kStateSplash, kStateMenus, kStateLoading, kStateGetReady, kStatePlaying,
                                           kStateLevelDone, kStateTutorial, kStatePause, kStateLifeLost,
                                           kStateGameOver, kStateNameEntry}));
    EXPECT_EQ(game->states.back(), kStateMenus);
    EXPECT_GT(scoreBeforeExit, 0);
    EXPECT_EQ(levelsStarted, 1);  // only the first level waits in get-ready
    EXPECT_EQ(lifeLost, 3);       // four lives: three restarts, then the game is over
    EXPECT_EQ(game->device, nullptr);

    // The record: the new high score under its name, level 2 reached.
    SaveData save{};
    ASSERT_TRUE(save.Read("data.sav", g_szSaveIdentity));
    char first[kHighScoreNameSize + 1];
    save.GetHighScoreName(0, first);
    EXPECT_STREQ(first, "flow");
    EXPECT_GT(save.scores[0], scoreBeforeExit - 1);
    EXPECT_EQ(save.highestLevel, 1);
    EXPECT_EQ(save.keyBindings[kKeyLeft], DIK_LEFT);
    // The display mode, kept by the quit from the menu (the start wrote width 0).
    EXPECT_EQ(ReadConfig().rfind("0\n640\n480\n0\n", 0), 0u) << ReadConfig();
    game.reset();
}

// The game's own first level: a game started, a walk that eats pellets, the
// pause menu's quit back to the menus, and the quit page.
TEST_F(GameProgramTest, FirstLevelOfTheDataFolderPlaysAndQuitsFromThePause)
{
    ASSERT_TRUE(fs::exists(m_data / "tropic" / "tropic_1" / "tropic_1.s3d"));
    WriteConfig("0\n640\n480\n0\n23\n\n");
    Keyboard keys;
    int playFrames = 0;
    int scoreInPlay = 0;
    bool leftGame = false;
    auto play = [&](PlayedGame& game, int frame) {
        keys.Frame(frame);
        switch (game.CurrentState()) {
        case kStateMenus:
            if (!leftGame)
                keys.Tap(SDL_SCANCODE_RETURN, frame);  // new game, level 1
            else if (game.m_menuPage == -1)
                keys.Tap(SDL_SCANCODE_ESCAPE, frame);
            else if (game.m_menuPage == 4)
                keys.Tap(game.m_quitChoice == 1 ? SDL_SCANCODE_RETURN : SDL_SCANCODE_DOWN, frame);
            break;
        case kStateGetReady:
        case kStateTutorial:
        case kStateLifeLost:
            keys.Hold(SDL_SCANCODE_UNKNOWN);
            keys.Tap(SDL_SCANCODE_RETURN, frame);
            break;
        case kStatePlaying: {
            // Each way in turn, two thirds of a second each.
            static const SDL_Scancode kWays[] = {SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,
                                                 SDL_SCANCODE_UP};
            ++playFrames;
            scoreInPlay = std::max(scoreInPlay, g_Score);
            if (playFrames < 60 * 20 && scoreInPlay < 50) {
                keys.Hold(kWays[(playFrames / 40) % 4]);
            } else {
                keys.Hold(SDL_SCANCODE_UNKNOWN);
                keys.Tap(SDL_SCANCODE_ESCAPE, frame);
            }
            break;
        }
        case kStatePause:
            leftGame = true;
            keys.Tap(game.m_menuItem == 1 ? SDL_SCANCODE_RETURN : SDL_SCANCODE_DOWN, frame);
            break;
        default:
            break;
        }
    };
    auto game = std::make_unique<PlayedGame>(play, FrameTick(), sim::FileHash("tropic/tropic_1/tropic_1.s3d"));
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(*game));
    for (const fwtest::Box& box : boxes)
        ADD_FAILURE() << "message box: " << box.text;
    EXPECT_EQ(game->states, (std::vector<int>{kStateSplash, kStateMenus, kStateLoading, kStateGetReady, kStatePlaying,
                                              kStatePause, kStateMenus}));
    EXPECT_GT(scoreInPlay, 0);
    SaveData save{};
    ASSERT_TRUE(save.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(save.highestLevel, 0);
    EXPECT_EQ(save.scores[0], 0);  // a game left from the pause enters no score
}

// The game from its start to its first frames; the clock moves a frame each
// frame, and a run that does not end by itself is stopped after `frameLimit`
// frames. A player, when given, acts before each frame.
class StartedGame : public CMyD3DApplication {
public:
    explicit StartedGame(std::function<void()> tick, std::function<void(StartedGame&, int)> player = nullptr,
                         int frameLimit = 60)
        : CMyD3DApplication("Torvik"), m_tick(std::move(tick)), m_player(std::move(player)), m_frameLimit(frameLimit)
    {
    }
    HRESULT FrameMove() override
    {
        if (m_player)
            m_player(*this, frames);
        const HRESULT hr = CMyD3DApplication::FrameMove();
        m_tick();
        if (++frames > m_frameLimit)
            exitRequested = 1;
        return hr;
    }
    int frames = 0;

private:
    std::function<void()> m_tick;
    std::function<void(StartedGame&, int)> m_player;
    int m_frameLimit;
};

// Options changed on the options page, then the display settings: the device
// made again keeps them, and the close saves them. Once with the settings
// confirmed and the window closed afterwards, once with a quit request from
// outside while the settings are up.
TEST_F(GameProgramTest, OptionsChangedBeforeTheDisplaySettingsAreKeptAndSaved)
{
    for (const bool quitDuringSettings : {false, true}) {
        SCOPED_TRACE(quitDuringSettings ? "quit while the settings are up" : "settings confirmed, then closed");
        fs::remove(m_root / "Torvik" / "data.sav");
        WriteConfig("0\n640\n480\n1\n23\n\n");
        int settingsShown = 0;
        SetDialogDriver([&](HWND dialog) {
            ++settingsShown;
            if (quitDuringSettings) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            DialogPressEnter(dialog);  // the settings dialog's own answer to a quit, too
        });

        Keyboard keys;
        bool changed = false;
        int tutorialAfterSettings = -1, musicAfterSettings = -1;
        auto play = [&](StartedGame& game, int frame) {
            keys.Frame(frame);
            if (game.CurrentState() == kStateSplash) {
                keys.Tap(SDL_SCANCODE_RETURN, frame);
            } else if (game.CurrentState() != kStateMenus) {
                return;
            } else if (settingsShown > 0) {
                // Back on the main page after the settings: what the record holds now.
                if (tutorialAfterSettings < 0) {
                    tutorialAfterSettings = game.m_save.tutorial;
                    musicAfterSettings = game.m_save.musicVolume;
                    PostMessageA(game.hWnd, WM_CLOSE, 0, 0);  // the window's close button
                }
            } else if (game.m_menuPage == kPageMain) {
                keys.Tap(game.m_menuItem < kPageOptions ? SDL_SCANCODE_DOWN : SDL_SCANCODE_RETURN, frame);
            } else if (game.m_menuPage == kPageOptions && !changed) {
                // Tutorial off, music down a step.
                if (game.m_menuRow == 3 && game.m_save.tutorial == 1)
                    keys.Tap(SDL_SCANCODE_RIGHT, frame);
                else if (game.m_menuRow == 1 && game.m_save.musicVolume == 75)
                    keys.Tap(SDL_SCANCODE_LEFT, frame);
                else if (game.m_save.tutorial == 1)
                    keys.Tap(SDL_SCANCODE_DOWN, frame);
                else if (game.m_save.musicVolume == 75)
                    keys.Tap(SDL_SCANCODE_UP, frame);
                else
                    changed = true;
            } else if (game.m_menuPage == kPageOptions) {
                keys.Tap(game.m_menuRow > 0 ? SDL_SCANCODE_UP : SDL_SCANCODE_RETURN, frame);  // the display settings
            }
        };
        auto game = std::make_unique<StartedGame>(FrameTick(), play, kFrameLimit);
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd(*game));
        SetDialogDriver(nullptr);
        EXPECT_EQ(settingsShown, 1);
        ASSERT_TRUE(changed);
        if (!quitDuringSettings) {
            EXPECT_EQ(tutorialAfterSettings, 0);
            EXPECT_EQ(musicAfterSettings, 65);
        }
        SaveData save{};
        ASSERT_TRUE(save.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(save.tutorial, 0);
        EXPECT_EQ(save.musicVolume, 65);
        game.reset();
    }
}

// Saves that fail leave the record in memory as the player made it: an
// option changed, then a game over with a high score and its name; the end
// of the game must not bring back the older record on disk. Once saves work
// again, the close writes both.
TEST_F(GameProgramTest, ARecordThatCannotBeSavedIsKeptInMemoryAndSavedOnceItCan)
{
    fs::remove(m_data / "tropic");
    ASSERT_NO_FATAL_FAILURE(WriteLevel(m_data, 1, {"#########", "#P.....0#", "#########"}, 90.0f));
    WriteConfig("0\n640\n480\n0\n23\n\n");
    SaveData older{};
    older.musicVolume = older.soundVolume = 75;
    older.tutorial = 1;
    older.scores[0] = 500;
    older.SetHighScoreName("older\0\0\0\0\0", 0);
    std::copy(std::begin(g_DefaultKeys), std::end(g_DefaultKeys), older.keyBindings);
    ASSERT_TRUE(older.Write("data.sav"));
    // A folder where the save's temporary file goes: every save fails, by root too.
    const fs::path blocker = m_root / "Torvik" / "data.sav.tmp";
    fs::create_directories(blocker);

    Keyboard keys;
    const char* const name = "keep";
    size_t typed = 0;
    bool optionSet = false, closed = false;
    int tutorialAfterGame = -1;
    bool nameAfterGame = false;
    // Whether the record holds the name among its high scores.
    auto holdsName = [name](const SaveData& save) {
        for (int rank = 0; rank < kHighScoreCount; ++rank) {
            char entry[kHighScoreNameSize + 1];
            save.GetHighScoreName(rank, entry);
            if (std::strcmp(entry, name) == 0)
                return true;
        }
        return false;
    };
    auto play = [&](StartedGame& game, int frame) {
        keys.Frame(frame);
        switch (game.CurrentState()) {
        case kStateMenus:
            if (!optionSet) {
                game.m_save.tutorial = 0;  // as the options page sets it
                optionSet = true;
            } else if (game.m_menuPage == kPageHighScores) {
                if (!closed) {
                    tutorialAfterGame = game.m_save.tutorial;
                    nameAfterGame = holdsName(game.m_save);
                    fs::remove(blocker);  // saves work again
                    PostMessageA(game.hWnd, WM_CLOSE, 0, 0);
                    closed = true;
                }
            } else {
                keys.Tap(SDL_SCANCODE_RETURN, frame);  // new game, level 1
            }
            break;
        case kStateSplash:
        case kStateGetReady:
        case kStateTutorial:
        case kStateLifeLost:
        case kStateGameOver:
            keys.Tap(SDL_SCANCODE_RETURN, frame);
            break;
        case kStateNameEntry:
            keys.TypeName(name, game.m_nameLength, typed, frame);
            break;
        default:
            break;  // playing: the monster comes
        }
    };
    testing::internal::CaptureStderr();
    auto game = std::make_unique<StartedGame>(FrameTick(), play, kFrameLimit);
    RunToTheEnd(*game);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed) << "the high-score page did not come";
    EXPECT_NE(err.find("data.sav: cannot save"), std::string::npos) << err;
    EXPECT_EQ(tutorialAfterGame, 0);
    EXPECT_TRUE(nameAfterGame);

    SaveData save{};
    ASSERT_TRUE(save.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(save.tutorial, 0);
    EXPECT_TRUE(holdsName(save));
    EXPECT_EQ(save.scores[0], 500);  // the older entries stay
    game.reset();
}

TEST_F(GameProgramTest, PlayerFolderThatCannotBeWrittenStillGivesTheTextsAndSaysSoOnce)
{
    // A file where the player's folder, or the folder it is made in, should
    // be: nothing can be written there, by root either.
    const fs::path file = m_root / "Torvik";
    std::ofstream(file) << "not a folder";
    const std::string working = fs::current_path().string();
    const struct {
        const char* what;
        fs::path xdg;
        std::string said;
        fs::path texts;  // where e.txt goes, if anywhere
    } cases[] = {
        {"the player's folder is a file", m_root,
         "player folder " + file.string() + " cannot be written (Not a directory): the texts are read from "
         "version.tex\n",
         {}},
        {"XDG_DATA_HOME names a file", file,
         "player folder " + (file / "Torvik").string() + " cannot be made (Not a directory): the player's files go "
         "to the working folder " + working + "\n",
         fs::path(working) / "e.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::XdgDataHome xdg(c.xdg.string());
        std::memset(g_szPressKey, 0, sizeof g_szPressKey);
        std::memset(g_szMessages, 0, sizeof g_szMessages);
        std::memset(g_szTutorialTitles, 0, sizeof g_szTutorialTitles);

        ForgetUnwritableFolders();
        CD3DApplication::ForgetUserDataReports();
        testing::internal::CaptureStderr();
        StartedGame game([this] { Wait(kFrame); });
        const HRESULT created = game.Create(nullptr, kUserDataFolder);
        if (SUCCEEDED(created))
            game.InitGame();  // as on every return to the menus
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(created, S_OK) << (boxes.empty() ? "" : boxes[0].text);

        EXPECT_STRNE(g_szPressKey, "");
        EXPECT_STRNE(g_szMessages[kMsgPellets], "");
        EXPECT_STRNE(g_szTutorialTitles[0], "");
        const size_t at = err.find(c.said);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find("player folder", at + 1), std::string::npos) << err;
        if (!c.texts.empty()) {
            EXPECT_TRUE(fs::is_regular_file(c.texts));
        }

        game.exitRequested = 1;  // closed through its own path, which releases everything
        EXPECT_EQ(game.Run(), 0);
    }
}

TEST_F(GameProgramTest, SetUpWithoutAModelShowsTheBoxSaysWhyAndTheRunFails)
{
    const struct {
        const char* removed;  // from the data folder
        const char* box;
        const char* said;     // on standard error
    } cases[] = {
        {"data.tex", " Can't load 2D Bonus !",
         "Error loading file: Can't load 2D Bonus ! (data.tex: No such file or directory)\n"},
        {"3d_datas/pomme.x", " Can't load 3D Bonus !",
         "Error loading file: Can't load 3D Bonus ! (3d_datas/pomme.x: No such file or directory)\n"},
        {"3d_datas/greedys.x", "Player files not found!",
         "Error loading file: Player files not found! (3d_datas/greedys.x: No such file or directory)\n"},
        {"3d_datas/greedy_skate.x", "Player files not found!",
         "Error loading file: Player files not found! (3d_datas/greedy_skate.x: No such file or directory)\n"},
        {"3d_datas/fou.x", "Monster files not found !",
         "Error loading file: Monster files not found ! (3d_datas/fou.x: No such file or directory)\n"},
    };
    WriteConfig("0\n640\n480\n0\n23\n\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        // The data folder's models as links, but for the removed file.
        fs::remove_all(m_data / "3d_datas");
        fs::create_directories(m_data / "3d_datas");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TORVIK_DATA_DIR) / "3d_datas"))
            fs::create_symlink(entry.path(), m_data / "3d_datas" / entry.path().filename());
        if (!fs::exists(m_data / "data.tex"))
            fs::create_symlink(fs::path(TORVIK_DATA_DIR) / "data.tex", m_data / "data.tex");
        ASSERT_TRUE(fs::remove(m_data / c.removed));
        boxes.clear();

        fs::remove(m_root / "Torvik" / "data.sav");
        StartedGame game([this] { Wait(kFrame); });
        ASSERT_EQ(game.Create(nullptr, kUserDataFolder), S_OK) << (boxes.empty() ? "" : boxes[0].text);
        game.m_save.tutorial = 0;  // set on the options page
        game.m_pGameState->SetState(kStateLoading);  // a new game asked for
        Wait(kFrame);
        testing::internal::CaptureStderr();
        const INT result = game.Run();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(result, kExitFailure);
        EXPECT_EQ(game.frames, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "Error loading file");
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        // The run's end kept what the player set.
        SaveData save{};
        ASSERT_TRUE(save.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(save.tutorial, 0);
    }
}

}  // namespace

#endif  // TORVIK_DATA_DIR
