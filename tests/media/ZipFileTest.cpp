/*
 * Tests the zip layer's file abstraction over its three kinds of source: a memory block, an
 * already-open descriptor and a path. Each test opens a ZipFile with ZipFileOpen, moves it with
 * ZipFileSeek (origin 0, 1 and 2 count from the start, the current position and the end), reads
 * with ZipFileRead and checks ZipFileTell, ZipFileError and ZipFileClose. On a descriptor,
 * positions count from where the descriptor stood when it was opened, which startOffset records.
 * The random-read test also checks that a span kept with ZipFileKeepWatched is still served from
 * memory after the file changes on disk.
 */
#include "media/ZipFile.h"

#include "ZipTestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace zip_file_test {

using namespace ziptest;

TEST(ZipFile, MemoryBlockReadsStopAtTheEndAndSeeksFreely)
{
    const char block[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Preset to 99 so the test can see that ZipFileOpen writes ZR_OK into it.
    ZipResult result = 99;
    ZipFile* file = ZipFileOpen(block, sizeof(block), ZIP_KIND_MEMORY, &result);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(result, ZR_OK);
    EXPECT_EQ(file->canSeek, 1);
    EXPECT_EQ(file->isHandle, 0);

    char buffer[16] = {};
    EXPECT_EQ(ZipFileSeek(file, 7, 0), 0);
    // Seeking to 7 leaves 3 of the 10 bytes, so asking for 8 one-byte items returns the count
    // actually read, 3, and moves the position to 10.
    EXPECT_EQ(ZipFileRead(buffer, 1, 8, file), 3u);   // only up to the end
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(ZipFileTell(file), 10);
    EXPECT_EQ(ZipFileRead(buffer, 1, 4, file), 0u);   // at the end: nothing

    EXPECT_EQ(ZipFileSeek(file, 0, 2), 0);
    EXPECT_EQ(ZipFileTell(file), 10);
    EXPECT_EQ(ZipFileSeek(file, 100, 0), 0);          // past the end: reads give nothing
    EXPECT_EQ(ZipFileRead(buffer, 1, 4, file), 0u);
    EXPECT_EQ(ZipFileSeek(file, 2, 0), 0);
    // Origin 1 is relative: position 2 plus 3 gives 5.
    EXPECT_EQ(ZipFileSeek(file, 3, 1), 0);
    EXPECT_EQ(ZipFileTell(file), 5);
    EXPECT_EQ(ZipFileSeek(file, 1, 7), 0);            // unknown origin leaves the position
    EXPECT_EQ(ZipFileTell(file), 5);
    EXPECT_EQ(ZipFileRead(buffer, 2, 3, file), 2u);   // 5 bytes left: two whole items of 2
    EXPECT_EQ(ZipFileError(file), 0);
    // Closing a real ZipFile answers 0; closing nullptr answers -1 (see OpenFailures).
    EXPECT_EQ(ZipFileClose(file), 0);
}

TEST(ZipFile, DescriptorPositionsCountFromWhereItStood)
{
    ScratchDir dir("zipfile-fd");
    WriteBytes(dir.path() / "f.bin", "junkjunkARCHIVE");
    const int fd = ::open((dir.path() / "f.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor stands at 8, just past the "junkjunk" prefix, so the ZipFile records 8 as
    // startOffset and reports its own position as 0 there.
    ASSERT_EQ(::lseek(fd, 8, SEEK_SET), 8);

    ZipResult result = 99;
    ZipFile* file = ZipFileOpen(ZipSourceFromFd(fd), 0, ZIP_KIND_HANDLE, &result);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(result, ZR_OK);
    EXPECT_EQ(file->canSeek, 1);
    EXPECT_EQ(file->startOffset, 8);
    EXPECT_EQ(ZipFileTell(file), 0);
    char buffer[8] = {};
    // Offset 2 from the start is file byte 10, the 'C' of ARCHIVE, so five bytes give "CHIVE" and
    // leave the position at 7.
    EXPECT_EQ(ZipFileSeek(file, 2, 0), 0);
    EXPECT_EQ(ZipFileRead(buffer, 1, 5, file), 5u);
    EXPECT_EQ(std::string(buffer, 5), "CHIVE");
    EXPECT_EQ(ZipFileTell(file), 7);
    // Origin 2 counts from the end of the 7-byte part after the start offset, so -3 gives 4.
    EXPECT_EQ(ZipFileSeek(file, -3, 2), 0);
    EXPECT_EQ(ZipFileTell(file), 4);
    // An unknown origin on a descriptor answers a nonzero code, where the memory kind answered 0.
    EXPECT_EQ(ZipFileSeek(file, 0, 5), 19);           // unknown origin
    EXPECT_EQ(ZipFileClose(file), 0);
    EXPECT_NE(::lseek(fd, 0, SEEK_CUR), -1);          // a caller's descriptor stays open
    ::close(fd);
}

// Reads of every size at random places, through the buffer or around it,
// give the file's bytes; the descriptor's own position stays where it was.
TEST(ZipFile, DescriptorReadsGiveTheFileBytesAnywhere)
{
    ScratchDir dir("zipfile-reads");
    const std::string junk = "JUNK!";
    const std::string data = MakeData(300000, 7);
    WriteBytes(dir.path() / "f.bin", junk + data);
    const int fd = ::open((dir.path() / "f.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    // A null result pointer is accepted.
    ZipFile* file = ZipFileOpen(ZipSourceFromFd(fd), 0, ZIP_KIND_HANDLE, nullptr);
    ASSERT_NE(file, nullptr);

    std::mt19937 rng(5);
    const DWORD sizes[] = {1, 2, 4, 7, 100, 1500, 5000, 16383, 16384, 70000};
    std::vector<char> buffer(70000);
    std::int64_t pos = 0;
    for (int i = 0; i < 400; ++i) {
        const DWORD size = sizes[rng() % std::size(sizes)];
        if (rng() % 3 != 0) {   // else read on from where the last read stopped
            // Positions reach up to 9 past the end, so some reads start at or beyond it and must
            // return 0.
            pos = static_cast<std::int64_t>(rng() % (data.size() + 10));
            ASSERT_EQ(ZipFileSeek(file, pos, 0), 0);
        }
        // The expected count is what the data holds from pos onward, capped at size: pos 299995
        // with size 100 gives 5, and any pos of 300000 or more gives 0.
        const size_t expected = pos >= static_cast<std::int64_t>(data.size())
                                    ? 0 : std::min<size_t>(size, data.size() - static_cast<size_t>(pos));
        ASSERT_EQ(ZipFileRead(buffer.data(), 1, size, file), expected) << pos << " " << size;
        ASSERT_EQ(std::string(buffer.data(), expected), data.substr(std::min<size_t>(static_cast<size_t>(pos), data.size()), expected));
        pos += static_cast<std::int64_t>(expected);
        ASSERT_EQ(ZipFileTell(file), pos);
    }
    // After the loop pos may be anywhere, so this only checks that a read of 4-byte items returns
    // no more than the 10 items asked.
    EXPECT_EQ(ZipFileRead(buffer.data(), 4, 10, file) <= 10u, true);
    EXPECT_EQ(ZipFileError(file), 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);

    // A watched span kept in memory is read from there: bytes written to the
    // file afterwards do not show inside it, and do outside it.
    ZipFileWatchReads(file);
    // Twenty reads of 100 bytes from 1000 cover offsets 1000 to 2999, the span that offset 1500
    // below falls in.
    ASSERT_EQ(ZipFileSeek(file, 1000, 0), 0);
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(ZipFileRead(buffer.data(), 1, 100, file), 100u);
    ZipFileKeepWatched(file, 4096);
    const int writer = ::open((dir.path() / "f.bin").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string changed(300000, '#');
    // Overwrites every data byte with '#', starting at file offset 5 where the archive part
    // begins.
    ASSERT_EQ(::pwrite(writer, changed.data(), changed.size(), 5), static_cast<ssize_t>(changed.size()));
    ::close(writer);
    ASSERT_EQ(ZipFileSeek(file, 200000, 0), 0);
    ASSERT_EQ(ZipFileRead(buffer.data(), 1, 10, file), 10u);
    EXPECT_EQ(std::string(buffer.data(), 10), "##########");
    ASSERT_EQ(ZipFileSeek(file, 1500, 0), 0);
    ASSERT_EQ(ZipFileRead(buffer.data(), 1, 10, file), 10u);
    // Offset 1500 lies in the watched span, so the old bytes come back, while offset 200000 above
    // lies outside it and shows the new '#'.
    EXPECT_EQ(std::string(buffer.data(), 10), data.substr(1500, 10));

    ZipFileClose(file);
    ::close(fd);
}

TEST(ZipFile, UnseekableAndFailingDescriptors)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ZipFile* file = ZipFileOpen(ZipSourceFromFd(pipeFds[0]), 0, ZIP_KIND_HANDLE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->canSeek, 0);
    EXPECT_EQ(ZipFileTell(file), 0);
    // Seeking a pipe fails with a nonzero code, and Tell still reports 0.
    EXPECT_EQ(ZipFileSeek(file, 0, 0), 29);
    ASSERT_EQ(::write(pipeFds[1], "abc", 3), 3);
    ::close(pipeFds[1]);
    char buffer[8];
    // Eight bytes asked, three available and the writing end closed: the read returns the 3 it
    // got.
    EXPECT_EQ(ZipFileRead(buffer, 1, 8, file), 3u);
    ZipFileClose(file);
    ::close(pipeFds[0]);

    // A read that fails sets the error flag for good.
    ScratchDir dir("zipfile-err");
    // Opened write-only, so any read through it fails.
    const int fd = ::open((dir.path() / "w.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    file = ZipFileOpen(ZipSourceFromFd(fd), 0, ZIP_KIND_HANDLE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ZipFileRead(buffer, 1, 4, file), 0u);
    EXPECT_EQ(ZipFileError(file), 1);
    ZipFileClose(file);
    ::close(fd);
}

TEST(ZipFile, OpenFailures)
{
    ZipResult result = 0;
    // 4 is not one of the kinds, so the open fails with ZR_ARGS.
    EXPECT_EQ(ZipFileOpen("x", 0, 4, &result), nullptr);
    EXPECT_EQ(result, ZR_ARGS);
    EXPECT_EQ(ZipFileOpen("/nonexistent/torvik.zip", 0, ZIP_KIND_FILE, &result), nullptr);
    EXPECT_EQ(result, ZR_NOFILE);
    // A null memory block with a nonzero size is refused as bad arguments.
    EXPECT_EQ(ZipFileOpen(nullptr, 5, ZIP_KIND_MEMORY, &result), nullptr);
    EXPECT_EQ(result, ZR_ARGS);
    EXPECT_EQ(ZipFileClose(nullptr), -1);
}

}  // namespace zip_file_test
