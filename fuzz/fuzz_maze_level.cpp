// A level's sources as the content build reads them: the text maze (parsed,
// then built into a map when small enough to bake quickly) and the texture
// list a converted level leaves beside its file.
#include "tools/content/Levels.h"
#include "tools/mazemap/MazeMap.h"
#include "tools/mazemap/MazeText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MazeText maze;
    std::string error;
    if (ParseMazeText(text, maze, error)) {
        content::ApplyTheme(maze);
        if (maze.width * maze.Height() <= 400) {
            std::vector<std::uint8_t> bsp;
            BuildMazeMap(maze, bsp, error);
        }
    }
    content::ArchiveNamesOfList(text);
    return 0;
}
