// A recording Direct3D device that draws nothing, the game's device
// (g_pd3dDevice) while it lives: the tools load levels on it as the game does.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/d3d8/recording/RecordingScript.h"

// Creates a Direct3D 8 device on the recording back end and installs it as g_pd3dDevice for the
// object's lifetime, so code that draws through the global records on it instead. The device has a
// windowed 32-bit back buffer and a 24-bit depth, 8-bit stencil buffer. The destructor puts back
// the previous global and releases the device and the factory. Check Ok() after construction: if
// CreateDevice fails, the global is null while the object lives.
class HeadlessDevice {
public:
    HeadlessDevice()
    {
        m_d3d = Direct3DCreate8Recording(RecordingScript::Default());
        if (!m_d3d)
            return;
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_device) !=
            D3D_OK)
            m_device = nullptr;
        m_previous = g_pd3dDevice;
        g_pd3dDevice = m_device;
    }
    ~HeadlessDevice()
    {
        g_pd3dDevice = m_previous;
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
    }
    // Copying is deleted because two copies would release the same interfaces twice and restore
    // the global twice.
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;
    bool Ok() const { return m_device != nullptr; }

private:
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DDevice8* m_previous = nullptr;
};
