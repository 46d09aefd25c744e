// Pits under trapdoors and falling slabs, and monster start headings, in
// maps built from text mazes and read back as the game loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "support/RecordingDeviceFixture.h"
#include "support/ScratchFolder.h"
#include "tools/bspconv/BspConverter.h"
#include "tools/mazemap/MazeMap.h"
#include "world/EntityTypes.h"
#include "world/Level.h"

namespace {

constexpr DWORD kDanger = 0x40000;  // the danger floor's flag, what the rules look for

// Row 1: trapdoor, falling slab, slide floor, plain floor; row 3 a trapdoor
// beside a slab (one pit under both).
const char* const kPits =
    "#########\n"
    "#PT D G #\n"
    "# ##### #\n"
    "#  TD  X#\n"
    "#########\n";

// Game position of the centre of cell (row, column) at height y.
D3DXVECTOR3 At(const MazeText& maze, int row, int column, float y)
{
    float p[3];
    MazeCellCentre(maze, row, column, p);
    return D3DXVECTOR3(p[0], y, p[1]);
}

class MazePits : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        std::string error;
        ASSERT_TRUE(ParseMazeText(kPits, m_maze, error)) << error;
        std::vector<std::uint8_t> bsp;
        ASSERT_TRUE(BuildMazeMap(m_maze, bsp, error)) << error;
        CBspConverter converter(nullptr);
        const std::string folder = m_scratch.Path().string() + "/";
        const std::string path = folder + "pits/pits.s3d";
        ASSERT_TRUE(converter.OpenBspMemory(bsp.data(), bsp.size(), "pits")) << converter.LastError();
        ASSERT_TRUE(converter.Convert(folder.c_str(), path.c_str())) << converter.LastError();
        ASSERT_TRUE(m_level->Load(path.c_str(), 0));
    }
    void TearDown() override
    {
        m_level.reset();  // its buffers go before the device
        RecordingDeviceFixture::TearDown();
    }

    // A body's fall from just under the floor entities (y -20) down 400
    // units in cell (row, column): where it stops and the flags it met.
    DWORD Fall(int row, int column, float& stop)
    {
        D3DXVECTOR3 end = At(m_maze, row, column, -420.0f);
        const DWORD flags = m_level->TraceMove(At(m_maze, row, column, -20.0f), end, 8.0f, 0.0f, 0.0f, kMaskBody);
        stop = end.y;
        return flags;
    }

    testsupport::ScratchFolder m_scratch{"maze-pits"};
    MazeText m_maze;
    std::unique_ptr<CLevel> m_level = std::make_unique<CLevel>();
};

TEST_F(MazePits, FallThroughATrapdoorOrSlabEndsOnDangerFloor)
{
    const struct {
        int row, column;
        const char* what;
    } pits[] = {{1, 2, "trapdoor"}, {1, 4, "falling slab"}, {3, 3, "trapdoor beside a slab"}, {3, 4, "slab beside a trapdoor"}};
    for (const auto& pit : pits) {
        SCOPED_TRACE(pit.what);
        float stop = 0.0f;
        EXPECT_EQ(Fall(pit.row, pit.column, stop) & kDanger, kDanger);
        EXPECT_NEAR(stop, -kMazePitDepth, 4.0f);  // the sweep stops just short
    }
    // Plain floor is not danger floor.
    D3DXVECTOR3 end = At(m_maze, 1, 7, -20.0f);
    EXPECT_EQ(m_level->TraceMove(At(m_maze, 1, 7, 20.0f), end, 8.0f, 0.0f, 0.0f, kMaskBody) & kDanger, 0u);
    EXPECT_NEAR(end.y, 0.0f, 4.0f);
}

TEST_F(MazePits, PitSidesHoldAFallingBodyInItsCell)
{
    // Sideways from the middle of the pit under the trapdoor of row 1: the
    // floor slabs around reach down to the pit's floor.
    for (const D3DXVECTOR3 step : {D3DXVECTOR3(64, 0, 0), D3DXVECTOR3(-64, 0, 0), D3DXVECTOR3(0, 0, 64),
                                   D3DXVECTOR3(0, 0, -64)}) {
        const D3DXVECTOR3 start = At(m_maze, 1, 2, -kMazePitDepth / 2);
        D3DXVECTOR3 end = start + step;
        EXPECT_NE(m_level->TraceMove(start, end, 8.0f, 0.0f, 0.0f, kMaskBody), 0u);
        EXPECT_LT(std::fabs(end.x - start.x) + std::fabs(end.z - start.z), 32.0f);
    }
}

