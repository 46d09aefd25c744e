// The content build's camera check on mazes of its own: the player seen from
// the default camera in every cell, or the first cell where it is not named.
#include "tools/bspconv/BspConverter.h"
#include "tools/content/LevelChecks.h"
#include "tools/content/Levels.h"
#include "tools/mazemap/MazeMap.h"
#include "world/Level.h"

#include "ContentTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A corridor along the top with a wall under it, a side corridor below.
const char* const kMaze =
    "#######\n"
    "#P    #\n"
    "# ### #\n"
    "#  X  #\n"
    "#######\n";

class LevelChecks : public DataFolderFixture {
protected:
    void TearDown() override
    {
        m_level.reset();  // its buffers go before the device
        DataFolderFixture::TearDown();
    }

    // The maze with walls of `wall` units, built, converted and loaded.
    void Load(int wall, const std::string& maze = kMaze)
    {
        std::string error;
        ASSERT_TRUE(ParseMazeText(":wall " + std::to_string(wall) + "\n" + maze, m_maze, error)) << error;
        std::vector<std::uint8_t> bsp;
        ASSERT_TRUE(BuildMazeMap(m_maze, bsp, error)) << error;
        CBspConverter converter(nullptr);
        const std::string folder = m_scratch.Path().string() + "/";
        const std::string path = folder + "sight/sight.s3d";
        ASSERT_TRUE(converter.OpenBspMemory(bsp.data(), bsp.size(), "sight")) << converter.LastError();
        ASSERT_TRUE(converter.Convert(folder.c_str(), path.c_str())) << converter.LastError();
        m_level = std::make_unique<CLevel>();
        ASSERT_TRUE(m_level->Load(path.c_str(), 0));
        m_path = path;
    }

    std::string m_path;

    testsupport::ScratchFolder m_scratch{"level-checks"};
    MazeText m_maze;
    std::unique_ptr<CLevel> m_level;
};

TEST_F(LevelChecks, CameraSeesThePlayerOverTheLevelsWallsNotOverTallOnes)
{
    content::LevelChecker viewer;
    std::string error;
    ASSERT_TRUE(viewer.Load(error)) << error;

    ASSERT_NO_FATAL_FAILURE(Load(content::kLevelWallHeight));
    EXPECT_TRUE(viewer.CheckCameraSight(*m_level, m_maze, error)) << error;

    // The old walls: the top corridor's cells past the start hide the player
    // behind the wall south of them; the start has the side corridor below it.
    error.clear();
    ASSERT_NO_FATAL_FAILURE(Load(128));
    EXPECT_FALSE(viewer.CheckCameraSight(*m_level, m_maze, error));
    EXPECT_NE(error.find("at line 3, column 3 (' ')"), std::string::npos) << error;
}

// A blob (kind 4) walled in where it starts, and one in the open.
const char* const kPocket =
    "###########\n"
    "#P       4#\n"
    "# ####### #\n"
    "#    #4# X#\n"
    "###########\n";

TEST_F(LevelChecks, MonsterRunNamesAMonsterThatNeverLeavesItsStart)
{
    content::LevelChecker checker;
    std::string error;
    ASSERT_TRUE(checker.Load(error)) << error;
    ASSERT_NO_FATAL_FAILURE(Load(content::kLevelWallHeight, kPocket));
    EXPECT_FALSE(checker.CheckMonsterRun(m_path, 1, m_maze, error));
    EXPECT_EQ(error, "monster of kind 4 starting at line 5, column 7 ('4') visits only 1 cells in 60 s");
}

TEST_F(LevelChecks, MonsterRunNamesAMonsterKilledOverAndOverInAPit)
{
    // A stone tiki runs its corridor to and fro over a trapdoor; respawned
    // at its start after each fall, it falls again: that fails the build.
    content::LevelChecker checker;
    std::string error;
    ASSERT_TRUE(checker.Load(error)) << error;
    ASSERT_NO_FATAL_FAILURE(Load(content::kLevelWallHeight,
                                 "###########\n"
                                 "#P        #\n"
                                 "######### #\n"
                                 "#1  T    X#\n"
                                 "###########\n"));
    EXPECT_FALSE(checker.CheckMonsterRun(m_path, 1, m_maze, error));
    EXPECT_EQ(error.rfind("monster of kind 1 starting at line 5, column 2 ('1') is killed ", 0), 0u) << error;
}

TEST_F(LevelChecks, APlayerOnATrapdoorOrSlabFallsAndLandsInItsPit)
{
    content::LevelChecker checker;
    std::string error;
    ASSERT_TRUE(checker.Load(error)) << error;
    ASSERT_NO_FATAL_FAILURE(Load(content::kLevelWallHeight,
                                 "#########\n"
                                 "#P  T  D#\n"
                                 "# ##### #\n"
                                 "#   X   #\n"
                                 "#########\n"));
    EXPECT_TRUE(checker.CheckFalls(m_path, 1, m_maze, error)) << error;
}

} // namespace
