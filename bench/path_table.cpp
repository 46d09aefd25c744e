// The level's path table build against the same links closed by the
// textbook in-place Floyd-Warshall (k outermost, one table updated in place,
// a row skipped when it cannot reach k), on a grid maze whose flood fill
// gives 1024 waypoints: 32 x 32 junctions joined by a random spanning tree
// plus extra corridors, on floors of slightly different heights. The tables
// are compared bit for bit first (with the plain build too: every pair
// swept, a fresh copy of the table per pass); the ratios textbook / level
// are printed at the end: the all-pairs pass alone, and the whole build,
// whose link sweeps both share.
#include "core/Random.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/PathTableReference.h"
#include "world/Level.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kJunctions = 32;             // per side
constexpr int kSide = 2 * kJunctions + 1;  // cells per side

CLevel* g_level = nullptr;
std::vector<CPathCost> g_links;  // links and pruning done, before the all-pairs pass

int Below(int n) { return RandomNext() % n; }

// Open corridor cells between junctions (2i + 1, 2j + 1), every junction
// reached and none of them a straight cell (it would not be a waypoint).
std::vector<std::string> MakeMaze()
{
    RandomReset(2024);
    std::vector<std::string> rows(kSide, std::string(kSide, '#'));
    auto junction = [&](int i, int j) -> char& { return rows[2 * j + 1][2 * i + 1]; };
    const int di[4] = {0, 1, 0, -1};
    const int dj[4] = {1, 0, -1, 0};
    auto inside = [](int i, int j) { return i >= 0 && j >= 0 && i < kJunctions && j < kJunctions; };
    auto open = [&](int i, int j, int d) { rows[2 * j + 1 + dj[d]][2 * i + 1 + di[d]] = '.'; };
    auto isOpen = [&](int i, int j, int d) { return rows[2 * j + 1 + dj[d]][2 * i + 1 + di[d]] == '.'; };

    // Spanning tree by a random depth-first walk.
    std::vector<std::pair<int, int>> stack{{0, 0}};
    junction(0, 0) = '.';
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        int choices[4];
        int count = 0;
        for (int d = 0; d < 4; ++d) {
            if (inside(i + di[d], j + dj[d]) && junction(i + di[d], j + dj[d]) == '#')
                choices[count++] = d;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int d = choices[Below(count)];
        open(i, j, d);
        junction(i + di[d], j + dj[d]) = '.';
        stack.push_back({i + di[d], j + dj[d]});
    }
    // Loops, then a side corridor at every straight junction.
    for (int j = 0; j < kJunctions; ++j) {
        for (int i = 0; i < kJunctions; ++i) {
            for (int d = 0; d < 2; ++d) {
                if (inside(i + di[d], j + dj[d]) && Below(4) == 0)
                    open(i, j, d);
            }
        }
    }
    for (int j = 0; j < kJunctions; ++j) {
        for (int i = 0; i < kJunctions; ++i) {
            const bool ns = isOpen(i, j, 0) && isOpen(i, j, 2) && !isOpen(i, j, 1) && !isOpen(i, j, 3);
            const bool ew = isOpen(i, j, 1) && isOpen(i, j, 3) && !isOpen(i, j, 0) && !isOpen(i, j, 2);
            if (!ns && !ew)
                continue;
            const int first = ns ? 1 : 0;
            const int d = inside(i + di[first], j + dj[first]) ? first : first + 2;
            open(i, j, d);
        }
    }
    return rows;
}

// The maze's brushes, junction floors raised by 0 to 4 units.
std::vector<level_fixture::BrushBox> MakeBrushes(const std::vector<std::string>& rows)
{
    std::vector<level_fixture::BrushBox> boxes;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const float x0 = 64.0f * c;
            const float z0 = 64.0f * r;
            if (rows[r][c] == '#') {
                boxes.push_back(level_fixture::Box({x0, 0, z0}, {x0 + 64, level_fixture::kWallTop, z0 + 64}));
                continue;
            }
            const float top = (r % 2 == 1 && c % 2 == 1) ? static_cast<float>(Below(5)) : 0.0f;
            boxes.push_back(level_fixture::Box({x0, -16, z0}, {x0 + 64, top, z0 + 64}, level_fixture::kFloorMaterial,
                                               level_fixture::kFloorMaterial));
        }
    }
    return boxes;
}

