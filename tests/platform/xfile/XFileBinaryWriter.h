// Writes binary .x token streams by hand for fixtures no real file covers
// (64-bit floats, odd token layouts, hostile counts).
#pragma once

#include "platform/win32/base.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace xtest {

// Values go out unchanged through Token as 16-bit codes. Tests also pass raw codes that are not
// listed here, such as 47 for an SDWORD member type and 0x99 as a token nothing uses.
enum BinaryToken : WORD {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kOBracket = 14,
    kCBracket = 15,
    kDot = 18,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
    kWord = 40,
    kDword = 41,
    kFloat = 42,
    kDouble = 43,
    kLpstr = 49,
    kArray = 52,
};

class BinaryWriter {
public:
    // The header string is copied as the stream's first bytes, with no terminator. The default
    // makes a binary file with 32-bit floats; tests pass "xof 0303bin 0064" when they write
    // doubles.
    explicit BinaryWriter(std::string_view header = "xof 0303bin 0032")
        : bytes(header.begin(), header.end())
    {
    }

    // Token and Dword copy the value's bytes as they lie in memory, so the stream takes the host
    // byte order.
    BinaryWriter& Token(WORD token) { return Raw(&token, 2); }
    BinaryWriter& Dword(DWORD value) { return Raw(&value, 4); }
    // A name is the token, a 4-byte length and then the characters with no zero; Raw is what lets
    // a test follow it with a length that does not match.
    BinaryWriter& Name(std::string_view name)
    {
        Token(kName).Dword(static_cast<DWORD>(name.size()));
        return Raw(name.data(), name.size());
    }
    // The same layout as Name, closed by a semicolon token.
    BinaryWriter& String(std::string_view text)
    {
        Token(kString).Dword(static_cast<DWORD>(text.size()));
        Raw(text.data(), text.size());
        return Token(kSemicolon);
    }
    BinaryWriter& Integer(DWORD value) { return Token(kInteger).Dword(value); }
    BinaryWriter& Guid(const GUID& guid)
    {
        // The four fields are written one at a time, 4 + 2 + 2 + 8 = 16 bytes, so no struct
        // padding can reach the stream.
        Token(kGuid).Raw(&guid.Data1, 4).Raw(&guid.Data2, 2).Raw(&guid.Data3, 2);
        return Raw(guid.Data4, 8);
    }
    BinaryWriter& Integers(std::initializer_list<DWORD> values)
    {
        // The count is of values, not bytes: Integers({1, 3, 0, 1, 2}) writes 2 + 4 + 5 * 4 = 26
        // bytes.
        Token(kIntegerList).Dword(static_cast<DWORD>(values.size()));
        for (DWORD value : values)
            Dword(value);
        return *this;
    }
    // 64-bit values when `doubles`, else 32-bit.
    BinaryWriter& Floats(std::initializer_list<double> values, bool doubles)
    {
        Token(kFloatList).Dword(static_cast<DWORD>(values.size()));
        for (double value : values) {
            if (doubles) {
                Raw(&value, 8);
            } else {
                // Narrowing rounds, so 0.1 is written as 0.1f, and that is what a reader of 32-bit
                // lists gets back.
                const float single = static_cast<float>(value);
                Raw(&single, 4);
            }
        }
        return *this;
    }
    // Appends any bytes without checking them, which is how the hostile tests build broken
    // streams.
    BinaryWriter& Raw(const void* data, size_t size)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }

    std::vector<BYTE> bytes;
};

} // namespace xtest
