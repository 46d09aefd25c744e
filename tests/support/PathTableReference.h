// The path table built the plain way, for checking and timing the level's
// own build: every pair swept, then pruned, then N passes that each read a
// full copy of the table made after the previous pass.
#pragma once

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "world/Level.h"

#include <cstring>
#include <vector>

namespace path_reference {

// The all-pairs pass over a copy per iteration.
inline void CloseByCopies(CPathCost* table, int n)
{
    const size_t N = static_cast<size_t>(n);
    std::vector<CPathCost> work(table, table + N * N);
    for (size_t k = 0; k < N; ++k) {
        for (size_t b = 0; b < N; ++b) {
            for (size_t a = 0; a < N; ++a) {
                const CPathCost via = work[k * N + a] + work[b * N + k];
                const CPathCost& old = work[b * N + a];
                CPathCost& cell = table[b * N + a];
                cell.hops = old.hops < via.hops ? old.hops : via.hops;
                cell.distance = old.distance < via.distance ? old.distance : via.distance;
            }
        }
        std::memcpy(work.data(), table, N * N * sizeof(CPathCost));
    }
}

// Links (every pair swept) and pruning, into `table`.
inline void LinkTable(CLevel& level, std::vector<CPathCost>& table)
{
    const int n = level.m_waypointCount;
    const size_t N = static_cast<size_t>(n);
    table.assign(N * N, CPathCost{0, 0.0f});
    const Waypoint* w = level.m_pWaypoints;
    for (size_t i = 0; i < N; ++i) {
        for (size_t j = i; j < N; ++j) {
            CPathCost c{0, 0.0f};
            if (j != i) {
                const bool clear = !level.TestSweep(w[i].position, w[j].position, 0.0f, kMaskNavigation);
                if (clear && AxisDirection(w[i].position, w[j].position) != -1)
                    c = CPathCost{1, Distance(w[j].position, w[i].position)};
                else
                    c = g_costUnreachable;
            }
            table[i * N + j] = c;
            table[j * N + i] = c;
        }
    }
    for (size_t i = 0; i < N; ++i) {
        float best[4] = {3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f};
        for (size_t j = i + 1; j < N; ++j) {
            if (table[j * N + i].hops == 1) {
                const int d = AxisDirection(w[i].position, w[j].position);
                if (best[d] > table[j * N + i].distance)
                    best[d] = table[j * N + i].distance;
            }
        }
        for (size_t j = i + 1; j < N; ++j) {
            if (table[j * N + i].hops == 1) {
                const int d = AxisDirection(w[i].position, w[j].position);
                if (table[j * N + i].distance != best[d]) {
                    table[i * N + j] = g_costUnreachable;
                    table[j * N + i] = g_costUnreachable;
                }
            }
        }
    }
}

// LinkTable, then the pass above.
inline void BuildTable(CLevel& level, std::vector<CPathCost>& table)
{
    LinkTable(level, table);
    if (!table.empty())
        CloseByCopies(table.data(), level.m_waypointCount);
}

// Same hops and the same distance bits in every cell.
inline bool SameTable(const CPathCost* a, const CPathCost* b, size_t cells)
{
    for (size_t i = 0; i < cells; ++i) {
        if (a[i].hops != b[i].hops || std::memcmp(&a[i].distance, &b[i].distance, sizeof(float)) != 0)
            return false;
    }
    return true;
}

}  // namespace path_reference
