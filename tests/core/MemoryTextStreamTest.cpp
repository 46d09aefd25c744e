// The memory text stream reads every number as the "C" locale's standard
// extraction does: same values, same stream states, same text left.
#include "core/MemoryTextStream.h"
#include "core/TextIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <class T>
struct Step {
    T value{};
    std::ios::iostate state = std::ios::goodbit;
    bool operator==(const Step& o) const
    {
        return std::memcmp(&value, &o.value, sizeof value) == 0 && state == o.state;
    }
};

// Reads T until the stream fails (ReadValue, or the stream's own >>), then
// answers the steps and the text left.
template <class T>
std::pair<std::vector<Step<T>>, std::string> ReadAll(std::istream& in, bool withReadValue)
{
    std::vector<Step<T>> steps;
    for (int i = 0; i < 12 && !in.fail(); ++i) {
        Step<T> step;
        step.value = static_cast<T>(77);
        if (withReadValue)
            ReadValue(in, step.value);
        else
            in >> step.value;
        step.state = in.rdstate();
        steps.push_back(step);
    }
    in.clear();
    return {steps, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

template <class T>
void ExpectLikeStandard(const std::string& text)
{
    for (const bool withReadValue : {true, false}) {
        SCOPED_TRACE(std::string(withReadValue ? "ReadValue: " : ">>: ") + text);
        std::istringstream standard(text);
        standard.imbue(std::locale::classic());
        MemoryTextStream memory(text);
        const auto expected = ReadAll<T>(standard, withReadValue);
        const auto got = ReadAll<T>(memory, withReadValue);
        ASSERT_EQ(got.first.size(), expected.first.size());
        for (size_t i = 0; i < got.first.size(); ++i) {
            EXPECT_TRUE(got.first[i] == expected.first[i])
                << "value " << i << ": " << +got.first[i].value << " state " << got.first[i].state << ", expected "
                << +expected.first[i].value << " state " << expected.first[i].state;
        }
        EXPECT_EQ(got.second, expected.second);
    }
}

TEST(MemoryTextStream, ReadsNumbersAsTheStandardExtraction)
{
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
    in.seekg(3);
    ASSERT_TRUE(in >> word);
    EXPECT_EQ(word, "word");
    EXPECT_EQ(in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in), std::streampos(12));
    EXPECT_EQ(in.rdbuf()->pubseekoff(1, std::ios::end, std::ios::in), std::streampos(-1));
}

}  // namespace
