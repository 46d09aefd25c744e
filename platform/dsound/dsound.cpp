/*
 * Software DirectSound 8 mixes PCM sound buffers into SDL_mixer's output through a post-mix hook.
 * DirectSoundCreate8 counts a DirectSound object and tries to attach the hook when SDL_mixer is
 * open in signed 16-bit system order. CreateSoundBuffer registers secondary buffers in one global
 * Mixer, and Play marks them playing and retries the attach. On each SDL mix, PostMix calls
 * DirectSoundMix, which under the mixer lock sums every buffer into a float scratch area with
 * resampling, volume, pan and position notifications, then adds it into the stream with clamping.
 * Locks are taken hookLock first, then the mixer lock.
 */
#include "platform/dsound/dsound.h"

#include "platform/win32/sync.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

class SoundBuffer;
class DirectSound;

constexpr int kMinOutputRate = 8000;
constexpr int kMaxOutputRate = 192000;

// The mixer: every live secondary buffer, the output format and the primary
// volume. One lock guards them all, taken by the API calls and by the mix.
struct Mixer {
    // Guards buffers, rate, channels, masterGain, scratch and every SoundBuffer's play state, so
    // the mix never sees a half-changed buffer.
    std::mutex lock;
    // Raw pointers: each SoundBuffer adds itself in its constructor and removes itself in its
    // destructor under the lock.
    std::vector<SoundBuffer*> buffers;
    int rate = kDirectSoundOutputRate;
    int channels = kDirectSoundOutputChannels;
    // Set from the primary buffer's SetVolume and applied to every buffer in the mix.
    float masterGain = 1.0f;
    // Reused float accumulator. It only grows, so steady mixing allocates nothing.
    std::vector<float> scratch;

    int directSoundObjects = 0;  // guarded by hookLock
    // Whether PostMix is installed. Read and written only under hookLock.
    bool attached = false;
    std::mutex hookLock;
};

Mixer& TheMixer()
{
    // Built on first use; C++ makes this first construction thread-safe.
    static Mixer mixer;
    return mixer;
}

// Hundredths of a decibel to a factor; the minimum is silence.
float Gain(LONG hundredthsDb)
{
    if (hundredthsDb <= DSBVOLUME_MIN)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    // The factor is 10^(hundredths / 2000). For example, -2000 gives 0.1, and -600 gives about
    // 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

bool ValidPcm(const WAVEFORMATEX& f)
{
    // nBlockAlign must be the frame size. For example, 16-bit stereo needs 2 × 16 / 8 = 4.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

void SDLCALL PostMix(void* /*udata*/, Uint8* stream, int length);

// Hooks the mix into SDL_mixer's device when one is open in a format the mix can write.
void AttachToAudioDevice()
{
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> hook(mixer.hookLock);
    // Without a DirectSound object there is nothing to mix. An already attached hook is left
    // alone.
    if (mixer.attached || mixer.directSoundObjects == 0)
        return;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec answers 0 while no audio device is open. Returning without setting attached
    // lets a later Play or DirectSoundCreate8 try again.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0)
        return;
    // The mix writes only 16-bit samples in 1 or 2 channels at 8000-192000 Hz. Any other device
    // leaves the hook uninstalled.
    if (format != AUDIO_S16SYS || !DirectSoundSetOutputFormat(frequency, channels))
        return;
    Mix_SetPostMix(PostMix, nullptr);
    mixer.attached = true;
}

void DetachFromAudioDevice()
{
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> hook(mixer.hookLock);
    if (!mixer.attached)
        return;
    Mix_SetPostMix(nullptr, nullptr);
    mixer.attached = false;
    // Goes back to the default output format so the next attach starts from known values.
    DirectSoundSetOutputFormat(kDirectSoundOutputRate, kDirectSoundOutputChannels);
}

void SDLCALL PostMix(void* /*udata*/, Uint8* stream, int length)
{
    int channels = kDirectSoundOutputChannels;
    // Attach set the mixer's channel count to the device's, so the frame size matches the stream.
    // For example, stereo makes 4 bytes per frame and a 4096-byte stream 1024 frames.
    DirectSoundGetOutputFormat(nullptr, &channels);
    const int frameBytes = channels * static_cast<int>(sizeof(std::int16_t));
    if (length > 0)
        DirectSoundMix(reinterpret_cast<std::int16_t*>(stream), static_cast<UINT>(length / frameBytes));
}

class DirectSound final : public RefCounted<IDirectSound8> {
public:
    DirectSound()
    {
        Mixer& mixer = TheMixer();
        std::lock_guard<std::mutex> hook(mixer.hookLock);
        // Counted under hookLock so AttachToAudioDevice sees this object.
        ++mixer.directSoundObjects;
    }
    ~DirectSound() override;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object && riid == IID_IDirectSound8) {
            *object = static_cast<IDirectSound8*>(this);
            AddRef();
            return S_OK;
        }
        return RefCounted::QueryInterface(riid, object);
    }
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC description, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND /*window*/, DWORD level) override
    {
        // Accepts only levels from DSSCL_NORMAL to DSSCL_WRITEPRIMARY. The level is kept for
        // SetFormat's DSSCL_PRIORITY check.
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        m_level = level;
        return DS_OK;
    }
    HRESULT Compact() override { return DS_OK; }
    HRESULT GetSpeakerConfig(LPDWORD speakerConfig) override
    {
        if (!speakerConfig)
            return DSERR_INVALIDPARAM;
        *speakerConfig = DSSPEAKER_STEREO;
        return DS_OK;
    }
    HRESULT SetSpeakerConfig(DWORD /*speakerConfig*/) override { return DS_OK; }
    // Objects from DirectSoundCreate8 are already usable, so Initialize always refuses.
    HRESULT Initialize(const GUID* /*device*/) override { return DSERR_ALREADYINITIALIZED; }

    DWORD Level() const { return m_level; }

