/*
 * Checks SaveData's reading and writing of its 196-byte record file, the clamping of the fields a
 * read takes in, and what happens to files it cannot read or folders it cannot write. RecordImage
 * lays the file out byte by byte at fixed offsets, apart from the struct, so written files can be
 * compared with what was built. Read looks in the application folder and then the working
 * directory; Write saves only to the application folder, keeps an unreadable file as a copy once,
 * and reports failures on stderr. RunAsPlayer runs code in a child without capabilities so folder
 * permissions apply, and the table tests cover high-score insertion, names, key bindings and the
 * scrambled identity.
 */
#include "game/SaveData.h"

#include "GameFilesFixture.h"

#include "platform/dinput/dinput.h"
#include "support/TestFiles.h"

#include <cstring>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using test_files::ReadFileBytes;
using test_files::WriteFileBytes;

// Little-endian: byte i holds bits 8i to 8i + 7, so 0x12345678 is stored as 78 56 34 12.
void PutI32(Bytes& b, size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// A file image laid out field by field at the record's offsets.
Bytes RecordImage(int level)
{
    Bytes b(196, 0);
    PutI32(b, 0, 40);   // music
    PutI32(b, 4, 90);   // sound
    std::memcpy(&b[8], "ALICE\0\0\0\0\0", 10);
    // The second name fills all 10 bytes, so GetHighScoreName must add the terminator itself.
    std::memcpy(&b[18], "0123456789", 10); // 10 bytes, no NUL
    // Scores fall from 50000 in steps of 5000, down to 5000 at rank 9.
    for (int rank = 0; rank < 10; ++rank)
        PutI32(b, 108 + 4 * rank, 50000 - 5000 * rank);
    b[148] = 0;         // tutorial off
    char identity[32] = {};
    // All 32 bytes are XORed, the NUL padding after the text included, as ScrambleIdentity does.
    std::strcpy(identity, g_szSaveIdentity);
    for (int i = 0; i < 32; ++i)
        b[149 + i] = static_cast<BYTE>(identity[i] ^ kSaveIdentityKey);
    b[181] = static_cast<BYTE>(level ^ kSaveLevelKey);
    b[182] = 0xAB;      // padding goes back as it came
    b[183] = 0xCD;
    PutI32(b, 184, 0x12345678);
    const BYTE keys[6] = {DIK_W, DIK_S, DIK_A, DIK_D, DIK_SPACE, DIK_LCONTROL};
    std::memcpy(&b[188], keys, 6);
    // Trailing bytes, expected back unchanged by the round trip like the padding.
    b[194] = 0xEE;
    b[195] = 0xFF;
    return b;
}

// A record with every field set, to see what a read keeps.
SaveData FilledRecord()
{
    SaveData s;
    // Every byte is 0x11, so a failed read shows which fields it changes; highestLevel gets a
    // plain 7 so tests can see it survive.
    std::memset(&s, 0x11, sizeof s);
    s.highestLevel = 7;
    return s;
}

// Compares the whole object, padding included, which holds here because both sides come from
// memset or copies.
bool SameBytes(const SaveData& a, const SaveData& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The bindings a read puts in when it rejects the stored ones, as the key cases below show.
const BYTE kDefaultKeys[6] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_LMENU};

// How many times `text` occurs in `in`.
int Occurrences(const std::string& in, const std::string& text)
{
    int count = 0;
    // Counts non-overlapping matches: "aa" in "aaa" counts once.
    for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size()))
        ++count;
    return count;
}

