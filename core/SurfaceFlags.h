// Surface flags of collision planes. Values 1..0x7FF name a surface material
// (0x200 = sliding floor, 0x400 = see-through collision); 0x800 is plain
// collision; values above 0x800 are content bits merged into a brush's flags.
// The flags come from the shader names of the source map.
#pragma once

#include "platform/win32/base.h"

constexpr DWORD kSurfaceMaterialLimit = 0x800;  // materials are below, plain collision equal
constexpr DWORD kSurfaceCollision = 0x800;
constexpr DWORD kSurfaceSlide = 0x200;

// Flags of the first table entry whose name equals shaderName exactly
// (case-sensitive), else defaultFlags. A null name gets defaultFlags.
DWORD SurfaceFlagsForShader(const char* shaderName, DWORD defaultFlags);
// (flags & mask) == mask.
bool HasAllFlags(const DWORD& flags, const DWORD& mask);
// A material or plain collision (0 < flags <= 0x800) matches every mask;
// anything else must hold every bit of the mask.
bool FlagMatches(const DWORD& flags, const DWORD& mask);