private:
    DWORD m_level = 0;
    // Lets CreateSoundBuffer hand out the same primary again. The primary's destructor resets it,
    // so it never dangles.
    SoundBuffer* m_primary = nullptr;  // not counted; cleared when it dies
    friend class SoundBuffer;
};

class SoundBuffer final : public RefCounted<IDirectSoundBuffer8> {
public:
    // Secondary buffer over `data` (shared with duplicates).
    SoundBuffer(DirectSound* owner, DWORD flags, const WAVEFORMATEX& format,
                std::shared_ptr<std::vector<BYTE>> data)
        : m_owner(owner), m_flags(flags), m_format(format), m_data(std::move(data))
    {
        // Each buffer holds a reference on its DirectSound, so ~DirectSound runs only after all
        // buffers are released.
        m_owner->AddRef();
        // A trailing partial frame is ignored. For example, 16-bit stereo with 44 102 bytes has 11
        // 025 frames.
        m_frames = static_cast<DWORD>(m_data->size() / m_format.nBlockAlign);
        Mixer& mixer = TheMixer();
        std::lock_guard<std::mutex> lock(mixer.lock);
        // Once registered, the next mix sees the buffer, though it adds nothing until Play.
        mixer.buffers.push_back(this);
    }
    // The primary buffer.
    SoundBuffer(DirectSound* owner, DWORD flags) : m_owner(owner), m_flags(flags), m_primary(true)
    {
        m_owner->AddRef();
        // The primary is never added to the mixer list and has no data. This format is only what
        // GetFormat reports until SetFormat replaces it.
        m_format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    }
    ~SoundBuffer() override
    {
        if (m_primary) {
            // Clearing first means the next primary request builds a new buffer rather than
            // reusing a dying one.
            m_owner->m_primary = nullptr;
        } else {
            Mixer& mixer = TheMixer();
            std::lock_guard<std::mutex> lock(mixer.lock);
            // Removed under the lock so a mix running on the audio thread never touches a freed
            // buffer.
            mixer.buffers.erase(std::remove(mixer.buffers.begin(), mixer.buffers.end(), this), mixer.buffers.end());
        }
        // Released last because it may destroy the owner, and the primary branch above still
        // writes through it.
        m_owner->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override;

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override
    {
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        const DWORD size = static_cast<DWORD>(m_primary ? 0 : m_data->size());
        // The play cursor is the whole frame the mix has reached, in bytes. The fraction kept for
        // resampling is dropped.
        const DWORD play = m_primary ? 0 : static_cast<DWORD>(m_position) * m_format.nBlockAlign;
        if (playCursor)
            *playCursor = play;
        if (writeCursor) {
            // About 10 ms ahead while playing, as a mixer that has taken those samples.
            DWORD lead = 0;
            if (m_playing && size > 0)
                lead = std::min<DWORD>((Rate() + 99) / 100 * m_format.nBlockAlign, size - m_format.nBlockAlign);
            *writeCursor = size > 0 ? (play + lead) % size : 0;
        }
        return DS_OK;
    }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, DWORD* sizeWritten) override
    {
        if (!format && !sizeWritten)
            return DSERR_INVALIDPARAM;
        if (format) {
            // Copies at most sizeAllocated bytes. With no format pointer, it only reports the full
            // size needed.
            const DWORD count = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
            std::memcpy(format, &m_format, count);
            if (sizeWritten)
                *sizeWritten = count;
        } else {
            *sizeWritten = sizeof(WAVEFORMATEX);
        }
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override
    {
        if (!volume)
            return DSERR_INVALIDPARAM;
        if (!(m_flags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        *volume = m_volume;
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        if (!(m_flags & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        *pan = m_pan;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        *frequency = Rate();
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        *status = (m_playing ? DSBSTATUS_PLAYING : 0) | (m_playing && m_looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    HRESULT Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2, DWORD* bytes2,
                 DWORD flags) override
    {
        if (m_primary)
            return DSERR_INVALIDCALL;
        if (!audio1 || !bytes1)
            return DSERR_INVALIDPARAM;
        const DWORD size = static_cast<DWORD>(m_data->size());
        // The write cursor replaces the caller's offset. GetCurrentPosition takes the mixer lock
        // itself.
        if (flags & DSBLOCK_FROMWRITECURSOR)
            GetCurrentPosition(nullptr, &offset);
        if (flags & DSBLOCK_ENTIREBUFFER)
            bytes = size;
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        BYTE* base = m_data->data();
        // Pointers go straight into the shared data, so writes land in the buffer without an
        // Unlock copy. For example, size 1000, offset 900 and bytes 300 give 100 bytes at base +
        // 900 and 200 at base.
        const DWORD first = std::min(bytes, size - offset);
        *audio1 = base + offset;
        *bytes1 = first;
        if (audio2)
            *audio2 = first < bytes ? base : nullptr;
        if (bytes2)
            *bytes2 = audio2 && first < bytes ? bytes - first : 0;
        return DS_OK;
    }
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override
    {
        // A nonzero priority is allowed only for DSBCAPS_LOCDEFER buffers.
        if (reserved != 0 || (priority != 0 && !(m_flags & DSBCAPS_LOCDEFER)))
            return DSERR_INVALIDPARAM;
        // Called before taking the mixer lock, because attaching takes hookLock and then the mixer
        // lock. Holding the mixer lock here would take them in the other order.
        AttachToAudioDevice();
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        m_playing = true;
        // Position is kept, so Play resumes where Stop left off. Playing again while already
        // playing only changes looping.
        m_looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD newPosition) override
    {
        if (m_primary)
            return DSERR_INVALIDCALL;
        if (newPosition >= m_data->size())
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        // Rounds down to a whole frame and drops any fraction. For example, byte 7 with 4-byte
        // frames gives frame 1.
        m_position = newPosition / m_format.nBlockAlign;
        return DS_OK;
    }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override
    {
        if (!m_primary)
            return DSERR_INVALIDCALL;
        if (!format)
            return DSERR_INVALIDPARAM;
        if (m_owner->Level() < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
        if (!ValidPcm(*format))
            return DSERR_BADFORMAT;
        // Only stored for GetFormat. The mix's output format comes from the audio device, not from
        // the primary.
        m_format = *format;
        m_format.cbSize = 0;
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override
    {
        if (!(m_flags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        m_volume = volume;
        if (m_primary)
            TheMixer().masterGain = Gain(volume);
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override
    {
        if (!(m_flags & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        m_pan = pan;
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override
    {
        if (m_primary || !(m_flags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        // 0 makes Rate() fall back to the format's own rate.
        m_frequency = frequency;
        return DS_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        // Only a real stop signals the DSBPN_OFFSETSTOP events.
        if (m_playing)
            StopLocked();
        return DS_OK;
    }
    HRESULT Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) override
    {
        if (m_primary)
            return DSERR_INVALIDCALL;
        const BYTE* begin = m_data->data();
        const BYTE* end = begin + m_data->size();
        auto inside = [&](const void* p, DWORD n) {
            const auto* b = static_cast<const BYTE*>(p);
            // A zero count accepts any pointer, including null. Otherwise the range must lie
            // inside the data, and nothing is copied.
            return n == 0 || (b >= begin && b <= end && n <= static_cast<DWORD>(end - b));
        };
        if (!inside(audio1, bytes1) || !inside(audio2, bytes2))
            return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }
    HRESULT AcquireResources(DWORD /*flags*/, DWORD effectCount, LPDWORD resultCodes) override
    {
        return effectCount == 0 || resultCodes ? DS_OK : DSERR_INVALIDPARAM;
    }

    HRESULT SetNotifications(DWORD count, LPCDSBPOSITIONNOTIFY notifies)
    {
        if (count > 0 && !notifies)
            return DSERR_INVALIDPARAM;
        // Every entry is checked before anything changes, so a bad entry leaves the old list in
        // place. A count of 0 clears it.
        std::vector<DSBPOSITIONNOTIFY> list;
        for (DWORD i = 0; i < count; ++i) {
            if (notifies[i].dwOffset != DSBPN_OFFSETSTOP && notifies[i].dwOffset >= m_data->size())
                return DSERR_INVALIDPARAM;
            list.push_back(notifies[i]);
        }
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        // The list cannot change while playing, since the mix reads it under this lock.
        if (m_playing)
            return DSERR_INVALIDCALL;
        m_notifications = std::move(list);
        return DS_OK;
    }

    // Adds this buffer's next `frames` output frames into `accumulator`
    // (interleaved floats of the output channels). Mixer lock held.
    void MixLocked(float* accumulator, UINT frames, int outRate, int outChannels, float masterGain)
    {
        if (!m_playing || m_frames == 0)
            return;
        // Source frames per output frame. For example, 22050 Hz into 44100 Hz is 0.5, so each
        // source frame feeds two output frames.
        const double step = static_cast<double>(Rate()) / outRate;
        const float gain = Gain(m_volume) * masterGain;
        // Positive pan lowers only the left side and negative pan only the right. For example, pan
        // 1000 leaves left at Gain(-1000) ≈ 0.316 and right at 1.
        const float left = gain * (m_pan > 0 ? Gain(-m_pan) : 1.0f);
        const float right = gain * (m_pan < 0 ? Gain(m_pan) : 1.0f);
        const double start = m_position;
        double advanced = 0.0;
        bool ended = false;
        for (UINT i = 0; i < frames; ++i) {
            const auto frame = static_cast<DWORD>(m_position);
            const float fraction = static_cast<float>(m_position - frame);
            DWORD next = frame + 1;
            // Interpolation past the last frame wraps to frame 0 when looping. Otherwise the last
            // frame is repeated.
            if (next >= m_frames)
                next = m_looping ? 0 : frame;
            float l0, r0, l1, r1;
            Sample(frame, l0, r0);
            Sample(next, l1, r1);
            const float l = (l0 + (l1 - l0) * fraction) * left;
            const float r = (r0 + (r1 - r0) * fraction) * right;
            if (outChannels == 2) {
                accumulator[2 * i] += l;
                accumulator[2 * i + 1] += r;
            } else {
                // Mono output averages the two sides.
                accumulator[i] += (l + r) * 0.5f;
            }
            m_position += step;
            advanced += step;
            if (m_position >= m_frames) {
                if (!m_looping) {
                    ended = true;
                    // The rest of this mix call's frames are left untouched for this buffer.
                    break;
                }
                // fmod keeps the fraction over the wrap. For example, 1000.3 in a 1000-frame
                // buffer becomes 0.3.
                m_position = std::fmod(m_position, static_cast<double>(m_frames));
            }
        }
        // Position events fire before StopLocked's stop events.
        NotifyCrossed(start, advanced);
        if (ended)
            StopLocked();
    }

private:
    DWORD Rate() const { return m_frequency ? m_frequency : m_format.nSamplesPerSec; }

    void Sample(DWORD frame, float& left, float& right) const
    {
        const BYTE* p = m_data->data() + static_cast<size_t>(frame) * m_format.nBlockAlign;
        if (m_format.wBitsPerSample == 8) {
            // 8-bit data is unsigned around 128 and is scaled to the 16-bit range. For example,
            // 255 gives 32512 and 0 gives -32768.
            left = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
            right = m_format.nChannels == 2 ? static_cast<float>((static_cast<int>(p[1]) - 128) * 256) : left;
        } else {
            std::int16_t s[2] = {0, 0};
            // memcpy reads one or two samples without assuming alignment. Mono copies only s[0].
            std::memcpy(s, p, m_format.nChannels * sizeof(std::int16_t));
            left = s[0];
            right = m_format.nChannels == 2 ? s[1] : left;
        }
    }

    // Signals the notifications whose offset the cursor passed while moving
    // `advanced` frames on from `start`; an offset counts as passed once the
    // cursor has left the frame that holds it.
    void NotifyCrossed(double start, double advanced)
    {
        if (advanced <= 0.0)
            return;
        const double total = m_frames;
        for (const DSBPOSITIONNOTIFY& n : m_notifications) {
            if (n.dwOffset == DSBPN_OFFSETSTOP)
                continue;
            // Frame after the one holding the offset. For example, byte 100 with 4-byte frames
            // sits in frame 25, so the threshold is 26.
            const double threshold = static_cast<double>(n.dwOffset / m_format.nBlockAlign) + 1.0;
            // Is there a k with start < threshold + k * total <= start + advanced?
            const double k = std::ceil((start - threshold) / total);
            double at = threshold + k * total;
            if (at <= start)
                at += total;
            if (at <= start + advanced)
                SetEvent(n.hEventNotify);
        }
    }

    void StopLocked()
    {
        m_playing = false;
        // A buffer that ran off its end restarts from 0. An explicit Stop mid-buffer keeps its
        // position for the next Play.
        if (!m_primary && m_position >= m_frames)
            m_position = 0.0;
        for (const DSBPOSITIONNOTIFY& n : m_notifications) {
            if (n.dwOffset == DSBPN_OFFSETSTOP)
                SetEvent(n.hEventNotify);
        }
    }

    DirectSound* m_owner;
    DWORD m_flags;
    WAVEFORMATEX m_format{};
    std::shared_ptr<std::vector<BYTE>> m_data;
    DWORD m_frames = 0;
    bool m_primary = false;
    bool m_playing = false;
    bool m_looping = false;
    // Fractional so resampling can step by less than one frame.
    double m_position = 0.0;  // in frames
    // Hundredths of a decibel, between DSBVOLUME_MIN and DSBVOLUME_MAX.
    LONG m_volume = 0;
    LONG m_pan = 0;
    // 0 means the format's own rate.
    DWORD m_frequency = 0;
    std::vector<DSBPOSITIONNOTIFY> m_notifications;

    friend class DirectSound;
};

class Notify final : public RefCounted<IDirectSoundNotify> {
public:
    // The reference keeps the buffer alive while this interface is held.
    explicit Notify(SoundBuffer* buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
    ~Notify() override { m_buffer->Release(); }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object && riid == IID_IDirectSoundNotify) {
            *object = static_cast<IDirectSoundNotify*>(this);
            AddRef();
            return S_OK;
        }
        return RefCounted::QueryInterface(riid, object);
    }
    HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY notifies) override
    {
        return m_buffer->SetNotifications(count, notifies);
    }

private:
    SoundBuffer* m_buffer;
};

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8) {
        *object = static_cast<IDirectSoundBuffer8*>(this);
        AddRef();
        return S_OK;
    }
    // Only secondary buffers created with DSBCAPS_CTRLPOSITIONNOTIFY hand out a notify interface.
    // It is a separate object, not this.
    if (riid == IID_IDirectSoundNotify && !m_primary && (m_flags & DSBCAPS_CTRLPOSITIONNOTIFY)) {
        auto* notify = new (std::nothrow) Notify(this);
        *object = notify;
        return notify ? S_OK : E_OUTOFMEMORY;
    }
    return RefCounted::QueryInterface(riid, object);
}

DirectSound::~DirectSound()
{
    Mixer& mixer = TheMixer();
    bool last = false;
    {
        std::lock_guard<std::mutex> hook(mixer.hookLock);
        last = --mixer.directSoundObjects == 0;
    }
    // Only the last object detaches. Resetting masterGain means a later DirectSound starts at full
    // volume.
    if (last) {
        DetachFromAudioDevice();
        std::lock_guard<std::mutex> lock(mixer.lock);
        mixer.masterGain = 1.0f;
    }
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC description, IDirectSoundBuffer** buffer, IUnknown* outer)
{
    if (!buffer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (!description || description->dwSize != sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    const DWORD flags = description->dwFlags;

    if (flags & DSBCAPS_PRIMARYBUFFER) {
        if (description->dwBufferBytes != 0 || description->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        // A second primary request returns the same buffer with one more reference and its flags
        // merged in.
        if (m_primary) {
            m_primary->m_flags |= flags;
            m_primary->AddRef();
            *buffer = m_primary;
            return DS_OK;
        }
        auto* primary = new (std::nothrow) SoundBuffer(this, flags);
        if (!primary)
            return DSERR_OUTOFMEMORY;
        m_primary = primary;
        *buffer = primary;
        return DS_OK;
    }

    const WAVEFORMATEX* format = description->lpwfxFormat;
    if (!format)
        return DSERR_INVALIDPARAM;
    if (!ValidPcm(*format))
        return DSERR_BADFORMAT;
    const DWORD bytes = description->dwBufferBytes;
    // At least one frame must fit, so m_frames is never zero for a created buffer.
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX || bytes < format->nBlockAlign)
        return DSERR_INVALIDPARAM;
    if ((flags & DSBCAPS_CTRL3D) && format->nChannels != 1)
        return DSERR_INVALIDPARAM;

    std::shared_ptr<std::vector<BYTE>> data;
    try {
        // Filled with silence: 128 for unsigned 8-bit samples, 0 for signed 16-bit ones.
        data = std::make_shared<std::vector<BYTE>>(bytes, static_cast<BYTE>(format->wBitsPerSample == 8 ? 128 : 0));
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    // Extra format bytes are not kept, so cbSize is set to 0.
    WAVEFORMATEX own = *format;
    own.cbSize = 0;
    auto* created = new (std::nothrow) SoundBuffer(this, flags, own, std::move(data));
    if (!created)
        return DSERR_OUTOFMEMORY;
    *buffer = created;
    const GUID& algorithm = description->guid3DAlgorithm;
    if ((flags & DSBCAPS_CTRL3D) && (algorithm == DS3DALG_HRTF_FULL || algorithm == DS3DALG_HRTF_LIGHT))
        return DS_NO_VIRTUALIZATION;
    return DS_OK;
}

HRESULT DirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (!duplicate || !original)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // Rejects buffers not made by this implementation.
    auto* source = dynamic_cast<SoundBuffer*>(original);
    if (!source)
        return DSERR_INVALIDPARAM;
    if (source->m_primary)
        return DSERR_INVALIDCALL;
    // Shares the sample data, so writes through either buffer are heard in both. Position, play
    // state and notifications start fresh.
    auto* copy = new (std::nothrow) SoundBuffer(this, source->m_flags, source->m_format, source->m_data);
    if (!copy)
        return DSERR_OUTOFMEMORY;
    {
        // The source's settings are written under this lock, so they are read under it too.
        std::lock_guard<std::mutex> lock(TheMixer().lock);
        copy->m_volume = source->m_volume;
        copy->m_pan = source->m_pan;
        copy->m_frequency = source->m_frequency;
    }
    *duplicate = copy;
    return DS_OK;
}

}  // namespace

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** directSound, IUnknown* outer)
{
    if (!directSound)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Only the default device, given as null or GUID_NULL, is offered.
    if (device && *device != GUID_NULL)
        return DSERR_NODRIVER;
    auto* created = new (std::nothrow) DirectSound;
    if (!created)
        return DSERR_OUTOFMEMORY;
    *directSound = created;
    // Called after construction because attaching needs at least one counted DirectSound.
    AttachToAudioDevice();
    return DS_OK;
}

void DirectSoundMix(std::int16_t* stream, UINT frames)
{
    if (!stream || frames == 0)
        return;
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    const size_t samples = static_cast<size_t>(frames) * mixer.channels;
    if (mixer.scratch.size() < samples)
        mixer.scratch.resize(samples);
    std::fill_n(mixer.scratch.begin(), samples, 0.0f);
    bool any = false;
    // Buffers that are not playing add nothing.
    for (SoundBuffer* buffer : mixer.buffers) {
        buffer->MixLocked(mixer.scratch.data(), frames, mixer.rate, mixer.channels, mixer.masterGain);
        any = true;
    }
    // With no buffers the stream keeps SDL_mixer's own samples.
    if (!any)
        return;
    for (size_t i = 0; i < samples; ++i) {
        const long sum = static_cast<long>(stream[i]) + std::lround(mixer.scratch[i]);
        // Sums saturate. For example, 30000 + 5000 gives 32767.
        stream[i] = static_cast<std::int16_t>(std::clamp(sum, -32768L, 32767L));
    }
}

bool DirectSoundSetOutputFormat(int rate, int channels)
{
    // Rejected values leave the format unchanged. A false answer makes AttachToAudioDevice skip
    // the hook.
    if (rate < kMinOutputRate || rate > kMaxOutputRate || (channels != 1 && channels != 2))
        return false;
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    mixer.rate = rate;
    mixer.channels = channels;
    return true;
}

void DirectSoundGetOutputFormat(int* rate, int* channels)
{
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    if (rate)
        *rate = mixer.rate;
    if (channels)
        *channels = mixer.channels;
}

bool DirectSoundIsAttached()
{
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> hook(mixer.hookLock);
    return mixer.attached;
}
