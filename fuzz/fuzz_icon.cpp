// The window's icon: LoadIconA on an icon resource holding the bytes, as the
// framework registers them from the icon file.
#include "platform/win32/icon.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AddProgramResource("#101", "#14", data, static_cast<DWORD>(size));
    if (const HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(101))) {
        if (icon->width <= 0 || icon->height <= 0 || icon->width > static_cast<int>(kMaxIconSide) ||
            icon->height > static_cast<int>(kMaxIconSide) ||
            icon->pixels.size() != static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height))
            std::abort();
    }
    return 0;
}
