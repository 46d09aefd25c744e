// The .x reader on hand-made fixtures: formats no real file uses ("tzip",
// multi-block MSZIP, 64-bit floats), the text quirks, and the d3dxof
// interface contracts the loaders rely on.
#include "platform/xfile/XFileBinaryWriter.h"
#include "platform/xfile/XFileTestUtil.h"
#include "platform/xfile/xtemplates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace xfile_format_test {

namespace {

using namespace xtest;

// The id of the "Later" frame in kQuirks. The file writes it in lower case on the frame and in
// upper case in a reference, and the tests expect both to be one id.
constexpr GUID kLaterId = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

// Enumerates a memory block through the interfaces.
class MemoryFile {
public:
    // The load descriptor points into m_bytes, so this copy keeps that buffer alive as long as the
    // MemoryFile. Templates are registered before CreateEnumObject so the enumeration can use
    // them. The result is stored rather than asserted, which lets tests check failing headers.
    explicit MemoryFile(const std::vector<BYTE>& bytes, const std::string& templates = {})
        : m_bytes(bytes)
    {
        EXPECT_EQ(DirectXFileCreate(&m_file), DXFILE_OK);
        if (!templates.empty()) {
            EXPECT_EQ(m_file->RegisterTemplates(templates.data(), static_cast<DWORD>(templates.size())), DXFILE_OK);
        }
        DXFILELOADMEMORY memory = {m_bytes.data(), static_cast<DWORD>(m_bytes.size())};
        result = m_file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &enumObject);
    }
    ~MemoryFile()
    {
        // The enumerator is released before the file object that created it.
        SAFE_RELEASE(enumObject);
        SAFE_RELEASE(m_file);
    }

    // The next top-level object (the caller releases it), or null.
    IDirectXFileData* Next(HRESULT* hr = nullptr)
    {
        IDirectXFileData* data = nullptr;
        // When creation failed, enumObject is null, and Next reports E_FAIL instead of calling
        // through it.
        const HRESULT r = enumObject ? enumObject->GetNextDataObject(&data) : E_FAIL;
        if (hr)
            *hr = r;
        return data;
    }

    HRESULT result = E_FAIL;
    IDirectXFileEnumObject* enumObject = nullptr;

private:
    std::vector<BYTE> m_bytes;
    IDirectXFile* m_file = nullptr;
};

// The first call asks only for the size, which counts the terminating zero: "my-holder.1" reports
// 12. The second call fills the buffer, and substr drops the zero. An unnamed object reports 0 and
// gives an empty string.
std::string GetName(IDirectXFileObject* object)
{
    DWORD size = 0;
    EXPECT_EQ(object->GetName(nullptr, &size), DXFILE_OK);
    std::string name(size, '\0');
    if (size) {
        EXPECT_EQ(object->GetName(name.data(), &size), DXFILE_OK);
    }
    return size ? name.substr(0, size - 1) : name;
}

IDirectXFileObject* NextChild(IDirectXFileData* data)
{
    // The HRESULT is ignored; because child starts null, a failed call or the end of the children
    // returns null.
    IDirectXFileObject* child = nullptr;
    data->GetNextObject(&child);
    return child;
}

// Builds a text mesh of 3000 vertices and 1000 triangles, large enough to span several 32768-byte
// compression blocks. Each list entry ends with "," and the last one with ";" so that the list is
// closed by ";;".
std::string MakeBigText()
{
    std::string text = "xof 0303txt 0032\nFrame Big {\n Mesh {\n  3000;\n";
    char line[96];
    for (int i = 0; i < 3000; ++i) {
        // The fraction is i % 1000 padded to three digits, so i = 5 gives "5.005;5.5;-5.25;".
        std::snprintf(line, sizeof line, "  %d.%03d;%d.5;-%d.25;%s\n", i, i % 1000, i % 7, i % 13, i == 2999 ? ";" : ",");
        text += line;
    }
    text += "  1000;\n";
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(line, sizeof line, "  3;%d,%d,%d;%s\n", i, i + 1, i + 2, i == 999 ? ";" : ",");
        text += line;
    }
    text += " }\n}\n";
    return text;
}

