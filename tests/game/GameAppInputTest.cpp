// Key and mouse commands read through DirectInput from injected SDL events,
// and the steering of player 0 from them.
#include "game/GameAppTestSupport.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "game/Menu.h"
#include "support/KeepGlLoaded.h"
#include "support/SdlEvents.h"
#include "platform/win32/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace game_app_input_test {

namespace {

using namespace sdl_events;

// The devices keep their state between DirectInput objects: every key and
// button up again.
void ReleaseEverything()
{
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
        Key(static_cast<SDL_Scancode>(code), false);
    for (Uint8 button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_RIGHT; ++button)
        Button(button, false);
}

class GameAppInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        app = std::make_unique<CMyD3DApplication>("Torvik");
        static int window;
        ASSERT_EQ(app->InitInput(reinterpret_cast<HWND>(&window)), S_OK);
        ASSERT_NE(app->m_pKeyboard, nullptr);
        ASSERT_NE(app->m_pMouse, nullptr);
        const std::uint8_t bindings[6] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_LMENU};
        std::memcpy(app->m_save.keyBindings, bindings, sizeof bindings);
        app->windowed = FALSE;
        app->ResetMouse(800, 600);
    }
    void TearDown() override
    {
        ReleaseEverything();
        ReleaseGameWorld(*app);
        app->ReleaseInput();
        app.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    void SetState(int state) { app->m_pGameState->m_state = state; }
    InputState& In() { return app->m_input; }
    MouseState& Mouse() { return app->m_mouse; }

    // One frame of play: the mouse events, the keys, the steering.
    void PlayFrame()
    {
        app->ReadMouseEvents();
        app->ReadGameKeys(&app->m_input);
        app->SteerPlayer(app->elapsedTime);
    }

    std::unique_ptr<CMyD3DApplication> app;
};

TEST_F(GameAppInputTest, MenuKeysActOnTheFrameTheyGoDown)
{
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_UP, true);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_ESCAPE, true);
    app->ReadMenuKeys(&In());
    EXPECT_EQ(In().horizontal, 1);  // left wins over right
    EXPECT_EQ(In().vertical, 1);
    EXPECT_EQ(In().enter, 1);
    EXPECT_EQ(In().escape, 1);

    app->ReadMenuKeys(&In());  // still held: no new command
    EXPECT_EQ(In().horizontal, 0);
    EXPECT_EQ(In().vertical, 0);
    EXPECT_EQ(In().enter, 0);
    EXPECT_EQ(In().escape, 0);

    // While the key page waits for a key, the keys are read but give no command.
    app->m_waitingForKey = 1;
    Key(SDL_SCANCODE_DOWN, true);
    Key(SDL_SCANCODE_RETURN, false);
    app->ReadMenuKeys(&In());
    Key(SDL_SCANCODE_RETURN, true);
    app->ReadMenuKeys(&In());
    EXPECT_EQ(In().vertical, 0);
    EXPECT_EQ(In().enter, 0);
    EXPECT_EQ(In().keys[DIK_DOWN] & 0x80, 0x80);
    EXPECT_EQ(In().keys[DIK_RETURN] & 0x80, 0x80);
}

TEST_F(GameAppInputTest, PlayKeysFollowTheBindings)
{
    SetState(kStatePlaying);
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_UP, true);
    Key(SDL_SCANCODE_DOWN, true);
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_ESCAPE, true);
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().horizontal, -1);  // right wins over left
    EXPECT_EQ(In().vertical, -1);    // down wins over up
    EXPECT_EQ(In().jump, 1);
    EXPECT_EQ(In().shoot, 1);
    EXPECT_EQ(In().escape, 1);

    app->ReadGameKeys(&In());  // held: directions and Escape stay, jump and shoot do not repeat
    EXPECT_EQ(In().horizontal, -1);
    EXPECT_EQ(In().vertical, -1);
    EXPECT_EQ(In().jump, 0);
    EXPECT_EQ(In().shoot, 0);
    EXPECT_EQ(In().escape, 1);

    // A rebound key steers; the old one no longer does.
    Key(SDL_SCANCODE_RIGHT, false);
    Key(SDL_SCANCODE_LEFT, false);
    app->m_save.keyBindings[kKeyLeft] = DIK_A;
    Key(SDL_SCANCODE_A, true);
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().horizontal, 1);
}

