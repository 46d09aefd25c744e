// The game's random generator: a linear congruential generator,
// state = state * 214013 + 2531011 (mod 2^32), each draw the state's bits
// 16..30 (0..kRandomMax). One state per thread, starting at 1; RandomReset
// restarts it, so tests and level builds get the same draws every run.
// It is deliberately not named rand/srand: the C library's generator belongs to
// SDL, Mesa and ImGui in the same process.
#pragma once

#include <cstdint>

constexpr int kRandomMax = 32767;

// Next value in 0..kRandomMax: state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
int RandomNext();

// Restarts the calling thread's sequence (every thread starts at state 1).
void RandomReset(std::uint32_t state = 1);
