// Maps whose BSP node boxes are absurd or wide: the converter refuses boxes
// beyond the coordinate limit, and a map it accepts starts as a level that
// walks its waypoint graph inside the level's real extent, whatever its
// node boxes say.
#include <gtest/gtest.h>

#include <cstddef>

#include "BspTestSupport.h"
#include "actors/GameSession.h"
#include "core/MemoryTextStream.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TimeLimit.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/LevelFile.h"

namespace bsp_level_start_test {

using namespace bsptest;

namespace {

constexpr float kSmallMazeWidth = 7 * 64.0f;
constexpr float kSmallMazeDepth = 5 * 64.0f;

// The map with every node box -/+ extent on every axis; without leaf
// brushes nothing collides (the floor probes never settle).
Bytes WithNodeBoxes(Bytes bytes, std::int32_t extent, bool leafBrushes)
{
    const int nodes = LumpLength(bytes, kLumpNodes) / static_cast<int>(sizeof(BspNode));
    for (int i = 0; i < nodes; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            PutI32(bytes, FieldAt(bytes, kLumpNodes, i, static_cast<int>(offsetof(BspNode, mins)) + 4 * axis), -extent);
            PutI32(bytes, FieldAt(bytes, kLumpNodes, i, static_cast<int>(offsetof(BspNode, maxs)) + 4 * axis), extent);
        }
    }
    const int leaves = LumpLength(bytes, kLumpLeaves) / static_cast<int>(sizeof(BspLeaf));
    for (int i = 0; !leafBrushes && i < leaves; ++i)
        PutI32(bytes, FieldAt(bytes, kLumpLeaves, i, static_cast<int>(offsetof(BspLeaf, leafBrushCount))), 0);
    return bytes;
}

// The level start's navigation and pellets; answers its seconds.
double StartLevel(CLevel& level)
{
    const double start = time_limit::ThreadSeconds();
    PrepareLevel(level, 1);
    return time_limit::ThreadSeconds() - start;
}

// The waypoints as text, in index order.
std::string Waypoints(const CLevel& level)
{
    std::ostringstream out;
    for (int i = 0; i < level.m_waypointCount; ++i)
        out << level.m_pWaypoints[i].position;
    return out.str();
}

class BspLevelStart : public RecordingDeviceFixture {};

TEST_F(BspLevelStart, NodeBoxesBeyondTheLimitAreRefused)
{
    struct Case {
        std::int32_t extent;
        const char* error;  // null: converts
    };
    const Case cases[] = {
        {1000000000, "maze: node 0: box beyond 1e+06 (-1000000000)"},
        {1000001, "maze: node 0: box beyond 1e+06 (-1000001)"},
        {1000000, nullptr},
        {65536, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extent);
        const Bytes bytes = WithNodeBoxes(MapOf(kSmallMaze), c.extent, false);
        CBspConverter map(nullptr);
        EXPECT_EQ(map.OpenBspMemory(bytes.data(), bytes.size(), "maze"), c.error == nullptr);
        EXPECT_EQ(map.LastError(), c.error ? c.error : "");
    }
}

TEST_F(BspLevelStart, WalkKeepsToTheLevelsExtent)
{
    CLevel plain;
    {
        CBspConverter map(nullptr);
        const Bytes bytes = MapOf(kSmallMaze);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "maze"));
        std::string text;
        ASSERT_TRUE(map.BuildLevelText(text));
        MemoryTextStream in(text);
        ASSERT_TRUE(CLevel::Read(in, plain));
        StartLevel(plain);
    }

    for (const std::int32_t extent : {65536, 1000000}) {
        for (const bool leafBrushes : {true, false}) {
            SCOPED_TRACE(std::to_string(extent) + (leafBrushes ? " with leaf brushes" : " colliding with nothing"));
            const Bytes bytes = WithNodeBoxes(MapOf(kSmallMaze), extent, leafBrushes);
            CBspConverter map(nullptr);
            ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "maze")) << map.LastError();
            std::string text;
            ASSERT_TRUE(map.BuildLevelText(text)) << map.LastError();
            CLevel level;
            MemoryTextStream in(text);
            ASSERT_TRUE(CLevel::Read(in, level)) << level.GetLoadError();
            const double seconds = StartLevel(level);
            EXPECT_LT(seconds, time_limit::Limit(1.0));
            EXPECT_LE(level.GetWaypointFillCells(), kWaypointFillBudget);
            if (leafBrushes) {
                // Node boxes take no part: the graph of the plain map.
                EXPECT_EQ(Waypoints(level), Waypoints(plain));
                continue;
            }
            // Nothing collides: every cell of the maze's extent is a junction
            // (the walk drops no point, so they stay at the seed's height).
            EXPECT_TRUE(level.GetWaypointGraphFailure().empty()) << level.GetWaypointGraphFailure();
            EXPECT_EQ(level.m_waypointCount, 7 * 5);
            for (int i = 0; i < level.m_waypointCount; ++i) {
                const D3DXVECTOR3& p = level.m_pWaypoints[i].position;
                EXPECT_TRUE(p.x >= -32 && p.x <= kSmallMazeWidth && p.z >= -32 && p.z <= kSmallMazeDepth) << i;
            }
        }
    }
}

}  // namespace

}  // namespace bsp_level_start_test
