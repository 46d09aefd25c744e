/*
 * Implements the memory text stream: a read-only buffer over the stream's own copy of the text,
 * seeking within it, and a number facet through which ordinary >> extraction uses the buffer's
 * decimal parser. The facet falls back to the standard num_get whenever that parser declines.
 * ParseLongDecimal serves the header's parser for floats longer than 19 digits, and
 * ReadWholeTextFile loads the text that such a stream is built from.
 */
#include "core/MemoryTextStream.h"

#include <fstream>
#include <type_traits>
#include <utility>

#include "platform/win32/path.h"

namespace {

// num_get of the "C" locale with a fast path for text in a MemoryTextBuffer.
class FastNumGet : public std::num_get<char> {
public:
    // A reference count of 0 gives the facet to the locale, which deletes it when no locale uses
    // it any more.
    explicit FastNumGet(MemoryTextBuffer* buffer) : std::num_get<char>(0), m_buffer(buffer) {}

protected:
    // bool, long double and void* keep the standard reading; short and int extractions reach the
    // long overload.
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned short& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned int& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long long& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long long& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     float& v) const override
    {
        return Get(in, end, io, err, v);
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     double& v) const override
    {
        return Get(in, end, io, err, v);
    }

private:
    template <class T>
    iter_type Get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err, T& v) const
    {
        // num_get<char> serves only char streams, so io is a basic_ios<char>.
        std::streambuf* sb = static_cast<std::basic_ios<char>&>(io).rdbuf();
        // The fast path runs only for the buffer this facet was made for, so a locale copied onto
        // another stream reads the standard way; integers also need a decimal base.
        if (sb == m_buffer &&
            (std::is_floating_point_v<T> || (io.flags() & std::ios_base::basefield) == std::ios_base::dec)) {
            const MemoryTextBuffer::Number read = m_buffer->ParseNumber(v, false);
            if (read != MemoryTextBuffer::Number::None) {
                // The iterator wraps the buffer at its new position, just past the number; eofbit
                // tells the extractor that the text ends there.
                err = read == MemoryTextBuffer::Number::ReadToEnd ? std::ios_base::eofbit : std::ios_base::goodbit;
                return iter_type(sb);
            }
        }
        return std::num_get<char>::do_get(in, end, io, err, v);
    }

    MemoryTextBuffer* m_buffer;  // the stream's own buffer
};

}  // namespace

// The first 19 significant digits go into w; each further integer digit raises exp10 and each kept
// fraction digit lowers it. Example: 23 integer digits keep 19 and give exp10 4; leading zeros are
// not counted.
const char* memory_text::ParseLongDecimal(const char* const first, const char* const last, float& value)
{
    const char* p = first;
    const bool negative = *p == '-';
    p += negative;
    std::uint64_t w = 0;
    int significant = 0;  // digits in w after its leading zeros
    int exp10 = 0;
    const auto take = [&](unsigned digit) {
        if (significant == kMaxPlainDigits)
            return false;
        w = w * 10 + digit;
        significant += w != 0;
        return true;
    };
    for (; p != last && IsDigit(*p); ++p) {
        if (!take(static_cast<unsigned>(*p - '0')))
            ++exp10;
    }
    if (p != last && *p == '.') {
        for (++p; p != last && IsDigit(*p); ++p) {
            if (take(static_cast<unsigned>(*p - '0')))
                --exp10;
        }
    }
    if (p != last) {  // the exponent, checked by the caller
        ++p;
        const bool down = *p == '-';
        p += *p == '-' || *p == '+';
        // The caller lets at most four exponent digits through, so x stays below 10000.
        int x = 0;
        for (; p != last; ++p)
            x = x * 10 + (*p - '0');
        exp10 += down ? -x : x;
    }
    return ScaleDecimal(negative, w, exp10, value) ? last : nullptr;
}

void MemoryTextBuffer::Reset(const char* begin, const char* end)
{
    char* b = const_cast<char*>(begin);  // the get area is only read
    setg(b, b, const_cast<char*>(end));
}

MemoryTextBuffer::pos_type MemoryTextBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which)
{
    // Only the read position moves; a request without in, or a target before the start or past the
    // end of the text, answers -1. Example: 10 characters, position 4: offset -6 from cur fails,
    // and offset 6 gives 10.
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    const off_type target = base + off;
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryTextBuffer::pos_type MemoryTextBuffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// The base is built with no buffer because m_buffer is constructed only after it; rdbuf below
// attaches the buffer and clears the state.
MemoryTextStream::MemoryTextStream(std::string text) : std::istream(nullptr), m_text(std::move(text))
{
    m_buffer.Reset(m_text.data(), m_text.data() + m_text.size());
    rdbuf(&m_buffer);
    imbue(std::locale(std::locale::classic(), new FastNumGet(&m_buffer)));
}

bool ReadWholeTextFile(std::string_view gamePath, std::string& text, std::size_t maxBytes)
{
    // The text is cleared first, so a file that cannot be opened or is too large leaves it empty;
    // a failed read leaves it at the file's size.
    text.clear();
    std::ifstream in;
    if (!OpenGameStream(in, gamePath, std::ios::in | std::ios::binary))
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes)
        return false;
    in.seekg(0, std::ios::beg);
    text.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(text.data(), size))
        return false;
    return true;
}
