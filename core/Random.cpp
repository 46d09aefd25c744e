#include "core/Random.h"

namespace {
// One sequence per thread: the game draws on one; the content build makes
// levels side by side, each with its own reproducible draws.
thread_local std::uint32_t g_randomState = 1;
}

int RandomNext()
{
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

void RandomReset(std::uint32_t state) { g_randomState = state; }
