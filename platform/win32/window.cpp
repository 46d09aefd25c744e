/*
 * Provides Win32 windows, window classes and the posted-message queue on top of SDL. One
 * function-local WindowManager holds the registered classes, the live handles, the queue, the quit
 * request, focus and activation, and the owner/modal pairs; entry points check handles against its
 * live set. SDL events reach the queue only when PeekMessageA pumps them, either directly or
 * through GetMessageA. PostMessagesForEvent turns each event into window messages, and
 * DispatchMessageA hands each message to SendMessageA, which calls the window procedure at once.
 * Creation sends WM_GETMINMAXINFO (for SDL windows), WM_NCCREATE and WM_CREATE in that order.
 * Destruction sends WM_DESTROY, destroys the children, then sends WM_NCDESTROY before the handle
 * is freed.
 */
#include "platform/win32/window.h"

#include "platform/win32/cursor.h"
#include "platform/win32/messagebox.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_set>
#include <utility>

namespace {

// windows keeps creation order for TopLevelWindows and UnregisterClassA, while live answers
// IsWindow by lookup; CreateWindowExA adds a handle to both and DestroyWindow removes it from
// both.
struct WindowManager {
    // Windows point at these owned records, so UnregisterClassA erases a record only when no
    // window uses it.
    std::vector<std::unique_ptr<WindowClassRecord>> classes;
    std::vector<HWND> windows; // live, in creation order
    std::unordered_set<HWND> live;
    // Posted messages in FIFO order; the quit request is kept apart in quitPosted and is returned
    // only once nothing queued matches.
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    // The time of the last message peeked or dispatched, as GetMessageTime answers it.
    DWORD messageTime = 0;
    // The platform's modal windows and their owners, oldest first.
    std::vector<std::pair<HWND, SDL_Window*>> modals;
};

WindowManager& Wm()
{
    static WindowManager wm;
    return wm;
}

WindowClassRecord* FindClass(LPCSTR name)
{
    // Integer class atoms are not looked up, and names compare case-insensitively, so "Main" and
    // "MAIN" are one class.
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (auto& c : Wm().classes)
        if (::strcasecmp(c->name.c_str(), name) == 0)
            return c.get();
    return nullptr;
}

DWORD Now() { return static_cast<DWORD>(SDL_GetTicks64()); }

bool MessageMatches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // With a window filter, a message for a live child whose parent is hwnd matches too;
    // grandchildren do not, because only one parent is looked at.
    if (hwnd && m.hwnd != hwnd) {
        // Messages for the window's children count as its own.
        HWND parent = m.hwnd && Wm().live.count(m.hwnd) ? m.hwnd->parent : nullptr;
        if (parent != hwnd)
            return false;
    }
    // Both bounds 0 means no message filter.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    int x = 0, y = 0;
    // The cursor position is read only once video is up; before that, pt stays (0,0).
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&x, &y);
    m.pt = {x, y};
    Wm().queue.push_back(m);
}

// Letters and digits map to their upper-case ASCII codes, so SDLK_c gives 'C'. F1..F12 and keypad
// 1..9 are offsets from VK_F1 and from VK_NUMPAD0 + 1. Unlisted keys give 0, and the caller drops
// those events.
UINT VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + static_cast<UINT>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + static_cast<UINT>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    // SDLK_KP_0 comes after SDLK_KP_9 in SDL's numbering, so keypad 0 is mapped in the switch
    // below instead.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
    }
}

// Built from SDL's current button and modifier state, not from the event: the left button held
// with Ctrl gives MK_LBUTTON | MK_CONTROL.
WPARAM MouseKeyFlags()
{
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod mods = SDL_GetModState();
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    if (mods & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

HWND WindowOf(Uint32 windowId)
{
    // A window id of 0 means the window that has keyboard focus. Only live handles are returned,
    // so events for a destroyed window's SDL window are dropped.
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : SDL_GetKeyboardFocus();
    HWND hwnd = HwndFromSdlWindow(window);
    return hwnd && Wm().live.count(hwnd) ? hwnd : nullptr;
}

LPARAM ClientSize(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    // Width goes in the low word and height in the high word, each cut to 16 bits.
    return MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom));
}

// Raises the modal window a disabled `hwnd` owns and gives it the keyboard;
// false when there is none.
bool RaiseModalWindow(HWND hwnd)
{
    // This returns a window only for a disabled owner that has a recorded modal window.
    SDL_Window* modal = win32::KeyboardForwardWindow(hwnd);
    if (!modal)
        return false;
    SDL_RaiseWindow(modal);
    SDL_SetWindowInputFocus(modal);
    return true;
}

