// Box sweeps through the level's BSP tree against the same sweeps tested on
// every brush of the level, on a random 90 x 90 cell maze (8100 brushes: a
// wall block or a floor slab per cell). The brute force passes over a brush
// whose box the sweep misses and stops at the first hit of a yes/no sweep.
// The answers of both are compared first; the ratio brute force / BSP is
// printed at the end.
#include "core/Random.h"
#include "core/SurfaceFlags.h"
#include "tests/support/LevelFixture.h"
#include "world/Level.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The brute force as one would write it to be quick: each brush's box from
// its axis-aligned planes in flat arrays, the boxes a sweep misses found 64
// at a time without branches, the brushes left swept in order, and the
// yes/no sweep stopped at the first hit. "Misses" is the brush's own test
// "both ends outside one plane", with the same arithmetic, so the answers
// are the same as sweeping every brush.
struct BrushBoxes {
    // -d of the planes -x, -y, -z and d of the planes +x, +y, +z; 3.4e38
    // where the brush has no such plane. A brush whose flags do not match
    // the body mask gets a box every sweep misses, and so do the entries
    // that fill the arrays up to a whole number of blocks.
    std::vector<float> loX, loY, loZ, hiX, hiY, hiZ;
    int count = 0;
} g_boxes;

constexpr float kNoPlane = 3.4e38f;
constexpr int kBlock = 64;  // brushes whose boxes are tested together

void MakeBrushBoxes(const CLevel& level)
{
    BrushBoxes& b = g_boxes;
    const size_t n = static_cast<size_t>(level.m_brushCount);
    const size_t padded = (n + kBlock - 1) / kBlock * kBlock;
    b.count = level.m_brushCount;
    for (std::vector<float>* v : {&b.loX, &b.loY, &b.loZ})
        v->assign(padded, -kNoPlane);
    for (std::vector<float>* v : {&b.hiX, &b.hiY, &b.hiZ})
        v->assign(padded, kNoPlane);
    for (size_t i = n; i < padded; ++i)
        b.hiX[i] = -kNoPlane;  // padding: missed by every sweep
    for (size_t i = 0; i < n; ++i) {
        const CBrush& brush = level.m_pBrushes[i];
        float* lo[3] = {&b.loX[i], &b.loY[i], &b.loZ[i]};
        float* hi[3] = {&b.hiX[i], &b.hiY[i], &b.hiZ[i]};
        if (!FlagMatches(brush.flags, kMaskBody)) {
            *hi[0] = -kNoPlane;
            continue;
        }
        for (BYTE p = 0; p < brush.planeCount; ++p) {
            const D3DXVECTOR4& q = brush.planes[p];
            const float n3[3] = {q.x, q.y, q.z};
            for (int a = 0; a < 3; ++a) {
                const bool axial = n3[(a + 1) % 3] == 0.0f && n3[(a + 2) % 3] == 0.0f;
                if (axial && n3[a] == 1.0f)
                    *hi[a] = q.w;
                else if (axial && n3[a] == -1.0f)
                    *lo[a] = -q.w;
            }
        }
    }
}

// Bit k of the result: brush first + k is not missed by the segment p-q
// (x and z planes are walls grown by `side`, y planes floors grown by 0).
std::uint64_t Candidates(int first, const D3DXVECTOR3& p, const D3DXVECTOR3& q, float side)
{
    const BrushBoxes& b = g_boxes;
    const float x0 = p.x < q.x ? p.x : q.x, x1 = p.x > q.x ? p.x : q.x;
    const float y0 = p.y < q.y ? p.y : q.y, y1 = p.y > q.y ? p.y : q.y;
    const float z0 = p.z < q.z ? p.z : q.z, z1 = p.z > q.z ? p.z : q.z;
    const float* loX = &b.loX[static_cast<size_t>(first)];
    const float* loY = &b.loY[static_cast<size_t>(first)];
    const float* loZ = &b.loZ[static_cast<size_t>(first)];
    const float* hiX = &b.hiX[static_cast<size_t>(first)];
    const float* hiY = &b.hiY[static_cast<size_t>(first)];
    const float* hiZ = &b.hiZ[static_cast<size_t>(first)];
    std::int32_t keep[kBlock];
    for (int k = 0; k < kBlock; ++k) {
        const bool miss = ((x0 - hiX[k]) - side > 0.0f) | ((loX[k] - x1) - side > 0.0f) |
                          ((z0 - hiZ[k]) - side > 0.0f) | ((loZ[k] - z1) - side > 0.0f) |
                          ((y0 - hiY[k]) - 0.0f > 0.0f) | ((loY[k] - y1) - 0.0f > 0.0f);
        keep[k] = miss ? 0 : 1;
    }
    std::uint64_t bits = 0;
    for (int k = 0; k < kBlock; ++k)
        bits |= static_cast<std::uint64_t>(keep[k]) << k;
    return bits;
}

