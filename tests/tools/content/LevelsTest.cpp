// The levels of the data folder, loaded as the level start loads them: the
// texture list appended from "data.tex", the level file read, the navigation
// built and the pellets placed; then what each level brings in.
#include "core/Random.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "platform/win32/path.h"
#include "tools/content/Levels.h"
#include "tools/content/Manifest.h"
#include "tools/content/MazeGenerator.h"
#include "tools/mazemap/MazeText.h"
#include "world/BrushEntity.h"
#include "world/Item.h"
#include "world/Level.h"

#include "ContentTestSupport.h"
#include "support/RecordingDeviceFixture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Textures the game holds before the first level: front end, bonus pictures,
// models. The level's list must fit in the rest of the manager's 255 ids.
constexpr UINT kTexturesBeforeLevels = 64;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level numbers of the manifest's level file entries.
std::vector<int> ManifestLevels()
{
    std::vector<content::ManifestEntry> entries;
    std::string error;
    EXPECT_TRUE(content::ReadManifest(TORVIK_CONTENT_MANIFEST, entries, error)) << error;
    std::vector<int> levels;
    for (const content::ManifestEntry& e : entries)
        for (int n = 1; n <= content::kLevelCount; ++n)
            if (e.kind == "level" && e.path == "tropic/" + content::LevelName(n) + "/" + content::LevelName(n) + ".s3d")
                levels.push_back(n);
    return levels;
}

// What a loaded level holds that a description page, an introduction page or
// a tutorial page explains, in maze characters.
std::set<std::string> Things(const CLevel& level, const std::string& textureList)
{
    std::set<std::string> things;
    for (int i = 0; i < level.m_monsterStartCount; ++i)
        things.insert(std::to_string(level.m_monsterStarts[i].kind));
    for (int i = 0; i < level.m_entityCount; ++i) {
        const CBrushEntity* e = level.m_ppEntities[i];
        static const std::map<int, std::string> kTypes = {
            {kEntityObstacle, "O"}, {kEntityTrapdoor, "T"}, {kEntityFallingSlab, "D"}, {kEntitySlideFloor, "G"},
            {kEntityShooter, "C"},  {kEntityLaser, "L"},    {kEntityTurret, "R"},
        };
        if (e && e->m_type == kEntitySlidingBlock)
            things.insert("B" + std::to_string(e->GetSlidingKind()));
        else if (e && kTypes.count(e->m_type))
            things.insert(kTypes.at(e->m_type));
    }
    for (const CItem* item : level.m_items) {
        static const std::map<DWORD, std::string> kItems = {
            {kItemTeleporter, "@"}, {kItemRocket, "f"}, {kItemCart, "c"}, {kItemSkate, "k"}, {kItemUfo, "u"},
        };
        if (kItems.count(item->GetType()))
            things.insert(kItems.at(item->GetType()));
    }
    if (content::ArchiveKey(textureList).find("textures/tropic/danger.dds") != std::string::npos)
        things.insert("!");
    return things;
}

class LevelsTest : public DataFolderFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DataFolderFixture::SetUp());
        content::SetLevelMazeFolder((fs::path(TORVIK_CONTENT_MANIFEST).parent_path() / "levels").string());
    }
};

TEST_F(LevelsTest, EveryLevelLoadsWithItsTexturesIsPlayableAndBonusLevelsAreTheFifths)
{
    const std::vector<int> levels = ManifestLevels();
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(content::kLevelCount));
    for (UINT i = 0; i < kTexturesBeforeLevels; ++i)
        g_pTextureManager->AddTexture("bonus/pion.dds", g_szDataArchive);
    for (int n : levels) {
        SCOPED_TRACE(content::LevelName(n));
        const std::string path = content::LevelPath(n);
        const std::string list = ReadText(ResolveGamePath(path + ".tex"));
        // As the level start: the previous level's textures go, the list is appended from data.tex.
        g_pTextureManager->TruncateTo(kTexturesBeforeLevels);
        CLevel level;
        ASSERT_TRUE(level.LoadWithTextureList(path.c_str(), g_szDataArchive));
        std::istringstream names(list);
        UINT count = 0;
        names >> count;
        ASSERT_LT(kTexturesBeforeLevels + count, 255u) << "the texture list does not fit the texture manager";
        std::string name;
        for (UINT k = 1; k <= count && names >> name; ++k) {
            if (name.find('\\') != std::string::npos) {
                EXPECT_NE(g_pTextureManager->GetTexture(kTexturesBeforeLevels + k), nullptr) << name;
            }
        }

        MazeText maze;
        std::string error;
        ASSERT_TRUE(ParseMazeText(content::ReadLevelMaze(n), maze, error)) << error;
        const std::vector<D3DXVECTOR3> floor = content::WalkableCells(maze);
        content::LevelSummary summary;
        EXPECT_TRUE(content::CheckLevelPlayable(level, n, summary, error, &floor)) << error;
        EXPECT_EQ(summary.monsters == 0, content::IsBonusLevel(n) || n < 3);
        // A bonus level's pellets are fruit, points and treasure; the others' plain pellets.
        int plain = 0, bonus = 0;
        for (const CItem* item : level.m_items) {
            plain += item->GetType() == kItemPellet;
            bonus += (item->GetType() & kItemBonusFlag) != 0;
        }
        if (content::IsBonusLevel(n)) {
            EXPECT_EQ(plain, 0);
            EXPECT_GT(bonus, 20);
        } else {
            EXPECT_GT(plain, 20);
        }
    }
}

