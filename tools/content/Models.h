// The game's models: the animated characters (the player on foot and on
// its three vehicles, the eight monster kinds) and the static item models.
// Sizes are in game units: a maze cell is 64 wide, the characters stand
// about 40 high and keep their footprint well inside half a cell.
#pragma once

#include "tools/content/Skinned.h"

#include <string>
#include <vector>

namespace content {

// Recipes of the manifest's "skinned" entries; throws on an unknown one.
SkinnedModel MakeCharacter(const std::string& recipe);
// Recipes of the manifest's "model" entries; throws on an unknown one.
Mesh MakeItemModel(const std::string& recipe);

// Animation names of the two kinds of characters, in state order.
const std::vector<std::string>& PlayerAnimations();
const std::vector<std::string>& MonsterAnimations();

// Texture names the models use, as the game looks them up in "data.tex".
extern const char* const kSkinTexture; // soft mottled detail for skins
extern const char* const kFeetTexture; // the player's feet (the shoes replace it)
extern const char* const kStoneTexture;
extern const char* const kMetalTexture;
extern const char* const kWoodTexture;

} // namespace content
