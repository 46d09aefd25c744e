/*
 * Implements a surface that owns its pixel memory in a PixelLevel. Create allocates that memory
 * before building the object and returns null when it cannot. Locks and unlocks go straight to the
 * PixelLevel. For the back-buffer kind, the device is also called after a successful lock and
 * after a successful unlock that was not read-only, so the memory and the device's picture follow
 * each other.
 */
#include "platform/d3d8/common/Surface.h"

#include "platform/d3d8/common/Device.h"

namespace d3d {

Surface::Surface(Device* device, Kind kind, D3DPOOL pool, DWORD usage, D3DMULTISAMPLE_TYPE multiSample,
                 bool lockable)
    : DeviceChild<IDirect3DSurface8>(device, pool)
    , m_kind(kind)
    , m_usage(usage)
    , m_multiSample(multiSample)
    , m_lockable(lockable)
{
}

Surface* Surface::Create(Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                         DWORD usage, D3DMULTISAMPLE_TYPE multiSample, bool lockable)
{
    // Allocating first means an impossible size or format returns null without a half-built
    // surface to release.
    PixelLevel pixels;
    if (!pixels.Allocate(width, height, format, lockable))
        return nullptr;
    auto* surface = new Surface(device, kind, pool, usage, multiSample, lockable);
    surface->m_pixels = std::move(pixels);
    return surface;
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return GetDeviceOf(OwnerDevice(), device); }

HRESULT Surface::GetContainer(REFIID riid, void** container)
{
    if (!container)
        return D3DERR_INVALIDCALL;
    // A standalone surface's container is its device.
    return OwnerDevice()->QueryInterface(riid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = m_pixels.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = Pool();
    desc->Size = m_pixels.pitch * m_pixels.rows;
    desc->MultiSampleType = m_multiSample;
    desc->Width = m_pixels.width;
    desc->Height = m_pixels.height;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    // A surface created without `lockable` refuses every lock.
    if (!m_lockable)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pixels.Lock(lockedRect, rect);
    if (SUCCEEDED(hr)) {
        // Kept so UnlockRect can tell whether this lock was read-only.
        m_lockFlags = flags;
        // The back buffer's memory holds the picture as it is now.
        if (m_kind == Kind::BackBuffer)
            OwnerDevice()->BackBufferLocked(m_pixels);
    }
    return hr;
}

HRESULT Surface::UnlockRect()
{
    const HRESULT hr = m_pixels.Unlock();
    if (SUCCEEDED(hr)) {
        // Touch runs after every successful unlock, read-only or not. Only the back-buffer
        // write-back below looks at the lock flags.
        Touch();
        if (m_kind == Kind::BackBuffer && !(m_lockFlags & D3DLOCK_READONLY))
            OwnerDevice()->BackBufferUnlocked(m_pixels);
    }
    return hr;
}

} // namespace d3d
