// Synthesis building blocks shared by the effects and the music.
#pragma once

#include "tools/content/Audio.h"
#include "tools/content/Image.h"

#include <cmath>
#include <functional>

namespace content::synth {

constexpr float kPi = 3.14159265f;
constexpr float kRate = static_cast<float>(kSampleRate);

inline float NoteHz(float midi)
{
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

// Phase-accumulating oscillator (frequency may change every sample).
class Osc {
public:
    float Sine(float hz) { return std::sin(Step(hz) * 2.0f * kPi); }
    float Triangle(float hz)
    {
        const float p = Step(hz);
        return 4.0f * std::fabs(p - 0.5f) - 1.0f;
    }
    // Softened square and saw (fewer harsh harmonics at these rates).
    float Square(float hz, float softness = 0.08f) { return std::tanh(std::sin(Step(hz) * 2.0f * kPi) / softness); }
    float Saw(float hz)
    {
        const float p = Step(hz);
        return 2.0f * p - 1.0f;
    }
    float Phase() const { return m_phase; }

private:
    float Step(float hz)
    {
        const float p = m_phase;
        m_phase += hz / kRate;
        m_phase -= std::floor(m_phase);
        return p;
    }
    float m_phase = 0.0f;
};

class OnePole {
public:
    float Low(float x, float hz)
    {
        const float a = 1.0f - std::exp(-2.0f * kPi * hz / kRate);
        m_y += a * (x - m_y);
        return m_y;
    }
    float High(float x, float hz) { return x - Low(x, hz); }

private:
    float m_y = 0.0f;
};

// Resonant state-variable filter.
class Svf {
public:
    // Low-pass, band-pass and high-pass outputs of one step.
    void Step(float x, float hz, float q)
    {
        const float f = 2.0f * std::sin(kPi * std::min(hz, kRate * 0.2f) / kRate);
        m_low += f * m_band;
        high = x - m_low - m_band / q;
        m_band += f * high;
        low = m_low;
        band = m_band;
    }
    float low = 0.0f, band = 0.0f, high = 0.0f;

private:
    float m_low = 0.0f, m_band = 0.0f;
};

// White noise from the content generator.
class WhiteNoise {
public:
    explicit WhiteNoise(std::uint64_t seed) : m_rng(seed) {}
    float Next() { return m_rng.Uniform() * 2.0f - 1.0f; }
    float Uniform() { return m_rng.Uniform(); }

private:
    Rng m_rng;
};

inline float Decay(float t, float seconds)
{
    return std::exp(-t / seconds);
}
// Attack then exponential decay.
inline float Pluck(float t, float attack, float decay)
{
    if (t < 0.0f)
        return 0.0f;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Mono buffer of `seconds` filled by f(t) for each sample time.
Sound Render(float seconds, const std::function<float(float)>& f);
// Adds `src` (mono) into `dst` at `at` seconds with gain and pan (-1 left .. 1 right).
void MixInto(Sound& dst, const Sound& src, float at, float gain, float pan = 0.0f);

} // namespace content::synth
