/*
 * Tests the DirectSound layer, which mixes playing buffers in software. DirectSoundMix adds frames
 * into an int16 stream supplied by the caller, so most tests call it directly with no audio device
 * and compare exact samples. SetUp creates a device at priority level. Make creates a secondary
 * buffer, fills it through a whole-buffer Lock and Unlock, and records it for TearDown to release.
 * Samples16 packs ints into 16-bit bytes in native order. TearDown also checks that the output
 * format is back at its defaults, so a test that changes it must restore it. The last test
 * attaches the mix to an open SDL_mixer device.
 */
#include "platform/dsound/dsound.h"

#include "platform/win32/sync.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    // Bytes per frame: for example, stereo 16-bit gives 2 × 16 / 8 = 4.
    const WORD align = static_cast<WORD>(channels * bits / 8);
    // Field order is format tag, channels, rate, bytes per second (rate × align), block align,
    // bits and cbSize.
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectSoundCreate8(nullptr, &m_ds, nullptr), DS_OK);
        ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        for (IDirectSoundBuffer* b : m_buffers)
            b->Release();
        m_ds->Release();
        int rate = 0, channels = 0;
        DirectSoundGetOutputFormat(&rate, &channels);
        // Catches a test that changed the output format and did not set it back.
        EXPECT_EQ(rate, kDirectSoundOutputRate);
        EXPECT_EQ(channels, kDirectSoundOutputChannels);
    }

    IDirectSoundBuffer* Make(const WAVEFORMATEX& format, const std::vector<BYTE>& bytes, DWORD flags = 0)
    {
        WAVEFORMATEX f = format;
        // The fields are size, flags, buffer bytes, reserved, format and 3D algorithm; the buffer
        // is exactly as large as the given bytes.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, static_cast<DWORD>(bytes.size()), 0, &f, DS3DALG_DEFAULT};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (!buffer)
            return nullptr;
        void* p1 = nullptr;
        DWORD n1 = 0;
        // With DSBLOCK_ENTIREBUFFER the offset and size arguments are ignored and n1 is the full
        // buffer, so the memcpy copies all of bytes.
        EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memcpy(p1, bytes.data(), n1);
        EXPECT_EQ(buffer->Unlock(p1, n1, nullptr, 0), DS_OK);
        m_buffers.push_back(buffer);
        return buffer;
    }

    static std::vector<BYTE> Samples16(const std::vector<int>& values)
    {
        std::vector<BYTE> bytes(values.size() * 2);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto v = static_cast<std::int16_t>(values[i]);
            std::memcpy(bytes.data() + 2 * i, &v, 2);
        }
        return bytes;
    }

    // `frames` output frames mixed into silence.
    static std::vector<int> Mix(UINT frames, int channels = 2)
    {
        // Interleaved samples: frames × channels, all zero before the mix.
        std::vector<std::int16_t> stream(static_cast<size_t>(frames) * channels, 0);
        DirectSoundMix(stream.data(), frames);
        return std::vector<int>(stream.begin(), stream.end());
    }

    IDirectSound8* m_ds = nullptr;
    std::vector<IDirectSoundBuffer*> m_buffers;
};

}  // namespace

