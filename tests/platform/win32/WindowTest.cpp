/*
 * Checks the window layer through a window class whose procedure records each message it receives.
 * The tests cover creation order and sizes, refused creation, the posted-message queue, and style
 * and position changes. They also cover where the keyboard returns after a modal window, and
 * cursor counts and pictures. SetUp clears the record in g_seen and the message queue, so each
 * test sees only its own traffic.
 */
#include "support/KeepGlLoaded.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> g_seen;
// RecordingProc returns this for WM_CREATE; -1 makes creation fail.
LRESULT g_createResult = 0;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Each message is recorded before it is handled, so the list keeps the order of delivery.
    g_seen.push_back({hwnd, message, wParam});
    if (message == WM_CREATE)
        return g_createResult;
    if (message == WM_GETMINMAXINFO)
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {512, 384};
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
        // Registering the class a second time would fail, so it is registered once per process and
        // reused by every test.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = RecordingProc;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = "Test Window";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        g_seen.clear();
        g_createResult = 0;
        // Otherwise messages left by an earlier test would reach this test's windows.
        ClearMessageQueue();
    }
    void TearDown() override { ClearMessageQueue(); }

    std::vector<UINT> Messages() const
    {
        std::vector<UINT> out;
        for (const Seen& s : g_seen)
            out.push_back(s.message);
        return out;
    }
};