TEST(XFileFormats, CompressedTextAcrossSeveralBlocks)
{
    const std::string text = MakeBigText();
    // More than two full blocks of text guarantees at least three compressed blocks.
    ASSERT_GT(text.size(), 2u * 32768u);
    // The 16-byte text header is dropped from the body because CompressXFile is given a header of
    // its own.
    const std::vector<BYTE> body(text.begin() + 16, text.end());
    const std::vector<BYTE> packed = CompressXFile("xof 0303tzip0032", body, 32768);

    XFileDocument plain, compressed;
    ASSERT_EQ(ReadDocument(Bytes(text), plain), S_OK);
    ASSERT_EQ(ReadDocument(packed, compressed), S_OK);
    ASSERT_EQ(plain.error, S_OK);
    ASSERT_EQ(compressed.error, S_OK);
    ASSERT_EQ(plain.objects.size(), 1u);
    // The Mesh data is a vertex count, 3000 vectors of three floats, a face count, and 1000 faces
    // of a count plus three indices: 4 + 36000 + 4 + 16000 = 52008 bytes.
    EXPECT_EQ(plain.objects[0]->children.at(0).object->data.size(), 4u + 3000u * 12u + 4u + 1000u * 16u);
    EXPECT_EQ(FlattenDocument(plain), FlattenDocument(compressed));
}

TEST(XFileFormats, CompressedBinaryInSmallBlocksUsesThePreviousOutput)
{
    const std::vector<BYTE> binary = ReadFileBytes(kModels + "X/test_cube_binary.x");
    // The fixture's size is fixed, so its 2800-byte body after the 16-byte header is known; the
    // hostile compression cases rely on the same 2816 figure.
    ASSERT_EQ(binary.size(), 2816u);
    const std::vector<BYTE> body(binary.begin() + 16, binary.end());
    XFileDocument plain, small;
    ASSERT_EQ(ReadDocument(binary, plain), S_OK);
    // Blocks of 300 bytes cut the 2800-byte body into ten blocks, so the reading crosses many
    // block boundaries.
    ASSERT_EQ(ReadDocument(CompressXFile("xof 0303bzip0032", body, 300), small), S_OK);
    EXPECT_EQ(FlattenDocument(plain), FlattenDocument(small));

    std::vector<BYTE> inflated;
    const std::vector<BYTE> packed = CompressXFile("xof 0303bzip0032", body, 300);
    // Inflating alone, past the 16-byte header, must give back the body byte for byte, which
    // checks the decompressor apart from parsing.
    ASSERT_EQ(InflateXFileBody(packed.data() + 16, packed.size() - 16, inflated), S_OK);
    EXPECT_EQ(inflated, body);
}

