#include "core/Constants.h"
#include "core/Random.h"
#include "support/LevelFixture.h"
#include "support/PathTableReference.h"
#include "support/ScratchFolder.h"
#include "support/TimeLimit.h"
#include "support/VectorTestSupport.h"
#include "world/Level.h"
#include "world/LevelFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using level_fixture::Box;
using level_fixture::BrushBox;
using level_fixture::BuildLevel;
using level_fixture::BuildMaze;
using level_fixture::CellPoint;
using level_fixture::kFloorMaterial;
using level_fixture::SetWaypoints;

namespace {

// One waypoint: the seed of the flood fill.
void Seed(CLevel& level, const D3DXVECTOR3& p)
{
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = new Waypoint[1];
    level.m_pWaypoints[0].position = p;
    level.m_waypointCount = 1;
}

// The cells (column, row) of the waypoints, in index order.
std::string Cells(const CLevel& level)
{
    std::ostringstream out;
    for (int i = 0; i < level.m_waypointCount; ++i) {
        const D3DXVECTOR3& p = level.m_pWaypoints[i].position;
        out << (i ? " " : "") << static_cast<int>(std::floor(p.x / 64)) << ',' << static_cast<int>(std::floor(p.z / 64));
    }
    return out.str();
}

const CPathCost& Cell(const CLevel& level, int i, int j) { return level.m_pPathTable[i * level.m_waypointCount + j]; }

// The hops of the table as rows of digits ('-' unreachable).
std::vector<std::string> Hops(const CLevel& level)
{
    std::vector<std::string> rows;
    for (int i = 0; i < level.m_waypointCount; ++i) {
        std::string row;
        for (int j = 0; j < level.m_waypointCount; ++j) {
            const int h = Cell(level, i, j).hops;
            row += h == kUnreachableHops ? '-' : static_cast<char>('0' + h);
        }
        rows.push_back(row);
    }
    return rows;
}

// The level's build checked against the plain one.
void ExpectSameAsPlainBuild(CLevel& level)
{
    std::vector<CPathCost> plain;
    path_reference::BuildTable(level, plain);
    level.ComputePaths();
    ASSERT_EQ(level.m_pathCellCount, static_cast<int>(plain.size()));
    EXPECT_TRUE(path_reference::SameTable(level.m_pPathTable, plain.data(), plain.size()));
}

// A ring of corridor with a spur: two corners, a corner turning into the
// spur, two dead ends.
const std::vector<std::string> kClosedMaze = {
    "#######",
    "#.....#",
    "#.###.#",
    "#.#...#",
    "#######",
};

}  // namespace

TEST(LevelNavigation, ClosedMazeGraph)
{
    CLevel level;
    BuildMaze(level, kClosedMaze, {}, 4);
    const D3DXVECTOR3 seed = CellPoint(1, 1, 10);
    Seed(level, seed);
    ASSERT_TRUE(level.BuildWaypointGraph());

    // The seed first, then the walk: the dead end below it, the far corner,
    // the corner of the spur, the spur's dead end.
    EXPECT_EQ(Cells(level), "1,1 1,3 5,1 5,3 3,3");
    D3DXVECTOR3 dropped = seed;
    level.ProbeFloor(dropped, 64, 64, 12, kMaskNavigation);
    EXPECT_EQ(level.m_pWaypoints[0].position, dropped);

    ExpectSameAsPlainBuild(level);
    // Row 3 is the spur's corner: linked to the far corner and the spur's end.
    EXPECT_EQ(Hops(level), (std::vector<std::string>{"01123", "10234", "12012", "23101", "34210"}));
    EXPECT_NEAR(Cell(level, 1, 4).distance, 128 + 256 + 128 + 128, 0.1f);
    EXPECT_NEAR(Cell(level, 0, 2).distance, 256, 0.1f);

    level.ComputeNodeExits();
    const char* open[] = {"1100", "0010", "1001", "0011", "0100"};  // +z +x -z -x
    for (int i = 0; i < level.m_waypointCount; ++i) {
        std::string got;
        for (BYTE o : level.m_pWaypoints[i].open)
            got += o ? '1' : '0';
        EXPECT_EQ(got, open[i]) << i;
    }

    EXPECT_EQ(level.GetNeighbourNode(0, 0), 1);
    EXPECT_EQ(level.GetNeighbourNode(0, 90), 2);
    EXPECT_EQ(level.GetNeighbourNode(0, 180), -1);
    EXPECT_EQ(level.GetNeighbourNode(3, 270), 4);
    EXPECT_EQ(level.GetNeighbourNode(3, 45), -1);
    EXPECT_EQ(level.GetNeighbourNode(9, 0), -1);
}