// Turns one SDL window event into the Win32 messages it stands for, and keeps minimized, focus and
// active in step. Events for unknown windows, and event kinds not listed, post nothing.
void PostWindowEvent(const SDL_WindowEvent& e)
{
    HWND hwnd = WindowOf(e.windowID);
    if (!hwnd)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        // minimized is set before posting, so IsIconic agrees with the WM_SIZE once it is handled.
        hwnd->minimized = true;
        Post(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        hwnd->minimized = false;
        Post(hwnd, WM_SIZE, SIZE_MAXIMIZED, ClientSize(hwnd));
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        hwnd->minimized = false;
        Post(hwnd, WM_SIZE, SIZE_RESTORED, ClientSize(hwnd));
        break;
    case SDL_WINDOWEVENT_MOVED: {
        POINT origin{0, 0};
        // The client origin in screen coordinates, taken from SDL's window position through
        // GetWindowRect.
        ClientToScreen(hwnd, &origin);
        Post(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED: Post(hwnd, WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // As a click on a disabled window activates the window it owns: the
        // keyboard goes on to the modal window (a window manager that does
        // not know modal windows gave it to the owner).
        if (RaiseModalWindow(hwnd))
            break;
        Wm().focus = hwnd;
        Wm().active = hwnd;
        Post(hwnd, WM_ACTIVATEAPP, TRUE, 0);
        // The high word of wParam is 1 while the window is minimized.
        Post(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, hwnd->minimized ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Cleared only when this window still holds them, so focus that has already moved to
        // another window is kept.
        if (Wm().focus == hwnd)
            Wm().focus = nullptr;
        if (Wm().active == hwnd)
            Wm().active = nullptr;
        Post(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, hwnd->minimized ? 1 : 0), 0);
        Post(hwnd, WM_ACTIVATEAPP, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // A disabled window takes no input, its close button included; the
        // window it owns comes to the front instead.
        if (IsWindowEnabled(hwnd))
            Post(hwnd, WM_CLOSE, 0, 0);
        else
            RaiseModalWindow(hwnd);
        break;
    default: break;
    }
}

// The Latin-1 characters of a UTF-8 text (others are dropped).
void PostCharacters(HWND hwnd, const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned code = *p;
        int extra = 0;
        // The lead byte sets how many continuation bytes follow. For "é", sent as 0xC3 0xA9, extra
        // is 1 and code becomes (0x03 << 6) | 0x29 = 0xE9.
        if (code >= 0xF0) {
            code &= 0x07;
            extra = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            extra = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            extra = 1;
        } else if (code >= 0x80) {
            ++p; // stray continuation byte
            continue;
        }
        ++p;
        // Stops at the first byte that is not a continuation, the terminating zero included, and
        // leaves p on it for the next round.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
            code = (code << 6) | (*p & 0x3F);
        // Each character becomes one WM_CHAR with a repeat count of 1; code points from 0x100 up
        // are dropped.
        if (code < 0x100)
            Post(hwnd, WM_CHAR, code, 1);
    }
}

// Whether the X server of DISPLAY may be there although SDL could not reach
// it: the video driver is X11 and the display's socket exists (a display
// over the network cannot be checked: it may be there).
bool XServerMayBeThere()
{
    // A driver other than x11 named explicitly rules the X server out; an unset or empty variable
    // does not.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && asked[0] != '\0' && ::strcasecmp(asked, "x11") != 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    const char* colon = display ? std::strrchr(display, ':') : nullptr;
    // DISPLAY must contain a colon followed by a digit, as ":0" or "host:1.0" do; otherwise there
    // is nothing to wait for.
    if (!colon || !std::isdigit(static_cast<unsigned char>(colon[1])))
        return false;
    const std::string host(display, colon);
    // A named host other than "unix" cannot be checked locally, so it counts as maybe there.
    if (!host.empty() && host != "unix")
        return true;
    struct stat socketFile{};
    // The socket path uses the display number: for ":1.0", atoi reads 1 and /tmp/.X11-unix/X1 is
    // checked.
    return ::stat(("/tmp/.X11-unix/X" + std::to_string(std::atoi(colon + 1))).c_str(), &socketFile) == 0;
}

// SDL copies the pixels; the window manager gets them from the window.
void ShowIcon(SDL_Window* window, const HICON__& icon)
{
    // An icon whose pixel count is not width × height is skipped; a 16×16 icon needs exactly 256
    // pixels.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    // Copied row by row because the surface pitch may be larger than width × 4 bytes.
    for (int y = 0; y < icon.height; ++y)
        std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch,
                    icon.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.width),
                    static_cast<std::size_t>(icon.width) * 4);
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

} // namespace

// ---- shared inside the stand-in ----

namespace win32 {

// Starts SDL video, retrying while an X server may still be coming up. The result is kept only
// when a display is found or SDL_VIDEODRIVER names a driver; otherwise video is shut down again
// and the reason is printed once on stderr.
bool StartVideo()
{
    // SDL_QUIT is a quit request from outside only: the close of the last
    // window comes as that window's close, which a disabled window drops.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // An X server with no other clients (Xvfb) starts over when its last
    // client leaves and drops the connections it is still setting up; a
    // moment later it takes them again.
    for (Uint32 wait = 50; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; wait *= 2) {
        // Waits of 50, 100, 200 and 400 ms are tried, and the doubling to 800 ends the retries
        // after five attempts; with no X server worth waiting for it fails at once.
        if (wait > 400 || !XServerMayBeThere())
            return false;
        SDL_Delay(wait);
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A driver named explicitly, such as offscreen, is accepted without a display.
    if (HasDisplay() || (asked && asked[0] != '\0'))
        return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Printed at most once per process, however often callers try again.
    static bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr, "This program needs a display: no X11 or Wayland display was found "
                             "(SDL_VIDEODRIVER=offscreen runs it without one, invisibly).\n");
    }
    // Sets the reason that SDL_GetError reports to callers after this failure.
    SDL_SetError("no display");
    return false;
}

// Returns at once when video is already up, so every window entry point can call it.
bool EnsureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    return StartVideo();
}

void PostMessagesForEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: PostWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        HWND hwnd = WindowOf(event.key.windowID);
        // Keyboard, text and mouse input for a disabled window is dropped here.
        if (!hwnd || !IsWindowEnabled(hwnd))
            break;
        const UINT vk = VirtualKey(event.key.keysym.sym);
        if (!vk)
            break;
        const bool down = event.type == SDL_KEYDOWN;
        // Alt held together with Ctrl does not count as Alt, so such keys give WM_KEYDOWN rather
        // than WM_SYSKEYDOWN.
        const bool alt = (event.key.keysym.mod & KMOD_ALT) && !(event.key.keysym.mod & KMOD_CTRL);
        // Laid out as in Win32: a repeat count of 1 in bits 0..15, the low byte of SDL's scancode
        // in bits 16..23, bit 29 for Alt, bit 30 for repeats and releases, and bit 31 for
        // releases. A first press of Alt+A sets bits 0 and 29 plus the scancode.
        DWORD lParam = 1 | (static_cast<DWORD>(event.key.keysym.scancode & 0xFF) << 16);
        if (alt)
            lParam |= 1u << 29;
        if (event.key.repeat || !down)
            lParam |= 1u << 30;
        if (!down)
            lParam |= 1u << 31;
        // The Alt key itself gives WM_SYSKEY* messages, like any key pressed while Alt is down.
        const UINT message = alt || vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        Post(hwnd, message, vk, static_cast<LPARAM>(lParam));
        break;
    }
    case SDL_TEXTINPUT: {
        HWND hwnd = WindowOf(event.text.windowID);
        if (hwnd && IsWindowEnabled(hwnd))
            PostCharacters(hwnd, event.text.text);
        break;
    }
    case SDL_MOUSEMOTION: {
        HWND hwnd = WindowOf(event.motion.windowID);
        if (!hwnd || !IsWindowEnabled(hwnd))
            break;
        // WM_SETCURSOR is queued ahead of each move, so DefWindowProcA can set the class cursor
        // before the move is handled.
        Post(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        Post(hwnd, WM_MOUSEMOVE, MouseKeyFlags(),
             MAKELPARAM(static_cast<WORD>(event.motion.x), static_cast<WORD>(event.motion.y)));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND hwnd = WindowOf(event.button.windowID);
        if (!hwnd || !IsWindowEnabled(hwnd))
            break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        UINT message = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Other mouse buttons post nothing.
        default: return;
        }
        if (down)
            Post(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, message));
        Post(hwnd, message, MouseKeyFlags(),
             MAKELPARAM(static_cast<WORD>(event.button.x), static_cast<WORD>(event.button.y)));
        // The context-menu request follows WM_RBUTTONUP, with lParam -1 in place of a position.
        if (!down && event.button.button == SDL_BUTTON_RIGHT)
            Post(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        break;
    }
    case SDL_MOUSEWHEEL: {
        HWND hwnd = WindowOf(event.wheel.windowID);
        if (!hwnd || !IsWindowEnabled(hwnd))
            break;
        int x = 0, y = 0;
        // Wheel messages carry screen coordinates, so the global mouse position is used rather
        // than the event's.
        SDL_GetGlobalMouseState(&x, &y);
        // One SDL notch is WHEEL_DELTA: y = -2 gives -240, which is stored in the high word as
        // 0xFF10.
        const int delta = event.wheel.y * WHEEL_DELTA;
        Post(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(delta)),
             MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        break;
    }
    case SDL_QUIT: {
        // A quit request from outside (a signal): close the first window.
        const std::vector<HWND> windows = TopLevelWindows();
        if (!windows.empty())
            Post(windows.front(), WM_CLOSE, 0, 0);
        break;
    }
    default: break;
    }
}

