// Archives made by Info-ZIP `zip -P` with the game's archive password.
#include "core/Settings.h"
#include "media/ZipReader.h"

#include "ZipTestSupport.h"

#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace zip_archive_test {

using namespace ziptest;

namespace {

// Shared fixture: one encrypted archive is built for the whole suite, and each test opens its own
// handle so that a half-read item in one test never leaks into the next.
class InfoZipArchive : public ::testing::Test {
protected:
    // Writes six source files, pins their modification and access times, then zips five with
    // compression and appends stored.bin uncompressed, all with the archive password.
    static void SetUpTestSuite()
    {
        // With UTC as the zone, the DOS date and time that zip stores equal the Unix times set
        // below, which the creation-time check relies on.
        UseTimeZone("UTC");
        s_dir = std::make_unique<ScratchDir>("infozip");
        const fs::path src = s_dir->path() / "src";
        // big.bin is 1536*1024+77 = 1,572,941 bytes, more than one 0x100000 buffer, so memory
        // unpacking needs a second call; empty.txt is zero bytes.
        s_items = {
            {"bonus/particule.dds", MakeData(5000, 1)},
            {"Textures/MixedCase.TGA", MakeData(3000, 2)},
            {"e.txt", "Jouer\nOptions\nQuitter\n"},
            {"big.bin", MakeData(1536 * 1024 + 77, 3)},
            {"empty.txt", ""},
            {"stored.bin", MakeData(2000, 4)},
        };
        for (const auto& [name, data] : s_items)
            WriteBytes(src / name, data);
        const std::string touch = "cd " + Quote(src.string()) + " && touch -m -d @" + std::to_string(MTIME) +
                                  " * */* && touch -a -d @" + std::to_string(ATIME) + " * */*";
        ASSERT_EQ(RunCommand(touch), 0);
        s_archive = s_dir->path() / "data.tex";
        const std::string zip = "cd " + Quote(src.string()) + " && TZ=UTC zip -q -P " + Quote(ArchivePassword()) +
                                " " + Quote(s_archive.string());
        // The order on this command line sets the item indexes: bonus/particule.dds 0,
        // Textures/MixedCase.TGA 1, e.txt 2, big.bin 3, empty.txt 4; the tests below use these
        // numbers.
        ASSERT_EQ(RunCommand(zip + " bonus/particule.dds Textures/MixedCase.TGA e.txt big.bin empty.txt"), 0);
        // Running zip again on the same archive adds stored.bin with -0 (no compression) as the
        // last item, index 5, giving six items in all.
        ASSERT_EQ(RunCommand(zip + " -0 stored.bin"), 0);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        UseTimeZone("UTC");
        // Every test starts from a freshly opened handle, so no item is left open from an earlier
        // test.
        m_zip = OpenZipFile(s_archive.c_str(), ArchivePassword());
        ASSERT_NE(m_zip, nullptr);
    }
    void TearDown() override
    {
        // SetUp's ASSERT can leave m_zip null; closing is only checked when a handle exists.
        if (m_zip) {
            EXPECT_EQ(CloseZip(m_zip), ZR_OK);
        }
    }

    // Case-sensitive lookup. The -2 start value differs from any index the lookup writes, and a
    // failed lookup is reported with the name that caused it.
    int IndexOf(const char* name)
    {
        int index = -2;
        EXPECT_EQ(FindZipItem(m_zip, name, false, &index, nullptr), ZR_OK) << name;
        return index;
    }

    static std::unique_ptr<ScratchDir> s_dir;
    static fs::path s_archive;
    static std::map<std::string, std::string> s_items;
    ZipHandle* m_zip = nullptr;
};

// Definitions of the suite-wide statics filled once by SetUpTestSuite and shared by all tests.
std::unique_ptr<ScratchDir> InfoZipArchive::s_dir;
fs::path InfoZipArchive::s_archive;
std::map<std::string, std::string> InfoZipArchive::s_items;

} // namespace