TEST_F(LevelsTest, EachLevelBringsInAtMostOneNewThingInTheTutorialsOrder)
{
    // The introduction pages come first (walking, jumping over danger floor,
    // shooting and being caught, stone blocks, the bonus level), then one
    // description page's subject per level.
    const std::map<int, std::string> firstLevels = {
        {1, ""}, {2, "!"}, {3, "0"}, {4, "O"}, {5, ""}, {6, ""}, {7, ""}, {8, "@"}, {9, "1"}, {11, "T"},
        {12, "2"}, {13, "B0"}, {14, "f"}, {16, "D"}, {17, "3"}, {18, "c"}, {19, "G"}, {21, "4"},
        {22, "B1"}, {23, "k"}, {24, "5"}, {26, "C"}, {27, "6"}, {28, "B2"}, {29, "L"}, {31, "7"},
        {32, "R"}, {33, "u"},
    };
    std::set<std::string> seen;
    for (int n = 1; n <= content::kLevelCount; ++n) {
        SCOPED_TRACE(content::LevelName(n));
        const std::string path = content::LevelPath(n);
        CLevel level;
        ASSERT_TRUE(level.Load(path.c_str(), 0));
        std::set<std::string> fresh;
        for (const std::string& thing : Things(level, ReadText(ResolveGamePath(path + ".tex"))))
            if (seen.insert(thing).second) {
                fresh.insert(thing);
            }
        const auto wanted = firstLevels.find(n);
        if (wanted != firstLevels.end()) {
            const std::set<std::string> expected =
                wanted->second.empty() ? std::set<std::string>{} : std::set<std::string>{wanted->second};
            EXPECT_EQ(fresh, expected);
            if (!wanted->second.empty()) {
                EXPECT_EQ(content::IntroducedAt(n), wanted->second);
            }
        } else {
            EXPECT_TRUE(fresh.empty()) << *fresh.begin();
        }
        if (n == 3) {
            EXPECT_TRUE(std::any_of(level.m_items.begin(), level.m_items.end(),
                                    [](const CItem* i) { return i->GetType() == kItemStar; }))
                << "the shooting level has stars to throw";
        }
    }
    EXPECT_EQ(seen.size(), 24u);  // danger floor, 8 monster kinds, 10 traps, teleporters, 4 vehicles
}

TEST(Levels, KeptMazesAreTheGeneratorsOutput)
{
    const fs::path folder = fs::path(TORVIK_CONTENT_MANIFEST).parent_path() / "levels";
    for (int n = content::kFirstGeneratedLevel; n <= content::kLevelCount; ++n)
        EXPECT_EQ(ReadText(folder / content::MazeFileName(n)), content::GenerateMaze(n))
            << content::MazeFileName(n) << ": run torvik-content --write-mazes " << folder.string();
}

class LevelCheck : public RecordingDeviceFixture {};

TEST_F(LevelCheck, RefusesWhatThePlayerCannotReach)
{
    struct Case {
        const char* maze;
        const char* reason;
    };
    const Case cases[] = {
        {"#######\n#P  X #\n#######\n#  e  #\n#######\n", "cannot be reached"},  // a sealed room
        {"#######\n#P    #\n#######\n", "exits"},                              // no exit
        {"#######\n#P #0X#\n#######\n", "cannot be reached"},                 // exit and monster walled off
        {"#######\n#P  X #\n#######\n#     #\n#######\n", "off the waypoint graph"},  // an empty sealed room
    };
    testsupport::ScratchFolder scratch("levels-check");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.Path());
    fs::create_directories("mazes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maze);
        std::ofstream(fs::path("mazes") / content::MazeFileName(1), std::ios::trunc) << c.maze;
        std::vector<content::ArchiveItem> lightmaps;
        std::string error;
        ASSERT_TRUE(content::MakeLevel("mazes", 1, lightmaps, error)) << error;
        EXPECT_FALSE(lightmaps.empty());
        EXPECT_FALSE(fs::exists(ResolveGamePath("tropic\\tropic_1\\lightmap0.tga")));  // packed, not left on disk
        CLevel level;
        ASSERT_TRUE(level.Load(content::LevelPath(1).c_str(), 0));
        MazeText maze;
        ASSERT_TRUE(ParseMazeText(c.maze, maze, error)) << error;
        const std::vector<D3DXVECTOR3> floor = content::WalkableCells(maze);
        content::LevelSummary summary;
        EXPECT_FALSE(content::CheckLevelPlayable(level, 1, summary, error, &floor));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    fs::current_path(previous);
}

// A gift's content is drawn when the level is made: the same maze gives the
// same file whatever was drawn before and on whichever thread it is made, as
// the content build makes levels side by side.
TEST_F(LevelCheck, GiftsAreTheSameOnEveryThreadAndAfterOtherDraws)
{
    testsupport::ScratchFolder scratch("levels-gifts");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.Path());
    fs::create_directories("mazes");
    std::ofstream(fs::path("mazes") / content::MazeFileName(1), std::ios::trunc)
        << "#########\n#Pgggggg#\n#g  X  g#\n#gggggg #\n#########\n";
    auto make = [](std::string& file) {
        std::vector<content::ArchiveItem> lightmaps;
        std::string error;
        if (!content::MakeLevel("mazes", 1, lightmaps, error))
            file = "failed: " + error;
        else
            file = ReadText(ResolveGamePath(content::LevelPath(1)));
    };
    std::string first, again, elsewhere;
    make(first);
    RandomReset(12345);
    for (int i = 0; i < 7; ++i)
        RandomNext();
    make(again);
    std::thread([&] {
        RandomReset(777);
        make(elsewhere);
    }).join();
    fs::current_path(previous);
    ASSERT_EQ(first.rfind("failed", 0), std::string::npos) << first;
    EXPECT_EQ(again, first);
    EXPECT_EQ(elsewhere, first);
}

} // namespace
