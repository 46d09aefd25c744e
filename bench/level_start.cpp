// The level start of levels 1, 30 and 60 of the build's data folder, as the
// game does it in CMyD3DApplication::LoadLevel: the game session's
// StartLevel(true) on the game's own application (its textures, item models,
// player and monster models loaded by the game's set-up), which reads the
// level file and its texture list, unpacks and decodes every texture of the
// list out of data.tex, prepares the level (waypoint graph, path table, node
// exits, pellets), makes the item visuals, spawns the monsters and puts the
// player on the start. The music and the save of LoadLevel are left out.
// The device is the recording one: pictures are decoded and kept, nothing is
// uploaded to a rasteriser.
//
// The anchors read the same bytes and nothing more: the level file and its
// texture list read whole, then every texture item of the list looked up and
// unpacked out of data.tex by a plain reader: the zip layer's own item read
// (FindZipItem, UnzipItemToMemory), and libzip when the build has it. The
// ratio is the level start against the faster anchor, median thread CPU
// times of interleaved repetitions. Printed beside it, as the floor under
// the start: the level file's numbers parsed with std::from_chars alone.
#include "BenchSupport.h"
#include "GameAppBench.h"
#include "media/MediaGlobals.h"
#include "media/Zip.h"
#ifdef TORVIK_WITH_LIBZIP
#include "anchors/LibzipAnchor.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLevels[] = {1, 30, 60};
const bench::Goal kGoal{bench::Goal::kUnder, 2};
constexpr int kRepetitions = 5;

bench::BenchGameApp* g_game = nullptr;
std::vector<BYTE> g_buffer(1u << 20);  // as the texture manager's: every item fits

