/*
 * Implements a 2D texture as a vector of PixelLevel mip levels, plus one TextureLevelSurface per
 * level. Each level surface forwards every call to the texture with its level index and uses the
 * texture's reference count. Create works out the full chain length, checks the optional per-level
 * contents and allocates every level before it constructs the texture. Locks are tracked per
 * level, and a successful unlock calls Touch unless that level's lock was read-only.
 */
#include "platform/d3d8/common/Texture.h"

#include "platform/d3d8/common/Device.h"

#include <algorithm>

namespace d3d {

// ---- TextureLevelSurface ----
HRESULT TextureLevelSurface::QueryInterface(REFIID riid, void** object) { return QueryUnknown(this, riid, object); }

// A level surface keeps no count of its own, so handing one out keeps the whole texture alive.
ULONG TextureLevelSurface::AddRef() { return m_texture->AddRef(); }
ULONG TextureLevelSurface::Release() { return m_texture->Release(); }
HRESULT TextureLevelSurface::GetDevice(IDirect3DDevice8** device) { return m_texture->GetDevice(device); }

HRESULT TextureLevelSurface::GetContainer(REFIID riid, void** container)
{
    if (!container)
        return D3DERR_INVALIDCALL;
    return m_texture->QueryInterface(riid, container);
}

HRESULT TextureLevelSurface::GetDesc(D3DSURFACE_DESC* desc) { return m_texture->GetLevelDesc(m_level, desc); }

HRESULT TextureLevelSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    return m_texture->LockRect(m_level, lockedRect, rect, flags);
}

HRESULT TextureLevelSurface::UnlockRect() { return m_texture->UnlockRect(m_level); }

// ---- Texture ----
Texture::Texture(Device* device, DWORD usage, D3DPOOL pool)
    : DeviceResource<IDirect3DTexture8>(device, pool)
    , m_usage(usage)
{
}

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, std::span<std::vector<BYTE>* const> contents)
{
    // Counts levels down to 1x1, halving each side with a floor of 1. For example, 256x64 steps
    // through 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, giving nine levels.
    UINT fullChain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++fullChain;
    // Zero asks for the full chain.
    if (levels == 0)
        levels = fullChain;
    const bool given = !contents.empty();
    // A level count above the full chain fails. So does a contents span whose size differs from
    // the level count, and the caller's buffers are still untouched at that point.
    if (levels > fullChain || (given && contents.size() != levels))
        return nullptr;
    std::vector<PixelLevel> chain(levels);
    UINT w = width;
    UINT h = height;
    for (UINT i = 0; i < levels; ++i) {
        PixelLevel& level = chain[i];
        // Every level is sized before any buffer is taken. A null buffer, or one whose size is not
        // exactly pitch times rows, fails the whole call with every buffer still in place.
        if (!level.Allocate(w, h, format, !given) ||
            (given && (!contents[i] || contents[i]->size() != std::size_t{level.pitch} * level.rows)))
            return nullptr;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    auto* texture = new Texture(device, usage, pool);
    if (given) {
        for (UINT i = 0; i < levels; ++i) {
            // The clear leaves each caller's vector definitely empty, because a moved-from vector
            // is only guaranteed to be valid.
            chain[i].bits = std::move(*contents[i]);
            contents[i]->clear();
            texture->Touch(); // as UnlockRect after writing
        }
    }
    texture->m_levels = std::move(chain);
    // One read-only flag per level. Each successful lock overwrites its level's flag.
    texture->m_readOnlyLock.assign(levels, false);
    for (UINT i = 0; i < levels; ++i)
        texture->m_surfaces.push_back(std::make_unique<TextureLevelSurface>(texture, i));
    return texture;
}

// Returns the previous LOD either way. Only managed textures store a new one, clamped to the last
// level: five levels and a request of 9 give 4. Other pools keep 0.
DWORD Texture::SetLOD(DWORD lod)
{
    const DWORD old = m_lod;
    if (Pool() == D3DPOOL_MANAGED)
        m_lod = std::min<DWORD>(lod, GetLevelCount() - 1);
    return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    const PixelLevel& l = m_levels[level];
    desc->Format = l.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = Pool();
    desc->Size = static_cast<UINT>(l.bits.size());
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = l.width;
    desc->Height = l.height;
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (!surface || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    *surface = m_surfaces[level].get();
    // The reference goes on the texture, since the level surface shares its count.
    AddRef();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    // Default-pool textures live in video memory: only dynamic ones can be locked.
    if (Pool() == D3DPOOL_DEFAULT && !(m_usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    // The level's own Lock does the rectangle work. This method adds only the pool and usage check
    // above and the record of the flags.
    const HRESULT hr = m_levels[level].Lock(lockedRect, rect);
    if (SUCCEEDED(hr))
        m_readOnlyLock[level] = (flags & D3DLOCK_READONLY) != 0;
    return hr;
}

HRESULT Texture::UnlockRect(UINT level)
{
    if (level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_levels[level].Unlock();
    // Touch runs only for a write unlock, so reading a level back does not mark the texture
    // changed.
    if (SUCCEEDED(hr) && !m_readOnlyLock[level])
        Touch();
    return hr;
}

// Any dirty rectangle marks the whole texture changed; the rectangle itself is not used.
HRESULT Texture::AddDirtyRect(const RECT*)
{
    Touch();
    return D3D_OK;
}

} // namespace d3d
