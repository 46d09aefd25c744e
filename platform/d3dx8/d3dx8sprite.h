// ID3DXSprite: textured 2D quads in screen pixels, drawn through the device
// as pre-transformed (XYZRHW) vertices.
//
// - Draw places the source rectangle (null = the whole texture) with its
//   top-left corner at the origin, scales it, rotates it (radians, D3DX's
//   Z rotation: clockwise on screen) about the rotation centre given in
//   scaled space, then translates it. Texels map onto pixels exactly at
//   scale 1. A source rectangle larger than the texture repeats it.
// - The colour modulates the texture (white leaves it as it is); drawing
//   blends with the source alpha, without depth test, lighting or fog.
// - Begin sets the sprite's device states and End restores the earlier
//   ones; a Draw outside Begin/End sets and restores them around itself.
//   Only states that differ from the sprite's are set, and only those are
//   put back.
// - A null texture draws nothing and answers D3DERR_INVALIDCALL.
// - The sprite holds a reference to its device and no device resources, so
//   OnLostDevice/OnResetDevice only end an open Begin.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT Begin() = 0;
    virtual HRESULT Draw(IDirect3DTexture8* srcTexture, const RECT* srcRect, const D3DXVECTOR2* scaling,
                         const D3DXVECTOR2* rotationCenter, float rotation, const D3DXVECTOR2* translation,
                         D3DCOLOR color) = 0;
    // The quad's corners go through transform (row vectors; x and y used).
    virtual HRESULT DrawTransform(IDirect3DTexture8* srcTexture, const RECT* srcRect, const D3DXMATRIX* transform,
                                  D3DCOLOR color) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

using LPD3DXSPRITE = ID3DXSprite*;

HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite);
