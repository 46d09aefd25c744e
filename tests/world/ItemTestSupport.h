// Values shared by the item tests.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

inline const D3DXVECTOR3 kAt(64.0f, 8.0f, 128.0f);  // where the tests place an item
inline const D3DXCOLOR kWhite(1.0f, 1.0f, 1.0f, 1.0f);