// The textbook pass: hops and distance each the smaller of the cell and the
// sum through k. An unreachable cell (hops 0x0FFFFFFF, distance 3.4e38)
// sums to at least itself, so it needs no test; (b, k) unreachable leaves
// row b as it is and is skipped.
void CloseTextbook(CPathCost* t, int n)
{
    const size_t N = static_cast<size_t>(n);
    for (size_t k = 0; k < N; ++k) {
        const CPathCost* rowK = &t[k * N];
        for (size_t b = 0; b < N; ++b) {
            const CPathCost bk = t[b * N + k];
            if (bk.hops == kUnreachableHops)
                continue;
            CPathCost* rowB = &t[b * N];
            for (size_t a = 0; a < N; ++a) {
                const int hops = bk.hops + rowK[a].hops;
                const float distance = bk.distance + rowK[a].distance;
                if (hops < rowB[a].hops)
                    rowB[a].hops = hops;
                if (distance < rowB[a].distance)
                    rowB[a].distance = distance;
            }
        }
    }
}

bool TablesAgree()
{
    CLevel& level = *g_level;
    std::vector<CPathCost> plain;
    path_reference::BuildTable(level, plain);
    level.ComputePaths();
    if (!path_reference::SameTable(level.m_pPathTable, plain.data(), plain.size())) {
        std::fprintf(stderr, "the level's table and the plain table differ\n");
        return false;
    }
    path_reference::LinkTable(level, g_links);
    std::vector<CPathCost> fast = g_links;
    CloseShortestPaths(fast.data(), level.m_waypointCount);
    std::vector<CPathCost> textbook = g_links;
    CloseTextbook(textbook.data(), level.m_waypointCount);
    if (!path_reference::SameTable(fast.data(), plain.data(), plain.size()) ||
        !path_reference::SameTable(textbook.data(), plain.data(), plain.size())) {
        std::fprintf(stderr, "the all-pairs passes differ\n");
        return false;
    }
    int links = 0;
    int unreachable = 0;
    for (size_t i = 0; i < g_links.size(); ++i)
        links += g_links[i].hops == 1 ? 1 : 0;
    for (const CPathCost& c : plain)
        unreachable += c.hops == kUnreachableHops ? 1 : 0;
    std::printf("maze %d x %d cells: %d waypoints, %d links, %d unreachable cells; tables identical\n", kSide, kSide,
                level.m_waypointCount, links / 2, unreachable);
    return true;
}

void BM_LevelComputePaths(benchmark::State& state)
{
    for (auto _ : state) {
        g_level->ComputePaths();
        benchmark::DoNotOptimize(g_level->m_pPathTable);
    }
}

void BM_LevelAllPairs(benchmark::State& state)
{
    std::vector<CPathCost> table;
    for (auto _ : state) {
        table = g_links;
        CloseShortestPaths(table.data(), g_level->m_waypointCount);
        benchmark::DoNotOptimize(table.data());
    }
}

void BM_TextbookAllPairs(benchmark::State& state)
{
    std::vector<CPathCost> table;
    for (auto _ : state) {
        table = g_links;
        CloseTextbook(table.data(), g_level->m_waypointCount);
        benchmark::DoNotOptimize(table.data());
    }
}

BENCHMARK(BM_LevelComputePaths)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelAllPairs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TextbookAllPairs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    CLevel level;
    const std::vector<std::string> rows = MakeMaze();
    level_fixture::BuildLevel(level, MakeBrushes(rows));
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = new Waypoint[1];
    level.m_pWaypoints[0].position = level_fixture::CellPoint(1, 1, 10);
    level.m_waypointCount = 1;
    if (!level.BuildWaypointGraph() || level.m_waypointCount != kWaypointCapacity) {
        std::fprintf(stderr, "the fill gave %d waypoints, not %d\n", level.m_waypointCount, kWaypointCapacity);
        return 1;
    }
    g_level = &level;
    if (!TablesAgree())
        return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double build = reporter.BestRealTime("BM_LevelComputePaths");
    const double pass = reporter.BestRealTime("BM_LevelAllPairs");
    const double textbook = reporter.BestRealTime("BM_TextbookAllPairs");
    bench::PrintVerdict("all-pairs pass, textbook Floyd-Warshall / level", textbook, pass, {bench::Goal::kAtLeast, 6});
    // The build with the textbook pass in place of the level's: the link
    // sweeps are the same, so this is the level's build minus its own pass
    // plus the textbook one.
    const char* const buildWhat = "path table build, with the textbook pass / level";
    const bench::Goal buildGoal{bench::Goal::kAtLeast, 6};
    if (build > 0 && pass > 0 && textbook > 0 && build <= pass)
        bench::PrintUnjudged(buildWhat, buildGoal, "the build measured no longer than its own pass");
    else
        bench::PrintVerdict(buildWhat, pass > 0 && textbook > 0 ? build - pass + textbook : 0, build, buildGoal);
    g_level = nullptr;
    return 0;
}
