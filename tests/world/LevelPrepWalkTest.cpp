// The level start's sweeps (flood fill, links, pellets) walk the BSP tree
// with the bounds of its brushes; their answers must be those of the plain
// sweeps, whatever order the tree is stored in, with brushes listed in two
// leaves, and with brushes lacking an axis-aligned side.
#include "support/LevelFixture.h"
#include "support/PathTableReference.h"
#include "world/Item.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using level_fixture::BuildMaze;
using level_fixture::CellPoint;

namespace {

const DWORD kWalkPelletTypes[] = {kItemPellet};

// Loops, dead ends and a step: the floor of the lower right room is 8 lower.
const std::vector<std::string> kSteppedMaze = {
    "#########",
    "#...#...#",
    "#.#.#.#.#",
    "#.......#",
    "#.##.##.#",
    "#...#...#",
    "#########",
};

enum class Shape { AsBuilt, ChildrenFirst, LeavesShareBrushes, SlantedWall };

// Node 0 stays the root; every other node i moves to count - i, so children
// come before their parents.
void StoreChildrenFirst(CLevel& level)
{
    const int count = level.m_nodeCount;
    const auto moved = [count](INT ref) { return IsLeafReference(ref) || ref == 0 ? ref : count - ref; };
    std::vector<CBspNode> nodes(level.m_pNodes, level.m_pNodes + count);
    for (int i = 0; i < count; ++i) {
        CBspNode node = nodes[static_cast<size_t>(i)];
        node.first = moved(node.first);
        node.second = moved(node.second);
        level.m_pNodes[moved(i)] = node;
    }
}

// Each leaf also lists the brushes of the next leaf.
void ShareBrushes(CLevel& level)
{
    std::vector<std::vector<INT>> lists(static_cast<size_t>(level.m_leafCount));
    for (int l = 0; l < level.m_leafCount; ++l) {
        const CBspLeaf& leaf = level.m_pLeaves[l];
        const CBspLeaf& next = level.m_pLeaves[(l + 1) % level.m_leafCount];
        lists[l].assign(leaf.brushes, leaf.brushes + leaf.brushCount);
        lists[l].insert(lists[l].end(), next.brushes, next.brushes + next.brushCount);
    }
    for (int l = 0; l < level.m_leafCount; ++l) {
        CBspLeaf& leaf = level.m_pLeaves[l];
        const CBspLeaf shared(leaf.cluster, leaf.min.x, leaf.min.y, leaf.min.z, leaf.max.x, leaf.max.y, leaf.max.z,
                              nullptr, 0, lists[l].data(), static_cast<INT>(lists[l].size()));
        std::stringstream text;
        CBspLeaf::Write(text, shared);
        CBspLeaf::Read(text, leaf);
    }
}

// Every wall brush's +x plane (the first) turned by a few degrees about y.
void SlantWalls(CLevel& level)
{
    for (int b = 0; b < level.m_brushCount; ++b) {
        D3DXVECTOR4& plane = level.m_pBrushes[b].planes[0];
        if (plane.x != 1.0f || level.m_pBrushes[b].planes[2].w <= 0.0f)
            continue;
        plane = D3DXVECTOR4(0.99f, 0.0f, std::sqrt(1.0f - 0.99f * 0.99f), plane.w + 4.0f);
    }
}

void BuildShaped(CLevel& level, Shape shape)
{
    BuildMaze(level, kSteppedMaze, {}, 1);
    // The lower right room's floor 8 lower: a step for the fill.
    for (int b = 0; b < level.m_brushCount; ++b) {
        CBrush& brush = level.m_pBrushes[b];
        if (brush.planes[2].w == 0.0f && -brush.planes[1].w >= 5 * 64.0f && -brush.planes[5].w >= 5 * 64.0f)
            brush.Translate(D3DXVECTOR3(0.0f, -8.0f, 0.0f));
    }
    if (shape == Shape::ChildrenFirst)
        StoreChildrenFirst(level);
    else if (shape == Shape::LeavesShareBrushes)
        ShareBrushes(level);
    else if (shape == Shape::SlantedWall)
        SlantWalls(level);
    ASSERT_TRUE(level.CheckBspIndices());
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = new Waypoint[1];
    level.m_pWaypoints[0].position = CellPoint(1, 1, 10);
    level.m_waypointCount = 1;
}

std::string Waypoints(const CLevel& level)
{
    std::ostringstream out;
    out.precision(9);
    for (int i = 0; i < level.m_waypointCount; ++i)
        out << level.m_pWaypoints[i].position << ' ';
    return out.str();
}

std::string Pellets(const CLevel& level)
{
    std::ostringstream out;
    out.precision(9);
    for (const CItem* item : level.m_items)
        out << item->GetPosition() << ' ';
    return out.str();
}

}  // namespace

TEST(LevelPrepWalk, PreparedLevelsAnswerAsThePlainSweeps)
{
    struct Case {
        const char* what;
        Shape shape;
        bool sameFill;  // the same geometry as built: the same waypoints
    };
    const Case cases[] = {
        {"as built", Shape::AsBuilt, true},
        {"children stored first", Shape::ChildrenFirst, true},
        {"brushes listed in two leaves", Shape::LeavesShareBrushes, true},
        {"slanted walls", Shape::SlantedWall, false},
    };
    std::string asBuilt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLevel level;
        ASSERT_NO_FATAL_FAILURE(BuildShaped(level, c.shape));
        ASSERT_TRUE(level.BuildWaypointGraph());
        ASSERT_GE(level.m_waypointCount, 10);
        if (c.shape == Shape::AsBuilt) {
            asBuilt = Waypoints(level);
        } else if (c.sameFill) {
            EXPECT_EQ(Waypoints(level), asBuilt);
        }

        // Links: every pair swept the plain way.
        std::vector<CPathCost> plainTable;
        path_reference::BuildTable(level, plainTable);
        level.ComputePaths();
        ASSERT_EQ(level.m_pathCellCount, static_cast<int>(plainTable.size()));
        EXPECT_TRUE(path_reference::SameTable(level.m_pPathTable, plainTable.data(), plainTable.size()));

        // Pellets: one link at a time the plain way, on a level of the same shape.
        CLevel plain;
        ASSERT_NO_FATAL_FAILURE(BuildShaped(plain, c.shape));
        delete[] plain.m_pWaypoints;
        plain.m_waypointCount = level.m_waypointCount;
        plain.m_pWaypoints = new Waypoint[static_cast<size_t>(plain.m_waypointCount)];
        for (int i = 0; i < plain.m_waypointCount; ++i)
            plain.m_pWaypoints[i] = level.m_pWaypoints[i];
        plain.ComputePaths();
        plain.m_pPelletTypes = kWalkPelletTypes;
        plain.m_pelletTypeCount = 1;
        const int n = plain.m_waypointCount;
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j) {
                if (plain.m_pPathTable[j * n + i].hops == 1)
                    plain.PlacePelletsAlong(i, j, 64.0f);
            }
        }
        level.PlacePellets(0, kWalkPelletTypes, 1);
        EXPECT_GT(level.m_items.size(), 20u);
        EXPECT_EQ(Pellets(level), Pellets(plain));
    }
}
