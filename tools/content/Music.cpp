// The two music loops: a calm island tune for the menus ("intro") and a
// livelier calypso for play ("music"). Steel drum and marimba over bass,
// pads and hand percussion; each loop ends where it starts.
#include "tools/content/Synth.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace content {

namespace {

using namespace synth;

// ---- Instruments (one note rendered mono) ----

Sound SteelDrum(int midi, float length)
{
    // Four sine partials at 1, 2, 3 and 4.03 times the pitch, the higher ones quieter and
    // shorter-lived, start about 1.2% sharp and glide down within tens of milliseconds. A noise
    // click marks the strike. Past `length` everything fades with a 0.15 s time constant, inside
    // the 0.8 s of extra tail the render allows for.
    const float hz = NoteHz(static_cast<float>(midi));
    Osc p[4];
    // Seeded from the note, so every render of the same pitch gets the same click.
    WhiteNoise tick(static_cast<std::uint64_t>(midi) * 7u + 1u);
    const float ratios[4] = {1.0f, 2.0f, 3.0f, 4.03f};
    const float gains[4] = {1.0f, 0.55f, 0.22f, 0.1f};
    const float decays[4] = {0.9f, 0.5f, 0.25f, 0.12f};
    return Render(length + 0.8f, [&](float t) {
        float s = 0.0f;
        const float bend = 1.0f + 0.012f * std::exp(-t * 40.0f);
        for (int i = 0; i < 4; ++i)
            s += p[i].Sine(hz * ratios[i] * bend) * gains[i] * Pluck(t, 0.003f, decays[i]);
        s += tick.Next() * 0.08f * Decay(t, 0.004f);
        const float release = t > length ? std::exp(-(t - length) / 0.15f) : 1.0f;
        return s * release;
    });
}

Sound Marimba(int midi)
{
    // A fixed 0.7 s note: the fundamental plus a quieter overtone at 3.93 times the pitch that
    // dies away much sooner.
    const float hz = NoteHz(static_cast<float>(midi));
    Osc a, b;
    return Render(0.7f, [&](float t) {
        return a.Sine(hz) * Pluck(t, 0.002f, 0.28f) + 0.3f * b.Sine(hz * 3.93f) * Pluck(t, 0.001f, 0.04f);
    });
}

Sound Bass(int midi, float length)
{
    // A sine with a triangle an octave up, low-passed at 900 Hz. After `length` a 30 ms release
    // cuts the note off within the 0.1 s tail.
    const float hz = NoteHz(static_cast<float>(midi));
    Osc a, b;
    OnePole tone;
    return Render(length + 0.1f, [&](float t) {
        const float env = Pluck(t, 0.005f, 0.6f) * (t > length ? std::exp(-(t - length) / 0.03f) : 1.0f);
        return tone.Low(a.Sine(hz) + 0.35f * b.Triangle(hz * 2.0f), 900.0f) * env;
    });
}

Sound Pad(const std::vector<int>& notes, float length)
{
    // Two saw oscillators per note, tuned 0.3% above and below it, beat slowly against each other.
    // The sum is divided by the oscillator count, so a three- or four-note chord keeps the same
    // level.
    std::vector<std::array<Osc, 2>> voices(notes.size());
    OnePole tone;
    return Render(length + 0.3f, [&](float t) {
        float s = 0.0f;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const float hz = NoteHz(static_cast<float>(notes[i]));
            s += voices[i][0].Saw(hz * 1.003f) + voices[i][1].Saw(hz * 0.997f);
        }
        // A linear swell over the first 0.4 s, then a 0.12 s release after `length`.
        const float env = std::min(1.0f, t / 0.4f) * (t > length ? std::exp(-(t - length) / 0.12f) : 1.0f);
        return tone.Low(s / static_cast<float>(notes.size() * 2), 1100.0f) * env;
    });
}

Sound Shaker(bool accent)
{
    // Fixed seeds make the accented and the soft shake each one fixed sample, which Perform
    // renders once and reuses for every hit.
    WhiteNoise noise(accent ? 61 : 62);
    OnePole high;
    return Render(
        0.08f, [&](float t) { return high.High(noise.Next(), 5000.0f) * Pluck(t, 0.006f, accent ? 0.03f : 0.018f); });
}

