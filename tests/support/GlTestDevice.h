// An OpenGL Direct3D device in a hidden SDL window for pixel tests (SDL's
// offscreen driver under ctest), and a tolerant comparison of pixels.
#pragma once

#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlDirect3D.h"
#include "platform/win32/hwnd.h"
#include "support/KeepGlLoaded.h"
#include "support/WindowedParameters.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

class GlTestDevice {
public:
    GlTestDevice() = default;
    GlTestDevice(const GlTestDevice&) = delete;
    GlTestDevice& operator=(const GlTestDevice&) = delete;
    ~GlTestDevice() { Close(); }

    // Opens a width x height windowed device; check with ASSERT_NO_FATAL_FAILURE.
    void Open(UINT width, UINT height)
    {
        ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
        m_width = width;
        window = SDL_CreateWindow("test", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        hwnd = MakeHwnd(window);
        d3d = Direct3DCreate8OpenGL();
        ASSERT_NE(d3d, nullptr);
        ASSERT_GE(d3d->GetAdapterCount(), 1u);
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        gl = dynamic_cast<GlDevice*>(device);
        ASSERT_NE(gl, nullptr);
    }

    // Releases the device (expecting no other references) and the window.
    void Close()
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
            device = nullptr;
            gl = nullptr;
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
            d3d = nullptr;
        }
        if (hwnd) {
            FreeHwnd(hwnd);
            hwnd = nullptr;
        }
        if (window) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }

    // Back-buffer pixel as 0xAARRGGBB, (0, 0) top left.
    DWORD Pixel(UINT x, UINT y)
    {
        std::vector<DWORD> pixels;
        UINT w = 0;
        UINT h = 0;
        EXPECT_TRUE(gl->ReadBackBuffer(pixels, &w, &h));
        EXPECT_EQ(w, m_width);
        return pixels.at(static_cast<std::size_t>(y) * w + x);
    }

    SDL_Window* window = nullptr;
    HWND hwnd = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    GlDevice* gl = nullptr;

private:
    UINT m_width = 0;
};

// True when red, green and blue of two 0xAARRGGBB colours each differ by at
// most `tolerance` (alpha ignored).
inline bool NearRgb(DWORD a, DWORD b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}
