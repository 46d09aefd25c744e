/*
 * Tests the emulated Win32 dialog layer: dialogs built from in-memory templates, combo box and
 * radio button messages, and modal DialogBoxParamA runs acted on by a registered driver callback.
 * It also covers the SDL-drawn dialog window fed with pushed key and window events, and how a
 * disabled owner window hands the keyboard to its win32::ImGuiWindow and drops close requests. The
 * test dialog procedures record each WM_COMMAND in the shared g_commands vector, which the
 * fixtures and most tests clear first, so assertions can check the order of ids and notifications.
 * The drawn-dialog tests queue their SDL events before the dialog exists, addressed to the window
 * id SDL will give it next, and RunDialogWindow then handles them.
 */
#include "support/KeepGlLoaded.h"
#include "platform/win32/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCombo = 10, kRadioA = 11, kRadioB = 12, kRadioC = 13, kButton = 14;

DialogTemplate TestTemplate()
{
    DialogTemplate t;
    t.title = "Test";
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // The size is in dialog units: 200 by 100 becomes 300 by 162 pixels (200 × 1.5, and 100 ×
    // 1.625 = 162.5, truncated).
    t.cx = 200;
    t.cy = 100;
    // WS_GROUP on A starts a group of A and B, and C's WS_GROUP starts a group of its own, so a
    // click on C must leave B checked. "&A" and "&B" make Alt+A and Alt+B mnemonics. Only "Go" is
    // BS_DEFPUSHBUTTON, which is what Enter presses. The label has id -1 because it is never
    // addressed.
    t.items = {
        {"COMBOBOX", "", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 100, 80},
        {"BUTTON", "&A", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP, 10, 30, 50, 10},
        {"BUTTON", "&B", kRadioB, BS_AUTORADIOBUTTON, 10, 40, 50, 10},
        {"BUTTON", "&C", kRadioC, BS_AUTORADIOBUTTON | WS_GROUP, 10, 50, 50, 10},
        {"BUTTON", "Go", kButton, BS_DEFPUSHBUTTON, 10, 70, 50, 14},
        {"STATIC", "Label", -1, SS_LEFT, 120, 10, 40, 8},
    };
    return t;
}

struct Command {
    int id;
    int notification;
};
// Filled by both dialog procedures in message order. Each user clears it before acting, so counts
// and indexes refer to one test only.
std::vector<Command> g_commands;
LPARAM g_initParam = 0;

INT_PTR TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_initParam = lParam;
        SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("zero"));
        SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
        SendDlgItemMessageA(dialog, kCombo, CB_SETITEMDATA, 1, 42);
        SendDlgItemMessageA(dialog, kCombo, CB_SETCURSEL, 0, 0);
        CheckDlgButton(dialog, kRadioA, BST_CHECKED);
        return TRUE;
    case WM_COMMAND:
        g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == kButton)
            EndDialog(dialog, 77);
        return TRUE;
    default: return FALSE;
    }
}

// Ends its dialog on IDCANCEL, as most dialog procedures do; the default
// button "Go" ends it with 77.
INT_PTR CancelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // TRUE only for WM_INITDIALOG and FALSE for every other non-command message, leaving those to
    // the default handling.
    if (message != WM_COMMAND)
        return message == WM_INITDIALOG;
    g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    if (LOWORD(wParam) == IDCANCEL)
        EndDialog(dialog, IDCANCEL);
    else if (LOWORD(wParam) == kButton)
        EndDialog(dialog, 77);
    return TRUE;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        m_template = TestTemplate();
        // 1234 is the creation parameter, expected to reach WM_INITDIALOG as its lParam.
        m_dialog = CreateDialogIndirectParamA(nullptr, &m_template, nullptr, TestProc, 1234);
        ASSERT_NE(m_dialog, nullptr);
    }
    void TearDown() override { DestroyWindow(m_dialog); }
    DialogTemplate m_template;
    HWND m_dialog = nullptr;
};

TEST_F(DialogTest, ControlsFromTheTemplateAndComboMessages)
{
    EXPECT_EQ(g_initParam, 1234);
    HWND combo = GetDlgItem(m_dialog, kCombo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(GetDlgCtrlID(combo), kCombo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), 42);
    // Index 2 is past the last of the two lines.
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), -1);
    char text[16] = {};
    // The result is the text length without the terminator: 3 for "one".
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(SendMessageA(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);

    // Dialog units to pixels: 1.5 across, 1.625 down.
    RECT r{};
    GetClientRect(combo, &r);
    // The combo's 100 units across become 100 × 1.5 = 150 pixels.
    EXPECT_EQ(r.right, 150);
    GetClientRect(m_dialog, &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 162);
}

