// The vertex and triangle records of the two mesh layouts, as they sit in a
// vertex or index buffer.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

// Position, normal, one coordinate pair (FVF XYZ | NORMAL | TEX1).
struct CModelVertex {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u = 0.0f;
    float v = 0.0f;
};

// Position, normal, packed ARGB colour, three coordinate pairs
// (FVF XYZ | NORMAL | DIFFUSE | TEX3). Only the first two pairs are stored in files.
struct CLevelVertex {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3;

    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DCOLOR colour = 0;
    D3DXVECTOR2 uv0;
    D3DXVECTOR2 uv1;
    D3DXVECTOR2 uv2;
};

// Three vertex indices.
struct CTriangle {
    WORD index[3] = {0, 0, 0};
};

static_assert(sizeof(CModelVertex) == 32);
static_assert(sizeof(CLevelVertex) == 52);
static_assert(sizeof(CTriangle) == 6);
static_assert(CModelVertex::FVF == 0x112 && CLevelVertex::FVF == 0x352);
