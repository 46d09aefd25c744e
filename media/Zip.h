// Zip archive access: plain functions over a ZipHandle, on top of minizip.
//
// - Every call that takes a handle answers ZR_ARGS for a null handle and
//   ZR_ZMODE for a handle of another kind; every listed call also stores its
//   answer in g_zipLastResult.
// - Items are numbered from 0 in central-directory order. Encrypted items use
//   traditional PKWARE encryption; a wrong or missing password answers
//   ZR_PASSWORD. Every item read to its end has its size and CRC-32 checked;
//   a mismatch answers ZR_FLATE.
// - UnzipItemToMemory streams: each call that delivers bytes answers ZR_MORE
//   (also when the whole item fitted) and the next call for the same index
//   goes on; the call that delivers nothing answers ZR_OK and ends the item.
//   A call that delivers fills the buffer unless the item ends first, and the
//   call that delivers an item's last byte has checked its size and CRC: so
//   ZR_MORE for an item whose uncompressedSize fits the buffer means the
//   whole item, uncompressedSize bytes, arrived intact.
// - UnzipItemToFile writes base directory + file name. '\' and '/' both
//   separate folders; a name that is absolute, has a drive letter or a ".."
//   folder is refused with ZR_NOFILE, so nothing is written outside the base
//   directory. The base directory is the working directory at open time,
//   until SetZipBaseDir changes it ("" = the working directory).
// - OS file handles are POSIX descriptors; they are left open.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/filetime.h"

using ZipResult = DWORD;

constexpr ZipResult ZR_OK = 0x00000000;
constexpr ZipResult ZR_RECENT = 0x00000001;        // ZipResultMessage only: the last result
constexpr ZipResult ZR_NODUPH = 0x00000100;
constexpr ZipResult ZR_NOFILE = 0x00000200;
constexpr ZipResult ZR_NOALLOC = 0x00000300;
constexpr ZipResult ZR_WRITE = 0x00000400;
constexpr ZipResult ZR_NOTFOUND = 0x00000500;
constexpr ZipResult ZR_MORE = 0x00000600;
constexpr ZipResult ZR_CORRUPT = 0x00000700;
constexpr ZipResult ZR_READ = 0x00000800;
constexpr ZipResult ZR_PASSWORD = 0x00001000;
constexpr ZipResult ZR_ARGS = 0x00010000;
constexpr ZipResult ZR_NOTMMAP = 0x00020000;
constexpr ZipResult ZR_MEMSIZE = 0x00030000;
constexpr ZipResult ZR_FAILED = 0x00040000;
constexpr ZipResult ZR_ENDED = 0x00050000;
constexpr ZipResult ZR_MISSIZE = 0x00060000;
constexpr ZipResult ZR_PARTIALUNZ = 0x00070000;
constexpr ZipResult ZR_ZMODE = 0x00080000;
constexpr ZipResult ZR_NOTINITED = 0x01000000;
constexpr ZipResult ZR_SEEK = 0x02000000;
constexpr ZipResult ZR_NOCHANGE = 0x04000000;
constexpr ZipResult ZR_FLATE = 0x05000000;

// Windows file-attribute bits of ZipItemInfo::attributes.
constexpr DWORD ZIP_ATTR_READONLY = 0x01;
constexpr DWORD ZIP_ATTR_HIDDEN = 0x02;
constexpr DWORD ZIP_ATTR_SYSTEM = 0x04;
constexpr DWORD ZIP_ATTR_DIRECTORY = 0x10;
constexpr DWORD ZIP_ATTR_ARCHIVE = 0x20;

constexpr int ZIP_NAME_SIZE = 260;

// One item of an archive. With index -1, GetZipItem gives the number of items
// in `index` and zero everywhere else.
struct ZipItemInfo {
    int index;                   // position in the central directory, from 0
    char name[ZIP_NAME_SIZE];    // as stored, NUL-terminated (longer names are cut)
    DWORD attributes;            // ZIP_ATTR_* bits
    FILETIME accessTime;         // UTC
    FILETIME creationTime;       // UTC
    FILETIME modificationTime;   // UTC
    DWORD compressedSize;        // from the central directory
    DWORD uncompressedSize;      // from the central directory
};

class CZipReader;

constexpr DWORD ZIP_HANDLE_READER = 1;

// What the open functions hand out; freed by CloseZip.
struct ZipHandle {
    DWORD kind;              // ZIP_HANDLE_READER
    CZipReader* reader;
};

// Source and target kinds of OpenZipInternal and UnzipItemInternal.
constexpr DWORD ZIP_KIND_HANDLE = 1;
constexpr DWORD ZIP_KIND_FILE = 2;
constexpr DWORD ZIP_KIND_MEMORY = 3;

extern ZipResult g_zipLastResult;

// A null password opens items without one. The password is copied.
ZipHandle* OpenZipFile(const char* path, const char* password);
ZipHandle* OpenZipHandle(int fd, const char* password);
ZipHandle* OpenZipMemory(const void* base, DWORD length, const char* password);
ZipHandle* OpenZipInternal(const void* source, DWORD length, DWORD kind, const char* password);

ZipResult GetZipItem(ZipHandle* handle, int index, ZipItemInfo* info);
// On a miss: ZR_NOTFOUND, *index = -1 and a zeroed *info with index -1.
// Either out pointer may be null.
ZipResult FindZipItem(ZipHandle* handle, const char* name, bool ignoreCase, int* index, ZipItemInfo* info);

ZipResult UnzipItemToMemory(ZipHandle* handle, int index, void* buffer, DWORD length);
ZipResult UnzipItemToFile(ZipHandle* handle, int index, const char* fileName);
ZipResult UnzipItemToHandle(ZipHandle* handle, int index, int fd);
ZipResult UnzipItemInternal(ZipHandle* handle, int index, void* target, DWORD length, DWORD targetKind);

ZipResult SetZipBaseDir(ZipHandle* handle, const char* directory);
ZipResult CloseZip(ZipHandle* handle);
bool IsZipHandle(const ZipHandle* handle);

// Copies at most size - 1 characters of the code's text and a NUL; answers the
// text's full length. ZR_RECENT describes g_zipLastResult.
unsigned ZipResultMessage(ZipResult code, char* buffer, unsigned size);