TEST_F(DialogTest, RadioClicksStayInsideTheirGroupAndSendCommands)
{
    // An auto radio button unchecks the others in its group, so A goes off when B is clicked.
    DialogClickButton(m_dialog, kRadioB);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioA), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioB), static_cast<UINT>(BST_CHECKED));
    DialogClickButton(m_dialog, kRadioC);
    // C starts a new group, so clicking it leaves B checked.
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioB), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioC), static_cast<UINT>(BST_CHECKED));
    // One BN_CLICKED command per click, in click order.
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0].id, kRadioB);
    EXPECT_EQ(g_commands[0].notification, BN_CLICKED);

    EnableWindow(GetDlgItem(m_dialog, kRadioA), FALSE);
    // A disabled button takes no click: its state stays as it is and no command is sent.
    DialogClickButton(m_dialog, kRadioA);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioA), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(g_commands.size(), 2u);
}

TEST_F(DialogTest, ComboChoiceEnterAndEscape)
{
    // Choosing a line sends CBN_SELENDOK and then CBN_SELCHANGE, as a user's pick in a drop-down
    // list does.
    DialogChooseComboItem(m_dialog, kCombo, 1);
    EXPECT_EQ(SendDlgItemMessageA(m_dialog, kCombo, CB_GETCURSEL, 0, 0), 1);
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0].notification, CBN_SELENDOK);
    EXPECT_EQ(g_commands[1].notification, CBN_SELCHANGE);
    DialogChooseComboItem(m_dialog, kCombo, 2); // no such line
    EXPECT_EQ(g_commands.size(), 2u);

    // Escape sends IDCANCEL. TestProc does not end the dialog on IDCANCEL, so the dialog stays
    // open.
    DialogPressEscape(m_dialog);
    EXPECT_EQ(g_commands.back().id, IDCANCEL);
    SendMessageA(m_dialog, WM_CLOSE, 0, 0); // the close box is Escape too
    EXPECT_EQ(g_commands.back().id, IDCANCEL);
    EXPECT_TRUE(IsWindow(m_dialog));
    EXPECT_FALSE(DialogEnded(m_dialog));

    // Enter sends the default button's id, kButton, and TestProc then ends the dialog with 77.
    DialogPressEnter(m_dialog); // the default push button
    INT_PTR result = 0;
    EXPECT_TRUE(DialogEnded(m_dialog, &result));
    EXPECT_EQ(result, 77);
}

TEST(DialogBoxTest, DriverActsOnTheModalDialog)
{
    const DialogTemplate t = TestTemplate();
    // Registering the template under id 700 lets MAKEINTRESOURCEA(700) find it.
    RegisterDialogResource(700, t);
    HWND seen = nullptr;
    // The driver is called with the modal dialog's handle and stands in for the user.
    // DialogBoxParamA returns the EndDialog value, and the window has been destroyed by the time
    // it returns.
    SetDialogDriver([&](HWND dialog) {
        seen = dialog;
        DialogClickButton(dialog, kButton);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(700), nullptr, TestProc, 0), 77);
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));

    // When the driver leaves the dialog open, DialogBoxParamA gives up and returns -1. An id with
    // no registered template also gives -1.
    SetDialogDriver([](HWND) {}); // never ended
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(700), nullptr, TestProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(701), nullptr, TestProc, 0), -1);
    SetDialogDriver(nullptr);
}

TEST(DialogBoxTest, EscapeOnTheModalDialogIsCancel)
{
    RegisterDialogResource(702, TestTemplate());
    // Escape sends IDCANCEL, and CancelProc ends the dialog with it. The single recorded command
    // shows that nothing else was sent.
    SetDialogDriver([](HWND dialog) { DialogPressEscape(dialog); });
    g_commands.clear();
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(702), nullptr, CancelProc, 0), IDCANCEL);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].id, IDCANCEL);
    // A procedure that leaves IDCANCEL alone keeps its dialog open.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(702), nullptr, TestProc, 0), -1);
    SetDialogDriver(nullptr);
}

} // namespace

// ---- the drawn dialog ----

#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

namespace {

// The drawn dialog's window gets events pushed for it. SDL numbers windows in
// order, so the dialog's window is the one after a probe window.
class DialogDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a video driver the drawn tests are skipped rather than failed.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no video driver: " << SDL_GetError();
        ASSERT_TRUE(win32::EnsureVideo()) << SDL_GetError();
        ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
        NextWindow();
    }
    // Flushing drops events the dialog left unread, so they cannot reach the next test's window.
    void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // The next window's number, an empty queue and no commands yet.
    void NextWindow()
    {
        // SDL numbers windows in order, so the id after this hidden 1×1 probe's is the one the
        // dialog's window will get.
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
        ASSERT_NE(probe, nullptr) << SDL_GetError();
        m_next = SDL_GetWindowID(probe) + 1;
        SDL_DestroyWindow(probe);
        // Pumping before flushing also removes the events the probe's creation and destruction
        // produced.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        g_commands.clear();
    }

    void Key(SDL_Keycode sym, Uint16 mod = 0) const
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        // The event is addressed to the dialog's window-to-be, so it is only read once
        // RunDialogWindow creates that window.
        e.key.windowID = m_next;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void CloseBox() const
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_next;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
    }

    // The id SDL is expected to give the next window it creates.
    Uint32 m_next = 0;
};