std::string LevelPath(int level)
{
    const std::string name = "tropic_" + std::to_string(level);
    return "tropic/" + name + "/" + name + ".s3d";
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The level file and its texture list read whole; the list's item names, as
// the archive names them.
bool ReadLevelAndList(int level, std::vector<std::string>& names)
{
    const std::string file = ReadWhole(LevelPath(level));
    std::istringstream list(ReadWhole(LevelPath(level) + ".tex"));
    benchmark::DoNotOptimize(file.data());
    size_t count = 0;
    if (file.empty() || !(list >> count))
        return false;
    names.clear();
    std::string name;
    for (size_t i = 0; i < count && list >> name; ++i) {
        if (name == "notex")
            continue;
        std::replace(name.begin(), name.end(), '\\', '/');
        names.push_back(name);
    }
    return true;
}

void BM_LevelStart(benchmark::State& state)
{
    if (!g_game) {
        state.SkipWithError("no game");
        return;
    }
    const int level = static_cast<int>(state.range(0));
    CMyD3DApplication& app = g_game->App();
    for (auto _ : state) {
        app.m_pGameState->m_levelsPlayed = level - 1;
        const LevelStartResult result = app.Session().StartLevel(true);
        if (!result.loaded) {
            state.SkipWithError(("level start failed: " + result.loadError).c_str());
            return;
        }
    }
    state.counters["textures"] = static_cast<double>(g_pTextureManager->Count());
}

void BM_ZipLayerRead(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (auto _ : state) {
        if (!ReadLevelAndList(level, names)) {
            state.SkipWithError("level file or list missing");
            return;
        }
        ZipHandle* zip = OpenZipFile(g_szDataArchive, g_szArchivePassword);
        if (!zip) {
            state.SkipWithError("cannot open data.tex");
            return;
        }
        for (const std::string& name : names) {
            int index = -1;
            ZipItemInfo info{};
            const DWORD length = static_cast<DWORD>(g_buffer.size());
            if (FindZipItem(zip, name.c_str(), true, &index, &info) != ZR_OK ||
                UnzipItemToMemory(zip, index, g_buffer.data(), length) != ZR_MORE ||
                UnzipItemToMemory(zip, index, g_buffer.data(), length) != ZR_OK) {
                state.SkipWithError(("cannot unpack " + name).c_str());
                CloseZip(zip);
                return;
            }
            benchmark::DoNotOptimize(g_buffer.data());
        }
        CloseZip(zip);
    }
    state.counters["items"] = static_cast<double>(names.size());
}

// Not an anchor but the floor under the level start: the level file read
// whole and every number in it parsed as a float with std::from_chars alone
// (what bench_level_load sets its level reader against).
void BM_LevelFileNumbers(benchmark::State& state)
{
    const std::string path = LevelPath(static_cast<int>(state.range(0)));
    std::vector<float> values;
    for (auto _ : state) {
        const std::string text = ReadWhole(path);
        values.clear();
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p != end) {
            while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
                ++p;
            if (p == end)
                break;
            float value = 0;
            const std::from_chars_result r = std::from_chars(p, end, value);
            values.push_back(value);
            p = r.ec == std::errc() ? r.ptr : p + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["numbers"] = static_cast<double>(values.size());
}

#ifdef TORVIK_WITH_LIBZIP
void BM_LibzipRead(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (auto _ : state) {
        if (!ReadLevelAndList(level, names) ||
            !bench::LibzipFindAll(g_szDataArchive, g_szArchivePassword, names, true, g_buffer)) {
            state.SkipWithError("libzip read failed");
            return;
        }
        benchmark::DoNotOptimize(g_buffer.data());
    }
    state.counters["items"] = static_cast<double>(names.size());
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::InitializeInterleaved(argc, argv);
#ifndef TORVIK_DATA_DIR
    bench::PrintUnjudged("level start / its bytes read", kGoal, "built without the data folder (TORVIK_CONTENT=OFF)");
    return 0;
#else
    bench::DataFolder data(TORVIK_DATA_DIR);
    if (!data.ok()) {
        bench::PrintUnjudged("level start / its bytes read", kGoal, "no data folder (build the content target)");
        return 0;
    }
    bench::RecordingBenchDevice device;
    {
        bench::BenchGameApp game(device.device);
        if (!game.Load(1))
            return 1;
        g_game = &game;
        for (const int level : kLevels) {
            for (auto* b : {benchmark::RegisterBenchmark("BM_LevelStart", BM_LevelStart),
#ifdef TORVIK_WITH_LIBZIP
                            benchmark::RegisterBenchmark("BM_LibzipRead", BM_LibzipRead),
#endif
                            benchmark::RegisterBenchmark("BM_ZipLayerRead", BM_ZipLayerRead),
                            benchmark::RegisterBenchmark("BM_LevelFileNumbers", BM_LevelFileNumbers)})
                b->Arg(level)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(kRepetitions);
        }
        bench::TimesReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_game = nullptr;

        for (const int level : kLevels) {
            const std::string arg = "/" + std::to_string(level);
            auto median = [&](const char* name) {
                return reporter.MedianTime(std::string(name) + arg + "/min_time:0.300/repeats:" +
                                               std::to_string(kRepetitions), true);
            };
            const double start = median("BM_LevelStart");
            const double zipLayer = median("BM_ZipLayerRead");
            double libzip = 0;
#ifdef TORVIK_WITH_LIBZIP
            libzip = median("BM_LibzipRead");
#endif
            const double anchor = libzip > 0 && (zipLayer <= 0 || libzip < zipLayer) ? libzip : zipLayer;
            if (start > 0 && anchor > 0)
                std::printf("level %d: start %.2f ms; its bytes read: zip layer %.2f ms, libzip %.2f ms (0: not built); "
                            "the level file's numbers parsed with from_chars alone: %.2f ms\n",
                            level, start, zipLayer, libzip, median("BM_LevelFileNumbers"));
            bench::PrintVerdict("level " + std::to_string(level) + " start / its bytes read out of data.tex (" +
                                    (anchor > 0 && anchor == libzip ? "libzip" : "zip layer") + ")",
                                start, anchor, kGoal);
        }
    }
    benchmark::Shutdown();
    return 0;
#endif
}
