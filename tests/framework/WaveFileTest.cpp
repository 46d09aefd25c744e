/*
 * Tests the wave file reader and writer on files, memory and program resources. Reading goes
 * through Open, GetFormat and GetSize, then repeated Read calls that report the bytes delivered
 * until that count is zero, with Rewind going back to the first sample. Writing goes through Open
 * with a format, Write calls and Close, after which the file is checked byte by byte and reopened
 * for reading. Chunks are built with the support helpers PutChunk, PcmFormat, PutU16 and Riff, and
 * malformed variants check that a failed Open leaves nothing to read.
 */
#include "framework/WaveFile.h"

#include "platform/win32/module.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <numeric>

namespace wave_file_test {

using namespace testsupport;

namespace {

// Reads in pieces of `piece` bytes until a read delivers nothing, so both a final partial piece
// and the end-of-data signal are exercised.
std::vector<std::uint8_t> ReadWhole(CWaveFile& wave, DWORD piece)
{
    std::vector<std::uint8_t> out;
    std::vector<BYTE> buffer(piece);
    for (;;) {
        DWORD got = 0;
        EXPECT_EQ(wave.Read(buffer.data(), piece, &got), S_OK);
        if (got == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

// Each byte is i x step cut to eight bits, a pattern in which misordered or dropped bytes show up.
std::vector<std::uint8_t> Ramp(size_t count, int step)
{
    std::vector<std::uint8_t> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<std::uint8_t>(i * static_cast<size_t>(step));
    return v;
}

}  // namespace

// The WAV files Debian's alsa-utils ships: 16-bit mono 48 kHz PCM with a
// 44-byte header. Every sample comes out in order, also after Rewind.
TEST(WaveFile, ReadsAlsaSoundFiles)
{
    const std::filesystem::path folder = "/usr/share/sounds/alsa";
    const char* names[] = {"Front_Center.wav", "Front_Left.wav", "Noise.wav", "Rear_Right.wav"};
    for (const char* name : names) {
        const auto path = folder / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing (package alsa-utils)";
        const auto raw = ReadFileBytes(path);
        CWaveFile wave;
        ASSERT_EQ(wave.Open(path.c_str(), nullptr, WAVEFILE_READ), S_OK) << name;
        const WAVEFORMATEX* f = wave.GetFormat();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f->nChannels, 1);
        EXPECT_EQ(f->nSamplesPerSec, 48000u);
        EXPECT_EQ(f->wBitsPerSample, 16);
        EXPECT_EQ(f->nBlockAlign, 2);
        EXPECT_EQ(f->cbSize, 0);
        // The data chunk's size sits at offset 40 of the 44-byte header, and every byte after the
        // header is a sample.
        ASSERT_EQ(wave.GetSize(), GetU32(raw, 40)) << name;
        ASSERT_EQ(wave.GetSize(), raw.size() - 44);

        // An odd piece size of 1001 makes reads end in the middle of a 16-bit sample.
        const auto samples = ReadWhole(wave, 1001);
        ASSERT_EQ(samples.size(), raw.size() - 44);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), raw.begin() + 44)) << name;

        // Rewind returns to the first sample, not to the start of the file.
        ASSERT_EQ(wave.Rewind(), S_OK);
        BYTE first[64];
        DWORD got = 0;
        ASSERT_EQ(wave.Read(first, sizeof(first), &got), S_OK);
        ASSERT_EQ(got, sizeof(first));
        EXPECT_EQ(std::memcmp(first, raw.data() + 44, sizeof(first)), 0);
        EXPECT_EQ(wave.Close(), S_OK);
    }
}

