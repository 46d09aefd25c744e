/*
 * Tests CSoundManager and its sounds by writing PCM waves into a scratch folder, playing them and
 * pulling samples through DirectSoundMix, which the helpers turn into the left channel of an
 * interleaved 16-bit stereo stream. Each fixture test starts with a manager at 2 channels, 22050
 * Hz and 16 bits, so expected values for 8-bit sources go through As16. The streaming tests drive
 * the mixer in chunks and answer the notification event by calling HandleNotification. The restore
 * test hands a scripted LostBuffer to CSound::RestoreBuffer.
 */
#include "framework/SoundManager.h"

#include "core/Random.h"
#include "platform/win32/sync.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace sound_test {

using namespace testsupport;

namespace {

// Block align is channels times bytes per sample and the byte rate is rate times that, so mono
// 16-bit at 22050 Hz gives 2 and 44100.
std::string WriteWave(const ScratchFolder& dir, const std::string& name, WORD channels, DWORD rate, WORD bits,
                      const std::vector<BYTE>& samples)
{
    const std::string path = dir.File(name);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8,
                        static_cast<WORD>(channels * bits / 8), bits, 0};
    CWaveFile wave;
    EXPECT_EQ(wave.Open(path.c_str(), &format, WAVEFILE_WRITE), S_OK);
    UINT written = 0;
    // An empty sample list writes only the header, which the empty-wave cases use.
    if (!samples.empty()) {
        EXPECT_EQ(wave.Write(static_cast<UINT>(samples.size()), samples.data(), &written), S_OK);
    }
    EXPECT_EQ(wave.Close(), S_OK);
    return path;
}

// Mixes into a zeroed interleaved stereo buffer of 16-bit samples, two per frame, and widens them
// to int.
std::vector<int> Mix(UINT frames)
{
    std::vector<std::int16_t> stream(frames * 2, 0);
    DirectSoundMix(stream.data(), frames);
    return std::vector<int>(stream.begin(), stream.end());
}

// Left channel of a stereo mix.
std::vector<int> Left(const std::vector<int>& stereo)
{
    std::vector<int> out;
    for (size_t i = 0; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

// Byte i is (7i + i/256) mod 256; the i/256 term shifts the pattern every 256 bytes, so i = 256
// gives 1 where 7i alone would give 0 and a block played out of place shows up.
std::vector<BYTE> Pattern8(size_t count)
{
    std::vector<BYTE> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<BYTE>((i * 7 + i / 256) & 0xFF);
    return v;
}

// Unsigned 8-bit PCM centred on 128, scaled to 16 bits: 128 gives 0, 0x40 gives -16384, 255 gives
// 32512.
int As16(BYTE sample8)
{
    return (static_cast<int>(sample8) - 128) * 256;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_manager.Initialize(nullptr, DSSCL_PRIORITY, 2, 22050, 16), S_OK);
    }
    ScratchFolder m_dir{"sound"};
    CSoundManager m_manager;
};

// A buffer that is lost and answers Restore from a script; nothing else.
class LostBuffer final : public RefCounted<IDirectSoundBuffer> {
public:
    std::vector<HRESULT> answers;  // the last one repeats
    int restores = 0;

    // Reports lost until the test clears lost.
    HRESULT GetStatus(DWORD* status) override
    {
        *status = lost ? DSBSTATUS_BUFFERLOST : 0;
        return DS_OK;
    }
    HRESULT Restore() override
    {
        // The index is capped at the last answer, so with three answers every call after the third
        // gets the third again.
        const HRESULT hr = answers[std::min<size_t>(static_cast<size_t>(restores), answers.size() - 1)];
        ++restores;
        return hr;
    }
    bool lost = true;

