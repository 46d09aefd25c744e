// The game generator's values replayed in a test, read the way the particle
// effects read them, and a count of the values a piece of code consumed.
#pragma once

#include "core/Random.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Replay {
public:
    // The first n values from state 1; leaves the generator at state 1.
    explicit Replay(int n)
    {
        RandomReset();
        for (int i = 0; i < n; ++i)
            m_values.push_back(RandomNext());
        RandomReset();
    }
    int raw() { return m_values.at(m_next++); }
    float r() { return static_cast<float>(raw()) / 32767.0f; }
    float s() { return (static_cast<float>(raw()) - 16383.5f) / 16383.5f; }
    int Used() const { return static_cast<int>(m_next); }

private:
    std::vector<int> m_values;
    std::size_t m_next = 0;
};

// How many generator values f consumed (f runs from state 1); -1 when not found.
template <class F>
int DrawsTaken(F&& f)
{
    constexpr int kWindow = 4;
    RandomReset();
    f();
    int after[kWindow];
    for (int& v : after)
        v = RandomNext();
    RandomReset();
    std::vector<int> seq;
    for (int i = 0; i < 100000 + kWindow; ++i)
        seq.push_back(RandomNext());
    RandomReset();
    for (int n = 0; n < 100000; ++n) {
        bool match = true;
        for (int k = 0; k < kWindow && match; ++k)
            match = seq[static_cast<std::size_t>(n + k)] == after[k];
        if (match)
            return n;
    }
    return -1;
}

// The generator state whose `steps`-th next value comes from state s.
inline std::uint32_t StateBefore(std::uint32_t s, int steps)
{
    std::uint32_t inv = 214013u;
    for (int i = 0; i < 5; ++i)
        inv *= 2u - 214013u * inv;
    for (int i = 0; i < steps; ++i)
        s = (s - 2531011u) * inv;
    return s;
}