TEST(XFileFormats, BinaryWith64BitFloats)
{
    const GUID kPrecise = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The "0064" float size makes float lists carry 8-byte values, which matches Floats(..., true)
    // below.
    BinaryWriter file("xof 0303bin 0064");
    // template Precise { <guid> DOUBLE d; WORD w; array FLOAT grid[2][3]; }
    file.Token(kTemplate).Name("Precise").Token(kOBrace).Guid(kPrecise);
    file.Token(kDouble).Name("d").Token(kSemicolon);
    file.Token(kWord).Name("w").Token(kSemicolon);
    // An array token, then the element type, then the name, followed by its two bracketed
    // dimensions.
    file.Token(kArray).Token(kFloat).Name("grid");
    file.Token(kOBracket).Integer(2).Token(kCBracket).Token(kOBracket).Integer(3).Token(kCBracket).Token(kSemicolon);
    file.Token(kCBrace);
    // Frame F { FrameTransformMatrix { ... } Mesh { 3 vertices, 1 face } Precise { ... } }
    file.Name("Frame").Name("F").Token(kOBrace);
    file.Name("FrameTransformMatrix").Token(kOBrace)
        .Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1, 0.2, 0.3, 1}, true)
        .Token(kCBrace);
    file.Name("Mesh").Token(kOBrace)
        .Integers({3})
        .Floats({0.1, 0, 0, 1, 0, 0, 0, 1e-3, 1}, true)
        .Integers({1, 3, 0, 1, 2})
        .Token(kCBrace);
    file.Name("Precise").Token(kOBrace)
        .Floats({0.1}, true)
        .Integers({65535})
        .Floats({1, 2, 3, 4, 5, 6.5}, true)
        .Token(kCBrace);
    file.Token(kCBrace);

    XFileDocument document;
    ASSERT_EQ(ReadDocument(file.bytes, document), S_OK);
    ASSERT_EQ(document.error, S_OK);
    ASSERT_EQ(document.objects.size(), 1u);
    const XObject& frame = *document.objects[0];
    ASSERT_EQ(frame.children.size(), 3u);

    const XObject& matrix = *frame.children[0].object;
    // The file's doubles are narrowed into the template's FLOAT members, so m[12] equals 0.1f and
    // not the 0.1 that was written.
    ASSERT_EQ(matrix.data.size(), 64u); // 16 FLOATs of 4 bytes
    float m[16];
    std::memcpy(m, matrix.data.data(), sizeof m);
    EXPECT_EQ(m[12], 0.1f);
    EXPECT_EQ(m[14], 0.3f);

    const XObject& mesh = *frame.children[1].object;
    // A count of 4 bytes, 9 floats (36), a face count (4) and one face of a count plus three
    // indices (16): 60 bytes.
    ASSERT_EQ(mesh.data.size(), 4u + 36u + 4u + 16u);
    float v[9];
    std::memcpy(v, mesh.data.data() + 4, sizeof v);
    EXPECT_EQ(v[0], 0.1f);
    EXPECT_EQ(v[7], 1e-3f);

    const XObject& precise = *frame.children[2].object;
    // A DOUBLE keeps 8 bytes, the WORD 2 and the 2 x 3 FLOAT grid 24. There is no padding after
    // the WORD, so grid starts at byte 10.
    ASSERT_EQ(precise.data.size(), 8u + 2u + 24u);
    double d;
    WORD w;
    float last;
    std::memcpy(&d, precise.data.data(), 8);
    std::memcpy(&w, precise.data.data() + 8, 2);
    // The sixth grid cell lies 5 * 4 = 20 bytes into the grid, which starts at byte 10.
    std::memcpy(&last, precise.data.data() + 10 + 20, 4);
    EXPECT_EQ(d, 0.1); // a DOUBLE keeps all its bits
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(last, 6.5f);
    // The member is declared as "grid" and found as "GRID", so the lookup ignores case.
    const XMemberSpan* grid = precise.FindMember("GRID");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->offset, 10u);
    EXPECT_EQ(grid->size, 24u);
}