    // Everything else answers E_NOTIMPL.
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetFormat(LPWAVEFORMATEX, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetVolume(LONG*) override { return E_NOTIMPL; }
    HRESULT GetPan(LONG*) override { return E_NOTIMPL; }
    HRESULT GetFrequency(DWORD*) override { return E_NOTIMPL; }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return E_NOTIMPL; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT SetCurrentPosition(DWORD) override { return E_NOTIMPL; }
    HRESULT SetFormat(LPCWAVEFORMATEX) override { return E_NOTIMPL; }
    HRESULT SetVolume(LONG) override { return E_NOTIMPL; }
    HRESULT SetPan(LONG) override { return E_NOTIMPL; }
    HRESULT SetFrequency(DWORD) override { return E_NOTIMPL; }
    HRESULT Stop() override { return E_NOTIMPL; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
};

}  // namespace

// A wave at the output rate plays sample for sample; one from alsa-utils at
// 48 kHz comes out resampled to 22050 Hz.
TEST_F(SoundTest, SoundsPlayThroughTheMixer)
{
    // A mono ramp from -15000 in steps of 100, copied into the bytes in native byte order.
    std::vector<BYTE> samples(2 * 300);
    for (int i = 0; i < 300; ++i) {
        const auto v = static_cast<std::int16_t>(i * 100 - 15000);
        std::memcpy(samples.data() + 2 * i, &v, 2);
    }
    const std::string path = WriteWave(m_dir, "ramp.wav", 1, 22050, 16, samples);
    CSound* sound = nullptr;
    ASSERT_EQ(m_manager.CreateSound(&sound, path.c_str()), S_OK);
    ASSERT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_TRUE(sound->IsPlaying());
    // One frame past the end: the mix after the last sample is 0 and the sound no longer plays.
    const auto left = Left(Mix(301));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(left[i], i * 100 - 15000) << i;
    EXPECT_EQ(left[300], 0);
    EXPECT_FALSE(sound->IsPlaying());
    delete sound;

    const char* alsa = "/usr/share/sounds/alsa/Front_Left.wav";
    ASSERT_TRUE(std::filesystem::exists(alsa)) << "package alsa-utils";
    const auto raw = ReadFileBytes(alsa);
    ASSERT_EQ(m_manager.CreateSound(&sound, alsa), S_OK);
    ASSERT_EQ(sound->Play(0, 0), S_OK);
    const auto resampled = Left(Mix(2000));
    auto source = [&](size_t frame) {
        std::int16_t v;
        // Skips a 44-byte header and reads mono 16-bit frames.
        std::memcpy(&v, raw.data() + 44 + 2 * frame, 2);
        return static_cast<double>(v);
    };
    for (size_t i = 0; i < resampled.size(); ++i) {
        // Output frame i sits at i * 48000 / 22050 source frames; i = 1 lands near 2.177, so frame
        // 2 plus 0.177 of the step to frame 3, compared within 1.
        const double at = i * 48000.0 / 22050.0;
        const auto frame = static_cast<size_t>(at);
        const double expected = source(frame) + (source(frame + 1) - source(frame)) * (at - frame);
        ASSERT_NEAR(resampled[i], expected, 1.0) << i;
    }
    EXPECT_EQ(sound->Stop(), S_OK);
    delete sound;
}

TEST_F(SoundTest, BusySoundRestartsARandomBuffer)
{
    const std::string path = WriteWave(m_dir, "busy.wav", 1, 22050, 8, Pattern8(500));
    CSound* sound = nullptr;
    // Three buffers for one sound.
    ASSERT_EQ(m_manager.CreateSound(&sound, path.c_str(), 0, GUID_NULL, 3), S_OK);
    ASSERT_EQ(sound->GetBufferCount(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        // While any buffer is free, each play takes the next one in order.
        EXPECT_EQ(sound->GetFreeBuffer(), sound->GetBuffer(i));
        ASSERT_EQ(sound->Play(0, 0), S_OK);
    }
    // With all three busy, GetFreeBuffer is expected to pick RandomNext() % 3; the seed is reset
    // before each side so the prediction and the call draw the same number.
    for (std::uint32_t seed : {1u, 7u, 12345u}) {
        RandomReset(seed);
        const int pick = RandomNext() % 3;
        RandomReset(seed);
        EXPECT_EQ(sound->GetFreeBuffer(), sound->GetBuffer(static_cast<DWORD>(pick))) << seed;
    }
    // Playing with every buffer busy restarts one instead of failing.
    EXPECT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_EQ(sound->GetBuffer(3), nullptr);
    LPDIRECTSOUND3DBUFFER buffer3D = nullptr;
    EXPECT_EQ(sound->Get3DBuffer(3, &buffer3D), E_INVALIDARG);
    // Index 3 is out of range; buffer 0 exists but offers no 3D interface.
    EXPECT_EQ(sound->Get3DBuffer(0, &buffer3D), E_NOINTERFACE);

    // Three copies of the same samples add up.
    const auto mixed = Left(Mix(2));
    const auto samples = Pattern8(500);
    // All three buffers play the same first sample, summed and clamped to 16 bits.
    EXPECT_EQ(mixed[0], std::clamp(3 * As16(samples[0]), -32768, 32767));
    EXPECT_EQ(sound->SetVolume(-10000), S_OK);
    // At -10000 the mix is silent.
    EXPECT_EQ(Left(Mix(1))[0], 0);
    EXPECT_EQ(sound->Stop(), S_OK);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->Reset(), S_OK);
    delete sound;
}

// A long wave through a buffer of four 1000-byte blocks: the notification
// comes as each block ends, the refills keep the samples in order, and a
// stream without loop stops once everything has played.
TEST_F(SoundTest, StreamingPlaysTheWholeWave)
{
    const auto samples = Pattern8(10000);
    const std::string path = WriteWave(m_dir, "long.wav", 1, 22050, 8, samples);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (BOOL loop : {FALSE, TRUE}) {
        CStreamingSound* stream = nullptr;
        // Four blocks of 1000 bytes, which at 8-bit mono is 1000 frames each.
        ASSERT_EQ(m_manager.CreateStreamingSound(&stream, path.c_str(), 0, GUID_NULL, 4, 1000, event), S_OK);
        ASSERT_EQ(stream->Play(0, DSBPLAY_LOOPING), S_OK);
        // Offsets 999, 1999, ...: the first signal once frame 999 has played.
        std::vector<int> played = Left(Mix(999));
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        for (int i = 0; i < 3000 && stream->IsPlaying(); ++i) {
            // The first step mixes a single frame to cross offset 999, then 250-frame chunks
            // follow, four per block.
            const auto chunk = Left(Mix(i == 0 ? 1 : 250));
            played.insert(played.end(), chunk.begin(), chunk.end());
            if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
                ASSERT_EQ(stream->HandleNotification(loop), S_OK);
            }
            // A looped stream never ends on its own, so the test stops it after 25000 frames, 2.5
            // times the wave.
            if (loop && played.size() >= 25000)
                stream->Stop();
        }
        EXPECT_FALSE(stream->IsPlaying());
        ASSERT_GE(played.size(), 10000u);
        for (size_t i = 0; i < played.size(); ++i) {
            // Looped output repeats the wave; a single pass must be silent after frame 10000.
            const int expected = (loop || i < samples.size()) ? As16(samples[i % samples.size()]) : 0;
            ASSERT_EQ(played[i], expected) << "frame " << i << (loop ? " looped" : "");
        }
        if (!loop) {
            EXPECT_LT(played.size(), 10000u + 1000u);  // stopped within a block of the end
        }
        EXPECT_EQ(stream->Reset(), S_OK);
        delete stream;
    }
    CloseHandle(event);
}