// One-shot buffers of other formats and rates come out as 22050 Hz signed
// 16-bit stereo, then stop with their cursor back at the start.
TEST_F(DirectSoundTest, StaticBuffersConvertFormatAndRate)
{
    EXPECT_FALSE(DirectSoundIsAttached());  // no audio device in tests

    // 16-bit mono at the output rate: samples copied to both sides.
    IDirectSoundBuffer* mono = Make(Pcm(1, 22050, 16), Samples16({-5000, 0, 123, 32767}));
    ASSERT_EQ(mono->Play(0, 0, 0), DS_OK);
    // Four source frames fill four output frames; the remaining two are silent because the buffer
    // stopped.
    EXPECT_EQ(Mix(6), (std::vector<int>{-5000, -5000, 0, 0, 123, 123, 32767, 32767, 0, 0, 0, 0}));
    DWORD status = 1, play = 1;
    mono->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    mono->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);

    // 8-bit unsigned mono at half the rate: every other frame interpolated.
    IDirectSoundBuffer* slow = Make(Pcm(1, 11025, 8), {128, 138, 118, 255});
    ASSERT_EQ(slow->Play(0, 0, 0), DS_OK);
    // 8-bit samples become (v − 128) × 256: 128→0, 138→2560, 118→−2560, 255→32512. The in-between
    // frames average their neighbours, such as (−2560 + 32512) / 2 = 14976, and the last sample is
    // held.
    const std::vector<int> expected8 = {0, 1280, 2560, 0, -2560, 14976, 32512, 32512};
    std::vector<int> both;
    for (int v : expected8) {
        both.push_back(v);
        both.push_back(v);
    }
    both.push_back(0);
    both.push_back(0);
    EXPECT_EQ(Mix(9), both);

    // 16-bit stereo at twice the rate: every other frame, sides kept apart.
    IDirectSoundBuffer* fast = Make(Pcm(2, 44100, 16), Samples16({0, 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5}));
    ASSERT_EQ(fast->Play(0, 0, 0), DS_OK);
    // Six source frames at twice the rate give three output frames: source frames 0, 2 and 4.
    EXPECT_EQ(Mix(4), (std::vector<int>{0, 0, 2, -2, 4, -4, 0, 0}));

    // A mono output gets the average of both sides.
    ASSERT_TRUE(DirectSoundSetOutputFormat(22050, 1));
    IDirectSoundBuffer* stereo = Make(Pcm(2, 22050, 16), Samples16({100, 300, -50, 50}));
    ASSERT_EQ(stereo->Play(0, 0, 0), DS_OK);
    // (100 + 300) / 2 = 200 and (−50 + 50) / 2 = 0, then silence.
    EXPECT_EQ(Mix(3, 1), (std::vector<int>{200, 0, 0}));
    ASSERT_TRUE(DirectSoundSetOutputFormat(kDirectSoundOutputRate, kDirectSoundOutputChannels));
    // Only one or two output channels are accepted.
    EXPECT_FALSE(DirectSoundSetOutputFormat(22050, 3));
}

TEST_F(DirectSoundTest, VolumePanFrequencyAndMasterVolume)
{
    const DWORD controls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), Samples16(std::vector<int>(64, 10000)), controls);
    // A looping buffer of constant samples, so each case reads one steady frame.
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    struct Case {
        LONG volume, pan;
        int left, right;
    } cases[] = {
        {0, 0, 10000, 10000},
        {-600, 0, 5012, 5012},     // 10^(-600/2000)
        {0, 2000, 1000, 10000},    // panned right: the left side drops 20 dB
        {0, -10000, 10000, 0},
        {-10000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        EXPECT_EQ(Mix(1), (std::vector<int>{c.left, c.right})) << c.volume << " " << c.pan;
    }
    // Volume above 0 and pan beyond ±10000 are out of range.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    b->SetVolume(0);
    b->SetPan(0);

    // The primary buffer's volume scales the whole mix.
    IDirectSoundBuffer* primary = nullptr;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, 0, nullptr, GUID_NULL};
    ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    ASSERT_EQ(primary->SetVolume(-600), DS_OK);
    // −600 on the primary gives the same factor as on a buffer: 10000 × 10^(−0.3) ≈ 5012.
    EXPECT_EQ(Mix(1), (std::vector<int>{5012, 5012}));
    primary->SetVolume(0);
    primary->Release();
    b->Stop();

    // Twice the frequency plays twice as fast.
    IDirectSoundBuffer* ramp = Make(Pcm(1, 22050, 16), Samples16({0, 10, 20, 30, 40, 50, 60, 70}), controls);
    ASSERT_EQ(ramp->SetFrequency(44100), DS_OK);
    DWORD frequency = 0;
    ramp->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 44100u);
    ASSERT_EQ(ramp->Play(0, 0, 0), DS_OK);
    // At 44100 Hz, every second source sample is taken: 0, 20, 40.
    EXPECT_EQ(Mix(3), (std::vector<int>{0, 0, 20, 20, 40, 40}));
    // 50 Hz is below the accepted range.
    EXPECT_EQ(ramp->SetFrequency(50), DSERR_INVALIDPARAM);

    IDirectSoundBuffer* plain = Make(Pcm(1, 22050, 16), Samples16({1, 2}));
    // Without the DSBCAPS_CTRL flags, each of these controls is refused.
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, LoopingDuplicatesAndSaturation)
{
    IDirectSoundBuffer* loop = Make(Pcm(1, 22050, 16), Samples16({1, 2, 3}));
    ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Three samples loop over seven frames: 1, 2, 3, 1, 2, 3, 1.
    EXPECT_EQ(Mix(7), (std::vector<int>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 1, 1}));
    DWORD status = 0, play = 0;
    loop->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    loop->GetCurrentPosition(&play, nullptr);
    // Seven frames mod three puts the cursor at frame 1, which is byte 2.
    EXPECT_EQ(play, 2u);
    loop->Stop();

    // A duplicate shares the samples but has its own cursor.
    IDirectSoundBuffer* original = Make(Pcm(1, 22050, 16), Samples16({30000, -30000}));
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(m_ds->DuplicateSoundBuffer(original, &copy), DS_OK);
    m_buffers.push_back(copy);
    ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    // 30000 + 30000 saturates to 32767, and −60000 to −32768.
    EXPECT_EQ(Mix(2), (std::vector<int>{32767, 32767, -32768, -32768}));
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(copy->Lock(0, 2, &p, &n, nullptr, nullptr, 0), DS_OK);
    const std::int16_t changed = 7;
    std::memcpy(p, &changed, 2);
    copy->Unlock(p, n, nullptr, 0);
    ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
    // The sample written through the copy is heard from the original, so both read the same
    // memory.
    EXPECT_EQ(Mix(1), (std::vector<int>{7, 7}));
}

