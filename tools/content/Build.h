// The content build: every manifest entry made by its generator, then the
// levels (their mazes from the "levels" folder beside the manifest), files on
// disk written under the data folder, archive items and level lightmaps packed
// into "data.tex" and "version.tex" with the archive password, and a stamp
// written last.
#pragma once

#include "tools/content/Manifest.h"
#include "tools/content/PictureFiles.h"

#include <ostream>
#include <string>
#include <vector>

namespace content {

constexpr std::size_t kMaxArchivePicture = 0x100000; // the game unpacks pictures into 1 MiB

struct OutputFile {
    std::string archive; // empty: a file on disk
    std::string path;    // in the archive or the data folder, '/' between folders
    Bytes bytes;
};

// The files of one entry (none for level entries: BuildContent makes the
// levels after the other entries, see Levels.h). Throws with the reason on
// failure.
std::vector<OutputFile> MakeEntry(const ManifestEntry& entry);

struct BuildOptions {
    std::string manifest;
    std::string out;
    int threads = 4;
    // Only entries whose target contains this text; the archives are then
    // not written, their items go loose under "<out>/.loose/".
    std::string only;
};

// 0 on success; progress and errors go to `log` (never the password).
int BuildContent(const BuildOptions& options, std::ostream& log);

constexpr const char* kStampName = ".content-stamp";

} // namespace content
