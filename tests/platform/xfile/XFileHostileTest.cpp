// Hostile and broken .x input: every case must fail (or read what is sound)
// without crashing, hanging or allocating for data the file does not hold.
#include "platform/xfile/XFileBinaryWriter.h"
#include "platform/xfile/XFileTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace xfile_hostile_test {

namespace {

using namespace xtest;

// Reads bytes as a file; returns the creation result, or the fault that ended
// the enumeration. With `flatten`, checks every object's data against its
// template on the way.
HRESULT ReadAll(const std::vector<BYTE>& bytes, bool flatten = true)
{
    // A failed read must leave no objects behind, which is checked before the failure is returned.
    XFileDocument document;
    const HRESULT hr = ReadDocument(bytes, document);
    if (FAILED(hr)) {
        EXPECT_TRUE(document.objects.empty());
        return hr;
    }
    // Every object's data must be laid out exactly as its template says.
    std::vector<Value> values;
    // Flattening walks each object's data by its template; the hostile text cases turn it off
    // where the walk would take too long.
    for (const auto& object : document.objects) {
        if (flatten)
            FlattenTree(document.templates, *object, values);
    }
    // After a successful creation this is S_OK, or the fault that ended the enumeration after the
    // objects read before it.
    return document.error;
}

TEST(XFileHostile, TruncatedFilesAtEveryLength)
{
    for (const char* name : {"test_cube_binary.x", "test_cube_text.x", "test_cube_compressed.x"}) {
        const std::vector<BYTE> whole = ReadFileBytes(kModels + "X/" + name);
        ASSERT_GT(whole.size(), 16u) << name;
        EXPECT_EQ(ReadAll(whole), S_OK) << name;
        int failures = 0;
        for (size_t length = 0; length < whole.size(); ++length) {
            // Every prefix length from 0 up to one byte short of the whole file.
            const std::vector<BYTE> part(whole.begin(), whole.begin() + static_cast<long>(length));
            failures += FAILED(ReadAll(part)) ? 1 : 0;
        }
        // Cuts inside the last object always show; a few cuts fall between
        // top-level objects and read what is there.
        EXPECT_GT(failures, static_cast<int>(whole.size()) * 9 / 10) << name;
    }
}

TEST(XFileHostile, CorruptedBytes)
{
    for (const char* name : {"test_cube_binary.x", "test_cube_compressed.x"}) {
        const std::vector<BYTE> whole = ReadFileBytes(kModels + "X/" + name);
        // Starting at byte 16 keeps the header intact, so every corrupt byte reaches the body
        // parser.
        for (size_t at = 16; at < whole.size(); ++at) {
            // Each byte is tried twice: as 0xFF, and with two of its bits flipped by XOR 0x41.
            for (BYTE value : {BYTE(0xFF), BYTE(whole[at] ^ 0x41)}) {
                std::vector<BYTE> bad = whole;
                bad[at] = value;
                ReadAll(bad); // any result; ASan and UBSan watch the way there
            }
        }
    }
}

TEST(XFileHostile, HostileText)
{
    // 100000 unnamed frames nested inside one another, which the case table expects to fail.
    const std::string deepFrames = [] {
        std::string text = "xof 0303txt 0032\n";
        for (int i = 0; i < 100000; ++i)
            text += "Frame {";
        return text + std::string(100000, '}');
    }();
    // 200000 nested braces inside an unknown object, followed by a valid frame, which the table
    // expects to read.
    const std::string deepUnknown = [] {
        std::string text = "xof 0303txt 0032\nUnknown {";
        text += std::string(200000, '{') + std::string(200000, '}');
        return text + "}\nFrame after {}";
    }();
    // Each case has a label for the failure message, the file text, and whether ReadAll must fail.
    struct Case {
        const char* what;
        std::string text;
        bool fails;
    } cases[] = {
        {"huge vertex count", "xof 0303txt 0032\nMesh { 4000000000; 1;2;3;; 0;; }", true},
        {"count beyond the data", "xof 0303txt 0032\nMesh { 5; 1;2;3;, 4;5;6;; 0;; }", true},
        {"huge face count", "xof 0303txt 0032\nMesh { 1; 1;2;3;; 4294967295; 3;0,0,0;; }", true},
        {"huge face size", "xof 0303txt 0032\nMesh { 1; 1;2;3;; 1; 4294967295;0,0,0;; }", true},
        {"negative count",
         "xof 0303txt 0032\ntemplate S { <01234567-89AB-CDEF-0123-456789ABCDEF> SDWORD n; array DWORD x[n]; }\nS { -5; }", true},
        {"array size overflow",
         "xof 0303txt 0032\ntemplate S { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD n; array DWORD x[n][n][n][n]; }\n"
         "S { 65536; 1; }",
         true},
        {"fixed size overflow",
         "xof 0303txt 0032\ntemplate S { <01234567-89AB-CDEF-0123-456789ABCDEF> array DWORD x[4294967295][4294967295]; }\n"
         "S { 1; }",
         true},
        {"empty elements, huge count",
         "xof 0303txt 0032\ntemplate E { <01234567-89AB-CDEF-0123-456789ABCDEF> }\n"
         "template S { <01234567-89AB-CDEF-0123-456789ABCDE0> DWORD n; array E e[n]; }\nS { 200000000; }",
         false},
        {"deep frames", deepFrames, true},
        {"deep unknown object", deepUnknown, false},
        {"self-nesting template",
         "xof 0303txt 0032\ntemplate A { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD n; A inner; }\nA { 1; 2; 3; }", true},
        {"self-nesting array template",
         "xof 0303txt 0032\ntemplate A { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD n; array A inner[n]; }\nA { 1; 1; 1; 1; }",
         true},
        {"missing member type",
         "xof 0303txt 0032\ntemplate A { <01234567-89AB-CDEF-0123-456789ABCDEF> Nowhere x; }\nA { 1; }", true},
        {"unterminated string", "xof 0303txt 0032\nTextureFilename { \"abc", true},
        {"unterminated string at the end", "xof 0303txt 0032\nTextureFilename { \"", true},
        {"string escape at the end", "xof 0303txt 0032\nTextureFilename { \"abc\\", true},
        {"unterminated guid", "xof 0303txt 0032\nFrame a <01234567-89AB", true},
        {"bad guid", "xof 0303txt 0032\nFrame a <0123456X-89AB-CDEF-0123-456789ABCDEF> { }", true},
        {"unclosed object", "xof 0303txt 0032\nFrame a { Frame b {", true},
        {"unclosed unknown object", "xof 0303txt 0032\nNobody { { { ", true},
        {"stray close", "xof 0303txt 0032\n}", true},
        {"value too large", "xof 0303txt 0032\nHeader { 1; 2; 99999999999; }", true},
        {"integer beyond 64 bits", "xof 0303txt 0032\nMesh m { 99999999999999999999; }", true},
        {"number where a string belongs", "xof 0303txt 0032\nTextureFilename { 12; }", true},
        {"word where a number belongs", "xof 0303txt 0032\nVector { x; 1; 2; }", true},
        {"empty reference", "xof 0303txt 0032\nFrame { { } }", true},
        {"unknown array size member",
         "xof 0303txt 0032\ntemplate B { <01234567-89AB-CDEF-0123-456789ABCDEF> array DWORD x[n]; }\n", true},
        {"array sized by a float",
         "xof 0303txt 0032\ntemplate B { <01234567-89AB-CDEF-0123-456789ABCDEF> FLOAT n; array DWORD x[n]; }\n", true},
        {"binary zeros", std::string("xof 0303txt 0032\n") + std::string(64, '\0'), false},
    };
    for (const Case& c : cases) {
        // Each case is timed; the 5-second limit catches hangs and work that grows with a hostile
        // count rather than with the data.
        const auto start = std::chrono::steady_clock::now();
        // (Flattening 200 million empty elements would take the test long.)
        const HRESULT hr = ReadAll(Bytes(c.text), false);
        // The HRESULT is printed in hex so that a wrong code can be read.
        EXPECT_EQ(FAILED(hr), c.fails) << c.what << " " << std::hex << hr;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
    }
}

TEST(XFileHostile, HostileBinary)
{
    struct Case {
        const char* what;
        BinaryWriter file;
    };
    std::vector<Case> cases;
    cases.push_back({"integer list beyond the data", BinaryWriter()});
    // The list claims 0xFFFFFFFF integers but holds one.
    cases.back().file.Name("Mesh").Token(kOBrace).Token(kIntegerList).Dword(0xFFFFFFFF).Dword(1);
    cases.push_back({"float list beyond the data", BinaryWriter("xof 0303bin 0064")});
    // 0x20000000 doubles would need 4 GiB, yet only one DWORD follows.
    cases.back().file.Name("Vector").Token(kOBrace).Token(kFloatList).Dword(0x20000000).Dword(1);
    cases.push_back({"name beyond the data", BinaryWriter()});
    // The name claims 0xFFFFFFF0 characters but has 4.
    cases.back().file.Token(kName).Dword(0xFFFFFFF0).Raw("Mesh", 4);
    cases.push_back({"string beyond the data", BinaryWriter()});
    // The string claims 1000 bytes but has 3.
    cases.back().file.Name("TextureFilename").Token(kOBrace).Token(kString).Dword(1000).Raw("abc", 3);
    cases.push_back({"unknown token", BinaryWriter()});
    cases.back().file.Token(0x99);
    cases.push_back({"odd trailing byte", BinaryWriter()});
    // One byte is left over after the last token, too few to form a 2-byte token.
    cases.back().file.Name("Frame").Token(kOBrace).Token(kCBrace).Raw("\x0b", 1);
    cases.push_back({"huge vertex count in a list", BinaryWriter()});
    // The vertex count is 0xFFFFFFF0, but only three floats follow.
    cases.back().file.Name("Mesh").Token(kOBrace).Integers({0xFFFFFFF0}).Floats({1, 2, 3}, false).Token(kCBrace);
    cases.push_back({"float where an integer belongs", BinaryWriter()});
    cases.back().file.Name("Header").Token(kOBrace).Floats({1, 2, 3}, false).Token(kCBrace);
    cases.push_back({"guid cut short", BinaryWriter()});
    // A GUID token followed by only 4 of its 16 bytes.
    cases.back().file.Name("Frame").Token(kGuid).Dword(1);
    cases.push_back({"template without a name", BinaryWriter()});
    cases.back().file.Token(kTemplate).Token(kOBrace).Token(kCBrace);
    cases.push_back({"list count cut short", BinaryWriter()});
    // The list's count field has only 2 of its 4 bytes.
    cases.back().file.Name("Header").Token(kOBrace).Token(kIntegerList).Raw("\x01\x00", 2);

    for (Case& c : cases)
        EXPECT_TRUE(FAILED(ReadAll(c.file.bytes))) << c.what;

    // A list may carry values across members and objects' ends only as data.
    BinaryWriter good;
    // A single integer list fills all three members of Header and must be accepted.
    good.Name("Header").Token(kOBrace).Integers({1, 0, 7}).Token(kCBrace);
    EXPECT_EQ(ReadAll(good.bytes), S_OK);
}

TEST(XFileHostile, HostileCompression)
{
    // Builds a compressed file from the header, a 4-byte total size and the given blocks written
    // raw. The totals of 2816 used below are the 16-byte header plus the cube's 2800-byte body.
    auto file = [](DWORD total, std::initializer_list<std::vector<BYTE>> blocks) {
        std::vector<BYTE> out = Bytes("xof 0303bzip0032");
        out.insert(out.end(), reinterpret_cast<const BYTE*>(&total), reinterpret_cast<const BYTE*>(&total) + 4);
        for (const std::vector<BYTE>& block : blocks)
            out.insert(out.end(), block.begin(), block.end());
        return out;
    };
    const std::vector<BYTE> cube = ReadFileBytes(kModels + "X/test_cube_compressed.x");
    // The fixture is fixed at 775 bytes, so its blocks are known to start at byte 20, after the
    // header and the size.
    ASSERT_EQ(cube.size(), 775u);
    const std::vector<BYTE> block(cube.begin() + 20, cube.end());

    // The hand-written blocks follow the layout their labels name: two bytes of unpacked size
    // (0x0AF0 = 2800), two bytes of packed size that count the "CK" signature, then the signature
    // and the deflate data.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"no size", Bytes("xof 0303bzip0032")},
        {"huge size", file(0xFFFFFFFF, {block})},
        {"size below the header", file(8, {block})},
        {"size larger than the blocks", file(2816 + 100, {block})},
        {"size smaller than a block", file(2816 - 100, {block})},
        {"no blocks", file(2816, {})},
        {"block header cut", file(2816, {{0xF0, 0x0A}})},
        {"packed size beyond the data", file(2816, {{0xF0, 0x0A, 0xFF, 0xFF, 'C', 'K', 1, 2, 3}})},
        {"packed size too small", file(2816, {{0xF0, 0x0A, 0x01, 0x00, 'C'}})},
        {"no signature", file(2816, {{0xF0, 0x0A, 0x04, 0x00, 'X', 'Y', 0x03, 0x00}})},
        {"empty blocks", file(2816, {{0x00, 0x00, 0x02, 0x00, 'C', 'K'}, {0x00, 0x00, 0x02, 0x00, 'C', 'K'}})},
        {"garbage deflate", file(2816, {{0xF0, 0x0A, 0x06, 0x00, 'C', 'K', 0xFF, 0xFF, 0xFF, 0xFF}})},
    };
    // None of the cases may succeed, including those that carry a valid block next to a wrong
    // size.
    for (const Case& c : cases)
        EXPECT_TRUE(FAILED(ReadAll(c.bytes))) << c.what;
}

} // namespace

}  // namespace xfile_hostile_test
