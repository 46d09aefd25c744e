// The OpenGL IDirect3D8: one adapter per SDL display with one HAL device,
// the display's modes in X8R8G8B8 and R5G6B5 (a fixed list when the driver
// reports no usable mode, as SDL's offscreen driver does), depth formats
// D16, D24X8 and D24S8, and devices drawing with OpenGL 2.1 into the
// window's SDL window.
#pragma once

#include "platform/d3d8/d3d8.h"

// Initialises SDL's video subsystem for the object's life.
IDirect3D8* Direct3DCreate8OpenGL();
