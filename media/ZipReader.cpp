/*
 * Reads a ZIP archive through minizip, with all of minizip's file callbacks running on a ZipFile
 * record. Items are found by index or name and extracted into memory, into a caller's descriptor,
 * or into files under a base directory. Open builds the ZipFile and hands it to unzOpen2_64 as the
 * path. The first move or name search walks the central directory once to index item positions and
 * names, after which MoveTo jumps straight to an item. GetItem turns the central record and the
 * local extra field into ZipItemInfo, reading DOS times as local time and preferring extended Unix
 * times. Extraction uses CZipItemStream: UnzipToMemory keeps one item open across calls, while
 * UnzipToFile copies a whole item at once.
 */
#include "media/ZipReader.h"

#include "media/ZipFile.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t TICKS_PER_SECOND = 10000000;
// Seconds between the FILETIME and Unix epochs, derived from the tick count FILETIME_UNIX_EPOCH.
constexpr std::int64_t SECONDS_1601_TO_1970 = FILETIME_UNIX_EPOCH / TICKS_PER_SECOND;
constexpr DWORD COPY_CHUNK = 16384;
constexpr size_t MAX_FIND_NAME = 256;
// Largest span of the directory walk that is kept in memory: 8 MiB.
constexpr DWORD MAX_KEPT_DIRECTORY = 8u << 20;

// minizip's file functions, all on ZipFile. The "path" minizip opens is the
// ZipFile itself.
voidpf ZCALLBACK OpenCallback(voidpf, const void* filename, int)
{
    // minizip passes back the pointer given to unzOpen2_64, which is the ZipFile, so no file is
    // opened here.
    return const_cast<void*>(filename);
}
uLong ZCALLBACK ReadCallback(voidpf, voidpf stream, void* buffer, uLong size)
{
    // Requests above 32 bits are capped to a DWORD. With an item size of 1, the count asked is the
    // byte count.
    const DWORD n = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    return ZipFileRead(buffer, 1, n, static_cast<ZipFile*>(stream));
}
uLong ZCALLBACK WriteCallback(voidpf, voidpf, const void*, uLong)
{
    // Archives are only read, so every write reports 0 bytes.
    return 0;
}
ZPOS64_T ZCALLBACK TellCallback(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(ZipFileTell(static_cast<ZipFile*>(stream)));
}
long ZCALLBACK SeekCallback(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // minizip's seek origins 0, 1 and 2 (set, current, end) are the values ZipFileSeek takes, so
    // they pass through unchanged.
    return ZipFileSeek(static_cast<ZipFile*>(stream), static_cast<std::int64_t>(offset), origin);
}
int ZCALLBACK CloseCallback(voidpf, voidpf stream)
{
    return ZipFileClose(static_cast<ZipFile*>(stream));
}
int ZCALLBACK ErrorCallback(voidpf, voidpf stream)
{
    return ZipFileError(static_cast<ZipFile*>(stream));
}

std::string CurrentDirectory()
{
    // getcwd writes a NUL-terminated path, and the string is cut at that NUL. On failure, "."
    // stands for the current directory.
    std::string dir(PATH_MAX, '\0');
    if (!::getcwd(dir.data(), dir.size()))
        return ".";
    dir.resize(std::strlen(dir.c_str()));
    return dir;
}

