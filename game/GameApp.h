// The game application: a chain of three classes.
//
//   CD3DApplication (framework/)  window, device, message loop, frame timing
//   CD3DGameApp                   fonts, DirectInput keyboard and mouse, audio
//                                 device, device-object callbacks shared by
//                                 every game, the load-error box; declares the
//                                 game's own operations without bodies
//   CMyD3DApplication             this game: states, input commands, frame
//                                 update and drawing, set-up, menus, HUD
//
// One object lives for the whole run (a local of the entry function); it is
// never copied or deleted through a base pointer. Everything runs on the
// window's thread.
//
// Ownership: the application owns the game state (constructor to
// FinalCleanup, never re-created), the game world (LoadGameResources to
// ReleaseGameObjects; m_pGameWorld and m_pMazeWorld point to the same object),
// the music record, the texture font and the input devices. A null keyboard
// or mouse (failed to open) is skipped at every use.
//
// The world's share of a level start and of the frame is the game session's
// (actors/GameSession.h, m_session); the application calls its steps at
// their points of the frame and keeps the window, sound, menus and tutorial.
//
// The class is split by concern over several files: GameApp.cpp (entry
// classes, input and audio start, device objects), GameApp_input.cpp (mouse
// polling, key readers, steering), GameApp_frame.cpp (game update and
// drawing), GameApp_states.cpp (state machine), GameApp_setup.cpp (set-up),
// GameApp_level.cpp (level start), Hud.cpp (the HUD's update step and
// drawing), Tutorial.cpp (every tutorial decision and the window and hints),
// and the menu files.
#pragma once

#include "actors/GameSession.h"
#include "core/Countdown.h"
#include "framework/D3DApplication.h"
#include "framework/D3DFont.h"
#include "framework/SpriteText.h"
#include "game/GameFolders.h"
#include "game/SaveData.h"
#include "game/TutorialPages.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/dinput/dinput.h"

#include <SDL2/SDL_mixer.h>

#include <cstdint>

class CGameWorld;
class CMazeWorld;
class CGameStateBase;
class CGameState;
class CPlayer;

// ---- Globals of the game layer ----
extern int g_CurrentLevel;       // level being played, 1 up (0 before the first game)
extern int g_Score;              // score shown, follows player 0 every frame
extern float g_UiScale[5];       // w/512, h/512, h/392, w/640, h/480 of the back buffer
extern float g_AspectRatio;      // back-buffer width / height, set at each level start
extern DWORD g_texStarShot;      // "bonus/tir_etoile.tga"
extern DWORD g_texBall;          // "bonus/boule.tga"

// The monsters' models by kind, and the scale each kind is drawn with.
constexpr int kMonsterModelCount = 8;
extern const char* const g_MonsterModelNames[kMonsterModelCount];
extern const D3DXVECTOR3 g_MonsterScales[kMonsterModelCount];

// Mouse buttons of MouseState.
constexpr int kMouseLeft = 0;
constexpr int kMouseRight = 1;
constexpr int kMouseMiddle = 2;
constexpr int kMouseButtonCount = 3;

// The mouse record: a cursor in back-buffer pixels moved by the mouse's
// buffered events, and three buttons. A button in edge mode reports a press
// once (click stays 1 until a reader clears it); in continuous mode click
// follows the button.
struct MouseState {
    std::int32_t x;          // cursor x, pixels
    std::int32_t dx;         // x motion of the last event
    std::int32_t width;      // back-buffer width
    std::int32_t centreX;    // width / 2
    std::int32_t y;          // cursor y, pixels, growing downwards
    std::int32_t dy;         // y motion of the last event
    std::int32_t height;     // back-buffer height
    std::int32_t centreY;    // height / 2
    std::uint8_t click[kMouseButtonCount];
    std::uint8_t held[kMouseButtonCount];       // edge mode: down since its last press
    std::uint8_t continuous[kMouseButtonCount]; // 1 continuous, 0 edge
    std::uint8_t steered;    // mouse steering changed heading this frame
    std::int32_t windowed;   // position clamped to the screen only when 0
    float heading;           // mouse steering heading, degrees: 0, 90, 180 or 270
};

// Key binding actions (SaveData::keyBindings).
enum KeyAction : int { kKeyUp = 0, kKeyDown, kKeyLeft, kKeyRight, kKeyJump, kKeyShoot };

