/*
 * Reads an archive through one ZipFile record, from a descriptor (given by the caller or opened
 * from a path) or from a memory block. For a seekable descriptor every read is a pread at
 * startOffset + position, so the descriptor's own offset is left alone; an unseekable one is read
 * in order with read. A ZipFileBuffer is made on first use. It keeps one window of up to 64 KiB,
 * which grows while reads follow each other in order, and a second "kept" region.
 * ZipFileWatchReads starts recording the span of bytes read, and ZipFileKeepWatched must come
 * after it: it ends the watch and loads that span into memory, where later reads find it.
 */
#include "media/ZipFile.h"

#include "platform/win32/path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// ZipFileSeek answers this for an origin other than 0, 1 or 2, and the next value for a descriptor
// that cannot seek; both differ from the -1 of other failures.
constexpr int SEEK_BAD_ORIGIN = 19;
constexpr int SEEK_UNSEEKABLE = 29;

// Answers null when allocation fails, and callers turn that into ZR_NOALLOC.
ZipFile* NewRecord()
{
    ZipFile* file = new (std::nothrow) ZipFile;
    if (file)
        *file = ZipFile{0, 0, -1, 0, 0, 0, nullptr, 0, 0, 0, nullptr};
    return file;
}

// Fills start small and double while the reads go on in order, so that a
// jump to a header costs 1 KiB while a long run is read in 64 KiB.
constexpr DWORD kFirstFill = 1024;
constexpr DWORD kLargestFill = 65536;
// Reads of at least this many bytes bypass the buffer.
constexpr DWORD kDirectRead = 16384;

} // namespace

// The kept region sits apart from the window, so refilling the window never drops it.
struct ZipFileBuffer {
    BYTE bytes[kLargestFill];
    std::int64_t start = 0;      // seekable: position of bytes[0]
    DWORD length = 0;            // bytes held
    DWORD used = 0;              // unseekable: bytes already delivered
    // Size of the next seekable refill; it stays between kFirstFill and kLargestFill because only
    // requests below kDirectRead are buffered.
    DWORD fill = kFirstFill;
    std::vector<BYTE> kept;      // a region kept whole, from keptStart
    std::int64_t keptStart = 0;
    // While set, ReadDescriptor widens [watchLow, watchHigh) to cover the bytes of each read that
    // delivers any.
    bool watching = false;
    std::int64_t watchLow = 0;
    std::int64_t watchHigh = 0;
};