// Keys pressed in the drawn dialog's window reach the dialog as the user's
// actions.
TEST_F(DialogDrawTest, KeysInTheDrawnWindowActOnTheDialog)
{
    // Queued before the dialog exists and handled in order. Escape's IDCANCEL leaves TestProc's
    // dialog open, Alt+B clicks radio B through its mnemonic, and Return presses Go, which ends
    // the dialog with 77, giving three commands.
    Key(SDLK_ESCAPE);      // IDCANCEL: stays open
    Key(SDLK_b, KMOD_ALT); // "&B"
    Key(SDLK_RETURN);      // the default button "Go"

    const DialogTemplate t = TestTemplate();
    HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, TestProc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(win32::RunDialogWindow(dialog)) << SDL_GetError();
    INT_PTR result = 0;
    EXPECT_TRUE(DialogEnded(dialog, &result));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioB), static_cast<UINT>(BST_CHECKED));
    ASSERT_EQ(g_commands.size(), 3u);
    EXPECT_EQ(g_commands[0].id, IDCANCEL);
    EXPECT_EQ(g_commands[1].id, kRadioB);
    EXPECT_EQ(g_commands[2].id, kButton);
    DestroyWindow(dialog);
}

// Escape, Alt+F4 and the close box are the IDCANCEL command, as in any
// dialog: a procedure that ends its dialog on IDCANCEL ends it with IDCANCEL.
// (Return afterwards ends it with 77 should the command not come.)
TEST_F(DialogDrawTest, EscapeAltF4AndTheCloseBoxEndADialogThatEndsOnCancel)
{
    const struct {
        const char* name;
        SDL_Keycode key; // 0: the close box
        Uint16 mod;
    } cases[] = {
        {"Escape", SDLK_ESCAPE, 0},
        {"Alt+F4", SDLK_F4, KMOD_LALT},
        {"the close box", 0, 0},
    };
    const DialogTemplate t = TestTemplate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new window id, an empty queue and cleared commands, because each
        // dialog gets a window of its own.
        ASSERT_NO_FATAL_FAILURE(NextWindow());
        if (c.key)
            Key(c.key, c.mod);
        else
            CloseBox();
        // Return is queued after the cancel key. If the cancel command never arrived, the dialog
        // would end with 77 instead and the test would fail.
        Key(SDLK_RETURN);
        HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, CancelProc, 0);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(win32::RunDialogWindow(dialog)) << SDL_GetError();
        INT_PTR result = 0;
        EXPECT_TRUE(DialogEnded(dialog, &result));
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(g_commands.size(), 1u);
        EXPECT_EQ(g_commands[0].id, IDCANCEL);
        // The cancel command carries BN_CLICKED, as a click on a Cancel button would.
        EXPECT_EQ(g_commands[0].notification, BN_CLICKED);
        DestroyWindow(dialog);
    }
}

} // namespace

// ---- the platform's modal windows ----

#include "platform/win32/imguiwindow.h"