TEST_F(InfoZipArchive, EveryItemReadsBackWholeWithItsDescription)
{
    ZipItemInfo all{};
    // Index -1 describes the archive itself: its index field holds the item count (6), with an
    // empty name and a zero size.
    ASSERT_EQ(GetZipItem(m_zip, -1, &all), ZR_OK);
    EXPECT_EQ(all.index, 6);
    EXPECT_EQ(all.name[0], '\0');
    EXPECT_EQ(all.uncompressedSize, 0u);

    for (const auto& [name, data] : s_items) {
        SCOPED_TRACE(name);
        const int index = IndexOf(name.c_str());
        ZipItemInfo info{};
        ASSERT_EQ(GetZipItem(m_zip, index, &info), ZR_OK);
        EXPECT_EQ(info.index, index);
        EXPECT_STREQ(info.name, name.c_str());
        EXPECT_EQ(info.uncompressedSize, data.size());
        EXPECT_EQ(info.attributes, ZIP_ATTR_ARCHIVE);   // Unix 0644: writable, not a folder
        // Both times match exactly, so they come from the Unix timestamps that zip stores per
        // item, not from the two-second DOS time.
        EXPECT_EQ(FileTimeToU64(info.modificationTime), FileTimeToU64(UnixTimeToFileTime(MTIME)));
        EXPECT_EQ(FileTimeToU64(info.accessTime), FileTimeToU64(UnixTimeToFileTime(ATIME)));
        // No creation time in the block: the DOS time, local (UTC here).
        EXPECT_EQ(FileTimeToU64(info.creationTime), FileTimeToU64(UnixTimeToFileTime(MTIME)));
        if (name == "stored.bin") {
            // For example, 2000 data bytes plus the 12-byte encryption header give 2012.
            EXPECT_EQ(info.compressedSize, data.size() + 12);   // stored behind the encryption header
        }
        std::string out;
        EXPECT_EQ(ReadItem(m_zip, index, out), ZR_OK);
        EXPECT_TRUE(out == data);
    }
}

TEST_F(InfoZipArchive, FindFoldsCaseOnlyWhenAsked)
{
    int index = -2;
    ZipItemInfo info{};
    // With case folding on, an upper-case query finds item 0, and the returned name keeps the
    // spelling stored in the archive.
    EXPECT_EQ(FindZipItem(m_zip, "BONUS/PARTICULE.DDS", true, &index, &info), ZR_OK);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(info.name, "bonus/particule.dds");
    EXPECT_EQ(FindZipItem(m_zip, "textures/mixedcase.tga", true, &index, nullptr), ZR_OK);
    EXPECT_EQ(index, 1);
    // Both output pointers may be null when only the result code is wanted.
    EXPECT_EQ(FindZipItem(m_zip, "e.txt", true, nullptr, nullptr), ZR_OK);

    // Without folding, upper case misses; a backslash is not taken as a folder separator in item
    // names; the last name is simply absent.
    const char* misses[] = {"BONUS/PARTICULE.DDS", "bonus\\particule.dds", "missing.tga"};
    for (const char* name : misses) {
        SCOPED_TRACE(name);
        // Outputs are filled with junk first, so the checks prove that a miss overwrites them:
        // index -1, info index -1, empty name, zero attributes and size.
        index = 7;
        std::memset(&info, 0x5A, sizeof(info));
        EXPECT_EQ(FindZipItem(m_zip, name, false, &index, &info), ZR_NOTFOUND);
        EXPECT_EQ(g_zipLastResult, ZR_NOTFOUND);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(info.index, -1);
        EXPECT_EQ(info.name[0], '\0');
        EXPECT_EQ(info.attributes, 0u);
        EXPECT_EQ(info.uncompressedSize, 0u);
    }
    const std::string longName(256, 'a');
    // A 256-character name is reported as not found rather than rejected as a bad argument.
    EXPECT_EQ(FindZipItem(m_zip, longName.c_str(), true, &index, nullptr), ZR_NOTFOUND);
    EXPECT_EQ(FindZipItem(m_zip, nullptr, true, &index, nullptr), ZR_ARGS);
}

