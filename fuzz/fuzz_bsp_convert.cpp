// Converts arbitrary bytes as a map into a level in a scratch folder: the
// converter must refuse them cleanly or write a level that the game loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "tools/bspconv/BspConverter.h"
#include "world/Level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string levels = (fuzz::Scratch() / "levels").string() + "/";
    static const std::string path = levels + "fuzz/fuzz.s3d";
    g_pd3dDevice = fuzz::Device();
    std::error_code ec;
    std::filesystem::remove_all(levels, ec);

    CBspConverter converter(nullptr);
    if (!converter.OpenBspMemory(data, size, "fuzz"))
        return 0;
    if (!converter.Convert(levels.c_str(), path.c_str())) {
        if (std::filesystem::exists(path))
            std::abort();  // a refused map writes nothing
        return 0;
    }
    CLevel level;
    if (!level.Load(path.c_str(), 0))
        std::abort();  // what the converter writes, the game reads
    return 0;
}