TEST(LevelNavigation, FillStopsAtOpenEdgesAndDrops)
{
    // x = 64 c: a corridor open at its right end (no wall, no floor beyond),
    // a bare floor plate, and corridors whose left two cells are raised by 32
    // (a drop walking right, a wall walking left) or by 10 (a step both ways).
    const std::vector<std::string> corridor = {"#####", "#....", "#####"};
    const std::vector<std::string> plate = {"...", "...", "..."};
    auto raised = [](float height) {
        std::vector<BrushBox> boxes = level_fixture::MazeBrushes({"#######", "#   ..#", "#######"});
        for (int c = 1; c <= 3; ++c)
            boxes.push_back(Box(V(64.0f * c, -16, 64), V(64.0f * c + 64, c == 3 ? 0.0f : height, 128), kFloorMaterial,
                                kFloorMaterial));
        return boxes;
    };

    struct Case {
        const char* what;
        std::vector<BrushBox> boxes;
        D3DXVECTOR3 seed;
        const char* cells;
        const char* hops;  // rows joined by '|'
    };
    const Case cases[] = {
        {"open end", level_fixture::MazeBrushes(corridor), CellPoint(1, 1, 10), "1,1 4,1", "01|10"},
        {"plate", level_fixture::MazeBrushes(plate), CellPoint(1, 1, 10), "1,1 1,2 2,2 2,0 1,0 0,0 0,2 0,1 2,1",
         nullptr},
        // From the high end: the high cell before the drop is added after its
        // branch. A segment from above a block to below its top counts as
        // entering it, so the two levels are not linked.
        {"drop from above", raised(32), CellPoint(1, 1, 40), "1,1 5,1 2,1", "0-1|-0-|1-0"},
        // From below the raised cells are a wall: the walk ends before them.
        {"drop from below", raised(32), CellPoint(5, 1, 10), "5,1 3,1", "01|10"},
        // A step lower than the waypoints' float: walked and linked both ways;
        // the seed's long link across the step is pruned for the nearer one.
        {"step from above", raised(10), CellPoint(1, 1, 40), "1,1 5,1 2,1", "021|201|110"},
        {"step from below", raised(10), CellPoint(5, 1, 10), "5,1 1,1 3,1", "021|201|110"},
    };
    for (const Case& c : cases) {
        CLevel level;
        BuildLevel(level, c.boxes, {}, 4);
        Seed(level, c.seed);
        ASSERT_TRUE(level.BuildWaypointGraph()) << c.what;
        EXPECT_EQ(Cells(level), c.cells) << c.what;
        ExpectSameAsPlainBuild(level);
        if (c.hops) {
            std::string rows;
            for (const std::string& row : Hops(level))
                rows += (rows.empty() ? "" : "|") + row;
            EXPECT_EQ(rows, c.hops) << c.what;
        }
    }
}

TEST(LevelNavigation, FillStopsAtCapacity)
{
    // 40 x 40 open cells: every cell a junction, more than the array holds.
    CLevel level;
    BuildLevel(level, {Box(V(0, -16, 0), V(40 * 64, 0, 40 * 64), kFloorMaterial, kFloorMaterial)});
    Seed(level, CellPoint(20, 20, 10));
    EXPECT_FALSE(level.BuildWaypointGraph());
    EXPECT_EQ(level.m_waypointCount, kWaypointCapacity);
    EXPECT_EQ(level.GetWaypointGraphFailure().rfind("the waypoint array is full (1024 waypoints, ", 0), 0u)
        << level.GetWaypointGraphFailure();

    // With two or more waypoints, or none, the graph stays as it is.
    SetWaypoints(level, {V(0, 0, 0), V(64, 0, 0)});
    EXPECT_TRUE(level.BuildWaypointGraph());
    EXPECT_EQ(level.m_waypointCount, 2);
}