// Arrays read from binary lists whatever way the lists cut them: a run split
// over two lists, one list running on into the next members, an SDWORD with
// its top bit set, a FLOAT given as an integer, elements of a template made of
// mixed scalars.
TEST(XFileFormats, BinaryListsCutAnyWayGiveTheSameData)
{
    // The two template ids differ only in Data4.
    const GUID kPairId = {0x1234, 1, 2, {1, 1, 1, 1, 1, 1, 1, 1}};
    const GUID kMixId = {0x1234, 1, 2, {2, 2, 2, 2, 2, 2, 2, 2}};
    BinaryWriter file;
    // template Pair { DWORD a; FLOAT b; }
    file.Token(kTemplate).Name("Pair").Token(kOBrace).Guid(kPairId);
    file.Token(kDword).Name("a").Token(kSemicolon);
    file.Token(kFloat).Name("b").Token(kSemicolon).Token(kCBrace);
    // template Mix { DWORD n; array Vector v[n]; array SDWORD s[2]; array Pair p[n]; DWORD tail; }
    file.Token(kTemplate).Name("Mix").Token(kOBrace).Guid(kMixId);
    file.Token(kDword).Name("n").Token(kSemicolon);
    file.Token(kArray).Name("Vector").Name("v").Token(kOBracket).Name("n").Token(kCBracket).Token(kSemicolon);
    // Code 47 is written as a raw number because BinaryToken has no entry for SDWORD.
    file.Token(kArray).Token(47).Name("s").Token(kOBracket).Integer(2).Token(kCBracket).Token(kSemicolon);
    file.Token(kArray).Name("Pair").Name("p").Token(kOBracket).Name("n").Token(kCBracket).Token(kSemicolon);
    file.Token(kDword).Name("tail").Token(kSemicolon).Token(kCBrace);

    file.Name("Mix").Token(kOBrace);
    file.Integers({3});
    // The nine floats of v[3] arrive as a 4-value list, a semicolon and a 5-value list, so one
    // array run is split over two lists.
    file.Floats({1, 2, 3, 4}, false).Token(kSemicolon).Floats({5, 6, 7, 8, 9}, false);
    // As an SDWORD, 0xFFFFFFFF reads as -1.
    file.Integers({0xFFFFFFFFu, 7, 1});         // s[0], s[1] and p[0].a
    // These values are p[0].b = 0.5, p[1].a = 2 and p[1].b = 1.5, split over three lists of
    // different types.
    file.Floats({0.5}, false).Integers({2}).Floats({1.5}, false);
    file.Integers({3, 4, 99});                  // p[2].a, p[2].b as an integer, tail
    file.Token(kCBrace);

    XFileDocument document;
    ASSERT_EQ(ReadDocument(file.bytes, document), S_OK);
    ASSERT_EQ(document.error, S_OK);
    ASSERT_EQ(document.objects.size(), 1u);

    std::vector<BYTE> expected;
    // Appends a value's raw bytes, so the expected block is built with the layout the reader
    // should produce.
    const auto put = [&](const auto value) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&value);
        expected.insert(expected.end(), p, p + sizeof value);
    };
    put(DWORD{3});
    for (int i = 1; i <= 9; ++i)
        put(static_cast<float>(i));
    put(INT{-1});
    put(INT{7});
    put(DWORD{1});
    put(0.5f);
    put(DWORD{2});
    put(1.5f);
    put(DWORD{3});
    // The integer 4 that was given for p[2].b must be stored as the float 4.0f.
    put(4.0f);
    put(DWORD{99});
    EXPECT_EQ(document.objects[0]->data, expected);
    const XMemberSpan* pairs = document.objects[0]->FindMember("p");
    ASSERT_NE(pairs, nullptr);
    // p comes after n (4 bytes), v (36) and s (8), so its offset is 48. Three Pairs of DWORD plus
    // FLOAT take 3 * 8 = 24 bytes.
    EXPECT_EQ(pairs->offset, 48u);
    EXPECT_EQ(pairs->size, 24u);

    // A list shorter than the array it starts, and no more values: a fault.
    BinaryWriter cut;
    // Three vertices need 9 floats, but only 5 come before the brace, and nothing follows to fill
    // the rest.
    cut.Name("Mesh").Token(kOBrace).Integers({3}).Floats({1, 2, 3, 4, 5}, false).Token(kCBrace);
    XFileDocument broken;
    EXPECT_TRUE(FAILED(ReadDocument(cut.bytes, broken)));
}

// The data of a file's objects as one IDirectXFile enumerates them: its size
// and where the block lies (shared when the file's document is kept).
struct EnumeratedData {
    DWORD size = 0;
    // Kept only to compare addresses between enumerations; the block is not read through it after
    // the release.
    const void* block = nullptr;
    // The data is copied out before the object is released, so the content can still be checked
    // afterwards.
    std::string bytes;
};

// Reads only the first top-level object, through a fresh IDirectXFile each time. If creation or
// enumeration fails, the EXPECTs report it and the result keeps size 0 and empty bytes.
EnumeratedData EnumerateFirst(const std::string& path, const std::string& templates = {})
{
    EnumeratedData out;
    IDirectXFile* file = nullptr;
    EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK);
    if (!templates.empty()) {
        EXPECT_EQ(file->RegisterTemplates(templates.data(), static_cast<DWORD>(templates.size())), DXFILE_OK);
    }
    IDirectXFileEnumObject* objects = nullptr;
    EXPECT_EQ(file->CreateEnumObject(path.c_str(), DXFILELOAD_FROMFILE, &objects), DXFILE_OK);
    IDirectXFileData* data = nullptr;
    if (objects && SUCCEEDED(objects->GetNextDataObject(&data))) {
        void* block = nullptr;
        // A null member name asks for the whole data block of the object.
        EXPECT_EQ(data->GetData(nullptr, &out.size, &block), DXFILE_OK);
        out.block = block;
        out.bytes.assign(static_cast<const char*>(block), out.size);
        data->Release();
    }
    SAFE_RELEASE(objects);
    SAFE_RELEASE(file);
    return out;
}

