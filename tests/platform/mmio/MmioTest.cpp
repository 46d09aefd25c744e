/*
 * Checks a buffered multimedia file I/O layer against simple models: a byte vector mirroring
 * seeks, reads and writes on disk, direct buffer access through the get, advance and set info
 * calls, and RIFF chunk creation and descent in memory files. Files live in a ScratchFolder and
 * are read back raw after close, which also verifies that dirty buffers reach the disk. The direct
 * test calls mmioGetInfo before touching buffer pointers and mmioSetInfo before closing.
 */
#include "platform/mmio/mmio.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mmio_test {

using namespace testsupport;

namespace {

// Passes MMIO_ALLOCBUF so the layer allocates its own buffer of bufferSize bytes; 0 selects the
// default size, which the direct test expects to be 8192.
HMMIO OpenBuffered(const std::string& path, DWORD flags, LONG bufferSize)
{
    MMIOINFO info{};
    info.cchBuffer = bufferSize;
    return mmioOpenA(path.c_str(), &info, flags | MMIO_ALLOCBUF);
}

}  // namespace

// Reads, writes and seeks through a small buffer land exactly where a plain
// byte array says they should, across buffer refills.
TEST(Mmio, BufferedFileMatchesByteModel)
{
    ScratchFolder dir("mmio-model");
    const std::string path = dir.File("model.bin");
    HMMIO h = OpenBuffered(path, MMIO_READWRITE | MMIO_CREATE, 16);
    ASSERT_NE(h, nullptr);

    std::vector<char> model;
    // Each write also updates the model, zero-extending it when the write ends past its current
    // size, so the model is what the file should hold.
    auto write = [&](LONG at, LONG count, char seed) {
        ASSERT_EQ(mmioSeek(h, at, SEEK_SET), at);
        std::vector<char> bytes(static_cast<size_t>(count));
        for (LONG i = 0; i < count; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>(seed + i);
        ASSERT_EQ(mmioWrite(h, bytes.data(), count), count);
        if (model.size() < static_cast<size_t>(at + count))
            model.resize(static_cast<size_t>(at + count), 0);
        std::memcpy(model.data() + at, bytes.data(), static_cast<size_t>(count));
    };
    auto check = [&](LONG at, LONG count) {
        ASSERT_EQ(mmioSeek(h, at, SEEK_SET), at);
        std::vector<char> got(static_cast<size_t>(count), 0x55);
        // The read count is clamped to the bytes the model holds from at onward: check(95, 200)
        // against a 207-byte model expects 207 - 95 = 112, and an offset at or past the end
        // expects 0.
        const LONG expected = std::max<LONG>(0, std::min<LONG>(count, static_cast<LONG>(model.size()) - at));
        ASSERT_EQ(mmioRead(h, got.data(), count), expected) << at << "+" << count;
        EXPECT_EQ(std::memcmp(got.data(), model.data() + at, static_cast<size_t>(expected)), 0) << at;
    };

    write(0, 100, 1);
    // With a 16-byte buffer the writes fall inside, across and beyond buffer windows, so refills
    // and flushes all happen.
    write(10, 5, 50);     // inside the current buffer window
    write(90, 30, 90);    // straddles the end
    check(0, 120);
    write(200, 7, 7);     // past the end: the gap reads as zeros
    check(95, 200);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 207);
    // After SEEK_END to 207, stepping back 7 from the current position gives 200.
    EXPECT_EQ(mmioSeek(h, -7, SEEK_CUR), 200);
    // A negative absolute offset fails with -1.
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

    // Reading the raw file after close shows that every dirty buffer was flushed and the gap at
    // 120..199 was written as zeros.
    const auto onDisk = ReadFileBytes(path);
    ASSERT_EQ(onDisk.size(), model.size());
    EXPECT_EQ(std::memcmp(onDisk.data(), model.data(), model.size()), 0);
}

