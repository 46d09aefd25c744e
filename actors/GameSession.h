// The game session: a level start and the frame's update of a game, on a
// maze world and a game state, apart from the window, the sound device, the
// menus and the tutorial. The game's application, the tests' simulation, the
// frame benchmarks and the content build all run these same functions.
//
// - Level start (StartLevel): with newLevel, the next level (levels played
//   + 1) is loaded and prepared (waypoint graph, path table, node exits,
//   pellets, item visuals, the random bonus table); without, the level in
//   memory starts again and eaten pellets stay eaten. Either way the brush
//   entities reset, the monsters spawn afresh, player 0 stands on the first
//   player start (the origin, heading 0, for a level without one) and the
//   game waits in get-ready. A level that cannot be loaded stops the start
//   before anything else changed in the world.
// - Frame, in this order: Steer (play only: camera-mode lock-out, heading
//   commands, jump), Update (the world, brush entities and projectiles, the
//   player's move and pickups, the rules, the displayed score, the shot, the
//   camera), then what follows the game's key transitions and precedes the
//   drawing, UpdateCounters (the out-of-shots warning and the count of
//   queued points into the displayed score). Frame runs the three for a game
//   without menus, with the key that ends the level-done and life-lost waits.
// - The frame time enters each step as a value. The steering step's second
//   timer advance during the camera lock-out is the one place a step runs
//   the game state's timers besides the rules.
// - The session points at a world, a game state and a displayed score it
//   does not own (Bind); the camera mode in force and the warning flag are
//   its own and last from level to level.
//
// Files: GameSession.cpp (level start, preparation, bonus levels),
// GameSession_frame.cpp (the frame's steps), GameSession_render.cpp (the
// draw passes of a frame).
#pragma once

#include "actors/Monster.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

#include <functional>
#include <string>

class CGameState;
class CLevel;
class CMazeWorld;
class CPlayer;

// ---- levels ----

// Every fifth level is a bonus level: fruit and treasure in place of the
// pellets, on a clock, without monsters in the game's own levels.
constexpr int kBonusLevelEvery = 5;
inline bool IsBonusLevel(int level) { return level % kBonusLevelEvery == 0; }

// The item types a level start lays as pellets, one per placed pellet in
// turn: a bonus level's row of the bonus-level table, else the pellet.
const DWORD* LevelPelletTypes(int level, int* count);

// The level preparation of a level start on a freshly loaded level: waypoint
// graph, path table, node exits, pellets. False when the waypoint graph
// overflowed (the level is prepared all the same, as the game does).
bool PrepareLevel(CLevel& level, int levelNumber);

// A level theme: the folder and name prefix of its levels, the background
// without a sky and the light preset.
struct LevelTheme {
    const char* name;
    D3DXCOLOR clearColour;
    int lightPreset;
};
constexpr int kThemeCount = 1;       // only the first is ever played
constexpr int kAlphaTestTheme = 3;   // the theme whose level pass uses the alpha-test variant
const LevelTheme& GetLevelTheme(int theme);
// "tropic\" and "tropic_7" for theme 0, level 7.
void LevelFolderAndName(int theme, int level, char* folder, size_t folderSize, char* name, size_t nameSize);

// What a level start takes from the game's resources.
struct LevelStartSetup {
    float aspectRatio = 4.0f / 3.0f;  // of the player camera's projection
    DWORD particleTexture = 0;
    DWORD starTexture = 0;
    DWORD starShotTexture = 0;        // the shooters' shots
    DWORD ballTexture = 0;            // the turrets' shots
    int monsterModels[kMonsterKindCount] = {};  // mesh slot of each monster kind
    int theme = 0;
    // Loads level `number` into the world; null: the theme's level file
    // through the world's level load.
    std::function<bool(CMazeWorld& world, int number)> loadLevel;
};

struct LevelStartResult {
    bool loaded = false;   // false: the level file could not be read; nothing was started
    int levelNumber = 0;   // the level started, from 1
    float startYaw = 0.0f; // heading of the player start, degrees
    std::string loadError; // when not loaded: the level file and why
};

