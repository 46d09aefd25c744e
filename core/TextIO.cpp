/*
 * Writes and reads the geometry records field by field. Vectors go through one writer that sets
 * precision per value, and the record writers use it for their vector fields. Each reader opens
 * one DirectNumbers run for its record, tries the run's direct read for each field and falls back
 * to ReadValue. 32-bit fields are read through a 64-bit integer, so out-of-range text is refused
 * instead of wrapped.
 */
#include "core/TextIO.h"

#include <initializer_list>

namespace {
constexpr std::streamsize kFloatDigits = 20;

// The values of a vector record, one space apart, precision set before every
// value, then std::endl.
std::ostream& WriteVectorValues(std::ostream& os, std::initializer_list<float> values)
{
    // Empty before the first value, so a record has no leading space: {1, 2} writes 1 2 and a line
    // end.
    const char* gap = "";
    for (const float value : values) {
        os << gap;
        os.precision(kFloatDigits);
        os << value;
        gap = " ";
    }
    return os << std::endl;
}

constexpr long long kDwordMin = 0;
// A negative value is stored as its two's-complement bits, so -1 reads as 0xFFFFFFFF.
constexpr long long kSignedDwordMin = -0x80000000LL;
constexpr long long kDwordMax = 0xFFFFFFFFLL;

// Reads a decimal into a wide integer and keeps it when it lies in [lo, hi].
std::istream& ReadRanged(std::istream& is, DWORD& value, long long lo, long long hi)
{
    // Wider than DWORD, so 4294967296 is seen as too large and fails the stream instead of
    // wrapping to 0; value stays unchanged.
    long long wide = 0;
    if (!ReadValue(is, wide))
        return is;
    if (wide < lo || wide > hi) {
        is.setstate(std::ios::failbit);
        return is;
    }
    value = static_cast<DWORD>(wide);
    return is;
}

// ReadRanged within a run of direct reads.
void ReadRanged(DirectNumbers& direct, std::istream& is, DWORD& value, long long lo, long long hi)
{
    long long wide = 0;
    // If the direct run cannot supply the number, the stream path reads and range-checks it
    // instead.
    if (!direct.Read(wide)) {
        ReadRanged(is, value, lo, hi);
        return;
    }
    if (wide < lo || wide > hi)
        direct.Refuse();
    else
        value = static_cast<DWORD>(wide);
}

// One value of a run of direct reads.
template <class T>
void ReadNext(DirectNumbers& direct, std::istream& is, T& value)
{
    if (!direct.Read(value))
        ReadValue(is, value);
}
}  // namespace

std::istream& ReadDword(std::istream& is, DWORD& value) { return ReadRanged(is, value, kDwordMin, kDwordMax); }

std::istream& ReadSignedDword(std::istream& is, DWORD& value)
{
    return ReadRanged(is, value, kSignedDwordMin, kDwordMax);
}

std::ostream& operator<<(std::ostream& os, const D3DXVECTOR2& v) { return WriteVectorValues(os, {v.x, v.y}); }

std::ostream& operator<<(std::ostream& os, const D3DXVECTOR3& v) { return WriteVectorValues(os, {v.x, v.y, v.z}); }

std::ostream& operator<<(std::ostream& os, const D3DXVECTOR4& v)
{
    return WriteVectorValues(os, {v.x, v.y, v.z, v.w});
}

std::ostream& operator<<(std::ostream& os, const D3DCOLORVALUE& c)
{
    return os << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.a << ' ';
}

std::ostream& operator<<(std::ostream& os, const D3DMATERIAL8& m)
{
    return os << m.Diffuse << ' ' << m.Ambient << ' ' << m.Specular << ' ' << m.Emissive << ' ' << m.Power << ' ';
}

std::ostream& operator<<(std::ostream& os, const CModelVertex& v)
{
    return os << v.position << ' ' << v.normal << ' ' << v.u << ' ' << v.v << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CLevelVertex& v)
{
    os << v.position << ' ' << v.normal << ' ' << v.colour << std::endl;
    // Each vector writer ends its own line, so a level vertex spans five lines, the second and
    // third led by a space, and this last endl adds an empty line.
    return os << v.uv0 << v.uv1 << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CTriangle& t)
{
    return os << t.index[0] << ' ' << t.index[1] << ' ' << t.index[2] << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CPathCost& c)
{
    // No line end: costs written one after another stay on one line, and the reader accepts any
    // white space between them.
    return os << c.hops << ' ' << c.distance << "  ";
}

std::istream& operator>>(std::istream& is, D3DXVECTOR2& v) { return ReadValues(is, v.x, v.y); }

std::istream& operator>>(std::istream& is, D3DXVECTOR3& v) { return ReadValues(is, v.x, v.y, v.z); }

std::istream& operator>>(std::istream& is, D3DXVECTOR4& v) { return ReadValues(is, v.x, v.y, v.z, v.w); }

std::istream& operator>>(std::istream& is, D3DCOLORVALUE& c) { return ReadValues(is, c.r, c.g, c.b, c.a); }

std::istream& operator>>(std::istream& is, D3DMATERIAL8& m)
{
    return ReadValues(is, m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Ambient.r, m.Ambient.g,
                      m.Ambient.b, m.Ambient.a, m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a,
                      m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a, m.Power);
}

std::istream& operator>>(std::istream& is, CModelVertex& v)
{
    return ReadValues(is, v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v);
}

std::istream& operator>>(std::istream& is, CLevelVertex& v)
{
    // One run spans all eleven fields, as in ReadValues, but the fields are read one by one so
    // colour can use the range-checked overload.
    DirectNumbers direct(is);
    for (float* value : {&v.position.x, &v.position.y, &v.position.z, &v.normal.x, &v.normal.y, &v.normal.z})
        ReadNext(direct, is, *value);
    ReadRanged(direct, is, v.colour, kDwordMin, kDwordMax);
    for (float* value : {&v.uv0.x, &v.uv0.y, &v.uv1.x, &v.uv1.y})
        ReadNext(direct, is, *value);
    return is;
}

std::istream& operator>>(std::istream& is, CTriangle& t) { return ReadValues(is, t.index[0], t.index[1], t.index[2]); }

std::istream& operator>>(std::istream& is, CPathCost& c) { return ReadValues(is, c.hops, c.distance); }
