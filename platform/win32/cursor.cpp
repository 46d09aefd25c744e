/*
 * Keeps one process-wide cursor state (shown cursor, display count, confinement) and pushes it to
 * SDL through Apply whenever the shown cursor or the count changes. Cursor handles carry
 * Windows-style AND/XOR masks or colour pixels; the SDL cursor for a handle is made on first show
 * and cached on the handle, preferring SDL's system cursor and falling back to a picture built
 * from the masks. The only built-in handle is the arrow, built once on the first LoadCursorA.
 * GetCursorPicture turns a handle's masks into the bottom-up 32-bit rows a DIB read gives.
 */
#include "platform/win32/cursor.h"

#include "platform/win32/window.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>

namespace {

// The standard arrow, 32 x 32: 'B' black, 'W' white, anything else
// transparent.
const char* const kArrowRows[] = {
    "B",           "BB",          "BWB",         "BWWB",        "BWWWB",       "BWWWWB",      "BWWWWWB",
    "BWWWWWWB",    "BWWWWWWWB",   "BWWWWWWWWB",  "BWWWWWBBBBB", "BWWBWWB",     "BWB BWWB",    "BB  BWWB",
    "B    BWWB",   "     BWWB",   "      BWWB",  "      BWWB",  "       BB",
};

// Starts fully transparent (AND 1, XOR 0); each table row paints only its 'B'/'W' cells from the
// left, so short rows and the rows past the table stay transparent. systemCursor makes SDL's own
// arrow preferred, the picture being the fallback; the hot spot stays at (0,0).
std::unique_ptr<HCURSOR__> MakeArrow()
{
    auto cursor = std::make_unique<HCURSOR__>();
    cursor->width = 32;
    cursor->height = 32;
    cursor->andMask.assign(32 * 32, 1);
    cursor->xorMask.assign(32 * 32, 0);
    int y = 0;
    for (const char* row : kArrowRows) {
        for (int x = 0; row[x] && x < 32; ++x) {
            if (row[x] == 'B' || row[x] == 'W') {
                cursor->andMask[y * 32 + x] = 0;
                cursor->xorMask[y * 32 + x] = row[x] == 'W' ? 1 : 0;
            }
        }
        ++y;
    }
    cursor->systemCursor = SDL_SYSTEM_CURSOR_ARROW;
    return cursor;
}

// arrow owns the built-in handle; current is only borrowed. displayCount starts at 0, so the
// cursor shows until ShowCursor(FALSE). clip means something only while clipped is set.
struct CursorState {
    std::unique_ptr<HCURSOR__> arrow;
    HCURSOR current = nullptr;
    int displayCount = 0;
    bool clipped = false;
    RECT clip = {};
};

CursorState& State()
{
    static CursorState state;
    return state;
}

// Tries, in order, the cached SDL cursor, SDL's system cursor, then a picture from the masks; null
// when there is no size or no surface, and Apply then leaves SDL's cursor as it was. Per pixel:
// AND 1 gives 0 (transparent), AND 0 with XOR 1 gives 0xFFFFFFFF (opaque white), AND 0 with XOR 0
// gives 0xFF000000 (opaque black); colour pixels get alpha 0xFF.
SDL_Cursor* SdlCursorFor(HCURSOR cursor)
{
    if (cursor->sdlCursor)
        return cursor->sdlCursor;
    if (cursor->systemCursor >= 0) {
        cursor->sdlCursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(cursor->systemCursor));
        if (cursor->sdlCursor)
            return cursor->sdlCursor;
    }
    if (cursor->width <= 0 || cursor->height <= 0)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, cursor->width, cursor->height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    for (int y = 0; y < cursor->height; ++y) {
        // Rows are addressed through pitch, which may exceed width * 4.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < cursor->width; ++x) {
            const size_t i = static_cast<size_t>(y * cursor->width + x);
            const bool transparent = cursor->andMask[i] != 0;
            Uint32 rgb = 0;
            if (!cursor->colorPixels.empty())
                rgb = cursor->colorPixels[i] & 0x00FFFFFFu;
            else
                rgb = cursor->xorMask[i] ? 0x00FFFFFFu : 0;
            row[x] = transparent ? 0 : (0xFF000000u | rgb);
        }
    }
    cursor->sdlCursor = SDL_CreateColorCursor(surface, cursor->hotSpot.x, cursor->hotSpot.y);
    SDL_FreeSurface(surface);
    return cursor->sdlCursor;
}

