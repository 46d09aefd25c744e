// The level start from a level file: the bytes are read as a level, and a
// level that reads goes through the navigation build and the pellets within
// the level start's budgets (LevelStartFuzz.h). A refused file must say why.
//
// Seeds (fuzz/seeds/level_start): a small converted maze; the same with its
// root node box widened to 1e9 and no leaf testing a brush (refused); with
// a level-mesh box of 1e6 instead (the walk runs to its budget); and with
// eight pairs of waypoints 262144 apart and no items (the pellets run to
// their budget).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "LevelStartFuzz.h"
#include "core/MemoryTextStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_pd3dDevice = fuzz::Device();
    const fuzz::Clock::time_point start = fuzz::Clock::now();
    MemoryTextStream in(std::string(reinterpret_cast<const char*>(data), size));
    CLevel level;
    if (!CLevel::Read(in, level)) {
        if (level.GetLoadError().empty())
            std::abort();
        return 0;
    }
    level.ValidateBrushTextures();
    fuzz::StartLevel(level, start);
    return 0;
}
