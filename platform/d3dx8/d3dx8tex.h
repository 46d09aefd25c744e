// D3DX texture creation from picture files and from pictures in memory.
//
// - The picture's kind comes from its bytes, never from a name (DDS, PNG,
//   JPEG, BMP, TGA). Bytes after the picture's end are ignored, so a size
//   larger than the picture is fine; truncated or hostile pictures fail with
//   D3DXERR_INVALIDDATA and create nothing.
// - Width, height and mip levels 0 or D3DX_DEFAULT take the picture's own
//   size and a full mip chain (the file's own levels first, the rest box
//   filtered). A size is changed only when asked for or when the device's
//   caps demand it (maximum size, powers of two, square).
// - Format D3DFMT_UNKNOWN (or D3DX_DEFAULT) keeps the picture's: A8R8G8B8
//   exactly when it carries alpha, X8R8G8B8 otherwise, DXT1/3/5 compressed
//   as stored, a DDS's 16-bit or 32-bit layout as stored. Another format
//   converts; one the converter cannot write becomes A8R8G8B8 (or
//   X8R8G8B8 when it has no alpha).
// - Filters are checked (a kind from D3DX_FILTER_NONE to D3DX_FILTER_BOX
//   with mirror and dither bits, or 0 / D3DX_DEFAULT) but every resize is
//   an area average or linear stretch and every mip level a box filter.
// - A colour key (0xAARRGGBB, 0 = none) turns every matching texel into
//   transparent black before anything else; the picture then has alpha.
// - The texture is made with the device's CreateTexture and filled with
//   LockRect; a D3DPOOL_DEFAULT texture is filled through a system-memory
//   copy and UpdateTexture.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8err.h"

#include <cstddef>

// Only pointers of it pass through here; palettes are never filled.
struct PALETTEENTRY;

// Filters: the low byte picks the kind, the high bits add options.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x00010000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x00020000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x00040000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x00070000;
constexpr DWORD D3DX_FILTER_DITHER = 0x00080000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_FORCE_DWORD = 0x7fffffff,
};

// What the file holds (before any conversion).
struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;                       // levels stored in the file
    D3DFORMAT Format;                     // the file's own texel format
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

HRESULT D3DXGetImageInfoFromFileA(const char* srcFile, D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo);

// Largest picture file the file loaders read; larger files cannot hold a
// picture within the decoder's limits.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{512} << 20;

// Paths are game paths ('\' separators, case-insensitive fallback).
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture8** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* srcData, UINT srcDataSize,
                                          IDirect3DTexture8** texture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);

// The ANSI names are the only ones.
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
#define D3DXGetImageInfoFromFile D3DXGetImageInfoFromFileA
