// Sound for the game: synthesis building blocks, the effects and the two
// music loops, and Ogg Vorbis encoding (libvorbisenc). The mixer plays at
// 22050 Hz, so everything is made at that rate.
#pragma once

#include "tools/content/PictureFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int kSampleRate = 22050;

// Mono or interleaved stereo samples in -1..1.
struct Sound {
    int channels = 1;
    std::vector<float> samples;

    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// Vorbis at the given quality (-0.1 .. 1.0). Deterministic stream serial.
Bytes EncodeOgg(const Sound& sound, float quality, std::uint32_t serial);

// The recipes of the manifest ("sound" and "music" entries); empty when the
// recipe is unknown.
Sound MakeEffect(const std::string& recipe);
Sound MakeMusic(const std::string& recipe);

// Scales to the peak; effects also get a short fade at both ends against
// clicks (a music loop must not: its ends meet).
void Normalise(Sound& sound, float peak, bool fadeEnds = true);

} // namespace content
