/*
 * Implements the multimedia file calls over stdio files or memory blocks, with RIFF chunk
 * navigation on top. A handle works in one of three ways: as an unbuffered file, which keeps its
 * offset in `position` and seeks there before each read or write; as a buffered file, which holds
 * a window of cchBuffer bytes starting at lBufOffset; or as a memory block, whose buffer is the
 * whole data. mmioRead, mmioWrite and mmioSeek move pchNext inside the window, and Fill and Flush
 * move the window itself. The chunk calls are built only from mmioRead, mmioWrite and mmioSeek.
 * Code that works on the buffer directly takes a copy with mmioGetInfo, moves pchNext, and hands
 * the copy back through mmioSetInfo or mmioAdvance, where Accept checks it.
 */
#include "platform/mmio/mmio.h"

#include "platform/win32/path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// Buffer size for MMIO_ALLOCBUF on a file when the caller gives no positive cchBuffer.
constexpr LONG kDefaultBufferSize = 8192;
// Upper bound for every buffer. File buffers are clamped to it, memory blocks larger than it are
// refused at open, and Grow will not pass it.
constexpr LONG kMaxBufferSize = 64 * 1024 * 1024;

}  // namespace

// One open file or memory block. `info` holds the canonical buffer state;
// callers get copies through mmioGetInfo and hand them back by mmioSetInfo.
struct HMMIO__ {
    // Stays null for memory blocks.
    std::FILE* file = nullptr;
    // The buffer is the whole data, so reads stop at its end instead of refilling.
    bool memory = false;
    bool ownsMemory = false;  // memory block allocated (and grown) here
    // True for memory blocks and for files opened with MMIO_ALLOCBUF.
    bool buffered = false;
    DWORD mode = MMIO_READ;
    std::vector<char> storage;  // I/O buffer of a buffered file, or an owned memory block
    MMIOINFO info{};
    std::int64_t position = 0;  // unbuffered files only

    // The mode is one of the MMIO_RWMODE values, so only a write-only handle refuses reads and
    // only a read-only one refuses writes.
    bool Readable() const { return mode != MMIO_WRITE; }
    bool Writable() const { return mode != MMIO_READ; }

    std::int64_t Position() const
    {
        if (!buffered)
            return position;
        // The offset of the window plus the offset of pchNext in it. For example, lBufOffset 8192
        // with pchNext 100 bytes in gives 8292.
        return static_cast<std::int64_t>(info.lBufOffset) + (info.pchNext - info.pchBuffer);
    }

    // Written bytes count as data of the buffer.
    void RaiseDataEnd()
    {
        // pchEndRead marks the end of valid data. Bytes written beyond it become data, so Flush
        // writes them out and a seek can land inside them.
        if ((info.dwFlags & MMIO_DIRTY) && info.pchNext > info.pchEndRead)
            info.pchEndRead = info.pchNext;
    }

    MMRESULT Flush()
    {
        if (!(info.dwFlags & MMIO_DIRTY))
            return MMSYSERR_NOERROR;
        RaiseDataEnd();
        info.dwFlags &= ~MMIO_DIRTY;
        if (memory)
            return MMSYSERR_NOERROR;
        // The whole valid range is written, including bytes read in and left unchanged.
        const size_t count = static_cast<size_t>(info.pchEndRead - info.pchBuffer);
        if (count == 0)
            return MMSYSERR_NOERROR;
        if (std::fseek(file, info.lBufOffset, SEEK_SET) != 0 || std::fwrite(info.pchBuffer, 1, count, file) != count)
            return MMIOERR_CANNOTWRITE;
        return MMSYSERR_NOERROR;
    }

    // Buffered files: the buffer starts at `offset` and holds what the file has there.
    MMRESULT Fill(std::int64_t offset)
    {
        // Pending writes reach the file before the buffer is reused.
        if (const MMRESULT r = Flush())
            return r;
        info.lBufOffset = static_cast<LONG>(offset);
        info.pchNext = info.pchBuffer;
        info.pchEndRead = info.pchBuffer;
        info.pchEndWrite = info.pchBuffer + info.cchBuffer;
        // A write-only handle loads nothing, so the new window starts empty.
        if (!Readable())
            return MMSYSERR_NOERROR;
        if (std::fseek(file, info.lBufOffset, SEEK_SET) != 0)
            return MMSYSERR_NOERROR;  // past the end: nothing there yet
        const size_t got = std::fread(info.pchBuffer, 1, static_cast<size_t>(info.cchBuffer), file);
        // A short read at the end of the file is not an error. Only a read that fails with nothing
        // read is reported.
        if (got == 0 && std::ferror(file)) {
            std::clearerr(file);
            return MMIOERR_CANNOTREAD;
        }
        info.pchEndRead = info.pchBuffer + got;
        return MMSYSERR_NOERROR;
    }

