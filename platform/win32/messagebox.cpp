#include "platform/win32/messagebox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

bool HasDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver)
            return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    }
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!text)
        text = "";
    if (!caption)
        caption = "Error";
    if (Hook())
        return Hook()(owner, text, caption, type);

    if (HasDisplay() && (type & MB_TYPEMASK) == MB_OK) {
        const UINT icon = type & MB_ICONMASK;
        const Uint32 flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                             : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0)
            return IDOK;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return IDOK;
}