// Direct buffer access: fill through pchNext/pchEndWrite with MMIO_DIRTY and
// mmioAdvance, then read back through pchEndRead.
TEST(Mmio, DirectBufferAccessWritesAndReads)
{
    ScratchFolder dir("mmio-direct");
    const std::string path = dir.File("direct.bin");
    constexpr int kCount = 50000;
    {
        HMMIO h = OpenBuffered(path, MMIO_READWRITE | MMIO_CREATE, 0);
        ASSERT_NE(h, nullptr);
        MMIOINFO info{};
        ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
        // A 0 buffer size with MMIO_ALLOCBUF gives the default 8192-byte buffer.
        EXPECT_EQ(info.cchBuffer, 8192);
        for (int i = 0; i < kCount; ++i) {
            // When the write pointer reaches the end of the window, MMIO_DIRTY marks the buffer as
            // written so mmioAdvance flushes it before moving to the next window; 50000 bytes need
            // six full 8192-byte windows plus 848 bytes.
            if (info.pchNext == info.pchEndWrite) {
                info.dwFlags |= MMIO_DIRTY;
                ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), MMSYSERR_NOERROR);
            }
            *info.pchNext++ = static_cast<char>(i * 7);
        }
        // The last window is only partly filled; marking it dirty and handing the pointers back
        // with mmioSetInfo lets close write those bytes.
        info.dwFlags |= MMIO_DIRTY;
        ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    }
    HMMIO h = OpenBuffered(path, MMIO_READ, 1000);
    ASSERT_NE(h, nullptr);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
    int read = 0;
    for (;;) {
        // At the end of a window mmioAdvance refills it; if the pointers are still equal
        // afterwards there is nothing left to read.
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
            if (info.pchNext == info.pchEndRead)
                break;
        }
        ASSERT_EQ(*info.pchNext++, static_cast<char>(read * 7)) << read;
        ++read;
    }
    EXPECT_EQ(read, kCount);
    // Pointers outside the buffer are refused.
    MMIOINFO bad = info;
    // One byte past the buffer's end must be refused by mmioSetInfo.
    bad.pchNext = info.pchBuffer + info.cchBuffer + 1;
    EXPECT_EQ(mmioSetInfo(h, &bad, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

// Chunks created in a growing memory file get their sizes and pad bytes on
// ascent; descending finds them again, by id and by form type.
TEST(Mmio, ChunksInGrowingMemoryFile)
{
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    // adwInfo[0] is the growth increment of the memory file, kept small so chunk writes force
    // repeated growth.
    info.adwInfo[0] = 4;  // grow in small steps
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);

    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    MMCKINFO odd{};
    odd.ckid = mmioFOURCC('o', 'd', 'd', ' ');
    ASSERT_EQ(mmioCreateChunk(h, &odd, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
    ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(odd.cksize, 3u);
    MMCKINFO last{};
    last.ckid = mmioFOURCC('l', 'a', 's', 't');
    ASSERT_EQ(mmioCreateChunk(h, &last, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(h, "wxyz", 4), 4);
    ASSERT_EQ(mmioAscend(h, &last, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
    // 4 bytes of form type, an 8-byte header plus 3 data bytes and 1 pad byte for "odd ", and an
    // 8-byte header plus 4 data bytes for "last": 28 bytes.
    EXPECT_EQ(riff.cksize, 4u + 8 + 4 + 8 + 4);  // form type, "odd " with pad, "last"

    ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
    MMCKINFO found{};
    found.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioDescend(h, &found, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    // The RIFF header takes 8 bytes, so its data, starting with the form type, begins at offset 8.
    EXPECT_EQ(found.dwDataOffset, 8u);
    MMCKINFO sub{};
    sub.ckid = mmioFOURCC('l', 'a', 's', 't');
    ASSERT_EQ(mmioDescend(h, &sub, &found, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(sub.cksize, 4u);
    char text[4];
    ASSERT_EQ(mmioRead(h, text, 4), 4);
    EXPECT_EQ(std::memcmp(text, "wxyz", 4), 0);
    sub.ckid = mmioFOURCC('n', 'o', 'n', 'e');
    // Offset 12 is just past the form type, where the first subchunk header begins; "none" is
    // absent, so the search ends at the parent's end.
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    EXPECT_EQ(mmioDescend(h, &sub, &found, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

// A caller's memory block does not grow: writing past its end fails, and
// descending through chunk sizes that point anywhere ends without a hang.
TEST(Mmio, FixedMemoryAndHostileChunkSizes)
{
    std::vector<std::uint8_t> bytes;
    // The block holds a small "aaaa" chunk and then a "huge" chunk header whose size 0xFFFFFFFF
    // points far past the end of the data.
    PutChunk(bytes, "aaaa", {1, 2, 3});
    PutTag(bytes, "huge");
    PutU32(bytes, 0xFFFFFFFFu);
    PutU32(bytes, 0);
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = reinterpret_cast<char*>(bytes.data());
    info.cchBuffer = static_cast<LONG>(bytes.size());
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    MMCKINFO ck{};
    ck.ckid = mmioFOURCC('z', 'z', 'z', 'z');
    EXPECT_EQ(mmioDescend(h, &ck, nullptr, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    ASSERT_EQ(mmioSeek(h, 0, SEEK_END), static_cast<LONG>(bytes.size()));
    // The caller supplied the block, so it cannot grow and a write at its end returns -1.
    EXPECT_EQ(mmioWrite(h, "x", 1), -1);
    // Seeking past the end of a fixed block also fails with -1.
    EXPECT_EQ(mmioSeek(h, 1, SEEK_END), -1);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

    MMIOINFO missing{};
    EXPECT_EQ(mmioOpenA("/nonexistent/folder/file.wav", &missing, MMIO_READ), nullptr);
    // A failed open still reports its reason through wErrorRet in the caller's MMIOINFO.
    EXPECT_EQ(missing.wErrorRet, MMIOERR_FILENOTFOUND);
}

}  // namespace mmio_test
