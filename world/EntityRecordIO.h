// Small readers and writers shared by the brush-entity records: values are
// read with ReadValue and refused (stream failed) beyond kRecordValueLimit
// in size (NaN and infinities included), so that no product or length made
// from them overflows; floats are written with 20 significant digits.
#pragma once

#include <cmath>
#include <istream>
#include <ostream>

#include "core/TextIO.h"

namespace entity_record {

// Far beyond any position, speed or time of a maze.
constexpr float kRecordValueLimit = 1.0e7f;

inline bool InRange(float v) { return std::fabs(v) <= kRecordValueLimit; }

inline std::istream& ReadBounded(std::istream& is, float& value)
{
    float v = 0.0f;
    if (ReadValue(is, v) && !InRange(v))
        is.setstate(std::ios::failbit);
    if (!is.fail())
        value = v;
    return is;
}

inline std::istream& ReadBounded(std::istream& is, D3DXVECTOR3& value)
{
    D3DXVECTOR3 v;
    if ((is >> v) && !(InRange(v.x) && InRange(v.y) && InRange(v.z)))
        is.setstate(std::ios::failbit);
    if (!is.fail())
        value = v;
    return is;
}

// An int in [low, high].
inline std::istream& ReadInt(std::istream& is, int& value, int low, int high)
{
    int v = 0;
    if (ReadValue(is, v) && (v < low || v > high))
        is.setstate(std::ios::failbit);
    if (!is.fail())
        value = v;
    return is;
}

inline std::ostream& WriteFloat(std::ostream& os, float value)
{
    os.precision(20);
    return os << value;
}

}  // namespace entity_record
