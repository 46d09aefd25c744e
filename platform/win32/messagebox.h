// Message boxes. With a display, a box is SDL's message box, or a window of
// the platform's own drawn with Dear ImGui: on an X server without a window
// manager (where nothing would give SDL's box the keyboard), and wherever SDL
// cannot show one (an X server without core fonts and without zenity). The
// drawn box shows the caption, the text wrapped, the buttons of the box's
// type and takes the keyboard itself; Return presses the default button,
// Escape and the close box answer the box's escape answer, the mouse clicks.
// Once either box is closed, the keyboard goes back to the owner (or to the
// window that had it). While SDL's box is up the program still answers the
// window manager, which would otherwise offer to end it after a click on a
// close button, and a quit request from outside (SIGTERM, SIGINT) closes the
// box with its escape answer; the request then goes on to SDL as it would
// have without the box.
// Without a display, or when no box can be shown at all, the caption and
// text go to standard error and the box answers its escape answer, which is
// the safe one: OK, Cancel, No (Yes/No) or Abort (Abort/Retry/Ignore).
// Tests install a hook that sees every box instead (and answers for the
// user).
#pragma once

#include "platform/win32/base.h"

#include <functional>
#include <vector>

// Buttons
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons
#define MB_ICONERROR 0x00000010u
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONASTERISK MB_ICONINFORMATION
#define MB_ICONMASK 0x000000F0u
// The default button (the first unless one of these asks for another)
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality (all boxes are modal to their owner here)
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

// Answers
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Blocks until the box is closed; answers the button pressed, or 0 for an
// unknown type (nothing is shown, the text goes to standard error). `text`
// and `caption` are ANSI (Windows-1252); a null caption is "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The hook gets every box and returns the answer. An empty hook restores
// the normal boxes.
using MessageBoxHook = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);

// True when SDL runs on a real display (not the offscreen or dummy driver).
bool HasDisplay();

// ---- Inside the stand-in (the drawn box and its tests) ----
namespace win32 {

struct MessageBoxButton {
    int answer;        // IDOK ...
    const char* label; // "&Yes": the letter after '&' presses the button
};

struct MessageBoxButtons {
    std::vector<MessageBoxButton> buttons; // left to right
    size_t defaultButton = 0;              // what Return presses
    int escapeAnswer = IDOK;               // Escape, the close box, no display
};

// The buttons of a box of `type`; false for an unknown type.
bool ButtonsOfMessageBox(UINT type, MessageBoxButtons* out);

// Where the drawn box puts things, in window pixels.
struct MessageBoxLayout {
    int width = 0, height = 0;
    float titleHeight = 0.0f;
    float textX = 0.0f, textY = 0.0f, textWidth = 0.0f, textHeight = 0.0f; // textHeight: shown (may scroll)
    bool textScrolls = false;
    float buttonWidth = 0.0f, buttonHeight = 0.0f;
    std::vector<float> buttonX; // left edges
    float buttonY = 0.0f;
};
// `text` and `caption` in UTF-8. Makes a Dear ImGui context for its font when
// none is current.
MessageBoxLayout LayOutMessageBox(const char* text, const char* caption, UINT type);

// Draws the box in a window of its own until a button is pressed and
// answers it; 0 when the box cannot be shown (no video, no GL, unknown type).
// `text` and `caption` in UTF-8. The box is `owner`'s modal window; MessageBoxA
// disables the owner meanwhile and gives the keyboard back afterwards.
int RunMessageBoxWindow(HWND owner, const char* text, const char* caption, UINT type);

} // namespace win32
