// The file layer under minizip: an archive is read from an open descriptor, a
// file named by a path, or a memory block. Positions count from where the
// descriptor stood when the record was made, so an archive may begin in the
// middle of a file. Reads past the end of a block deliver only what is left.
// A descriptor is read through a buffer (minizip asks for a few bytes at a
// time): seekable ones with pread at the layer's own position, so that the
// descriptor's position is left alone; others with read, in order. A region
// read often (the central directory) can be kept in memory whole.
#pragma once

#include "media/Zip.h"

#include <cstdint>

struct ZipFileBuffer;

struct ZipFile {
    BYTE isHandle;               // 1: reads go to `handle`; 0: to the memory block
    BYTE canSeek;                // the descriptor's position can be read and set
    int handle;                  // POSIX descriptor, handle sources only
    BYTE error;                  // a read from the descriptor failed; never cleared
    std::int64_t startOffset;    // the descriptor's position when the record was made
    BYTE closeAtEnd;             // the layer opened the descriptor and closes it
    const BYTE* memoryBase;
    DWORD memoryLength;
    std::uint64_t memoryPosition;
    std::int64_t position;       // seekable descriptors: the read position, from startOffset
    ZipFileBuffer* buffer;       // descriptors: made by the first read
};

// Kind 1 (ZIP_KIND_HANDLE): `source` carries a descriptor (ZipSourceFromFd).
// Kind 2: a game path, opened for reading. Kind 3: a block of `length` bytes.
ZipFile* ZipFileOpen(const void* source, DWORD length, DWORD kind, ZipResult* result);
int ZipFileClose(ZipFile* file);
int ZipFileError(const ZipFile* file);
std::int64_t ZipFileTell(const ZipFile* file);
// origin 0 = from the start offset, 1 = from the current position, 2 = from the end.
int ZipFileSeek(ZipFile* file, std::int64_t offset, int origin);
DWORD ZipFileRead(void* buffer, DWORD size, DWORD count, ZipFile* file);

// Starts noting the span of positions read from a seekable descriptor.
void ZipFileWatchReads(ZipFile* file);
// Stops noting. When the span read since ZipFileWatchReads is at most `most`
// bytes it is read once more into memory, and later reads inside it are
// served from there.
void ZipFileKeepWatched(ZipFile* file, DWORD most);

inline const void* ZipSourceFromFd(int fd)
{
    return reinterpret_cast<const void*>(static_cast<std::intptr_t>(fd));
}
inline int ZipFdFromSource(const void* source)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(source));
}
