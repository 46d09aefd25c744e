// The state of one open archive behind a ZipHandle. The first find or move
// walks minizip's central directory once and keeps every item's place and
// its name (as given and folded to upper case); after that an item is
// reached by its place and found by its name in constant time. The last
// described item is cached. One item at a time may be open for reading into
// memory; describing or finding an item, unpacking another index or to
// another target kind, or closing ends it.
#pragma once

#include "media/Zip.h"
#include "media/ZipItemStream.h"

#include <minizip/unzip.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ZipFile;

class CZipReader {
public:
    explicit CZipReader(const char* password);
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    ZipResult Open(const void* source, DWORD length, DWORD kind);
    ZipResult SetBaseDir(const char* directory);
    ZipResult GetItem(int index, ZipItemInfo* info);
    ZipResult FindItem(const char* name, bool ignoreCase, int* index, ZipItemInfo* info);
    // Target kind 1: `target` carries a descriptor (ZipSourceFromFd); 2: a
    // file name under the base directory; 3: a buffer of `length` bytes.
    ZipResult Unzip(int index, void* target, DWORD length, DWORD targetKind);
    ZipResult Close();

    // Makes base + each folder level of `path`, outermost first. False when
    // the path reaches outside the base or a level cannot be made.
    static bool EnsureDirectory(const std::string& base, std::string_view path);
    // A relative name that stays below its base: not absolute, no drive
    // letter, no ".." folder ('\' and '/' both separate).
    static bool IsSafeRelativeName(std::string_view name);

    const std::string& BaseDir() const { return m_baseDir; }
    int ItemCount() const { return m_itemCount; }

private:
    void CloseMemoryItem();
    void BuildIndex();
    ZipResult MoveTo(int index);
    int CurrentIndex() const;
    ZipResult ReadLocalExtra(std::vector<BYTE>& extra);
    ZipResult UnzipToMemory(int index, void* buffer, DWORD length);
    ZipResult UnzipToFile(int index, void* target, DWORD targetKind);

    unzFile m_archive = nullptr;
    ZipFile* m_file = nullptr;          // owned by minizip while the archive is open
    int m_itemCount = 0;
    int m_currentItem = -1;             // item open in memory mode; -1 = none
    ZipItemInfo m_cachedInfo{};
    int m_cachedIndex = -1;
    bool m_indexed = false;
    std::vector<unz64_file_pos> m_places;           // items the walk reached, by index
    std::unordered_map<std::string, int> m_byName;  // first item of each name
    std::unordered_map<std::string, int> m_byFoldedName;
    std::vector<char> m_password;       // with its NUL; empty = no password
    std::string m_baseDir;              // always ends in '\' or '/'
    CZipItemStream m_stream;
};

// DOS date and time as a calendar time, without any zone change. An
// impossible date or time gives 0.
FILETIME DosDateTimeToFileTime(WORD date, WORD time);
// Seconds since 1970-01-01 UTC.
FILETIME UnixTimeToFileTime(std::int32_t seconds);
// A calendar time taken as local time (the zone's rule at that date), in UTC.
// 0 stays 0.
FILETIME LocalFileTimeToUtc(const FILETIME& local);
