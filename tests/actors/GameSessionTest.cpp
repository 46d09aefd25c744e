// The game session's own rules, beside the scenarios that run it: the
// bonus-level pellet types, a level without a player start, the camera the
// update makes active, and a level that cannot be loaded.
#include "actors/GameSession.h"
#include "support/GameSimulation.h"

#include <gtest/gtest.h>

namespace game_session_test {

namespace {

using namespace sim;

const std::vector<std::string> kCorridor = {
    "#######",
    "#P...0#",
    "#######",
};

TEST(GameSession, EveryFifthLevelLaysItsRowOfBonusTypes)
{
    const struct {
        int level;
        int count;
        DWORD first;
    } cases[] = {
        {1, 1, kItemPellet},       {4, 1, kItemPellet},          {6, 1, kItemPellet},
        {5, 3, g_BonusLevelTypes[0][0]}, {10, 3, g_BonusLevelTypes[1][0]}, {60, 3, g_BonusLevelTypes[11][0]},
        {65, 3, g_BonusLevelTypes[11][0]},  // beyond the table: its last row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        int count = 0;
        const DWORD* types = LevelPelletTypes(c.level, &count);
        EXPECT_EQ(IsBonusLevel(c.level), c.count == 3);
        ASSERT_EQ(count, c.count);
        EXPECT_EQ(types[0], c.first);
    }
}

// The start record's slot keeps whatever it held; a level that lists no
// player start puts the player on the origin, heading 0.
TEST(GameSession, LevelWithoutPlayerStartStartsOnTheOrigin)
{
    LevelDesc desc;
    desc.rows = kCorridor;
    desc.playerYaw = 90.0f;
    GameSimulation s(desc);
    LevelStartSetup& setup = s.Session().Setup();
    setup.loadLevel = [&desc](CMazeWorld& world, int) {
        delete world.m_pLevel;
        world.m_pLevel = new CLevel;
        BuildMazeLevel(*world.m_pLevel, desc);
        world.m_pLevel->m_playerStartCount = 0;  // the record stays: (64, 32, 64), 90 degrees
        return true;
    };
    const LevelStartResult start = s.Session().StartLevel(true);
    ASSERT_TRUE(start.loaded);
    EXPECT_EQ(start.startYaw, 0.0f);
    EXPECT_NE(s.Player().m_position.x, CellCentre(1, 1).x);
    EXPECT_EQ(s.State().m_state, kStateGetReady);
}

// The draw passes view through the camera the frame's update made active,
// whether or not the frame is drawn.
TEST(GameSession, UpdateMakesThePlayerCameraTheActiveOneInEveryState)
{
    LevelDesc desc;
    desc.rows = kCorridor;
    GameSimulation s(desc);
    for (const int state : {kStateGetReady, kStatePlaying, kStateLifeLost}) {
        SCOPED_TRACE(state);
        s.State().m_state = state;
        s.World().m_pActiveCamera = nullptr;
        s.Session().Update(0.02f, false);
        EXPECT_EQ(s.World().m_pActiveCamera, &s.Player().m_camera);
    }
}

TEST(GameSession, LevelThatCannotBeLoadedChangesNothingElse)
{
    LevelDesc desc;
    desc.rows = kCorridor;
    GameSimulation s(desc);
    s.Run(Repeat(Hold(90), 32));
    const FrameDigest before = s.Digest();
    CLevel* level = &s.Level();
    s.Session().Setup().loadLevel = [](CMazeWorld&, int) { return false; };
    const LevelStartResult start = s.Session().StartLevel(true);
    EXPECT_FALSE(start.loaded);
    EXPECT_EQ(&s.Level(), level);
    const FrameDigest after = s.Digest();
    EXPECT_EQ(after.hash, before.hash) << after;
    EXPECT_EQ(after.monsters.size(), 1u);
}

}  // namespace

}  // namespace game_session_test
