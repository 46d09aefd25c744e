// The sound effects: short synthesised sounds for pickups, jumps, shots,
// explosions and the level's events.
#include "tools/content/Synth.h"

#include <algorithm>
#include <map>

namespace content {

namespace synth {

// Evaluates f once per frame, at t = i / kRate, into a mono buffer of seconds * kRate frames, with
// the count truncated. Calls run in increasing t, one per frame. That order matters because the
// oscillators, filters and noise objects captured by the recipes below advance their own state on
// every call, so each must be called exactly once per frame to stay in time.
Sound Render(float seconds, const std::function<float(float)>& f)
{
    Sound s;
    const auto n = static_cast<std::size_t>(seconds * kRate);
    s.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        s.samples[i] = f(static_cast<float>(i) / kRate);
    return s;
}

// Adds src into dst starting at frame at * kRate, truncated, with a negative start treated as 0.
// The dst buffer is first grown with silence so it holds every frame written. Only the first
// channel of each src frame is read.
void MixInto(Sound& dst, const Sound& src, float at, float gain, float pan)
{
    const auto start = static_cast<std::size_t>(std::max(0.0f, at) * kRate);
    const std::size_t frames = src.Frames();
    const std::size_t need = (start + frames) * static_cast<std::size_t>(dst.channels);
    if (dst.samples.size() < need)
        dst.samples.resize(need, 0.0f);
    // Equal-power panning: pan -1 gives left 1 and right 0, while pan 0 gives 0.7071 on each side.
    const float left = std::sqrt(0.5f * (1.0f - pan));
    const float right = std::sqrt(0.5f * (1.0f + pan));
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = src.samples[i * static_cast<std::size_t>(src.channels)] * gain;
        if (dst.channels == 1) {
            dst.samples[start + i] += v;
        } else {
            // Multiplying by about sqrt(2) turns the centre gain of 0.7071 back into 1, so a
            // centred mono sound keeps its level on both sides.
            dst.samples[(start + i) * 2] += v * left * 1.41421f;
            dst.samples[(start + i) * 2 + 1] += v * right * 1.41421f;
        }
    }
}

} // namespace synth