// The input block, filled by the key readers every frame.
struct InputState {
    std::uint8_t keys[256];          // by DirectInput key code, 0x80 = down
    std::uint8_t previousKeys[256];  // the previous read
    std::int32_t vertical;           // +1 up, -1 down, 0
    std::int32_t horizontal;         // +1 left, -1 right, 0
    std::uint8_t enter;              // Enter newly pressed
    std::uint8_t shoot;              // shoot command of this frame
    std::uint8_t jump;               // jump command of this frame
    std::uint8_t escape;             // Escape command
    std::int32_t cameraMode;         // requested camera mode, 0 or 1
    char keyName[16];                // name of the key read or drawn by the key page
};

// The current music and its volume.
struct MusicTrack {
    Mix_Music* music;  // null when none
    int volume;        // 0..100
};

class CD3DGameApp : public CD3DApplication {
public:
    CD3DGameApp(const char* title, BOOL windowed);
    // Releases what a run that never reached FinalCleanup left behind.
    ~CD3DGameApp() override;

    // ---- framework callbacks ----
    HRESULT OneTimeSceneInit() override;
    HRESULT InitDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
    HRESULT DeleteDeviceObjects() override;
    HRESULT FinalCleanup() override;
    LRESULT MsgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Pause(BOOL pause) override;

    // ---- the game's own operations, in slot order ----
    virtual bool StepMenuValue(float dt, int* value, int max) = 0;
    virtual void ReleaseGameObjects() = 0;
    virtual HRESULT UpdateGame(float dt) = 0;
    virtual HRESULT UpdateMenu(float dt) = 0;
    virtual HRESULT RenderMenu() = 0;
    virtual HRESULT RenderGame() = 0;
    virtual HRESULT RenderHud() = 0;
    virtual HRESULT ReservedHook() = 0;
    virtual HRESULT InitGame() = 0;
    virtual HRESULT LoadGameResources() = 0;
    virtual HRESULT LoadLevel(bool newLevel) = 0;

    // Opens the DirectInput object, keyboard and mouse (32 buffered events);
    // stops at the first failure and answers it.
    HRESULT InitInput(HWND window);
    void ReleaseInput();
    // Acquires or unacquires the mouse following m_mouseWanted; 1 without a mouse.
    HRESULT UpdateMouseAcquire();
    // Opens the audio device; failures are not reported.
    HRESULT InitAudio(HWND window);
    // Leaves full screen (the device is re-created, which releases the game
    // objects), says "Error loading file: <text> (<cause>)" on standard error
    // (without the brackets when `cause` is null), shows `text` in an "Error
    // loading file" box and answers hr. `cause` names the file and why it
    // did not load. Callers must return at once without touching the world.
    HRESULT ShowLoadError(const char* text, HRESULT hr, const char* cause = nullptr);
    // The text in pieces of pieceLength characters, one line each.
    void DrawTextLines(float x, float y, const char* text, int pieceLength, const D3DCOLOR& colour);

    // The mouse record after a new screen size: cursor at (w / 2, h / 2 x 80 / 100),
    // motion, clicks and held buttons cleared, button modes kept. Where the
    // system pointer rests now counts as seen.
    void ResetMouse(int width, int height);
    // Windowed: the cursor takes the system pointer's place in `window` once
    // the pointer has moved from where it was last seen. A window shown or
    // uncovered under a still pointer asks for its cursor too; that is no move.
    void FollowSystemPointer(HWND window);
    // Clicks, held buttons, motion and steering cleared.
    void ClearMouseButtons();

    // ---- members ----
    CD3DFont* m_pFont;
    int m_fontHeight;
    CSpriteText m_spriteText;
    HANDLE m_hMouseEvent;
    MouseState m_mouse;
    POINT m_pointerSeen;             // system pointer, screen pixels, when the cursor last followed or was reset
    IDirectInput8A* m_pDI;
    IDirectInputDevice8A* m_pKeyboard;
    IDirectInputDevice8A* m_pMouse;
    float m_viewAngles[3];           // degrees; [1] is the steering heading
    CGameWorld* m_pGameWorld;        // same object as m_pMazeWorld
    CGameStateBase* m_pGameStateBase; // same object as m_pGameState
    std::int32_t m_menuItem;
    CCountdown m_menuKeyDelay;
    std::uint8_t m_firstStart;       // 1 until the splash picture has run
    std::uint8_t m_mouseWanted;      // the mouse is to be acquired
    IDirect3DSurface8* m_pImageSurface; // 640 x 480 in full screen, between restore and invalidate
};

class CMyD3DApplication : public CD3DGameApp {
public:
    explicit CMyD3DApplication(const char* title);
    ~CMyD3DApplication() override;

