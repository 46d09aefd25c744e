#include "game/SaveData.h"

#include "GameFilesFixture.h"

#include "platform/dinput/dinput.h"
#include "support/TestFiles.h"

#include <cstring>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using test_files::ReadFileBytes;
using test_files::WriteFileBytes;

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
    std::memcpy(&b[18], "0123456789", 10); // 10 bytes, no NUL
    for (int rank = 0; rank < 10; ++rank)
        PutI32(b, 108 + 4 * rank, 50000 - 5000 * rank);
    b[148] = 0;         // tutorial off
    char identity[32] = {};
    std::strcpy(identity, g_szSaveIdentity);
    for (int i = 0; i < 32; ++i)
        b[149 + i] = static_cast<BYTE>(identity[i] ^ kSaveIdentityKey);
    b[181] = static_cast<BYTE>(level ^ kSaveLevelKey);
    b[182] = 0xAB;      // padding goes back as it came
    b[183] = 0xCD;
    PutI32(b, 184, 0x12345678);
    const BYTE keys[6] = {DIK_W, DIK_S, DIK_A, DIK_D, DIK_SPACE, DIK_LCONTROL};
    std::memcpy(&b[188], keys, 6);
    b[194] = 0xEE;
    b[195] = 0xFF;
    return b;
}

// A record with every field set, to see what a read keeps.
SaveData FilledRecord()
{
    SaveData s;
    std::memset(&s, 0x11, sizeof s);
    s.highestLevel = 7;
    return s;
}

bool SameBytes(const SaveData& a, const SaveData& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class SaveDataFiles : public GameFilesTest {
protected:
    fs::path AppFile() const { return AppDir() / "data.sav"; }
    fs::path WorkFile() const { return WorkDir() / "data.sav"; }
};

} // namespace

TEST_F(SaveDataFiles, RoundTripIsByteForByte)
{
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

    fs::remove(AppFile());
    s.Write("data.sav");
    EXPECT_EQ(ReadFileBytes(AppFile()), image);
    EXPECT_FALSE(fs::exists(AppDir() / "data.sav.tmp"));
}

TEST_F(SaveDataFiles, NoFileAnywhereGivesTheDefaultsAndKeepsTheRest)
{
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
    EXPECT_EQ(ReadFileBytes(WorkFile()), image); // never written there
    SaveData again{};
    ASSERT_TRUE(again.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(again.highestLevel, 6);            // the application folder's now
}

TEST_F(SaveDataFiles, FileThatIsNotOurWholeRecordCountsAsMissing)
{
    Bytes foreign = RecordImage(3);
    foreign[149] ^= 0x20 ^ 0x01; // another identity
    Bytes garbage(196);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<BYTE>(i * 37 + 11);
    Bytes shortFile = RecordImage(3);
    shortFile.pop_back();
    const Bytes cases[] = {shortFile, Bytes{}, foreign, garbage};
    for (const Bytes& bad : cases) {
        SCOPED_TRACE(bad.size());
        WriteFileBytes(AppFile(), bad);
        SaveData s = FilledRecord();
        EXPECT_FALSE(s.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(s.musicVolume, 75);
        EXPECT_EQ(s.tutorial, 1);
        EXPECT_EQ(s.highestLevel, 7);
        EXPECT_EQ(s.scores[0], 0x11111111);

        // The working directory's record takes a damaged one's place.
        WriteFileBytes(WorkFile(), RecordImage(9));
        ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
        EXPECT_EQ(s.highestLevel, 9);
        fs::remove(WorkFile());
    }
    // A folder in the file's place reads as no file.
    fs::remove(AppFile());
    fs::create_directories(AppFile());
    SaveData s = FilledRecord();
    EXPECT_FALSE(s.Read("data.sav", g_szSaveIdentity));

    // Bytes after the record are not read.
    fs::remove(AppFile());
    Bytes longer = RecordImage(4);
    longer.resize(500, 0x77);
    WriteFileBytes(AppFile(), longer);
    EXPECT_TRUE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(s.highestLevel, 4);
}

TEST_F(SaveDataFiles, HighestLevelLimits)
{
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
    s.Write("data.sav");
    EXPECT_EQ(ReadFileBytes(AppFile()), image);
}

TEST_F(SaveDataFiles, ApplicationFolderPathTooLongIsNeverOpened)
{
    // The folder itself fits MAX_PATH, the file name does not.
    std::string deep = DocsDir().string();
    deep += "/" + std::string(MAX_PATH - 1 - deep.size() - 8, 'd');
    fs::create_directories(deep);
    testsupport::XdgDataHome xdg(deep);
    WriteFileBytes(WorkFile(), RecordImage(8));
    SaveData s{};
    ASSERT_TRUE(s.Read("data.sav", g_szSaveIdentity));
    EXPECT_EQ(s.highestLevel, 8);
    s.highestLevel = 9;
    s.Write("data.sav");
    EXPECT_EQ(ReadFileBytes(WorkFile()), RecordImage(8));
}

TEST(SaveDataTable, NewScorePushesTheLowerEntriesDown)
{
    SaveData s{};
    for (int rank = 0; rank < 10; ++rank) {
        s.scores[rank] = 50000 - 5000 * rank;
        s.names[rank][0] = static_cast<char>('A' + rank);
    }
    const struct {
        int score;
        int rank;
    } cases[] = {{47000, 1}, {5000, 9}, {4999, -1}, {90000, 0}, {45000, 1}};
    for (const auto& c : cases) {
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
    const char name[10] = {'B', 'O', 'B', 'B', 'Y', 'J', 'O', 'E', '\0', 'x'};
    s.SetHighScoreName(name, 3);
    EXPECT_EQ(std::memcmp(s.names[3], name, 10), 0); // the tenth byte comes along
    char shown[11];
    s.GetHighScoreName(3, shown);
    EXPECT_STREQ(shown, "BOBBYJOE");

    const SaveData before = s;
    s.SetHighScoreName(name, 10);
    s.SetHighScoreName(name, -1);
    s.SetKeyBinding(6, DIK_Q);
    s.SetKeyBinding(255, DIK_Q);
    EXPECT_TRUE(SameBytes(s, before));
    s.GetHighScoreName(10, shown);
    EXPECT_STREQ(shown, "");

    const BYTE keys[6] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_LMENU};
    for (BYTE action = 0; action < 6; ++action)
        s.SetKeyBinding(action, keys[action]);
    EXPECT_EQ(std::memcmp(s.keyBindings, keys, 6), 0);
}

TEST(SaveDataIdentity, ScrambleAndCheck)
{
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
    std::memset(full, 't', sizeof full);
    SaveData::ScrambleIdentity(full);
    EXPECT_TRUE(SaveData::CheckIdentity(full, std::string(32, 't').c_str()));
    EXPECT_FALSE(SaveData::CheckIdentity(full, std::string(33, 't').c_str()));
}
