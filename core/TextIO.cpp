#include "core/TextIO.h"

#include <initializer_list>

namespace {
constexpr std::streamsize kFloatDigits = 20;

// The values of a vector record, one space apart, precision set before every
// value, then std::endl.
std::ostream& WriteVectorValues(std::ostream& os, std::initializer_list<float> values)
{
    const char* gap = "";
    for (const float value : values) {
        os << gap;
        os.precision(kFloatDigits);
        os << value;
        gap = " ";
    }
    return os << std::endl;
}

// Reads a decimal into a wide integer and keeps it when it lies in [lo, hi].
std::istream& ReadRanged(std::istream& is, DWORD& value, long long lo, long long hi)
{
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
}  // namespace

std::istream& ReadDword(std::istream& is, DWORD& value) { return ReadRanged(is, value, 0, 0xFFFFFFFFLL); }

std::istream& ReadSignedDword(std::istream& is, DWORD& value)
{
    return ReadRanged(is, value, -0x80000000LL, 0xFFFFFFFFLL);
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
    return os << v.uv0 << v.uv1 << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CTriangle& t)
{
    return os << t.index[0] << ' ' << t.index[1] << ' ' << t.index[2] << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CPathCost& c)
{
    return os << c.hops << ' ' << c.distance << "  ";
}

std::istream& operator>>(std::istream& is, D3DXVECTOR2& v)
{
    ReadValue(is, v.x);
    return ReadValue(is, v.y);
}

std::istream& operator>>(std::istream& is, D3DXVECTOR3& v)
{
    ReadValue(is, v.x);
    ReadValue(is, v.y);
    return ReadValue(is, v.z);
}

std::istream& operator>>(std::istream& is, D3DXVECTOR4& v)
{
    ReadValue(is, v.x);
    ReadValue(is, v.y);
    ReadValue(is, v.z);
    return ReadValue(is, v.w);
}

std::istream& operator>>(std::istream& is, D3DCOLORVALUE& c)
{
    ReadValue(is, c.r);
    ReadValue(is, c.g);
    ReadValue(is, c.b);
    return ReadValue(is, c.a);
}

std::istream& operator>>(std::istream& is, D3DMATERIAL8& m)
{
    is >> m.Diffuse >> m.Ambient >> m.Specular >> m.Emissive;
    return ReadValue(is, m.Power);
}

std::istream& operator>>(std::istream& is, CModelVertex& v)
{
    is >> v.position >> v.normal;
    ReadValue(is, v.u);
    return ReadValue(is, v.v);
}

std::istream& operator>>(std::istream& is, CLevelVertex& v)
{
    is >> v.position >> v.normal;
    ReadDword(is, v.colour);
    return is >> v.uv0 >> v.uv1;
}

std::istream& operator>>(std::istream& is, CTriangle& t)
{
    for (WORD& index : t.index)
        ReadValue(is, index);
    return is;
}

std::istream& operator>>(std::istream& is, CPathCost& c)
{
    ReadValue(is, c.hops);
    return ReadValue(is, c.distance);
}
