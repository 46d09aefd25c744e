// The game's application drawing on a given device: windowed, a 640 x 480
// X8R8G8B8 back buffer. The application holds its own reference to the device.
#pragma once

#include <memory>

#include "game/GameApp.h"

inline std::unique_ptr<CMyD3DApplication> MakeGameAppOnDevice(IDirect3DDevice8* device)
{
    auto app = std::make_unique<CMyD3DApplication>("Torvik");
    device->AddRef();
    app->device = device;
    app->windowed = TRUE;
    app->backBufferDesc.Width = 640;
    app->backBufferDesc.Height = 480;
    app->backBufferDesc.Format = D3DFMT_X8R8G8B8;
    return app;
}
