// A window handle is a record around an SDL window. The window manager adds
// its own fields here; this part only knows the SDL window.
//
// Windows that a Direct3D device draws into must be created with
// SDL_WINDOW_OPENGL after PrepareGlWindowAttributes().
#pragma once

#include "platform/win32/base.h"

#include <string>
#include <vector>

struct SDL_Window;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct WindowClassRecord;

// One line of a combo box.
struct ComboItem {
    std::string text;
    LPARAM data = 0;
};

struct HWND__ {
    SDL_Window* sdlWindow = nullptr;

    // ---- window manager (platform/win32/window.h) ----
    const WindowClassRecord* windowClass = nullptr;
    WNDPROC wndProc = nullptr;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;     // owner of a top-level window, parent of a child
    HMENU menu = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    std::string text;          // caption or control text
    RECT rect = {};            // window rectangle: screen for top-level windows, parent client for children
    bool minimized = false;
    bool destroying = false;

    // ---- dialogs and their controls (platform/win32/dialog.h) ----
    int controlId = 0;         // a control's id inside its dialog
    std::vector<HWND> children;
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    LRESULT dialogMsgResult = 0; // DWLP_MSGRESULT
    // Controls: "BUTTON", "STATIC", "COMBOBOX"; style bits decide the kind.
    bool checked = false;
    std::vector<ComboItem> items;
    int currentSelection = -1;
};

// Sets the GL attributes every device window needs (GL 2.1 compatibility,
// double buffer, 24-bit depth, 8-bit stencil). Call before SDL_CreateWindow.
void PrepareGlWindowAttributes();

// A new handle for `window`, found again by HwndFromSdlWindow. FreeHwnd
// releases the handle (not the SDL window).
HWND MakeHwnd(SDL_Window* window);
HWND HwndFromSdlWindow(SDL_Window* window);
void FreeHwnd(HWND hwnd);