TEST(LevelNavigation, LinksAndPruning)
{
    // An open floor: every pair sharing x or z sees the other.
    CLevel level;
    BuildLevel(level, {Box(V(-64, -16, -64), V(512, 0, 512), kFloorMaterial, kFloorMaterial)});
    const D3DXVECTOR3 a = V(0, 12, 0), b = V(128, 12, 0), c = V(256, 12, 0);
    struct Case {
        const char* what;
        std::vector<D3DXVECTOR3> points;
        std::vector<std::string> hops;
    };
    const Case cases[] = {
        // The outer pair is pruned by the lower outer waypoint's pass.
        {"outer first", {a, c, b}, {"021", "201", "110"}},
        {"middle last but one", {c, b, a}, {"012", "101", "210"}},
        // The middle one first: the outer waypoints' higher-index neighbour
        // in that direction is the other outer one, so their link stays.
        {"middle first", {b, a, c}, {"011", "101", "110"}},
        // Not on one line, however clear: never linked.
        {"off the grid", {a, V(64, 12, 64), V(0.001f, 12, 128)}, {"0--", "-0-", "--0"}},
        // Stacked on one cell: no direction, no link.
        {"stacked", {a, V(0, 40, 0)}, {"0-", "-0"}},
    };
    for (const Case& k : cases) {
        SetWaypoints(level, k.points);
        ExpectSameAsPlainBuild(level);
        EXPECT_EQ(Hops(level), k.hops) << k.what;
    }

    // Every link keeps its 3D length.
    SetWaypoints(level, {a, V(0, 20, 192)});
    level.ComputePaths();
    EXPECT_FLOAT_EQ(Cell(level, 0, 1).distance, std::sqrt(192.0f * 192.0f + 64.0f));
}

TEST(LevelNavigation, AllPairsPassMatchesThePlainPass)
{
    // Hops and distance from different paths: 0-1 directly (long), or 0-2-3-1 (short).
    {
        const CPathCost u = g_costUnreachable;
        std::vector<CPathCost> t = {
            {0, 0}, {1, 1000}, {1, 10}, u,          //
            {1, 1000}, {0, 0}, u, {1, 10},          //
            {1, 10}, u, {0, 0}, {1, 10},            //
            u, {1, 10}, {1, 10}, {0, 0},            //
        };
        CloseShortestPaths(t.data(), 4);
        EXPECT_EQ(t[1].hops, 1);
        EXPECT_EQ(t[1].distance, 30.0f);
        EXPECT_EQ(t[4 + 2].hops, 2);
        EXPECT_EQ(t[4 + 2].distance, 20.0f);
    }

    // Random graphs with uneven lengths, and tables outside the plain form
    // (negative, NaN, huge or hop counts other than 1) for the general pass.
    RandomReset(777);
    auto unit = [] { return static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax); };
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + RandomNext() % 60;
        const float density = unit() * 0.3f;
        std::vector<CPathCost> t(static_cast<size_t>(n) * n, g_costUnreachable);
        for (int i = 0; i < n; ++i) {
            t[static_cast<size_t>(i) * n + i] = CPathCost{0, 0.0f};
            for (int j = i + 1; j < n; ++j) {
                if (unit() < density) {
                    const CPathCost c{1, 64.0f * (1 + RandomNext() % 8) + unit() * 0.37f};
                    t[static_cast<size_t>(i) * n + j] = c;
                    t[static_cast<size_t>(j) * n + i] = c;
                }
            }
        }
        if (round % 4 == 3) {
            const size_t cell = static_cast<size_t>(RandomNext()) % t.size();
            const float odd[] = {-5.0f, std::numeric_limits<float>::quiet_NaN(), 3e38f, 7.0f};
            t[cell] = CPathCost{round % 8 == 3 ? 2 : 1, odd[(round / 4) % 4]};
        }
        std::vector<CPathCost> plain = t;
        path_reference::CloseByCopies(plain.data(), n);
        CloseShortestPaths(t.data(), n);
        EXPECT_TRUE(path_reference::SameTable(t.data(), plain.data(), t.size())) << round;
    }
}

