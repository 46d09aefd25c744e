// Small readers and writers shared by the brush-entity records: values are
// read with ReadValue and refused (stream failed) when not finite; floats
// are written with 20 significant digits in the stream's own locale.
#pragma once

#include <cmath>
#include <istream>
#include <ostream>

#include "core/TextIO.h"

namespace entity_record {

inline std::istream& ReadFinite(std::istream& is, float& value)
{
    float v = 0.0f;
    if (ReadValue(is, v) && !std::isfinite(v))
        is.setstate(std::ios::failbit);
    if (!is.fail())
        value = v;
    return is;
}

inline std::istream& ReadFinite(std::istream& is, D3DXVECTOR3& value)
{
    D3DXVECTOR3 v;
    if ((is >> v) && !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)))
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
