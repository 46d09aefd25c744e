/*
 * Provides the IDirect3D8 entry object on SDL video and OpenGL. Construction starts SDL video and
 * records one Adapter per SDL display, holding its desktop mode and a mode list in X8R8G8B8 and
 * R5G6B5. Queries answer from that list and the format helpers, accepting only the HAL device type
 * and no multisampling. CreateDevice checks the behaviour flags, then hands the display index,
 * caps and desktop mode to GlDevice::Create. If video fails to start, the adapter count is 0 and
 * every call that checks the adapter index fails.
 */
#include "platform/d3d8/gl/GlDirect3D.h"

#include "platform/d3d8/common/Caps.h"
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// `display` is the SDL display index passed to the device, and `desktop` is the mode
// GetAdapterDisplayMode reports.
struct Adapter {
    int display = 0;
    std::string description;
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
};

D3DFORMAT DisplayFormatOf(Uint32 sdlFormat)
{
    // 16-bit 555 formats, with or without alpha, count as X1R5G5B5; any other format of 24 or more
    // bits as X8R8G8B8; anything else is unknown.
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_ARGB1555: return D3DFMT_X1R5G5B5;
    default: return SDL_BITSPERPIXEL(sdlFormat) >= 24 ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN;
    }
}

std::vector<Adapter> EnumerateAdapters()
{
    std::vector<Adapter> adapters;
    const int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays; ++d) {
        Adapter a;
        a.display = d;
        const char* name = SDL_GetDisplayName(d);
        a.description = name ? name : "Display";
        SDL_DisplayMode desk{};
        // A failed query or an empty size falls back to 1024x768 at 60 Hz.
        if (SDL_GetDesktopDisplayMode(d, &desk) != 0 || desk.w <= 0 || desk.h <= 0) {
            desk.w = 1024;
            desk.h = 768;
            desk.refresh_rate = 60;
            desk.format = SDL_PIXELFORMAT_RGB888;
        }
        D3DFORMAT deskFormat = DisplayFormatOf(desk.format);
        if (deskFormat == D3DFMT_UNKNOWN)
            deskFormat = D3DFMT_X8R8G8B8; // GL renders 32-bit whatever the desktop depth
        a.desktop = {static_cast<UINT>(desk.w), static_cast<UINT>(desk.h), static_cast<UINT>(desk.refresh_rate),
                     deskFormat};

        // `sizes` and `rates` are parallel: entry i of each describes one mode.
        std::vector<std::pair<UINT, UINT>> sizes;
        std::vector<UINT> rates;
        const int count = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(d, i, &m) == 0 && m.w > 0 && m.h > 0) {
                sizes.emplace_back(static_cast<UINT>(m.w), static_cast<UINT>(m.h));
                rates.push_back(static_cast<UINT>(m.refresh_rate));
            }
        }
        if (sizes.empty()) {
            // The driver lists nothing usable: the usual sizes up to the desktop's.
            for (auto s : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
                if (s.first <= a.desktop.Width && s.second <= a.desktop.Height) {
                    sizes.push_back(s);
                    rates.push_back(a.desktop.RefreshRate);
                }
            sizes.emplace_back(a.desktop.Width, a.desktop.Height);
            rates.push_back(a.desktop.RefreshRate);
        }
        // Every size in both display formats the device renders.
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const D3DDISPLAYMODE mode{sizes[i].first, sizes[i].second, rates[i], f};
                // SDL can list one size and rate in several pixel formats; since the format is
                // replaced here, such entries collapse to one mode.
                const bool seen = std::any_of(a.modes.begin(), a.modes.end(), [&](const D3DDISPLAYMODE& m) {
                    return m.Width == mode.Width && m.Height == mode.Height && m.RefreshRate == mode.RefreshRate &&
                           m.Format == mode.Format;
                });
                if (!seen)
                    a.modes.push_back(mode);
            }
        }
        adapters.push_back(std::move(a));
    }
    return adapters;
}

