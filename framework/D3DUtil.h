// Direct3D helpers: filling a material, and turning a Windows cursor into the
// device's cursor.
#pragma once

#include "platform/d3d8/d3d8.h"

// Diffuse = ambient = (r, g, b, a); specular, emissive and power 0.
void InitMaterial(D3DMATERIAL8& material, FLOAT r, FLOAT g, FLOAT b, FLOAT a);

// Makes `cursor` the device cursor (A8R8G8B8, the cursor's hot spot).
// Screen-keeping and screen-inverting pixels become transparent; with
// `addWatermark` a small mark is stamped over the top-left 12 x 5 pixels.
// E_FAIL for an unreadable cursor, else the device's code.
HRESULT SetDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, BOOL addWatermark);
