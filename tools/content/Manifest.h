// The content manifest: every file of the game's data folder, what makes it
// and how the game reads it. One entry per line:
//
//   kind  target  recipe  [key=value ...]
//
// target is "archive:item" for an item of "data.tex" or "version.tex", else
// a path in the data folder; both with '/' between folders. Kinds: picture,
// skinned (".x" and ".dsc" of a base name), model (".x"), sound, music, text
// and level (made by the level pipeline, Levels.h).
// '#' starts a comment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace content {

struct ManifestEntry {
    std::string kind;
    std::string archive; // empty: a file on disk
    std::string path;
    std::string recipe;
    std::map<std::string, std::string> options;
    int line = 0;

    std::string Option(const std::string& key, const std::string& fallback = "") const;
    float FloatOption(const std::string& key, float fallback) const;
    int IntOption(const std::string& key, int fallback) const;
    // "WxH" of the option `size`; false when absent or malformed.
    bool Size(int& width, int& height) const;
    // The name as the game passes it: archive items as in the archive, files
    // on disk with '\' between folders.
    std::string GameName() const;
    std::string Extension() const; // lower case, with the dot
};

// False with a message naming the line on a malformed manifest.
bool ReadManifest(const std::string& file, std::vector<ManifestEntry>& entries, std::string& error);

} // namespace content
