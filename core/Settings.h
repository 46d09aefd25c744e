// Settings taken from the environment once, at first use. Values are never logged.
//   TORVIK_ARCHIVE_PASSWORD  password of the game's zip archives (default: the game's own)
//   TORVIK_MAPS_DIR          folder the level converter reads maps from
#pragma once

#include <string>

const char* ArchivePassword();
const std::string& MapsDir();
