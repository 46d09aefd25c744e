// The level start's navigation and pellets, as the game prepares them after a
// level has loaded, held to the budgets no level may pass: the whole start
// (load included) within kLevelStartSeconds and the waypoint walk within its
// cell budget. Either one overrun aborts, so the fuzzer keeps the input.
#pragma once

#include "actors/GameSession.h"
#include "world/Level.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Under the sanitizers, which slow the start about sixfold: the largest graph
// (1024 waypoints, 8192 pellet spots) takes 0.5 s in a release build and
// 3.2 s here; the walks this budget was made for took 25 s and 119 s in a
// release build.
constexpr double kLevelStartSeconds = 5.0;

using Clock = std::chrono::steady_clock;

inline void StartLevel(CLevel& level, Clock::time_point loadStart)
{
    PrepareLevel(level, 1);
    if (level.GetWaypointFillCells() > kWaypointFillBudget) {
        std::fprintf(stderr, "the waypoint walk entered %lld cells, above its budget of %lld\n",
                     level.GetWaypointFillCells(), kWaypointFillBudget);
        std::abort();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    if (seconds > kLevelStartSeconds) {
        std::fprintf(stderr, "the level start took %.2f s, above %.2f s (%d waypoints, %lld cells walked, %zu items)\n",
                     seconds, kLevelStartSeconds, level.m_waypointCount, level.GetWaypointFillCells(),
                     level.m_items.size());
        std::abort();
    }
}

} // namespace fuzz