// Only windows that have their own SDL window are listed, in creation order; children and windows
// of classes without an SDL window are left out.
std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> result;
    for (HWND hwnd : Wm().windows)
        if (!(hwnd->style & WS_CHILD) && hwnd->sdlWindow)
            result.push_back(hwnd);
    return result;
}

// 0 when video is down or no window has focus; the value is meant for KeyboardReturnWindow later.
std::uint32_t KeyboardFocusId()
{
    SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    return focus ? SDL_GetWindowID(focus) : 0;
}

SDL_Window* KeyboardReturnWindow(HWND owner, std::uint32_t previousFocus)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    SDL_Window* target = nullptr;
    // The owner is chosen when it is a live, visible, top-level window with an SDL window.
    // Otherwise the window that had focus before is used, looked up by id, so a destroyed one is
    // simply not found. A hidden target gives null.
    if (IsWindow(owner) && IsWindowVisible(owner) && !(owner->style & WS_CHILD) && owner->sdlWindow)
        target = owner->sdlWindow;
    else if (previousFocus)
        target = SDL_GetWindowFromID(previousFocus);
    return target && !(SDL_GetWindowFlags(target) & SDL_WINDOW_HIDDEN) ? target : nullptr;
}

void GiveKeyboardBack(HWND owner, std::uint32_t previousFocus)
{
    if (SDL_Window* target = KeyboardReturnWindow(owner, previousFocus)) {
        SDL_RaiseWindow(target);
        SDL_SetWindowInputFocus(target);
    }
}

// Pairs are appended, so an owner's newest modal window comes last; KeyboardForwardWindow searches
// from the end.
void AddModalWindow(HWND owner, SDL_Window* modal) { Wm().modals.emplace_back(owner, modal); }

void RemoveModalWindow(SDL_Window* modal)
{
    auto& modals = Wm().modals;
    // Removes every pair that holds this SDL window.
    modals.erase(std::remove_if(modals.begin(), modals.end(), [modal](const auto& m) { return m.second == modal; }),
                 modals.end());
}

SDL_Window* KeyboardForwardWindow(HWND hwnd)
{
    // A dead or enabled owner forwards nothing, so once it is enabled again it keeps its own focus
    // and clicks.
    if (!IsWindow(hwnd) || IsWindowEnabled(hwnd))
        return nullptr;
    const auto& modals = Wm().modals;
    for (auto m = modals.rbegin(); m != modals.rend(); ++m)
        if (m->first == hwnd)
            return m->second;
    return nullptr;
}

