// Bit pattern of a float, for exact comparisons in tests.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint32_t FloatBits(float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
