// The pictures of the game, by recipe: the front end (glyph sheet, title,
// menu strips, splash, backgrounds, cursor, frame, volume bar, window panel),
// item and particle pictures, the textures of the models and of the levels,
// the tutorial pages, the level previews and the window's icon. One tropical
// palette: sand and sandstone, sea turquoise, leaf greens, sunset orange.
#pragma once

#include "tools/content/Image.h"

#include <string>

namespace content {

struct ManifestEntry;

namespace palette {
extern const Colour kSand, kSandLight, kSandstone, kStoneDark, kLeaf, kLeafDark, kJungle, kSea, kSeaDeep, kSky,
    kSkyPale, kSun, kSunset, kCoral, kWood, kInk, kCream;
}

// The picture of a manifest entry at its size; throws on an unknown recipe.
Image MakePicture(const ManifestEntry& entry, int width, int height);

// Parts shared between generators.
Image ModelTexture(const std::string& gameName, int size); // by the name the models use
Image TutorialPicture(const std::string& recipe, int width, int height);
Image LevelPreview(int level, int width, int height);
Image WindowIcon(int width, int height);
// A rounded picture frame of sandstone around the whole picture.
void FramePicture(Image& picture, float width);

} // namespace content