TEST_F(InfoZipArchive, WrongOrMissingPasswordIsRefused)
{
    // Wrong passwords that the check byte rejects (zip's random encryption
    // headers let one in 256 through; the CRC then refuses the data).
    const std::string archive = ReadBytes(s_archive);
    // The empty password is tried first. A candidate is kept only if both test items reject it at
    // the check byte, so every unzip below fails with ZR_PASSWORD rather than a CRC error.
    std::vector<std::string> wrong;
    for (int i = 0; wrong.size() < 2 && i < 1000; ++i) {
        const std::string candidate = i == 0 ? "" : "mbt..s" + std::to_string(i);
        if (!PassesCheckByte(archive, "bonus/particule.dds", candidate.c_str()) &&
            !PassesCheckByte(archive, "stored.bin", candidate.c_str()))
            wrong.push_back(candidate);
    }
    ASSERT_EQ(wrong.size(), 2u);
    // The trailing null covers opening with no password at all.
    const char* passwords[] = {wrong[0].c_str(), wrong[1].c_str(), nullptr};
    for (const char* password : passwords) {
        SCOPED_TRACE(password ? "wrong" : "none");
        // Opening does not check the password; it is refused only when an item is unpacked.
        ZipHandle* zip = OpenZipFile(s_archive.c_str(), password);
        ASSERT_NE(zip, nullptr);
        for (const char* name : {"bonus/particule.dds", "stored.bin"}) {
            int index = -1;
            ASSERT_EQ(FindZipItem(zip, name, false, &index, nullptr), ZR_OK);
            char buffer[8192];
            // 8192 bytes hold either item (5000 or 2000 bytes), so ZR_PASSWORD can't be confused
            // with ZR_MORE.
            EXPECT_EQ(UnzipItemToMemory(zip, index, buffer, sizeof(buffer)), ZR_PASSWORD);
            EXPECT_EQ(g_zipLastResult, ZR_PASSWORD);
            // The item was closed: the next call tries again and fails again.
            EXPECT_EQ(UnzipItemToMemory(zip, index, buffer, sizeof(buffer)), ZR_PASSWORD);
        }
        EXPECT_EQ(CloseZip(zip), ZR_OK);
    }
}

TEST_F(InfoZipArchive, MemoryUnpackStreamsUntilACallDeliversNothing)
{
    const int big = IndexOf("big.bin");
    const std::string& data = s_items["big.bin"];
    std::vector<char> buffer(0x100000);

    // More than 1 MiB: the first call fills the buffer, the next goes on.
    ASSERT_EQ(UnzipItemToMemory(m_zip, big, buffer.data(), 0x100000), ZR_MORE);
    EXPECT_EQ(std::memcmp(buffer.data(), data.data(), 0x100000), 0);
    ASSERT_EQ(UnzipItemToMemory(m_zip, big, buffer.data(), 0x100000), ZR_MORE);
    EXPECT_EQ(std::memcmp(buffer.data(), data.data() + 0x100000, data.size() - 0x100000), 0);
    EXPECT_EQ(UnzipItemToMemory(m_zip, big, buffer.data(), 0x100000), ZR_OK);

    // Describing an item ends the open one: the next call starts again.
    ASSERT_EQ(UnzipItemToMemory(m_zip, big, buffer.data(), 100), ZR_MORE);
    ZipItemInfo info{};
    ASSERT_EQ(GetZipItem(m_zip, 0, &info), ZR_OK);
    ASSERT_EQ(UnzipItemToMemory(m_zip, big, buffer.data(), 100), ZR_MORE);
    EXPECT_EQ(std::memcmp(buffer.data(), data.data(), 100), 0);
    // So does another index.
    const int text = IndexOf("e.txt");
    // e.txt is 22 bytes and fits at once, but the call still answers ZR_MORE; the following empty
    // call ends it with ZR_OK.
    ASSERT_EQ(UnzipItemToMemory(m_zip, text, buffer.data(), 0x100000), ZR_MORE);   // whole item, still 0x600
    EXPECT_EQ(std::string(buffer.data(), s_items["e.txt"].size()), s_items["e.txt"]);
    EXPECT_EQ(UnzipItemToMemory(m_zip, text, buffer.data(), 0x100000), ZR_OK);
    // Going back to big.bin after e.txt starts again from its first byte.
    ASSERT_EQ(UnzipItemToMemory(m_zip, big, buffer.data(), 100), ZR_MORE);
    EXPECT_EQ(std::memcmp(buffer.data(), data.data(), 100), 0);

    // Length 0 opens and closes the item.
    EXPECT_EQ(UnzipItemToMemory(m_zip, text, buffer.data(), 0), ZR_OK);
    EXPECT_EQ(UnzipItemToMemory(m_zip, text, nullptr, 0), ZR_OK);
    // An empty item delivers nothing at once.
    EXPECT_EQ(UnzipItemToMemory(m_zip, IndexOf("empty.txt"), buffer.data(), 16), ZR_OK);

    // Unlike GetZipItem, unpacking refuses -1; 6 equals the item count and is out of range; a null
    // buffer with a non-zero length is refused too.
    EXPECT_EQ(UnzipItemToMemory(m_zip, -1, buffer.data(), 16), ZR_ARGS);
    EXPECT_EQ(UnzipItemToMemory(m_zip, 6, buffer.data(), 16), ZR_ARGS);
    EXPECT_EQ(UnzipItemToMemory(m_zip, text, nullptr, 16), ZR_ARGS);
    EXPECT_EQ(UnzipItemInternal(m_zip, text, buffer.data(), 16, 4), ZR_ARGS);
}