    // Owned memory blocks grow by adwInfo[0] bytes; pointers move with the block.
    bool Grow(std::int64_t atLeast)
    {
        // The step is copied from the caller at open for owned blocks only; a zero step means the
        // block cannot grow.
        const DWORD step = info.adwInfo[0];
        if (!ownsMemory || step == 0)
            return false;
        std::int64_t size = info.cchBuffer;
        // Rounds up in whole steps. For example, size 100, step 64 and atLeast 250 give 164, then
        // 228, then 292.
        while (size < atLeast)
            size += step;
        if (size > kMaxBufferSize)
            return false;
        // Offsets are saved because resize may move the storage.
        const auto next = info.pchNext - info.pchBuffer;
        const auto endRead = info.pchEndRead - info.pchBuffer;
        try {
            storage.resize(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        info.cchBuffer = static_cast<LONG>(size);
        info.pchBuffer = storage.data();
        info.pchNext = info.pchBuffer + next;
        info.pchEndRead = info.pchBuffer + endRead;
        info.pchEndWrite = info.pchBuffer + size;
        return true;
    }

    std::int64_t Size()
    {
        // For a memory block the size is the whole block, however much of it was written.
        if (memory)
            return info.cchBuffer;
        std::int64_t size = 0;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            if (end > 0)
                size = end;
        }
        if (buffered) {
            RaiseDataEnd();
            // Unflushed buffered data and unbuffered writes past the stdio end both count toward
            // the size. The seek to the end does no harm because each access seeks first.
            size = std::max<std::int64_t>(size, info.lBufOffset + (info.pchEndRead - info.pchBuffer));
        } else {
            size = std::max(size, position);
        }
        return size;
    }

    // Takes the caller's buffer pointers back after checking them.
    bool Accept(const MMIOINFO& from)
    {
        const char* begin = info.pchBuffer;
        const char* end = info.pchBuffer + info.cchBuffer;
        // The window itself must stay the same. Of the caller's copy only pchNext and the dirty
        // flag are taken; its pchEndRead is only range-checked.
        if (from.pchBuffer != info.pchBuffer || from.pchNext < begin || from.pchNext > end ||
            from.pchEndRead < begin || from.pchEndRead > end)
            return false;
        info.pchNext = from.pchNext;
        info.dwFlags = (info.dwFlags & ~MMIO_DIRTY) | (from.dwFlags & MMIO_DIRTY);
        RaiseDataEnd();
        return true;
    }
};

namespace {

bool ReadExact(HMMIO h, void* out, LONG count)
{
    // A short read counts as failure.
    return mmioRead(h, static_cast<HPSTR>(out), count) == count;
}

bool WriteDword(HMMIO h, DWORD value)
{
    // Little-endian, as RIFF stores its sizes and identifiers.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return mmioWrite(h, reinterpret_cast<const char*>(bytes), 4) == 4;
}

DWORD LoadDword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

bool SeekTo(HMMIO h, std::int64_t offset)
{
    // Succeeds only when mmioSeek lands exactly on the offset, which must fit in a LONG.
    return offset >= 0 && offset <= LONG_MAX && mmioSeek(h, static_cast<LONG>(offset), SEEK_SET) == offset;
}

void SetError(LPMMIOINFO info, MMRESULT error)
{
    // The info block is optional, so errors are reported only when one was passed.
    if (info)
        info->wErrorRet = error;
}

}  // namespace

HMMIO mmioOpenA(LPCSTR fileName, LPMMIOINFO info, DWORD flags)
{
    const DWORD mode = flags & MMIO_RWMODE;
    // Setting every bit of the mode mask at once is refused.
    if (mode == MMIO_RWMODE) {
        SetError(info, MMSYSERR_INVALPARAM);
        return nullptr;
    }
    HMMIO h = new (std::nothrow) HMMIO__;
    if (!h) {
        SetError(info, MMIOERR_OUTOFMEMORY);
        return nullptr;
    }
    h->mode = mode;

    if (info && info->fccIOProc == FOURCC_MEM) {
        // A memory block takes no I/O procedure and needs a size from 0 to kMaxBufferSize.
        if (info->cchBuffer < 0 || info->cchBuffer > kMaxBufferSize || info->pIOProc) {
            delete h;
            SetError(info, MMSYSERR_INVALPARAM);
            return nullptr;
        }
        h->memory = true;
        h->buffered = true;
        h->info.cchBuffer = info->cchBuffer;
        if (info->pchBuffer) {
            // A caller's block is used in place and never grows, because ownsMemory stays false.
            h->info.pchBuffer = info->pchBuffer;
        } else {
            // With no caller block, MMIO_ALLOCBUF is needed to allocate one here.
            if (!(flags & MMIO_ALLOCBUF)) {
                delete h;
                SetError(info, MMSYSERR_INVALPARAM);
                return nullptr;
            }
            try {
                h->storage.assign(static_cast<size_t>(info->cchBuffer), 0);
            } catch (const std::bad_alloc&) {
                delete h;
                SetError(info, MMIOERR_OUTOFMEMORY);
                return nullptr;
            }
            h->ownsMemory = true;
            h->info.adwInfo[0] = info->adwInfo[0];
            h->info.pchBuffer = h->storage.data();
        }
        h->info.fccIOProc = FOURCC_MEM;
        h->info.pchNext = h->info.pchBuffer;
        // The whole block counts as readable data from the start.
        h->info.pchEndRead = h->info.pchBuffer + h->info.cchBuffer;
        h->info.pchEndWrite = h->info.pchBuffer + h->info.cchBuffer;
        h->info.dwFlags = flags & ~MMIO_DIRTY;
        h->info.hmmio = h;
        SetError(info, MMSYSERR_NOERROR);
        return h;
    }

    // Only the default or DOS file procedure is accepted for files.
    if (!fileName || (info && (info->pIOProc || (info->fccIOProc != 0 && info->fccIOProc != FOURCC_DOS)))) {
        delete h;
        SetError(info, MMSYSERR_INVALPARAM);
        return nullptr;
    }
    const bool create = (flags & MMIO_CREATE) != 0;
    const char* openMode = "rb";
    // Without MMIO_CREATE a write mode uses "r+b", so the file must already exist; with it, "w+b"
    // truncates the file.
    if (mode == MMIO_WRITE || mode == MMIO_READWRITE)
        openMode = create ? "w+b" : "r+b";
    // errno is cleared so that only this open's ENOENT maps to MMIOERR_FILENOTFOUND.
    errno = 0;
    h->file = OpenGameFile(fileName, openMode);
    if (!h->file) {
        const MMRESULT error = errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN;
        delete h;
        SetError(info, error);
        return nullptr;
    }
    // Without MMIO_ALLOCBUF the file stays unbuffered.
    if (flags & MMIO_ALLOCBUF) {
        LONG size = kDefaultBufferSize;
        if (info && info->cchBuffer > 0)
            size = std::min(info->cchBuffer, kMaxBufferSize);
        try {
            h->storage.assign(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            std::fclose(h->file);
            delete h;
            SetError(info, MMIOERR_OUTOFMEMORY);
            return nullptr;
        }
        h->buffered = true;
        h->info.cchBuffer = size;
        h->info.pchBuffer = h->storage.data();
        // An empty window at offset 0 (lBufOffset is zero from info{}); the first read fills it.
        h->info.pchNext = h->info.pchBuffer;
        h->info.pchEndRead = h->info.pchBuffer;
        h->info.pchEndWrite = h->info.pchBuffer + size;
    }
    h->info.fccIOProc = FOURCC_DOS;
    h->info.dwFlags = flags & ~MMIO_DIRTY;
    h->info.hmmio = h;
    SetError(info, MMSYSERR_NOERROR);
    return h;
}

MMRESULT mmioClose(HMMIO h, UINT /*flags*/)
{
    if (!h)
        return MMSYSERR_INVALHANDLE;
    // Pending writes are flushed before closing. The first error is returned, and the handle is
    // freed either way.
    MMRESULT result = h->buffered ? h->Flush() : MMSYSERR_NOERROR;
    if (h->file && std::fclose(h->file) != 0 && result == MMSYSERR_NOERROR)
        result = MMIOERR_CANNOTCLOSE;
    delete h;
    return result;
}

LONG mmioRead(HMMIO h, HPSTR buffer, LONG count)
{
    if (!h || count < 0 || (count > 0 && !buffer) || !h->Readable())
        return -1;
    if (!h->buffered) {
        // Seeks before every access because other calls, such as Size, move the stdio position.
        if (std::fseek(h->file, static_cast<long>(h->position), SEEK_SET) != 0)
            return -1;
        const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), h->file);
        h->position += static_cast<std::int64_t>(got);
        return static_cast<LONG>(got);
    }
    LONG total = 0;
    while (total < count) {
        LONG avail = static_cast<LONG>(h->info.pchEndRead - h->info.pchNext);
        if (avail <= 0) {
            // When the window is used up, a file loads the next window at the current position; a
            // memory block has nothing more. At the end of the data the count comes back short, or
            // 0.
            if (h->memory || h->Fill(h->Position()) != MMSYSERR_NOERROR)
                break;
            avail = static_cast<LONG>(h->info.pchEndRead - h->info.pchNext);
            if (avail <= 0)
                break;
        }
        const LONG n = std::min(avail, count - total);
        std::copy_n(h->info.pchNext, n, buffer + total);
        h->info.pchNext += n;
        total += n;
    }
    return total;
}

