/*
 * Loads picture files or in-memory pictures into Direct3D 8 textures and reports what a picture
 * file holds. The file-path entry points read the whole file and pass its bytes to the in-memory
 * ones, and the short forms fill in defaults for the long ones.
 * D3DXCreateTextureFromFileInMemoryEx decodes into a DecodedPicture, then applies the colour key,
 * fits the size to the request and the device caps, trims or generates mip levels and converts the
 * texel format, in that order, all on that one picture. CreateFilledTexture then makes the
 * texture, either by handing the level memory to this program's own device or by locking and
 * copying.
 */
#include "platform/d3dx8/d3dx8tex.h"

#include "platform/d3d8/common/Device.h"
#include "platform/d3dx8/image/PictureDecoder.h"
#include "platform/d3dx8/image/PictureTools.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An empty file counts as unreadable, so callers get the same failure as for a missing one.
bool ReadWholeFile(const char* path, std::vector<BYTE>& bytes)
{
    return ReadGameFile(path, kMaxPictureFileBytes, bytes) && !bytes.empty();
}

bool IsDefault(UINT value) { return value == 0 || value == D3DX_DEFAULT; }

// 0 is taken as D3DX_DEFAULT.
bool ValidFilter(DWORD filter)
{
    if (filter == D3DX_DEFAULT || filter == 0)
        return true;
    // Example: D3DX_FILTER_LINEAR | D3DX_FILTER_DITHER (0x00080003) has kind 3 and no other bits,
    // so it passes; 0x00100005 keeps bit 0x00100000 after masking and fails, as does a kind of 0
    // with only option bits.
    const DWORD kind = filter & 0xFF;
    return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX &&
           (filter & ~(0xFFu | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER)) == 0;
}

