// Helpers shared by the .x reader tests: reading files and memory blocks,
// flattening an object's data block by its template, and writing MSZIP bodies.
#pragma once

#include "platform/xfile/XFileReader.h"
#include "platform/xfile/dxfile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace xtest {

inline const std::string kModels = "/usr/share/assimp/models/";

using test_files::ReadFileBytes;

// Copies the characters byte for byte, with no terminating NUL.
inline std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Reads a file (must exist) with the standard templates.
inline HRESULT ReadDocument(const std::vector<BYTE>& bytes, XFileDocument& document)
{
    return ReadXFile(bytes.data(), bytes.size(), StandardXTemplates(), document);
}

using Value = std::variant<long long, double, std::string>;

// Walks `type` over the reader the way the packed layout lays it out.
inline bool Flatten(const XTemplateSet& set, const XTemplate& type, XDataReader& reader, std::vector<Value>& out)
{
    // Holds the last integer read for each non-array member, -1 until read. An array dimension
    // either names such a member by index through sizeMember or, when sizeMember is negative, uses
    // fixedSize; for example, nVertices = 24 makes vertices[nVertices] read 24 elements.
    std::vector<long long> scalars(type.members.size(), -1);
    for (size_t i = 0; i < type.members.size(); ++i) {
        const XTemplateMember& member = type.members[i];
        long long count = 1;
        for (const XArrayDimension& dimension : member.dimensions)
            count *= dimension.sizeMember < 0 ? dimension.fixedSize : scalars[static_cast<size_t>(dimension.sizeMember)];
        for (long long k = 0; k < count; ++k) {
            // A member of template type is flattened in place, recursively; a type name that the
            // set does not know fails the whole flatten.
            if (member.primitive == XPrimitive::Template) {
                const XTemplate* sub = set.Find(member.typeName);
                if (!sub || !Flatten(set, *sub, reader, out))
                    return false;
                continue;
            }
            long long integer = 0;
            switch (member.primitive) {
            case XPrimitive::Word: {
                WORD v;
                if (!reader.ReadWord(v))
                    return false;
                integer = v;
                break;
            }
            case XPrimitive::Dword: {
                DWORD v;
                if (!reader.ReadDword(v))
                    return false;
                integer = v;
                break;
            }
            case XPrimitive::Float: {
                float v;
                if (!reader.ReadFloat(v))
                    return false;
                // Floats are widened to double, so they compare with the text form within a
                // tolerance.
                out.emplace_back(static_cast<double>(v));
                continue;
            }
            case XPrimitive::Double: {
                double v;
                if (!reader.ReadDouble(v))
                    return false;
                out.emplace_back(v);
                continue;
            }
            case XPrimitive::String: {
                const char* v;
                // A null string pointer counts as a failure.
                if (!reader.ReadString(v) || !v)
                    return false;
                out.emplace_back(std::string(v));
                continue;
            }
            case XPrimitive::Sword: {
                WORD v;
                if (!reader.ReadWord(v))
                    return false;
                // The casts sign-extend SWORD and SDWORD, so 0xFFFF becomes -1.
                integer = static_cast<SHORT>(v);
                break;
            }
            case XPrimitive::Sdword: {
                DWORD v;
                if (!reader.ReadDword(v))
                    return false;
                integer = static_cast<INT>(v);
                break;
            }
            default: { // CHAR, UCHAR
                BYTE v;
                if (!reader.ReadByte(v))
                    return false;
                // CHAR is sign-extended; UCHAR is kept unsigned.
                integer = member.primitive == XPrimitive::Char ? static_cast<signed char>(v) : v;
                break;
            }
            }
            out.emplace_back(integer);
            // Only non-array integer members are recorded, since only they can serve as array
            // sizes.
            if (member.dimensions.empty())
                scalars[i] = integer;
        }
    }
    return true;
}

// The object's values and, in order, those of its children (references as
// "{name}"), depth first.
inline void FlattenTree(const XTemplateSet& set, const XObject& object, std::vector<Value>& out)
{
    // A marker carrying the type and the name opens each object, so trees that differ in structure
    // cannot line up by chance.
    out.emplace_back("<" + object.type->name + " " + object.name + ">");
    XDataReader reader(object.data.data(), object.data.size());
    ASSERT_TRUE(Flatten(set, *object.type, reader, out)) << object.type->name;
    // The template's layout must consume the whole data block.
    ASSERT_EQ(reader.Remaining(), 0u) << object.type->name;
    for (const XChild& child : object.children) {
        if (child.object)
            FlattenTree(set, *child.object, out);
        else
            out.emplace_back("{" + child.referenceName + "}");
    }
}

inline std::vector<Value> FlattenDocument(const XFileDocument& document)
{
    std::vector<Value> out;
    for (const auto& object : document.objects)
        FlattenTree(document.templates, *object, out);
    return out;
}

// Same strings and integers; floats within `tolerance`.
inline void ExpectSameValues(const std::vector<Value>& a, const std::vector<Value>& b, double tolerance)
{
    // Each pair must hold the same alternative; only doubles are compared within the tolerance.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].index(), b[i].index()) << "value " << i;
        if (const double* x = std::get_if<double>(&a[i]))
            ASSERT_NEAR(*x, std::get<double>(b[i]), tolerance) << "value " << i;
        else
            ASSERT_EQ(a[i], b[i]) << "value " << i;
    }
}

// A compressed .x file: `header` (16 bytes, e.g. "xof 0303bzip0032") and
// `body` cut into MSZIP blocks of `blockSize` bytes, each block a raw deflate
// stream primed with the output before it.
inline std::vector<BYTE> CompressXFile(const std::string& header, const std::vector<BYTE>& body, size_t blockSize)
{
    std::vector<BYTE> out(header.begin(), header.end());
    // The DWORD after the header is the total uncompressed size, the body plus the 16 header
    // bytes.
    const DWORD total = static_cast<DWORD>(body.size() + 16);
    out.insert(out.end(), reinterpret_cast<const BYTE*>(&total), reinterpret_cast<const BYTE*>(&total) + 4);
    for (size_t pos = 0; pos < body.size(); pos += blockSize) {
        const size_t rawSize = std::min(blockSize, body.size() - pos);
        z_stream stream{};
        // Negative window bits select raw deflate with no zlib header.
        EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        if (pos > 0) {
            // The dictionary is the up to 32 KiB of body just before the block, the size of the
            // deflate window.
            const size_t dictionary = std::min<size_t>(pos, 32768);
            deflateSetDictionary(&stream, body.data() + pos - dictionary, static_cast<uInt>(dictionary));
        }
        std::vector<BYTE> packed(deflateBound(&stream, static_cast<uLong>(rawSize)) + 16);
        stream.next_in = body.data() + pos;
        stream.avail_in = static_cast<uInt>(rawSize);
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        const size_t packedSize = packed.size() - stream.avail_out;
        deflateEnd(&stream);
        // Each block starts with two WORDs: the raw size, and the packed size plus 2 for the "CK"
        // signature. For example, a 40000-byte body with blockSize 32768 gives blocks of 32768 and
        // 7232 raw bytes.
        const WORD sizes[2] = {static_cast<WORD>(rawSize), static_cast<WORD>(packedSize + 2)};
        out.insert(out.end(), reinterpret_cast<const BYTE*>(sizes), reinterpret_cast<const BYTE*>(sizes) + 4);
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    }
    return out;
}

} // namespace xtest
