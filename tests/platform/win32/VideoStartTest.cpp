// Without a display, SDL falls back on its offscreen driver: windows and the
// Direct3D object refuse it unless SDL_VIDEODRIVER asks for it.
#include "platform/d3d8/d3d8.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs in a child process started afresh, so SDL has not started there yet.
int StartWithoutDisplay()
{
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TORVIK_D3D8");
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    const UINT adapters = d3d ? d3d->GetAdapterCount() : 0;
    if (d3d)
        d3d->Release();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VideoStartTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("VideoStartTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    return adapters == 0 && window == nullptr ? 0 : 1;
}

TEST(VideoStartTest, OffscreenDriverOnlyWhenAskedFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(StartWithoutDisplay()), ::testing::ExitedWithCode(0), "needs a display");
}

} // namespace