// ---- frames ----

constexpr int kMaxHeadingCommands = 5;  // mouse, up, down, right, left
constexpr float kCameraLockSeconds = 0.7f;

// The player's commands of one frame, as values.
struct SessionSteering {
    float headings[kMaxHeadingCommands] = {};  // degrees (0, 90, 180, 270), in the order given: the last wins
    int headingCount = 0;
    bool jump = false;
    int cameraMode = -1;  // the camera mode asked for; -1 keeps the one in force

    void AddHeading(float heading)
    {
        if (headingCount < kMaxHeadingCommands)
            headings[headingCount++] = heading;
    }
};

// What a frame's update saw and did.
struct SessionFrameReport {
    bool worldUpdated = false;        // not held still in get-ready or a tutorial page
    bool playerMoved = false;         // the player moved and took its pickups (not caught)
    bool firstMonsterFrozen = false;  // the first monster frozen, seen after the player's move
    DWORD lastItemType = 0;           // the player's last pickup, seen after its move
    unsigned soundsPlayed = 0;        // slots the rules played, bit per slot
    bool levelOver = false;           // the rules said the level is over for now
    int levelStarted = 0;             // Frame: the level a key started, 0 for none
};

class CGameSession {
public:
    // displayedScore: the score the game shows, kept by the caller.
    explicit CGameSession(int* displayedScore);

    // The world (with its player 0) and the game state the session plays on.
    void Bind(CMazeWorld* world, CGameState* state);
    CMazeWorld* World() const { return m_world; }
    CGameState* State() const { return m_state; }
    CPlayer* Player() const;

    LevelStartSetup& Setup() { return m_setup; }
    int CameraMode() const { return m_cameraMode; }
    void SetCameraMode(int mode) { m_cameraMode = mode; }
    bool NoShotsShown() const { return m_noShotsShown; }

    // ---- level start (GameSession.cpp) ----
    // Level `levels played + 1` of the bound game state.
    int NextLevelNumber() const;
    LevelStartResult StartLevel(bool newLevel);
    // After the first level start of a game: one frame of no time, and the
    // game waits in get-ready.
    void FirstFrame();
    // Play begins; from get-ready the player is put on foot again.
    void EnterPlay(bool fromGetReady);

    // ---- frame (GameSession_frame.cpp) ----
    // The steering step of play; false when the player was in the air (its
    // commands had no effect). The camera mode is settled in either case.
    bool Steer(float dt, const SessionSteering& steering);
    // The frame's update in the current game state; the player's camera
    // becomes the world's active camera, the one the draw passes view through.
    SessionFrameReport Update(float dt, bool shoot);
    // The out-of-shots warning and the count of queued points (states 3 to 12).
    void UpdateCounters();
    // Its two halves: the warning's timer starts once each time the shots run
    // out; in play, queued points are counted into the displayed score.
    void UpdateShotsWarning();
    void CountQueuedScore();
    // A whole frame of a game without menus: Steer in play, Update where the
    // game updates, a key (`proceed`) in level-done or life-lost starts the
    // next level or this one again, then UpdateCounters.
    SessionFrameReport Frame(float dt, const SessionSteering& steering, bool shoot, bool proceed);

    // ---- drawing (GameSession_render.cpp); it only reads the world ----
    // The player's camera on the device, the scene begun, the background, the
    // level (alphaTestVariant: its pass for kAlphaTestTheme) and its items; false,
    // with no scene open, without a player or when the scene cannot begin.
    bool DrawLevelPass(IDirect3DDevice8* device, bool alphaTestVariant);
    // Inside that scene: the player, the monsters (frozen look while the
    // freeze runs) and the brush entities' effects. The caller ends the scene.
    void DrawCharacterPass();

private:
    CMazeWorld* m_world = nullptr;
    CGameState* m_state = nullptr;
    int* m_score;
    LevelStartSetup m_setup;
    int m_cameraMode = -1;        // in force, 0 or 1; a level start makes any other 1
    bool m_noShotsShown = false;  // the out-of-shots warning has run since the shots ran out
};
