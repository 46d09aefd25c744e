// Whitespace-separated decimal text form of the small geometry records shared
// by the level file, the text model format and the item and brush-entity
// records. Write and read in the "C" locale.
//
// Writers: the vector writers set the stream's precision to 20 before every
// value (20 significant digits reproduce any float exactly) and leave it set;
// colour, material, path-cost writers and a model vertex's u, v use the
// stream's current precision. Vectors, vertices and triangles end with
// std::endl; colours, materials and path costs end with spaces only.
//
// Readers: every value is extracted and its white space skipped, so any run of
// spaces, tabs and line ends (CR LF included) separates values. A failed
// extraction leaves the stream failed; callers check the stream. A value
// outside its field's range fails the stream.
#pragma once

#include <istream>
#include <ostream>

#include "core/MemoryTextStream.h"
#include "core/MeshRecords.h"
#include "core/PathCost.h"
#include "platform/d3dx8/d3dx8math.h"

std::ostream& operator<<(std::ostream& os, const D3DXVECTOR2& v);
std::ostream& operator<<(std::ostream& os, const D3DXVECTOR3& v);
std::ostream& operator<<(std::ostream& os, const D3DXVECTOR4& v);
std::ostream& operator<<(std::ostream& os, const D3DCOLORVALUE& c);
std::ostream& operator<<(std::ostream& os, const D3DMATERIAL8& m);
std::ostream& operator<<(std::ostream& os, const CModelVertex& v);
std::ostream& operator<<(std::ostream& os, const CLevelVertex& v);
std::ostream& operator<<(std::ostream& os, const CTriangle& t);
std::ostream& operator<<(std::ostream& os, const CPathCost& c);

std::istream& operator>>(std::istream& is, D3DXVECTOR2& v);
std::istream& operator>>(std::istream& is, D3DXVECTOR3& v);
std::istream& operator>>(std::istream& is, D3DXVECTOR4& v);
std::istream& operator>>(std::istream& is, D3DCOLORVALUE& c);
std::istream& operator>>(std::istream& is, D3DMATERIAL8& m);
// Reads position, normal, u, v.
std::istream& operator>>(std::istream& is, CModelVertex& v);
// Reads position, normal, colour and the first two pairs; the third pair is untouched.
std::istream& operator>>(std::istream& is, CLevelVertex& v);
std::istream& operator>>(std::istream& is, CTriangle& t);
std::istream& operator>>(std::istream& is, CPathCost& c);

// Skips blanks, tabs, line ends, vertical tabs and form feeds (the "C"
// locale's white space, as std::ws does there, without its facet lookup);
// reaching the end of the text sets eofbit.
inline std::istream& SkipWhiteSpace(std::istream& is)
{
    std::streambuf* buffer = is.rdbuf();
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            is.setstate(std::ios::eofbit);
            return is;
        }
        if (c != ' ' && (c < '\t' || c > '\r'))
            return is;
        buffer->sbumpc();
    }
}

// One value followed by its white space; the building block of every
// reader. A value that ends the text is read without failing the stream.
template <class T>
std::istream& ReadValue(std::istream& is, T& value)
{
    if constexpr (memory_text::kFastNumber<T>) {
        if (ReadNumberDirect(is, value))
            return is;
    }
    is >> value;
    if (is.good())
        SkipWhiteSpace(is);
    return is;
}

// The values in order, each exactly as ReadValue reads it, the memory
// stream's checks made once for them all.
template <class... T>
std::istream& ReadValues(std::istream& is, T&... values)
{
    DirectNumbers direct(is);
    const auto readOne = [&](auto& value) {
        if (!direct.Read(value))
            ReadValue(is, value);
    };
    (readOne(values), ...);
    return is;
}

// Reads an unsigned decimal into a 32-bit field; a value above 0xFFFFFFFF or
// a negative one fails the stream and leaves the field unchanged.
std::istream& ReadDword(std::istream& is, DWORD& value);
// Reads a signed decimal into a 32-bit field (two's complement); values
// outside -2^31 .. 2^32 - 1 fail the stream and leave the field unchanged.
std::istream& ReadSignedDword(std::istream& is, DWORD& value);
