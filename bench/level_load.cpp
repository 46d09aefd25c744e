// Loading a level file (a 82 x 82 cell maze: over 20,000 mesh vertices, one
// brush per cell, its BSP tree, items, waypoints with their path table)
// against reading the same file and parsing as many numbers with
// std::from_chars alone. The ratio load / parse is printed at the end.
#include "core/MemoryTextStream.h"
#include "tests/support/LevelFixture.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/LevelFile.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An 82-cell side gives posts at rows and columns 0, 2, ..., 80, 41 per row; the waypoints form a
// 10 x 10 grid.
constexpr int kSide = 82;
constexpr int kWaypointSide = 10;
constexpr int kItems = 100;

// Set by WriteLevelFile and read by both benchmarks; g_numbers sizes the parse anchor's output.
std::string g_path;
size_t g_numbers = 0;

// Posts on even rows and columns, floor everywhere else.
std::vector<std::string> MakeMaze()
{
    std::vector<std::string> rows(kSide, std::string(kSide, '.'));
    for (int r = 0; r < kSide; r += 2)
        for (int c = 0; c < kSide; c += 2)
            rows[r][c] = '#';
    return rows;
}

// Writes the level file; false when it is not what the benchmark needs.
bool WriteLevelFile()
{
    const std::vector<std::string> rows = MakeMaze();
    CLevel level;
    level_fixture::BuildMaze(level, rows);
    std::istringstream mesh(level_fixture::MazeMeshText(rows));
    mesh >> static_cast<CMeshModel&>(level);
    for (int i = 0; i < kItems; ++i)
        level.CreateItem(level_fixture::CellPoint(1 + i % (kSide - 2), 1 + 2 * (i / (kSide - 2)), 8), kItemApple);
    level.m_waypointCount = kWaypointSide * kWaypointSide;
    level.m_pWaypoints = new Waypoint[static_cast<size_t>(level.m_waypointCount)];
    for (int i = 0; i < level.m_waypointCount; ++i)
        level.m_pWaypoints[i].position =
            level_fixture::CellPoint(1 + 2 * (i % kWaypointSide), 1 + 2 * (i / kWaypointSide), 0);
    level.AllocPathMatrix();
    // AllocPathMatrix sets m_pathCellCount; entries are deterministic, entry 100 being {26, 37.0}.
    for (int i = 0; i < level.m_pathCellCount; ++i)
        level.m_pPathTable[i] = CPathCost{i % 37, static_cast<float>(i) * 0.37f};

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_level_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    g_path = (dir / "maze.s3d").string();
    std::ostringstream text;
    CLevel::Write(text, level);  // in memory: the writers end many lines with std::endl
    std::ofstream out(g_path, std::ios::binary);
    out << text.str();
    out.close();
    // Any failed stream or a mesh under 20,000 vertices makes the file unfit for the comparison.
    if (!text || !out || level.GetVertexCount() < 20000)
        return false;

    CLevel check;
    // Loading back through the same Load the benchmark times, with counts compared, checks the
    // file reads as written.
    if (!check.Load(g_path.c_str(), 0) || check.GetVertexCount() != level.GetVertexCount() ||
        check.m_brushCount != level.m_brushCount || check.m_pathCellCount != level.m_pathCellCount)
        return false;
    std::istringstream words(text.str());
    // Every whitespace-separated word is counted as one number, so the anchor parses exactly as
    // many values as the file holds words.
    for (std::string word; words >> word;)
        ++g_numbers;
    std::printf("level file: %zu bytes, %zu numbers, %lu vertices, %d brushes, %d nodes, %d waypoints\n",
                text.str().size(),
                g_numbers, static_cast<unsigned long>(check.GetVertexCount()), check.m_brushCount, check.m_nodeCount,
                check.m_waypointCount);
    return true;
}

void BM_LoadLevelFile(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh CLevel each iteration, so every load starts empty and its teardown is timed as
        // well.
        CLevel level;
        const bool ok = level.Load(g_path.c_str(), 0);
        benchmark::DoNotOptimize(ok);
    }
}

// The anchor: the file read whole, then every number parsed as a float.
void BM_ReadAndParseNumbers(benchmark::State& state)
{
    std::vector<float> values(g_numbers);
    for (auto _ : state) {
        std::string text;
        ReadWholeTextFile(g_path, text, kMaxLevelFileBytes);
        const char* p = text.data();
        const char* end = p + text.size();
        size_t n = 0;
        // Stops after g_numbers values, so the vector is never written past its end.
        while (p != end && n < values.size()) {
            while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
                ++p;
            if (p == end)
                break;
            const std::from_chars_result r = std::from_chars(p, end, values[n++]);
            // On a parse failure one character is skipped, so the loop always advances; the failed
            // slot still counts.
            p = r.ec == std::errc() ? r.ptr : p + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
}

BENCHMARK(BM_LoadLevelFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndParseNumbers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    bench::RecordingBenchDevice device;
    if (!device.device)
        return 1;
    // The recording device is made global before the file is written and loaded, and cleared after
    // the run.
    g_pd3dDevice = device.device;
    if (!WriteLevelFile()) {
        std::fprintf(stderr, "the level file could not be made or read back\n");
        return 1;
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.BestRealTime("BM_LoadLevelFile");
    const double parse = reporter.BestRealTime("BM_ReadAndParseNumbers");
    // Judges the best real times of the two benchmarks against the goal kUnder 2.
    bench::PrintVerdict("level load / from_chars parse of as many numbers", load, parse, {bench::Goal::kUnder, 2});
    std::filesystem::remove_all(std::filesystem::path(g_path).parent_path());
    g_pd3dDevice = nullptr;
    return 0;
}
