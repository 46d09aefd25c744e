// One message box through MessageBoxA, its answer printed: the program the
// message box screenshot test drives.
//
//   torvik-messagebox-probe [--owner] TYPE CAPTION TEXT     (TYPE: MB_ flags, e.g. 0x14)
//
// With --owner the box belongs to a window of the probe's own ("Probe owner",
// at the screen's left, from y = 480, away from the box and the corner),
// shown first; once the box is answered, the probe waits up to 10 s for a key
// in that window and prints "owner key VK" (the virtual key), or "owner got no
// key"; and "owner clicked" when a click reached it, "owner closed" when a
// close request did (the owner is disabled while the box is up: none should).
#include "platform/win32/messagebox.h"
#include "platform/win32/sync.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool g_active = false;
WPARAM g_key = 0;
bool g_clicked = false;
bool g_closed = false;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATEAPP)
        g_active = wParam != 0;
    else if (message == WM_KEYDOWN && g_key == 0)
        g_key = wParam;
    else if (message == WM_LBUTTONDOWN)
        g_clicked = true;
    else if (message == WM_CLOSE)
        g_closed = true;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Handles the owner's messages until `done` or `milliseconds` have passed.
template <typename Done> void PumpUntil(Done done, DWORD milliseconds)
{
    const DWORD start = timeGetTime();
    while (!done() && timeGetTime() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool withOwner = argc == 5 && std::strcmp(argv[1], "--owner") == 0;
    if (withOwner) {
        ++argv;
        --argc;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s [--owner] TYPE CAPTION TEXT\n", argv[0]);
        return 2;
    }
    const UINT type = static_cast<UINT>(std::strtoul(argv[1], nullptr, 0));

    HWND owner = nullptr;
    if (withOwner) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.lpszClassName = "Probe owner";
        if (!RegisterClassA(&windowClass) ||
            !(owner = CreateWindowA("Probe owner", "Probe owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 480, 320, 240,
                                    nullptr, nullptr, nullptr, nullptr))) {
            std::fprintf(stderr, "cannot open the owner window\n");
            return 1;
        }
        // Shown, it has the keyboard before the box opens.
        PumpUntil([] { return g_active; }, 5000);
    }

    const int answer = MessageBoxA(owner, argv[3], argv[2], type);
    std::printf("answer %d\n", answer);
    std::fflush(stdout);

    if (withOwner) {
        PumpUntil([] { return g_key != 0; }, 10000);
        if (g_key)
            std::printf("owner key %u\n", static_cast<unsigned>(g_key));
        else
            std::printf("owner got no key\n");
        if (g_clicked)
            std::printf("owner clicked\n");
        if (g_closed)
            std::printf("owner closed\n");
    }
    return 0;
}
