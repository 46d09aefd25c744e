// Shared by the AI character and monster tests: a waypoint graph with its
// path table written straight into a level, a maze whose floor cells are the
// waypoints, and an AI character standing in it.
#pragma once

#include "CharacterTestSupport.h"
#include "actors/AICharacter.h"
#include "core/Constants.h"
#include "core/VectorMath.h"
#include "support/LevelFixture.h"
#include "world/Level.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ai_test {

constexpr float kY = 32.0f;  // waypoint and character centre height over a floor at 0

// Mazes of the AI tests (see level_fixture for the drawing).
inline const std::vector<std::string> kCorridor = {
    "#######",
    "#.....#",
    "#######",
};

// A ring of corridors around a wall block.
inline const std::vector<std::string> kRing = {
    "#######",
    "#.....#",
    "#.###.#",
    "#.....#",
    "#######",
};

// A crossing with four dead ends: waypoints 0 (2,1), 1 (1,2), 2 (2,2), 3 (3,2), 4 (2,3).
inline const std::vector<std::string> kPlus = {
    "#####",
    "##.##",
    "#...#",
    "##.##",
    "#####",
};

// Waypoints at `points`, links both ways; the table gives shortest hop counts
// and shortest distances (each minimised on its own), unreachable pairs
// g_costUnreachable.
inline void SetGraph(CLevel& level, const std::vector<D3DXVECTOR3>& points, const std::vector<std::pair<int, int>>& links)
{
    delete[] level.m_pWaypoints;
    delete[] level.m_pPathTable;
    level.m_pWaypoints = nullptr;
    level.m_pPathTable = nullptr;
    const int n = static_cast<int>(points.size());
    level.m_waypointCount = n;
    level.m_pathCellCount = n * n;
    if (n == 0)
        return;
    level.m_pWaypoints = new Waypoint[static_cast<size_t>(n)];
    level.m_pPathTable = new CPathCost[static_cast<size_t>(n) * static_cast<size_t>(n)];
    for (int i = 0; i < n; ++i)
        level.m_pWaypoints[i].position = points[static_cast<size_t>(i)];
    auto at = [&](int a, int b) -> CPathCost& { return level.m_pPathTable[a * n + b]; };
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            at(a, b) = a == b ? CPathCost{0, 0.0f} : g_costUnreachable;
    for (const auto& [a, b] : links) {
        const float d = Distance(points[static_cast<size_t>(a)], points[static_cast<size_t>(b)]);
        at(a, b) = CPathCost{1, d};
        at(b, a) = CPathCost{1, d};
    }
    for (int k = 0; k < n; ++k)
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                if (at(a, k).hops == kUnreachableHops || at(k, b).hops == kUnreachableHops)
                    continue;
                if (at(a, k).hops + at(k, b).hops < at(a, b).hops)
                    at(a, b).hops = at(a, k).hops + at(k, b).hops;
                if (at(a, k).distance + at(k, b).distance < at(a, b).distance)
                    at(a, b).distance = at(a, k).distance + at(k, b).distance;
            }
}

// The maze of level_fixture with a waypoint on every '.' cell (reading
// order) linked to its '.' neighbours along the axes. Answers the cell of
// each waypoint.
inline std::vector<std::pair<int, int>> BuildNavMaze(CLevel& level, const std::vector<std::string>& rows,
                                                     std::vector<level_fixture::EntityDesc> entities = {})
{
    level_fixture::BuildMaze(level, rows, std::move(entities), 4);
    std::vector<std::pair<int, int>> cells;
    std::vector<D3DXVECTOR3> points;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '.') {
                cells.emplace_back(static_cast<int>(c), static_cast<int>(r));
                points.push_back(level_fixture::CellPoint(static_cast<int>(c), static_cast<int>(r), kY));
            }
    std::vector<std::pair<int, int>> links;
    for (size_t a = 0; a < cells.size(); ++a)
        for (size_t b = a + 1; b < cells.size(); ++b) {
            const int dc = std::abs(cells[a].first - cells[b].first);
            const int dr = std::abs(cells[a].second - cells[b].second);
            if (dc + dr == 1)
                links.emplace_back(static_cast<int>(a), static_cast<int>(b));
        }
    SetGraph(level, points, links);
    return cells;
}

// Index of the waypoint on cell (c, r), -1 when none.
inline int WaypointOn(const std::vector<std::pair<int, int>>& cells, int c, int r)
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == std::make_pair(c, r))
            return static_cast<int>(i);
    return -1;
}

// An AI character of one model (a 32 x 64 x 32 box) at p, active, with a step of `step` per call.
struct AiWalker {
    AiWalker(CLevel* level, const D3DXVECTOR3& p, float step = 4.0f) : model(character_test::MakeModel(4)), c(level, 1, 0, 0, 0)
    {
        CSkinnedXModel* models[] = {model.get()};
        c.SetModels(models);
        c.SetPosition(p.x, p.y, p.z);
        c.m_active = 1;
        c.m_speed = step;
    }
    std::unique_ptr<CSkinnedXModel> model;
    CAiCharacter c;
};

}  // namespace ai_test
