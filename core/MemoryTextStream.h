// An input stream over text held in memory, in the "C" locale, for the big
// text readers (level files). Numbers are parsed straight from the memory
// (by its number facet, and by ReadValue and ReadValues of TextIO.h without
// going through the stream's extraction at all): plain decimals by our own
// parser, anything else by std::from_chars, with the same results as the
// standard extraction: whenever the text is not a plain decimal number that
// fits (a sign '+', "inf", a number running into a letter, a value out of
// range, a hex flag on the stream...) the standard extraction of the "C"
// locale reads it instead. Floats come out bit for bit as from_chars gives
// them (correctly rounded).
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <locale>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <typeinfo>

namespace memory_text {

// Character classes of the number reading, one table lookup each.
enum : unsigned char { kSpaceClass = 1, kExtendsClass = 2 };
inline constexpr auto kCharClasses = [] {
    struct {
        unsigned char of[256] = {};
    } table;
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        table.of[static_cast<unsigned char>(c)] = kSpaceClass;
    for (const char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', 'e', 'E', '+', '-', 'x', 'X'})
        table.of[static_cast<unsigned char>(c)] = kExtendsClass;
    return table;
}();

// The "C" locale's white space.
inline bool IsSpace(char c) { return kCharClasses.of[static_cast<unsigned char>(c)] & kSpaceClass; }

// Characters that could continue a number for the standard extraction: when
// one follows what from_chars took, the standard reader decides.
inline bool MayExtendNumber(char c) { return kCharClasses.of[static_cast<unsigned char>(c)] & kExtendsClass; }

// std::from_chars in the stream's form: decimal, floats in fixed or exponent form.
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::from_chars(first, last, value, std::chars_format::general);
    else
        return std::from_chars(first, last, value, 10);
}

// The types the stream extracts as numbers that the fast path parses.
template <class T>
inline constexpr bool kFastNumber =
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> || std::is_same_v<T, float> ||
    std::is_same_v<T, double>;

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// 10^0 .. 10^22: the powers of ten a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPowerOfTen = 22;
// 10^0 .. 10^10: the powers of ten a float holds exactly.
inline constexpr float kExactFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                   1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxExactFloatPowerOfTen = 10;
constexpr int kMaxPlainDigits = 19;  // every 19-digit decimal fits a uint64

// w * 10^exp10 as T, correctly rounded, when one multiply or divide by an
// exact power of ten gives it; false otherwise. A float of fewer than 2^24
// units and at most ten decimals is one float division of two exact floats.
// Other floats go through the double, which lies within 2.1 of its units in
// the last place of the true value (rounding of w, of the product, and at
// most 1e-18 relative for digits dropped beyond the 19th); the float it
// rounds to is the true value's unless a float midpoint lies that close,
// which is left to from_chars, as are results near the float limits.
template <class T>
[[gnu::always_inline]] inline bool ScaleDecimal(bool negative, std::uint64_t w, int exp10, T& value)
{
    if constexpr (std::is_same_v<T, float>) {
        // Both exact floats: the one division rounds correctly.
        if (w < (std::uint64_t{1} << 24) && exp10 <= 0 && exp10 >= -kMaxExactFloatPowerOfTen) {
            const float f = static_cast<float>(w) / kExactFloatPowersOfTen[-exp10];
            value = negative ? -f : f;
            return true;
        }
    }
    if (exp10 < -kMaxExactPowerOfTen || exp10 > kMaxExactPowerOfTen)
        return false;
    if constexpr (std::is_same_v<T, double>) {
        if (w > (std::uint64_t{1} << 53))
            return false;
    }
    double d = static_cast<double>(w);
    d = exp10 < 0 ? d / kExactPowersOfTen[-exp10] : d * kExactPowersOfTen[exp10];
    if constexpr (std::is_same_v<T, float>) {
        if (w != 0) {
            if (!(d >= 0x1p-126 && d < 0x1p127))
                return false;
            // A float's unit in the last place is 2^29 of the double's.
            constexpr std::uint64_t kHalf = std::uint64_t{1} << 28;
            constexpr std::uint64_t kMargin = 4;
            const std::uint64_t low = std::bit_cast<std::uint64_t>(d) & (2 * kHalf - 1);
            if ((low > kHalf ? low - kHalf : kHalf - low) <= kMargin)
                return false;
        }
        const float f = static_cast<float>(d);
        value = negative ? -f : f;
    } else {
        value = negative ? -d : d;
    }
    return true;
}

// A float of more than 19 digits: the first 19 significant digits, the rest
// dropped; null when from_chars must read it.
const char* ParseLongDecimal(const char* first, const char* last, float& value);

// A plain decimal at first (not at last): for integers [-]digits, for
// floating point [-]digits[.digits][(e|E)[+|-]digits], with nothing after it
// that could extend a number. Answers the end of the number, with the value
// exactly as from_chars gives it; null, with the value untouched, for
// anything else (more digits than fit, out of range, a midpoint between two
// floats, a '+', ".5", "inf", hex...), which from_chars then decides.
template <class T>
[[gnu::always_inline]] inline const char* ParsePlainDecimal(const char* first, const char* last, T& value)
{
    const char* p = first;
    const bool negative = *p == '-';
    p += negative;
    const char* const digits = p;
    std::uint64_t w = 0;
    while (p != last && IsDigit(*p)) {
        w = w * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    long long count = p - digits;
    if (count == 0)
        return nullptr;
    if constexpr (std::is_integral_v<T>) {
        if (count > kMaxPlainDigits || (p != last && MayExtendNumber(*p)))
            return nullptr;
        using Limits = std::numeric_limits<T>;
        if constexpr (std::is_unsigned_v<T>) {
            if (negative || w > Limits::max())
                return nullptr;
            value = static_cast<T>(w);
        } else {
            const std::uint64_t magnitude = static_cast<std::uint64_t>(Limits::max()) + (negative ? 1 : 0);
            if (w > magnitude)
                return nullptr;
            value = static_cast<T>(static_cast<long long>(negative ? 0 - w : w));
        }
        return p;
    } else {
        int exp10 = 0;
        if (p != last && *p == '.') {
            const char* const fractionDigits = ++p;
            while (p != last && IsDigit(*p)) {
                w = w * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            }
            const long long fraction = p - fractionDigits;
            count += fraction;
            exp10 = -static_cast<int>(std::min<long long>(fraction, 1000));
        }
        if (p != last && MayExtendNumber(*p)) {
            if (*p != 'e' && *p != 'E')
                return nullptr;
            const char* e = p + 1;
            const bool down = e != last && *e == '-';
            e += e != last && (*e == '-' || *e == '+');
            const char* const exponent = e;
            int x = 0;
            while (e != last && IsDigit(*e) && e - exponent < 4) {
                x = x * 10 + (*e - '0');
                ++e;
            }
            if (e == exponent || (e != last && MayExtendNumber(*e)))
                return nullptr;
            exp10 += down ? -x : x;
            p = e;
        }
        if (count > kMaxPlainDigits) {
            if constexpr (std::is_same_v<T, float>)
                return ParseLongDecimal(first, p, value);
            return nullptr;
        }
        return ScaleDecimal(negative, w, exp10, value) ? p : nullptr;
    }
}

}  // namespace memory_text

// The get area over a text, with the number parsing of the fast path.
class MemoryTextBuffer : public std::streambuf {
public:
    MemoryTextBuffer() = default;
    void Reset(const char* begin, const char* end);