TEST_F(InfoZipArchive, ItemIndexRange)
{
    ZipItemInfo info{};
    // The valid range is -1 through 5: -2 and 6 are refused.
    EXPECT_EQ(GetZipItem(m_zip, -2, &info), ZR_ARGS);
    EXPECT_EQ(GetZipItem(m_zip, 6, &info), ZR_ARGS);
    EXPECT_EQ(GetZipItem(m_zip, 5, &info), ZR_OK);
    EXPECT_STREQ(info.name, "stored.bin");
    // Back to an earlier item after a later one, and the cached one again.
    EXPECT_EQ(GetZipItem(m_zip, 1, &info), ZR_OK);
    EXPECT_STREQ(info.name, "Textures/MixedCase.TGA");
    EXPECT_EQ(GetZipItem(m_zip, 1, &info), ZR_OK);
    EXPECT_STREQ(info.name, "Textures/MixedCase.TGA");
    // A null info pointer is refused even for a valid index.
    EXPECT_EQ(GetZipItem(m_zip, 1, nullptr), ZR_ARGS);
}

TEST_F(InfoZipArchive, JunkBeforeTheArchiveIsSkipped)
{
    // Data in front of the archive in the same file, and an archive read from
    // a descriptor that stands in the middle of a file.
    const std::string archive = ReadBytes(s_archive);
    // 4099 bytes of junk put the archive at an offset that is not a round number, and the reader
    // has to find the archive's true start.
    const std::string junk = MakeData(4099, 9);
    const fs::path prefixed = s_dir->path() / "prefixed.tex";
    WriteBytes(prefixed, junk + archive);

    ZipHandle* byName = OpenZipFile(prefixed.c_str(), ArchivePassword());
    ASSERT_NE(byName, nullptr);
    const int fd = ::open(prefixed.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor is positioned 1000 bytes in, inside the junk, before it is handed over.
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    ZipHandle* byHandle = OpenZipHandle(fd, ArchivePassword());
    ASSERT_NE(byHandle, nullptr);
    // The memory copy has no junk, so all three ways of opening must give the same items.
    ZipHandle* byMemory = OpenZipMemory(archive.data(), static_cast<DWORD>(archive.size()), ArchivePassword());
    ASSERT_NE(byMemory, nullptr);

    for (ZipHandle* zip : {byName, byHandle, byMemory}) {
        for (const auto& [name, data] : s_items) {
            SCOPED_TRACE(name);
            int index = -1;
            ZipItemInfo info{};
            ASSERT_EQ(FindZipItem(zip, name.c_str(), false, &index, &info), ZR_OK);
            // The times come from the local extra field, found at the right place.
            EXPECT_EQ(FileTimeToU64(info.accessTime), FileTimeToU64(UnixTimeToFileTime(ATIME)));
            std::string out;
            EXPECT_EQ(ReadItem(zip, index, out, 70000), ZR_OK);
            EXPECT_TRUE(out == data);
        }
        EXPECT_EQ(CloseZip(zip), ZR_OK);
    }
    // lseek still succeeding shows that CloseZip left the caller's descriptor open.
    EXPECT_NE(::lseek(fd, 0, SEEK_CUR), -1);   // the caller's descriptor stays open
    ::close(fd);
}

TEST_F(InfoZipArchive, CorruptLocalHeaderFailsThatItemOnly)
{
    std::string archive = ReadBytes(s_archive);
    // find returns the first hit, and an item's local header comes before its central directory
    // entry.
    const size_t nameAt = archive.find("e.txt");   // the local header's copy comes first
    ASSERT_NE(nameAt, std::string::npos);
    // A local file header has a fixed 30 bytes before the name, and the name length sits at offset
    // 26; adding one makes it disagree with the central directory.
    const size_t header = nameAt - 30;
    ASSERT_EQ(archive.compare(header, 4, "PK\x03\x04"), 0);
    archive[header + 26] = static_cast<char>(archive[header + 26] + 1);   // name length
    const fs::path corrupt = s_dir->path() / "corrupt.tex";
    WriteBytes(corrupt, archive);

    ZipHandle* zip = OpenZipFile(corrupt.c_str(), ArchivePassword());
    ASSERT_NE(zip, nullptr);
    int index = -1;
    ZipItemInfo info{};
    // The lookup reports ZR_CORRUPT yet still fills in index 2 from the central directory.
    EXPECT_EQ(FindZipItem(zip, "e.txt", false, &index, &info), ZR_CORRUPT);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(GetZipItem(zip, 2, &info), ZR_CORRUPT);
    char buffer[256];
    // Unpacking to memory reports the failure as ZR_FLATE, while unpacking to a file reports
    // ZR_CORRUPT and leaves no file behind.
    EXPECT_EQ(UnzipItemToMemory(zip, 2, buffer, sizeof(buffer)), ZR_FLATE);
    ScratchDir out("corrupt-out");
    EXPECT_EQ(SetZipBaseDir(zip, out.str().c_str()), ZR_OK);
    EXPECT_EQ(UnzipItemToFile(zip, 2, "e.txt"), ZR_CORRUPT);
    EXPECT_FALSE(fs::exists(out.path() / "e.txt"));
    // The archive stays usable.
    std::string data;
    // Other items in the same archive still read correctly.
    EXPECT_EQ(ReadItem(zip, 0, data), ZR_OK);
    EXPECT_TRUE(data == s_items["bonus/particule.dds"]);
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

TEST_F(InfoZipArchive, OpenFailures)
{
    // A missing file, a file that is not an archive, and a two-byte buffer all give ZR_NOFILE.
    EXPECT_EQ(OpenZipFile((s_dir->path() / "missing.tex").c_str(), nullptr), nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_NOFILE);
    const fs::path text = s_dir->path() / "src" / "e.txt";
    EXPECT_EQ(OpenZipFile(text.c_str(), nullptr), nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_NOFILE);
    EXPECT_EQ(OpenZipMemory("PK", 2, nullptr), nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_NOFILE);
    // A null buffer is an argument error even with a length of 22, the size of an
    // end-of-central-directory record.
    EXPECT_EQ(OpenZipMemory(nullptr, 22, nullptr), nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_ARGS);
    EXPECT_EQ(OpenZipInternal(s_archive.c_str(), 0, 5, nullptr), nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_ARGS);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A pipe can't be seeked, so opening it fails with ZR_SEEK.
    EXPECT_EQ(OpenZipHandle(pipeFds[0], nullptr), nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_SEEK);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    // A game path: '\' separates folders and letter case is repaired.
    const std::string gamePath = (s_dir->path() / "DATA.TEX").string();
    // The file on disk is data.tex, so this open works only because the case of the path is
    // repaired.
    ZipHandle* zip = OpenZipFile(gamePath.c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(g_zipLastResult, ZR_OK);
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

TEST_F(InfoZipArchive, HandleChecksAndLastResult)
{
    ZipItemInfo info{};
    int index = 0;
    char buffer[4];
    // Every entry point refuses a null handle with ZR_ARGS, and the lookup does not touch its
    // outputs.
    EXPECT_EQ(GetZipItem(nullptr, 0, &info), ZR_ARGS);
    EXPECT_EQ(FindZipItem(nullptr, "e.txt", true, &index, &info), ZR_ARGS);
    EXPECT_EQ(index, 0);   // left as it was
    EXPECT_EQ(UnzipItemToMemory(nullptr, 0, buffer, 4), ZR_ARGS);
    EXPECT_EQ(UnzipItemToFile(nullptr, 0, "e.txt"), ZR_ARGS);
    EXPECT_EQ(UnzipItemToHandle(nullptr, 0, 1), ZR_ARGS);
    EXPECT_EQ(SetZipBaseDir(nullptr, "/tmp"), ZR_ARGS);
    EXPECT_EQ(CloseZip(nullptr), ZR_ARGS);
    EXPECT_EQ(g_zipLastResult, ZR_ARGS);
    // IsZipHandle accepts null as well as an open handle.
    EXPECT_TRUE(IsZipHandle(nullptr));
    EXPECT_TRUE(IsZipHandle(m_zip));

    // A handle built by hand around m_zip's reader, with 2 as its first field, is not accepted:
    // each call answers ZR_ZMODE, and because CloseZip refuses it, TearDown still closes m_zip's
    // reader exactly once.
    ZipHandle other{2, m_zip->reader};
    EXPECT_FALSE(IsZipHandle(&other));
    EXPECT_EQ(GetZipItem(&other, 0, &info), ZR_ZMODE);
    EXPECT_EQ(g_zipLastResult, ZR_ZMODE);
    EXPECT_EQ(FindZipItem(&other, "e.txt", true, nullptr, nullptr), ZR_ZMODE);
    EXPECT_EQ(UnzipItemToMemory(&other, 0, buffer, 4), ZR_ZMODE);
    EXPECT_EQ(SetZipBaseDir(&other, "/tmp"), ZR_ZMODE);
    EXPECT_EQ(CloseZip(&other), ZR_ZMODE);   // and frees nothing

    // A successful call sets the global last result back to ZR_OK.
    EXPECT_EQ(GetZipItem(m_zip, 0, &info), ZR_OK);
    EXPECT_EQ(g_zipLastResult, ZR_OK);
}

TEST(ZipResultMessage, TextsLengthsAndTheLastResult)
{
    struct Case {
        ZipResult code;
        const char* text;
    };
    // Codes must match exactly: 0x601 and 0x3000000 both fall back to the unknown-code text.
    const Case cases[] = {
        {0, "Success"},
        {0x100, "Culdn't duplicate handle"},
        {0x200, "Couldn't create/open file"},
        {0x500, "File not found in the zipfile"},
        {0x600, "Still more data to unzip"},
        {0x700, "Zipfile is corrupt or not a zipfile"},
        {0x1000, "Correct password required"},
        {0x10000, "Caller: faulty arguments"},
        {0x80000, "Caller: mixing creation and opening of zip"},
        {0x2000000, "Zip-bug: trying to seek the unseekable"},
        {0x5000000, "Zip-bug: an internal error during flation"},
        {0x3000000, "unknown zip result code"},
        {0x601, "unknown zip result code"},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The return value is the full length of the text, not counting the terminating NUL.
        EXPECT_EQ(ZipResultMessage(c.code, buffer, sizeof(buffer)), std::strlen(c.text));
        EXPECT_STREQ(buffer, c.text);
    }
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    // The 24-character text is cut to 4 characters plus a NUL in a 5-byte buffer, but the return
    // value is still 24.
    EXPECT_EQ(ZipResultMessage(0x600, small, 5), 24u);
    EXPECT_STREQ(small, "Stil");
    // A null buffer or a zero size writes nothing and still returns the length.
    EXPECT_EQ(ZipResultMessage(0x600, nullptr, 5), 24u);
    small[0] = 'x';
    EXPECT_EQ(ZipResultMessage(0x600, small, 0), 24u);
    EXPECT_EQ(small[0], 'x');

    g_zipLastResult = ZR_PASSWORD;
    char buffer[80];
    // ZR_RECENT looks up g_zipLastResult, here ZR_PASSWORD, whose text is 25 characters long.
    EXPECT_EQ(ZipResultMessage(ZR_RECENT, buffer, sizeof(buffer)), 25u);
    EXPECT_STREQ(buffer, "Correct password required");
    // The global is put back to ZR_OK so later tests do not see this value.
    g_zipLastResult = ZR_OK;
}

}  // namespace zip_archive_test