TEST_F(WindowTest, CreationSendsItsMessagesInOrderAndSizesTheClientArea)
{
    // The class was registered as "Test Window", so this relies on class names matching regardless
    // of case.
    HWND hwnd = CreateWindowA("test window", "Title", WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10, 20,
                              819, 614, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    const std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_SIZE, WM_MOVE};
    EXPECT_EQ(Messages(), expected);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    // The client area equals the requested 819 x 614 and so does the window width, so no frame is
    // added. AdjustWindowRect below confirms this by leaving 640 unchanged.
    EXPECT_EQ(client.right, 819);
    EXPECT_EQ(client.bottom, 614);
    RECT window{};
    ASSERT_TRUE(GetWindowRect(hwnd, &window));
    EXPECT_EQ(window.right - window.left, 819);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), static_cast<LONG>(0x10CA0000));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_ARROW));
    RECT adjusted{0, 0, 640, 480};
    AdjustWindowRect(&adjusted, WS_CAPTION, FALSE);
    EXPECT_EQ(adjusted.right, 640);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, RefusedCreationGivesNoWindow)
{
    // RecordingProc now answers WM_CREATE with -1, which must cancel the creation.
    g_createResult = -1;
    EXPECT_EQ(CreateWindowA("Test Window", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowA("no such class", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, QueueKeepsOrderQuitComesLastAndDestroyDropsMessages)
{
    HWND a = CreateWindowA("Test Window", "a", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowA("Test Window", "b", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(a && b);
    // Pumping then clearing drops the messages the two creations left, so only the posts below are
    // counted.
    PumpWindowEvents();
    ClearMessageQueue();
    g_seen.clear();

    // Though posted first, WM_QUIT must be taken only after the other messages; GetMessageA then
    // returns false and leaves it in msg with exit code 3.
    PostQuitMessage(3);
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(a, WM_USER + 3, 3, 0);
    // Destroying b drops its pending WM_USER + 2 from the queue.
    DestroyWindow(b);

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    std::vector<UINT> taken;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        taken.push_back(msg.message);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // SendMessage runs at once; WM_CLOSE's default destroys the window.
    g_seen.clear();
    SendMessageA(a, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(a));
    const std::vector<UINT> expected = {WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(Messages(), expected);
    // a is gone, so sending to it answers 0.
    EXPECT_EQ(SendMessageA(a, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, StyleAndPositionChanges)
{
    HWND hwnd = CreateWindowA("Test Window", "", WS_CAPTION, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // SetWindowLongA answers the previous style.
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE)),
              static_cast<LONG>(WS_CAPTION));
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), static_cast<LONG>(0x90080000));
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 5, 6, 400, 300, SWP_SHOWWINDOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    POINT p{10, 10};
    RECT window{};
    GetWindowRect(hwnd, &window);
    ClientToScreen(hwnd, &p);
    // The client origin is the window's top-left corner, as with no frame.
    EXPECT_EQ(p.x, window.left + 10);
    ScreenToClient(hwnd, &p);
    EXPECT_EQ(p.x, 10);
    // EnableWindow answers whether the window was disabled before: FALSE the first time, TRUE
    // after disabling.
    EXPECT_FALSE(EnableWindow(hwnd, FALSE));
    EXPECT_FALSE(IsWindowEnabled(hwnd));
    EXPECT_TRUE(EnableWindow(hwnd, TRUE));
    DestroyWindow(hwnd);
}

// Where the keyboard goes once a modal window of the platform has closed.
TEST_F(WindowTest, KeyboardGoesBackToAShownTopLevelOwnerElseToTheWindowThatHadIt)
{
    auto make = [](const char* title, DWORD style, HWND parent = nullptr) {
        return CreateWindowA("Test Window", title, style, 0, 0, 320, 240, parent, nullptr, nullptr, nullptr);
    };
    HWND owner = make("owner", WS_VISIBLE | WS_CAPTION);
    HWND previous = make("had the keyboard", WS_VISIBLE | WS_CAPTION);
    HWND hidden = make("hidden", WS_CAPTION);
    HWND child = make("child", WS_VISIBLE | WS_CHILD, owner);
    HWND gone = make("gone", WS_VISIBLE | WS_CAPTION);
    ASSERT_TRUE(owner && previous && hidden && child && gone);
    ASSERT_TRUE(owner->sdlWindow && previous->sdlWindow && hidden->sdlWindow && gone->sdlWindow);
    // The IDs are read before gone is destroyed, so the cases can test an ID whose window no
    // longer exists.
    const std::uint32_t previousId = SDL_GetWindowID(previous->sdlWindow);
    const std::uint32_t hiddenId = SDL_GetWindowID(hidden->sdlWindow);
    const std::uint32_t goneId = SDL_GetWindowID(gone->sdlWindow);
    DestroyWindow(gone);

    const struct {
        const char* name;
        HWND owner;
        std::uint32_t previous;
        SDL_Window* expected;
    } cases[] = {
        {"a shown top-level owner", owner, previousId, owner->sdlWindow},
        {"no owner", nullptr, previousId, previous->sdlWindow},
        {"a hidden owner", hidden, previousId, previous->sdlWindow},
        {"a child owner", child, previousId, previous->sdlWindow},
        {"an owner destroyed meanwhile", gone, previousId, previous->sdlWindow},
        {"nothing had the keyboard", nullptr, 0, nullptr},
        {"the window that had it is gone", nullptr, goneId, nullptr},
        {"the window that had it is hidden", nullptr, hiddenId, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A shown top-level owner wins. Otherwise the answer is the window with ID previous, if it
        // still exists and is shown. Otherwise it is nullptr.
        EXPECT_EQ(win32::KeyboardReturnWindow(c.owner, c.previous), c.expected);
    }
    DestroyWindow(child);
    DestroyWindow(hidden);
    DestroyWindow(previous);
    DestroyWindow(owner);
}

TEST(CursorTest, DisplayCountAndArrowPicture)
{
    // ShowCursor answers the new count, so one less is the count before this call.
    const int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // Loading the arrow twice answers the same handle.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    CursorPicture picture;
    // A monochrome cursor, 32 wide, whose mask is 64 rows high and holds both the AND and XOR
    // halves.
    ASSERT_TRUE(GetCursorPicture(arrow, &picture));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.maskHeight, 64);
    EXPECT_FALSE(picture.hasColor);
    // Bottom-up: image row 0 is mask row 63 (AND) and row 31 (XOR). The tip
    // pixel is opaque black; far right is transparent.
    EXPECT_EQ(picture.mask[63 * 32 + 0], 0u);
    EXPECT_EQ(picture.mask[31 * 32 + 0], 0u);
    EXPECT_EQ(picture.mask[63 * 32 + 31], 0x00FFFFFFu);
    // Row 2, column 1 is white inside the arrow.
    EXPECT_EQ(picture.mask[61 * 32 + 1], 0u);
    EXPECT_EQ(picture.mask[29 * 32 + 1], 0x00FFFFFFu);
    // A null cursor has no picture.
    EXPECT_FALSE(GetCursorPicture(nullptr, &picture));

    HCURSOR old = SetCursor(arrow);
    // SetCursor answers the cursor it replaced.
    EXPECT_EQ(SetCursor(old), arrow);
}

} // namespace
