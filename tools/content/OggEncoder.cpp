// Ogg Vorbis encoding through libvorbisenc, into memory.
#include "tools/content/Audio.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <vorbis/vorbisenc.h>

namespace content {

namespace {

// A page is its header bytes followed by its body bytes. Both belong to the stream state, so they
// are copied at once.
void Append(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// libvorbis state, released in reverse order of set-up.
struct VorbisState {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // These flags record which parts were set up, so when a throw leaves set-up half done, the
    // destructor clears only those parts.
    bool dspReady = false;
    bool streamReady = false;

    VorbisState() { vorbis_info_init(&info); }
    ~VorbisState()
    {
        if (streamReady)
            ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    VorbisState(const VorbisState&) = delete;
    VorbisState& operator=(const VorbisState&) = delete;
};

} // namespace

Bytes EncodeOgg(const Sound& sound, float quality, std::uint32_t serial)
{
    // Only mono or stereo, and at least one sample, are encoded.
    if (sound.channels < 1 || sound.channels > 2 || sound.samples.empty())
        throw std::runtime_error("nothing to encode");
    VorbisState v;
    if (vorbis_encode_init_vbr(&v.info, sound.channels, kSampleRate, quality) != 0)
        throw std::runtime_error("libvorbisenc refuses the settings");
    vorbis_comment_init(&v.comment);
    vorbis_comment_add_tag(&v.comment, "ENCODER", "torvik-content");
    if (vorbis_analysis_init(&v.dsp, &v.info) != 0)
        throw std::runtime_error("libvorbis cannot start");
    vorbis_block_init(&v.dsp, &v.block);
    v.dspReady = true;
    // Masked so that the serial stays non-negative when passed as int.
    ogg_stream_init(&v.stream, static_cast<int>(serial & 0x7FFFFFFF));
    v.streamReady = true;

    Bytes out;
    ogg_packet header, comments, codebooks;
    // The three header packets are flushed onto their own pages before any audio, as Vorbis
    // streams need.
    vorbis_analysis_headerout(&v.dsp, &v.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&v.stream, &header);
    ogg_stream_packetin(&v.stream, &comments);
    ogg_stream_packetin(&v.stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&v.stream, &page) != 0)
        Append(out, page);

    const std::size_t frames = sound.Frames();
    constexpr std::size_t kChunk = 1024;
    bool done = false;
    // Frames go in 1024 at a time, split from interleaved samples into libvorbis's per-channel
    // buffers and clamped to -1..1. Once every frame is in, a zero-length write marks the end of
    // the stream. The loop runs until a page carrying the end-of-stream flag has been written.
    for (std::size_t at = 0; !done;) {
        const std::size_t n = std::min(kChunk, frames - at);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&v.dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < sound.channels; ++c)
                    buffer[c][i] = std::clamp(sound.samples[(at + i) * static_cast<std::size_t>(sound.channels) +
                                                            static_cast<std::size_t>(c)],
                                              -1.0f, 1.0f);
            vorbis_analysis_wrote(&v.dsp, static_cast<int>(n));
            at += n;
        } else {
            vorbis_analysis_wrote(&v.dsp, 0); // end of stream
        }
        // Drains every block ready for analysis and every packet the bitrate stage releases,
        // turning each full page into bytes.
        while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
            vorbis_analysis(&v.block, nullptr);
            vorbis_bitrate_addblock(&v.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&v.dsp, &packet)) {
                ogg_stream_packetin(&v.stream, &packet);
                while (ogg_stream_pageout(&v.stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        // If the end-of-stream packet has not yet filled a page, the flush forces that last page
        // out.
        if (n == 0 && !done) {
            // The last page once every packet is in.
            while (ogg_stream_flush(&v.stream, &page) != 0)
                Append(out, page);
            done = true;
        }
    }
    return out;
}

// Scales the sound so its loudest sample reaches `peak`, and leaves silence alone. It then
// optionally ramps the first and last frames linearly over a quarter of the length, capped at 64
// frames. A 100-frame sound fades over 25 frames, with its first and last frames at 0, and a sound
// under 4 frames gets no fade.
void Normalise(Sound& sound, float peak, bool fadeEnds)
{
    float most = 0.0f;
    for (float s : sound.samples)
        most = std::max(most, std::fabs(s));
    if (most > 1e-9f)
        for (float& s : sound.samples)
            s *= peak / most;
    const std::size_t frames = sound.Frames();
    const std::size_t fade = fadeEnds ? std::min<std::size_t>(frames / 4, 64) : 0;
    for (std::size_t i = 0; i < fade; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(fade);
        for (int c = 0; c < sound.channels; ++c) {
            sound.samples[i * static_cast<std::size_t>(sound.channels) + static_cast<std::size_t>(c)] *= k;
            sound.samples[(frames - 1 - i) * static_cast<std::size_t>(sound.channels) + static_cast<std::size_t>(c)] *=
                k;
        }
    }
}

} // namespace content