// Notifications fire when the cursor leaves the frame holding their offset,
// again on every lap, and the stop notification on Stop.
TEST_F(DirectSoundTest, PositionNotifications)
{
    // 4000 bytes of 16-bit mono make 2000 frames; the offsets 999 to 3999 are the last bytes of
    // frames 499, 999, 1499 and 1999.
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), std::vector<BYTE>(4000, 0), DSBCAPS_CTRLPOSITIONNOTIFY);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
    HANDLE events[5];
    DSBPOSITIONNOTIFY positions[5];
    for (int i = 0; i < 5; ++i) {
        events[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        positions[i] = {i < 4 ? 1000u * i + 999 : DSBPN_OFFSETSTOP, events[i]};
    }
    ASSERT_EQ(notify->SetNotificationPositions(5, positions), DS_OK);
    auto signalled = [&]() {
        std::vector<int> out;
        for (int i = 0; i < 5; ++i)
            if (WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0)
                out.push_back(i);
        return out;
    };

    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Positions cannot change while the buffer plays.
    EXPECT_EQ(notify->SetNotificationPositions(5, positions), DSERR_INVALIDCALL);
    // After 499 frames the cursor is on frame 499, which holds byte 999, so nothing fires until
    // the next frame.
    Mix(499);
    EXPECT_EQ(signalled(), std::vector<int>{});
    Mix(1);
    EXPECT_EQ(signalled(), std::vector<int>{0});
    Mix(500);
    EXPECT_EQ(signalled(), std::vector<int>{1});
    Mix(1000);
    // These 1000 frames take the cursor across frames 1499 and 1999, back to 0.
    EXPECT_EQ(signalled(), (std::vector<int>{2, 3}));
    Mix(2500);  // more than a lap at once: every offset once
    EXPECT_EQ(signalled(), (std::vector<int>{0, 1, 2, 3}));
    b->Stop();
    EXPECT_EQ(signalled(), std::vector<int>{4});

    const DSBPOSITIONNOTIFY outside{4000, events[0]};
    // 4000 equals the buffer size, one byte past the end.
    EXPECT_EQ(notify->SetNotificationPositions(1, &outside), DSERR_INVALIDPARAM);
    notify->Release();
    // A closed event is never signalled again, and nothing breaks.
    for (HANDLE e : events)
        CloseHandle(e);
    b->Play(0, 0, DSBPLAY_LOOPING);
    Mix(4000);
    b->Stop();
}

TEST_F(DirectSoundTest, LockRanges)
{
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), std::vector<BYTE>(100, 0));
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // A lock that runs past the end wraps: 20 bytes at offset 80 and 20 at the start, so the first
    // pointer is 80 bytes after the second.
    ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 80);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    BYTE elsewhere[4];
    // Unlock only accepts the pointers and sizes that Lock gave out.
    EXPECT_EQ(b->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Unlock(p1, n1 + 1, nullptr, 0), DSERR_INVALIDPARAM);
    // An offset equal to the size, or a length over it, is out of range.
    EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetCurrentPosition(100), DSERR_INVALIDPARAM);
    ASSERT_EQ(b->SetCurrentPosition(51), DS_OK);
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    // 51 is rounded down to the 2-byte block: 50.
    EXPECT_EQ(play, 50u);  // whole frames
}

