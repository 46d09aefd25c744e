// The mouse cursor: cursor handles, the shown cursor with its display
// count, the cursor position and its confinement, on SDL.
//
// A cursor handle carries the picture a Windows cursor has: a hot spot and a
// 1-bit mask bitmap twice as high as the image (AND mask above, XOR image
// below), and optionally a colour image; plus the SDL cursor shown for it.
#pragma once

#include "platform/win32/base.h"

#include <vector>

struct SDL_Cursor;

struct HCURSOR__ {
    POINT hotSpot = {0, 0};
    int width = 0;
    int height = 0;                 // image height; the mask has 2 * height rows
    std::vector<BYTE> andMask;      // width * height, 1 = keep the screen
    std::vector<BYTE> xorMask;      // width * height, 1 = white (or invert)
    std::vector<DWORD> colorPixels; // empty for a monochrome cursor, else width * height 0x00RRGGBB, top row first
    int systemCursor = -1;          // SDL_SystemCursor shown for it, -1 = made from the picture
    SDL_Cursor* sdlCursor = nullptr;
};

// The standard cursors (IDC_ARROW ...) for a null instance; null otherwise.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Shows `cursor` in the windows (null hides it); answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Display count: the cursor shows while it is >= 0. Answers the new count.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Confines the cursor to `rect` (screen coordinates) inside the window that
// holds it; null releases any confinement.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);

// A cursor's mask and colour as 32-bit bottom-up rows, the way a screen DIB
// read gives them: 0 or 0x00FFFFFF per mask bit.
struct CursorPicture {
    POINT hotSpot = {0, 0};
    int width = 0;
    int maskHeight = 0;         // 2 * image height for a monochrome cursor
    bool hasColor = false;
    std::vector<DWORD> mask;    // width * maskHeight, bottom row first
    std::vector<DWORD> color;   // width * image height, bottom row first (colour cursors)
};
// False for a null or empty cursor.
bool GetCursorPicture(HCURSOR cursor, CursorPicture* picture);
