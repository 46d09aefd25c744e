// Inside the win32 stand-in: what the window, cursor and dialog parts share.
// Not for the game's code.
#pragma once

#include "platform/win32/window.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace win32 {

// Starts SDL's video part once; false when it cannot start.
bool EnsureVideo();
// One more start of SDL's video part (ended by SDL_QuitSubSystem). False when
// it cannot start, and when SDL would fall back on a driver without a display
// that SDL_VIDEODRIVER did not ask for (said once on standard error).
bool StartVideo();
// Turns one SDL event into the messages it means, appended to the queue.
void PostMessagesForEvent(const SDL_Event& event);
// Live top-level windows that have an SDL window, oldest first.
std::vector<HWND> TopLevelWindows();
// Gives a top-level window the frame its style asks for (WS_CAPTION: title
// bar and border). SDL keeps the frame as it is while the window is full
// screen: whoever takes it out of full screen calls this afterwards.
void ApplyStyleFrame(HWND hwnd);
// Registers a class whose procedure is built in (controls, dialogs). With
// `withoutSdlWindow` its top-level windows get no SDL window.
void RegisterSystemClass(const char* name, WNDPROC proc, bool withoutSdlWindow = false);

// The SDL window id of the window that has the keyboard (0: none).
std::uint32_t KeyboardFocusId();
// Gives the keyboard back when a modal window of the platform (the drawn
// dialog, a message box of either kind) has closed, as a dialog manager
// activates the owner: the KeyboardReturnWindow is raised and given the input
// focus. Without a window manager nothing else would give it back.
void GiveKeyboardBack(HWND owner, std::uint32_t previousFocus);
// `owner`'s SDL window when it is a live, visible top-level window, else the
// shown window `previousFocus` (a KeyboardFocusId taken before the modal
// window opened) if it still lives, else null.
SDL_Window* KeyboardReturnWindow(HWND owner, std::uint32_t previousFocus);

// The platform's modal windows (the drawn dialog and message box) while they
// are open, with the window that owns them (disabled meanwhile).
void AddModalWindow(HWND owner, SDL_Window* modal);
void RemoveModalWindow(SDL_Window* modal);
// The modal window that `hwnd` owns, the newest, when `hwnd` is
// disabled; else null. A disabled window given the keyboard passes it on
// there, as a click on a disabled window on Windows activates it.
SDL_Window* KeyboardForwardWindow(HWND hwnd);

// Draws the modal dialog in its own SDL window until it ends; false when it
// cannot be drawn.
bool RunDialogWindow(HWND dialog);

} // namespace win32