namespace {

// One read (in order) or pread (at `at`) of at most `length` bytes, again
// after a signal: the bytes read, 0 at the end, -1 on failure.
ssize_t ReadOnce(ZipFile* file, BYTE* out, std::uint64_t length, std::int64_t at)
{
    // Only EINTR repeats the call; any other failure, and the end of the file, is returned at
    // once.
    for (;;) {
        const ssize_t got = file->canSeek
            ? ::pread(file->handle, out, static_cast<size_t>(length), static_cast<off_t>(file->startOffset + at))
            : ::read(file->handle, out, static_cast<size_t>(length));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Where the bytes at the current position are held in memory, and how many;
// 0 when none are.
std::uint64_t Held(const ZipFile* file, const BYTE*& at)
{
    // The window is checked before the kept region. An unseekable source has no position, so its
    // window is used up through `used` instead. Example: window start 4096, length 1024, position
    // 4100 gives bytes + 4 and 1020 bytes held.
    const ZipFileBuffer& b = *file->buffer;
    if (!file->canSeek) {
        at = b.bytes + b.used;
        return b.length - b.used;
    }
    const std::int64_t pos = file->position;
    if (pos >= b.start && pos < b.start + b.length) {
        at = b.bytes + (pos - b.start);
        return static_cast<std::uint64_t>(b.start + b.length - pos);
    }
    const std::int64_t keptEnd = b.keptStart + static_cast<std::int64_t>(b.kept.size());
    if (pos >= b.keptStart && pos < keptEnd) {
        at = b.kept.data() + (pos - b.keptStart);
        return static_cast<std::uint64_t>(keptEnd - pos);
    }
    return 0;
}

void Advance(ZipFile* file, std::uint64_t n)
{
    // An unseekable source never moves position, which is why ZipFileTell answers 0 for it.
    if (file->canSeek)
        file->position += static_cast<std::int64_t>(n);
    else
        file->buffer->used += static_cast<DWORD>(n);
}

// Reads without a buffer (when none could be made).
std::uint64_t ReadUnbuffered(BYTE* out, std::uint64_t wanted, ZipFile* file)
{
    // A short count means the end of the file or a failure; only a failure sets the error flag.
    std::uint64_t done = 0;
    while (done < wanted) {
        const ssize_t got = ReadOnce(file, out + done, wanted - done, file->position);
        if (got < 0)
            file->error = 1;
        if (got <= 0)
            break;
        if (file->canSeek)
            file->position += got;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

// Takes bytes from the window or kept region while there are any. Once none are held, a remainder
// of at least kDirectRead is read straight into the output, and a smaller one refills the window
// and goes round again. If the buffer cannot be made, every read goes unbuffered.
std::uint64_t ReadDescriptor(BYTE* out, std::uint64_t wanted, ZipFile* file)
{
    if (!file->buffer)
        file->buffer = new (std::nothrow) ZipFileBuffer;
    if (!file->buffer)
        return ReadUnbuffered(out, wanted, file);
    ZipFileBuffer& b = *file->buffer;
    const std::int64_t first = file->position;
    std::uint64_t done = 0;
    while (done < wanted) {
        const BYTE* held = nullptr;
        const std::uint64_t n = std::min(Held(file, held), wanted - done);
        if (n > 0) {
            if (n <= 4) {
                // minizip reads its header fields a byte at a time
                for (std::uint64_t i = 0; i < n; ++i)
                    out[done + i] = held[i];
            } else {
                std::memcpy(out + done, held, static_cast<size_t>(n));
            }
            Advance(file, n);
            done += n;
            continue;
        }
        const std::uint64_t left = wanted - done;
        if (left >= kDirectRead) {
            done += ReadUnbuffered(out + done, left, file);
            // The direct read ends the loop; its count may be short at the end of the file.
            break;
        }
        std::int64_t from = file->position;
        if (file->canSeek) {
            // In order means the read goes on from the end of the window. Example: a window [0,
            // 1024) read on from 1024 doubles fill to 2048, then 4096 and so on up to 65536; any
            // jump sets it back to 1024.
            const bool inOrder = file->position == b.start + b.length;
            // minizip looks for the directory's end record backwards from
            // the end of the file, 1 KiB a step.
            const bool backwards = b.length > 0 && file->position < b.start && b.start - file->position <= kLargestFill;
            if (backwards) {
                b.fill = kLargestFill;
                // The refill is a full 64 KiB that ends at the end of this request, so the next
                // backward steps fall inside it. Example: position 100000 and 22 bytes left give
                // from = 100022 - 65536 = 34486; the start is never below 0.
                from = std::max<std::int64_t>(0, file->position + static_cast<std::int64_t>(left) - kLargestFill);
            } else {
                b.fill = inOrder ? std::min(2 * b.fill, kLargestFill) : kFirstFill;
                // At least what is asked for (less than kDirectRead).
                b.fill = std::max(b.fill, static_cast<DWORD>(left));
            }
        } else {
            b.fill = kLargestFill;
        }
        const ssize_t got = ReadOnce(file, b.bytes, b.fill, from);
        if (got < 0)
            file->error = 1;
        // The window is replaced even when the read fails, and then holds nothing.
        b.start = from;
        b.length = got > 0 ? static_cast<DWORD>(got) : 0;
        b.used = 0;
        // When a seekable refill ends before the current position, the file is shorter than that,
        // so no more bytes can come.
        if (got <= 0 || (file->canSeek && file->position >= from + got))
            break;   // the end of the file (or an error)
    }
    // Only reads that delivered bytes widen the watched span.
    if (b.watching && done > 0) {
        b.watchLow = std::min(b.watchLow, first);
        b.watchHigh = std::max(b.watchHigh, first + static_cast<std::int64_t>(done));
    }
    return done;
}

// The descriptor counts as seekable when lseek succeeds, and its offset at that moment becomes
// startOffset, so all positions are taken from there.
void FromDescriptor(ZipFile* file, int fd)
{
    file->isHandle = 1;
    file->handle = fd;
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    file->canSeek = pos != static_cast<off_t>(-1) ? 1 : 0;
    file->startOffset = file->canSeek ? static_cast<std::int64_t>(pos) : 0;
}

} // namespace

ZipFile* ZipFileOpen(const void* source, DWORD length, DWORD kind, ZipResult* result)
{
    ZipResult answer = ZR_OK;
    ZipFile* file = nullptr;
    // On every failure the answer is set and no record is returned. Only the path branch sets
    // closeAtEnd, so only that descriptor is closed by ZipFileClose.
    if (kind == ZIP_KIND_HANDLE) {
        file = NewRecord();
        if (file)
            FromDescriptor(file, ZipFdFromSource(source));
        else
            answer = ZR_NOALLOC;
    } else if (kind == ZIP_KIND_FILE) {
        const char* path = static_cast<const char*>(source);
        // A null path gives -1 and so ZR_NOFILE; the path passes through ResolveGamePath before it
        // is opened.
        const int fd = path ? ::open(ResolveGamePath(path).c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0) {
            answer = ZR_NOFILE;
        } else if (!(file = NewRecord())) {
            ::close(fd);
            answer = ZR_NOALLOC;
        } else {
            FromDescriptor(file, fd);
            file->closeAtEnd = 1;
        }
    } else if (kind == ZIP_KIND_MEMORY) {
        // A null block is refused only when its length is nonzero; a null block of length 0 is
        // accepted.
        if (!source && length != 0) {
            answer = ZR_ARGS;
        } else if (!(file = NewRecord())) {
            answer = ZR_NOALLOC;
        } else {
            file->canSeek = 1;
            file->memoryBase = static_cast<const BYTE*>(source);
            file->memoryLength = length;
        }
    } else {
        answer = ZR_ARGS;
    }
    if (result)
        *result = answer;
    return file;
}

int ZipFileClose(ZipFile* file)
{
    if (!file)
        return -1;
    // Closes only a descriptor opened here, then frees the window and kept region along with the
    // record.
    if (file->isHandle && file->closeAtEnd)
        ::close(file->handle);
    delete file->buffer;
    delete file;
    return 0;
}

int ZipFileError(const ZipFile* file)
{
    // A memory record always answers 0.
    return file && file->isHandle && file->error ? 1 : 0;
}

std::int64_t ZipFileTell(const ZipFile* file)
{
    if (!file)
        return -1;
    if (!file->isHandle)
        return static_cast<std::int64_t>(file->memoryPosition);
    return file->canSeek ? file->position : 0;
}

int ZipFileSeek(ZipFile* file, std::int64_t offset, int origin)
{
    if (!file)
        return -1;
    if (!file->isHandle) {
        // Positions past the end are allowed; reads there deliver nothing.
        const std::uint64_t delta = static_cast<std::uint64_t>(offset);
        if (origin == 0)
            file->memoryPosition = delta;
        else if (origin == 1)
            file->memoryPosition += delta;
        else if (origin == 2)
            file->memoryPosition = file->memoryLength + delta;
        return 0;
    }
    if (!file->canSeek)
        return SEEK_UNSEEKABLE;
    std::int64_t target = 0;
    if (origin == 0) {
        target = offset;
    } else if (origin == 1) {
        target = file->position + offset;
    } else if (origin == 2) {
        // The end, without moving the descriptor.
        const off_t here = ::lseek(file->handle, 0, SEEK_CUR);
        const off_t end = ::lseek(file->handle, 0, SEEK_END);
        if (here != static_cast<off_t>(-1))
            ::lseek(file->handle, here, SEEK_SET);
        if (end == static_cast<off_t>(-1))
            return -1;
        // Example: startOffset 100, end 1100 and offset -22 give target 978.
        target = static_cast<std::int64_t>(end) - file->startOffset + offset;
    } else {
        return SEEK_BAD_ORIGIN;
    }
    // A target before the start of the file is refused; one past the end is allowed.
    if (file->startOffset + target < 0)
        return -1;
    file->position = target;
    return 0;
}

DWORD ZipFileRead(void* buffer, DWORD size, DWORD count, ZipFile* file)
{
    if (!file || size == 0 || !buffer)
        return 0;
    // The 64-bit product keeps size * count from overflowing a DWORD.
    const std::uint64_t wanted = static_cast<std::uint64_t>(size) * count;
    if (!file->isHandle) {
        if (file->memoryPosition >= file->memoryLength)
            return 0;
        const std::uint64_t left = file->memoryLength - file->memoryPosition;
        const std::uint64_t n = wanted < left ? wanted : left;
        std::memcpy(buffer, file->memoryBase + file->memoryPosition, static_cast<size_t>(n));
        file->memoryPosition += n;
        // Answers whole items only, although the bytes of a partial item are still copied.
        // Example: size 4, count 3 and 10 bytes left copy 10 and answer 2.
        return static_cast<DWORD>(n / size);
    }
    // Skipped while watching, so that watched reads always reach ReadDescriptor and are recorded.
    if (file->canSeek && file->buffer && wanted <= 8 && !file->buffer->watching) {
        // minizip's header fields, a byte or a few at a time: straight from
        // the buffer or the kept region when they are there.
        const BYTE* held = nullptr;
        if (Held(file, held) >= wanted) {
            BYTE* out = static_cast<BYTE*>(buffer);
            for (std::uint64_t i = 0; i < wanted; ++i)
                out[i] = held[i];
            file->position += static_cast<std::int64_t>(wanted);
            return count;
        }
    }
    return static_cast<DWORD>(ReadDescriptor(static_cast<BYTE*>(buffer), wanted, file) / size);
}

// Only seekable descriptors can be watched. The span starts inverted, so the first read sets both
// ends.
void ZipFileWatchReads(ZipFile* file)
{
    if (!file || !file->isHandle || !file->canSeek)
        return;
    if (!file->buffer)
        file->buffer = new (std::nothrow) ZipFileBuffer;
    if (!file->buffer)
        return;
    file->buffer->watching = true;
    file->buffer->watchLow = std::numeric_limits<std::int64_t>::max();
    file->buffer->watchHigh = std::numeric_limits<std::int64_t>::min();
}

void ZipFileKeepWatched(ZipFile* file, DWORD most)
{
    if (!file || !file->buffer || !file->buffer->watching)
        return;
    ZipFileBuffer& b = *file->buffer;
    b.watching = false;
    // Watching ends whatever happens. A span that is empty or longer than `most` is not kept.
    if (b.watchHigh <= b.watchLow || b.watchHigh - b.watchLow > static_cast<std::int64_t>(most))
        return;
    // Example: watched bytes 1000 to 5000 with most = 8192 are read into a 4000-byte region kept
    // from 1000.
    std::vector<BYTE> region(static_cast<size_t>(b.watchHigh - b.watchLow));
    size_t done = 0;
    while (done < region.size()) {
        const ssize_t got = ReadOnce(file, region.data() + done, region.size() - done,
                                     b.watchLow + static_cast<std::int64_t>(done));
        if (got <= 0)
            return;   // kept only whole; reads go on from the file
        done += static_cast<size_t>(got);
    }
    // The earlier kept region is replaced only once the new one has been read in full.
    b.kept = std::move(region);
    b.keptStart = b.watchLow;
}
