/*
 * Looks up collision flags for a source-map shader name by a linear scan of a fixed table, and
 * tests flag words against masks.
 */
#include "core/SurfaceFlags.h"

#include <cstring>

namespace {
struct ShaderFlags {
    const char* name;
    DWORD flags;
};

constexpr ShaderFlags kShaderTable[] = {
    {"collision", 0x800},
    {"danger", 0x40000},
    {"coll_joueur", 0x801},
    {"caulk", 0x100000},
    {"noshader", 0},
    {"nodrawnonsolid", 0x100000},
    {"glisse", 0x200},
    {"monster", 0x80800},
    {"coll_trans", 0x400},
};
}  // namespace

DWORD SurfaceFlagsForShader(const char* shaderName, DWORD defaultFlags)
{
    if (!shaderName)
        return defaultFlags;
    for (const ShaderFlags& row : kShaderTable) {
        if (std::strcmp(row.name, shaderName) == 0)
            return row.flags;
    }
    return defaultFlags;
}

bool HasAllFlags(const DWORD& flags, const DWORD& mask) { return (flags & mask) == mask; }

bool FlagMatches(const DWORD& flags, const DWORD& mask)
{
    // E.g. 0x200 matches mask 0x40000, while 0x40000 matches only masks whose bits it holds; flags
    // 0 match only mask 0.
    if (flags > 0 && flags <= kSurfaceMaterialLimit)
        return true;
    return HasAllFlags(flags, mask);
}