namespace {

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Leaves every message to the default handling. Only the class's windows and their SDL windows
    // matter to these tests.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A visible top-level window of the class "Modal Owner".
HWND OwnerWindow(const char* title)
{
    // Each window of this kind is expected to get its own SDL window, which the tests check
    // through `sdlWindow`.
    return CreateWindowA("Modal Owner", title, WS_VISIBLE | WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                         nullptr);
}

// Handles SDL's window `event` for `hwnd`, its queue emptied before.
void SendWindowEvent(HWND hwnd, Uint8 event)
{
    MSG msg;
    // The queue is drained first, so later peeks see only the messages this event posted.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(hwnd->sdlWindow);
    e.window.event = event;
    // The SDL event is turned into posted window messages, as the main loop would do for the real
    // event.
    win32::PostMessagesForEvent(e);
}

// Whether `hwnd` getting the keyboard made it active.
bool ActivatedByFocus(HWND hwnd)
{
    SendWindowEvent(hwnd, SDL_WINDOWEVENT_FOCUS_GAINED);
    MSG msg;
    bool active = false;
    // The last WM_ACTIVATE decides the answer: WA_ACTIVE in its low word means the window was
    // activated.
    while (PeekMessageA(&msg, hwnd, WM_ACTIVATE, WM_ACTIVATE, PM_REMOVE))
        active = LOWORD(msg.wParam) == WA_ACTIVE;
    return active;
}

// Whether the window manager's close request for `hwnd` reached it as
// WM_CLOSE.
bool CloseReached(HWND hwnd)
{
    SendWindowEvent(hwnd, SDL_WINDOWEVENT_CLOSE);
    MSG msg;
    // True only if a WM_CLOSE was posted to `hwnd`.
    return PeekMessageA(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
}

// A window owned by a top-level window is its modal window while it lives:
// the owner, while disabled, passes the keyboard on to it and is not made
// active (as a click on a disabled window activates the window it owns).
TEST_F(DialogDrawTest, ADisabledOwnerPassesTheKeyboardToItsModalWindow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "Modal Owner";
    // The class must exist before OwnerWindow. Both tests register it and unregister it at their
    // end, so the second can register it again.
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND owner = OwnerWindow("owner");
    HWND other = OwnerWindow("other");
    // A child of the owner, used to show that a child window owns no modal window even when one is
    // opened with it as owner.
    HWND child = CreateWindowA("Modal Owner", "child", WS_VISIBLE | WS_CHILD, 0, 0, 32, 24, owner, nullptr, nullptr,
                               nullptr);
    ASSERT_TRUE(owner && other && child && owner->sdlWindow);
    {
        // Leaving this block ends all three windows, which the checks after it rely on.
        win32::ImGuiWindow modal, unowned, ofChild;
        ASSERT_TRUE(modal.Open("modal", 120, 80, owner, 0)) << SDL_GetError();
        ASSERT_TRUE(unowned.Open("unowned", 120, 80, nullptr, 0)) << SDL_GetError();
        ASSERT_TRUE(ofChild.Open("of a child", 120, 80, child, 0)) << SDL_GetError();
        EXPECT_FALSE(SDL_GetWindowFlags(modal.Window()) & SDL_WINDOW_HIDDEN);

        // An enabled owner keeps its own keyboard even while it owns a modal window.
        EXPECT_EQ(win32::KeyboardForwardWindow(owner), nullptr) << "enabled";
        EXPECT_TRUE(ActivatedByFocus(owner));
        EnableWindow(owner, FALSE);
        EnableWindow(other, FALSE);
        EnableWindow(child, FALSE);
        // Once disabled, the owner's keyboard goes to its modal window, and focus no longer
        // activates the owner.
        EXPECT_EQ(win32::KeyboardForwardWindow(owner), modal.Window());
        EXPECT_FALSE(ActivatedByFocus(owner));
        EXPECT_EQ(win32::KeyboardForwardWindow(other), nullptr) << "owns none";
        EXPECT_EQ(win32::KeyboardForwardWindow(child), nullptr) << "a child owns no modal window";
        // Being disabled alone does not stop activation: other owns no modal window, so focus
        // still activates it.
        EXPECT_TRUE(ActivatedByFocus(other));
    }
    EXPECT_EQ(win32::KeyboardForwardWindow(owner), nullptr) << "the modal window is gone";
    EXPECT_TRUE(ActivatedByFocus(owner));
    DestroyWindow(child);
    DestroyWindow(other);
    DestroyWindow(owner);
    UnregisterClassA("Modal Owner", nullptr);
}

// A disabled window takes no close request (its close button is input too):
// it is dropped, not handled once the modal window has ended.
TEST_F(DialogDrawTest, ADisabledWindowDropsTheCloseRequest)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "Modal Owner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND owner = OwnerWindow("owner");
    HWND other = OwnerWindow("other");
    ASSERT_TRUE(owner && other && owner->sdlWindow && other->sdlWindow);
    {
        win32::ImGuiWindow modal;
        ASSERT_TRUE(modal.Open("modal", 120, 80, owner, 0)) << SDL_GetError();
        // While enabled, the owner takes the close request even though a modal window is open.
        EXPECT_TRUE(CloseReached(owner)) << "enabled, beside its modal window";
        EnableWindow(owner, FALSE);
        EnableWindow(other, FALSE);
        EXPECT_FALSE(CloseReached(owner)) << "disabled, with a modal window";
        EXPECT_FALSE(CloseReached(other)) << "disabled, owning none";
    }
    EnableWindow(owner, TRUE);
    // After the modal window has ended and the owner is enabled again, a new close request reaches
    // it.
    EXPECT_TRUE(CloseReached(owner)) << "enabled again, the modal window gone";
    DestroyWindow(other);
    DestroyWindow(owner);
    UnregisterClassA("Modal Owner", nullptr);
}

} // namespace
