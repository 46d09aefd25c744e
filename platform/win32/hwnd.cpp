/*
 * Links a handle record to its SDL window through a named window-data slot, so the handle can be
 * found again from the SDL window. The file also sets the GL attributes that device windows need.
 */
#include "platform/win32/hwnd.h"

#include <SDL2/SDL.h>

namespace {
constexpr const char* kHwndKey = "torvik.hwnd";
}

void PrepareGlWindowAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

HWND MakeHwnd(SDL_Window* window)
{
    HWND hwnd = new HWND__;
    hwnd->sdlWindow = window;
    if (window)
        SDL_SetWindowData(window, kHwndKey, hwnd);
    return hwnd;
}

HWND HwndFromSdlWindow(SDL_Window* window)
{
    return window ? static_cast<HWND>(SDL_GetWindowData(window, kHwndKey)) : nullptr;
}

void FreeHwnd(HWND hwnd)
{
    if (!hwnd)
        return;
    // The slot is cleared only while it still points at this handle, so a newer handle made for
    // the same SDL window keeps its link.
    if (hwnd->sdlWindow && SDL_GetWindowData(hwnd->sdlWindow, kHwndKey) == hwnd)
        SDL_SetWindowData(hwnd->sdlWindow, kHwndKey, nullptr);
    delete hwnd;
}