bool BruteForceHit(const CLevel& level, const Sweep& s)
{
    for (int first = 0; first < g_boxes.count; first += kBlock) {
        for (std::uint64_t bits = Candidates(first, s.start, s.end, kExtent); bits != 0; bits &= bits - 1) {
            const int i = first + __builtin_ctzll(bits);
            if (level.m_pBrushes[i].SweepHits(s.start, s.end, kExtent))
                return true;
        }
    }
    return false;
}

// The reject uses the end as corrected so far, as the brush's own test does.
DWORD BruteForceClip(const CLevel& level, const Sweep& s, D3DXVECTOR3& end)
{
    end = s.end;
    DWORD hit = 0;
    for (int first = 0; first < g_boxes.count; first += kBlock) {
        std::uint64_t bits = Candidates(first, s.start, end, kExtent);
        while (bits != 0) {
            const int k = __builtin_ctzll(bits);
            bits &= bits - 1;
            const DWORD flags = level.m_pBrushes[first + k].Sweep(s.start, end, kExtent, 0.0f, 0.0f);
            if (flags != 0) {
                hit = flags;
                // The end moved: the rest of this block is looked at again.
                bits &= Candidates(first, s.start, end, kExtent);
            }
        }
    }
    return hit;
}

// The brute force of old, kept for the check: every brush, no reject, to the end.
bool PlainHit(const CLevel& level, const Sweep& s)
{
    bool hit = false;
    for (int i = 0; i < level.m_brushCount; ++i) {
        const CBrush& brush = level.m_pBrushes[i];
        if (FlagMatches(brush.flags, kMaskBody) && brush.SweepHits(s.start, s.end, kExtent))
            hit = true;
    }
    return hit;
}

DWORD PlainClip(const CLevel& level, const Sweep& s, D3DXVECTOR3& end)
{
    end = s.end;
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

// The same answers, or a message naming the first sweep that differs: the
// BSP against the brute force, and the brute force against the plain one
// (same hits, same clip flags and ends bit for bit: the reject is exact).
bool AnswersAgree()
{
    int hits = 0;
    for (size_t i = 0; i < g_sweeps.size(); ++i) {
        const Sweep& s = g_sweeps[i];
        const bool bsp = g_level->TestSweep(s.start, s.end, kExtent, kMaskBody);
        D3DXVECTOR3 end = s.end;
        const bool bspClip = g_level->TraceMove(s.start, end, kExtent, 0.0f, 0.0f, kMaskBody) != 0;
        const bool brute = BruteForceHit(*g_level, s);
        const DWORD bruteClip = BruteForceClip(*g_level, s, end);
        D3DXVECTOR3 plainEnd;
        const DWORD plainClip = PlainClip(*g_level, s, plainEnd);
        if (bsp != brute || bspClip != (bruteClip != 0) || bsp != bspClip) {
            std::fprintf(stderr, "sweep %zu: the BSP and the brute force disagree\n", i);
            return false;
        }
        if (brute != PlainHit(*g_level, s) || bruteClip != plainClip ||
            std::memcmp(&end, &plainEnd, sizeof end) != 0) {
            std::fprintf(stderr, "sweep %zu: the brute force and the plain one disagree\n", i);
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
        for (const Sweep& s : g_sweeps) {
            D3DXVECTOR3 end;
            any |= BruteForceClip(*g_level, s, end);
        }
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
    MakeBrushBoxes(level);
    MakeSweeps();
    if (level.m_brushCount < 5000 || !level.CheckBspIndices() || !AnswersAgree())
        return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double bsp = reporter.BestRealTime("BM_BspBoxSweeps");
    const double brute = reporter.BestRealTime("BM_BruteForceBoxSweeps");
    const double bspClip = reporter.BestRealTime("BM_BspClipSweeps");
    const double bruteClip = reporter.BestRealTime("BM_BruteForceClipSweeps");
    bench::PrintVerdict("box sweeps, brute force / BSP", brute, bsp, {bench::Goal::kAtLeast, 8});
    bench::PrintVerdict("clipping box sweeps, brute force / BSP", bruteClip, bspClip, {bench::Goal::kAtLeast, 8});
    g_level = nullptr;
    return 0;
}
