/*
 * Checks the text writers and readers for vectors, colours, materials, vertices, triangles and
 * path costs. It covers exact output layouts, the twenty-digit precision that vector writers leave
 * on a stream, whitespace-tolerant reading, exact round trips and range checks on integer fields.
 * It also checks that MemoryTextStream reads every record as a standard string stream does.
 * Writers go through ostringstream and readers through istringstream or MemoryTextStream, and
 * fields are compared by bits where values alone would hide a difference.
 */
#include "core/TextIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include "FloatBits.h"
#include "core/Constants.h"
#include "core/MemoryTextStream.h"

namespace {

// Each value is written into a fresh stream, so it starts at the default precision of 6.
template <class T>
std::string Write(const T& value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

TEST(TextIO, VectorsUseTwentyDigitsAndEndTheLine)
{
    // Twenty significant digits show the float's stored value, so 0.1f prints as
    // 0.10000000149011611938, while whole numbers print with no point.
    EXPECT_EQ(Write(D3DXVECTOR3(64, 0.5f, 0.1f)), "64 0.5 0.10000000149011611938\n");
    EXPECT_EQ(Write(D3DXVECTOR2(-1, 1e-5f)), "-1 9.9999997473787516356e-06\n");
    EXPECT_EQ(Write(D3DXVECTOR4(1, 2, 3, 4)), "1 2 3 4\n");
    EXPECT_EQ(Write(g_vMaxExtreme), "3.3999999014383402399e+37 3.3999999014383402399e+37 3.3999999014383402399e+37\n");
}

TEST(TextIO, ColourUsesTheCurrentPrecision)
{
    const D3DCOLORVALUE c = {0.1f, 1.0f, 0.5f, 0.25f};
    // Fresh stream: precision 6.
    EXPECT_EQ(Write(c), "0.1 1 0.5 0.25 ");
    // After a vector: 20 digits.
    std::ostringstream os;
    // The vector's writer leaves precision 20 on the stream, so the colour written after it prints
    // 0.1f in full.
    os << g_vZero << c;
    EXPECT_EQ(os.str(), "0 0 0\n0.10000000149011611938 1 0.5 0.25 ");
}

TEST(TextIO, RecordLayouts)
{
    std::ostringstream os;
    os << g_vZero;  // a vector always comes first in the game's files
    // Only the material's text after the vector is checked, with the stream already at 20 digits.
    const std::size_t start = os.str().size();

    D3DMATERIAL8 m = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, 17};
    os << m;
    // Each colour ends with a space and the material adds one more, giving two spaces between
    // colours; the power ends with a single space.
    EXPECT_EQ(os.str().substr(start), "1 2 3 4  5 6 7 8  9 10 11 12  13 14 15 16  17 ");

    std::ostringstream vs;
    CModelVertex mv;
    mv.position = {1, 2, 3};
    mv.normal = {0, 1, 0};
    mv.u = 0.25f;
    mv.v = 0.75f;
    vs << mv;
    // Model vertex layout: the position line, then the normal and the uv pair, each after a
    // leading space and each ending in a line break.
    EXPECT_EQ(vs.str(), "1 2 3\n 0 1 0\n 0.25 0.75\n");

    CLevelVertex lv;
    lv.position = {1, 2, 3};
    lv.normal = {0, 0, -1};
    lv.colour = 0xFFFFFFFF;
    lv.uv0 = {0.5f, 1};
    lv.uv1 = {2, 3};
    lv.uv2 = {7, 7};
    // The colour prints as an unsigned decimal, uv2 ({7, 7}) is not written, and the record ends
    // with an empty line.
    EXPECT_EQ(Write(lv), "1 2 3\n 0 0 -1\n 4294967295\n0.5 1\n2 3\n\n");

    CTriangle t;
    t.index[0] = 0;
    t.index[1] = 65535;
    t.index[2] = 7;
    EXPECT_EQ(Write(t), "0 65535 7\n");

    std::ostringstream ps;
    ps << g_vZero << g_costUnreachable;
    // A path cost writes the hops, then the distance at the stream's precision, then two spaces.
    EXPECT_EQ(ps.str(), "0 0 0\n268435455 3.3999999521443642491e+38  ");
}

TEST(TextIO, ReadersSkipAnyWhiteSpace)
{
    // Spaces, tabs, line feeds and carriage returns must all work as separators.
    const char* texts[] = {"1 2 3", "1\n2\n\n3\n", "1\t2\r\n3\r\n", "  1   2 3  "};
    for (const char* text : texts) {
        std::istringstream is(text);
        D3DXVECTOR3 v(9, 9, 9);
        is >> v;
        EXPECT_FALSE(is.fail()) << text;
        EXPECT_EQ(v, D3DXVECTOR3(1, 2, 3)) << text;
    }
    // Three-digit exponents, as older writers produced them.
    std::istringstream is("3.3999999521443642491e+038 1e-005");
    float big = 0, small = 0;
    ReadValue(is, big);
    ReadValue(is, small);
    EXPECT_FALSE(is.fail());
    EXPECT_EQ(FloatBits(big), 0x7F7FC99Eu);
    EXPECT_EQ(small, 1e-5f);
}

TEST(TextIO, RoundTripsEveryRecordExactly)
{
    std::stringstream ss;
    // These values have no short decimal form or sit at extreme magnitudes, so they round-trip
    // only if every digit is kept.
    const D3DXVECTOR2 v2(0.1f, -3.4e-38f);
    const D3DXVECTOR3 v3(1.0f / 3.0f, 1e30f, -7.0f);
    const D3DXVECTOR4 v4(0.7f, -0.2f, 1e-7f, 123456.789f);
    const D3DCOLORVALUE colour = {0.50196081f, 0.2f, 0.3f, 1.0f};
    const D3DMATERIAL8 material = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1, 0, 0.11f},
                                   {0.33f, 0.44f, 0.55f, 0.66f}, 12.5f};
    CModelVertex mv;
    mv.position = {0.1f, 0.2f, 0.3f};
    mv.normal = {0.6f, 0.8f, 0};
    mv.u = 1.1f;
    mv.v = -2.2f;
    CLevelVertex lv;
    lv.position = {-0.1f, 64, 1e-3f};
    lv.normal = {0, 1, 0};
    lv.colour = 0x80FF7F01;
    lv.uv0 = {0.125f, 0.3f};
    lv.uv1 = {0.9f, 0.01f};
    CTriangle tri;
    tri.index[0] = 1;
    tri.index[1] = 2;
    tri.index[2] = 65535;
    const CPathCost cost = {42, 1234.5678f};

    ss << v2 << v3 << v4 << colour << material << mv << lv << tri << cost << g_costUnreachable;

    D3DXVECTOR2 r2;
    D3DXVECTOR3 r3;
    D3DXVECTOR4 r4;
    D3DCOLORVALUE rColour = {};
    D3DMATERIAL8 rMaterial = {};
    CModelVertex rMv;
    CLevelVertex rLv;
    // uv2 is seeded to show that the level vertex reader leaves it alone.
    rLv.uv2 = {5, 6};
    CTriangle rTri;
    CPathCost rCost = {};
    CPathCost rUnreachable = {};
    ss >> r2 >> r3 >> r4 >> rColour >> rMaterial >> rMv >> rLv >> rTri >> rCost >> rUnreachable;
    ASSERT_FALSE(ss.fail());
    // eof with no failure means the last reader also consumed the two trailing spaces.
    EXPECT_TRUE(ss.eof());

    EXPECT_EQ(r2, v2);
    EXPECT_EQ(r3, v3);
    EXPECT_EQ(r4, v4);
    EXPECT_EQ(std::memcmp(&rColour, &colour, sizeof colour), 0);
    EXPECT_EQ(std::memcmp(&rMaterial, &material, sizeof material), 0);
    EXPECT_EQ(rMv.position, mv.position);
    EXPECT_EQ(rMv.normal, mv.normal);
    EXPECT_EQ(rMv.u, mv.u);
    EXPECT_EQ(rMv.v, mv.v);
    EXPECT_EQ(rLv.position, lv.position);
    EXPECT_EQ(rLv.normal, lv.normal);
    EXPECT_EQ(rLv.colour, lv.colour);
    EXPECT_EQ(rLv.uv0, lv.uv0);
    EXPECT_EQ(rLv.uv1, lv.uv1);
    EXPECT_EQ(rLv.uv2, D3DXVECTOR2(5, 6));  // not part of the record
    EXPECT_EQ(rTri.index[2], 65535);
    EXPECT_EQ(rCost.hops, 42);
    EXPECT_EQ(rCost.distance, 1234.5678f);
    EXPECT_EQ(rUnreachable.hops, kUnreachableHops);
    EXPECT_EQ(FloatBits(rUnreachable.distance), 0x7F7FC99Eu);
}

