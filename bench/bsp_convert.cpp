// Converting OpenArena's oa_bases5.bsp (Debian's openarena-081-maps) into a
// level, its texture list and lightmaps, against the floor of that work:
// reading the same map's lumps into memory and writing as many numbers as
// the level file holds with std::to_chars to a file (both in /dev/shm when
// there is one). The ratio convert / floor is printed at the end, on the
// lowest thread CPU times (system time included: both sides write a file) of
// ten short interleaved repetitions each: on a loaded machine whole seconds
// run several times slower, and short runs give both sides clean ones.
#include "tools/bspconv/BspConverter.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kMap = "oa_bases5";
std::filesystem::path g_dir;
std::size_t g_numbers = 0;

std::string MapsFolder() { return (g_dir / "maps").string() + "/"; }
std::string LevelsFolder() { return (g_dir / "levels").string() + "/"; }
std::string LevelPath() { return LevelsFolder() + kMap + "/" + kMap + ".s3d"; }

bool Convert()
{
    CBspConverter converter(nullptr);
    converter.SetMapsFolder(MapsFolder());
    return converter.OpenBsp(kMap) && converter.Convert(LevelsFolder().c_str(), LevelPath().c_str());
}

bool Prepare()
{
    // Files go to memory when the system has a memory file system: the disk's
    // write-back would swamp both sides alike.
    const std::filesystem::path root =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    g_dir = root / ("bench_bsp_convert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    const std::string command = "unzip -o -qq /usr/share/games/openarena/baseoa/pak1-maps.pk3 maps/" +
                                std::string(kMap) + ".bsp -d '" + g_dir.string() + "'";
    if (std::system(command.c_str()) != 0 || !Convert())
        return false;
    std::ifstream in(LevelPath());
    for (std::string word; in >> word;)
        ++g_numbers;
    std::printf("%s: %zu numbers in the level file\n", kMap, g_numbers);
    return g_numbers > 0;
}

void BM_ConvertMap(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Convert()) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
}

// The floor: the map read and its lumps copied out, then as many numbers
// (the map's own vertex floats) written with std::to_chars to a file.
void BM_ReadLumpsAndWriteNumbers(benchmark::State& state)
{
    const std::string map = MapsFolder() + kMap + ".bsp";
    const std::string out = (g_dir / "floor.txt").string();
    for (auto _ : state) {
        std::ifstream in(map, std::ios::binary | std::ios::ate);
        std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::vector<std::vector<char>> lumps;
        for (int i = 0; i < kBspLumpCount; ++i) {
            BspLumpEntry e;
            std::memcpy(&e, bytes.data() + 8 + 8 * i, sizeof e);
            lumps.emplace_back(bytes.begin() + e.offset, bytes.begin() + e.offset + e.length);
        }
        const std::vector<char>& vertexLump = lumps[kLumpDrawVertices];
        const std::size_t floats = vertexLump.size() / 4;
        std::string text(g_numbers * 16, '\0');
        char* p = text.data();
        char* const end = p + text.size();
        for (std::size_t n = 0; n < g_numbers; ++n) {
            float v;
            std::memcpy(&v, vertexLump.data() + 4 * (n % floats), 4);
            p = std::to_chars(p, end, v).ptr;
            *p++ = n % 11 == 10 ? '\n' : ' ';
        }
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(text.data(), p - text.data());
        benchmark::DoNotOptimize(file.good());
    }
}

constexpr int kRepetitions = 10;
BENCHMARK(BM_ConvertMap)->Unit(benchmark::kMillisecond)->MinTime(0.4)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadLumpsAndWriteNumbers)->Unit(benchmark::kMillisecond)->MinTime(0.4)->Repetitions(kRepetitions);

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    if (!Prepare()) {
        std::fprintf(stderr, "%s could not be extracted or converted (package openarena-081-maps)\n", kMap);
        return 1;
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double convert = reporter.BestCpuTime("BM_ConvertMap/min_time:0.400/repeats:10");
    const double floor = reporter.BestCpuTime("BM_ReadLumpsAndWriteNumbers/min_time:0.400/repeats:10");
    bench::PrintVerdict("map conversion / lumps read and as many numbers written", convert, floor,
                        {bench::Goal::kUnder, 3});
    std::filesystem::remove_all(g_dir);
    return 0;
}
