// Shared by the draw benchmarks: a hidden SDL window (offscreen driver unless
// one is set) with a windowed OpenGL Direct3D device on it. A scene derives
// from it, releases its own resources in its destructor, and the device,
// window and Direct3D object go after them.
#pragma once

#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlDirect3D.h"
#include "platform/win32/hwnd.h"

#include "BenchSupport.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace bench {

struct GlBenchWindow {
    SDL_Window* window = nullptr;
    HWND hwnd = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    GlDevice* gl = nullptr;

    GlBenchWindow() = default;
    GlBenchWindow(const GlBenchWindow&) = delete;
    GlBenchWindow& operator=(const GlBenchWindow&) = delete;

    // False when the window or the device could not be made.
    bool CreateDevice(int width, int height)
    {
        if (!std::getenv("SDL_VIDEODRIVER"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        PrepareGlWindowAttributes();
        window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        hwnd = MakeHwnd(window);
        d3d = Direct3DCreate8OpenGL();
        D3DPRESENT_PARAMETERS pp = WindowedParameters(true);
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
            return false;
        gl = dynamic_cast<GlDevice*>(device);
        return true;
    }

    ~GlBenchWindow()
    {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        FreeHwnd(hwnd);
        if (window)
            SDL_DestroyWindow(window);
    }
};

}  // namespace bench
