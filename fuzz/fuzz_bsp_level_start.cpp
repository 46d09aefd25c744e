// The level start from a Quake III map: the bytes are converted in memory
// (the converter's level text), the text read as a level, and the level
// goes through the navigation build and the pellets within the level
// start's budgets (LevelStartFuzz.h). (fuzz_bsp_convert checks that the
// level reader reads what the converter writes.)
//
// Seeds (fuzz/seeds/bsp_level_start): small maze maps (lightmaps, light grid
// and visibility left out); one with every node box at -/+ 1e9 and no leaf
// testing a brush (refused), one with node boxes at -/+ 65536 and no leaf
// testing a brush.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "LevelStartFuzz.h"
#include "core/MemoryTextStream.h"
#include "tools/bspconv/BspConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_pd3dDevice = fuzz::Device();
    const fuzz::Clock::time_point start = fuzz::Clock::now();
    std::string text;
    {
        CBspConverter converter(nullptr);
        if (!converter.OpenBspMemory(data, size, "fuzz") || !converter.BuildLevelText(text))
            return 0;
    }
    MemoryTextStream in(std::move(text));
    CLevel level;
    if (!CLevel::Read(in, level))
        return 0;
    fuzz::StartLevel(level, start);
    return 0;
}