// Does nothing before SDL video starts, so a cursor set earlier reaches SDL only at the next
// SetCursor change or ShowCursor after that. Shown only with a count of at least 0 and a non-null
// current cursor.
void Apply()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    CursorState& s = State();
    const bool visible = s.displayCount >= 0 && s.current;
    if (visible) {
        if (SDL_Cursor* c = SdlCursorFor(s.current))
            SDL_SetCursor(c);
    }
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace

// name is compared as a pointer with IDC_ARROW, so only that exact value matches; each call
// returns the same shared handle, built on the first.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance || name != IDC_ARROW)
        return nullptr;
    CursorState& s = State();
    if (!s.arrow)
        s.arrow = MakeArrow();
    return s.arrow.get();
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CursorState& s = State();
    HCURSOR old = s.current;
    s.current = cursor;
    // Applied only on a change, so setting the same cursor again and again does not touch SDL.
    if (old != cursor)
        Apply();
    return old;
}

HCURSOR GetCursor() { return State().current; }

int ShowCursor(BOOL show)
{
    CursorState& s = State();
    // Two ShowCursor(FALSE) calls give -2; one TRUE then gives -1, still hidden, and a second is
    // needed to reach 0 and show it.
    s.displayCount += show ? 1 : -1;
    Apply();
    return s.displayCount;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    int x = 0, y = 0;
    // Before SDL video starts this answers (0,0) and still returns TRUE.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

// The rectangle is stored for GetClipCursor even when there is no window to confine in. The target
// is the top-level window with keyboard focus, else the first one. The screen rectangle becomes
// window-relative: {100,100,300,200} with the window at (50,40) gives x 50, y 60, w 200, h 100; a
// zero width or height becomes 1.
BOOL ClipCursor(const RECT* rect)
{
    CursorState& s = State();
    const std::vector<HWND> windows = win32::TopLevelWindows();
    if (!rect) {
        s.clipped = false;
        for (HWND hwnd : windows)
            SDL_SetWindowMouseRect(hwnd->sdlWindow, nullptr);
        return TRUE;
    }
    s.clipped = true;
    s.clip = *rect;
    // The window the rectangle lies in most: the focused one, else the first.
    HWND target = nullptr;
    for (HWND hwnd : windows)
        if (SDL_GetKeyboardFocus() == hwnd->sdlWindow)
            target = hwnd;
    if (!target && !windows.empty())
        target = windows.front();
    if (!target)
        return TRUE;
    RECT window{};
    GetWindowRect(target, &window);
    SDL_Rect r{rect->left - window.left, rect->top - window.top, std::max<LONG>(rect->right - rect->left, 1),
               std::max<LONG>(rect->bottom - rect->top, 1)};
    SDL_SetWindowMouseRect(target->sdlWindow, &r);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect)
{
    if (!rect)
        return FALSE;
    const CursorState& s = State();
    if (s.clipped) {
        *rect = s.clip;
    } else {
        // Unclipped, the answer is the whole primary screen from the system metrics.
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        *rect = {0, 0, w, h};
    }
    return TRUE;
}

bool GetCursorPicture(HCURSOR cursor, CursorPicture* picture)
{
    if (!cursor || !picture || cursor->width <= 0 || cursor->height <= 0)
        return false;
    const int w = cursor->width, h = cursor->height;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The mask and colour vectors must cover width * height, so nothing below reads past them.
    if (cursor->andMask.size() < pixels || cursor->xorMask.size() < pixels)
        return false;
    const bool color = !cursor->colorPixels.empty();
    if (color && cursor->colorPixels.size() < pixels)
        return false;
    *picture = CursorPicture{};
    picture->hotSpot = cursor->hotSpot;
    picture->width = w;
    picture->hasColor = color;
    picture->maskHeight = color ? h : 2 * h;
    picture->mask.assign(static_cast<size_t>(w) * static_cast<size_t>(picture->maskHeight), 0);
    // Bottom-up: the last row of the bitmap comes first. A monochrome mask is
    // the AND mask (top half) over the XOR image (bottom half).
    auto maskRow = [&](int bitmapRow) { return picture->mask.data() + static_cast<size_t>(picture->maskHeight - 1 - bitmapRow) * w; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y * w + x);
            maskRow(y)[x] = cursor->andMask[i] ? 0x00FFFFFFu : 0;
            if (!color)
                maskRow(h + y)[x] = cursor->xorMask[i] ? 0x00FFFFFFu : 0;
        }
    }
    if (color) {
        // Colour rows are flipped the same way and any alpha byte is cleared.
        picture->color.assign(pixels, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture->color[static_cast<size_t>(h - 1 - y) * w + x] = cursor->colorPixels[static_cast<size_t>(y * w + x)] & 0x00FFFFFFu;
    }
    return true;
}
