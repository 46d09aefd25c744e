/*
 * Wraps a CZipReader behind a ZipHandle as plain functions. Each open function builds a reader
 * with the password, opens it on a path, descriptor or memory block, and wraps it in a handle.
 * Every other call checks the handle, hands the work to the reader and records the answer in
 * g_zipLastResult through Store. CloseZip frees both the reader and the handle, so the handle must
 * not be used after it. ZipResultMessage turns a code, or the last recorded one, into text.
 */
#include "media/Zip.h"

#include "media/ZipFile.h"
#include "media/ZipReader.h"

#include <cstring>
#include <new>

// Holds the answer of the latest call that went through Store; ZipResultMessage reads it for
// ZR_RECENT.
ZipResult g_zipLastResult = ZR_OK;

namespace {

// Records and passes the answer through, so callers can write `return Store(...)`.
ZipResult Store(ZipResult result)
{
    g_zipLastResult = result;
    return result;
}

// Tests for null before reading handle->kind: a null handle answers ZR_ARGS, and a handle of
// another kind or with no reader answers ZR_ZMODE.
ZipResult CheckHandle(const ZipHandle* handle)
{
    if (!handle)
        return ZR_ARGS;
    if (handle->kind != ZIP_HANDLE_READER || !handle->reader)
        return ZR_ZMODE;
    return ZR_OK;
}

struct Message {
    ZipResult code;
    const char* text;
};

// Searched in order by ZipResultMessage; a code that is not listed gets the fallback text.
const Message MESSAGES[] = {
    {ZR_OK, "Success"},
    {ZR_NODUPH, "Culdn't duplicate handle"},
    {ZR_NOFILE, "Couldn't create/open file"},
    {ZR_NOALLOC, "Failed to allocate memory"},
    {ZR_WRITE, "Error writing to file"},
    {ZR_NOTFOUND, "File not found in the zipfile"},
    {ZR_MORE, "Still more data to unzip"},
    {ZR_CORRUPT, "Zipfile is corrupt or not a zipfile"},
    {ZR_READ, "Error reading file"},
    {ZR_PASSWORD, "Correct password required"},
    {ZR_ARGS, "Caller: faulty arguments"},
    {ZR_NOTMMAP, "Caller: can only get memory of a memory zipfile"},
    {ZR_MEMSIZE, "Caller: not enough space allocated for memory zipfile"},
    {ZR_FAILED, "Caller: there was a previous error"},
    {ZR_ENDED, "Caller: additions to the zip have already been ended"},
    {ZR_MISSIZE, "Zip-bug: the anticipated size turned out wrong"},
    {ZR_PARTIALUNZ, "Caller: the file had already been partially unzipped"},
    {ZR_ZMODE, "Caller: mixing creation and opening of zip"},
    {ZR_NOTINITED, "Zip-bug: internal initialisation not completed"},
    {ZR_SEEK, "Zip-bug: trying to seek the unseekable"},
    {ZR_NOCHANGE, "Zip-bug: tried to change mind, but not allowed"},
    {ZR_FLATE, "Zip-bug: an internal error during flation"},
};

} // namespace

// Allocation uses nothrow, so a failure comes back as null with ZR_NOALLOC. If the reader fails to
// open, or the handle cannot be allocated, the reader is deleted before returning. On success the
// handle is the only owner of the reader.
ZipHandle* OpenZipInternal(const void* source, DWORD length, DWORD kind, const char* password)
{
    CZipReader* reader = new (std::nothrow) CZipReader(password);
    if (!reader) {
        Store(ZR_NOALLOC);
        return nullptr;
    }
    const ZipResult result = reader->Open(source, length, kind);
    if (result != ZR_OK) {
        delete reader;
        Store(result);
        return nullptr;
    }
    ZipHandle* handle = new (std::nothrow) ZipHandle{ZIP_HANDLE_READER, reader};
    if (!handle) {
        delete reader;
        Store(ZR_NOALLOC);
        return nullptr;
    }
    Store(ZR_OK);
    return handle;
}