namespace {

using namespace synth;

// A pellet: two soft, quick blips.
Sound Pellet()
{
    // The two blips share one time base. The second pluck is shifted by 0.035 s, and each blip has
    // its own oscillator so their phases do not interfere.
    Osc a, b;
    return Render(0.11f, [&](float t) {
        const float first = a.Sine(NoteHz(81)) * Pluck(t, 0.003f, 0.02f);
        const float second = b.Sine(NoteHz(88)) * Pluck(t - 0.035f, 0.003f, 0.03f);
        return first + second * 0.9f;
    });
}

Sound Explosion()
{
    WhiteNoise noise(11);
    Svf filter;
    Osc thump;
    WhiteNoise crackle(12);
    return Render(1.5f, [&](float t) {
        // The low-pass cutoff starts at 3620 Hz and slides toward 120 Hz. At t = 1 s it is about
        // 3500 * 0.05 + 120, which is near 294 Hz, so the rumble darkens as it fades.
        filter.Step(noise.Next(), 3500.0f * std::exp(-t * 3.0f) + 120.0f, 0.9f);
        const float body = filter.low * Pluck(t, 0.004f, 0.35f);
        const float low = thump.Sine(70.0f * std::exp(-t * 2.0f) + 28.0f) * Pluck(t, 0.002f, 0.25f);
        // Sparse crackle impulses. The threshold rises from 0.993 at the start toward 0.997, so
        // the clicks thin out over time.
        const float c = crackle.Uniform() > 0.997f - 0.004f * std::exp(-t * 2.0f) ? crackle.Next() : 0.0f;
        return body * 1.3f + low * 0.9f + c * 0.5f * Decay(t, 0.5f);
    });
}

Sound Teleport()
{
    Osc v[3];
    Osc lfo;
    return Render(1.0f, [&](float t) {
        // The pitch rises exponentially, from 300 Hz at t = 0 to 1800 Hz at t = 1 s. Three
        // slightly detuned voices are then averaged to give a chorus effect.
        const float sweep = 300.0f * std::pow(6.0f, t);
        const float wobble = 1.0f + 0.03f * lfo.Sine(11.0f);
        float s = 0.0f;
        const float detune[3] = {1.0f, 1.006f, 0.994f};
        for (int i = 0; i < 3; ++i)
            s += v[i].Triangle(sweep * wobble * detune[i]);
        // Half a sine wave, so the level swells from 0 to full at 0.5 s and back to 0 at the end.
        const float swell = std::sin(std::min(t / 1.0f, 1.0f) * kPi);
        return s / 3.0f * swell;
    });
}

Sound Boing()
{
    Osc o, metal;
    return Render(0.7f, [&](float t) {
        // A 9 Hz pitch wobble of up to 55% around 160 Hz dies away with exp(-5t), while the base
        // pitch creeps up by 120 Hz per second.
        const float hz = 160.0f * (1.0f + 0.55f * std::exp(-t * 5.0f) * std::sin(2.0f * kPi * 9.0f * t)) + 120.0f * t;
        return (o.Sine(hz) + 0.3f * metal.Sine(hz * 2.76f) * Decay(t, 0.12f)) * Pluck(t, 0.004f, 0.25f);
    });
}

Sound Speed()
{
    WhiteNoise noise(21);
    Svf band;
    Osc arp;
    const float notes[4] = {72, 76, 79, 84};
    return Render(0.75f, [&](float t) {
        band.Step(noise.Next(), 600.0f + 5000.0f * t, 3.0f);
        const float whoosh = band.band * std::sin(std::min(t / 0.75f, 1.0f) * kPi) * 0.8f;
        // The arpeggio changes note every 0.07 s. Clamping the step at 3 holds the last note after
        // 0.21 s and gives it the longer 0.2 s decay.
        const int step = std::min(3, static_cast<int>(t / 0.07f));
        // Time restarts at each step, so every note gets its own pluck attack.
        const float local = t - static_cast<float>(step) * 0.07f;
        const float tone = arp.Square(NoteHz(notes[step]), 0.25f) * Pluck(local, 0.003f, step == 3 ? 0.2f : 0.05f);
        return whoosh + tone * 0.45f;
    });
}

Sound Jump()
{
    Osc o;
    return Render(0.26f, [&](float t) {
        // The pitch glides from 240 Hz toward 760 Hz, and is already about 75% of the way after
        // 0.1 s.
        const float hz = 240.0f + 520.0f * (1.0f - std::exp(-t * 14.0f));
        return o.Square(hz, 0.3f) * Pluck(t, 0.004f, 0.08f);
    });
}

// The star item: three little bells.
Sound StarChime()
{
    Osc bells[3][2];
    const float notes[3] = {96, 100, 103};
    return Render(0.6f, [&](float t) {
        float s = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // The bells enter 0.06 s apart. A bell that has not started is skipped, so its
            // oscillators only begin advancing once it sounds.
            const float local = t - 0.06f * static_cast<float>(i);
            if (local < 0.0f)
                continue;
            const float hz = NoteHz(notes[i]);
            s += (bells[i][0].Sine(hz) + 0.35f * bells[i][1].Sine(hz * 2.41f)) * Pluck(local, 0.002f, 0.16f);
        }
        return s;
    });
}

Sound Finish()
{
    Osc voices[5];
    OnePole tone;
    const float notes[5] = {67, 72, 76, 79, 84};
    const float starts[5] = {0.0f, 0.12f, 0.24f, 0.36f, 0.55f};
    return Render(1.6f, [&](float t) {
        float s = 0.0f;
        for (int i = 0; i < 5; ++i) {
            const float local = t - starts[i];
            if (local < 0.0f)
                continue;
            const float length = i == 4 ? 0.9f : 0.11f;
            // Each note is held for its length and then released with a 0.06 s time constant. The
            // fifth note starts at 0.55 s and holds for 0.9 s, ending the fanfare.
            const float env = local < length ? Pluck(local, 0.01f, 2.0f) : std::exp(-(local - length) / 0.06f);
            s += voices[i].Saw(NoteHz(notes[i])) * env * (i == 4 ? 1.0f : 0.8f);
        }
        return tone.Low(s, 2600.0f);
    });
}

Sound Crunch()
{
    WhiteNoise noise(31);
    Svf band;
    return Render(0.45f, [&](float t) {
        float env = 0.0f;
        // Three bite envelopes, 0.13 s apart, are summed into one envelope.
        for (int i = 0; i < 3; ++i)
            env += Pluck(t - 0.13f * static_cast<float>(i), 0.004f, 0.04f);
        // About 40% of the frames let full-strength noise through and the rest are cut to 0.3,
        // which makes the texture grainy.
        const float grain = noise.Uniform() > 0.6f ? 1.0f : 0.3f;
        band.Step(noise.Next() * grain, 1700.0f, 1.5f);
        return (band.band * 1.6f + band.high * 0.3f) * env;
    });
}