TEST_F(SoundTest, StreamingEdges)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // A short 8-bit wave: the rest of the buffer is 8-bit silence.
    const auto samples = Pattern8(300);
    const std::string shortPath = WriteWave(m_dir, "short.wav", 1, 22050, 8, samples);
    CStreamingSound* stream = nullptr;
    ASSERT_EQ(m_manager.CreateStreamingSound(&stream, shortPath.c_str(), 0, GUID_NULL, 4, 1000, event), S_OK);
    void* data = nullptr;
    DWORD size = 0;
    // Locking 4 * 1000 bytes covers the whole buffer filled at creation.
    ASSERT_EQ(stream->GetBuffer(0)->Lock(0, 4000, &data, &size, nullptr, nullptr, 0), DS_OK);
    const auto* bytes = static_cast<const BYTE*>(data);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), bytes));
    EXPECT_TRUE(std::all_of(bytes + 300, bytes + 4000, [](BYTE b) { return b == 128; }));
    stream->GetBuffer(0)->Unlock(data, size, nullptr, 0);
    delete stream;

    // A looped stream of a wave without samples refills with silence and returns.
    const std::string emptyPath = WriteWave(m_dir, "empty.wav", 1, 22050, 16, {});
    ASSERT_EQ(m_manager.CreateStreamingSound(&stream, emptyPath.c_str(), 0, GUID_NULL, 2, 100, event), S_OK);
    const auto start = std::chrono::steady_clock::now();
    // With no samples and loop on, the refill must not keep wrapping to the start; the one-second
    // bound catches that.
    EXPECT_EQ(stream->HandleNotification(TRUE), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    delete stream;

    // Block count times block size must fit a buffer.
    EXPECT_EQ(m_manager.CreateStreamingSound(&stream, shortPath.c_str(), 0, GUID_NULL, 0x10000, 0x10000, event),
              E_INVALIDARG);
    EXPECT_EQ(m_manager.CreateStreamingSound(&stream, shortPath.c_str(), 0, GUID_NULL, 0, 1000, event), E_INVALIDARG);
    EXPECT_EQ(m_manager.CreateStreamingSound(&stream, shortPath.c_str(), 0, GUID_NULL, 4, 1000, nullptr),
              E_INVALIDARG);
    CloseHandle(event);
}