// A file read again, unchanged and against the same templates, is not parsed
// again: both enumerations hand out the same data block. A changed file or
// other templates give their own data.
TEST(XFileFormats, FilesReadAgainShareTheirDocument)
{
    const std::string path = test_files::WriteFixture("kept.x", "xof 0303txt 0032\nPair { 1; 2; }\n");
    // Both template blocks give Pair the same id but different member types: DWORDs make 8 bytes
    // of data and WORDs make 4.
    const std::string dwords = "xof 0303txt 0032\ntemplate Pair { <10000000-0000-0000-0000-000000000001> DWORD a; DWORD b; }\n";
    const std::string words = "xof 0303txt 0032\ntemplate Pair { <10000000-0000-0000-0000-000000000001> WORD a; WORD b; }\n";

    const EnumeratedData first = EnumerateFirst(path, dwords);
    const EnumeratedData again = EnumerateFirst(path, dwords);
    EXPECT_EQ(first.size, 8u);
    // The same pointer shows that the second read reused the first read's data and did not parse
    // the file again.
    EXPECT_EQ(again.block, first.block);
    EXPECT_EQ(again.bytes, first.bytes);

    const EnumeratedData narrow = EnumerateFirst(path, words);
    EXPECT_EQ(narrow.size, 4u);
    // With WORD members, 1 and 2 take two little-endian bytes each.
    EXPECT_EQ(narrow.bytes, std::string("\1\0\2\0", 4));

    // The new text has exactly the old length, so the reread has to notice the change by something
    // other than the file's size.
    test_files::WriteFixture("kept.x", "xof 0303txt 0032\nPair { 3; 4; }\n");   // same size
    const EnumeratedData changed = EnumerateFirst(path, dwords);
    ASSERT_EQ(changed.size, 8u);
    EXPECT_EQ(changed.bytes, std::string("\3\0\0\0\4\0\0\0", 8));
}

// One text file that covers comments of both kinds, template and type names in either case,
// escapes inside strings, ";" and "," used as separators, a skipped unknown object with nested
// braces, and references by name, by id and to nothing.
const char kQuirks[] = R"(xof 0303txt 0032
# hash comment
// slash comment
template Pair {
 <11111111-2222-3333-4444-555555555555>
 STRING key;   // trailing comment
 STRING value;
}
template grid {
 <11111111-2222-3333-4444-555555555556>
 DWORD rows;
 dword cols;
 Array float cells[rows][cols];
}
template Holder {
 <11111111-2222-3333-4444-555555555557>
 DWORD n;
 array Pair pairs[n];
 [...]
}

Holder my-holder.1 {
  3;
  "a;b", "c}d";,
  "quote \" and back \\ slash", "";,
  "C:\\data\\tex.tga";"single \ backslash";;
  GRID {2 , 3 ;  1 ,2, 3; 4;5;
    6.5;; }
  UnknownThing { { nested } "string with } brace" 1; 2; }
  { Later }
  { <AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE> }
  { nobody }
}
Frame Later <aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee> {
}
)";

