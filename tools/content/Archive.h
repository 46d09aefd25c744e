// Zip archives as the game reads them: deflated items under the traditional
// PKWARE encryption with the archive password. Written in-process, so the
// password never appears on a command line.
#pragma once

#include "tools/content/PictureFiles.h"

#include <string>
#include <vector>

namespace content {

struct ArchiveItem {
    std::string name; // '/' between folders
    Bytes data;
};

// An empty or null password writes the items unencrypted.
Bytes WriteZip(const std::vector<ArchiveItem>& items, const char* password);

} // namespace content