void ApplyStyleFrame(HWND hwnd)
{
    // Only WS_CAPTION decides the border, matching the choice CreateWindowExA makes.
    if (IsWindow(hwnd) && hwnd->sdlWindow)
        SDL_SetWindowBordered(hwnd->sdlWindow, (hwnd->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
}

void RegisterSystemClass(const char* name, WNDPROC proc, bool withoutSdlWindow)
{
    // A name that is already present keeps its first record; this also makes a later
    // RegisterClassA of that name fail.
    if (FindClass(name))
        return;
    auto record = std::make_unique<WindowClassRecord>();
    record->name = name;
    record->wndProc = proc;
    record->withoutSdlWindow = withoutSdlWindow;
    Wm().classes.push_back(std::move(record));
}

} // namespace win32

bool CanOpenWindows() { return win32::EnsureVideo(); }

// ---- classes and windows ----

WORD RegisterClassA(const WNDCLASSA* windowClass)
{
    // Fails with 0 for a missing, atom or empty name, or for a name already registered in any
    // letter case.
    if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
        !windowClass->lpszClassName[0] || FindClass(windowClass->lpszClassName))
        return 0;
    auto record = std::make_unique<WindowClassRecord>();
    record->name = windowClass->lpszClassName;
    record->style = windowClass->style;
    record->wndProc = windowClass->lpfnWndProc;
    record->instance = windowClass->hInstance;
    record->icon = windowClass->hIcon;
    record->cursor = windowClass->hCursor;
    record->background = windowClass->hbrBackground;
    // The class holds its icon until UnregisterClassA releases it.
    win32::HoldIcon(record->icon);
    Wm().classes.push_back(std::move(record));
    // The atom is 0xC000 plus the number of records after the push, built-in classes included:
    // with two classes registered before, the new one gets 0xC003.
    return static_cast<WORD>(0xC000 + Wm().classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    WindowClassRecord* record = FindClass(className);
    if (!record)
        return FALSE;
    // A class still used by a live window is kept, and FALSE is returned.
    for (HWND hwnd : Wm().windows)
        if (hwnd->windowClass == record)
            return FALSE;
    win32::ReleaseIcon(record->icon);
    auto& classes = Wm().classes;
    classes.erase(std::remove_if(classes.begin(), classes.end(), [&](const auto& c) { return c.get() == record; }),
                  classes.end());
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    const WindowClassRecord* record = FindClass(className);
    if (!record)
        return nullptr;
    // A child needs a live parent.
    if ((style & WS_CHILD) && !IsWindow(parent))
        return nullptr;

    // CW_USEDEFAULT sizes become 640×480, and negative sizes become 0.
    if (width == CW_USEDEFAULT)
        width = 640;
    if (height == CW_USEDEFAULT)
        height = 480;
    width = std::max(width, 0);
    height = std::max(height, 0);

    SDL_Window* sdlWindow = nullptr;
    // Only top-level windows of classes that do not set withoutSdlWindow get an SDL window; the
    // rest are plain records placed by rect.
    if (!(style & WS_CHILD) && !record->withoutSdlWindow) {
        if (!win32::EnsureVideo())
            return nullptr;
        const int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
        const int sy = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
        const Uint32 shown = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        const Uint32 border = (style & WS_CAPTION) ? 0 : SDL_WINDOW_BORDERLESS;
        // SDL reads GL window attributes when a window is created, so they are set beforehand.
        PrepareGlWindowAttributes();
        // SDL is given at least 1×1, while rect keeps the zero size that was asked for.
        sdlWindow = SDL_CreateWindow(windowName ? windowName : "", sx, sy, std::max(width, 1), std::max(height, 1),
                                     SDL_WINDOW_OPENGL | shown | border);
        if (!sdlWindow) // no GL on this video driver: a window without a device
            sdlWindow = SDL_CreateWindow(windowName ? windowName : "", sx, sy, std::max(width, 1),
                                         std::max(height, 1), shown | border);
        if (!sdlWindow)
            return nullptr;
        if (record->icon)
            ShowIcon(sdlWindow, *record->icon);
    }

    HWND hwnd = MakeHwnd(sdlWindow);
    hwnd->windowClass = record;
    hwnd->wndProc = record->wndProc;
    hwnd->instance = instance;
    hwnd->parent = parent;
    hwnd->menu = (style & WS_CHILD) ? nullptr : menu;
    // For a child, the menu argument carries the control id: (HMENU)101 gives controlId 101.
    hwnd->controlId = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<UINT_PTR>(menu)) : 0;
    hwnd->style = style;
    hwnd->exStyle = exStyle;
    hwnd->text = windowName ? windowName : "";
    if (sdlWindow) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(sdlWindow, &wx, &wy);
        // rect takes SDL's actual position, which differs from x, y when SDL placed the window
        // itself.
        hwnd->rect = {wx, wy, wx + width, wy + height};
    } else {
        const int cx = x == CW_USEDEFAULT ? 0 : x;
        const int cy = y == CW_USEDEFAULT ? 0 : y;
        hwnd->rect = {cx, cy, cx + width, cy + height};
    }
    // The handle is recorded before any message is sent, so the IsWindow check in SendMessageA
    // lets the creation messages through.
    Wm().windows.push_back(hwnd);
    Wm().live.insert(hwnd);
    if (parent && (style & WS_CHILD))
        parent->children.push_back(hwnd);

    if (sdlWindow) {
        MINMAXINFO minMax{};
        minMax.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        minMax.ptMaxTrackSize = minMax.ptMaxSize;
        // Asked for the window procedure's sake; windows here are never
        // resized by the user, so the tracking limits have nothing to limit.
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&minMax));
    }

    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // A FALSE from WM_NCCREATE or -1 from WM_CREATE undoes the creation through DestroyWindow,
    // which still sends WM_DESTROY and WM_NCDESTROY, and null is returned.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
        SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The window procedure may destroy the window while handling any of these messages, so each
    // further send is guarded by IsWindow.
    if (IsWindow(hwnd) && (style & WS_VISIBLE)) {
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (IsWindow(hwnd))
            SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, ClientSize(hwnd));
        if (IsWindow(hwnd))
            SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(hwnd->rect.left), static_cast<WORD>(hwnd->rect.top)));
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // The destroying flag stops re-entry: a WM_DESTROY handler that calls DestroyWindow again gets
    // TRUE without a second teardown.
    if (hwnd->destroying)
        return TRUE;
    hwnd->destroying = true;
    // Hidden at once, so the window is gone from the screen while its procedure handles the
    // destroy messages.
    if (hwnd->sdlWindow)
        SDL_HideWindow(hwnd->sdlWindow);
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    // A copy is iterated, because each child's destruction erases that child from the parent's
    // vector.
    const std::vector<HWND> children = hwnd->children;
    for (HWND child : children)
        DestroyWindow(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);

    WindowManager& wm = Wm();
    // The window is unlinked from its parent only while that parent is still live.
    if (hwnd->parent && wm.live.count(hwnd->parent)) {
        auto& siblings = hwnd->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    wm.windows.erase(std::remove(wm.windows.begin(), wm.windows.end(), hwnd), wm.windows.end());
    wm.live.erase(hwnd);
    // Messages still queued for this window are discarded along with it.
    wm.queue.erase(std::remove_if(wm.queue.begin(), wm.queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   wm.queue.end());
    if (wm.focus == hwnd)
        wm.focus = nullptr;
    if (wm.active == hwnd)
        wm.active = nullptr;
    // The SDL window is read before FreeHwnd and destroyed after it, once the manager no longer
    // refers to the handle.
    SDL_Window* sdlWindow = hwnd->sdlWindow;
    FreeHwnd(hwnd);
    if (sdlWindow)
        SDL_DestroyWindow(sdlWindow);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return hwnd && Wm().live.count(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) { return IsWindow(hwnd) && (hwnd->style & WS_VISIBLE) ? TRUE : FALSE; }

BOOL IsIconic(HWND hwnd) { return IsWindow(hwnd) && hwnd->minimized ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int command)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // The previous visibility is the return value. WM_SHOWWINDOW is sent only when visibility
    // actually changes, so SW_SHOW on a visible window sends nothing.
    const BOOL wasVisible = (hwnd->style & WS_VISIBLE) ? TRUE : FALSE;
    SDL_Window* w = hwnd->sdlWindow;
    switch (command) {
    case SW_HIDE:
        hwnd->style &= ~WS_VISIBLE;
        if (w)
            SDL_HideWindow(w);
        break;
    // Minimizing also marks the window visible.
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        hwnd->style |= WS_VISIBLE;
        hwnd->minimized = true;
        if (w) {
            SDL_ShowWindow(w);
            SDL_MinimizeWindow(w);
        }
        break;
    case SW_SHOWMAXIMIZED:
        hwnd->style |= WS_VISIBLE;
        if (w) {
            SDL_ShowWindow(w);
            SDL_MaximizeWindow(w);
        }
        break;
    case SW_RESTORE:
        hwnd->style |= WS_VISIBLE;
        hwnd->minimized = false;
        if (w) {
            SDL_ShowWindow(w);
            SDL_RestoreWindow(w);
        }
        break;
    // Every other command only shows the window and leaves minimized as it is.
    default:
        hwnd->style |= WS_VISIBLE;
        if (w)
            SDL_ShowWindow(w);
        break;
    }
    if (!wasVisible && (hwnd->style & WS_VISIBLE))
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    else if (wasVisible && !(hwnd->style & WS_VISIBLE))
        SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Paints synchronously by sending WM_PAINT, whether or not anything was invalidated.
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags)
{
    if (!IsWindow(hwnd))
        return FALSE;
    RECT& r = hwnd->rect;
    if (!(flags & SWP_NOMOVE))
        r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    if (!(flags & SWP_NOSIZE)) {
        width = std::max(width, 0);
        height = std::max(height, 0);
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    if (SDL_Window* w = hwnd->sdlWindow) {
        // The size first: SDL's resize of a fixed-size window moves it too,
        // back to where SDL last saw it, which may be a place the window
        // manager had it only in passing (while putting a frame round it).
        if (!(flags & SWP_NOSIZE) && !(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN))
            SDL_SetWindowSize(w, std::max(width, 1), std::max(height, 1));
        if (!(flags & SWP_NOMOVE))
            SDL_SetWindowPosition(w, x, y);
    } else if (!(flags & SWP_NOSIZE)) {
        // A window without an SDL window gets WM_SIZE here directly; an SDL window gets it from
        // SDL's size event when messages are pumped.
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    }
    // SWP_SHOWWINDOW wins when both flags are given.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    // The repaint flag is ignored.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!IsWindow(hwnd) || !rect)
        return FALSE;
    // An SDL window answers from SDL's current position and size rather than from rect.
    if (hwnd->sdlWindow) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(hwnd->sdlWindow, &x, &y);
        SDL_GetWindowSize(hwnd->sdlWindow, &w, &h);
        *rect = {x, y, x + w, y + h};
        return TRUE;
    }
    *rect = hwnd->rect;
    // A child's rect is relative to its parent, so ancestor offsets are added until an ancestor
    // with an SDL window, whose screen position ends the walk. A child at (5,5,25,15) inside an
    // SDL window at (100,200) gives (105,205,125,215).
    for (HWND p = hwnd->parent; (hwnd->style & WS_CHILD) && IsWindow(p); p = (p->style & WS_CHILD) ? p->parent : nullptr) {
        RECT pr{};
        if (p->sdlWindow) {
            GetWindowRect(p, &pr);
        } else {
            pr = p->rect;
        }
        rect->left += pr.left;
        rect->right += pr.left;
        rect->top += pr.top;
        rect->bottom += pr.top;
        if (p->sdlWindow)
            break;
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!IsWindow(hwnd) || !rect)
        return FALSE;
    // No frame is modelled: the client area is the whole window size, with its origin at 0,0.
    if (hwnd->sdlWindow) {
        int w = 0, h = 0;
        SDL_GetWindowSize(hwnd->sdlWindow, &w, &h);
        *rect = {0, 0, w, h};
        return TRUE;
    }
    *rect = {0, 0, hwnd->rect.right - hwnd->rect.left, hwnd->rect.bottom - hwnd->rect.top};
    return TRUE;
}

// Window and client sizes are the same here, so the rect is left as it is.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    RECT r{};
    if (!point || !GetWindowRect(hwnd, &r))
        return FALSE;
    // Adds the window's screen origin from GetWindowRect: (3,4) in a window at (100,200) becomes
    // (103,204).
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    RECT r{};
    if (!point || !GetWindowRect(hwnd, &r))
        return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    if (!IsWindow(hwnd))
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(hwnd->style);
    case GWL_EXSTYLE: return static_cast<LONG>(hwnd->exStyle);
    case GWLP_ID: return hwnd->controlId;
    // Other indexes go through GetWindowLongPtrA, and the result is cut to LONG.
    default: return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
    }
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    if (!IsWindow(hwnd))
        return 0;
    switch (index) {
    case GWL_STYLE: {
        const LONG old = static_cast<LONG>(hwnd->style);
        hwnd->style = static_cast<DWORD>(value);
        // A new style changes the SDL border at once.
        win32::ApplyStyleFrame(hwnd);
        return old;
    }
    case GWL_EXSTYLE: {
        const LONG old = static_cast<LONG>(hwnd->exStyle);
        hwnd->exStyle = static_cast<DWORD>(value);
        return old;
    }
    case GWLP_ID: {
        const LONG old = hwnd->controlId;
        hwnd->controlId = value;
        return old;
    }
    default: return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
    }
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    if (!IsWindow(hwnd))
        return 0;
    // Index 0 means the dialog message result only for windows with a dialog procedure; for other
    // windows it reaches the default case and gives 0.
    if (index == 0 && hwnd->dialogProc) // DWLP_MSGRESULT of a dialog
        return hwnd->dialogMsgResult;
    switch (index) {
    case GWLP_USERDATA: return hwnd->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(hwnd->wndProc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(hwnd->instance);
    case GWLP_ID: return hwnd->controlId;
    case GWL_STYLE:
    // GetWindowLongA answers these two indexes itself, so the two getters do not call each other
    // in a loop.
    case GWL_EXSTYLE: return GetWindowLongA(hwnd, index);
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    if (!IsWindow(hwnd))
        return 0;
    LONG_PTR old = 0;
    if (index == 0 && hwnd->dialogProc) { // DWLP_MSGRESULT of a dialog
        old = hwnd->dialogMsgResult;
        hwnd->dialogMsgResult = value;
        return old;
    }
    switch (index) {
    case GWLP_USERDATA:
        old = hwnd->userData;
        hwnd->userData = value;
        return old;
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(hwnd->wndProc);
        // The new procedure takes effect on the next SendMessageA, which reads wndProc on every
        // call.
        hwnd->wndProc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
    // SetWindowLongA handles these indexes itself, so the two setters do not call each other in a
    // loop.
    case GWLP_ID: return SetWindowLongA(hwnd, index, static_cast<LONG>(value));
    default: return 0;
    }
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index)
{
    if (!IsWindow(hwnd) || !hwnd->windowClass)
        return 0;
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(hwnd->windowClass->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(hwnd->windowClass->icon);
    default: return 0;
    }
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Null text becomes empty, and the title of the SDL window follows it.
    hwnd->text = text ? text : "";
    if (hwnd->sdlWindow)
        SDL_SetWindowTitle(hwnd->sdlWindow, hwnd->text.c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount)
{
    if (!IsWindow(hwnd) || !text || maxCount <= 0)
        return 0;
    // Copies at most maxCount - 1 bytes and always terminates: "Hello" into 4 bytes gives "Hel"
    // and returns 3.
    const int n = std::min<int>(static_cast<int>(hwnd->text.size()), maxCount - 1);
    std::memcpy(text, hwnd->text.data(), static_cast<size_t>(n));
    text[n] = '\0';
    return n;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!IsWindow(hwnd))
        return FALSE;
    const BOOL wasDisabled = (hwnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        hwnd->style &= ~WS_DISABLED;
    else
        hwnd->style |= WS_DISABLED;
    // wasDisabled equal to enable means the state flipped, so WM_ENABLE is sent only on a real
    // change; the previous disabled state is returned.
    if (wasDisabled == (enable ? TRUE : FALSE))
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return IsWindow(hwnd) && !(hwnd->style & WS_DISABLED) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) { return IsWindow(hwnd) ? hwnd->parent : nullptr; }

HWND GetFocus() { return Wm().focus; }

HWND SetFocus(HWND hwnd)
{
    HWND old = Wm().focus;
    // A dead handle fails with null and leaves the focus unchanged; null clears the focus.
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    Wm().focus = hwnd;
    return old;
}

HWND GetActiveWindow() { return Wm().active; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = Wm().active;
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    Wm().active = hwnd;
    // Only the window's stacking changes here; SDL's keyboard focus is not set.
    if (hwnd && hwnd->sdlWindow)
        SDL_RaiseWindow(hwnd->sdlWindow);
    return old;
}

HMENU GetMenu(HWND hwnd) { return IsWindow(hwnd) ? hwnd->menu : nullptr; }

// No menu data is held, so any non-null menu counts as destroyed.
BOOL DestroyMenu(HMENU menu) { return menu ? TRUE : FALSE; }

int GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    SDL_DisplayMode mode{};
    // Only the screen size is known, taken from display 0's desktop mode; other indexes and video
    // failures give 0.
    if (!win32::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

// ---- messages ----

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd))
        return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    // The default reaction to WM_CLOSE destroys the window at once.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        // A cursor is set only for the client area and only when the class has one; otherwise
        // FALSE lets the caller keep its own.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT && hwnd->windowClass && hwnd->windowClass->cursor) {
            SetCursor(hwnd->windowClass->cursor);
            return TRUE;
        }
        return FALSE;
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt flag that PostMessagesForEvent sets; the close goes through
        // WM_SYSCOMMAND, so a window procedure can intercept it there.
        if (wParam == VK_F1 + 3 && (lParam & (1 << 29))) // Alt+F4
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before it is compared.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
        default: return 0;
        }
    default: return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure falls back to DefWindowProcA.
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd))
        return 0;
    // Sent messages bypass the queue and run the procedure before returning.
    return CallWindowProcA(hwnd->wndProc, hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null hwnd is queued as well; DispatchMessageA ignores such messages, so only the loop that
    // peeks them sees them.
    if (hwnd && !IsWindow(hwnd))
        return FALSE;
    Post(hwnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // Only a flag: a second call before the quit is taken replaces the exit code.
    Wm().quitPosted = true;
    Wm().quitCode = exitCode;
}

void PumpWindowEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        win32::PostMessagesForEvent(event);
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    // Pending SDL events become messages first, so they queue behind those already posted.
    PumpWindowEvents();
    WindowManager& wm = Wm();
    // The first matching message in queue order is taken. With PM_REMOVE it is erased and the
    // function returns at once, so the invalidated iterator is never used again.
    for (auto it = wm.queue.begin(); it != wm.queue.end(); ++it) {
        if (!MessageMatches(*it, hwnd, filterMin, filterMax))
            continue;
        *msg = *it;
        wm.messageTime = it->time;
        if (removeFlags & PM_REMOVE)
            wm.queue.erase(it);
        return TRUE;
    }
    // The quit message comes only when nothing queued matches, and only if the filter range is
    // empty or includes WM_QUIT.
    const bool quitWanted = (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    if (wm.quitPosted && quitWanted) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        // The exit code is passed as unsigned: PostQuitMessage(-1) gives wParam 0xFFFFFFFF.
        msg->wParam = static_cast<WPARAM>(static_cast<UINT>(wm.quitCode));
        msg->time = Now();
        // Without PM_REMOVE the quit request stays and is seen again.
        if (removeFlags & PM_REMOVE)
            wm.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // -1 for a null msg or a dead window filter.
    if (!msg || (hwnd && !IsWindow(hwnd)))
        return -1;
    while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
        // Sleeps between polls: up to 50 ms waiting for an SDL event, or 5 ms when video is not
        // up.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_WaitEventTimeout(nullptr, 50);
        else
            SDL_Delay(5);
    }
    // FALSE only for WM_QUIT.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    // The posted WM_CHAR carries the virtual-key code as its character, so VK_RETURN gives 0x0D;
    // other keys get no WM_CHAR here.
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_RETURN:
        case VK_BACK:
        case VK_ESCAPE:
        case VK_TAB: Post(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam); return TRUE;
        default: return TRUE;
        }
    }
    // TRUE for every key message, whether or not a character was posted.
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    // Messages with a null or dead window are not dispatched.
    if (!msg || !IsWindow(msg->hwnd))
        return 0;
    Wm().messageTime = msg->time;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return Wm().messageTime; }

void ClearMessageQueue()
{
    // Drops queued messages and any pending quit; SDL events not yet pumped are kept.
    Wm().queue.clear();
    Wm().quitPosted = false;
    Wm().quitCode = 0;
}