bool EndsInSeparator(const std::string& s)
{
    return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Days from 1970-01-01 to a proleptic Gregorian date, counting years from March so that the leap
// day ends each year. Example for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080,
// and 4 × 146097 + 135080 − 719468 = 0.
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

unsigned DaysInMonth(int year, unsigned month)
{
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

FILETIME FromUnixTicks(std::int64_t seconds, std::int64_t ticks)
{
    // Seconds since 1970 are moved to the 1601 epoch and scaled to 100 ns ticks; ticks adds the
    // sub-second part.
    return U64ToFileTime(static_cast<std::uint64_t>((seconds + SECONDS_1601_TO_1970) * TICKS_PER_SECOND + ticks));
}

timespec ToTimespec(const FILETIME& ft)
{
    const std::uint64_t v = FileTimeToU64(ft);
    // A zero FILETIME stands for no time, and UTIME_OMIT makes futimens leave that time unchanged.
    if (v == 0)
        return timespec{0, UTIME_OMIT};
    const std::int64_t ticks = static_cast<std::int64_t>(v) - FILETIME_UNIX_EPOCH;
    std::int64_t seconds = ticks / TICKS_PER_SECOND;
    std::int64_t rest = ticks % TICKS_PER_SECOND;
    // Division truncates toward zero, so times before 1970 borrow a second. Example: −1 tick gives
    // seconds −1 and rest 9999999, which is 999999900 ns.
    if (rest < 0) {
        rest += TICKS_PER_SECOND;
        --seconds;
    }
    return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

bool WriteAll(int fd, const BYTE* data, size_t length)
{
    while (length > 0) {
        // write may take fewer bytes than asked, so the loop continues from there; an interrupted
        // call is retried.
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::uint32_t ReadLE32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Extended time stamps of the first "UT" block of a local extra field.
void ApplyExtendedTimes(const std::vector<BYTE>& extra, ZipItemInfo& info)
{
    const size_t size = extra.size();
    size_t pos = 0;
    // Each block is a two-byte id, a two-byte little-endian length and that many data bytes. Five
    // bytes are needed to read an id, a length and a flags byte.
    while (pos + 5 <= size) {
        const size_t dataSize = extra[pos + 2] | (static_cast<size_t>(extra[pos + 3]) << 8);
        if (extra[pos] == 'U' && extra[pos + 1] == 'T') {
            // end is clipped to the field, so a length that claims too much cannot read past it.
            const size_t end = std::min(pos + 4 + dataSize, size);
            if (dataSize == 0)
                return;
            const BYTE flags = extra[pos + 4];
            size_t at = pos + 5;
            FILETIME* fields[3] = {&info.modificationTime, &info.accessTime, &info.creationTime};
            // Flag bits 0, 1 and 2 announce modification, access and creation times, four bytes
            // each. A time cut short by the block's end keeps the DOS time. Example: flags 3 with
            // length 5 holds only the modification time.
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1 << bit)))
                    continue;
                if (at + 4 <= end)
                    *fields[bit] = UnixTimeToFileTime(static_cast<std::int32_t>(ReadLE32(&extra[at])));
                at += 4;
            }
            return;
        }
        pos += 4 + dataSize;
    }
}

DWORD AttributesOf(const unz_file_info64& fi)
{
    const std::uint32_t e = static_cast<std::uint32_t>(fi.external_fa);
    // The host system is the high byte of the version made by.
    const unsigned host = static_cast<unsigned>(fi.version >> 8) & 0xFF;
    // The defaults read the high bits of the external attributes: one bit marks a directory, and
    // the item is read-only when the other bit is clear.
    bool directory = (e & 0x40000000u) != 0;
    bool readOnly = (e & 0x00800000u) == 0;
    bool hidden = false;
    bool system = false;
    bool archive = true;
    // For these host values the low byte holds attribute bits instead, and they replace all five
    // defaults, archive included.
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        readOnly = (e & 1) != 0;
        hidden = (e & 2) != 0;
        system = (e & 4) != 0;
        directory = (e & 16) != 0;
        archive = (e & 32) != 0;
    }
    DWORD attributes = 0;
    if (directory)
        attributes |= ZIP_ATTR_DIRECTORY;
    if (archive)
        attributes |= ZIP_ATTR_ARCHIVE;
    if (hidden)
        attributes |= ZIP_ATTR_HIDDEN;
    if (readOnly)
        attributes |= ZIP_ATTR_READONLY;
    if (system)
        attributes |= ZIP_ATTR_SYSTEM;
    return attributes;
}

DWORD Clamp32(ZPOS64_T value)
{
    // Sizes over 0xFFFFFFFF bytes are reported as 0xFFFFFFFF.
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

} // namespace

