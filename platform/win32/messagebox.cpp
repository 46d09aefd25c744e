#include "platform/win32/messagebox.h"
#include "platform/win32/boxwatch.h"
#include "platform/win32/hwnd.h"
#include "platform/win32/textconv.h"
#include "platform/win32/windowmanager.h"
#include "platform/win32/x11.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

// Windows-1252 to UTF-8, as SDL and Dear ImGui take it.
std::string AnsiToUtf8(const char* text)
{
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
    wide.pop_back(); // the terminator
    std::string out;
    out.reserve(wide.size());
    for (const char16_t unit : wide) { // Windows-1252 lies inside the BMP
        const unsigned c = unit;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "&Yes" -> "Yes".
std::string PlainLabel(const char* label)
{
    std::string out;
    for (const char* p = label; *p; ++p)
        if (*p != '&')
            out += *p;
    return out;
}

// An SDL window of the program's, the owner's first: null when there is none.
SDL_Window* AnyProgramWindow(HWND owner)
{
    if (owner && owner->sdlWindow)
        return owner->sdlWindow;
    const std::vector<HWND> windows = win32::TopLevelWindows();
    return windows.empty() ? nullptr : windows.front()->sdlWindow;
}

// SDL's own box: 0 when it cannot be shown (not after a quit request).
int ShowSdlBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
               const win32::MessageBoxButtons& choice)
{
    std::vector<std::string> labels;
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const win32::MessageBoxButton& b : choice.buttons)
        labels.push_back(PlainLabel(b.label));
    for (size_t i = 0; i < choice.buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == choice.defaultButton)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (choice.buttons[i].answer == choice.escapeAnswer)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, choice.buttons[i].answer, labels[i].c_str()});
    }
    const UINT icon = type & MB_ICONMASK;
    SDL_MessageBoxData data{};
    data.flags = (icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                  : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                           : SDL_MESSAGEBOX_INFORMATION) |
                 SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = owner ? owner->sdlWindow : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    int shown = 0;
    bool quit = false;
    {
        // SDL's box holds this thread until it closes; the window manager
        // still gets its answers meanwhile, and a quit request from outside
        // ends the box, which then answers as if closed.
        const win32::BoxWatch watch(AnyProgramWindow(owner));
        shown = SDL_ShowMessageBox(&data, &pressed);
        quit = watch.QuitRequested();
    }
    if (shown != 0)
        return quit ? choice.escapeAnswer : 0;
    return pressed > 0 ? pressed : choice.escapeAnswer; // -1: closed without a button
}

const char* SdlError()
{
    const char* error = SDL_GetError();
    return error && error[0] ? error : "no reason given";
}

const char* AnswerName(const win32::MessageBoxButtons& choice, int answer)
{
    for (const win32::MessageBoxButton& b : choice.buttons)
        if (b.answer == answer)
            return b.label[0] == '&' ? b.label + 1 : b.label;
    return "?";
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

bool HasDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver)
            return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    }
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

namespace win32 {

bool ButtonsOfMessageBox(UINT type, MessageBoxButtons* out)
{
    static const MessageBoxButton ok{IDOK, "OK"}, cancel{IDCANCEL, "Cancel"}, abort{IDABORT, "&Abort"},
        retry{IDRETRY, "&Retry"}, ignore{IDIGNORE, "&Ignore"}, yes{IDYES, "&Yes"}, no{IDNO, "&No"},
        tryAgain{IDTRYAGAIN, "&Try Again"}, continueButton{IDCONTINUE, "&Continue"};
    MessageBoxButtons b;
    switch (type & MB_TYPEMASK) {
    case MB_OK: b.buttons = {ok}; b.escapeAnswer = IDOK; break;
    case MB_OKCANCEL: b.buttons = {ok, cancel}; b.escapeAnswer = IDCANCEL; break;
    // Abort stops what failed; Retry without a user could loop for ever.
    case MB_ABORTRETRYIGNORE: b.buttons = {abort, retry, ignore}; b.escapeAnswer = IDABORT; break;
    case MB_YESNOCANCEL: b.buttons = {yes, no, cancel}; b.escapeAnswer = IDCANCEL; break;
    // No Cancel: Escape declines.
    case MB_YESNO: b.buttons = {yes, no}; b.escapeAnswer = IDNO; break;
    case MB_RETRYCANCEL: b.buttons = {retry, cancel}; b.escapeAnswer = IDCANCEL; break;
    case MB_CANCELTRYCONTINUE: b.buttons = {cancel, tryAgain, continueButton}; b.escapeAnswer = IDCANCEL; break;
    default: return false;
    }
    // A default past the last button is the first.
    const size_t wanted = (type & MB_DEFMASK) >> 8;
    b.defaultButton = wanted < b.buttons.size() ? wanted : 0;
    *out = std::move(b);
    return true;
}

} // namespace win32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!text)
        text = "";
    if (!caption)
        caption = "Error";
    if (Hook())
        return Hook()(owner, text, caption, type);

    const std::string utf8Text = AnsiToUtf8(text), utf8Caption = AnsiToUtf8(caption);
    win32::MessageBoxButtons choice;
    if (!win32::ButtonsOfMessageBox(type, &choice)) {
        std::fprintf(stderr, "%s: %s\n(a message box of unknown type 0x%X: not shown)\n", utf8Caption.c_str(),
                     utf8Text.c_str(), type);
        std::fflush(stderr);
        return 0;
    }
    if (HasDisplay()) {
        // The owner is disabled while a box of either kind is up: what the
        // user did to it meanwhile is dropped, not done after.
        if (!IsWindow(owner))
            owner = nullptr;
        const std::uint32_t previousFocus = win32::KeyboardFocusId();
        const bool disable = owner && IsWindowEnabled(owner);
        if (disable)
            EnableWindow(owner, FALSE);
        // Without a window manager nothing would give SDL's box the keyboard:
        // the drawn box, which takes it itself, comes first there (SDL's box
        // still answers a click). Each way that fails says why.
        const bool drawnFirst = win32::X11WithoutWindowManager();
        int answer = 0;
        for (int attempt = 0; attempt < 2 && !answer; ++attempt) {
            const bool drawn = (attempt == 0) == drawnFirst;
            SDL_ClearError();
            answer = drawn ? win32::RunMessageBoxWindow(owner, utf8Text.c_str(), utf8Caption.c_str(), type)
                           : ShowSdlBox(owner, utf8Text, utf8Caption, type, choice);
            if (!answer)
                std::fprintf(stderr, "%s%s: %s\n", drawn ? "The message box cannot be drawn" : "SDL cannot show the message box",
                             attempt == 0 ? "" : " either", SdlError());
        }
        if (disable) {
            PumpWindowEvents();
            if (IsWindow(owner))
                EnableWindow(owner, TRUE);
        }
        if (answer) {
            win32::GiveKeyboardBack(owner, previousFocus);
            return answer;
        }
    }
    // Nobody to ask: the safe answer.
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    if (choice.buttons.size() > 1)
        std::fprintf(stderr, "(no message box could be shown: answered %s)\n", AnswerName(choice, choice.escapeAnswer));
    std::fflush(stderr);
    return choice.escapeAnswer;
}