    enum class Number { None, Read, ReadToEnd };
    // Parses a decimal number at the read position and moves past it; with
    // skipSpace, past the white space before and after it too. ReadToEnd:
    // the text ends after it. None, with nothing moved but the white space
    // before, when the text there is not a plain number that fits T: the
    // standard extraction must read it. T: see memory_text::kFastNumber.
    template <class T>
    Number ParseNumber(T& value, bool skipSpace)
    {
        static_assert(memory_text::kFastNumber<T>);
        const char* first = gptr();
        const char* const last = egptr();
        if (skipSpace) {
            while (first != last && memory_text::IsSpace(*first))
                ++first;
            setg(eback(), const_cast<char*>(first), egptr());
        }
        if (first == last)
            return Number::None;
        const char* next = memory_text::ParsePlainDecimal(first, last, value);
        if (!next) {
            const char lead = *first == '-' && last - first > 1 ? first[1] : *first;
            if (!((lead >= '0' && lead <= '9') || (std::is_floating_point_v<T> && lead == '.')))
                return Number::None;  // signs '+', "inf", "nan" and non-numbers: the standard way
            T parsed{};
            const std::from_chars_result r = memory_text::FromChars(first, last, parsed);
            if (r.ec != std::errc() || (r.ptr != last && memory_text::MayExtendNumber(*r.ptr)))
                return Number::None;
            value = parsed;
            next = r.ptr;
        }
        if (skipSpace) {
            while (next != last && memory_text::IsSpace(*next))
                ++next;
        }
        setg(eback(), const_cast<char*>(next), egptr());
        return next == last ? Number::ReadToEnd : Number::Read;
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

class MemoryTextStream : public std::istream {
public:
    // Reads from a copy of the text.
    explicit MemoryTextStream(std::string text);
    MemoryTextStream(const MemoryTextStream&) = delete;
    MemoryTextStream& operator=(const MemoryTextStream&) = delete;

    std::size_t Size() const { return m_text.size(); }

private:
    std::string m_text;
    MemoryTextBuffer m_buffer;
};

// Reads a whole file (a game path) into text; false when it cannot be opened,
// cannot be read, or holds more than maxBytes.
bool ReadWholeTextFile(std::string_view gamePath, std::string& text, std::size_t maxBytes);

// Numbers read straight from a MemoryTextStream's text, each with the white
// space before and after it, as ReadValue (TextIO.h) reads one, the stream's
// checks made once for a run of them. Read answers false, with nothing read
// but white space, when the stream reads from elsewhere, is not good, has no
// skipws or is tied, an integer's base is not decimal, or the text needs the
// standard extraction; from then on every Read answers false, and the caller
// reads the rest the standard way.
class DirectNumbers {
public:
    explicit DirectNumbers(std::istream& is) : m_is(is)
    {
        std::streambuf* buffer = is.rdbuf();
        if (!buffer || typeid(*buffer) != typeid(MemoryTextBuffer) || !is.good() || is.tie())
            return;
        const std::ios_base::fmtflags flags = is.flags();
        if (!(flags & std::ios_base::skipws))
            return;
        m_buffer = static_cast<MemoryTextBuffer*>(buffer);
        m_decimal = (flags & std::ios_base::basefield) == std::ios_base::dec;
    }
    DirectNumbers(const DirectNumbers&) = delete;
    DirectNumbers& operator=(const DirectNumbers&) = delete;

    template <class T>
    bool Read(T& value)
    {
        if (!m_buffer || (!std::is_floating_point_v<T> && !m_decimal))
            return Stop();
        switch (m_buffer->ParseNumber(value, true)) {
        case MemoryTextBuffer::Number::Read:
            return true;
        case MemoryTextBuffer::Number::ReadToEnd:
            m_is.setstate(std::ios::eofbit);
            m_buffer = nullptr;
            return true;
        default:
            return Stop();
        }
    }
    // A value read that its field refuses: fails the stream.
    void Refuse()
    {
        m_is.setstate(std::ios::failbit);
        m_buffer = nullptr;
    }

private:
    bool Stop()
    {
        m_buffer = nullptr;
        return false;
    }

    std::istream& m_is;
    MemoryTextBuffer* m_buffer = nullptr;
    bool m_decimal = false;
};

// One number as DirectNumbers reads it.
template <class T>
inline bool ReadNumberDirect(std::istream& is, T& value)
{
    return DirectNumbers(is).Read(value);
}