bool IsRenderFormatFor(D3DFORMAT display, D3DFORMAT back)
{
    // The back buffer matches the display format or is its variant with alpha.
    return back == display || (display == D3DFMT_X8R8G8B8 && back == D3DFMT_A8R8G8B8) ||
           (display == D3DFMT_X1R5G5B5 && back == D3DFMT_A1R5G5B5);
}

class GlDirect3D final : public RefCounted<IDirect3D8> {
public:
    GlDirect3D()
    {
        // `m_video` records whether video started, so the destructor shuts the subsystem down only
        // in that case.
        m_video = win32::StartVideo();
        if (m_video)
            m_adapters = EnumerateAdapters();
        else
            std::fprintf(stderr, "d3d8: SDL video is not available: %s\n", SDL_GetError());
    }
    ~GlDirect3D() override
    {
        if (m_video)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_NOTAVAILABLE; }
    UINT GetAdapterCount() override { return static_cast<UINT>(m_adapters.size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        if (!identifier || adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        *identifier = D3DADAPTER_IDENTIFIER8{};
        const char* driver = SDL_GetCurrentVideoDriver();
        // snprintf truncates to the fixed buffers.
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL (%s)", driver ? driver : "SDL");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                      m_adapters[adapter].description.c_str());
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        return adapter < m_adapters.size() ? static_cast<UINT>(m_adapters[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override
    {
        if (!displayMode || adapter >= m_adapters.size() || mode >= m_adapters[adapter].modes.size())
            return D3DERR_INVALIDCALL;
        *displayMode = m_adapters[adapter].modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override
    {
        if (!displayMode || adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        *displayMode = m_adapters[adapter].desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL) override
    {
        if (adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        if (checkType != D3DDEVTYPE_HAL || !d3d::IsDisplayFormat(displayFormat) ||
            !IsRenderFormatFor(displayFormat, backBufferFormat))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT checkFormat) override
    {
        if (adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // Depth-stencil usage is checked before render-target usage; with neither, the format is
        // judged as a texture.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return d3d::IsDepthStencilFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET)
            return d3d::IsDisplayFormat(checkFormat) || checkFormat == D3DFMT_A8R8G8B8 ? D3D_OK
                                                                                       : D3DERR_NOTAVAILABLE;
        return d3d::IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT, BOOL,
                                       D3DMULTISAMPLE_TYPE multiSampleType) override
    {
        if (adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        return deviceType == D3DDEVTYPE_HAL && multiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depthStencilFormat) override
    {
        if (adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        return deviceType == D3DDEVTYPE_HAL && d3d::IsDepthStencilFormat(depthStencilFormat) ? D3D_OK
                                                                                           : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override
    {
        if (!caps || adapter >= m_adapters.size())
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        *caps = d3d::DefaultHalCaps(adapter);
        return D3D_OK;
    }

    HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** returnedDevice) override
    {
        // Cleared first so every failing return leaves the out-parameter null.
        if (returnedDevice)
            *returnedDevice = nullptr;
        // Exactly one vertex-processing flag must be set: SOFTWARE | HARDWARE masks to a value
        // equal to neither and fails, and PUREDEVICE requires HARDWARE.
        const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
        if (!returnedDevice || !parameters || adapter >= m_adapters.size() ||
            (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
             vp != D3DCREATE_MIXED_VERTEXPROCESSING) ||
            ((behaviorFlags & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING))
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // Create reports its result through `hr`, which is returned as is.
        HRESULT hr = D3D_OK;
        *returnedDevice = GlDevice::Create(this, adapter, m_adapters[adapter].display, focusWindow, behaviorFlags,
                                           d3d::DefaultHalCaps(adapter), m_adapters[adapter].desktop, *parameters,
                                           &hr);
        return hr;
    }

private:
    bool m_video = false;
    std::vector<Adapter> m_adapters;
};

} // namespace

IDirect3D8* Direct3DCreate8OpenGL() { return new GlDirect3D(); }