// 8-bit stereo with chunks before, between and after "fmt " and "data", odd
// sizes with pad bytes, and a non-PCM format carrying two extra bytes.
TEST(WaveFile, ReadsExtraChunksAndFormatExtras)
{
    ScratchFolder dir("wave-extra");
    const auto samples = Ramp(1001, 3);  // odd size: a pad byte follows
    std::vector<std::uint8_t> chunks;
    // A LIST chunk comes before fmt, so the reader must skip chunks it does not know.
    PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0});
    PutChunk(chunks, "fmt ", PcmFormat(WAVE_FORMAT_PCM, 2, 11025, 8));
    // A three-byte junk chunk sits between fmt and data, so its pad byte must be skipped too.
    PutChunk(chunks, "junk", {9, 9, 9});
    PutChunk(chunks, "data", samples);
    // A chunk after data must not be counted into GetSize.
    PutChunk(chunks, "cue ", {0, 0, 0, 0});
    WriteFileBytes(dir.File("pluck8.wav"), Riff(chunks));

    CWaveFile wave;
    ASSERT_EQ(wave.Open(dir.File("pluck8.wav").c_str(), nullptr, WAVEFILE_READ), S_OK);
    EXPECT_EQ(wave.GetFormat()->nChannels, 2);
    EXPECT_EQ(wave.GetFormat()->wBitsPerSample, 8);
    EXPECT_EQ(wave.GetSize(), 1001u);
    EXPECT_EQ(ReadWhole(wave, 64), samples);

    // Format tag 2 with extra size 2: a 20-byte record holding the two bytes.
    auto fmt = PcmFormat(2, 1, 22050, 4);
    // The 16-byte base, the two-byte cbSize and the two extra bytes make a 20-byte format body.
    PutU16(fmt, 2);
    fmt.push_back(0xAB);
    fmt.push_back(0xCD);
    chunks.clear();
    PutChunk(chunks, "fmt ", fmt);
    PutChunk(chunks, "data", Ramp(10, 1));
    WriteFileBytes(dir.File("adpcm.wav"), Riff(chunks));
    CWaveFile extra;
    ASSERT_EQ(extra.Open(dir.File("adpcm.wav").c_str(), nullptr, WAVEFILE_READ), S_OK);
    const WAVEFORMATEX* f = extra.GetFormat();
    EXPECT_EQ(f->wFormatTag, 2);
    EXPECT_EQ(f->cbSize, 2);
    // The extra bytes are copied right after the WAVEFORMATEX header in the returned format.
    const auto* tail = reinterpret_cast<const std::uint8_t*>(f) + sizeof(WAVEFORMATEX);
    EXPECT_EQ(tail[0], 0xAB);
    EXPECT_EQ(tail[1], 0xCD);

    // Another format with a bare 16-byte chunk has no extra bytes.
    chunks.clear();
    PutChunk(chunks, "fmt ", PcmFormat(3, 1, 22050, 32));
    PutChunk(chunks, "data", Ramp(8, 1));
    WriteFileBytes(dir.File("float.wav"), Riff(chunks));
    CWaveFile bare;
    ASSERT_EQ(bare.Open(dir.File("float.wav").c_str(), nullptr, WAVEFILE_READ), S_OK);
    // A 16-byte chunk has no cbSize field, so the reader reports 0.
    EXPECT_EQ(bare.GetFormat()->cbSize, 0);
    EXPECT_EQ(bare.GetSize(), 8u);
}