// Requested formats the converter cannot write fall back to 8-bit ARGB.
bool FormatHasAlpha(D3DFORMAT format)
{
    // Consulted only to choose between the two 32-bit formats, so P8 and the compressed formats
    // count as having alpha here.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8P8:
    case D3DFMT_P8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    // The cap stops the shift before it overflows: 0 and 1 give 1, 5 gives 8, 8 stays 8, and
    // anything above 0x80000000 gives 0x80000000.
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

void FillInfo(const DecodedPicture& picture, D3DXIMAGE_INFO& info)
{
    info.Width = picture.width;
    info.Height = picture.height;
    info.Depth = 1;
    info.MipLevels = static_cast<UINT>(picture.levels.size());
    // Prefers the format stored in the file over the decoded one; callers run this before any
    // scaling, level trimming or conversion, so it describes the file.
    info.Format = static_cast<D3DFORMAT>(picture.sourceFormat != D3DFMT_UNKNOWN ? picture.sourceFormat
                                                                                         : picture.format);
    info.ResourceType = D3DRTYPE_TEXTURE;
    info.ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(picture.fileFormat);
}

// Copies every level of the picture into the texture's levels.
HRESULT FillTexture(IDirect3DTexture8* texture, const DecodedPicture& picture)
{
    const bool compressed = IsCompressedPictureFormat(picture.format);
    for (UINT i = 0; i < picture.levels.size(); ++i) {
        const PictureLevel& level = picture.levels[i];
        D3DSURFACE_DESC desc{};
        // Each texture level must match its picture level in size and format, or nothing is copied
        // into it; levels before a failing one have already been filled.
        if (FAILED(texture->GetLevelDesc(i, &desc)) || desc.Width != level.width || desc.Height != level.height ||
            desc.Format != static_cast<D3DFORMAT>(picture.format))
            return D3DERR_INVALIDCALL;
        D3DLOCKED_RECT locked{};
        const HRESULT hr = texture->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // Compressed levels are copied as rows of 4x4 blocks: a level 6 texels high has (6 + 3) /
        // 4 = 2 rows.
        const UINT rows = compressed ? (level.height + 3) / 4 : level.height;
        const UINT rowBytes = PictureLevelPitch(picture.format, level.width);
        // Only rowBytes are copied per row, so the locked pitch and the picture's pitch may each
        // be wider; this check keeps the reads inside the level's bytes.
        if (locked.Pitch < static_cast<INT>(rowBytes) || level.pitch < rowBytes ||
            level.bits.size() < std::size_t{level.pitch} * rows) {
            texture->UnlockRect(i);
            return D3DERR_INVALIDCALL;
        }
        auto* out = static_cast<BYTE*>(locked.pBits);
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(out + std::size_t{y} * static_cast<UINT>(locked.Pitch),
                        level.bits.data() + std::size_t{y} * level.pitch, rowBytes);
        texture->UnlockRect(i);
    }
    return D3D_OK;
}

// Our own devices can take the picture's levels over when they are laid out
// as texture levels are: the chain's sizes, rows tightly packed.
d3d::Device* DeviceTakingLevels(IDirect3DDevice8* device, const DecodedPicture& picture)
{
    // Only the program's own device type offers CreateTextureFrom; any other device gets the
    // copying path.
    auto* ours = dynamic_cast<d3d::Device*>(device);
    if (!ours)
        return nullptr;
    UINT w = picture.width;
    UINT h = picture.height;
    for (const PictureLevel& level : picture.levels) {
        if (level.width != w || level.height != h || level.pitch != PictureLevelPitch(picture.format, w) ||
            level.bits.size() != PictureLevelBytes(picture.format, w, h))
            return nullptr;
        // Halving with a floor of 1 follows the texture chain: 8x2, then 4x1, 2x1, 1x1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return ours;
}

// On success a lockable texture may have taken the picture's level memory.
HRESULT CreateFilledTexture(IDirect3DDevice8* device, DecodedPicture& picture, DWORD usage, D3DPOOL pool,
                            IDirect3DTexture8** texture)
{
    const UINT levels = static_cast<UINT>(picture.levels.size());
    const auto format = static_cast<D3DFORMAT>(picture.format);
    // Any pool other than D3DPOOL_DEFAULT, or dynamic usage, gives a texture that can be locked
    // and filled directly.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    IDirect3DTexture8* filled = nullptr;
    if (d3d::Device* ours = lockable ? DeviceTakingLevels(device, picture) : nullptr) {
        // The decoded levels become the texture's: no zeroed levels to copy into.
        std::vector<std::vector<BYTE>*> contents;
        // Pointers to the level buffers let CreateTextureFrom take their memory without copying
        // it.
        for (PictureLevel& level : picture.levels)
            contents.push_back(&level.bits);
        return ours->CreateTextureFrom(picture.width, picture.height, levels, usage, format, pool, contents,
                                       texture);
    }
    // An unlockable request first gets a system-memory texture with no usage flags, filled here
    // and copied over below.
    HRESULT hr = device->CreateTexture(picture.width, picture.height, levels, lockable ? usage : 0, format,
                                       lockable ? pool : D3DPOOL_SYSTEMMEM, &filled);
    if (FAILED(hr))
        return hr;
    hr = FillTexture(filled, picture);
    if (FAILED(hr)) {
        filled->Release();
        return hr;
    }
    if (lockable) {
        *texture = filled;
        return D3D_OK;
    }
    // Video-memory textures cannot be locked: fill a copy and send it over.
    IDirect3DTexture8* target = nullptr;
    hr = device->CreateTexture(picture.width, picture.height, levels, usage, format, pool, &target);
    if (SUCCEEDED(hr)) {
        hr = device->UpdateTexture(filled, target);
        if (FAILED(hr)) {
            target->Release();
            target = nullptr;
        }
    }
    // The caller receives target, which is null if creating it or UpdateTexture failed, together
    // with that result.
    filled->Release();
    *texture = target;
    return hr;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo)
{
    if (!srcData || srcDataSize == 0 || !srcInfo)
        return D3DERR_INVALIDCALL;
    DecodedPicture picture;
    if (!DecodePicture(srcData, srcDataSize, picture))
        return D3DXERR_INVALIDDATA;
    FillInfo(picture, *srcInfo);
    return D3D_OK;
}

HRESULT D3DXGetImageInfoFromFileA(const char* srcFile, D3DXIMAGE_INFO* srcInfo)
{
    std::vector<BYTE> bytes;
    if (!srcFile || !srcInfo || !ReadWholeFile(srcFile, bytes))
        return D3DERR_INVALIDCALL;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), srcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* /*palette*/,
                                            IDirect3DTexture8** texture)
{
    // Clearing the output first means every failure below leaves it null.
    if (texture)
        *texture = nullptr;
    if (!device || !srcData || srcDataSize == 0 || !texture || !ValidFilter(filter) || !ValidFilter(mipFilter))
        return D3DERR_INVALIDCALL;

    DecodedPicture picture;
    if (!DecodePicture(srcData, srcDataSize, picture))
        return D3DXERR_INVALIDDATA;
    if (srcInfo)
        FillInfo(picture, *srcInfo);

    // Applied before scaling and mip generation, so those steps see the keyed texels already
    // transparent.
    if (colorKey != 0 && !ApplyColorKey(picture, colorKey))
        return D3DXERR_INVALIDDATA;

    // Size: the picture's own unless asked otherwise, then fitted to the caps.
    D3DCAPS8 caps{};
    if (FAILED(device->GetDeviceCaps(&caps)))
        return D3DERR_INVALIDCALL;
    UINT w = IsDefault(width) ? picture.width : width;
    UINT h = IsDefault(height) ? picture.height : height;
    // Example: a 100x60 picture on a device with POW2 and SQUAREONLY becomes 128x64, then 128x128,
    // before the maximum-size clamps.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);
    if (caps.MaxTextureWidth)
        w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight)
        h = std::min<UINT>(h, caps.MaxTextureHeight);
    if ((w != picture.width || h != picture.height) && !ScalePicture(picture, w, h))
        return D3DXERR_INVALIDDATA;

    // Levels: the file's own first, the rest box filtered.
    const UINT full = FullMipChainLength(w, h);
    // A request above the full chain is cut to it, and a device without mip maps gets one level
    // whatever was asked.
    UINT levels = IsDefault(mipLevels) ? full : std::min(mipLevels, full);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
        levels = 1;
    // Surplus file levels are dropped; missing ones are generated.
    if (picture.levels.size() > levels)
        picture.levels.resize(levels);
    else if (picture.levels.size() < levels && !GenerateMipLevels(picture, levels))
        return D3DXERR_INVALIDDATA;

    // D3DFMT_UNKNOWN or D3DX_DEFAULT keep the decoded format; a format IsSupportedPictureFormat
    // rejects falls back to a 32-bit format chosen by FormatHasAlpha.
    D3DFORMAT target = (format == D3DFMT_UNKNOWN || static_cast<UINT>(format) == D3DX_DEFAULT)
                           ? static_cast<D3DFORMAT>(picture.format)
                           : format;
    if (!IsSupportedPictureFormat(target))
        target = FormatHasAlpha(target) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (target != static_cast<D3DFORMAT>(picture.format) && !ConvertPicture(picture, target))
        return D3DXERR_INVALIDDATA;

    HRESULT hr = CreateFilledTexture(device, picture, usage, pool, texture);
    // Only D3DERR_INVALIDCALL triggers a retry, and only once, in the 32-bit format matching the
    // current format's alpha; other failures are returned as they are.
    if (hr == D3DERR_INVALIDCALL && picture.format != D3DFMT_A8R8G8B8 &&
        picture.format != D3DFMT_X8R8G8B8) {
        // A format the device does not take: the nearest one it always does.
        const bool alpha = FormatHasAlpha(static_cast<D3DFORMAT>(picture.format));
        if (ConvertPicture(picture, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8))
            hr = CreateFilledTexture(device, picture, usage, pool, texture);
    }
    return hr;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* srcData, UINT srcDataSize,
                                          IDirect3DTexture8** texture)
{
    // Defaults: the picture's size, a full chain, no usage, the picture's format, the managed pool
    // and no colour key.
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture8** texture)
{
    if (texture)
        *texture = nullptr;
    std::vector<BYTE> bytes;
    if (!device || !srcFile || !texture || !ReadWholeFile(srcFile, bytes))
        return D3DERR_INVALIDCALL;
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width,
                                               height, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                                               srcInfo, palette, texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture)
{
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, texture);
}