// Tables larger than a block of steps and than one batch of 64 walks, with
// sizes that leave partial blocks and lanes: symmetric ones (the half-table
// pass), ones with a link in one direction only (the whole-table pass), and
// ones with a waypoint cut off.
TEST(LevelNavigation, LargeTablesMatchThePlainPass)
{
    RandomReset(4242);
    auto unit = [] { return static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax); };
    for (int round = 0; round < 12; ++round) {
        const int n = 60 + RandomNext() % 140;
        std::vector<CPathCost> t(static_cast<size_t>(n) * n, g_costUnreachable);
        for (int i = 0; i < n; ++i) {
            t[static_cast<size_t>(i) * n + i] = CPathCost{0, 0.0f};
            // A ring with chords, lengths that do not add up exactly.
            for (int j : {i + 1, i + 1 + static_cast<int>(RandomNext() % 9)}) {
                if (j >= n || (round % 3 == 2 && (i == n / 2 || j == n / 2)))
                    continue;
                const CPathCost c{1, 64.0f * (1 + RandomNext() % 5) + unit() * 0.37f};
                t[static_cast<size_t>(i) * n + j] = c;
                t[static_cast<size_t>(j) * n + i] = c;
            }
        }
        if (round % 3 == 1) {
            const size_t i = static_cast<size_t>(RandomNext() % (n - 2));
            t[(i + 2) * n + i] = CPathCost{1, 3.5f};
        }
        std::vector<CPathCost> plain = t;
        path_reference::CloseByCopies(plain.data(), n);
        CloseShortestPaths(t.data(), n);
        EXPECT_TRUE(path_reference::SameTable(t.data(), plain.data(), t.size())) << round << " n " << n;
    }
}