TEST(XFileFormats, TextQuirks)
{
    XFileDocument document;
    ASSERT_EQ(ReadDocument(Bytes(kQuirks), document), S_OK);
    ASSERT_EQ(document.error, S_OK);
    ASSERT_EQ(document.objects.size(), 2u);
    const XObject& holder = *document.objects[0];
    EXPECT_EQ(holder.name, "my-holder.1");
    // n takes 4 bytes, and each of the six strings (three Pairs of two) is held as a char pointer.
    EXPECT_EQ(holder.data.size(), 4u + 6u * sizeof(char*));

    std::vector<Value> values;
    XDataReader reader(holder.data.data(), holder.data.size());
    ASSERT_TRUE(Flatten(document.templates, *holder.type, reader, values));
    // "\\" collapses to one backslash and "\"" to a quote, while a backslash followed by anything
    // else is kept as it is. The third pair is separated by ";" instead of ",".
    EXPECT_EQ(values, (std::vector<Value>{3LL, "a;b", "c}d", "quote \" and back \\ slash", "", "C:\\data\\tex.tga",
                                          "single \\ backslash"}));

    // The grid child (template name in another case), the unknown object
    // skipped, three references.
    ASSERT_EQ(holder.children.size(), 4u);
    const XObject& grid = *holder.children[0].object;
    // The object was written as GRID, but its type keeps the name the template declared.
    EXPECT_EQ(grid.type->name, "grid");
    values.clear();
    XDataReader gridReader(grid.data.data(), grid.data.size());
    ASSERT_TRUE(Flatten(document.templates, *grid.type, gridReader, values));
    // rows = 2 and cols = 3, so six cells follow, with spaces, "," and ";" all used as separators;
    // the integer cells come back as doubles.
    EXPECT_EQ(values, (std::vector<Value>{2LL, 3LL, 1.0, 2.0, 3.0, 4.0, 5.0, 6.5}));

    const XObject* later = document.objects[1].get();
    EXPECT_EQ(later->id, kLaterId);
    EXPECT_EQ(holder.children[1].target, later); // by name, declared later
    EXPECT_EQ(holder.children[2].target, later); // by id
    EXPECT_EQ(holder.children[3].target, nullptr);
}

TEST(XFileFormats, InterfaceContracts)
{
    MemoryFile file(Bytes(kQuirks));
    ASSERT_EQ(file.result, DXFILE_OK);
    IDirectXFileData* holder = file.Next();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(GetName(holder), "my-holder.1");
    // Maps an interface back to the document's object; null maps to null.
    const XObject* object = XObjectFromData(holder);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->name, "my-holder.1");
    EXPECT_EQ(XObjectFromData(nullptr), nullptr);

    // Names: size with the zero; too small a buffer fails.
    DWORD size = 0;
    ASSERT_EQ(holder->GetName(nullptr, &size), DXFILE_OK);
    // Eleven characters plus the terminating zero.
    EXPECT_EQ(size, 12u);
    char small[4];
    size = sizeof small;
    // A buffer smaller than the 12 bytes needed is refused outright, not filled with a truncated
    // name.
    EXPECT_EQ(holder->GetName(small, &size), DXFILEERR_BADVALUE);
    EXPECT_EQ(holder->GetName(nullptr, nullptr), DXFILEERR_BADVALUE);

    // Members by name, the whole block, an unknown member.
    void* data = nullptr;
    void* member = nullptr;
    DWORD whole = 0, part = 0;
    ASSERT_EQ(holder->GetData(nullptr, &whole, &data), DXFILE_OK);
    ASSERT_EQ(holder->GetData("pairs", &part, &member), DXFILE_OK);
    // pairs follows the 4-byte n and runs to the end of the block, so its pointer is 4 bytes in
    // and its size is the whole size minus 4.
    EXPECT_EQ(static_cast<BYTE*>(member) - static_cast<BYTE*>(data), 4);
    EXPECT_EQ(part, whole - 4);
    EXPECT_EQ(holder->GetData("nothing", &part, &member), DXFILEERR_BADDATAREFERENCE);

    // Children: the grid (unnamed: size 0), then references.
    IDirectXFileObject* child = NextChild(holder);
    ASSERT_NE(child, nullptr);
    // The size starts as 99 to prove that the call writes 0 for an unnamed child, rather than
    // leaving the value alone.
    size = 99;
    EXPECT_EQ(child->GetName(nullptr, &size), DXFILE_OK);
    EXPECT_EQ(size, 0u);
    IDirectXFileObject* asObject = nullptr;
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileObject, reinterpret_cast<void**>(&asObject)), S_OK);
    asObject->Release();
    child->Release();

    // The references come in the order they were written; the one by id has no name, so its name
    // is "".
    for (const char* expected : {"Later", "", "nobody"}) {
        child = NextChild(holder);
        ASSERT_NE(child, nullptr);
        IDirectXFileDataReference* reference = nullptr;
        ASSERT_EQ(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference)), S_OK);
        EXPECT_EQ(GetName(reference), expected);
        IDirectXFileData* target = nullptr;
        const HRESULT hr = reference->Resolve(&target);
        // "nobody" matches no object, so resolving fails and leaves the target null.
        if (std::string(expected) == "nobody") {
            EXPECT_EQ(hr, DXFILEERR_BADDATAREFERENCE);
            EXPECT_EQ(target, nullptr);
        } else {
            ASSERT_EQ(hr, DXFILE_OK);
            const GUID* type = nullptr;
            ASSERT_EQ(target->GetType(&type), DXFILE_OK);
            // Both the reference by name and the reference by id reach the Frame "Later", which is
            // declared after the Holder.
            EXPECT_EQ(*type, TID_D3DRMFrame);
            GUID id;
            ASSERT_EQ(target->GetId(&id), DXFILE_OK);
            EXPECT_EQ(id, kLaterId);
            target->Release();
        }
        reference->Release();
        child->Release();
    }
    IDirectXFileObject* none = nullptr;
    EXPECT_EQ(holder->GetNextObject(&none), DXFILEERR_NOMOREOBJECTS);
    EXPECT_EQ(none, nullptr);

    // Lookups among the top-level objects.
    IDirectXFileData* found = nullptr;
    // The lookups do not move the enumeration: the Next below still returns the second top-level
    // object.
    ASSERT_EQ(file.enumObject->GetDataObjectByName("Later", &found), DXFILE_OK);
    found->Release();
    ASSERT_EQ(file.enumObject->GetDataObjectById(kLaterId, &found), DXFILE_OK);
    found->Release();
    EXPECT_EQ(file.enumObject->GetDataObjectByName("nobody", &found), DXFILEERR_NOTFOUND);

    IDirectXFileData* later = file.Next();
    ASSERT_NE(later, nullptr);
    later->Release();
    HRESULT hr = S_OK;
    EXPECT_EQ(file.Next(&hr), nullptr);
    EXPECT_EQ(hr, DXFILEERR_NOMOREOBJECTS);

    // A data object outlives the enumerator and the file object.
    SAFE_RELEASE(file.enumObject);
    ASSERT_EQ(holder->GetData(nullptr, &whole, &data), DXFILE_OK);
    const char* key = nullptr;
    // The first string member is a char pointer stored right after the 4-byte n, so its bytes are
    // copied into a pointer variable.
    std::memcpy(&key, static_cast<BYTE*>(data) + 4, sizeof key);
    EXPECT_STREQ(key, "a;b");
    holder->Release();
}