Sound Conga(bool high)
{
    Osc o;
    WhiteNoise slap(high ? 71 : 72);
    // The pitch starts 15% high and drops to 330 or 220 Hz within a few tens of milliseconds,
    // while the noise slap sits on the attack.
    const float hz = high ? 330.0f : 220.0f;
    return Render(0.3f, [&](float t) {
        return o.Sine(hz * (1.0f + 0.15f * std::exp(-t * 30.0f))) * Pluck(t, 0.002f, 0.09f) +
               slap.Next() * 0.2f * Decay(t, 0.006f);
    });
}

Sound Claves()
{
    Osc o;
    return Render(0.08f, [&](float t) { return o.Sine(2500.0f) * Pluck(t, 0.001f, 0.018f); });
}

Sound Kick()
{
    Osc o;
    // The pitch sweeps from 105 Hz at the start down toward 45 Hz.
    return Render(0.3f,
                  [&](float t) { return o.Sine(45.0f + 60.0f * std::exp(-t * 25.0f)) * Pluck(t, 0.002f, 0.12f); });
}

// ---- Harmony ----

struct Chord {
    int root;               // midi note of the root, around C3..B3
    std::vector<int> tones; // intervals from the root
};

Chord Major(int root)
{
    return {root, {0, 4, 7}};
}
Chord Minor(int root)
{
    return {root, {0, 3, 7}};
}
Chord Seventh(int root)
{
    return {root, {0, 4, 7, 10}};
}

constexpr int C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57, Bb3 = 58;

struct Song {
    float bpm;
    std::vector<Chord> bars;
    std::vector<int> scale; // pitch classes of the key
    // Inclusive midi range the melody may choose from.
    int melodyLow, melodyHigh;
    bool busy; // the play loop: full percussion and a melody all along
    std::uint64_t seed;
};

bool InScale(const Song& song, int midi)
{
    // The double modulo keeps the pitch class in 0..11 even for negative midi numbers.
    return std::find(song.scale.begin(), song.scale.end(), ((midi % 12) + 12) % 12) != song.scale.end();
}

bool InChord(const Chord& chord, int midi)
{
    for (int t : chord.tones)
        if (((midi - chord.root - t) % 12 + 12) % 12 == 0)
            return true;
    return false;
}

// Melody notes: (start in eighths from the bar, length in eighths, midi).
struct Note {
    int start, length, midi;
};

// Fills each slot of one rhythm pattern with the best-scoring scale note in range. `previous`
// carries the last chosen note across calls, so the line joins from bar to bar only when the
// caller passes the same variable every time.
std::vector<Note> MakeMelody(const Song& song, Rng& rng, std::size_t bar, int& previous)
{
    // Each entry is (start, length) in eighths. Rows 1 and 4, with fewer and longer notes, are the
    // choices for the bar that closes each four-bar phrase.
    static const std::vector<std::vector<std::array<int, 2>>> rhythms{
        {{0, 2}, {2, 1}, {3, 2}, {5, 1}, {6, 2}},
        {{0, 3}, {3, 3}, {6, 2}},
        {{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 2}},
        {{0, 2}, {3, 1}, {4, 2}, {6, 1}, {7, 1}},
        {{0, 6}},
    };
    const Chord& chord = song.bars[bar];
    const bool phraseEnd = bar % 4 == 3;
    const auto& rhythm =
        phraseEnd ? rhythms[rng.Uniform() < 0.5f ? 1 : 4] : rhythms[static_cast<std::size_t>(rng.Int(0, 3))];
    std::vector<Note> out;
    for (std::size_t i = 0; i < rhythm.size(); ++i) {
        // Slots on eighth 0 or 4 fall on the bar's strong beats, where chord tones get the larger
        // bonus.
        const bool strong = rhythm[i][0] % 4 == 0;
        const bool last = phraseEnd && i + 1 == rhythm.size();
        int best = previous;
        float bestScore = -1e9f;
        for (int m = song.melodyLow; m <= song.melodyHigh; ++m) {
            if (!InScale(song, m))
                continue;
            // A leap costs 0.6 per semitone, and up to 2.5 of random weight varies the choice. For
            // example, going from 79 over a C chord on a strong beat, 76 scores -1.8 + 4 = 2.2 and
            // staying on 79 scores 4 - 1.5 = 2.5, before the random part is added.
            float score = -std::fabs(static_cast<float>(m - previous)) * 0.6f + rng.Uniform() * 2.5f;
            if (InChord(chord, m))
                score += strong ? 4.0f : 1.5f;
            // The last note of a phrase gets a large pull toward any octave of the chord root.
            if (last && ((m - chord.root) % 12 + 12) % 12 == 0)
                score += 6.0f;
            if (m == previous)
                score -= 1.5f;
            if (score > bestScore) {
                bestScore = score;
                best = m;
            }
        }
        previous = best;
        out.push_back({rhythm[i][0], rhythm[i][1], best});
    }
    return out;
}