// Runs `body` in a child process without the powers that let root write
// anywhere, so that file permissions hold as for a player. Answers the
// child's exit code (its stderr in `err`).
int RunAsPlayer(const std::function<int()>& body, std::string& err)
{
    // The pipe carries the child's stderr back to the parent.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    // The child's stderr goes into the pipe's write end; it closes the read end it does not use.
    if (child == 0) {
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        // A version 3 header with pid 0 names the calling process; the all-zero data empties its
        // effective, permitted and inheritable sets, so root loses the power to write past file
        // permissions.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        // Exit code 100 marks a failed capset, apart from the body's own codes; _exit skips exit
        // handlers and stdio flushing a forked child would repeat, and only the low 8 bits of
        // body's result reach the parent.
        if (::syscall(SYS_capset, &header, none) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    ::close(pipeEnds[1]);
    // The write end was closed first, so read sees end of file once the child exits.
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 when the child did not exit normally, for instance on a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SaveDataFiles : public GameFilesTest {
protected:
    // Read and Write get only the bare name and pick the folder themselves; these paths are for
    // the test to set up and inspect.
    fs::path AppFile() const { return AppDir() / "data.sav"; }
    fs::path WorkFile() const { return WorkDir() / "data.sav"; }
};

} // namespace

TEST_F(SaveDataFiles, RoundTripIsByteForByte)
{
    // Level 42 is stored XORed with kSaveLevelKey at byte 181.
    const Bytes image = RecordImage(42);
    WriteFileBytes(AppFile(), image);
    SaveData s{};
    ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(s.musicVolume, 40);
    EXPECT_EQ(s.soundVolume, 90);
    EXPECT_STREQ(s.names[0], "ALICE");
    for (int rank = 0; rank < 10; ++rank)
        EXPECT_EQ(s.scores[rank], 50000 - 5000 * rank);
    EXPECT_EQ(s.tutorial, 0);
    EXPECT_EQ(s.highestLevel, 42);     // plain in memory
    EXPECT_EQ(s.reserved, 0x12345678u);
    EXPECT_EQ(s.keyBindings[0], DIK_W);
    EXPECT_EQ(s.keyBindings[5], DIK_LCONTROL);
    char name[11];
    s.GetHighScoreName(1, name);
    EXPECT_STREQ(name, "0123456789");

    // Removed first so the comparison sees only what Write produced, padding and trailing bytes
    // carried over from the read.
    fs::remove(AppFile());
    s.Write("data.sav");
    EXPECT_EQ(ReadFileBytes(AppFile()), image);
    // A successful Write leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(AppDir() / "data.sav.tmp"));
}

TEST_F(SaveDataFiles, NoFileAnywhereGivesTheDefaultsAndKeepsTheRest)
{
    // A failed read sets the two volumes to 75 and the tutorial to 1; every other byte keeps its
    // 0x11.
    SaveData s = FilledRecord();
    SaveData expected = s;
    expected.musicVolume = 75;
    expected.soundVolume = 75;
    expected.tutorial = 1;
    EXPECT_FALSE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_TRUE(SameBytes(s, expected));

    SaveData fresh{};
    EXPECT_FALSE(fresh.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(fresh.musicVolume, 75);
    EXPECT_EQ(fresh.tutorial, 1);
    EXPECT_EQ(fresh.highestLevel, 0);
    EXPECT_EQ(fresh.scores[9], 0);
    // On a zeroed record the other fields stay zero, key bindings included.
    EXPECT_EQ(fresh.keyBindings[0], 0);
}

TEST_F(SaveDataFiles, WorkingDirectoryRecordIsReadThenSavedToTheApplicationFolder)
{
    const Bytes image = RecordImage(5);
    WriteFileBytes(WorkFile(), image);
    SaveData s{};
    ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(s.highestLevel, 5);

    s.highestLevel = 6;
    s.Write("data.sav");
    // The working directory's file stays byte for byte; the save went to the application folder.
    EXPECT_EQ(ReadFileBytes(WorkFile()), image); // never written there
    SaveData again{};
    ASSERT_TRUE(again.Read("data.sav", g_szSaveIdentity));
    // Read now finds the application folder's record first, which holds 6.
    EXPECT_EQ(again.highestLevel, 6);            // the application folder's now
}

TEST_F(SaveDataFiles, FileThatIsNotOurWholeRecordCountsAsMissing)
{
    Bytes foreign = RecordImage(3);
    // Flips two bits of the first scrambled identity byte, so the identity no longer checks.
    foreign[149] ^= 0x20 ^ 0x01; // another identity
    // A byte pattern the size of a valid record.
    Bytes garbage(196);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<BYTE>(i * 37 + 11);
    Bytes shortFile = RecordImage(3);
    // 195 bytes, one short of a record.
    shortFile.pop_back();
    const Bytes cases[] = {shortFile, Bytes{}, foreign, garbage};
    for (const Bytes& bad : cases) {
        // The trace shows the size: 195, 0, 196 and 196 in turn.
        SCOPED_TRACE(bad.size());
        WriteFileBytes(AppFile(), bad);
        SaveData s = FilledRecord();
        EXPECT_FALSE(s.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(s.musicVolume, 75);
        EXPECT_EQ(s.tutorial, 1);
        EXPECT_EQ(s.highestLevel, 7);
        // Scores keep the FilledRecord pattern, so a failed read leaves them alone.
        EXPECT_EQ(s.scores[0], 0x11111111);

        // The working directory's record takes a damaged one's place.
        WriteFileBytes(WorkFile(), RecordImage(9));
        ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(s.highestLevel, 9);
        // Removed so the next case finds no fallback record.
        fs::remove(WorkFile());
    }
    // A folder in the file's place reads as no file; a pipe too, at once.
    fs::remove(AppFile());
    fs::create_directories(AppFile());
    SaveData s = FilledRecord();
    EXPECT_FALSE(s.Read("data.sav", g_szSaveIdentity));
    fs::remove(AppFile());
    ASSERT_EQ(::mkfifo(AppFile().c_str(), 0600), 0);
    // Reading a named pipe returns at once instead of waiting for a writer.
    EXPECT_FALSE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_TRUE(s.Write("data.sav"));  // the pipe makes way for the record
    EXPECT_TRUE(s.Read("data.sav", g_szSaveIdentity));

    // Bytes after the record are not read.
    fs::remove(AppFile());
    Bytes longer = RecordImage(4);
    longer.resize(500, 0x77);
    WriteFileBytes(AppFile(), longer);
    EXPECT_TRUE(s.Read("data.sav", g_szSaveIdentity));
    // The file is 500 bytes, but only the first 196 are taken, giving level 4.
    EXPECT_EQ(s.highestLevel, 4);
}

TEST_F(SaveDataFiles, ReadMakesEveryFieldSound)
{
    const BYTE custom[6] = {DIK_W, DIK_S, DIK_A, DIK_D, DIK_SPACE, DIK_LCONTROL};
    // Each case spoils a valid image and gives the values a read settles on: volumes clamp to
    // 0..100, a tutorial byte other than 0 or 1 becomes 1, and keys null means the file's own
    // bindings stay.
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
        int music, sound, tutorial;
        const BYTE* keys;
    } cases[] = {
        {"as saved", [](Bytes&) {}, 40, 90, 0, custom},
        {"music far below", [](Bytes& b) { PutI32(b, 0, -469979304); }, 0, 90, 0, custom},
        {"volumes above", [](Bytes& b) { PutI32(b, 0, 101); PutI32(b, 4, 0x7FFFFFFF); }, 100, 100, 0, custom},
        {"sound below", [](Bytes& b) { PutI32(b, 4, -1); }, 40, 0, 0, custom},
        {"tutorial not 0 or 1", [](Bytes& b) { b[148] = 0xC3; }, 40, 90, 1, custom},
        {"no keys", [](Bytes& b) { std::memset(&b[188], 0, 6); }, 40, 90, 0, kDefaultKeys},
        {"a key twice", [](Bytes& b) { b[189] = b[188]; }, 40, 90, 0, kDefaultKeys},
        {"Enter", [](Bytes& b) { b[192] = DIK_RETURN; }, 40, 90, 0, kDefaultKeys},
        {"Escape", [](Bytes& b) { b[193] = DIK_ESCAPE; }, 40, 90, 0, kDefaultKeys},
        {"a key without a name", [](Bytes& b) { b[190] = DIK_F11; }, 40, 90, 0, kDefaultKeys},
        {"beyond the keys scanned", [](Bytes& b) { b[191] = 0xFF; }, 40, 90, 0, kDefaultKeys},
        {"the highest named key", [](Bytes& b) { b[191] = DIK_DELETE; }, 40, 90, 0, nullptr},
    };
    // Any rejected binding (none set, a duplicate, Enter, Escape, a key without a name, one beyond
    // the scanned range) resets all six to kDefaultKeys, not just the bad one; DIK_DELETE is
    // accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = RecordImage(3);
        c.spoil(image);
        WriteFileBytes(AppFile(), image);
        SaveData s{};
        ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(s.musicVolume, c.music);
        EXPECT_EQ(s.soundVolume, c.sound);
        EXPECT_EQ(s.tutorial, c.tutorial);
        // Expected keys are the case's own, or bytes 188 to 193 of the spoiled image.
        Bytes expectedKeys(c.keys ? c.keys : &image[188], (c.keys ? c.keys : &image[188]) + 6);
        EXPECT_EQ(Bytes(s.keyBindings, s.keyBindings + 6), expectedKeys);
        // What is written back is the sound record; the rest as it came.
        ASSERT_TRUE(s.Write("data.sav"));
        const Bytes written = ReadFileBytes(AppFile());
        ASSERT_EQ(written.size(), 196u);
        // The file holds the clamped value from memory, not the spoiled one.
        EXPECT_EQ(std::memcmp(&written[0], &s.musicVolume, 4), 0);
        EXPECT_EQ(written[148], c.tutorial);
        // Names and scores, bytes 8 to 147, pass through unchanged.
        EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 148), Bytes(image.begin() + 8, image.begin() + 148));
    }
}

