// A second translation unit with its own copies of the constants, and an
// object initialised from one of them before main runs.
#include "core/Constants.h"

namespace {
const D3DXVECTOR3 s_oneAtStartup = g_vOne * 2.0f;
}

D3DXVECTOR3 OneFromOtherUnit() { return g_vOne; }
D3DXVECTOR3 TwiceOneAtStartupFromOtherUnit() { return s_oneAtStartup; }