    // ---- framework callbacks ----
    HRESULT ConfirmDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT FrameMove() override;
    HRESULT Render() override;
    // The music record, then the game layer's cleanup (which deletes the game state).
    HRESULT FinalCleanup() override;
    void UpdateScreenMetrics() override;
    // Closing the window saves "data.sav" as quitting from the menu does, also
    // when a failure ends the run.
    LRESULT MsgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- game operations (the menu ones are in the menu block below) ----
    void ReleaseGameObjects() override;
    HRESULT UpdateGame(float dt) override;
    HRESULT RenderGame() override;
    HRESULT ReservedHook() override;
    HRESULT InitGame() override;
    HRESULT LoadGameResources() override;
    HRESULT LoadLevel(bool newLevel) override;

    // Light 0 for a level theme (clamped into 0..3), lighting on.
    void SetupLight(int preset);

    // ---- state machine (GameApp_states.cpp) ----
    // The keys, logic and transitions of the current game state, one
    // function per group of states.
    HRESULT RunGameState(float dt);
    HRESULT RunFrontEnd(int state, float dt);     // splash, menus
    HRESULT RunLoading();                         // the game's resources and first level
    HRESULT RunPageWait(int state, float dt);     // get ready, tutorial page
    HRESULT RunPlay(float dt);
    HRESULT RunLevelEnd(int state, float dt);     // level done, life lost
    HRESULT RunGameEnd(int state, float dt);      // game over, all levels done
    HRESULT RunPause(float dt);
    HRESULT RunNameEntry(float dt);
    // The game ends and the menus come back: through `state` and the set-up
    // (which keeps the record in memory), the level number back to the last
    // level played.
    HRESULT EndGame(int state);
    void UpdateSplash(float dt);
    HRESULT RenderSplash();
    // After a level file that could not be read: the game ends and the menus
    // come back (the level select on the missing level).
    HRESULT ReturnToMenusAfterLevelError();
    // "data.sav" written with the game's identity.
    void SaveProgress();
    // "data.sav" read into m_save (the default keys when there is none); the
    // first start's set-up only.
    void ReadSaveRecord();

    // ---- input commands and steering ----
    // Reads the mouse's buffered events into m_mouse (once per frame).
    void ReadMouseEvents();
    // The play reader: bound keys held, jump and shoot edges in play, mouse steering.
    void ReadGameKeys(InputState* input);
    // The menu reader: arrow, Enter and Escape edges.
    void ReadMenuKeys(InputState* input);
    // Player 0 from the commands of this frame (play only).
    void SteerPlayer(float dt);

    // ---- set-up ----
    void LoadFrontEndTextures();
    // Every page unseen again (Tutorial.cpp).
    void ResetTutorialFlags();
    void WriteDisplayConfig(ModeInfo* mode, const char* folder, BYTE writeAgain);

    // Player 0 of the world, or null without a world.
    CPlayer* Player0() const;
    // The game session on the current world and game state (the camera mode
    // in force is the session's).
    CGameSession& Session();
    // The current game state (m_state of m_pGameState, 0..12).
    int CurrentState() const;

    // ---- members ----
    InputState m_input;
    CMazeWorld* m_pMazeWorld;
    CGameState* m_pGameState;
    CGameSession m_session{&g_Score};  // level start and frame; bound by Session()
    MusicTrack* m_pMusic;
    std::uint32_t m_pictures[20];
    std::uint32_t m_tutorialPictures[31];
    int m_monsterModels[8];
    SaveData m_save;
    CCountdown m_hudTimer;
    CCountdown m_splashTimer;
    std::int32_t m_menuPage;         // -1 main, 0 levels, 1 scores, 2 help, 3 options, 4 quit, 8 keys
    std::int32_t m_tutorialPage;     // 0..27 tutorial, -1..-18 bonus page, 28 none
    std::int32_t m_highScoreRank;
    std::int32_t m_theme;            // 0..3
    std::int32_t m_introIndex;       // 0..5 at a level start
    char m_playerName[11];
    std::int8_t m_nameLength;        // 0..8
    std::uint8_t m_introPending[6];
    std::uint8_t m_tutorialUnseen[28];
    std::uint8_t m_tutorialUnseenNext[28];
    std::uint8_t m_bonusUnseen[19];
    std::uint8_t m_bonusUnseenNext[19];
    CCountdown m_inputCooldown;
    CCountdown m_cursorTimer;
    std::uint8_t m_waitingForKey;    // the key page waits for a key to bind
    char m_textFilePath[MAX_PATH];   // the extracted "e.txt"
    std::uint8_t m_levelLoadFailed = 0; // the last LoadLevel could not read its level file
    bool m_saveRead = false;         // the set-up has read "data.sav" into m_save

