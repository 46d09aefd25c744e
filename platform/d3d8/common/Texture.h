// A 2D texture with its mip chain in memory. Every level can be locked and
// read back; Version() changes whenever a level was unlocked after writing.
#pragma once

#include "platform/d3d8/common/PixelLevel.h"
#include "platform/d3d8/common/Resource.h"

#include <span>
#include <typeinfo>
#include <vector>

namespace d3d {

class Texture;

// The surface of one texture level; it counts its references on the texture.
class TextureLevelSurface final : public IDirect3DSurface8 {
public:
    TextureLevelSurface(Texture* texture, UINT level)
        : m_texture(texture)
        , m_level(level)
    {
    }
    ~TextureLevelSurface() override = default;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Texture* Container() const { return m_texture; }
    UINT Level() const { return m_level; }

private:
    Texture* m_texture;
    UINT m_level;
};

class Texture final : public DeviceResource<IDirect3DTexture8> {
public:
    // Null when the size, level count or format cannot be held. With
    // `contents` (one buffer per level, each exactly the level's bytes) the
    // levels take over those buffers instead of zeroed memory, as if each
    // had been locked, written and unlocked; they are left alone on failure.
    static Texture* Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool, std::span<std::vector<BYTE>* const> contents = {});

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return m_lod; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* dirtyRect) override;

    const std::vector<PixelLevel>& Levels() const { return m_levels; }
    // Direct access for the device (UpdateTexture); call Touch() afterwards.
    PixelLevel& MutableLevel(UINT level) { return m_levels[level]; }
    D3DFORMAT Format() const { return m_levels.front().format; }
    DWORD Usage() const { return m_usage; }

private:
    Texture(Device* device, DWORD usage, D3DPOOL pool);

    DWORD m_usage;
    DWORD m_lod = 0;
    std::vector<PixelLevel> m_levels;
    std::vector<bool> m_readOnlyLock;
    std::vector<std::unique_ptr<TextureLevelSurface>> m_surfaces;
};

// The texture behind `texture` when it is one of this layer's textures, else
// null. Textures are set for nearly every draw: a type check, where a cast
// across the interface and Resource bases would walk the class hierarchy
// comparing type names.
inline Texture* AsTexture(IDirect3DBaseTexture8* texture)
{
    if (!texture || typeid(*texture) != typeid(Texture))
        return nullptr;
    return static_cast<Texture*>(static_cast<IDirect3DTexture8*>(texture));
}

} // namespace d3d