FILETIME DosDateTimeToFileTime(WORD date, WORD time)
{
    // The date holds the year after 1980 in bits 9–15, the month in bits 5–8 and the day in bits
    // 0–4. The time holds the hour in bits 11–15, the minute in bits 5–10 and half the seconds in
    // bits 0–4.
    const int year = ((date >> 9) & 0x7F) + 1980;
    const unsigned month = (date >> 5) & 15;
    const unsigned day = date & 31;
    const unsigned hour = (time >> 11) & 31;
    const unsigned minute = (time >> 5) & 63;
    const unsigned second = (time & 31) * 2;
    // Any field out of range, such as a month of 0 or February 29 in a non-leap year, yields the
    // zero FILETIME, which ToTimespec treats as no time.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return FILETIME{0, 0};
    // The value is computed as if it were UTC; GetItem converts it from local time afterwards.
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return FromUnixTicks(seconds, 0);
}

FILETIME UnixTimeToFileTime(std::int32_t seconds)
{
    return FromUnixTicks(seconds, 0);
}

FILETIME LocalFileTimeToUtc(const FILETIME& local)
{
    const std::uint64_t v = FileTimeToU64(local);
    if (v == 0)
        return local;
    const std::int64_t ticks = static_cast<std::int64_t>(v % TICKS_PER_SECOND);
    const std::int64_t wall = static_cast<std::int64_t>(v / TICKS_PER_SECOND) - SECONDS_1601_TO_1970;
    // The instant whose local time is `wall`: the zone's offset is looked up
    // at a first guess and again at the instant that guess gives. (mktime
    // would look the zone file up again at every call.) In a gap of a
    // daylight-saving change the answer lies within the gap's width.
    const auto offsetAt = [](std::int64_t instant, long& offset) {
        const time_t t = static_cast<time_t>(instant);
        std::tm calendar{};
        if (!::localtime_r(&t, &calendar))
            return false;
        offset = calendar.tm_gmtoff;
        return true;
    };
    long offset = 0;
    // Example in a zone two hours ahead: local 12:00 is first read as 12:00 UTC, where the offset
    // is 7200, giving 10:00 UTC. The offset at 10:00 is again 7200, so the answer is 10:00 UTC. If
    // either lookup fails, the local value is returned unchanged.
    if (!offsetAt(wall, offset) || !offsetAt(wall - offset, offset))
        return local;
    return FromUnixTicks(wall - offset, ticks);
}

CZipReader::CZipReader(const char* password)
{
    // The copy keeps the terminating NUL, so m_password is empty only when no password was given;
    // an empty password still counts as one.
    if (password)
        m_password.assign(password, password + std::strlen(password) + 1);
}

CZipReader::~CZipReader()
{
    Close();
    // The password bytes are zeroed before the vector releases its memory.
    std::fill(m_password.begin(), m_password.end(), '\0');
}

ZipResult CZipReader::Open(const void* source, DWORD length, DWORD kind)
{
    Close();
    // Each Open resets the base directory to the current one, ending in a separator, and discards
    // any earlier SetBaseDir.
    m_baseDir = CurrentDirectory();
    if (!EndsInSeparator(m_baseDir))
        m_baseDir += '\\';
    // A descriptor whose position cannot be read is refused before any record is made.
    if (kind == ZIP_KIND_HANDLE && ::lseek(ZipFdFromSource(source), 0, SEEK_CUR) == static_cast<off_t>(-1))
        return ZR_SEEK;

    ZipResult result = ZR_OK;
    ZipFile* file = ZipFileOpen(source, length, kind, &result);
    if (!file)
        return result;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenCallback;
    functions.zread_file = ReadCallback;
    functions.zwrite_file = WriteCallback;
    functions.ztell64_file = TellCallback;
    functions.zseek64_file = SeekCallback;
    functions.zclose_file = CloseCallback;
    functions.zerror_file = ErrorCallback;
    functions.opaque = nullptr;
    // On failure minizip has already closed (and so freed) the file record.
    m_archive = unzOpen2_64(file, &functions);
    if (!m_archive)
        return ZR_NOFILE;
    // m_file is set only once minizip holds the record; ReadLocalExtra and the directory watch
    // read through it directly.
    m_file = file;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(m_archive, &global) != UNZ_OK) {
        Close();
        return ZR_NOFILE;
    }
    // The count is clamped so that item indexes fit an int.
    m_itemCount = global.number_entry > INT_MAX ? INT_MAX : static_cast<int>(global.number_entry);
    return ZR_OK;
}

