// More Direct3D helpers: a light record in one call, textures and vertex
// shaders loaded from media files, a colour key applied to a texture's top
// level, cube-map face views and a trackball rotation from the cursor.
//
// - The loaders find their file with FindMediaFile into a 260-character
//   path; when the finder cannot form any path (a missing name, or one too
//   long) they return its failure without loading anything.
// - GetCubeMapViewMatrix answers the identity for a face above 5.
// - GetRotationFromCursor answers the identity when the window has no
//   client area or its cursor position cannot be had, or for a radius <= 0.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

void InitLight(D3DLIGHT8& light, D3DLIGHTTYPE type, FLOAT x = 0.0f, FLOAT y = 0.0f, FLOAT z = 0.0f);

HRESULT CreateTextureFromMediaFile(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture,
                                   D3DFORMAT format = D3DFMT_UNKNOWN);

// Every top-level texel equal to the key (0xAARRGGBB, in the texture's
// format) becomes 0. Formats A8R8G8B8, A1R5G5B5 and A4R4G4B4 only; E_FAIL
// for others and for a texture that does not lock.
HRESULT SetTextureColorKey(IDirect3DTexture8* texture, DWORD colorKey);

HRESULT CreateVertexShaderFromFile(IDirect3DDevice8* device, const char* fileName, const DWORD* declaration,
                                   DWORD* shaderHandle);

// Look-at view from the origin through cube face `face` (+X, -X, +Y, -Y, +Z, -Z).
D3DXMATRIX GetCubeMapViewMatrix(DWORD face);

// The rotation of a virtual trackball of `radius` under the cursor.
D3DXQUATERNION GetRotationFromCursor(HWND window, FLOAT radius = 1.0f);
// The same for a cursor point and client rectangle already in hand.
D3DXQUATERNION GetRotationFromClientPoint(const POINT& cursor, const RECT& client, FLOAT radius);
