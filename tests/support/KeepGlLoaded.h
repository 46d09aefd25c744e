// SDL unloads Mesa with its last GL window, which hides Mesa's own allocations
// from the leak checker's suppressions: tests that open windows call this, and
// one hidden GL window stays up for the whole test program.
#pragma once

#include "platform/win32/hwnd.h"

#include <SDL2/SDL.h>

// False when video or the window cannot be had (SDL_GetError says why).
inline bool KeepGlLoaded()
{
    static SDL_Window* const window = []() -> SDL_Window* {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return nullptr;
        PrepareGlWindowAttributes();
        return SDL_CreateWindow("keep", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }();
    return window != nullptr;
}