TEST(WaveFile, MalformedFilesFailCleanly)
{
    ScratchFolder dir("wave-bad");
    const auto fmt = PcmFormat(WAVE_FORMAT_PCM, 1, 22050, 16);
    auto fmtWithExtra = PcmFormat(2, 1, 22050, 16);
    PutU16(fmtWithExtra, 40);  // claims 40 extra bytes, holds none

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Builds the chunks in the order given.
    auto chunks = [](std::initializer_list<std::pair<const char*, std::vector<std::uint8_t>>> list) {
        std::vector<std::uint8_t> out;
        for (const auto& c : list)
            PutChunk(out, c.first, c.second);
        return out;
    };
    // Riff's second argument replaces the form type, here with one that is not WAVE.
    cases.push_back({"not a wave", Riff(chunks({{"fmt ", fmt}, {"data", Ramp(4, 1)}}), "AVI ")});
    // 14 bytes cut the format short of its 16-byte base.
    cases.push_back({"fmt of 14 bytes", Riff(chunks({{"fmt ", {fmt.begin(), fmt.begin() + 14}}, {"data", Ramp(4, 1)}}))});
    cases.push_back({"no fmt", Riff(chunks({{"data", Ramp(4, 1)}}))});
    cases.push_back({"extra size beyond chunk", Riff(chunks({{"fmt ", fmtWithExtra}, {"data", Ramp(4, 1)}}))});
    cases.push_back({"no data", Riff(chunks({{"fmt ", fmt}}))});
    cases.push_back({"empty file", {}});
    cases.push_back({"six bytes", {'R', 'I', 'F', 'F', 0, 0}});
    {
        std::vector<std::uint8_t> body;
        PutChunk(body, "fmt ", fmt);
        // The fourth argument overrides the size written in the chunk header, here far beyond the
        // bytes present.
        PutChunk(body, "data", Ramp(100, 1), 100000);  // runs past the end of the file
        cases.push_back({"data past the end", Riff(body)});
    }
    {
        std::vector<std::uint8_t> body;
        PutChunk(body, "fmt ", fmt);
        // A header size of 0xFFFFFFFF makes skipping this chunk run past the end of the file, so
        // data is never reached.
        PutChunk(body, "junk", {1, 2}, 0xFFFFFFFF);
        PutChunk(body, "data", Ramp(4, 1));
        cases.push_back({"junk of 4 GiB before data", Riff(body)});
    }

    for (const Case& c : cases) {
        const std::string path = dir.File("bad.wav");
        WriteFileBytes(path, c.bytes);
        CWaveFile wave;
        EXPECT_EQ(wave.Open(path.c_str(), nullptr, WAVEFILE_READ), E_FAIL) << c.name;
        EXPECT_EQ(wave.GetSize(), 0u) << c.name;
        BYTE buffer[8];
        DWORD got = 0;
        const HRESULT read = wave.Read(buffer, sizeof(buffer), &got);
        // After a failed Open, Read either reports the object as not initialised or delivers zero
        // bytes.
        EXPECT_TRUE(read == CO_E_NOTINITIALIZED || (read == S_OK && got == 0)) << c.name;
    }

    CWaveFile missing;
    EXPECT_EQ(missing.Open(dir.File("missing.wav").c_str(), nullptr, WAVEFILE_READ), E_FAIL);
    // A null name is rejected as an invalid argument rather than treated as a missing file.
    EXPECT_EQ(missing.Open(nullptr, nullptr, WAVEFILE_READ), E_INVALIDARG);
}

