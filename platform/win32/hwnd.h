// A window handle is a record around an SDL window. The window manager adds
// its own fields here; this part only knows the SDL window.
//
// Windows that a Direct3D device draws into must be created with
// SDL_WINDOW_OPENGL after PrepareGlWindowAttributes().
#pragma once

#include "platform/win32/base.h"

struct SDL_Window;

struct HWND__ {
    SDL_Window* sdlWindow = nullptr;
};

// Sets the GL attributes every device window needs (GL 2.1 compatibility,
// double buffer, 24-bit depth, 8-bit stencil). Call before SDL_CreateWindow.
void PrepareGlWindowAttributes();

// A new handle for `window`, found again by HwndFromSdlWindow. FreeHwnd
// releases the handle (not the SDL window).
HWND MakeHwnd(SDL_Window* window);
HWND HwndFromSdlWindow(SDL_Window* window);
void FreeHwnd(HWND hwnd);