    // ---- Menus, tutorial and HUD ----
    // Menu input and layout (Menu.cpp)
    void SetMenuLayout();
    // Vertical choice among items 0..max; true when validated or on Escape.
    bool SelectMenuItem(int* item, int max, bool useMouse);
    // Left/right choice (-1, +1), 2 validate, 3 back; true on validation or Escape.
    bool ChooseLeftRight(float dt, float leftX, float rightX, int* choice, bool useMouse);
    bool HandleOptionsRow(float dt, float leftX, float rightX, int* choice, int* row);
    bool HandleKeysRow(float dt, float leftX, float rightX, int* choice, int* row);
    // True once for a click or a new key press, after the cooldown (which
    // runs by dt at every call).
    bool AnyKeyOrClick(float dt);
    bool StepMenuValue(float dt, int* value, int max) override;
    void ReturnToMainMenu(int item);
    void SetMenuKeyDelay(float seconds);

    // Menu pages (MenuPages.cpp)
    HRESULT UpdateMenu(float dt) override;

    // Menu drawing and the mouse cursor (MenuDraw.cpp)
    HRESULT RenderMenu() override;
    void DrawScreenBackground(int index, float x, float y, int right, int bottom, const D3DCOLOR* colour);
    void DrawMenuItem(float x, float y, float top, const D3DCOLOR* colour);
    HRESULT DrawMenuPanel(float top, float height);
    void DrawSprite(int index, float x, float y, const D3DCOLOR* colour);
    void DrawSpriteRegion(int index, float x, float y, int right, int bottom, const D3DCOLOR* colour);
    void DrawMouseCursor();

    // Tutorial window and hints (Tutorial.cpp): every tutorial decision.
    // A level start's introduction page, the seen flags committed (or all
    // cleared with the tutorials off), the bonus description page of the
    // level's monsters or brush entities.
    void StartLevelTutorial(bool newLevel);
    // Introductions the frame raises on the first levels, from what the
    // player's move saw.
    void RaiseTutorialFromFrame(const SessionFrameReport& frame);
    // A tutorial or unseen bonus page waits to be shown from play.
    bool TutorialPagePending() const;
    // The shown page dismissed: seen flags committed, the introduction done.
    void DismissTutorialPage();
    // The window's page as the frame leaves it: a bonus page before level 6
    // becomes the introduction, and the page shown counts as seen once dismissed.
    void UpdateTutorialWindow();
    // A pickup's hint or tutorial page, and the end of the hint's life.
    void UpdateItemHint();
    // The hint line is drawn this frame (its timer runs, no page raised instead).
    bool ItemHintVisible() const;
    HRESULT DrawTutorialWindow();
    HRESULT DrawWindowPanel(float line);
    HRESULT DrawInactiveNotice();
    HRESULT DrawTutorialHint(int page);
    HRESULT DrawPointsHint(int points);

    // HUD (Hud.cpp)
    // The HUD's part of the frame, before its drawing: the out-of-shots
    // warning, the level shown (at most 60), the tutorial window and the
    // hints, queued points counted into the score, the count-up timer of the
    // message window. Drawing then only reads.
    void UpdateHud(float dt);
    // The frame will draw the HUD: a game state from 3 on, with a world, a
    // device and a player with its model, and no exit asked for.
    bool HudDrawn() const;
    HRESULT RenderHud() override;
    void DrawScoreLine(int line);
    void DrawTwoChoicePrompt(float x, float line, const char* question);

    std::int32_t m_lastMouseRow = 0;     // row under the mouse when the selection last looked
    std::int32_t m_levelStep = 0;        // level select: -1, +1, 2 preview, 3 back
    std::int32_t m_quitChoice = 0;       // 0 stay, 1 quit
    std::int32_t m_menuRow = 0;          // options row 0..5, key page row 0..8
    D3DCOLOR m_leftArrowColour = 0xFFFFFFFF;
    D3DCOLOR m_rightArrowColour = 0xFFFFFFFF;
    std::uint8_t m_hudTimerRestart = 0;  // set by LoadLevel: restart the score count-up

private:
    // The shared row editor of the options and key pages.
    bool HandleMenuRow(float leftX, float rightX, int* choice, int* row, int lastRow, unsigned clickRows);
    // One picture through the shared sprite; the sprite's answer.
    HRESULT DrawPicture(std::uint32_t id, const RECT& region, float scaleX, float scaleY, float x, float y,
                        D3DCOLOR colour, float rotation = 0.0f);
    void UpdateOptionsPage(float dt);
    void UpdateKeysPage(float dt);
    void UpdateLevelSelect(float dt);
    void DrawMenuPage();
    HRESULT DrawLevelSelectPage();
    HRESULT DrawOptionsPage();
    HRESULT DrawKeysPage();
    HRESULT m_lastDraw = 0;              // answer of the last picture or text drawn by the menus
public:
    // ---- end of menus, tutorial and HUD ----
};