Sound Perform(const Song& song)
{
    // A beat lasts 60 / bpm seconds and an eighth is half of that. At 116 bpm an eighth is 0.259
    // s, a bar 2.07 s and the sixteen bars 33.1 s.
    const float eighth = 30.0f / song.bpm;
    const float barLength = eighth * 8.0f;
    const float total = barLength * static_cast<float>(song.bars.size());
    Sound mix;
    mix.channels = 2;
    // Interleaved stereo, with three spare seconds past the loop, so that note tails and echoes
    // have room before they are folded back.
    mix.samples.assign(static_cast<std::size_t>((total + 3.0f) * kRate) * 2, 0.0f);
    Rng rng(song.seed);

    // Each marimba pitch is rendered only once. Map nodes never move, so the references handed out
    // stay valid as the cache grows.
    std::map<int, Sound> marimbaNotes;
    auto marimba = [&](int midi) -> const Sound& {
        auto it = marimbaNotes.find(midi);
        if (it == marimbaNotes.end())
            it = marimbaNotes.emplace(midi, Marimba(midi)).first;
        return it->second;
    };
    // Percussion hits sound the same every time, so each one is rendered once here.
    const Sound shakerAccent = Shaker(true), shakerSoft = Shaker(false);
    const Sound congaHigh = Conga(true), congaLow = Conga(false), claves = Claves(), kick = Kick();

    // The melody starts in the middle of its range, and MakeMelody updates this value in place
    // from bar to bar.
    int melodyNote = (song.melodyLow + song.melodyHigh) / 2;
    for (std::size_t bar = 0; bar < song.bars.size(); ++bar) {
        const Chord& chord = song.bars[bar];
        const float t0 = barLength * static_cast<float>(bar);
        // Integer half of the bar count: with 16 bars the menu melody enters at bar 8.
        const bool secondHalf = bar >= song.bars.size() / 2;

        // Bass: root, the fifth on the "and" of two, root again on three.
        MixInto(mix, Bass(chord.root - 12, eighth * 2.5f), t0, 0.55f);
        MixInto(mix, Bass(chord.root - 12 + 7, eighth * 1.0f), t0 + eighth * 3.0f, 0.45f);
        MixInto(mix, Bass(chord.root - 12, eighth * 2.0f), t0 + eighth * 4.0f, 0.5f);
        // The play loop adds the root an octave up on the last eighth, leading into the next bar.
        if (song.busy)
            MixInto(mix, Bass(chord.root - 12 + 12, eighth * 1.0f), t0 + eighth * 7.0f, 0.35f);

        // Marimba: broken chord in eighths.
        std::vector<int> arpeggio;
        // Chord tones an octave up, plus the root two octaves up. The even eighths climb this list
        // and the odd ones descend it, so an F major bar (root 53) plays 65, 77, 69, 72, 72, 69,
        // 77, 65.
        for (int t : chord.tones)
            arpeggio.push_back(chord.root + 12 + t);
        arpeggio.push_back(chord.root + 24);
        for (int i = 0; i < 8; ++i) {
            const int note = arpeggio[static_cast<std::size_t>(
                i % 2 == 0 ? (i / 2) % arpeggio.size() : (arpeggio.size() - 1 - (i / 2) % arpeggio.size()))];
            MixInto(mix, marimba(note), t0 + eighth * static_cast<float>(i), song.busy ? 0.22f : 0.3f, -0.45f);
        }

        // Pad under the calm loop.
        if (!song.busy) {
            std::vector<int> pad;
            for (int t : chord.tones)
                pad.push_back(chord.root + 12 + t);
            // Each pad holds for a full bar, so its 0.3 s tail overlaps the next bar's pad.
            MixInto(mix, Pad(pad, barLength), t0, 0.22f, 0.2f);
        }

        // Steel drum melody (all along in play; in the second half in the menus).
        if (song.busy || secondHalf) {
            // rng and melodyNote are shared across bars, so every bar's melody depends on all the
            // earlier ones. Any change to the order of rng calls changes the whole tune for the
            // same seed.
            for (const Note& n : MakeMelody(song, rng, bar, melodyNote))
                MixInto(mix, SteelDrum(n.midi, eighth * static_cast<float>(n.length) * 0.9f),
                        t0 + eighth * static_cast<float>(n.start), song.busy ? 0.38f : 0.3f, 0.35f);
        }

        // Percussion.
        for (int i = 0; i < 8; ++i) {
            const float at = t0 + eighth * static_cast<float>(i);
            // The accented shake falls on the odd eighths, the off-beats.
            MixInto(mix, i % 2 == 1 ? shakerAccent : shakerSoft, at, song.busy ? 0.22f : 0.14f, 0.5f);
        }
        if (song.busy) {
            MixInto(mix, kick, t0, 0.5f);
            MixInto(mix, kick, t0 + eighth * 4.0f, 0.45f);
            // Pairs of (eighth, high): a high or a low conga on each of those eighths.
            const int congas[5][2] = {{2, 1}, {3, 0}, {5, 1}, {6, 0}, {7, 0}};
            for (const auto& c : congas)
                MixInto(mix, c[1] ? congaHigh : congaLow, t0 + eighth * static_cast<float>(c[0]), 0.3f, -0.3f);
            // Three-two clave over two bars.
            const int clave[2][3] = {{0, 3, 6}, {2, 4, -1}};
            // The -1 only pads the two-hit row to the array width and is skipped.
            for (int c : clave[bar % 2])
                if (c >= 0)
                    MixInto(mix, claves, t0 + eighth * static_cast<float>(c), 0.18f, 0.6f);
        } else if (bar % 2 == 0) {
            // The menu loop gets a soft low-then-high conga pair every other bar.
            MixInto(mix, congaLow, t0, 0.2f, -0.3f);
            MixInto(mix, congaHigh, t0 + eighth * 5.0f, 0.15f, -0.3f);
        }
    }

    // A light echo, then the tail past the end folded onto the start: the
    // loop joins without a seam.
    const auto delay = static_cast<std::size_t>(eighth * 3.0f * kRate) * 2;
    // The delay is three eighths in frames, doubled to count interleaved samples, so it is even
    // and keeps channel parity. The ±1 then reads the other channel of the earlier frame. Because
    // the echo works in place, echoes of echoes follow, each 0.18 as loud and alternating sides.
    for (std::size_t i = delay; i < mix.samples.size(); ++i)
        mix.samples[i] += mix.samples[i - delay + ((i % 2) ? -1 : 1)] * 0.18f;
    // Both buffer lengths are truncated to whole frames in the same way, so i - loop always lands
    // on the matching channel.
    const auto loop = static_cast<std::size_t>(total * kRate) * 2;
    for (std::size_t i = loop; i < mix.samples.size(); ++i)
        mix.samples[i - loop] += mix.samples[i];
    mix.samples.resize(loop);
    return mix;
}

} // namespace