ZipResult CZipReader::Close()
{
    // The memory item closes first because its stream holds minizip's current file open, and that
    // must end before unzClose.
    CloseMemoryItem();
    if (m_archive)
        unzClose(m_archive);
    m_archive = nullptr;
    m_file = nullptr;
    m_itemCount = 0;
    m_cachedIndex = -1;
    m_indexed = false;
    m_places.clear();
    m_byName.clear();
    m_byFoldedName.clear();
    return ZR_OK;
}

ZipResult CZipReader::SetBaseDir(const char* directory)
{
    if (!directory)
        return ZR_ARGS;
    std::string dir = *directory ? std::string(directory) : CurrentDirectory();
    if (!EndsInSeparator(dir))
        dir += '\\';
    m_baseDir = dir;
    return ZR_OK;
}

void CZipReader::CloseMemoryItem()
{
    if (m_stream.IsOpen())
        m_stream.Close();
    // −1 means no item is open, so UnzipToMemory's next call starts its item from the beginning.
    m_currentItem = -1;
}

int CZipReader::CurrentIndex() const
{
    unz_file_pos pos{};
    // When minizip has no current item the position call fails, and −1 matches no valid index.
    if (unzGetFilePos(m_archive, &pos) != UNZ_OK)
        return -1;
    return pos.num_of_file > INT_MAX ? -1 : static_cast<int>(pos.num_of_file);
}