TEST_F(SoundTest, CreationFailures)
{
    CSoundManager idle;
    CSound* sound = nullptr;
    CStreamingSound* stream = nullptr;
    LPDIRECTSOUND3DLISTENER listener = nullptr;
    const std::string path = WriteWave(m_dir, "ok.wav", 1, 22050, 16, std::vector<BYTE>(64, 0));
    // Before Initialize every creation and format call reports CO_E_NOTINITIALIZED.
    EXPECT_EQ(idle.CreateSound(&sound, path.c_str()), CO_E_NOTINITIALIZED);
    EXPECT_EQ(idle.CreateStreamingSound(&stream, path.c_str(), 0, GUID_NULL, 2, 32, reinterpret_cast<HANDLE>(1)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(idle.SetPrimaryBufferFormat(2, 22050, 16), CO_E_NOTINITIALIZED);
    EXPECT_EQ(idle.Get3DListener(&listener), CO_E_NOTINITIALIZED);

    EXPECT_EQ(m_manager.CreateSound(nullptr, path.c_str()), E_INVALIDARG);
    EXPECT_EQ(m_manager.CreateSound(&sound, nullptr), E_INVALIDARG);
    // Zero buffers is rejected; missing and sample-less files both give E_FAIL and leave sound
    // null.
    EXPECT_EQ(m_manager.CreateSound(&sound, path.c_str(), 0, GUID_NULL, 0), E_INVALIDARG);
    EXPECT_EQ(m_manager.CreateSound(&sound, m_dir.File("missing.wav").c_str()), E_FAIL);
    const std::string empty = WriteWave(m_dir, "empty.wav", 1, 22050, 16, {});
    EXPECT_EQ(m_manager.CreateSound(&sound, empty.c_str()), E_FAIL);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(m_manager.Get3DListener(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager.Get3DListener(&listener), E_NOINTERFACE);
    // 12 bits per sample is not an accepted format.
    EXPECT_EQ(m_manager.SetPrimaryBufferFormat(2, 22050, 12), DSERR_BADFORMAT);

    // From memory: the caller's samples and format, flags as given.
    std::vector<BYTE> samples(100, 0x40);
    // Mono 8-bit at 22050 Hz: byte rate 22050, block align 1.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
    ASSERT_EQ(m_manager.CreateSoundFromMemory(&sound, samples.data(), 100, &format, 0, GUID_NULL, 2), S_OK);
    // Flags 0 are used as given, so volume control is unavailable here, though the file-loaded
    // sound in the busy test accepted SetVolume.
    EXPECT_EQ(sound->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    ASSERT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_EQ(Left(Mix(1))[0], As16(0x40));
    delete sound;
    EXPECT_EQ(m_manager.CreateSoundFromMemory(&sound, samples.data(), 100, nullptr), E_INVALIDARG);

    // The primary format needs the priority level.
    CSoundManager normal;
    EXPECT_EQ(normal.Initialize(nullptr, DSSCL_NORMAL, 2, 22050, 16), DSERR_PRIOLEVELNEEDED);
}

TEST(SoundRestore, RetriesOnlyWhileLostAndNotForever)
{
    // A sound with no buffers: none is free, Play fails, and a null buffer gives
    // CO_E_NOTINITIALIZED.
    CSound sound(nullptr, 0, 0, nullptr);
    EXPECT_EQ(sound.GetFreeBuffer(), nullptr);
    EXPECT_EQ(sound.Play(0, 0), E_FAIL);
    EXPECT_EQ(sound.RestoreBuffer(nullptr, nullptr), CO_E_NOTINITIALIZED);

    // A buffer that is not lost gives S_FALSE with no Restore; a lost one is retried while Restore
    // answers DSERR_BUFFERLOST, stops at the first other answer, and is given up after 100 tries.
    struct Case {
        std::vector<HRESULT> answers;
        bool lost;
        HRESULT result;
        BOOL restored;
        int restores;
    } cases[] = {
        {{DS_OK}, false, S_FALSE, FALSE, 0},
        {{DSERR_BUFFERLOST, DSERR_BUFFERLOST, DS_OK}, true, S_OK, TRUE, 3},
        {{DSERR_INVALIDCALL}, true, DSERR_INVALIDCALL, FALSE, 1},
        {{DSERR_BUFFERLOST}, true, DSERR_BUFFERLOST, FALSE, 100},
    };
    for (const Case& c : cases) {
        auto* buffer = new LostBuffer;
        buffer->answers = c.answers;
        buffer->lost = c.lost;
        // Starts at 5, so each expected TRUE or FALSE shows the flag was written.
        BOOL restored = 5;
        EXPECT_EQ(sound.RestoreBuffer(buffer, &restored), c.result);
        EXPECT_EQ(restored, c.restored);
        EXPECT_EQ(buffer->restores, c.restores);
        // Drops the reference the buffer was created with.
        buffer->Release();
    }
}

}  // namespace sound_test