TEST(XFileFormats, RegisteredTemplates)
{
    // Custom is not a built-in template; Frame "after" gives the enumeration something to return
    // when Custom is skipped.
    const std::string data = "xof 0303txt 0032\nCustom named { 7; \"x\"; }\nFrame after { }\n";
    // The registration block also holds an object; only its templates are expected to take effect,
    // and the data file is enumerated separately.
    const std::string block = "xof 0303txt 0032\ntemplate Custom { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD n; STRING s; }\n"
                              "Frame ignored { }\n";

    // Unknown until registered: skipped.
    {
        MemoryFile file(Bytes(data));
        ASSERT_EQ(file.result, DXFILE_OK);
        IDirectXFileData* first = file.Next();
        ASSERT_NE(first, nullptr);
        // Without the template, the Custom object is skipped, and the first object is the frame.
        EXPECT_EQ(GetName(first), "after");
        first->Release();
    }
    {
        MemoryFile file(Bytes(data), block);
        ASSERT_EQ(file.result, DXFILE_OK);
        IDirectXFileData* first = file.Next();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetName(first), "named");
        DWORD size = 0;
        void* value = nullptr;
        ASSERT_EQ(first->GetData("n", &size, &value), DXFILE_OK);
        ASSERT_EQ(size, 4u);
        EXPECT_EQ(*static_cast<DWORD*>(value), 7u);
        first->Release();
    }

    // A binary block; a bad block changes nothing.
    BinaryWriter binary;
    // The binary template uses TID_D3DRMVector as its id, so objects of it report that GUID as
    // their type.
    binary.Token(kTemplate).Name("Custom").Token(kOBrace).Guid(TID_D3DRMVector);
    binary.Token(kDword).Name("n").Token(kSemicolon).Token(kLpstr).Name("s").Token(kSemicolon).Token(kCBrace);
    IDirectXFile* file = nullptr;
    ASSERT_EQ(DirectXFileCreate(&file), DXFILE_OK);
    const std::string bad = "xof 0303txt 0032\ntemplate Broken { <01234567-89AB-CDEF-0123-456789ABCDEF> array DWORD x[n]; }";
    // The array is sized by n, which is not a member of Broken, so registration fails with a parse
    // error.
    EXPECT_EQ(file->RegisterTemplates(bad.data(), static_cast<DWORD>(bad.size())), DXFILEERR_PARSEERROR);
    EXPECT_EQ(file->RegisterTemplates(nullptr, 10), DXFILEERR_BADVALUE);
    // The binary block registers after the two failures, so neither failure stops later
    // registrations.
    ASSERT_EQ(file->RegisterTemplates(binary.bytes.data(), static_cast<DWORD>(binary.bytes.size())), DXFILE_OK);
    std::vector<BYTE> bytes = Bytes(data);
    DXFILELOADMEMORY memory = {bytes.data(), static_cast<DWORD>(bytes.size())};
    IDirectXFileEnumObject* enumObject = nullptr;
    ASSERT_EQ(file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &enumObject), DXFILE_OK);
    IDirectXFileData* first = nullptr;
    ASSERT_EQ(enumObject->GetNextDataObject(&first), DXFILE_OK);
    const GUID* type = nullptr;
    ASSERT_EQ(first->GetType(&type), DXFILE_OK);
    EXPECT_EQ(*type, TID_D3DRMVector);
    first->Release();
    enumObject->Release();
    file->Release();
}