LONG mmioWrite(HMMIO h, const char* buffer, LONG count)
{
    if (!h || count < 0 || (count > 0 && !buffer) || !h->Writable())
        return -1;
    if (!h->buffered) {
        if (std::fseek(h->file, static_cast<long>(h->position), SEEK_SET) != 0)
            return -1;
        const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(count), h->file);
        h->position += static_cast<std::int64_t>(put);
        // A partial write returns -1 even though position has already advanced by the bytes put.
        return put == static_cast<size_t>(count) ? count : -1;
    }
    LONG total = 0;
    while (total < count) {
        LONG space = static_cast<LONG>(h->info.pchEndWrite - h->info.pchNext);
        if (space <= 0) {
            if (h->memory) {
                // Grows to the current size plus the remaining bytes, rounded up by the step. On
                // failure the bytes already copied stay in the block.
                if (!h->Grow(static_cast<std::int64_t>(h->info.cchBuffer) + (count - total)))
                    return -1;
            } else {
                // The buffer is full: write it out and continue behind it.
                if (h->Flush() != MMSYSERR_NOERROR)
                    return -1;
                // A full window ends at lBufOffset + cchBuffer, for example 0 + 8192, so the new
                // empty window starts at 8192 without reading the file.
                const std::int64_t at = h->Position();
                if (at > LONG_MAX)
                    return -1;
                h->info.lBufOffset = static_cast<LONG>(at);
                h->info.pchNext = h->info.pchBuffer;
                h->info.pchEndRead = h->info.pchBuffer;
            }
            space = static_cast<LONG>(h->info.pchEndWrite - h->info.pchNext);
        }
        const LONG n = std::min(space, count - total);
        std::copy_n(buffer + total, n, h->info.pchNext);
        h->info.pchNext += n;
        // Marks the window so that Flush writes it.
        h->info.dwFlags |= MMIO_DIRTY;
        h->RaiseDataEnd();
        total += n;
    }
    return total;
}

