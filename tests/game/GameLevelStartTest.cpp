// The level start on level files written from text mazes: bonus levels and
// their pellet types, the introduction index and tutorial page, the player's
// shots, the monsters' right of way, the bonus description page, tutorials
// off, and the restart after a lost life.
#include "game/GameAppTestSupport.h"
#include "game/GameFilesFixture.h"

#include "actors/Monster.h"
#include "support/GameSimulation.h"
#include "support/RecordingTestDevice.h"
#include "world/Item.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a recording device, a fresh application with a maze world and player 0, tutorials
// on with every flag reset, and four lives.
class GameLevelStartTest : public GameFilesTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_device.Open());
        // The device is made global before the application is built, and it is cleared only after
        // the application is reset in TearDown.
        g_pd3dDevice = m_device.device;
        m_app = std::make_unique<CMyD3DApplication>("Torvik");
        AttachGameWorld(*m_app);
        m_app->m_save.tutorial = 1;
        m_app->ResetTutorialFlags();
        m_app->m_pGameState->m_lives[0] = 4;
    }
    void TearDown() override
    {
        ReleaseGameWorld(*m_app);
        m_app.reset();
        g_pd3dDevice = nullptr;
        m_device.Close();
    }

    // The maze as level n's file in the working directory.
    void WriteLevel(int n, const std::vector<std::string>& rows)
    {
        // The simulation builds the level from the text rows, with a level mesh, so CLevel::Write
        // has a full level to save.
        sim::LevelDesc desc;
        desc.rows = rows;
        desc.levelMesh = true;
        sim::GameSimulation level(desc);
        // The file holds no pellets: the level start lays them.
        for (CItem* item : level.Level().m_items)
            delete item;
        level.Level().m_items.clear();
        // The file goes to tropic/tropic_<n>/tropic_<n>.s3d under the working directory.
        const std::string name = "tropic_" + std::to_string(n);
        fs::create_directories(WorkDir() / "tropic" / name);
        std::ofstream out(WorkDir() / "tropic" / name / (name + ".s3d"));
        CLevel::Write(out, level.Level());
        ASSERT_TRUE(out.good());
    }

    HRESULT Start(int n, bool newLevel = true)
    {
        // With n - 1 levels played, LoadLevel starts level n; the cases check this through
        // g_CurrentLevel == n.
        m_app->m_pGameState->m_levelsPlayed = n - 1;
        return m_app->LoadLevel(newLevel);
    }

    std::vector<CMonster*> Monsters() const
    {
        std::vector<CMonster*> out;
        // The actors come in list order; the right-of-way test reads them as the maze's monsters
        // from left to right.
        for (CCharacter* c : m_app->m_pMazeWorld->m_actors)
            out.push_back(static_cast<CMonster*>(c));
        return out;
    }
    std::set<DWORD> ItemTypes() const
    {
        std::set<DWORD> out;
        for (const CItem* item : m_app->m_pMazeWorld->m_pLevel->m_items)
            out.insert(item->GetType());
        return out;
    }

    RecordingTestDevice m_device;
    std::unique_ptr<CMyD3DApplication> m_app;
};

const std::vector<std::string> kCorridor = {"########", "#P.....#", "########"};

