// An input stream over text held in memory, in the "C" locale, for the big
// text readers (level files). Numbers are parsed straight from the memory
// with std::from_chars (by its number facet, and by ReadValue of TextIO.h
// without going through the stream's extraction at all), several times
// faster than a file stream and with the same results: whenever the text is
// not a plain decimal number that fits (a sign '+', "inf", a number running
// into a letter, a value out of range, a hex flag on the stream...) the
// standard extraction of the "C" locale reads it instead.
#pragma once

#include <charconv>
#include <cstddef>
#include <istream>
#include <locale>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <typeinfo>

namespace memory_text {

// The "C" locale's white space.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Characters that could continue a number for the standard extraction: when
// one follows what from_chars took, the standard reader decides.
inline bool MayExtendNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' || c == 'x' ||
           c == 'X';
}

// The types the stream extracts as numbers that the fast path parses.
template <class T>
inline constexpr bool kFastNumber =
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> || std::is_same_v<T, float> ||
    std::is_same_v<T, double>;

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
        const char lead = *first == '-' && last - first > 1 ? first[1] : *first;
        if (!((lead >= '0' && lead <= '9') || (std::is_floating_point_v<T> && lead == '.')))
            return Number::None;  // signs '+', "inf", "nan" and non-numbers: the standard way
        T parsed{};
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<T>)
            r = std::from_chars(first, last, parsed, std::chars_format::general);
        else
            r = std::from_chars(first, last, parsed, 10);
        if (r.ec != std::errc() || (r.ptr != last && memory_text::MayExtendNumber(*r.ptr)))
            return Number::None;
        value = parsed;
        const char* next = r.ptr;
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

// A number read straight from a MemoryTextStream's text with the white space
// before and after it, as ReadValue (TextIO.h) reads one; false, with nothing
// read but white space, when the stream reads from elsewhere, is not good,
// has no skipws or another base than decimal, or the text needs the standard
// extraction.
template <class T>
inline bool ReadNumberDirect(std::istream& is, T& value)
{
    std::streambuf* buffer = is.rdbuf();
    if (!buffer || typeid(*buffer) != typeid(MemoryTextBuffer) || !is.good() || is.tie())
        return false;
    const std::ios_base::fmtflags flags = is.flags();
    if (!(flags & std::ios_base::skipws) ||
        (!std::is_floating_point_v<T> && (flags & std::ios_base::basefield) != std::ios_base::dec))
        return false;
    switch (static_cast<MemoryTextBuffer*>(buffer)->ParseNumber(value, true)) {
    case MemoryTextBuffer::Number::Read:
        return true;
    case MemoryTextBuffer::Number::ReadToEnd:
        is.setstate(std::ios::eofbit);
        return true;
    default:
        return false;
    }
}
