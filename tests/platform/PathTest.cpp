/*
 * Checks that game paths written with backslashes and in any letter case resolve to the real names
 * on a case-sensitive filesystem, and checks the open and whole-file read helpers built on that
 * resolution. Each test gets a fresh scratch tree holding Sons/Level1/Music.OGG with the single
 * byte 'x', and the tree is removed afterwards. The read test runs every ReadGameFile call on its
 * own thread and waits at most five seconds, so a read that blocks on a pipe becomes a test
 * failure instead of a hung suite.
 */
#include "platform/win32/path.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class GamePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test_files::ScratchDir("torvik_path");
        // The mixed-case folder and file names are what every resolution case must reproduce
        // exactly in its expected output.
        fs::create_directories(root / "Sons" / "Level1");
        // The one byte 'x' is what OpensThroughResolvedName reads back through a name that differs
        // in case in each part.
        std::ofstream(root / "Sons" / "Level1" / "Music.OGG") << "x";
    }
    // remove_all also takes the FIFO and folder that the read test adds, so each test starts from
    // the tree SetUp builds.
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
    // Streaming c.in names the input whose resolution differed, because the expected paths alone
    // look alike.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGamePath(c.in), c.out) << c.in;
}

TEST_F(GamePathTest, OpensThroughResolvedName)
{
    // Every folder and the file name differ in case from the disk, and the separators are
    // backslashes, so the open only succeeds through resolution.
    std::FILE* f = OpenGameFile(root.string() + "\\SONS\\level1\\music.ogg", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    std::ifstream in;
    // A missing file gives false here rather than an open stream, matching the null FILE that
    // OpenGameFile is checked against above.
    EXPECT_FALSE(OpenGameStream(in, root.string() + "\\missing.txt"));
}

TEST_F(GamePathTest, WholeFileReadRefusesWhatIsNotARegularFileWithoutWaiting)
{
    const fs::path fifo = root / "pipe.png";
    // A FIFO opened for reading blocks until a writer appears, so this case only passes if
    // ReadGameFile refuses the path without waiting for data.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(root / "folder.png");
    std::ofstream(root / "small.png", std::ios::binary) << std::string(3000, 'x');
    struct Case {
        std::string path;
        std::size_t limit;
        const char* reason; // null: read
    } cases[] = {
        {(root / "small.png").string(), 3000, nullptr},
        {(root / "SMALL.PNG").string(), 3000, nullptr},
        {(root / "small.png").string(), 2999, "file over 2999 bytes"},
        {(root / "small.png").string(), 2048, "file over 2 KB"},
        {(root / "small.png").string(), 2u << 20, nullptr},
        {(root / "missing.png").string(), 100, "No such file or directory"},
        {(root / "folder.png").string(), 100, "Is a directory"},
        {fifo.string(), 100, "not a regular file"},
        {"/dev/zero", 512u << 20, "not a regular file"},
    };
    // The 3000-byte file passes at a limit of exactly 3000 and fails at 2999, so the limit is
    // inclusive; 2048 is reported as "2 KB", while /dev/zero with a 512 MiB limit must be refused
    // as a device instead of being read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
        // bytes starts with one element so the failure cases prove ReadGameFile empties the output
        // instead of leaving old contents.
        std::vector<unsigned char> bytes{1};
        std::string reason;
        auto read = std::async(std::launch::async, [&] { return ReadGameFile(c.path, c.limit, bytes, &reason); });
        // A read still running after five seconds is taken to be blocked on the FIFO, the only
        // input here that can block.
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A writer lets a read stuck on the pipe end.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking write open fails when no reader has the FIFO open yet, so only a
            // successful open is closed.
            if (writer >= 0)
                ::close(writer);
            // Waiting here keeps bytes and reason, which the lambda captures by reference, alive
            // until the thread is done.
            read.wait();
            ADD_FAILURE() << "the read waited";
            continue;
        }
        const bool ok = read.get();
        if (!c.reason) {
            EXPECT_TRUE(ok) << reason;
            EXPECT_EQ(bytes, std::vector<unsigned char>(3000, 'x'));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(reason, c.reason);
            EXPECT_TRUE(bytes.empty());
        }
    }
}