TEST_F(GameLevelStartTest, BonusLevelsIntroductionPagesAndTheSave)
{
    struct Case {
        int level;
        bool bonus;
        int introIndex;
        int page;
        DWORD firstType;
    };
    // Each case sets the page to 28 first. Levels 1 to 5 expect page 0, while levels 6, 10 and 60
    // expect it to stay 28. Bonus levels 5, 10 and 60 expect their own first pellet type and the
    // bonus clock.
    const Case cases[] = {
        {1, false, 0, 0, 0x1001},  {2, false, 1, 0, 0x1001},  {3, false, 2, 0, 0x1001},
        {4, false, 4, 0, 0x1001},  {5, true, 5, 0, 0x2011},   {6, false, 6, 28, 0x1001},
        {10, true, 10, 28, 0x2005}, {60, true, 60, 28, 0x2015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        WriteLevel(c.level, kCorridor);
        m_app->m_tutorialPage = 28;
        // The save is removed first, so the exists check below proves that this start wrote it.
        fs::remove(AppDir() / "data.sav");
        ASSERT_EQ(Start(c.level), S_OK);
        EXPECT_TRUE(fs::exists(AppDir() / "data.sav"));
        EXPECT_EQ(g_CurrentLevel, c.level);
        EXPECT_EQ(m_app->m_pGameState->m_bonusLevel, c.bonus ? 1 : 0);
        EXPECT_EQ(m_app->m_pGameState->m_powerMode, c.bonus ? kPowerBonusClock : kPowerNormal);
        EXPECT_EQ(m_app->m_pGameState->m_state, kStateGetReady);
        EXPECT_EQ(m_app->m_introIndex, c.introIndex);
        EXPECT_EQ(m_app->m_tutorialPage, c.page);
        EXPECT_EQ(ItemTypes().count(c.firstType), 1u);
        if (c.bonus) {
            EXPECT_EQ(ItemTypes().count(0x1001), 0u);
        }
    }
}

TEST_F(GameLevelStartTest, ShotsAndRightOfWayFromTheMonsters)
{
    WriteLevel(1, {"##########", "#P.1...5.#", "##########"});
    ASSERT_EQ(Start(1), S_OK);
    // A level with monsters 1 and 5 gives one shot; a level with monsters 0, 2 and 3 gives four.
    EXPECT_EQ(m_app->Player0()->m_shotCount, 1);

    WriteLevel(2, {"##########", "#P0..2.3.#", "##########"});
    ASSERT_EQ(Start(2), S_OK);
    EXPECT_EQ(m_app->Player0()->m_shotCount, 4);
    const std::vector<CMonster*> monsters = Monsters();
    ASSERT_EQ(monsters.size(), 3u);
    EXPECT_EQ(monsters[0]->m_priority, 100);  // kind 0
    EXPECT_EQ(monsters[1]->m_priority, 11);   // kind 2
    EXPECT_EQ(monsters[2]->m_priority, 2);    // kind 3
}

TEST_F(GameLevelStartTest, BonusDescriptionPageOfTheLowestUnseenMonsterKind)
{
    WriteLevel(7, {"##########", "#P.2..0..#", "##########"});
    ASSERT_EQ(Start(7), S_OK);
    // The page is minus (kind + 11): kind 0 gives -11. Clearing m_bonusUnseenNext[11] marks it
    // seen, so the next start picks kind 2 and gives -13.
    EXPECT_EQ(m_app->m_tutorialPage, -11);  // kind 0
    m_app->m_bonusUnseenNext[11] = 0;
    ASSERT_EQ(Start(7), S_OK);
    EXPECT_EQ(m_app->m_tutorialPage, -13);  // kind 2
    m_app->m_bonusUnseenNext[13] = 0;
    // With both kinds seen, the preset 28 stays, which shows that no page was chosen.
    m_app->m_tutorialPage = 28;
    ASSERT_EQ(Start(7), S_OK);
    EXPECT_EQ(m_app->m_tutorialPage, 28);

    // Kinds whose pages belong to other themes, and the spiked ball, never get one.
    WriteLevel(8, {"##########", "#P3.5.6.7#", "##########"});
    // The flags are reset, so level 8 cannot get a page only because earlier pages were marked
    // seen.
    m_app->ResetTutorialFlags();
    ASSERT_EQ(Start(8), S_OK);
    EXPECT_EQ(m_app->m_tutorialPage, 28);

    // Tutorials off: every flag cleared, no page.
    m_app->ResetTutorialFlags();
    m_app->m_save.tutorial = 0;
    ASSERT_EQ(Start(7), S_OK);
    EXPECT_EQ(m_app->m_tutorialPage, 28);
    // Bonus flags run from 1 to 18 and tutorial flags from 0 to 27.
    for (int k = 1; k <= 18; ++k)
        EXPECT_EQ(m_app->m_bonusUnseen[k] | m_app->m_bonusUnseenNext[k], 0) << k;
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(m_app->m_tutorialUnseen[i] | m_app->m_tutorialUnseenNext[i], 0) << i;
}

TEST_F(GameLevelStartTest, RestartKeepsTheLevelAndItsEatenPellets)
{
    WriteLevel(5, {"##########", "#P...0...#", "##########"});
    ASSERT_EQ(Start(5), S_OK);
    CLevel* level = m_app->m_pMazeWorld->m_pLevel;
    CItem* eaten = nullptr;
    // Level 5 is a bonus level, so an item with bit 0x2000 set is expected; the last such item is
    // the one used.
    for (CItem* item : level->m_items)
        if (item->GetType() & 0x2000)
            eaten = item;
    ASSERT_NE(eaten, nullptr);
    eaten->SetTaken(true);
    CPlayer* player = m_app->Player0();
    // The player is moved away and the power mode set to normal, so the restart must visibly put
    // both back.
    player->SetPosition(500.0f, 32.0f, 64.0f);
    m_app->m_pGameState->SetPowerMode(kPowerNormal);
    m_app->m_pGameState->m_lives[0] = 2;

    // Restarting with newLevel false must keep the same level object and its taken item, put the
    // player back on its start, and keep the two lives.
    ASSERT_EQ(Start(5, false), S_OK);
    EXPECT_EQ(m_app->m_pMazeWorld->m_pLevel, level);
    EXPECT_TRUE(eaten->IsTaken());
    EXPECT_EQ(Monsters().size(), 1u);
    EXPECT_EQ(player->m_position.x, level->m_playerStarts[0].position.x);
    EXPECT_EQ(player->m_lives, 2);
    EXPECT_EQ(m_app->m_pGameState->m_powerMode, kPowerBonusClock);  // the bonus clock runs again
}

}  // namespace
