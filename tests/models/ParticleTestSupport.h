// Values shared by the particle effect tests.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

inline const D3DXVECTOR3 kOrigin(0.0f, 0.0f, 0.0f);
inline const D3DXCOLOR kWhiteColour(1.0f, 1.0f, 1.0f, 1.0f);