// The one walk over the central directory. It stops at the first record that
// cannot be read (fewer items than the end record claims): later items are
// neither reached nor found. Names compare as minizip compares them: up to
// the first NUL, and a name of MAX_FIND_NAME characters or more is never
// found; the folded key turns only 'a' to 'z' into upper case.
void CZipReader::BuildIndex()
{
    m_indexed = true;
    m_places.clear();
    m_byName.clear();
    m_byFoldedName.clear();
    // The end record's count is only a claim: reserve for a few thousand at most.
    const size_t expected = std::min<size_t>(static_cast<size_t>(m_itemCount), 4096);
    m_places.reserve(expected);
    m_byName.reserve(expected);
    m_byFoldedName.reserve(expected);
    bool namesReadable = true;
    // Moving to an item reads its central record again: the walk's span of
    // the archive stays in memory.
    ZipFileWatchReads(m_file);
    for (int i = 0; i < m_itemCount; ++i) {
        // A failing step ends the walk and leaves m_places shorter than m_itemCount, so MoveTo
        // refuses the items that were not reached.
        if ((i == 0 ? unzGoToFirstFile(m_archive) : unzGoToNextFile(m_archive)) != UNZ_OK)
            break;
        unz64_file_pos place{};
        if (unzGetFilePos64(m_archive, &place) != UNZ_OK)
            break;
        m_places.push_back(place);
        char name[MAX_FIND_NAME + 1] = {};
        unz_file_info64 fi{};
        // A name that cannot be read ends the search there, as in minizip's.
        namesReadable = namesReadable &&
                        unzGetCurrentFileInfo64(m_archive, &fi, name, MAX_FIND_NAME, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (!namesReadable)
            continue;
        // Here the stored name is at most MAX_FIND_NAME bytes, and strnlen cuts it at the first
        // NUL.
        const size_t stored = std::min<size_t>(fi.size_filename, MAX_FIND_NAME);
        std::string key(name, strnlen(name, stored));
        if (key.size() >= MAX_FIND_NAME)
            continue;
        // emplace keeps the first item for a duplicate key, so a search finds the earliest one.
        // With folding, "a.txt" and "A.TXT" both resolve to whichever comes first.
        m_byName.emplace(key, i);
        for (char& c : key) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        m_byFoldedName.emplace(std::move(key), i);
    }
    // Example: a 200 KB directory span is within the limit, so it is read once more into memory
    // and later record reads are served from there.
    ZipFileKeepWatched(m_file, MAX_KEPT_DIRECTORY);
}

ZipResult CZipReader::MoveTo(int index)
{
    // If the item is already current, nothing moves and the index is not built.
    if (index == CurrentIndex())
        return ZR_OK;
    if (!m_indexed)
        BuildIndex();
    // Negative indexes, and indexes past the items the walk reached, answer ZR_CORRUPT.
    if (index < 0 || static_cast<size_t>(index) >= m_places.size() ||
        unzGoToFilePos64(m_archive, &m_places[static_cast<size_t>(index)]) != UNZ_OK)
        return ZR_CORRUPT;
    return ZR_OK;
}

// Checks the local header against the central record and reads the local
// extra field from the archive bytes (minizip's own reader of it goes wrong
// when data precedes the archive).
ZipResult CZipReader::ReadLocalExtra(std::vector<BYTE>& extra)
{
    int method = 0;
    int level = 0;
    // Opening the item raw makes minizip read and check the local header, which yields the extra
    // field's size and the position of the data.
    if (unzOpenCurrentFile2(m_archive, &method, &level, 1) != UNZ_OK)
        return ZR_CORRUPT;
    ZipResult result = ZR_OK;
    const int size = unzGetLocalExtrafield(m_archive, nullptr, 0);
    const ZPOS64_T dataPos = unzGetCurrentFileZStreamPos64(m_archive);
    // The extra field ends where the data begins, so it starts size bytes before dataPos; origin 0
    // counts from the archive's start. Example: data at 530 with a 24-byte field reads bytes 506
    // to 529.
    if (size < 0 || dataPos < static_cast<ZPOS64_T>(size)) {
        result = ZR_READ;
    } else if (size > 0) {
        extra.resize(static_cast<size_t>(size));
        if (ZipFileSeek(m_file, static_cast<std::int64_t>(dataPos - static_cast<ZPOS64_T>(size)), 0) != 0 ||
            ZipFileRead(extra.data(), 1, static_cast<DWORD>(size), m_file) != static_cast<DWORD>(size))
            result = ZR_READ;
    }
    // The item is closed on every path, so minizip has no current file open when extraction opens
    // it again.
    unzCloseCurrentFile(m_archive);
    return result;
}

ZipResult CZipReader::GetItem(int index, ZipItemInfo* info)
{
    // An index of −1 is accepted; it asks for the item count.
    if (!m_archive || !info || index < -1 || index >= m_itemCount)
        return ZR_ARGS;
    // Any open memory item is closed even on a cache hit, since a move would break its stream.
    CloseMemoryItem();
    if (index != -1 && index == m_cachedIndex) {
        *info = m_cachedInfo;
        return ZR_OK;
    }
    if (index == -1) {
        *info = ZipItemInfo{};
        info->index = m_itemCount;
        return ZR_OK;
    }
    ZipResult result = MoveTo(index);
    if (result != ZR_OK)
        return result;
    ZipItemInfo item{};
    unz_file_info64 fi{};
    // At most ZIP_NAME_SIZE − 1 bytes are copied, and the last byte is then set to NUL, so a long
    // name is cut short but still terminated.
    if (unzGetCurrentFileInfo64(m_archive, &fi, item.name, ZIP_NAME_SIZE - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZR_CORRUPT;
    item.name[ZIP_NAME_SIZE - 1] = '\0';
    std::vector<BYTE> extra;
    result = ReadLocalExtra(extra);
    if (result != ZR_OK)
        return result;

    item.index = index;
    item.attributes = AttributesOf(fi);
    const FILETIME dosTime = LocalFileTimeToUtc(
        DosDateTimeToFileTime(static_cast<WORD>(fi.dosDate >> 16), static_cast<WORD>(fi.dosDate & 0xFFFF)));
    item.accessTime = item.creationTime = item.modificationTime = dosTime;
    ApplyExtendedTimes(extra, item);
    item.compressedSize = Clamp32(fi.compressed_size);
    item.uncompressedSize = Clamp32(fi.uncompressed_size);

    // Only a full success is cached; a later GetItem for the same index answers from the cache.
    m_cachedInfo = item;
    m_cachedIndex = index;
    *info = item;
    return ZR_OK;
}

ZipResult CZipReader::FindItem(const char* name, bool ignoreCase, int* index, ZipItemInfo* info)
{
    if (!m_archive || !name)
        return ZR_ARGS;
    int found = -1;
    const size_t length = std::strlen(name);
    // Names of MAX_FIND_NAME characters or more never match, just as in the index.
    if (length < MAX_FIND_NAME) {
        if (!m_indexed)
            BuildIndex();
        std::string key(name, length);
        // Folding matches BuildIndex: only 'a' to 'z' change.
        if (ignoreCase) {
            for (char& c : key) {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            }
        }
        const auto& names = ignoreCase ? m_byFoldedName : m_byName;
        const auto hit = names.find(key);
        if (hit != names.end())
            found = hit->second;
    }
    // On a miss the outputs are set to −1, so they cannot be taken for an item.
    if (found < 0) {
        if (index)
            *index = -1;
        if (info) {
            *info = ZipItemInfo{};
            info->index = -1;
        }
        return ZR_NOTFOUND;
    }
    // Only a hit closes the memory item, and GetItem then fills info.
    CloseMemoryItem();
    if (index)
        *index = found;
    return info ? GetItem(found, info) : ZR_OK;
}

ZipResult CZipReader::Unzip(int index, void* target, DWORD length, DWORD targetKind)
{
    if (!m_archive)
        return ZR_ARGS;
    if (targetKind == ZIP_KIND_MEMORY)
        return UnzipToMemory(index, target, length);
    if (targetKind == ZIP_KIND_HANDLE || targetKind == ZIP_KIND_FILE)
        return UnzipToFile(index, target, targetKind);
    return ZR_ARGS;
}

ZipResult CZipReader::UnzipToMemory(int index, void* buffer, DWORD length)
{
    // A call for another item closes the previous one, while a call for the same item continues
    // its stream where it stopped.
    if (index != m_currentItem)
        CloseMemoryItem();
    if (index < 0 || index >= m_itemCount || (!buffer && length != 0))
        return ZR_ARGS;
    if (index != m_currentItem) {
        const ZipResult result = MoveTo(index);
        if (result != ZR_OK)
            return result;
        // Open's answer is not checked: a refused item leaves the stream with an error, and the
        // Read below reports it.
        m_stream.Open(m_archive, m_password.empty() ? nullptr : m_password.data());
        m_currentItem = index;
    }
    const int n = m_stream.Read(buffer, length);
    // ZR_MORE is answered while bytes arrive, including on the call that delivers the last ones;
    // the next call gets 0 and ZR_OK. Example: a 40-byte item read with a length of 100 answers
    // ZR_MORE, then ZR_OK.
    if (n > 0)
        return ZR_MORE;
    // The end of the item, or an error, closes it, so a further call restarts it from the
    // beginning.
    CloseMemoryItem();
    if (n == 0)
        return ZR_OK;
    // Every error other than a bad password is reported as ZR_FLATE.
    return n == ZIP_READ_BAD_PASSWORD ? ZR_PASSWORD : ZR_FLATE;
}

ZipResult CZipReader::UnzipToFile(int index, void* target, DWORD targetKind)
{
    CloseMemoryItem();
    if (index < 0 || index >= m_itemCount || (targetKind == ZIP_KIND_FILE && !target))
        return ZR_ARGS;
    ZipItemInfo info{};
    ZipResult result = GetItem(index, &info);
    if (result != ZR_OK)
        return result;
    // Directory items write nothing. For a file target, the directory is made under the base
    // directory from the item's own name rather than from target.
    if (info.attributes & ZIP_ATTR_DIRECTORY) {
        if (targetKind == ZIP_KIND_FILE)
            EnsureDirectory(m_baseDir, info.name);
        return ZR_OK;
    }

    int fd = -1;
    bool created = false;
    if (targetKind == ZIP_KIND_FILE) {
        const std::string_view name(static_cast<const char*>(target));
        // Absolute names, drive prefixes and ".." components are refused, so the file stays under
        // the base directory.
        if (name.empty() || !IsSafeRelativeName(name))
            return ZR_NOFILE;
        const size_t separator = name.find_last_of("/\\");
        // Parent directories are made first. A separator at position 0 cannot occur here, because
        // such names were already refused.
        if (separator != std::string_view::npos && separator > 0)
            EnsureDirectory(m_baseDir, name.substr(0, separator));
        const std::string path = ResolveGamePath(m_baseDir + std::string(name));
        // Replace whatever file is there, read-only or a link, by a new one.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            ::unlink(path.c_str());
        const mode_t mode = (info.attributes & ZIP_ATTR_READONLY) ? 0444 : 0666;
        // With O_EXCL and O_NOFOLLOW, open fails if anything appeared at the path after the
        // unlink, instead of writing through it. The process umask further reduces the mode.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return ZR_NOFILE;
        created = true;
    } else {
        // The caller's descriptor is written at its current position and is not closed here.
        fd = ZipFdFromSource(target);
    }

    result = MoveTo(index);
    if (result == ZR_OK) {
        m_stream.Open(m_archive, m_password.empty() ? nullptr : m_password.data());
        BYTE chunk[COPY_CHUNK];
        for (;;) {
            const int n = m_stream.Read(chunk, COPY_CHUNK);
            if (n < 0) {
                result = n == ZIP_READ_BAD_PASSWORD ? ZR_PASSWORD : ZR_FLATE;
                break;
            }
            if (n == 0)
                break;
            if (!WriteAll(fd, chunk, static_cast<size_t>(n))) {
                result = ZR_WRITE;
                break;
            }
        }
        // Closing the stream ends minizip's current file before any other item is touched.
        m_stream.Close();
    }
    if (result == ZR_OK) {
        // Times are set only after a complete, verified copy; futimens expects the access time
        // first.
        const timespec times[2] = {ToTimespec(info.accessTime), ToTimespec(info.modificationTime)};
        ::futimens(fd, times);
    }
    if (created)
        ::close(fd);
    return result;
}

bool CZipReader::IsSafeRelativeName(std::string_view name)
{
    // An empty name counts as safe here; UnzipToFile refuses it separately.
    if (name.empty())
        return true;
    // A leading separator, or ':' as the second character, marks an absolute or drive-qualified
    // path.
    if (IsSeparator(name[0]) || (name.size() >= 2 && name[1] == ':'))
        return false;
    size_t start = 0;
    // Components are split at either separator, and start runs up to the size, so a trailing
    // separator yields an empty last component. Example: "a/../b" contains ".." and is refused,
    // while "a..b" passes.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool CZipReader::EnsureDirectory(const std::string& base, std::string_view path)
{
    if (path.empty())
        return true;
    if (!IsSafeRelativeName(path))
        return false;
    bool ok = true;
    // Each prefix that ends at a separator or at the end is made in turn, so "a/b/c" makes "a",
    // "a/b" and "a/b/c". A failure other than EEXIST makes the result false, but deeper levels are
    // still tried.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i]))
            continue;
        const std::string dir = ResolveGamePath(base + std::string(path.substr(0, i)));
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
            ok = false;
    }
    return ok;
}