TEST_F(SaveDataFiles, NothingThePlayerSavedIsLost)
{
    Bytes shortFile = RecordImage(3);
    shortFile.resize(150);
    Bytes foreign = RecordImage(3);
    foreign[150] ^= 0x01;
    Bytes garbage(196);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<BYTE>(i * 37 + 11);
    Bytes outOfRange = RecordImage(3);
    PutI32(outOfRange, 0, -469979304);
    const Bytes earlier0 = {'o', 'n', 'e'};
    const Bytes earlier1 = {'t', 'w', 'o'};
    // file is what the folder holds before Read; keptAs names the copy Write must leave, if any.
    // With .unreadable and .1 already taken the copy goes to .2, and an empty file is overwritten
    // with no copy and no message.
    const struct {
        const char* what;
        Bytes file;             // what lies there
        bool earlierCopies;     // data.sav.unreadable and .1 are there already
        bool reads;
        const char* keptAs;     // null: nothing to keep
    } cases[] = {
        {"short", shortFile, false, false, "data.sav.unreadable"},
        {"foreign identity", foreign, false, false, "data.sav.unreadable"},
        {"garbage", garbage, false, false, "data.sav.unreadable"},
        {"valid, a field out of range", outOfRange, false, true, nullptr},
        {"copies kept earlier", garbage, true, false, "data.sav.unreadable.2"},
        {"empty", Bytes{}, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty application folder.
        fs::remove_all(AppDir());
        WriteFileBytes(AppFile(), c.file);
        if (c.earlierCopies) {
            WriteFileBytes(AppDir() / "data.sav.unreadable", earlier0);
            WriteFileBytes(AppDir() / "data.sav.unreadable.1", earlier1);
        }
        SaveData s{};
        EXPECT_EQ(s.Read("data.sav", g_szSaveIdentity), c.reads);
        // A score only the new record has, to tell it apart after the writes.
        s.scores[0] = 777;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(s.Write("data.sav"));
        // The second Write must keep no further copy, so "kept as" appears once for two writes.
        EXPECT_TRUE(s.Write("data.sav"));
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.keptAs) {
            EXPECT_EQ(ReadFileBytes(AppDir() / c.keptAs), c.file);
            EXPECT_EQ(Occurrences(err, "kept as"), 1) << err;
            EXPECT_NE(err.find(c.keptAs), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        if (c.earlierCopies) {
            EXPECT_EQ(ReadFileBytes(AppDir() / "data.sav.unreadable"), earlier0);
            EXPECT_EQ(ReadFileBytes(AppDir() / "data.sav.unreadable.1"), earlier1);
        }
        // One copy at most; the new record is in place.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(AppDir()))
            ++files;
        // The record itself, plus a kept copy, plus the two earlier copies when present.
        EXPECT_EQ(files, 1u + (c.keptAs ? 1u : 0u) + (c.earlierCopies ? 2u : 0u));
        SaveData again{};
        ASSERT_TRUE(again.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(again.scores[0], 777);
    }
}

TEST_F(SaveDataFiles, ReadOnlyFolderSaysOnceThatNothingIsSaved)
{
    const Bytes image = RecordImage(12);
    WriteFileBytes(AppFile(), image);
    const Bytes garbage(196, 0x5A);
    fs::create_directories(DocsDir() / "locked" / "Torvik");
    WriteFileBytes(DocsDir() / "locked" / "Torvik" / "data.sav", garbage);
    // Owner read and execute only: the file can be read, but nothing in the folder can be created
    // or replaced.
    fs::permissions(AppDir(), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(DocsDir() / "locked" / "Torvik", fs::perms::owner_read | fs::perms::owner_exec);
    std::string err;
    const int code = RunAsPlayer(
        [&] {
            SaveData s{};
            if (!s.Read("data.sav", g_szSaveIdentity))
                return 1;
            s.highestLevel = 30;
            if (s.Write("data.sav") || s.Write("data.sav"))
                return 2;
            // A file that cannot be kept is not written over.
            ::setenv("XDG_DATA_HOME", (DocsDir() / "locked").c_str(), 1);
            // XDG_DATA_HOME is set only in the child's environment; it moves the application
            // folder under locked, whose garbage file Read cannot accept and Write cannot copy
            // aside there.
            return s.Write("data.sav") || s.Write("data.sav") ? 3 : 0;
        },
        err);
    // Restored after the child so the fixture can remove the folders.
    fs::permissions(AppDir(), fs::perms::owner_all);
    fs::permissions(DocsDir() / "locked" / "Torvik", fs::perms::owner_all);
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(ReadFileBytes(AppFile()), image);
    EXPECT_EQ(ReadFileBytes(DocsDir() / "locked" / "Torvik" / "data.sav"), garbage);
    // Two failed writes per folder, one message per folder.
    EXPECT_EQ(Occurrences(err, "cannot save"), 2) << err;  // once for each folder
    EXPECT_EQ(Occurrences(err, AppFile().string()), 1) << err;
    EXPECT_EQ(Occurrences(err, "kept as"), 0) << err;
}

TEST_F(SaveDataFiles, HighestLevelLimits)
{
    // Levels 0 to 60 read as stored; 61 and above read as 0.
    const struct {
        int stored;
        int read;
    } reads[] = {{0, 0}, {59, 59}, {60, 60}, {61, 0}, {255, 0}};
    for (const auto& c : reads) {
        WriteFileBytes(AppFile(), RecordImage(c.stored));
        SaveData s{};
        s.Read("data.sav", g_szSaveIdentity);
        EXPECT_EQ(s.highestLevel, c.read) << c.stored;
    }
    SaveData s{};
    s.highestLevel = 60;
    s.Write("data.sav");
    // Writing 60 lowers the level to 59 in memory as well as in the file.
    EXPECT_EQ(s.highestLevel, 59);
    EXPECT_EQ(ReadFileBytes(AppFile()).at(181), 59 ^ kSaveLevelKey);
}

TEST_F(SaveDataFiles, FailedWriteKeepsThePreviousRecord)
{
    const Bytes image = RecordImage(12);
    WriteFileBytes(AppFile(), image);
    // The temporary file's place is taken by a folder that cannot go.
    fs::create_directories(AppDir() / "data.sav.tmp" / "busy");
    SaveData s{};
    s.highestLevel = 30;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Write("data.sav"));
    // The repeated failure is reported only once, as the count below checks.
    EXPECT_FALSE(s.Write("data.sav"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFileBytes(AppFile()), image);
    EXPECT_EQ(Occurrences(err, "cannot save"), 1) << err;
}

TEST_F(SaveDataFiles, ApplicationFolderPathTooLongIsNeverOpened)
{
    // The folder itself fits MAX_PATH, the file name does not.
    std::string deep = DocsDir().string();
    // deep ends up MAX_PATH - 8 characters: DocsDir's length, the slash, and MAX_PATH - 1 - that
    // length - 8 letters.
    deep += "/" + std::string(MAX_PATH - 1 - deep.size() - 8, 'd');
    fs::create_directories(deep);
    testsupport::XdgDataHome xdg(deep);
    // Only the working directory holds a record, so Read has to fall back to it.
    WriteFileBytes(WorkFile(), RecordImage(8));
    SaveData s{};
    ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(s.highestLevel, 8);
    s.highestLevel = 9;
    s.Write("data.sav");
    // Write does not fall back to the working directory when the application path is too long.
    EXPECT_EQ(ReadFileBytes(WorkFile()), RecordImage(8));
}

TEST(SaveDataTable, NewScorePushesTheLowerEntriesDown)
{
    SaveData s{};
    for (int rank = 0; rank < 10; ++rank) {
        s.scores[rank] = 50000 - 5000 * rank;
        s.names[rank][0] = static_cast<char>('A' + rank);
    }
    // 47000 falls between ranks 0 and 1; 5000 ties the last entry and takes rank 9, pushing it
    // out; 4999 changes nothing; 45000 ties rank 1 and goes above it, so a tie ranks the new score
    // first.
    const struct {
        int score;
        int rank;
    } cases[] = {{47000, 1}, {5000, 9}, {4999, -1}, {90000, 0}, {45000, 1}};
    for (const auto& c : cases) {
        // GetHighScoreRank changes the table it is called on, so each case starts from a copy.
        SaveData t = s;
        EXPECT_EQ(t.GetHighScoreRank(c.score), c.rank) << c.score;
        for (int rank = 0; rank < 10; ++rank) {
            // Above the new rank nothing moves; below it each entry is the one from the rank above.
            const int from = c.rank < 0 || rank < c.rank ? rank : rank - 1;
            if (rank == c.rank) {
                EXPECT_EQ(t.scores[rank], c.score);
                EXPECT_EQ(t.names[rank][0], '\0') << "the new name is not entered yet";
            } else {
                EXPECT_EQ(t.scores[rank], s.scores[from]) << c.score << " rank " << rank;
                EXPECT_EQ(t.names[rank][0], s.names[from][0]) << c.score << " rank " << rank;
            }
        }
    }
}

TEST(SaveDataTable, NamesAndKeyBindings)
{
    SaveData s{};
    // The tenth byte lies after the terminator.
    const char name[10] = {'B', 'O', 'B', 'B', 'Y', 'J', 'O', 'E', '\0', 'x'};
    s.SetHighScoreName(name, 3);
    EXPECT_EQ(std::memcmp(s.names[3], name, 10), 0); // the tenth byte comes along
    char shown[11];
    s.GetHighScoreName(3, shown);
    EXPECT_STREQ(shown, "BOBBYJOE");

    const SaveData before = s;
    // Ranks outside 0..9 and actions outside 0..5 change nothing.
    s.SetHighScoreName(name, 10);
    s.SetHighScoreName(name, -1);
    s.SetKeyBinding(6, DIK_Q);
    s.SetKeyBinding(255, DIK_Q);
    EXPECT_TRUE(SameBytes(s, before));
    s.GetHighScoreName(10, shown);
    // An out-of-range rank gives an empty name.
    EXPECT_STREQ(shown, "");

    const BYTE keys[6] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_LMENU};
    for (BYTE action = 0; action < 6; ++action)
        s.SetKeyBinding(action, keys[action]);
    EXPECT_EQ(std::memcmp(s.keyBindings, keys, 6), 0);
}

TEST(SaveDataIdentity, ScrambleAndCheck)
{
    // ScrambleIdentity lowercases before the XOR, so the capital first letter is stored as 't' ^
    // key. CheckIdentity ignores case and accepts a prefix, the empty text too, but not a
    // differing letter.
    char field[32] = "Torvik";
    SaveData::ScrambleIdentity(field);
    EXPECT_EQ(static_cast<BYTE>(field[0]), 't' ^ kSaveIdentityKey);
    EXPECT_EQ(static_cast<BYTE>(field[31]), kSaveIdentityKey); // NUL becomes the key
    EXPECT_TRUE(SaveData::CheckIdentity(field, "TORVIK"));
    EXPECT_TRUE(SaveData::CheckIdentity(field, "tor"));
    EXPECT_TRUE(SaveData::CheckIdentity(field, ""));
    EXPECT_FALSE(SaveData::CheckIdentity(field, "torvix"));

    // A text longer than the field never matches, and is not read past it.
    char full[32];
    // 32 letters with no NUL fill the whole field; a 32-letter text matches, and a 33rd letter
    // makes it fail.
    std::memset(full, 't', sizeof full);
    SaveData::ScrambleIdentity(full);
    EXPECT_TRUE(SaveData::CheckIdentity(full, std::string(32, 't').c_str()));
    EXPECT_FALSE(SaveData::CheckIdentity(full, std::string(33, 't').c_str()));
}