TEST_F(GameAppInputTest, ShootAndJumpAreClearedOutsidePlay)
{
    SetState(kStatePlaying);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_SPACE, true);
    app->ReadGameKeys(&In());
    ASSERT_EQ(In().shoot, 1);
    // The level ends in that frame: the screens after it never fire.
    SetState(kStateLevelDone);
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().shoot, 0);
    EXPECT_EQ(In().jump, 0);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_LALT, true);
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().shoot, 0);
}

TEST_F(GameAppInputTest, HeldF9TogglesTheRequestedCameraModeEveryFrame)
{
    SetState(kStatePlaying);
    In().cameraMode = 1;
    Key(SDL_SCANCODE_F9, true);
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().cameraMode, 0);
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().cameraMode, 1);
    SetState(kStateGetReady);  // only in play
    app->ReadGameKeys(&In());
    EXPECT_EQ(In().cameraMode, 1);
}

TEST_F(GameAppInputTest, MouseMovesTheCursorAndReportsButtonsByMode)
{
    // Full screen: the cursor stays on the screen.
    Motion(-1000, 30);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().x, 0);
    EXPECT_EQ(Mouse().y, 240 + 30);
    EXPECT_EQ(Mouse().dx, -1000);
    EXPECT_EQ(Mouse().dy, 30);

    // Edge mode: one click per press, kept until a reader clears it.
    Button(SDL_BUTTON_LEFT, true);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().click[kMouseLeft], 1);
    EXPECT_EQ(Mouse().held[kMouseLeft], 1);
    Mouse().click[kMouseLeft] = 0;
    Button(SDL_BUTTON_LEFT, false);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().click[kMouseLeft], 0);
    EXPECT_EQ(Mouse().held[kMouseLeft], 0);
    Button(SDL_BUTTON_LEFT, true);
    Button(SDL_BUTTON_LEFT, false);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().click[kMouseLeft], 1);  // a press and release within one frame still counts

    // Continuous mode: the click follows the button.
    Mouse().continuous[kMouseRight] = 1;
    Button(SDL_BUTTON_RIGHT, true);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().click[kMouseRight], 1);
    Button(SDL_BUTTON_RIGHT, false);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().click[kMouseRight], 0);

    // Windowed: no clamp, and a cursor off the screen reads nothing and drops the buttons.
    Mouse().windowed = 1;
    Motion(-5, 0);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().x, -5);
    Button(SDL_BUTTON_MIDDLE, true);
    app->ReadMouseEvents();
    EXPECT_EQ(Mouse().click[kMouseMiddle], 0);
    EXPECT_EQ(Mouse().click[kMouseLeft], 0);
}