TEST(XFileFormats, HeadersAndLateFaults)
{
    struct Case {
        std::string text;
        HRESULT create;
    } cases[] = {
        {"xof 0303txt 0032", DXFILE_OK},
        {"xof 0302txt 0064\n", DXFILE_OK},
        {"xof 0301txt 0032\n", DXFILEERR_BADFILEVERSION},
        {"xof 0303abc 0032\n", DXFILEERR_BADFILETYPE},
        {"xof 0303txt 0016\n", DXFILEERR_BADFILEFLOATSIZE},
        {"xof 0303txt 003", DXFILEERR_BADFILETYPE},
        {"XOF 0303txt 0032\n", DXFILEERR_BADFILETYPE},
        {"", DXFILEERR_BADFILETYPE},
        // A fault before the first object fails the enumeration.
        {"xof 0303txt 0032\ntemplate X { <1234> }", DXFILEERR_PARSEERROR},
        {"xof 0303txt 0032\nFrame A { 1.0 }", DXFILEERR_PARSEERROR},
    };
    for (const Case& c : cases) {
        MemoryFile file(Bytes(c.text));
        EXPECT_EQ(file.result, c.create) << c.text;
        // An enumerator exists exactly when creation succeeded.
        EXPECT_EQ(file.enumObject != nullptr, SUCCEEDED(c.create)) << c.text;
        if (file.enumObject) {
            HRESULT hr = S_OK;
            EXPECT_EQ(file.Next(&hr), nullptr);
            // A header alone holds no objects.
            EXPECT_EQ(hr, DXFILEERR_NOMOREOBJECTS);
        }
    }

    // A fault after good objects: they come first, then the fault.
    MemoryFile file(Bytes("xof 0303txt 0032\nFrame A { Frame A1 { } }\nFrame B { 1.0 }\nFrame C { }\n"));
    ASSERT_EQ(file.result, DXFILE_OK);
    IDirectXFileData* a = file.Next();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetName(a), "A");
    a->Release();
    HRESULT hr = S_OK;
    EXPECT_EQ(file.Next(&hr), nullptr);
    // The parse fault arrives in place of a second object.
    EXPECT_EQ(hr, DXFILEERR_PARSEERROR);
}

} // namespace

}  // namespace xfile_format_test