LONG mmioSeek(HMMIO h, LONG offset, int origin)
{
    if (!h)
        return -1;
    std::int64_t target = offset;
    // SEEK_CUR is relative to the logical position and SEEK_END to Size, which includes unflushed
    // data.
    if (origin == SEEK_CUR)
        target += h->Position();
    else if (origin == SEEK_END)
        target += h->Size();
    else if (origin != SEEK_SET)
        return -1;
    if (target < 0 || target > LONG_MAX)
        return -1;
    if (!h->buffered) {
        // An unbuffered handle only records the offset; the next read or write seeks there.
        h->position = target;
        return static_cast<LONG>(target);
    }
    if (h->memory) {
        // A memory block may seek to its very end but not past it.
        if (target > h->info.cchBuffer)
            return -1;
        h->RaiseDataEnd();
        h->info.pchNext = h->info.pchBuffer + target;
        return static_cast<LONG>(target);
    }
    // Raises the data end first, so seeking back into unflushed written bytes stays inside the
    // window.
    h->RaiseDataEnd();
    const std::int64_t begin = h->info.lBufOffset;
    const std::int64_t end = begin + (h->info.pchEndRead - h->info.pchBuffer);
    // A target from the window start through its data end only moves pchNext and does no I/O.
    if (target >= begin && target <= end) {
        h->info.pchNext = h->info.pchBuffer + (target - begin);
    } else {
        // Otherwise the window is flushed and emptied at the target, and the next read refills it
        // through Fill.
        if (h->Flush() != MMSYSERR_NOERROR)
            return -1;
        h->info.lBufOffset = static_cast<LONG>(target);
        h->info.pchNext = h->info.pchBuffer;
        h->info.pchEndRead = h->info.pchBuffer;
    }
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO h, LPMMCKINFO ck, const MMCKINFO* parent, UINT flags)
{
    if (!h || !ck)
        return MMSYSERR_INVALPARAM;
    // MMIO_FINDRIFF and MMIO_FINDLIST match both the identifier and the form type, and
    // MMIO_FINDCHUNK matches ck->ckid alone. With no find flag, the next chunk is taken.
    const FOURCC wantedId = (flags & MMIO_FINDRIFF)   ? FOURCC_RIFF
                            : (flags & MMIO_FINDLIST) ? FOURCC_LIST
                                                      : ck->ckid;
    const bool findId = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    const bool findType = (flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    const FOURCC wantedType = ck->fccType;
    // The search stays inside the parent's data; with no parent it is bounded only by LONG_MAX.
    const std::int64_t parentEnd =
        parent ? static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize : std::int64_t{LONG_MAX};

    for (;;) {
        const std::int64_t start = h->Position();
        if (start + 8 > parentEnd || start + 8 > LONG_MAX)
            return MMIOERR_CHUNKNOTFOUND;
        BYTE header[8];
        if (!ReadExact(h, header, 8))
            return MMIOERR_CHUNKNOTFOUND;
        const FOURCC id = LoadDword(header);
        const DWORD size = LoadDword(header + 4);
        FOURCC type = 0;
        // RIFF and LIST chunks carry a 4-byte form type after the size. On a match the position is
        // left after it, while dwDataOffset still points at the type.
        const bool hasType = id == FOURCC_RIFF || id == FOURCC_LIST;
        if (hasType) {
            BYTE typeBytes[4];
            if (!ReadExact(h, typeBytes, 4))
                return MMIOERR_CHUNKNOTFOUND;
            type = LoadDword(typeBytes);
        }
        const bool match = !findId || (id == wantedId && (!findType || (hasType && type == wantedType)));
        if (match) {
            ck->ckid = id;
            ck->cksize = size;
            ck->fccType = type;
            ck->dwDataOffset = static_cast<DWORD>(start + 8);
            ck->dwFlags = 0;
            return MMSYSERR_NOERROR;
        }
        // Skips the data and the pad byte of an odd size. For example, size 5 at start 12 gives 12
        // + 8 + 5 + 1 = 26.
        const std::int64_t next = start + 8 + size + (size & 1);
        if (!SeekTo(h, next))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO h, LPMMCKINFO ck, UINT /*flags*/)
{
    if (!h || !ck)
        return MMSYSERR_INVALPARAM;
    // A dirty chunk is one made by mmioCreateChunk. Its size is measured from the current position
    // and fixed up in the header if it differs.
    if (ck->dwFlags & MMIO_DIRTY) {
        const std::int64_t end = h->Position();
        const std::int64_t size = end - static_cast<std::int64_t>(ck->dwDataOffset);
        if (size < 0 || ck->dwDataOffset < 4)
            return MMIOERR_CANNOTSEEK;
        if (size != ck->cksize) {
            // The size field sits 4 bytes before the data offset. For example, data at 20 with the
            // position at 31 gives size 11, written at 16; the odd size then gets a pad byte,
            // leaving the position at 32.
            if (!SeekTo(h, static_cast<std::int64_t>(ck->dwDataOffset) - 4))
                return MMIOERR_CANNOTSEEK;
            if (!WriteDword(h, static_cast<DWORD>(size)))
                return MMIOERR_CANNOTWRITE;
            ck->cksize = static_cast<DWORD>(size);
            if (!SeekTo(h, end))
                return MMIOERR_CANNOTSEEK;
        }
        if (size & 1) {
            const char pad = 0;
            if (mmioWrite(h, &pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        ck->dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    // A chunk that was read is left by seeking past its data and pad byte.
    const std::int64_t next = static_cast<std::int64_t>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    return SeekTo(h, next) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO ck, UINT flags)
{
    if (!h || !ck)
        return MMSYSERR_INVALPARAM;
    // The header goes at the current position with ck->cksize as a placeholder size, which
    // mmioAscend corrects later.
    const std::int64_t start = h->Position();
    if (start + 12 > LONG_MAX)
        return MMIOERR_CANNOTSEEK;
    if (flags & MMIO_CREATERIFF)
        ck->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        ck->ckid = FOURCC_LIST;
    const bool hasType = ck->ckid == FOURCC_RIFF || ck->ckid == FOURCC_LIST;
    if (!WriteDword(h, ck->ckid) || !WriteDword(h, ck->cksize) || (hasType && !WriteDword(h, ck->fccType)))
        return MMIOERR_CANNOTWRITE;
    // For RIFF and LIST the data offset is start + 8, so the form type counts as data and its 4
    // bytes are included in the size mmioAscend measures.
    ck->dwDataOffset = static_cast<DWORD>(start + 8);
    ck->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO h, LPMMIOINFO info, UINT /*flags*/)
{
    if (!h || !info)
        return MMSYSERR_INVALPARAM;
    *info = h->info;
    info->hmmio = h;
    if (!h->buffered)
        info->lDiskOffset = static_cast<LONG>(std::min<std::int64_t>(h->position, LONG_MAX));
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO h, const MMIOINFO* info, UINT /*flags*/)
{
    if (!h || !info)
        return MMSYSERR_INVALPARAM;
    // An unbuffered handle has no buffer to take back.
    if (!h->buffered)
        return MMSYSERR_NOERROR;
    return h->Accept(*info) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

MMRESULT mmioAdvance(HMMIO h, LPMMIOINFO info, UINT flags)
{
    if (!h)
        return MMSYSERR_INVALHANDLE;
    if (!h->buffered)
        return MMIOERR_UNBUFFERED;
    if (info && !h->Accept(*info))
        return MMSYSERR_INVALPARAM;
    // A memory block never reloads. With MMIO_WRITE at the full end it grows by at least one step;
    // otherwise only the dirty flag is cleared.
    if (h->memory) {
        // The block is the whole file: reading ends at its end, writing grows it when allowed.
        if ((flags & MMIO_WRITE) && h->info.pchNext == h->info.pchEndWrite &&
            !h->Grow(static_cast<std::int64_t>(h->info.cchBuffer) + 1))
            return MMIOERR_CANNOTEXPAND;
        h->info.dwFlags &= ~MMIO_DIRTY;
    } else {
        if ((flags & MMIO_WRITE) && !h->Writable())
            return MMIOERR_CANNOTWRITE;
        const std::int64_t at = h->Position();
        if (at > LONG_MAX)
            return MMIOERR_CANNOTSEEK;
        // Fill writes the dirty window at its old offset, then loads a new window starting at the
        // current position.
        if (const MMRESULT r = h->Fill(at))
            return r;
    }
    // The caller's copy is refreshed to match the new window.
    if (info)
        mmioGetInfo(h, info, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioFlush(HMMIO h, UINT flags)
{
    if (!h)
        return MMSYSERR_INVALHANDLE;
    // For an unbuffered handle only the stdio buffer is flushed.
    if (!h->buffered)
        return std::fflush(h->file) == 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
    if (const MMRESULT r = h->Flush())
        return r;
    if (h->file && std::fflush(h->file) != 0)
        return MMIOERR_CANNOTWRITE;
    // MMIO_EMPTYBUF drops a file's window so the next access reloads it; a memory block keeps its
    // data.
    if ((flags & MMIO_EMPTYBUF) && !h->memory) {
        const std::int64_t at = h->Position();
        h->info.lBufOffset = static_cast<LONG>(at);
        h->info.pchNext = h->info.pchBuffer;
        h->info.pchEndRead = h->info.pchBuffer;
    }
    return MMSYSERR_NOERROR;
}
