/*
 * Small Direct3D helpers that share no state. The file loaders first resolve a media path through
 * FindPath and only then call D3DX. SetTextureColorKey converts the 0xAARRGGBB key into the
 * texture's own texel format and clears matching texels of level 0. The trackball maps a
 * client-area point onto a sphere-and-hyperbola surface and returns the rotation that carries that
 * point to the one straight ahead.
 */
#include "framework/D3DUtilOther.h"

#include "framework/UtilFunctions.h"
#include "platform/d3dx8/d3dx8shader.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window.h"

#include <cmath>
#include <cstring>

void InitLight(D3DLIGHT8& light, D3DLIGHTTYPE type, FLOAT x, FLOAT y, FLOAT z)
{
    std::memset(&light, 0, sizeof(light));
    light.Type = type;
    light.Diffuse.r = 1.0f;
    light.Diffuse.g = 1.0f;
    light.Diffuse.b = 1.0f;
    const D3DXVECTOR3 position(x, y, z);
    light.Position = position;
    D3DXVECTOR3 direction;
    // The light's direction is its position normalised, so it points from the origin toward (x, y,
    // z).
    D3DXVec3Normalize(&direction, &position);
    light.Direction = direction;
    light.Range = 1000.0f;
}

namespace {

// The path the finder settles on, or its failure when it formed none.
HRESULT FindPath(const char* fileName, char (&path)[MAX_PATH])
{
    // The path is cleared first, so that an empty path afterwards means the finder formed none.
    // Any formed path counts as success even if the finder reported a failure, and the load then
    // decides.
    path[0] = '\0';
    const HRESULT hr = FindMediaFile(path, fileName, sizeof(path));
    if (path[0] == '\0')
        return FAILED(hr) ? hr : E_FAIL;
    return S_OK;
}

}  // namespace

HRESULT CreateTextureFromMediaFile(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture,
                                   D3DFORMAT format)
{
    char path[MAX_PATH];
    const HRESULT found = FindPath(fileName, path);
    if (FAILED(found))
        return found;
    const DWORD filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
    // D3DX_DEFAULT width, height and mip count are taken from the file. Triangle filtering with
    // mirroring is used both when scaling and when building mips. The texture goes in the managed
    // pool, and colour key 0 means no keying.
    return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                        D3DPOOL_MANAGED, filter, filter, 0, nullptr, nullptr, texture);
}

HRESULT SetTextureColorKey(IDirect3DTexture8* texture, DWORD colorKey)
{
    if (!texture)
        return E_INVALIDARG;
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    const DWORD red = (colorKey >> 16) & 0xFF;
    const DWORD green = (colorKey >> 8) & 0xFF;
    const DWORD blue = colorKey & 0xFF;
    DWORD key = 0;
    DWORD bytesPerTexel = 2;
    switch (desc.Format) {
    case D3DFMT_A4R4G4B4:
        // Each 8-bit component keeps its top 4 bits, and alpha is forced opaque, so key alpha is
        // ignored. For example, 0x00FF8040 becomes 0xFF84. In A1R5G5B5 the same key keeps 5 bits
        // each and becomes 0x8000 + 0x7C00 + 0x200 + 0x08 = 0xFE08.
        key = 0xF000 + ((red >> 4) << 8) + ((green >> 4) << 4) + (blue >> 4);
        break;
    case D3DFMT_A1R5G5B5:
        key = 0x8000 + ((red >> 3) << 10) + ((green >> 3) << 5) + (blue >> 3);
        break;
    case D3DFMT_A8R8G8B8:
        // Only the 32-bit format compares the key's alpha as well.
        key = colorKey;
        bytesPerTexel = 4;
        break;
    default:
        return E_FAIL;
    }

    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return E_FAIL;
    // The walk below reads Width texels from every row, so a row shorter than that is refused
    // before any texel is touched.
    if (!locked.pBits || locked.Pitch < 0 || static_cast<UINT>(locked.Pitch) < desc.Width * bytesPerTexel) {
        texture->UnlockRect(0);
        return E_FAIL;
    }
    for (UINT y = 0; y < desc.Height; ++y) {
        BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) {
            BYTE* texel = row + static_cast<size_t>(x) * bytesPerTexel;
            if (bytesPerTexel == 2) {
                WORD value;
                // Texels are read and cleared through memcpy and memset, so no alignment of the
                // locked bits is assumed.
                std::memcpy(&value, texel, 2);
                if (value == key)
                    std::memset(texel, 0, 2);
            } else {
                DWORD value;
                std::memcpy(&value, texel, 4);
                if (value == key)
                    std::memset(texel, 0, 4);
            }
        }
    }
    texture->UnlockRect(0);
    return S_OK;
}

