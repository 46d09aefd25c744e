#include "media/ZipFile.h"

#include "platform/win32/path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

constexpr int SEEK_BAD_ORIGIN = 19;
constexpr int SEEK_UNSEEKABLE = 29;

ZipFile* NewRecord()
{
    ZipFile* file = new (std::nothrow) ZipFile;
    if (file)
        *file = ZipFile{0, 0, -1, 0, 0, 0, nullptr, 0, 0};
    return file;
}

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
    if (kind == ZIP_KIND_HANDLE) {
        file = NewRecord();
        if (file)
            FromDescriptor(file, ZipFdFromSource(source));
        else
            answer = ZR_NOALLOC;
    } else if (kind == ZIP_KIND_FILE) {
        const char* path = static_cast<const char*>(source);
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
    if (file->isHandle && file->closeAtEnd)
        ::close(file->handle);
    delete file;
    return 0;
}

int ZipFileError(const ZipFile* file)
{
    return file && file->isHandle && file->error ? 1 : 0;
}

std::int64_t ZipFileTell(const ZipFile* file)
{
    if (!file)
        return -1;
    if (!file->isHandle)
        return static_cast<std::int64_t>(file->memoryPosition);
    if (!file->canSeek)
        return 0;
    const off_t pos = ::lseek(file->handle, 0, SEEK_CUR);
    return pos == static_cast<off_t>(-1) ? -1 : static_cast<std::int64_t>(pos) - file->startOffset;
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
    off_t pos = -1;
    if (origin == 0)
        pos = ::lseek(file->handle, static_cast<off_t>(file->startOffset + offset), SEEK_SET);
    else if (origin == 1)
        pos = ::lseek(file->handle, static_cast<off_t>(offset), SEEK_CUR);
    else if (origin == 2)
        pos = ::lseek(file->handle, static_cast<off_t>(offset), SEEK_END);
    else
        return SEEK_BAD_ORIGIN;
    return pos == static_cast<off_t>(-1) ? -1 : 0;
}

DWORD ZipFileRead(void* buffer, DWORD size, DWORD count, ZipFile* file)
{
    if (!file || size == 0 || !buffer)
        return 0;
    const std::uint64_t wanted = static_cast<std::uint64_t>(size) * count;
    if (!file->isHandle) {
        if (file->memoryPosition >= file->memoryLength)
            return 0;
        const std::uint64_t left = file->memoryLength - file->memoryPosition;
        const std::uint64_t n = wanted < left ? wanted : left;
        std::memcpy(buffer, file->memoryBase + file->memoryPosition, static_cast<size_t>(n));
        file->memoryPosition += n;
        return static_cast<DWORD>(n / size);
    }
    std::uint64_t done = 0;
    BYTE* out = static_cast<BYTE*>(buffer);
    while (done < wanted) {
        const ssize_t got = ::read(file->handle, out + done, static_cast<size_t>(wanted - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            file->error = 1;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<DWORD>(done / size);
}