// Written across several 8 KiB buffers with an odd total: the file holds
// RIFF, WAVE, a 16-byte "fmt ", "fact" = 0 and "data" with the right sizes,
// and reads back as written.
TEST(WaveFile, WrittenFileReadsBack)
{
    ScratchFolder dir("wave-write");
    const std::string path = dir.File("out.wav");
    // Stereo 16-bit gives four bytes per block, so 22050 x 4 bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    const auto samples = Ramp(20001, 5);
    {
        CWaveFile wave;
        ASSERT_EQ(wave.Open(path.c_str(), &format, WAVEFILE_WRITE), S_OK);
        size_t at = 0;
        // 1 + 9000 + 11000 = 20001 bytes, crossing the 8 KiB buffer boundaries at different
        // offsets.
        for (UINT piece : {1u, 9000u, 11000u}) {
            UINT written = 0;
            ASSERT_EQ(wave.Write(piece, samples.data() + at, &written), S_OK);
            EXPECT_EQ(written, piece);
            at += piece;
        }
        ASSERT_EQ(at, samples.size());
        ASSERT_EQ(wave.Close(), S_OK);
        // A second Close reports that the object is no longer open.
        EXPECT_EQ(wave.Close(), CO_E_NOTINITIALIZED);
    }
    const auto raw = ReadFileBytes(path);
    // 12 bytes for RIFF and WAVE, 8 + 16 for fmt, 8 + 4 for fact, 8 for the data header, 20001
    // samples, and one pad byte for the odd size.
    ASSERT_EQ(raw.size(), 12u + 8 + 16 + 8 + 4 + 8 + 20001 + 1);
    EXPECT_EQ(std::memcmp(raw.data(), "RIFF", 4), 0);
    // The RIFF size counts everything after its first eight bytes.
    EXPECT_EQ(GetU32(raw, 4), raw.size() - 8);
    EXPECT_EQ(std::memcmp(raw.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(GetU32(raw, 16), 16u);
    // fmt occupies offsets 12 to 35, so fact starts at 36, its value sits at 44 and the data
    // header at 48.
    EXPECT_EQ(std::memcmp(raw.data() + 36, "fact", 4), 0);
    EXPECT_EQ(GetU32(raw, 40), 4u);
    EXPECT_EQ(GetU32(raw, 44), 0u);
    EXPECT_EQ(std::memcmp(raw.data() + 48, "data", 4), 0);
    EXPECT_EQ(GetU32(raw, 52), 20001u);
    EXPECT_EQ(raw.back(), 0);

    CWaveFile back;
    ASSERT_EQ(back.Open(path.c_str(), nullptr, WAVEFILE_READ), S_OK);
    EXPECT_EQ(back.GetFormat()->nSamplesPerSec, 22050u);
    EXPECT_EQ(back.GetSize(), 20001u);
    EXPECT_EQ(ReadWhole(back, 4096), samples);
    UINT written = 0;
    // An object opened for reading refuses Write as not initialised.
    EXPECT_EQ(back.Write(1, samples.data(), &written), CO_E_NOTINITIALIZED);
}

// Memory waves: reads are cut to what is left; the caller's format is never
// freed, also when the object then opens a file.
TEST(WaveFile, MemoryWaveReadsAndKeepsCallerFormat)
{
    auto data = Ramp(600, 1);
    auto* format = new WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    CWaveFile wave;
    ASSERT_EQ(wave.OpenFromMemory(data.data(), 600, format, WAVEFILE_READ), S_OK);
    std::vector<BYTE> buffer(1000);
    DWORD got = 0;
    // Asking for 1000 of the 600 bytes delivers 600.
    ASSERT_EQ(wave.Read(buffer.data(), 1000, &got), S_OK);
    EXPECT_EQ(got, 600u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
    ASSERT_EQ(wave.Read(buffer.data(), 1000, &got), S_OK);
    EXPECT_EQ(got, 0u);
    // A null count pointer is accepted.
    EXPECT_EQ(wave.Read(buffer.data(), 10, nullptr), S_OK);
    ASSERT_EQ(wave.Rewind(), S_OK);
    ASSERT_EQ(wave.Read(buffer.data(), 10, &got), S_OK);
    EXPECT_EQ(got, 10u);
    UINT written = 0;
    // Memory waves do not support writing.
    EXPECT_EQ(wave.Write(1, data.data(), &written), E_NOTIMPL);
    EXPECT_EQ(wave.GetFormat(), format);

    // Opening a file afterwards drops the borrowed format without freeing it.
    EXPECT_EQ(wave.Open("/nonexistent/file.wav", nullptr, WAVEFILE_READ), E_FAIL);
    // Even a failed Open replaces the borrowed format pointer with null, and the caller's
    // structure stays intact until its owner deletes it.
    EXPECT_EQ(wave.GetFormat(), nullptr);
    EXPECT_EQ(format->nSamplesPerSec, 8000u);
    delete format;

    CWaveFile writer;
    EXPECT_EQ(writer.OpenFromMemory(data.data(), 600, nullptr, WAVEFILE_WRITE), E_NOTIMPL);
}

// A name that is no file is looked up among the program's WAVE resources.
TEST(WaveFile, ReadsProgramResource)
{
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", PcmFormat(WAVE_FORMAT_PCM, 1, 22050, 8));
    PutChunk(chunks, "data", Ramp(33, 2));
    const auto bytes = Riff(chunks);
    // The resource is registered as "ding" with type "WAV", and Open with the uppercase "DING"
    // still finds it.
    AddProgramResource("ding", "WAV", bytes.data(), static_cast<DWORD>(bytes.size()));
    CWaveFile wave;
    ASSERT_EQ(wave.Open("DING", nullptr, WAVEFILE_READ), S_OK);
    EXPECT_EQ(wave.GetSize(), 33u);
    EXPECT_EQ(ReadWhole(wave, 7), Ramp(33, 2));
    EXPECT_EQ(wave.Close(), S_OK);
    ClearProgramResources();
    CWaveFile gone;
    // Once the resources are cleared, the same name fails.
    EXPECT_EQ(gone.Open("ding", nullptr, WAVEFILE_READ), E_FAIL);
}

}  // namespace wave_file_test
