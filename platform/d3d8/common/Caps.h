// The capabilities both devices report: a GL 2.1 fixed-function HAL with
// hardware transform and lighting, no pure device, no programmable shaders.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d {

D3DCAPS8 DefaultHalCaps(UINT adapter);

// Format families the devices accept.
bool IsDepthStencilFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
bool IsTextureFormat(D3DFORMAT format);

} // namespace d3d
