// Box sweeps through the level's BSP tree against the same sweeps tested on
// every brush of the level, on a random 90 x 90 cell maze (8100 brushes: a
// wall block or a floor slab per cell). The answers of both are compared
// first; the ratio brute force / BSP is printed at the end.
#include "core/Random.h"
#include "core/SurfaceFlags.h"
#include "tests/support/LevelFixture.h"
#include "world/Level.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 90;
constexpr int kSweeps = 2000;
constexpr float kExtent = 16.0f;

struct Sweep {
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
};

CLevel* g_level = nullptr;
std::vector<Sweep> g_sweeps;

// A grid maze: walls on even rows and columns, most of the others opened.
std::vector<std::string> MakeMaze()
{
    RandomReset(12345);
    std::vector<std::string> rows(kSide, std::string(kSide, '.'));
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const bool border = r == 0 || c == 0 || r == kSide - 1 || c == kSide - 1;
            const bool post = r % 2 == 0 && c % 2 == 0;
            const bool edge = r % 2 == 0 || c % 2 == 0;
            if (border || post || (edge && RandomNext() % 3 != 0))
                rows[r][c] = '#';
        }
    }
    return rows;
}

float Unit() { return static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax); }

void MakeSweeps()
{
    for (int i = 0; i < kSweeps; ++i) {
        const int c = 1 + 2 * (RandomNext() % (kSide / 2 - 1));
        const int r = 1 + 2 * (RandomNext() % (kSide / 2 - 1));
        const D3DXVECTOR3 start = level_fixture::CellPoint(c, r, 16.0f + 40.0f * Unit());
        const D3DXVECTOR3 step((Unit() - 0.5f) * 192.0f, (Unit() - 0.5f) * 16.0f, (Unit() - 0.5f) * 192.0f);
        g_sweeps.push_back({start, start + step});
    }
}

bool BruteForceHit(const CLevel& level, const Sweep& s)
{
    bool hit = false;
    for (int i = 0; i < level.m_brushCount; ++i) {
        const CBrush& brush = level.m_pBrushes[i];
        if (FlagMatches(brush.flags, kMaskBody) && brush.SweepHits(s.start, s.end, kExtent))
            hit = true;
    }
    return hit;
}

DWORD BruteForceClip(const CLevel& level, const Sweep& s)
{
    D3DXVECTOR3 end = s.end;
    DWORD hit = 0;
    for (int i = 0; i < level.m_brushCount; ++i) {
        const CBrush& brush = level.m_pBrushes[i];
        if (!FlagMatches(brush.flags, kMaskBody))
            continue;
        const DWORD flags = brush.Sweep(s.start, end, kExtent, 0.0f, 0.0f);
        if (flags != 0)
            hit = flags;
    }
    return hit;
}

// The same answers, or a message naming the first sweep that differs.
bool AnswersAgree()
{
    int hits = 0;
    for (size_t i = 0; i < g_sweeps.size(); ++i) {
        const Sweep& s = g_sweeps[i];
        const bool bsp = g_level->TestSweep(s.start, s.end, kExtent, kMaskBody);
        D3DXVECTOR3 end = s.end;
        const bool bspClip = g_level->TraceMove(s.start, end, kExtent, 0.0f, 0.0f, kMaskBody) != 0;
        if (bsp != BruteForceHit(*g_level, s) || bspClip != (BruteForceClip(*g_level, s) != 0) || bsp != bspClip) {
            std::fprintf(stderr, "sweep %zu: the BSP and the brute force disagree\n", i);
            return false;
        }
        hits += bsp ? 1 : 0;
    }
    std::printf("level: %d brushes, %d nodes, %d leaves; %d sweeps, %d hit\n", g_level->m_brushCount,
                g_level->m_nodeCount, g_level->m_leafCount, kSweeps, hits);
    return true;
}

void BM_BspBoxSweeps(benchmark::State& state)
{
    for (auto _ : state) {
        int hits = 0;
        for (const Sweep& s : g_sweeps)
            hits += g_level->TestSweep(s.start, s.end, kExtent, kMaskBody) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_BruteForceBoxSweeps(benchmark::State& state)
{
    for (auto _ : state) {
        int hits = 0;
        for (const Sweep& s : g_sweeps)
            hits += BruteForceHit(*g_level, s) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_BspClipSweeps(benchmark::State& state)
{
    for (auto _ : state) {
        DWORD any = 0;
        for (const Sweep& s : g_sweeps) {
            D3DXVECTOR3 end = s.end;
            any |= g_level->TraceMove(s.start, end, kExtent, 0.0f, 0.0f, kMaskBody);
        }
        benchmark::DoNotOptimize(any);
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_BruteForceClipSweeps(benchmark::State& state)
{
    for (auto _ : state) {
        DWORD any = 0;
        for (const Sweep& s : g_sweeps)
            any |= BruteForceClip(*g_level, s);
        benchmark::DoNotOptimize(any);
    }
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

BENCHMARK(BM_BspBoxSweeps)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BruteForceBoxSweeps)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BspClipSweeps)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BruteForceClipSweeps)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    CLevel level;
    level_fixture::BuildMaze(level, MakeMaze());
    g_level = &level;
    MakeSweeps();
    if (level.m_brushCount < 5000 || !level.CheckBspIndices() || !AnswersAgree())
        return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double bsp = reporter.BestRealTime("BM_BspBoxSweeps");
    const double brute = reporter.BestRealTime("BM_BruteForceBoxSweeps");
    const double bspClip = reporter.BestRealTime("BM_BspClipSweeps");
    const double bruteClip = reporter.BestRealTime("BM_BruteForceClipSweeps");
    if (bsp > 0 && brute > 0)
        bench::PrintRatio("box sweeps, brute force / BSP", brute / bsp, "at least 20", brute / bsp >= 20);
    if (bspClip > 0 && bruteClip > 0)
        bench::PrintRatio("clipping box sweeps, brute force / BSP", bruteClip / bspClip, "at least 20",
                          bruteClip / bspClip >= 20);
    g_level = nullptr;
    return 0;
}