Sound Fireworks()
{
    Osc whistle;
    WhiteNoise noise(41);
    Svf bang;
    return Render(1.8f, [&](float t) {
        float s = 0.0f;
        // The whistle rises from 900 Hz to 3100 Hz over 0.55 s, with a 0.05 s fade-in. The bang
        // and its sparks take over from 0.55 s.
        if (t < 0.55f)
            s += whistle.Sine(900.0f + 2200.0f * t / 0.55f) * 0.35f * std::min(1.0f, t / 0.05f);
        const float after = t - 0.55f;
        if (after >= 0.0f) {
            bang.Step(noise.Next(), 1800.0f * std::exp(-after * 4.0f) + 150.0f, 0.8f);
            s += bang.low * Pluck(after, 0.003f, 0.2f) * 1.4f;
            if (noise.Uniform() > 0.985f)
                s += noise.Next() * 0.8f * Decay(after, 0.45f);
        }
        return s;
    });
}

Sound Points()
{
    Osc o;
    return Render(0.5f, [&](float t) {
        // The first 0.07 s plays note 83 at full level, then a plucked note 88 follows.
        const float hz = t < 0.07f ? NoteHz(83) : NoteHz(88);
        const float env = t < 0.07f ? 1.0f : Pluck(t - 0.07f, 0.002f, 0.14f);
        return o.Square(hz, 0.35f) * env;
    });
}

Sound ExtraLife()
{
    Osc voices[6];
    const float notes[6] = {72, 76, 79, 84, 88, 91};
    return Render(1.0f, [&](float t) {
        float s = 0.0f;
        for (int i = 0; i < 6; ++i) {
            const float local = t - 0.075f * static_cast<float>(i);
            if (local < 0.0f)
                continue;
            s += voices[i].Triangle(NoteHz(notes[i])) * Pluck(local, 0.004f, i == 5 ? 0.35f : 0.09f);
        }
        return s;
    });
}

Sound Dying()
{
    Osc o, vibrato;
    OnePole tone;
    return Render(1.4f, [&](float t) {
        // The pitch falls from 700 Hz to 700 * 0.17, about 119 Hz, by the end, with a 6% vibrato
        // at 7 Hz on top.
        const float hz = 700.0f * std::pow(0.17f, t / 1.4f) * (1.0f + 0.06f * vibrato.Sine(7.0f));
        return tone.Low(o.Square(hz, 0.2f), 2500.0f) * Pluck(t, 0.01f, 0.7f);
    });
}

Sound Shoot()
{
    Osc a, b;
    WhiteNoise noise(51);
    return Render(0.3f, [&](float t) {
        const float hz = 300.0f + 1300.0f * std::exp(-t * 18.0f);
        return (a.Sine(hz) * 0.8f + b.Square(hz * 0.5f, 0.3f) * 0.3f + noise.Next() * 0.15f * Decay(t, 0.02f)) *
               Pluck(t, 0.002f, 0.09f);
    });
}

Sound Gulp()
{
    Osc o, formant;
    return Render(0.4f, [&](float t) {
        float s = 0.0f;
        for (int i = 0; i < 2; ++i) {
            const float local = t - 0.16f * static_cast<float>(i);
            // Two gulps, each 0.2 s long, start at 0 and 0.16 s. Outside its own window a gulp
            // adds nothing, and inside it a half-sine shapes its level.
            if (local < 0.0f || local > 0.2f)
                continue;
            const float hz = 320.0f * std::exp(-local * 9.0f) + 80.0f;
            s += (o.Sine(hz) + 0.25f * formant.Sine(hz * 3.1f)) * std::sin(local / 0.2f * kPi);
        }
        return s;
    });
}

} // namespace

// Looks up the recipe name and renders that sound, then normalises it to a peak chosen for the
// recipe, which is 0.8 unless the name is listed below. An unknown name returns a
// default-constructed Sound without normalising. Both tables are built once, on first call.
Sound MakeEffect(const std::string& recipe)
{
    static const std::map<std::string, Sound (*)()> effects{
        {"pellet", Pellet}, {"explosion", Explosion}, {"teleport", Teleport}, {"boing", Boing},
        {"speed", Speed},   {"jump", Jump},           {"star", StarChime},    {"finish", Finish},
        {"crunch", Crunch}, {"fireworks", Fireworks}, {"points", Points},     {"life", ExtraLife},
        {"dying", Dying},   {"shoot", Shoot},         {"gulp", Gulp},
    };
    const auto it = effects.find(recipe);
    if (it == effects.end())
        return {};
    Sound s = it->second();
    // The dense tones are kept quieter than the short noisy ones.
    static const std::map<std::string, float> peaks{
        {"pellet", 0.5f}, {"points", 0.6f}, {"dying", 0.65f}, {"gulp", 0.65f}, {"jump", 0.7f}};
    const auto peak = peaks.find(recipe);
    Normalise(s, peak == peaks.end() ? 0.8f : peak->second);
    return s;
}

} // namespace content
