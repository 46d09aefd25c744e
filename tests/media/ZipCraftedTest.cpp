// Hand-built archives: attributes, times, extra fields, long names, the CRC
// check byte, and items whose data disagree with their directory entry.
#include "media/ZipReader.h"

#include "ZipTestSupport.h"

#include <ctime>

namespace zip_crafted_test {

using namespace ziptest;

namespace {

// The two 16-bit halves of this packed value are what the DOS-time test later passes separately to
// DosDateTimeToFileTime; every case in the time test shares it, so any time a UT block leaves out
// must equal this value.
const std::uint32_t DOS_TIME = DosDateTime(2005, 6, 7, 8, 9, 10);   // 2005-06-07 08:09:10
constexpr std::int32_t T1 = 1118131750;
constexpr std::int32_t T2 = 1075781106;
constexpr std::int32_t T3 = 946684800;

// Builds an expected time for a calendar date read as UTC. timegm ignores the process time zone,
// and the Unix seconds go through the same UnixTimeToFileTime conversion the reader's results are
// compared in. The int32 cast limits it to dates the 32-bit Unix range holds.
std::uint64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return FileTimeToU64(UnixTimeToFileTime(static_cast<std::int32_t>(::timegm(&tm))));
}

// Opens `bytes` from memory; the handle lives as long as the object.
class MemoryZip {
public:
    // The handle reads straight from m_bytes, so the string is moved in before the open and must
    // not change while the handle lives. get() is null when the open failed.
    explicit MemoryZip(std::string bytes, const char* password = nullptr) : m_bytes(std::move(bytes))
    {
        m_zip = OpenZipMemory(m_bytes.data(), static_cast<DWORD>(m_bytes.size()), password);
    }
    // Closes only a handle that actually opened.
    ~MemoryZip()
    {
        if (m_zip)
            CloseZip(m_zip);
    }
    ZipHandle* get() const { return m_zip; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    ZipHandle* m_zip = nullptr;
};

// Packs one entry into a fresh archive and returns what GetZipItem reports for item 0. If the open
// or the lookup fails, the failure is recorded and a zeroed info comes back, so the caller's
// comparisons fail as well instead of crashing.
ZipItemInfo Describe(const Entry& entry)
{
    Writer w;
    w.Add(entry);
    MemoryZip zip(w.Finish());
    ZipItemInfo info{};
    EXPECT_NE(zip.get(), nullptr);
    if (zip.get()) {
        EXPECT_EQ(GetZipItem(zip.get(), 0, &info), ZR_OK);
    }
    return info;
}

} // namespace

// For host 3 the high 16 bits of externalAttr hold a Unix mode: owner write (0200, bit 23 once
// shifted) clear gives read-only, and 040000 (bit 30) gives a folder. Hosts 0, 7, 11 and 14 use
// only the low DOS bits, as the host-11 row with a writable mode but 0x01 shows; 0x27 sets
// read-only, hidden, system and archive.
TEST(ZipCrafted, AttributesFollowTheHostSystem)
{
    struct Case {
        int host;
        std::uint32_t external;
        DWORD attributes;
    };
    const Case cases[] = {
        {3, 0100644u << 16, ZIP_ATTR_ARCHIVE},                         // owner may write
        {3, 040755u << 16, ZIP_ATTR_ARCHIVE | ZIP_ATTR_DIRECTORY},     // bit 30: a folder
        {3, 0100444u << 16, ZIP_ATTR_ARCHIVE | ZIP_ATTR_READONLY},     // bit 23 clear
        {19, 0, ZIP_ATTR_ARCHIVE | ZIP_ATTR_READONLY},                 // any other host: the Unix rule
        {0, 0x27, ZIP_ATTR_READONLY | ZIP_ATTR_HIDDEN | ZIP_ATTR_SYSTEM | ZIP_ATTR_ARCHIVE},
        {0, 0x10, ZIP_ATTR_DIRECTORY},
        {11, 0x01 | (0100644u << 16), ZIP_ATTR_READONLY},              // NTFS: the DOS bits only
        {14, 0x20, ZIP_ATTR_ARCHIVE},
        {7, 0x02, ZIP_ATTR_HIDDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        Entry e{"item", "data"};
        // The high byte is the host and the low byte is 20, so host 3 gives 0x0314.
        e.versionMadeBy = static_cast<std::uint16_t>((c.host << 8) | 20);
        e.externalAttr = c.external;
        EXPECT_EQ(Describe(e).attributes, c.attributes);
    }
}

TEST(ZipCrafted, TimesFromTheDosFieldAndTheFirstUtBlock)
{
    // With the zone at UTC, the DOS field 08:09:10 equals Utc(2005, 6, 7, 8, 9, 10), so every time
    // not taken from a UT block is the value dos.
    UseTimeZone("UTC");
    const std::uint64_t dos = Utc(2005, 6, 7, 8, 9, 10);
    const std::uint64_t t1 = FileTimeToU64(UnixTimeToFileTime(T1));
    const std::uint64_t t2 = FileTimeToU64(UnixTimeToFileTime(T2));
    const std::uint64_t t3 = FileTimeToU64(UnixTimeToFileTime(T3));
    struct Case {
        const char* what;
        std::string extra;
        std::uint64_t modification, access, creation;
    };
    // A foreign block with id "XY", size 3 and exactly 3 data bytes; the walk must step over it to
    // reach the UT block after it.
    std::string other = "XY";
    Writer::Put16(other, 3);
    other += "abc";
    // Claims 100 data bytes but holds only 3, so its end lies past the field and the walk stops
    // before the UT block that follows.
    std::string overlong = "XY";
    Writer::Put16(overlong, 100);
    overlong += "abc";
    // The flag bits choose the times, in order: bit 1 modification, bit 2 access, bit 4 creation,
    // each read from the block in that order. Flags 6 therefore reads T2 as access and T3 as
    // creation. Only the first UT block counts, and a block too short for its flags supplies only
    // the times it holds.
    const Case cases[] = {
        {"no extra field", "", dos, dos, dos},
        {"flags 1", UtBlock(1, {T1}), t1, dos, dos},
        {"flags 7", UtBlock(7, {T1, T2, T3}), t1, t2, t3},
        {"flags 6", UtBlock(6, {T2, T3}), dos, t2, t3},
        {"after another block", other + UtBlock(3, {T1, T2}), t1, t2, dos},
        {"only the first UT block", UtBlock(1, {T1}) + UtBlock(7, {T3, T3, T3}), t1, dos, dos},
        {"a block running past the end ends the walk", overlong + UtBlock(1, {T1}), dos, dos, dos},
        {"a time cut off by the end of the field", UtBlock(1, {T1}).substr(0, 7), dos, dos, dos},
        {"flags promise more than the block holds", UtBlock(7, {T1}) + UtBlock(0, {T2, T3}), t1, dos, dos},
        {"an empty UT block", UtBlock(1, {}, 0), dos, dos, dos},
        {"fewer than 5 bytes", "UT\x01", dos, dos, dos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry e{"item", "data"};
        // Every case gets the same DOS field, so the fallback in each row is dos.
        e.dosDateTime = DOS_TIME;
        e.localExtra = c.extra;
        // Describe builds, opens and closes a separate archive for each case.
        const ZipItemInfo info = Describe(e);
        EXPECT_EQ(FileTimeToU64(info.modificationTime), c.modification);
        EXPECT_EQ(FileTimeToU64(info.accessTime), c.access);
        EXPECT_EQ(FileTimeToU64(info.creationTime), c.creation);
    }
}

TEST(ZipCrafted, DosTimesAreLocalTimeAtTheirDate)
{
    struct Case {
        const char* tz;
        std::uint32_t dos;
        std::uint64_t utc;
    };
    // Expected offsets: CEST is UTC+2 in June, so 08:09:10 local is 06:09:10 UTC. CET is UTC+1 in
    // January, so 00:30 on the 7th is 23:30 on the 6th. EST5 is UTC-5, so midnight is 05:00.
    // 2000-02-29 is a valid date; 2001-02-29 is not.
    const Case cases[] = {
        {"UTC", DosDateTime(2005, 6, 7, 8, 9, 10), Utc(2005, 6, 7, 8, 9, 10)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", DosDateTime(2005, 6, 7, 8, 9, 10), Utc(2005, 6, 7, 6, 9, 10)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", DosDateTime(2005, 1, 7, 0, 30, 0), Utc(2005, 1, 6, 23, 30, 0)},
        {"EST5", DosDateTime(1980, 1, 1, 0, 0, 0), Utc(1980, 1, 1, 5, 0, 0)},
        {"UTC", DosDateTime(2000, 2, 29, 23, 59, 58), Utc(2000, 2, 29, 23, 59, 58)},
        // Impossible dates and times give 0.
        {"UTC", DosDateTime(2005, 0, 7, 8, 9, 10), 0},
        {"UTC", DosDateTime(2005, 6, 0, 8, 9, 10), 0},
        {"UTC", DosDateTime(2005, 13, 1, 8, 9, 10), 0},
        {"UTC", DosDateTime(2001, 2, 29, 8, 9, 10), 0},
        {"UTC", DosDateTime(2005, 6, 7, 24, 0, 0), 0},
        {"UTC", DosDateTime(2005, 6, 7, 8, 60, 0), 0},
        {"UTC", DosDateTime(2005, 6, 7, 8, 9, 60), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        SCOPED_TRACE(c.dos);
        // The zone must be set before Describe, because the reader's conversion reads it then.
        UseTimeZone(c.tz);
        Entry e{"item", "data"};
        e.dosDateTime = c.dos;
        // Without a UT block, all three item times come from the DOS field.
        const ZipItemInfo info = Describe(e);
        EXPECT_EQ(FileTimeToU64(info.modificationTime), c.utc);
        EXPECT_EQ(FileTimeToU64(info.accessTime), c.utc);
        EXPECT_EQ(FileTimeToU64(info.creationTime), c.utc);
    }
    // Back to UTC so the checks below and later tests do not inherit the last zone.
    UseTimeZone("UTC");

    // Without a zone: the calendar time as it is.
    UseTimeZone("EST5");
    // Even with EST5 set, this direct conversion returns the calendar time unchanged, unlike the
    // item times above.
    EXPECT_EQ(FileTimeToU64(DosDateTimeToFileTime(static_cast<WORD>(DOS_TIME >> 16), static_cast<WORD>(DOS_TIME))),
              Utc(2005, 6, 7, 8, 9, 10));
    UseTimeZone("UTC");
    EXPECT_EQ(FileTimeToU64(UnixTimeToFileTime(0)), 116444736000000000ull);
    // -1 gives exactly one second less, so one second is 10000000 units of this count.
    EXPECT_EQ(FileTimeToU64(UnixTimeToFileTime(-1)), 116444736000000000ull - 10000000ull);
}

TEST(ZipCrafted, LongStoredNamesAreCutAndTerminated)
{
    Writer w;
    // 304 characters, more than the 259 the info keeps.
    const std::string longName = std::string(300, 'n') + ".tga";
    w.Add(Entry{longName, "pixels"});
    w.Add(Entry{"next.tga", "more"});
    MemoryZip zip(w.Finish());
    ASSERT_NE(zip.get(), nullptr);
    ZipItemInfo info{};
    ASSERT_EQ(GetZipItem(zip.get(), 0, &info), ZR_OK);
    // Only the first 259 characters of the stored name are kept, followed by the terminator.
    EXPECT_EQ(std::strlen(info.name), 259u);
    EXPECT_EQ(std::string(info.name), longName.substr(0, 259));
    // The full name is not found, as names of 256 characters or more never are.
    EXPECT_EQ(FindZipItem(zip.get(), longName.c_str(), false, nullptr, nullptr), ZR_NOTFOUND);
    int index = -1;
    // The next item is still found at index 1, so the directory walk stepped over the whole stored
    // name, not just the part kept.
    EXPECT_EQ(FindZipItem(zip.get(), "next.tga", false, &index, &info), ZR_OK);
    EXPECT_EQ(index, 1);
    std::string data;
    EXPECT_EQ(ReadItem(zip.get(), 0, data), ZR_OK);
    EXPECT_EQ(data, "pixels");
}

// Names compare as minizip compares them: the first item of a name wins,
// only ASCII letters fold, '/' and '\\' differ, a stored name ends at a NUL,
// a name of 256 characters or more is never found. From memory and from a
// file (read through the descriptor's buffer).
TEST(ZipCrafted, FindByNameAsMinizipCompares)
{
    // 255 and 256 characters: the longest name that can still be found, and the first length
    // refused.
    const std::string name255 = std::string(251, 'x') + ".tga";
    const std::string name256 = std::string(252, 'y') + ".tga";
    Writer w;
    // Items take indices 0 to 7 in this order. Index 7 repeats the name at index 1, and the true
    // third argument deflates each item.
    for (const std::string& name : {std::string("Tex/Wall.TGA"), std::string("tex/wall.tga"), std::string("tex\\wall.tga"),
                                    std::string("caf\xC3\xA9.dds"), std::string("nul\0tail", 8), name255, name256,
                                    std::string("tex/wall.tga")})
        w.Add(Entry{name, "data of " + name, true});
    const std::string bytes = w.Finish();
    ScratchDir dir("find");
    WriteBytes(dir.path() / "find.tex", bytes);

    struct Case {
        std::string name;
        bool ignoreCase;
        int index;
    };
    // "tex/wall.tga" gives 1 rather than 7 because the first match wins. Folded "TEX/WALL.TGA"
    // gives 0, and with backslashes it gives 2, since '\\' never matches '/'. The é bytes match
    // only exactly because only ASCII folds. "nul" matches index 4, whose stored name stops at its
    // NUL.
    const Case cases[] = {
        {"tex/wall.tga", false, 1},  {"TEX/WALL.TGA", true, 0},       {"Tex/Wall.TGA", false, 0},
        {"tex/Wall.tga", false, -1}, {"TEX\\WALL.TGA", true, 2},       {"CAF\xC3\xA9.DDS", true, 3},
        {"CAF\xC3\x89.DDS", true, -1}, {"nul", false, 4},              {"nul\ttail", false, -1},
        {name255, false, 5},         {name256, false, -1},            {"missing", true, -1},
    };
    MemoryZip memory(bytes);
    ZipHandle* file = OpenZipFile((dir.path() / "find.tex").c_str(), nullptr);
    ASSERT_NE(memory.get(), nullptr);
    ASSERT_NE(file, nullptr);
    // The same cases run through the memory handle and through the file handle.
    for (ZipHandle* zip : {memory.get(), file}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.substr(0, 20));
            // Starts at 99, so the check proves that a miss writes -1 into both index and
            // info.index.
            int index = 99;
            ZipItemInfo info{};
            EXPECT_EQ(FindZipItem(zip, c.name.c_str(), c.ignoreCase, &index, &info), c.index < 0 ? ZR_NOTFOUND : ZR_OK);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(info.index, c.index);
            if (c.index >= 0) {
                std::string data;
                EXPECT_EQ(ReadItem(zip, index, data), ZR_OK);
                EXPECT_EQ(data.substr(0, 8), "data of ");
            }
        }
    }
    // The file handle is closed here; the memory handle closes with its MemoryZip.
    EXPECT_EQ(CloseZip(file), ZR_OK);
}

// The first find walks the directory while an item is open in memory mode;
// a miss leaves that item going.
TEST(ZipCrafted, FirstFindDuringAnUnpackLeavesItGoing)
{
    Writer w;
    w.Add(Entry{"a.bin", MakeData(40000, 41), true});
    // Item 1, deflated, is the one left half unpacked.
    w.Add(Entry{"b.bin", MakeData(50000, 42), true});
    w.Add(Entry{"c.bin", MakeData(300, 43)});
    MemoryZip zip(w.Finish());
    ASSERT_NE(zip.get(), nullptr);
    std::string out(1000, '\0');
    // 1000 of 50000 bytes leave the item in progress, which ZR_MORE reports.
    ASSERT_EQ(UnzipItemToMemory(zip.get(), 1, out.data(), 1000), ZR_MORE);
    // A miss while item 1 is still open in memory mode.
    EXPECT_EQ(FindZipItem(zip.get(), "missing", true, nullptr, nullptr), ZR_NOTFOUND);
    const std::string expected = MakeData(50000, 42);
    std::vector<char> piece(777);
    ZipResult r = ZR_MORE;
    // The remaining 49000 bytes are 63 full pieces of 777 plus 49. The min trims each append so
    // out never grows past the expected size, and the 1000-call bound stops a loop that never
    // ends.
    for (int calls = 0; calls < 1000 && (r = UnzipItemToMemory(zip.get(), 1, piece.data(), 777)) == ZR_MORE; ++calls)
        out.append(piece.data(), std::min<size_t>(777, expected.size() - out.size()));
    EXPECT_EQ(r, ZR_OK);
    EXPECT_EQ(out, expected);
}

TEST(ZipCrafted, EncryptionCheckByteFromTheCrcOrTheTime)
{
    const std::string stored = MakeData(3000, 11);
    const std::string deflated = MakeData(40000, 12);
    // The first pass takes the check byte from the CRC, the second from the DOS time.
    for (bool byTime : {false, true}) {
        SCOPED_TRACE(byTime ? "time check byte" : "CRC check byte");
        Writer w;
        Entry a{"stored.bin", stored};
        a.password = "mbt..r";
        a.checkByTime = byTime;
        Entry b{"deflated.bin", deflated, true};
        b.password = "mbt..r";
        b.checkByTime = byTime;
        // The check bytes only differ if the time byte differs from the CRC byte, so this time
        // keeps the two passes apart.
        b.dosDateTime = DosDateTime(2011, 3, 4, 21, 0, 0);   // a time byte unlike the CRC's
        w.Add(a);
        w.Add(b);
        const std::string bytes = w.Finish();

        MemoryZip good(bytes, "mbt..r");
        ASSERT_NE(good.get(), nullptr);
        std::string out;
        EXPECT_EQ(ReadItem(good.get(), 0, out, 1000), ZR_OK);
        EXPECT_TRUE(out == stored);
        EXPECT_EQ(ReadItem(good.get(), 1, out, 1000), ZR_OK);
        EXPECT_TRUE(out == deflated);

        // Tries "x", "x0", "x1", and so on until a password fails the check byte of both items.
        // Each item must then be refused at once with ZR_PASSWORD instead of decrypting into
        // garbage.
        std::string wrong = "x";
        for (int i = 0; PassesCheckByte(bytes, "stored.bin", wrong.c_str()) ||
                        PassesCheckByte(bytes, "deflated.bin", wrong.c_str());
             ++i)
            wrong = "x" + std::to_string(i);
        MemoryZip bad(bytes, wrong.c_str());
        char buffer[100];
        EXPECT_EQ(UnzipItemToMemory(bad.get(), 0, buffer, sizeof(buffer)), ZR_PASSWORD);
        EXPECT_EQ(UnzipItemToMemory(bad.get(), 1, buffer, sizeof(buffer)), ZR_PASSWORD);
        // An archive opened with no password refuses the encrypted item the same way.
        MemoryZip none(bytes);
        EXPECT_EQ(UnzipItemToMemory(none.get(), 0, buffer, sizeof(buffer)), ZR_PASSWORD);
        // Length 0 reads nothing, so it checks nothing.
        EXPECT_EQ(UnzipItemToMemory(none.get(), 0, buffer, 0), ZR_OK);
    }

    // An item that is not encrypted ignores the password.
    Writer w;
    // Deflated but not encrypted.
    w.Add(Entry{"plain.txt", "plain", true});
    MemoryZip zip(w.Finish(), "mbt..r");
    std::string out;
    EXPECT_EQ(ReadItem(zip.get(), 0, out), ZR_OK);
    EXPECT_EQ(out, "plain");
}

TEST(ZipCrafted, DataThatDisagreesWithItsEntryIsAnError)
{
    const std::string small = MakeData(5000, 21);
    const std::string big = MakeData(300000, 22);
    struct Case {
        const char* what;
        Entry entry;
        size_t chunk;
        ZipResult first;   // answer of the first call
    };
    const auto make = [](const std::string& name, const std::string& data, bool deflate, std::int64_t crcDelta,
                         std::int64_t sizeDelta) {
        Entry e{name, data, deflate};
        e.crcDelta = crcDelta;
        e.sizeDelta = sizeDelta;
        return e;
    };
    // A 1 MiB chunk holds all 5000 bytes, so the first call already reaches the end, where size
    // and CRC are checked, and gets ZR_FLATE. Over 300000 bytes a 64 KiB chunk first gets ZR_MORE.
    // The deltas make the entry's CRC or size disagree with the data.
    const Case cases[] = {
        {"deflated, wrong CRC", make("a", small, true, 1, 0), 0x100000, ZR_FLATE},
        {"stored, wrong CRC", make("b", small, false, 1, 0), 0x100000, ZR_FLATE},
        {"deflated, longer than its entry says", make("c", small, true, 0, -10), 0x100000, ZR_FLATE},
        {"deflated, shorter than its entry says", make("d", small, true, 0, 10), 0x100000, ZR_FLATE},
        {"stored, sizes disagree", make("e", small, false, 0, 5), 0x100000, ZR_FLATE},
        // The CRC is known only at the end: earlier calls deliver.
        {"big deflated, wrong CRC", make("f", big, true, 1, 0), 0x10000, ZR_MORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer w;
        w.Add(c.entry);
        MemoryZip zip(w.Finish());
        ASSERT_NE(zip.get(), nullptr);
        std::vector<char> buffer(c.chunk);
        EXPECT_EQ(UnzipItemToMemory(zip.get(), 0, buffer.data(), static_cast<DWORD>(c.chunk)), c.first);
        std::string out;
        // A full read of the item ends in ZR_FLATE in every case, the big one included.
        EXPECT_EQ(ReadItem(zip.get(), 0, out, c.chunk), ZR_FLATE);
    }

    // A wrong password that gets past the check byte yields garbage: the CRC refuses it.
    Writer w;
    Entry e{"secret.bin", small, true};
    e.password = "mbt..r";
    w.Add(e);
    const std::string bytes = w.Finish();
    std::string lucky;
    // Searches "p0", "p1", and so on, up to 100000, for a password that gets past the check byte.
    // The error must then come from the CRC of the garbage it decrypts.
    for (int i = 0; lucky.empty() && i < 100000; ++i) {
        const std::string candidate = "p" + std::to_string(i);
        if (PassesCheckByte(bytes, "secret.bin", candidate.c_str()))
            lucky = candidate;
    }
    ASSERT_FALSE(lucky.empty());
    MemoryZip zip(bytes, lucky.c_str());
    std::string out;
    EXPECT_EQ(ReadItem(zip.get(), 0, out), ZR_FLATE);
}

TEST(ZipCrafted, EndRecordClaimingMoreItemsThanThereAre)
{
    Writer w;
    w.Add(Entry{"one", "1"});
    w.Add(Entry{"two", "2"});
    // The end record claims three items more than the two written. GetZipItem(-1) reports a count
    // of 5, the indices 3 and 4 answer ZR_CORRUPT, and the real items stay readable.
    MemoryZip zip(w.Finish(3));
    ASSERT_NE(zip.get(), nullptr);
    ZipItemInfo info{};
    EXPECT_EQ(GetZipItem(zip.get(), -1, &info), ZR_OK);
    EXPECT_EQ(info.index, 5);
    EXPECT_EQ(GetZipItem(zip.get(), 4, &info), ZR_CORRUPT);
    char buffer[4];
    EXPECT_EQ(UnzipItemToMemory(zip.get(), 3, buffer, 4), ZR_CORRUPT);
    EXPECT_EQ(FindZipItem(zip.get(), "three", false, nullptr, nullptr), ZR_NOTFOUND);
    EXPECT_EQ(GetZipItem(zip.get(), 1, &info), ZR_OK);
    EXPECT_STREQ(info.name, "two");
}

TEST(ZipCrafted, DamagedArchivesFailCleanly)
{
    Writer w;
    Entry a{"a/stored.bin", MakeData(3000, 31)};
    a.localExtra = UtBlock(3, {T1, T2});
    w.Add(a);
    Entry b{"b/deflated.bin", MakeData(20000, 32), true};
    b.password = "mbt..r";
    b.checkByTime = true;
    w.Add(b);
    Entry c{"c/", ""};
    c.externalAttr = (040755u << 16) | 0x10;
    w.Add(c);
    w.Add(Entry{"d/plain.bin", MakeData(5000, 33), true});
    // Four kinds of item get damaged: stored with a UT block, deflated and encrypted with a time
    // check byte, a folder, and plain deflated.
    const std::string original = w.Finish();

    ScratchDir dir("damaged");
    // The fixed seed repeats the same damage on every run.
    std::mt19937 rng(1234);
    std::vector<char> buffer(8192);
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = original;
        // Between 1 and 8 bytes are overwritten at random places. Every fifth round is also cut to
        // a random shorter length, possibly zero.
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[rng() % bytes.size()] = static_cast<char>(rng() & 0xFF);
        if (round % 5 == 0)
            bytes.resize(rng() % bytes.size());
        ZipHandle* zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), "mbt..r");
        // Damage that stops the open is allowed; only archives that open are probed.
        if (!zip)
            continue;
        ++opened;
        SetZipBaseDir(zip, dir.str().c_str());
        ZipItemInfo all{};
        ASSERT_EQ(GetZipItem(zip, -1, &all), ZR_OK);
        // At most 8 items per round, however many a damaged count claims.
        for (int i = 0; i < all.index && i < 8; ++i) {
            ZipItemInfo info{};
            GetZipItem(zip, i, &info);
            EXPECT_LT(std::strlen(info.name), static_cast<size_t>(ZIP_NAME_SIZE));
            ZipResult r = ZR_MORE;
            // Each unpack must end with a result other than ZR_MORE within 1000 calls of 8192
            // bytes.
            for (int calls = 0; r == ZR_MORE && calls < 1000; ++calls)
                r = UnzipItemToMemory(zip, i, buffer.data(), static_cast<DWORD>(buffer.size()));
            EXPECT_NE(r, ZR_MORE);
            UnzipItemToFile(zip, i, "out.bin");
        }
        FindZipItem(zip, "B/DEFLATED.BIN", true, nullptr, nullptr);
        EXPECT_EQ(CloseZip(zip), ZR_OK);
    }
    // More than half of the 400 rounds must open, so the probing above runs often.
    EXPECT_GT(opened, 200);
}

}  // namespace zip_crafted_test