// Any other recipe yields an empty Sound, which EncodeOgg rejects.
Sound MakeMusic(const std::string& recipe)
{
    // Pitch classes of C major and of F major, whose 10 is B flat.
    const std::vector<int> cMajor{0, 2, 4, 5, 7, 9, 11};
    const std::vector<int> fMajor{0, 2, 4, 5, 7, 9, 10};
    Song song;
    if (recipe == "island-menu") {
        // The fields are in Song order: bpm, the sixteen bars, the scale, the melody range, busy
        // and the seed. The seed fixes every random choice the melody makes.
        song = {92.0f,
                {Major(F3), Minor(D3), Major(Bb3 - 12), Major(C3), Major(F3), Minor(D3), Major(Bb3 - 12), Seventh(C3),
                 Major(F3), Minor(A3 - 12), Major(Bb3 - 12), Major(C3), Major(F3), Minor(D3), Seventh(C3), Major(F3)},
                fMajor,
                72,
                86,
                false,
                1001};
    } else if (recipe == "island-play") {
        song = {116.0f,
                {Major(C3), Major(F3), Major(G3), Major(C3), Minor(A3 - 12), Major(F3), Seventh(G3), Major(C3),
                 Major(F3), Major(G3), Minor(E3), Minor(A3 - 12), Major(F3), Seventh(G3), Major(C3), Major(C3)},
                cMajor,
                72,
                88,
                true,
                2002};
    } else {
        return {};
    }
    Sound s = Perform(song);
    // The peak is scaled to 0.85 with no end fades, since fades would dip the level at the loop's
    // join.
    Normalise(s, 0.85f, false);
    return s;
}

} // namespace content