TEST_F(DirectSoundTest, CreationRules)
{
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        DWORD bytes;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {"ADPCM", {2, 1, 22050, 11025, 512, 4, 0}, 1024, 0, DSERR_BADFORMAT},
        {"three channels", Pcm(3, 22050, 16), 600, 0, DSERR_BADFORMAT},
        {"24 bits", Pcm(1, 22050, 24), 600, 0, DSERR_BADFORMAT},
        {"50 Hz", Pcm(1, 50, 16), 600, 0, DSERR_BADFORMAT},
        {"wrong block align", {1, 2, 22050, 88200, 2, 16, 0}, 600, 0, DSERR_BADFORMAT},
        {"too small", Pcm(1, 22050, 16), 2, 0, DSERR_INVALIDPARAM},
        {"too large", Pcm(1, 22050, 16), DSBSIZE_MAX + 1, 0, DSERR_INVALIDPARAM},
        {"3D stereo", Pcm(2, 22050, 16), 600, DSBCAPS_CTRL3D, DSERR_INVALIDPARAM},
        {"3D mono", Pcm(1, 22050, 16), 600, DSBCAPS_CTRL3D, DS_OK},
    };
    // Each case breaks one rule; only a buffer that succeeds may be non-null.
    for (Case& c : cases) {
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), c.flags, c.bytes, 0, &c.format, GUID_NULL};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.name;
        EXPECT_EQ(buffer != nullptr, SUCCEEDED(c.expected)) << c.name;
        if (buffer)
            buffer->Release();
    }
    WAVEFORMATEX mono = Pcm(1, 22050, 16);
    DSBUFFERDESC hrtf{sizeof(DSBUFFERDESC), DSBCAPS_CTRL3D, 600, 0, &mono, DS3DALG_HRTF_FULL};
    IDirectSoundBuffer* buffer = nullptr;
    // The HRTF request is still a success, returned as DS_NO_VIRTUALIZATION; the buffer exposes
    // neither 3D nor notify interfaces.
    ASSERT_EQ(m_ds->CreateSoundBuffer(&hrtf, &buffer, nullptr), DS_NO_VIRTUALIZATION);
    void* object = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, &object), E_NOINTERFACE);
    EXPECT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify, &object), E_NOINTERFACE);
    buffer->Release();
    // A dwSize smaller than DSBUFFERDESC is rejected.
    DSBUFFERDESC shortDesc{sizeof(DSBUFFERDESC) - 4, 0, 600, 0, &mono, GUID_NULL};
    EXPECT_EQ(m_ds->CreateSoundBuffer(&shortDesc, &buffer, nullptr), DSERR_INVALIDPARAM);

    // The primary buffer: no size, no format; its format needs the priority level.
    DSBUFFERDESC primaryDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &object), E_NOINTERFACE);
    const WAVEFORMATEX wanted = Pcm(2, 44100, 16);
    ASSERT_EQ(primary->SetFormat(&wanted), DS_OK);
    WAVEFORMATEX got{};
    ASSERT_EQ(primary->GetFormat(&got, sizeof(got), nullptr), DS_OK);
    EXPECT_EQ(got.nSamplesPerSec, 44100u);
    ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    // At normal cooperative level the primary format can no longer be set.
    EXPECT_EQ(primary->SetFormat(&wanted), DSERR_PRIOLEVELNEEDED);
    primary->Release();
    primaryDesc.dwBufferBytes = 100;
    // A primary buffer may not be given a size.
    EXPECT_EQ(m_ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DSERR_INVALIDPARAM);

    IDirectSound8* other = nullptr;
    const GUID someDevice = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // Only the default device exists; any other GUID fails and the output is set to null.
    EXPECT_EQ(DirectSoundCreate8(&someDevice, &other, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(other, nullptr);
}

// With SDL_mixer's device open (the dummy driver under ctest), the mix runs
// on its audio thread through the post-mix hook, at the device's format.
TEST(DirectSoundDevice, AttachesToOpenMixerDevice)
{
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");  // no sound card needed
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // 22050 Hz signed 16-bit stereo with 1024-frame chunks.
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    EXPECT_TRUE(DirectSoundIsAttached());

    WAVEFORMATEX format = Pcm(1, 22050, 16);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 22050 * 2, 0, &format, GUID_NULL};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD play = 0;
    // Polls for up to 200 × 10 ms for the mixer thread to move the play cursor.
    for (int i = 0; i < 200 && play == 0; ++i) {
        SDL_Delay(10);
        buffer->GetCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
    buffer->Stop();
    buffer->Release();
    ds->Release();
    // Releasing the device detaches the mix from SDL_mixer before the audio device closes.
    EXPECT_FALSE(DirectSoundIsAttached());
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