TEST(LevelNavigation, FindNodeAt)
{
    CLevel level;
    EXPECT_EQ(level.FindNodeAt(V(0, 0, 0), 32), -1);
    SetWaypoints(level, {V(64, 12, 64), V(128, 12, 64), V(64, 80, 64)});
    struct Case {
        D3DXVECTOR3 point;
        float half;
        int found;
    };
    const Case cases[] = {
        {V(64, 12, 64), 1e-9f, 0},  {V(64, 44, 64), 1e-9f, 0},  {V(64, 48, 64), 1e-9f, 2},
        {V(64.5f, 12, 64), 1e-9f, -1}, {V(96, 12, 64), 32, 0},  {V(97, 12, 64), 32, 1},
        {V(64, 60, 64), 32, 2},     {V(200, 12, 64), 32, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level.FindNodeAt(c.point, c.half), c.found) << c.point.x << ' ' << c.point.y << ' ' << c.half;
}

TEST(LevelNavigation, TableWithoutWaypoints)
{
    CLevel level;
    level.ComputePaths();
    level.ComputeNodeExits();
    EXPECT_EQ(level.m_pPathTable, nullptr);
    EXPECT_EQ(level.GetNeighbourNode(0, 0), -1);

    SetWaypoints(level, {V(0, 0, 0), V(64, 0, 0)});
    level.AllocPathMatrix();
    ASSERT_EQ(level.m_pathCellCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level.m_pPathTable[i].hops, 0);
}

TEST(LevelNavigation, DumpPathMatrix)
{
    testsupport::ScratchFolder folder("navdump");
    CLevel level;
    SetWaypoints(level, {V(0, 0, 0), V(64, 0, 0)});
    level.AllocPathMatrix();
    level.m_pPathTable[1] = CPathCost{1, 64.5f};
    level.m_pPathTable[2] = g_costUnreachable;
    const std::string file = folder.File("paths.txt");
    ASSERT_TRUE(level.DumpPathMatrix(file.c_str()));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0 0   1 64.5    Err \n+ inf  Err 0 0   \n");
    EXPECT_FALSE(level.DumpPathMatrix((folder.File("missing") + "/x.txt").c_str()));
}

TEST(LevelNavigation, OnlySlideFloorsCutTheGraph)
{
    // A block across the middle cell of a corridor, of each entity type.
    const WORD types[] = {kEntityObstacle, kEntityTrapdoor,    kEntityFallingSlab, kEntitySlidingBlock,
                          kEntitySlideFloor, kEntityShooter, kEntityLaser,       kEntityTurret};
    for (const WORD type : types) {
        CBrushEntity* entity = CBrushEntity::Create(type);
        ASSERT_NE(entity, nullptr) << type;
        const bool cuts = type == kEntitySlideFloor;
        CLevel level;
        BuildMaze(level, {"#######", "#.....#", "#######"}, {{entity, {Box(V(192, 0, 64), V(256, 64, 128))}}}, 4);
        Seed(level, CellPoint(1, 1, 10));
        ASSERT_TRUE(level.BuildWaypointGraph());
        EXPECT_EQ(Cells(level), cuts ? "1,1 2,1" : "1,1 5,1") << type;
        level.ComputePaths();
        EXPECT_EQ(Cell(level, 0, 1).hops, 1);

        // Both ends placed by hand: linked across every block but the slide floor.
        SetWaypoints(level, {CellPoint(1, 1, 12), CellPoint(5, 1, 12)});
        level.ComputePaths();
        EXPECT_EQ(Cell(level, 0, 1).hops, cuts ? kUnreachableHops : 1) << type;
    }
}

namespace {

// The walk's seconds.
double TimedBuild(CLevel& level, bool& built)
{
    const double start = time_limit::ThreadSeconds();
    built = level.BuildWaypointGraph();
    return time_limit::ThreadSeconds() - start;
}

// No leaf tests a brush: nothing collides, the floor probes never settle.
void CollideWithNothing(CLevel& level)
{
    for (int i = 0; i < level.m_leafCount; ++i)
        level.m_pLeaves[i].brushCount = 0;
}

}  // namespace

TEST(LevelNavigation, WalkKeepsToTheLevelsExtentAndItsBudget)
{
    // The closed maze with every node box widened: node boxes take no part
    // in the walk's extent, so the graph is the plain one.
    CLevel plain;
    BuildMaze(plain, kClosedMaze, {}, 4);
    Seed(plain, CellPoint(1, 1, 10));
    ASSERT_TRUE(plain.BuildWaypointGraph());
    for (const float extent : {65536.0f, 1e6f}) {
        CLevel level;
        BuildMaze(level, kClosedMaze, {}, 4);
        for (int i = 0; i < level.m_nodeCount; ++i)
            level.m_pNodes[i].Set(V(-extent, -extent, -extent), V(extent, extent, extent));
        Seed(level, CellPoint(1, 1, 10));
        ASSERT_TRUE(level.BuildWaypointGraph());
        EXPECT_EQ(Cells(level), Cells(plain)) << extent;

        // Nothing collides: every cell of the brushes' extent (7 x 5) is a
        // junction, and the walk goes no further.
        CollideWithNothing(level);
        Seed(level, CellPoint(1, 1, 10));
        bool built = false;
        EXPECT_LT(TimedBuild(level, built), time_limit::Limit(1.0));
        EXPECT_TRUE(built) << level.GetWaypointGraphFailure();
        EXPECT_EQ(level.m_waypointCount, 7 * 5) << extent;
        for (int i = 0; i < level.m_waypointCount; ++i) {
            const D3DXVECTOR3& p = level.m_pWaypoints[i].position;
            EXPECT_TRUE(p.x > 0 && p.x < 7 * 64 && p.z > 0 && p.z < 5 * 64) << Cells(level);
        }
    }

    // Walks that cannot end within their budget: an open floor as wide as a
    // map may be (long straight runs between few waypoints), and a brush at
    // or beyond the coordinate limit that nothing collides with.
    struct Case {
        const char* what;
        float extent;
        bool collides;
        const char* failure;
    };
    const Case cases[] = {
        {"open floor", 65536.0f, true, "the walk reached its budget of 65536 cells (68 waypoints, 65536 cells walked)"},
        {"nothing collides", 1e6f, false, "the walk reached its budget of 65536 cells ("},
        {"beyond the limit", 1e9f, false, "the walk reached its budget of 65536 cells ("},
    };
    for (const Case& c : cases) {
        CLevel level;
        BuildLevel(level, {Box(V(-c.extent, -16, -c.extent), V(c.extent, 0, c.extent), kFloorMaterial,
                               kFloorMaterial)});
        if (!c.collides)
            CollideWithNothing(level);
        Seed(level, CellPoint(0, 0, 10));
        bool built = true;
        EXPECT_LT(TimedBuild(level, built), time_limit::Limit(1.0)) << c.what;
        EXPECT_FALSE(built) << c.what;
        EXPECT_LE(level.GetWaypointFillCells(), kWaypointFillBudget) << c.what;
        EXPECT_EQ(level.GetWaypointGraphFailure().rfind(c.failure, 0), 0u) << level.GetWaypointGraphFailure();
        for (int i = 0; i < level.m_waypointCount; ++i)
            EXPECT_LE(std::fabs(level.m_pWaypoints[i].position.x), kMaxLevelCoordinate) << c.what;
    }

    // A fill that ends says nothing.
    plain.m_waypointCount = 1;
    ASSERT_TRUE(plain.BuildWaypointGraph());
    EXPECT_EQ(plain.GetWaypointGraphFailure(), "");
    EXPECT_GT(plain.GetWaypointFillCells(), 0);
}
