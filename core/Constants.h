// Named constants shared by the whole program: zero vectors, the extents that
// start bound accumulations, unit axes, the unreachable path cost, two colours,
// the one-cell steps of the four maze directions, cos 45 degrees and the
// half-extents of the corridor search boxes. Every distance derives from the
// 64-unit maze cell.
//
// The constants have internal linkage: each translation unit holds its own
// copies, initialised in declaration order before main runs, all with the same
// values.
#pragma once

#include <cmath>

#include "core/PathCost.h"
#include "platform/d3dx8/d3dx8math.h"

constexpr float g_fCellSize = 64.0f;

// The float pi and 2 pi used for every angle conversion.
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;

static const D3DXVECTOR3 g_vZero(0.0f, 0.0f, 0.0f);
static const D3DXVECTOR4 g_vZeroW1(0.0f, 0.0f, 0.0f, 1.0f);
// Start of a running maximum / minimum: 3.4e37, deliberately not the largest float.
static const D3DXVECTOR3 g_vMinExtreme(-3.4e37f, -3.4e37f, -3.4e37f);
static const D3DXVECTOR3 g_vMaxExtreme(3.4e37f, 3.4e37f, 3.4e37f);
static const D3DXVECTOR3 g_vAxisX(1.0f, 0.0f, 0.0f);  // heading 90
static const D3DXVECTOR3 g_vAxisY(0.0f, 1.0f, 0.0f);
static const D3DXVECTOR3 g_vAxisZ(0.0f, 0.0f, 1.0f);  // heading 0
// Computed after the axes it is made of.
static const D3DXVECTOR3 g_vOne = (g_vAxisX + g_vAxisY) + g_vAxisZ;
static const CPathCost g_costUnreachable = {kUnreachableHops, 3.4e38f};

static const D3DXCOLOR g_colPaleBlue(static_cast<DWORD>(0xFF8080FF));
static const D3DXCOLOR g_colRed(static_cast<DWORD>(0xFFFF0000));

// One cell in maze direction 0..3: +Z, +X, -Z, -X.
static const D3DXVECTOR3 g_vCellSteps[4] = {
    D3DXVECTOR3(0.0f, 0.0f, g_fCellSize),
    D3DXVECTOR3(g_fCellSize, 0.0f, 0.0f),
    D3DXVECTOR3(0.0f, 0.0f, -g_fCellSize),
    D3DXVECTOR3(-g_fCellSize, 0.0f, 0.0f),
};

// cos of the float pi/4, taken in double and rounded once.
static const float g_fCos45 = static_cast<float>(std::cos(static_cast<double>(kPi / 4.0f)));
// Half-extents of the waypoint search boxes, long in x and long in z.
static const D3DXVECTOR3 g_vCorridorX(g_fCellSize * 20.0f, g_fCellSize * 4.0f, g_fCellSize / 2.0f);
static const D3DXVECTOR3 g_vCorridorZ(g_fCellSize / 2.0f, g_fCellSize * 4.0f, g_fCellSize * 20.0f);
static const float g_fHalfCell = g_fCellSize / 2.0f;