TEST_F(MazePits, TrapdoorSwingsDownIntoItsPit)
{
    // The first trapdoor in reading order is the one of row 1: shut, it is
    // the cell's floor slab (top at y 0).
    CRotatingBrush* door = nullptr;
    for (int e = 0; e < m_level->m_entityCount && !door; ++e)
        if (m_level->m_ppEntities[e]->m_type == kEntityTrapdoor)
            door = static_cast<CRotatingBrush*>(m_level->m_ppEntities[e]);
    ASSERT_NE(door, nullptr);
    const CBoundingBox shut = door->m_box;
    EXPECT_NEAR(shut.max.y, 0.0f, 0.5f);
    // Shut for 2 s, then 89 degrees at 90 degrees/s: open after 3 s.
    for (int frame = 0; frame < 3 * 64 + 8; ++frame)
        door->Update(1.0f / 64.0f);
    ASSERT_EQ(door->m_state, kStateOpen);
    // The door's top edges across x, moved as the door has moved: the hinge
    // edge stays, the far edge hangs a cell's width down into the pit; both
    // stay over the door's own cell and nothing rises over the floor (the
    // old lower -x hinge lifted the far edge 48 units over it).
    const float z = shut.centre.z;
    float lowest = 0.0f;
    for (const D3DXVECTOR3 edge : {D3DXVECTOR3(shut.min.x, shut.max.y, z), D3DXVECTOR3(shut.max.x, shut.max.y, z)}) {
        D3DXVECTOR3 now;
        D3DXVec3TransformCoord(&now, &edge, &door->m_world);
        EXPECT_LE(now.y, 0.5f);
        EXPECT_GE(now.x, shut.min.x - 0.5f);
        EXPECT_LE(now.x, shut.max.x + 0.5f);
        lowest = std::min(lowest, now.y);
    }
    EXPECT_LT(lowest, -kMazeCell + 8.0f);
    EXPECT_GT(lowest, -kMazePitDepth);
    // Open, it leaves the whole cell to a fall: a body nearly as wide as the
    // cell drops from over the floor onto the pit's danger floor.
    D3DXVECTOR3 end = At(m_maze, 1, 2, -420.0f);
    EXPECT_EQ(m_level->TraceMove(At(m_maze, 1, 2, 20.0f), end, 28.0f, 0.0f, 0.0f, kMaskBody) & kDanger, kDanger);
    EXPECT_NEAR(end.y, -kMazePitDepth, 4.0f);
}

TEST(MazeMonsterAngle, AlongTheCorridorFirstUpThenRightDownLeft)
{
    const struct {
        const char* maze;
        float angle;
        const char* why;
    } cases[] = {
        {"#####\n#   #\n# 0 #\n#   #\n#####\n", 90.0f, "open all round: up"},
        {"#####\n## ##\n# 0 #\n#####\n", 90.0f, "up the corridor"},
        {"#####\n#####\n# 0 #\n#####\n", 0.0f, "a wall above: right"},
        {"#####\n#####\n##0O#\n## ##\n#####\n", 270.0f, "a block right: down"},
        {"#####\n#####\n# 0##\n#####\n", 180.0f, "only left"},
        {"#####\n##T##\n##0!#\n## ##\n#####\n", 270.0f, "a trapdoor above, danger floor right: down"},
        {"#####\n##=##\n##0D#\n##+##\n#####\n", 90.0f, "barrier, slab and glass: none, up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MazeText maze;
        std::string error;
        ASSERT_TRUE(ParseMazeText(c.maze, maze, error)) << error;
        int row = 0;
        while (maze.rows[static_cast<std::size_t>(row)].find('0') == std::string::npos)
            ++row;
        const int column = static_cast<int>(maze.rows[static_cast<std::size_t>(row)].find('0'));
        EXPECT_EQ(MazeMonsterAngle(maze, row, column), c.angle);
    }
}

} // namespace