TEST_F(GameAppInputTest, WindowMessagesAcquireAndReleaseTheMouse)
{
    DIMOUSESTATE state{};
    const auto mouseReads = [&] { return app->m_pMouse->GetDeviceState(sizeof state, &state) == DI_OK; };
    ASSERT_TRUE(mouseReads());
    app->MsgProc(nullptr, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(app->m_mouseWanted, 0);
    EXPECT_FALSE(mouseReads());
    app->MsgProc(nullptr, WM_ACTIVATE, 1, 0);
    EXPECT_EQ(app->m_mouseWanted, 1);
    EXPECT_TRUE(mouseReads());

    // A menu loop releases the mouse in a window only.
    app->windowed = FALSE;
    app->MsgProc(nullptr, WM_ENTERMENULOOP, 0, 0);
    EXPECT_EQ(app->m_mouseWanted, 1);
    app->MsgProc(nullptr, WM_EXITMENULOOP, 0, 0);
    app->windowed = TRUE;
    app->MsgProc(nullptr, WM_ENTERMENULOOP, 0, 0);
    EXPECT_EQ(app->m_mouseWanted, 0);
    EXPECT_FALSE(mouseReads());
    app->MsgProc(nullptr, WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(app->m_mouseWanted, 1);
    EXPECT_TRUE(mouseReads());

    // Without a mouse there is nothing to acquire.
    app->ReleaseInput();
    EXPECT_EQ(app->UpdateMouseAcquire(), 1);
}

class GameAppSteeringTest : public GameAppInputTest {
protected:
    void SetUp() override
    {
        GameAppInputTest::SetUp();
        player = AttachGameWorld(*app);
        ASSERT_NE(player, nullptr);
        player->m_jumpState = kJumpLanded;
        SetState(kStatePlaying);
        In().cameraMode = 1;
        app->m_session.SetCameraMode(1);
    }
    void MoveCursorTo(int dx, int dy)
    {
        Motion(Mouse().centreX + dx - Mouse().x, Mouse().centreY + dy - Mouse().y);
    }
    CPlayer* player = nullptr;
};

TEST_F(GameAppSteeringTest, KeysRequestHeadingsHorizontalWinning)
{
    Key(SDL_SCANCODE_UP, true);
    Key(SDL_SCANCODE_RIGHT, true);
    PlayFrame();
    EXPECT_EQ(player->m_wantedHeading, 90.0f);
    EXPECT_EQ(app->m_viewAngles[1], 90.0f);
    EXPECT_EQ(player->m_moveRequested, 1);
    EXPECT_EQ(player->m_moveRequestedBefore, 1);  // the vertical request came first

    // In the air the commands of the frame do nothing.
    Key(SDL_SCANCODE_RIGHT, false);
    player->m_jumpState = kJumpInFlight;
    player->m_moveRequested = 0;
    PlayFrame();
    EXPECT_EQ(player->m_wantedHeading, 90.0f);
    EXPECT_EQ(player->m_moveRequested, 0);
}

TEST_F(GameAppSteeringTest, MouseSideOfTheCentrePicksTheHeading)
{
    struct Case {
        int dx, dy;
        float heading;
    };
    const Case cases[] = {{-100, -50, 270.0f}, {-50, -100, 0.0f}, {100, 20, 90.0f}, {10, 100, 180.0f}};
    for (const Case& c : cases) {
        MoveCursorTo(c.dx, c.dy);
        player->m_moveRequested = 0;
        PlayFrame();
        EXPECT_EQ(Mouse().heading, c.heading) << c.dx << "," << c.dy;
        EXPECT_EQ(Mouse().steered, 1);
        EXPECT_EQ(player->m_wantedHeading, c.heading);
        EXPECT_EQ(player->m_moveRequested, 1);
    }
    // The same heading again is not requested again...
    player->m_moveRequested = 0;
    PlayFrame();
    EXPECT_EQ(Mouse().steered, 0);
    EXPECT_EQ(player->m_moveRequested, 0);
    // ...unless the left button (continuous in play) is held.
    Mouse().continuous[kMouseLeft] = 1;
    Button(SDL_BUTTON_LEFT, true);
    PlayFrame();
    EXPECT_EQ(In().vertical, -1);
    EXPECT_EQ(player->m_moveRequested, 1);
    EXPECT_EQ(In().shoot, 0);  // a left click does not shoot
    // Exactly on the centre changes nothing.
    Button(SDL_BUTTON_LEFT, false);
    MoveCursorTo(0, 0);
    PlayFrame();
    EXPECT_EQ(Mouse().heading, 180.0f);
}

TEST_F(GameAppSteeringTest, RightClickJumpsAndMiddleClickShoots)
{
    Button(SDL_BUTTON_RIGHT, true);
    Button(SDL_BUTTON_MIDDLE, true);
    PlayFrame();
    EXPECT_EQ(In().jump, 1);
    EXPECT_EQ(In().shoot, 1);
    EXPECT_EQ(Mouse().click[kMouseRight], 0);
    EXPECT_EQ(Mouse().click[kMouseMiddle], 0);
    EXPECT_NE(player->m_jumpState, kJumpLanded);  // the jump started
}

TEST_F(GameAppSteeringTest, EscapePausesAtOnce)
{
    Key(SDL_SCANCODE_ESCAPE, true);
    PlayFrame();
    EXPECT_EQ(app->m_pGameState->m_state, kStatePause);
}

TEST_F(GameAppSteeringTest, CameraModeChangeLocksOutAndDoublesTheTimers)
{
    app->elapsedTime = 0.1f;
    CGameState& state = *app->m_pGameState;
    In().cameraMode = 0;
    app->SteerPlayer(app->elapsedTime);
    EXPECT_EQ(app->m_session.CameraMode(), 0);
    EXPECT_FLOAT_EQ(state.m_timers[kTimerCameraLock].remaining, 0.7f);

    // A second change inside the lock-out is refused, and every timer advances once more.
    state.SetTimer(5.0f, kTimerPowerMode);
    In().cameraMode = 1;
    app->SteerPlayer(app->elapsedTime);
    EXPECT_EQ(In().cameraMode, 0);
    EXPECT_EQ(app->m_session.CameraMode(), 0);
    EXPECT_FLOAT_EQ(state.m_timers[kTimerCameraLock].remaining, 0.6f);
    EXPECT_FLOAT_EQ(state.m_timers[kTimerPowerMode].remaining, 4.9f);

    // Once it has run out the change is taken.
    state.SetTimer(0.0f, kTimerCameraLock);
    In().cameraMode = 1;
    app->SteerPlayer(app->elapsedTime);
    EXPECT_EQ(app->m_session.CameraMode(), 1);
}

TEST_F(GameAppSteeringTest, ViewAnglesStayInOneTurn)
{
    app->m_viewAngles[0] = -10.0f;
    app->m_viewAngles[2] = 370.0f;
    app->SteerPlayer(app->elapsedTime);
    EXPECT_FLOAT_EQ(app->m_viewAngles[0], 350.0f);
    EXPECT_FLOAT_EQ(app->m_viewAngles[2], 10.0f);
}


// The game in a window of its own on SDL's offscreen video: a warp puts the
// pointer, and the test gives the events X gives for it, an enter with a
// motion event of no move for a window mapped under a still pointer.
CMyD3DApplication* g_windowApp = nullptr;

LRESULT GameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_windowApp)
        return g_windowApp->MsgProc(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class GameAppPointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = GameWindowProc;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = "Pointer Test Window";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        window = CreateWindowA("Pointer Test Window", "Torvik", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Pump();
        app = std::make_unique<CMyD3DApplication>("Torvik");
        app->windowed = TRUE;
        app->backBufferDesc.Width = 640;
        app->backBufferDesc.Height = 480;
        app->m_spriteText.m_cellSize = 20;
    }
    void TearDown() override
    {
        g_windowApp = nullptr;
        app.reset();
        if (window)
            DestroyWindow(window);
        ClearMessageQueue();
    }

    // The device is up: the game takes the window's messages.
    void DeviceReady()
    {
        app->active = TRUE;
        app->ready = TRUE;
        app->UpdateScreenMetrics();
        app->m_pGameState->m_state = kStateMenus;
        app->ReturnToMainMenu(0);
        g_windowApp = app.get();
    }
    // The pointer at (x, y) in the window, with the motion event SDL gives
    // for it (the move from the last position; none when entering).
    void PointerTo(int x, int y, bool entering = false)
    {
        SDL_WarpMouseInWindow(window->sdlWindow, x, y);
        const Uint32 id = SDL_GetWindowID(window->sdlWindow);
        if (entering) {
            SDL_Event enter{};
            enter.type = SDL_WINDOWEVENT;
            enter.window.windowID = id;
            enter.window.event = SDL_WINDOWEVENT_ENTER;
            SDL_PushEvent(&enter);
        }
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = id;
        motion.motion.x = x;
        motion.motion.y = y;
        motion.motion.xrel = entering ? 0 : x - last.x;
        motion.motion.yrel = entering ? 0 : y - last.y;
        SDL_PushEvent(&motion);
        last = {x, y};
    }
    void Pump()
    {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    void MenuFrame()
    {
        Pump();
        app->UpdateMenu(0.02f);
    }

    HWND window = nullptr;
    POINT last{};
    std::unique_ptr<CMyD3DApplication> app;
};

TEST_F(GameAppPointerTest, WindowOpenedUnderAStillPointerKeepsTheFirstRowUntilThePointerMoves)
{
    // The pointer rests on the band of the last row (QUIT) as the window opens.
    PointerTo(420, 330, true);
    DeviceReady();
    MenuFrame();
    EXPECT_EQ(app->m_menuItem, 0);
    EXPECT_EQ(app->m_mouse.y, 240 * 80 / 100);
    MenuFrame();
    EXPECT_EQ(app->m_menuItem, 0);

    // Moved onto the third row, the cursor follows it and picks the row.
    PointerTo(420, 250);
    MenuFrame();
    EXPECT_EQ(app->m_mouse.x, 420);
    EXPECT_EQ(app->m_mouse.y, 250);
    EXPECT_EQ(app->m_menuItem, 2);
}

}  // namespace

}  // namespace game_app_input_test