ZipHandle* OpenZipFile(const char* path, const char* password)
{
    return OpenZipInternal(path, 0, ZIP_KIND_FILE, password);
}

ZipHandle* OpenZipHandle(int fd, const char* password)
{
    // The descriptor travels as the source pointer through ZipSourceFromFd, with length 0.
    return OpenZipInternal(ZipSourceFromFd(fd), 0, ZIP_KIND_HANDLE, password);
}

ZipHandle* OpenZipMemory(const void* base, DWORD length, const char* password)
{
    return OpenZipInternal(base, length, ZIP_KIND_MEMORY, password);
}

ZipResult GetZipItem(ZipHandle* handle, int index, ZipItemInfo* info)
{
    const ZipResult check = CheckHandle(handle);
    if (check != ZR_OK)
        return Store(check);
    return Store(handle->reader->GetItem(index, info));
}

ZipResult FindZipItem(ZipHandle* handle, const char* name, bool ignoreCase, int* index, ZipItemInfo* info)
{
    const ZipResult check = CheckHandle(handle);
    if (check != ZR_OK)
        return Store(check);
    return Store(handle->reader->FindItem(name, ignoreCase, index, info));
}

ZipResult UnzipItemInternal(ZipHandle* handle, int index, void* target, DWORD length, DWORD targetKind)
{
    const ZipResult check = CheckHandle(handle);
    if (check != ZR_OK)
        return Store(check);
    return Store(handle->reader->Unzip(index, target, length, targetKind));
}

ZipResult UnzipItemToMemory(ZipHandle* handle, int index, void* buffer, DWORD length)
{
    return UnzipItemInternal(handle, index, buffer, length, ZIP_KIND_MEMORY);
}

ZipResult UnzipItemToFile(ZipHandle* handle, int index, const char* fileName)
{
    // The target parameter is a non-const pointer, so the name is cast; the file target takes no
    // length.
    return UnzipItemInternal(handle, index, const_cast<char*>(fileName), 0, ZIP_KIND_FILE);
}

ZipResult UnzipItemToHandle(ZipHandle* handle, int index, int fd)
{
    return UnzipItemInternal(handle, index, const_cast<void*>(ZipSourceFromFd(fd)), 0, ZIP_KIND_HANDLE);
}

ZipResult SetZipBaseDir(ZipHandle* handle, const char* directory)
{
    const ZipResult check = CheckHandle(handle);
    if (check != ZR_OK)
        return Store(check);
    return Store(handle->reader->SetBaseDir(directory));
}

// The reader's Close answer is returned, but the reader and the handle are deleted whatever it is.
ZipResult CloseZip(ZipHandle* handle)
{
    const ZipResult check = CheckHandle(handle);
    if (check != ZR_OK)
        return Store(check);
    const ZipResult result = handle->reader->Close();
    delete handle->reader;
    delete handle;
    return Store(result);
}

// A null handle counts as a zip handle; only a non-null handle of another kind fails. The answer
// is not recorded in g_zipLastResult.
bool IsZipHandle(const ZipHandle* handle)
{
    return !handle || handle->kind == ZIP_HANDLE_READER;
}

unsigned ZipResultMessage(ZipResult code, char* buffer, unsigned size)
{
    if (code == ZR_RECENT)
        code = g_zipLastResult;
    const char* text = "unknown zip result code";
    for (const Message& m : MESSAGES) {
        if (m.code == code) {
            text = m.text;
            break;
        }
    }
    const size_t length = std::strlen(text);
    if (buffer && size != 0) {
        // Example: for "Success" (7 characters), size 8 copies 7 and a NUL, while size 4 copies
        // "Suc" and a NUL; both answer 7, so an answer of at least size shows the text was cut.
        const size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return static_cast<unsigned>(length);
}
