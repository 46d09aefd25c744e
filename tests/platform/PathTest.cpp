#include "platform/win32/path.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class GamePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test_files::ScratchDir("torvik_path");
        fs::create_directories(root / "Sons" / "Level1");
        std::ofstream(root / "Sons" / "Level1" / "Music.OGG") << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(GamePathTest, BackslashesAndCaseAreRepaired)
{
    const std::string base = root.string();
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {base + "\\Sons\\Level1\\Music.OGG", base + "/Sons/Level1/Music.OGG"},
        {base + "\\sons\\level1\\music.ogg", base + "/Sons/Level1/Music.OGG"},
        {base + "/SONS/LEVEL1/MUSIC.ogg", base + "/Sons/Level1/Music.OGG"},
        // A missing file keeps its name; its folders are still repaired.
        {base + "\\sons\\level1\\New.sav", base + "/Sons/Level1/New.sav"},
        {base + "\\nothing\\here.txt", base + "/nothing/here.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGamePath(c.in), c.out) << c.in;
}

TEST_F(GamePathTest, OpensThroughResolvedName)
{
    std::FILE* f = OpenGameFile(root.string() + "\\SONS\\level1\\music.ogg", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    std::ifstream in;
    EXPECT_FALSE(OpenGameStream(in, root.string() + "\\missing.txt"));
}
