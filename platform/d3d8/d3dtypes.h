// Direct3D 8 value types shared by the device interface and the D3DX math.
#pragma once

#include "platform/win32/base.h"

struct D3DVECTOR {
    float x;
    float y;
    float z;
};

// Row-major; row vectors (v * M).
struct D3DMATRIX {
    // The same 16 floats can be read by name, where _RC is row R and column C, or as
    // m[row][column].
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

// 0xAARRGGBB
using D3DCOLOR = DWORD;

// Each component is masked to 8 bits before shifting, so an out-of-range value such as 0x1FF
// cannot spill into the next channel.
#define D3DCOLOR_ARGB(a, r, g, b)                                                                  \
    (static_cast<D3DCOLOR>(((static_cast<DWORD>(a) & 0xff) << 24) | ((static_cast<DWORD>(r) & 0xff) << 16) | \
                           ((static_cast<DWORD>(g) & 0xff) << 8) | (static_cast<DWORD>(b) & 0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)
// Values from 0 to 1 scale to 0..255 by truncation, so 0.5 gives 127.
#define D3DCOLOR_COLORVALUE(r, g, b, a) \
    D3DCOLOR_RGBA(static_cast<DWORD>((r) * 255.f), static_cast<DWORD>((g) * 255.f), static_cast<DWORD>((b) * 255.f), static_cast<DWORD>((a) * 255.f))

struct D3DCOLORVALUE {
    float r;
    float g;
    float b;
    float a;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

// These pin the layouts: 16 floats for a matrix, and four colours of four floats plus Power for a
// material (4 * 16 + 4 = 68 bytes).
static_assert(sizeof(D3DMATRIX) == 64);
static_assert(sizeof(D3DMATERIAL8) == 68);
