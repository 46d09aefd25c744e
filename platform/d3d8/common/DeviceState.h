// The whole settable state of a Direct3D 8 device, with D3D8's defaults.
// Texture, stream and index pointers are identities only: the device keeps
// the bindings alive, a copy of the state does not.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <map>

namespace d3d {

constexpr DWORD kWorldMatrixCount = 256;
constexpr DWORD kClipPlaneCount = 6;

struct LightSlot {
    D3DLIGHT8 light{};
    bool enabled = false;
};

struct DeviceState {
    DWORD renderStates[D3DRS_MAX_COUNT];
    DWORD stageStates[D3DTSS_STAGE_COUNT][D3DTSS_MAX_COUNT];
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATRIX texture[D3DTSS_STAGE_COUNT];
    D3DMATRIX world[kWorldMatrixCount];
    D3DMATERIAL8 material;
    std::map<DWORD, LightSlot> lights; // by light index; absent = never set
    IDirect3DBaseTexture8* textures[D3DTSS_STAGE_COUNT];
    IDirect3DVertexBuffer8* stream;
    UINT streamStride;
    IDirect3DIndexBuffer8* indices;
    UINT baseVertexIndex;
    DWORD vertexShader; // an FVF code
    DWORD pixelShader;
    D3DVIEWPORT8 viewport;
    float clipPlanes[kClipPlaneCount][4];

    // D3D8's state after device creation or Reset, the viewport covering a
    // back buffer of width x height.
    static void SetDefaults(DeviceState& state, UINT width, UINT height);

    // The matrix of a transform state type, null when the type is not one.
    D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE type);
    const D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE type) const;
};

// Float render states (fog start, point size ...) are stored as their bits.
inline DWORD FloatToDword(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}
inline float DwordToFloat(DWORD d)
{
    float f;
    std::memcpy(&f, &d, sizeof f);
    return f;
}

// Identity matrix.
D3DMATRIX IdentityMatrix();

} // namespace d3d