TEST(TextIO, NumbersStayInTheCLocaleFormat)
{
    // The writers never use a locale's decimal comma or digit grouping.
    std::ostringstream os;
    // Seven digits and a fraction show that no grouping separator or comma appears in the output.
    os << D3DXVECTOR3(1234567.0f, 0.5f, -2.25f);
    EXPECT_EQ(os.str(), "1234567 0.5 -2.25\n");
}

TEST(TextIO, OutOfRangeIntegersFailTheStream)
{
    struct Case {
        const char* text;
        bool ok;
        DWORD value;
    };
    // ReadDword takes 0 to 4294967295. A larger value, a minus or a non-number fails the stream
    // and leaves the target at 7.
    const Case unsignedCases[] = {
        {"4294967295", true, 0xFFFFFFFF}, {"0", true, 0}, {"4294967296", false, 7}, {"-1", false, 7}, {"x", false, 7},
    };
    for (const Case& c : unsignedCases) {
        std::istringstream is(c.text);
        DWORD value = 7;
        ReadDword(is, value);
        EXPECT_EQ(!is.fail(), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // ReadSignedDword stores a signed 32-bit value as its two's-complement bits, so -1 gives
    // 0xFFFFFFFF, while -2147483649 and 4294967296 fail and leave 7.
    const Case signedCases[] = {
        {"-1", true, 0xFFFFFFFF},          {"-2147483648", true, 0x80000000}, {"2048", true, 0x800},
        {"-2147483649", false, 7},         {"4294967296", false, 7},
    };
    for (const Case& c : signedCases) {
        std::istringstream is(c.text);
        DWORD value = 7;
        ReadSignedDword(is, value);
        EXPECT_EQ(!is.fail(), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // A level vertex colour above 32 bits fails rather than wrapping.
    std::istringstream is("0 0 0 0 1 0 4294967296 0 0 0 0");
    CLevelVertex v;
    is >> v;
    EXPECT_TRUE(is.fail());
}

// Reads one T from the memory stream and from a string stream; the fields
// (bit for bit), the stream states and the text left must agree.
template <class T>
void ExpectRecordLikeStringStream(const std::string& text)
{
    SCOPED_TRACE(text);
    T fromMemory, fromString;
    // Both targets start as the same byte pattern, so fields a failed read leaves unwritten must
    // still match, and a field written on only one side shows up.
    std::memset(static_cast<void*>(&fromMemory), 0x5A, sizeof fromMemory);
    std::memset(static_cast<void*>(&fromString), 0x5A, sizeof fromString);
    MemoryTextStream memory(text);
    std::istringstream string(text);
    memory >> fromMemory;
    string >> fromString;
    EXPECT_EQ(std::memcmp(&fromMemory, &fromString, sizeof fromMemory), 0);
    EXPECT_EQ(memory.rdstate(), string.rdstate());
    memory.clear();
    string.clear();
    // With the states cleared, the rest of the text must be equal, so both readers stopped at the
    // same character.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(memory), std::istreambuf_iterator<char>()),
              std::string(std::istreambuf_iterator<char>(string), std::istreambuf_iterator<char>()));
}

TEST(TextIO, RecordsFromMemoryReadAsFromAnyStream)
{
    // Each text is read as a level vertex, a model vertex and a material, so one input also
    // exercises records of other shapes.
    const char* vertices[] = {
        "1 2 3\n0 1 0\n4286479998\n-0.5 -23.5\n0.00390625 0.5\n\n7",  // a whole record, the next one after
        "1 2 3 0 1 0 4286479998 -0.5 -23.5 0.25 0.5",                // ends with the text
        "1 2 3 0 1 0 4294967296 5 6 7 8",                            // colour above 32 bits
        "1 2 3 0 1 0 -1 5 6 7 8",                                    // negative colour
        "1 2 +3 0 1 0 4286479998 5 6 7 8",                           // a '+' on the way
        "1 2 3 0 1e 0 7 5 6 7 8",                                    // a broken exponent
        "1 2 3 0 1 0 7 5 x 7 8",                                     // a word inside
        "1 2 3 0 1 0 7 5 6",                                         // breaks off
        "1 2 3 0 1 0 7 5 6 7 8.",                                    // the last value ends in a point
        "",
    };
    for (const char* text : vertices) {
        ExpectRecordLikeStringStream<CLevelVertex>(text);
        ExpectRecordLikeStringStream<CModelVertex>(text);
        ExpectRecordLikeStringStream<D3DMATERIAL8>(text);
    }
    // Short texts for the three-field records: a value above 16 bits, a minus, a fraction, an
    // exponent beyond float range and text that breaks off.
    const char* small[] = {"1 2 3\n", "65535 65536 1", "-1 2 3", "7 0.5 9", "7 1e999 9", "1 2"};
    for (const char* text : small) {
        ExpectRecordLikeStringStream<CTriangle>(text);
        ExpectRecordLikeStringStream<CPathCost>(text);
        ExpectRecordLikeStringStream<D3DXVECTOR3>(text);
    }
}

}  // namespace
