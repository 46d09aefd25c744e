// The looks of the levels: each brings its own wall, wall-top, floor and
// ground textures (the ground is the plane around and far below the maze
// that fills the view beside it). A look lasts kLevelsPerLook levels, a bonus
// level closing each run, then the next one follows; after the last the
// first comes again.
//
// Textures: "textures/<folder>/<file>.dds" in data.tex, 128 x 128, made by
// the picture recipe "look-<part>" with the option look=<folder> (parts:
// wall, top, floor, ground). The level pass draws them without mip levels,
// so they keep to soft shapes several texels wide: fine detail would
// shimmer into noise on faces seen edge-on.
#pragma once

#include "tools/content/Image.h"

#include <string>

namespace content {

enum class LookPart { Wall, Top, Floor, Ground };
constexpr int kLookPartCount = 4;

struct LevelLook {
    const char* folder;  // textures/<folder>/ in data.tex
    const char* title;   // what it shows, for people
};

constexpr int kLookCount = 4;
constexpr int kLevelsPerLook = 5;
extern const LevelLook kLevelLooks[kLookCount];

// Look index of a level (from 1).
inline int LookOfLevel(int level) { return ((level - 1) / kLevelsPerLook % kLookCount + kLookCount) % kLookCount; }

// "wall", "top", "floor", "ground"; the file name in the look's folder.
const char* LookPartName(LookPart part);
const char* LookPartFile(LookPart part);
// Shader name of a part of a look: "textures/<folder>/<file>".
std::string LookShader(int look, LookPart part);

// The texture of a part of a look, size x size; throws on an unknown look
// folder or part name.
Image LookTexture(const std::string& folder, const std::string& part, int size);

// The average colour of a part's texture (what a level preview paints).
Colour LookColour(int look, LookPart part);

} // namespace content
