// The game's own random generator: a linear congruential generator with the
// constants the original program used, so sequences of draws are reproducible.
// It is deliberately not named rand/srand: the C library's generator belongs to
// SDL, Mesa and ImGui in the same process.
#pragma once

#include <cstdint>

constexpr int kRandomMax = 32767;

// Next value in 0..kRandomMax: state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
int RandomNext();

// Restarts the calling thread's sequence (every thread starts at state 1).
void RandomReset(std::uint32_t state = 1);
