// Inside the win32 stand-in: what it asks the X server itself (Xlib), on a
// connection of its own (one a call) or on SDL's. Not for the game's code,
// and kept apart from the Windows names, which Xlib's clash with.
#pragma once

#include <functional>

struct SDL_Window;

namespace win32 {

// True when the windows go to an X server (SDL's video, started here when
// it was not yet, on its x11 driver) on which no window manager runs: the root window's
// _NET_SUPPORTING_WM_CHECK does not name a window whose own property names
// itself. False on other drivers, with a window manager, and when the
// server cannot be reached.
bool X11WithoutWindowManager();

// Tells the window manager that `window`, an SDL window not shown yet, is a
// modal dialog (of type dialog, in the modal state), on SDL's own connection
// so that it comes before the window is mapped. With its transient-for hint
// (SDL_SetWindowModalFor) the window manager keeps it in front of its owner
// and gives it the keyboard when the owner is clicked. Nothing on other
// drivers.
void X11MarkModalDialog(SDL_Window* window);

// A function that answers the window manager's pings (_NET_WM_PING, sent
// after a click on a close button) waiting for the program's windows on
// SDL's connection, which `window`, any SDL window of the program, names.
// For another thread while the calling thread waits elsewhere (in SDL's
// message box): the window manager would take the silent program for hung
// and offer to end it. Every other event stays queued for SDL. Empty on
// other drivers and without a window.
std::function<void()> X11PingAnswer(SDL_Window* window);

} // namespace win32
