// The memory text stream reads every number as the "C" locale's standard
// extraction does: same values, same stream states, same text left.
#include "core/MemoryTextStream.h"
#include "core/TextIO.h"
#include "platform/d3dx8/d3dx8math.h"

#include <gtest/gtest.h>

#include <charconv>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One read: the value left in the target and the stream state after that read.
template <class T>
struct Step {
    T value{};
    std::ios::iostate state = std::ios::goodbit;
    bool operator==(const Step& o) const
    {
        // Values compare by bytes, so a NaN matches a NaN with the same pattern and -0 differs
        // from 0, which == on floats would not give.
        return std::memcmp(&value, &o.value, sizeof value) == 0 && state == o.state;
    }
};

// Reads T until the stream fails (ReadValue, or the stream's own >>), then
// answers the steps and the text left.
template <class T>
std::pair<std::vector<Step<T>>, std::string> ReadAll(std::istream& in, bool withReadValue)
{
    std::vector<Step<T>> steps;
    // At most 12 reads, enough for every text used. The loop stops after the first failed read,
    // and that read is kept too, so its value and state are also compared.
    for (int i = 0; i < 12 && !in.fail(); ++i) {
        Step<T> step;
        // The seed of 77 shows whether a failed read writes the target, and with what.
        step.value = static_cast<T>(77);
        if (withReadValue)
            ReadValue(in, step.value);
        else
            in >> step.value;
        step.state = in.rdstate();
        steps.push_back(step);
    }
    // Clearing the fail state lets the iterators collect the text the reads left behind.
    in.clear();
    return {steps, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

template <class T>
void ExpectLikeStandard(const std::string& text)
{
    // ReadValue and the stream's own operator>> are each checked against the standard stream on
    // the same text.
    for (const bool withReadValue : {true, false}) {
        SCOPED_TRACE(std::string(withReadValue ? "ReadValue: " : ">>: ") + text);
        std::istringstream standard(text);
        // The classic locale keeps the reference on '.' with no digit grouping, whatever the
        // global locale is.
        standard.imbue(std::locale::classic());
        MemoryTextStream memory(text);
        const auto expected = ReadAll<T>(standard, withReadValue);
        const auto got = ReadAll<T>(memory, withReadValue);
        ASSERT_EQ(got.first.size(), expected.first.size());
        for (size_t i = 0; i < got.first.size(); ++i) {
            // The unary plus makes the small integer types print as numbers, not characters.
            EXPECT_TRUE(got.first[i] == expected.first[i])
                << "value " << i << ": " << +got.first[i].value << " state " << got.first[i].state << ", expected "
                << +expected.first[i].value << " state " << expected.first[i].state;
        }
        EXPECT_EQ(got.second, expected.second);
    }
}

TEST(MemoryTextStream, ReadsNumbersAsTheStandardExtraction)
{
    // Cases cover signs, no digits on one side of the point, exponents, values beyond float range,
    // subnormals, words, partial numbers and empty text; each text runs as float and as double.
    const char* floats[] = {
        "1.5 -2 .5 5. 1e3 1E-3 -0 0.10000000149011611938\n",
        "1.4012984643248170709e-45 3.4028234663852886e38 1e-50 1e39 -1e39",
        "+3 -.25 \t\r\n 7",
        "inf", "nan 1", "-", "abc", "1e 2", "1x", "12abc", "0x1p3", "1e+ 5", "--1", "5", " ", "",
    };
    for (const char* text : floats) {
        ExpectLikeStandard<float>(text);
        ExpectLikeStandard<double>(text);
    }
    // The integer texts cross the limits of each tested width, so the overflow state and value
    // must match the standard for every type.
    const char* integers[] = {
        "42 -7 007 +5\r\n-0", "2147483647 2147483648", "-2147483649", "99999999999999999999 1",
        "12.5", "0x1F", "1e3", "-", "65535 65536 -1", "4294967295 4294967296", "18446744073709551615 -1 3",
    };
    for (const char* text : integers) {
        ExpectLikeStandard<int>(text);
        ExpectLikeStandard<short>(text);
        ExpectLikeStandard<unsigned short>(text);
        ExpectLikeStandard<unsigned int>(text);
        ExpectLikeStandard<long long>(text);
        ExpectLikeStandard<unsigned long long>(text);
    }
}

template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The plain-decimal parser against std::from_chars: when it takes the text,
// the same value bit for bit and the same end. Answers whether it took it.
template <class T>
bool ParsesLikeFromChars(const std::string& text)
{
    const char* const first = text.data();
    const char* const last = first + text.size();
    T plain = static_cast<T>(77);
    // ParsePlainDecimal returns the end of what it read, or null when it does not take the text.
    const char* const end = memory_text::ParsePlainDecimal(first, last, plain);
    if (!end) {
        // Refusing a text must have no side effect: the seed of 77 must survive.
        EXPECT_EQ(plain, static_cast<T>(77)) << text << ": refused but changed";
        return false;
    }
    T expected{};
    // memory_text::FromChars is the reference; the comparison is made only when the plain parser
    // took the text.
    const std::from_chars_result r = memory_text::FromChars(first, last, expected);
    EXPECT_EQ(r.ec, std::errc()) << text;
    EXPECT_EQ(end, r.ptr) << text;
    EXPECT_TRUE(SameBits(plain, expected)) << text << ": " << +plain << ", from_chars " << +expected;
    return true;
}

TEST(MemoryTextStream, PlainDecimalsParseBitForBitAsFromChars)
{
    struct Case {
        const char* text;
        bool plain;  // taken by the plain parser, not left to from_chars
    };
    // The flag records which texts the plain parser must take: short decimals, small exponents and
    // up to 20 digits. It must refuse texts on or near a float midpoint, exponents beyond 22,
    // values at the float limits, subnormals, and forms such as '.5' or hex.
    const Case floats[] = {
        {"1504", true}, {"-0.625", true}, {"0.00390625", true}, {"-0", true}, {"-0.0", true}, {"000123.4500", true},
        {"5.", true}, {"1e3", true}, {"1.5E-3", true}, {"2.5e+10", true}, {"1e22", true}, {"1e-22", true},
        {"0.1", true}, {"16777215", true}, {"3.4e38", false}, {"1e-37", false},
        // Midpoints between two floats, and values a hair off one.
        {"16777217", false}, {"16777217.000000001", false}, {"16777216.999999999", false},
        {"0.5000000298023223876953125", false}, {"1.00000005960464477539", false}, {"1.0000000596046447754", false},
        // 19 and 20 digits, as the writers' 20 significant digits give them.
        {"0.69999998807907104492", true}, {"-123.45678710937500000", true}, {"1234567890123456789", true},
        {"12345678901234567890", true}, {"18446744073709551616", true}, {"0.10000000149011611938", true},
        // Exponents beyond the exact powers, the float limits, subnormals.
        {"1e23", false}, {"1e-23", false}, {"3.4028234663852886e38", false}, {"3.4028235677973366e38", false},
        {"1e39", false}, {"1.17549435e-38", false}, {"1e-40", false}, {"1.4e-45", false},
        {"1.4012984643248170709e-45", false},
        // Not plain decimals ("12abc" is 12, as from_chars reads it).
        {".5", false}, {"-.5", false}, {"1e", false}, {"1e+", false}, {"1.5.2", false}, {"12abc", true},
        {"0x1p3", false}, {"1e99999", false},
    };
    for (const Case& c : floats) {
        EXPECT_EQ(ParsesLikeFromChars<float>(c.text), c.plain) << c.text;
        ExpectLikeStandard<float>(c.text);
    }
    // For doubles only agreement is checked where the plain parser takes the text; which texts it
    // takes is not pinned.
    const char* doubles[] = {"1504", "-0.625", "9007199254740992", "9007199254740993", "0.1", "1e22", "1e23",
                             "0.69999998807907104492", "-0", "4286479998"};
    for (const char* text : doubles) {
        ParsesLikeFromChars<double>(text);
        ExpectLikeStandard<double>(text);
    }
    struct IntegerCase {
        const char* text;
        bool asInt, asLongLong, asUnsignedShort;
    };
    // Each flag says whether the plain parser takes the text as int, long long and unsigned short.
    // It refuses values outside the type's range, a minus on the unsigned type, the 22-digit text
    // and a decimal point.
    const IntegerCase integers[] = {
        {"2147483647", true, true, false},
        {"-2147483648", true, true, false},
        {"2147483648", false, true, false},
        {"-2147483649", false, true, false},
        {"9223372036854775807", false, true, false},
        {"-9223372036854775808", false, true, false},
        {"9223372036854775808", false, false, false},
        {"18446744073709551615", false, false, false},
        {"65535", true, true, true},
        {"65536", true, true, false},
        {"-0", true, true, false},
        {"007", true, true, true},
        {"0000000000000000000001", false, false, false},
        {"12.5", false, false, false},
        {"4286479998", false, true, false},
    };
    for (const IntegerCase& c : integers) {
        EXPECT_EQ(ParsesLikeFromChars<int>(c.text), c.asInt) << c.text;
        EXPECT_EQ(ParsesLikeFromChars<long long>(c.text), c.asLongLong) << c.text;
        EXPECT_EQ(ParsesLikeFromChars<unsigned short>(c.text), c.asUnsignedShort) << c.text;
        ExpectLikeStandard<int>(c.text);
        ExpectLikeStandard<long long>(c.text);
        ExpectLikeStandard<unsigned short>(c.text);
    }
}

TEST(MemoryTextStream, RandomFloatsParseBitForBitAsFromChars)
{
    // The fixed seed gives the same 200000 values on every run.
    std::mt19937 random(20240531);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_int_distribution<int> smallExponent(-20, 30);  // values near the game's coordinates
    constexpr int kCount = 200000;
    int plain20 = 0, plainShortest = 0;
    std::string all;
    std::vector<float> written;
    for (int i = 0; i < kCount; ++i) {
        float f = 0;
        // Even iterations use any bit pattern. Odd ones keep the sign and mantissa but force the
        // exponent between 2^-20 and 2^30, the moderate range the counts below depend on.
        if (i % 2 == 0) {
            f = std::bit_cast<float>(anyBits(random));
        } else {
            // 0x807FFFFF keeps the sign and mantissa bits, and the biased exponent 127 + e goes
            // into bits 23 to 30.
            const std::uint32_t bits = (anyBits(random) & 0x807FFFFFu) |
                                       (static_cast<std::uint32_t>(127 + smallExponent(random)) << 23);
            f = std::bit_cast<float>(bits);
        }
        // Infinities and NaNs are skipped, since they have no decimal text.
        if (!std::isfinite(f))
            continue;
        char text[64];
        // %.20g gives the twenty-significant-digit form the writers print. to_chars below gives
        // the shortest text that reads back to the same float.
        std::snprintf(text, sizeof text, "%.20g", static_cast<double>(f));
        plain20 += ParsesLikeFromChars<float>(text);
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, f);
        const std::string shortest(text, r.ptr);
        plainShortest += ParsesLikeFromChars<float>(shortest);
        // The first 20000 shortest texts also go into one buffer for the record readers. Each is
        // followed by a newline when its index is a multiple of 3 and by a space otherwise.
        if (written.size() < 20000) {
            all += shortest + (i % 3 == 0 ? "\n" : " ");
            written.push_back(f);
        }
        // Stopping at the first failing value keeps one fault from producing up to 200000
        // messages.
        if (HasFailure())
            return;
    }
    // The moderate half takes the plain path nearly always.
    EXPECT_GT(plain20, kCount * 2 / 5);
    EXPECT_GT(plainShortest, kCount * 2 / 5);

    // The same numbers through the stream's record readers.
    MemoryTextStream in(all);
    // Each group of three written floats must read back as one vector, whatever mix of spaces and
    // newlines separates them; a last group of fewer than three is not read.
    for (size_t i = 0; i + 3 <= written.size(); i += 3) {
        D3DXVECTOR3 v;
        ASSERT_TRUE(in >> v) << i;
        EXPECT_TRUE(SameBits(v, D3DXVECTOR3(written[i], written[i + 1], written[i + 2]))) << i;
    }
}

TEST(MemoryTextStream, SeeksAndReadsWords)
{
    MemoryTextStream in("12 word 3.5\n");
    int n = 0;
    std::string word;
    float f = 0;
    ASSERT_TRUE(in >> n >> word >> f);
    EXPECT_EQ(word, "word");
    EXPECT_EQ(f, 3.5f);
    in.clear();
    // Offset 3 is where "word" starts, after "12 ".
    in.seekg(3);
    ASSERT_TRUE(in >> word);
    EXPECT_EQ(word, "word");
    // Seeking to the end reports the 12 characters of text, and a seek past the end fails with -1.
    EXPECT_EQ(in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in), std::streampos(12));
    EXPECT_EQ(in.rdbuf()->pubseekoff(1, std::ios::end, std::ios::in), std::streampos(-1));
}

}  // namespace
