// Inside the win32 stand-in: what it asks the X server itself, on a
// connection of its own (Xlib; one connection a call). Not for the game's
// code, and kept apart from the Windows names, which Xlib's clash with.
#pragma once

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

} // namespace win32