HRESULT CreateVertexShaderFromFile(IDirect3DDevice8* device, const char* fileName, const DWORD* declaration,
                                   DWORD* shaderHandle)
{
    if (!device)
        return E_INVALIDARG;
    char path[MAX_PATH];
    const HRESULT found = FindPath(fileName, path);
    if (FAILED(found))
        return found;
    LPD3DXBUFFER code = nullptr;
    HRESULT hr = D3DXAssembleShaderFromFileA(path, 0, nullptr, &code, nullptr);
    if (FAILED(hr))
        return hr;
    // The assembled token buffer is released whether shader creation succeeded or not, and the
    // device's result is returned as is.
    hr = device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), shaderHandle, 0);
    code->Release();
    return hr;
}

D3DXMATRIX GetCubeMapViewMatrix(DWORD face)
{
    static const struct {
        D3DXVECTOR3 lookAt;
        D3DXVECTOR3 up;
    } faces[6] = {
        {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
        {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
    };
    D3DXMATRIX view;
    if (face >= 6) {
        D3DXMatrixIdentity(&view);
        return view;
    }
    const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
    // The +Y and -Y faces use a z-axis up vector, because the usual +Y up would be parallel to
    // their look direction.
    D3DXMatrixLookAtLH(&view, &eye, &faces[face].lookAt, &faces[face].up);
    return view;
}

D3DXQUATERNION GetRotationFromClientPoint(const POINT& cursor, const RECT& client, FLOAT radius)
{
    const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    if (width <= 0 || height <= 0 || !(radius > 0.0f))
        return identity;
    // Client pixels map to -1 at the left or top edge, 1 at the right or bottom edge, and 0 at the
    // centre. y grows downward.
    const FLOAT sx = 2.0f * static_cast<FLOAT>(cursor.x) / static_cast<FLOAT>(width) - 1.0f;
    const FLOAT sy = 2.0f * static_cast<FLOAT>(cursor.y) / static_cast<FLOAT>(height) - 1.0f;
    // The centre maps straight ahead, where the cross product below would be zero, so it returns
    // the identity at once.
    if (sx == 0.0f && sy == 0.0f)
        return identity;

    const FLOAT d = std::sqrt(sx * sx + sy * sy);
    FLOAT sz;
    // Points closer than radius/√2 lie on the sphere and the rest on the hyperbolic sheet. Both
    // give radius/√2 at the boundary, so the surface has no step there.
    if (d < radius * 0.7071067811865476)
        sz = std::sqrt(radius * radius - d * d);  // on the sphere
    else
        sz = radius * radius / (2.0f * d);  // on the hyperbolic sheet

    const D3DXVECTOR3 p1(sx, sy, sz);
    const D3DXVECTOR3 p2(0.0f, 0.0f, radius);
    D3DXVECTOR3 axis, difference;
    // The rotation turns p1 toward p2 about their cross product by twice asin(|p2 - p1| / 2r). For
    // example, with r = 1 and sx = 0.5, sy = 0: sz = 0.866, |p2 - p1| = 0.518, t = 0.259, giving
    // 15° and a 30° rotation.
    D3DXVec3Cross(&axis, &p1, &p2);
    D3DXVec3Subtract(&difference, &p2, &p1);
    FLOAT t = D3DXVec3Length(&difference) / (2.0f * radius);
    // Sheet points far from the centre can push t past 1, which asin cannot take, hence the clamp.
    if (t > 1.0f)
        t = 1.0f;
    if (t < -1.0f)
        t = -1.0f;
    D3DXQUATERNION rotation;
    D3DXQuaternionRotationAxis(&rotation, &axis, 2.0f * std::asin(t));
    return rotation;
}

D3DXQUATERNION GetRotationFromCursor(HWND window, FLOAT radius)
{
    POINT cursor{};
    RECT client{};
    // Any failing Win32 call yields the identity. The cursor is converted to client coordinates
    // before mapping.
    if (!GetCursorPos(&cursor) || !ScreenToClient(window, &cursor) || !GetClientRect(window, &client))
        return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return GetRotationFromClientPoint(cursor, client, radius);
}
