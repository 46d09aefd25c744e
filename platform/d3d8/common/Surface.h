// A surface with memory of its own: image surfaces, render targets, depth
// buffers and the device's back buffer. A lockable back buffer is read from
// the backend when locked, and written back when a write lock ends.
#pragma once

#include "platform/d3d8/common/PixelLevel.h"
#include "platform/d3d8/common/Resource.h"

namespace d3d {

class Surface final : public DeviceChild<IDirect3DSurface8> {
public:
    enum class Kind { Image, RenderTarget, DepthStencil, BackBuffer };

    // Null when the size or format cannot be held.
    static Surface* Create(Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                           DWORD usage, D3DMULTISAMPLE_TYPE multiSample, bool lockable);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind GetKind() const { return m_kind; }
    const PixelLevel& Pixels() const { return m_pixels; }
    PixelLevel& Pixels() { return m_pixels; }

private:
    Surface(Device* device, Kind kind, D3DPOOL pool, DWORD usage, D3DMULTISAMPLE_TYPE multiSample, bool lockable);

    Kind m_kind;
    DWORD m_usage;
    D3DMULTISAMPLE_TYPE m_multiSample;
    bool m_lockable;
    DWORD m_lockFlags = 0;
    PixelLevel m_pixels;
};

} // namespace d3d
