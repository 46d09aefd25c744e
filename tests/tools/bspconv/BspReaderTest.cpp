// The map reader on its own: shader names, hostile maps, lump order, files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "BspTestSupport.h"
#include "support/TestFiles.h"

namespace bsp_reader_test {

using namespace bsptest;

namespace {

// A 5 x 3 maze walled all round, with P, one open cell and T in its middle row; every test in this
// file opens or spoils the map built from it, and that map has two models, the world and T's.
const char* const kSmallMaze =
    "#####\n"
    "#P.T#\n"
    "#####\n";

// The small map is built once and cached; callers that patch bytes copy it first, so the cached
// map stays intact for the next case.
const Bytes& SmallMap()
{
    static const Bytes bytes = MapOf(kSmallMaze);
    return bytes;
}

// Each shader field is copied into a zeroed buffer of the map's fixed field size, so the converter
// reads a field as it lies in a map record rather than a C string.
TEST(BspReader, ShaderNamesBecomeTextureNames)
{
    const struct {
        const char* shader;
        const char* texture;
    } cases[] = {
        {"textures/common/caulk", "caulk"},
        {"textures/sky/space", "notex"},
        {"textures/base/wall", "textures\\base\\wall.dds"},
        {"noshader", "noshader"},
        {"abcdefgh/common/x", "x"},                         // only the position counts
        {"textures/common/deep/er", "deep\\er"},            // a deeper path keeps its backslashes
        {"textures/rock1_2", "textures\\rock1_2"},          // no folder after the ninth character
        {"textures\\base\\wall", "textures\\base\\wall.dds"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char field[kBspShaderNameSize] = {};
        std::memcpy(field, c.shader, std::strlen(c.shader));
        EXPECT_EQ(CBspConverter::ShaderTextureName(field), c.texture) << c.shader;
    }
    // A field filled to its last byte has no terminator: read as 64 characters,
    // and ".dds" goes on without cutting anything.
    char full[kBspShaderNameSize];
    // Fills all 64 bytes with 'a' and puts the path over the first 14, leaving no NUL anywhere in
    // the field.
    std::memset(full, 'a', sizeof(full));
    std::memcpy(full, "textures/base/", 14);
    const std::string name = CBspConverter::ShaderTextureName(full);
    // 64 characters read plus the 4 of ".dds" gives 68; the last 8 characters start at position
    // 60.
    EXPECT_EQ(name.size(), 68u);
    EXPECT_EQ(name.substr(0, 15), "textures\\base\\a");
    EXPECT_EQ(name.substr(60), "aaaa.dds");
}

TEST(BspReader, UnterminatedShaderNameInAMapIsReadAsSixtyFourCharacters)
{
    Bytes bytes = SmallMap();
    // Overwrites shader 0's whole name field with 'w', so the stored name has no terminator inside
    // the record.
    std::memset(bytes.data() + FieldAt(bytes, kLumpShaders, 0, 0), 'w', kBspShaderNameSize);
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "small")) << map.LastError();
    EXPECT_EQ(map.ShaderNames()[0], std::string(64, 'w'));
}

// A named corruption that is applied to a fresh copy of the small map, paired with a fragment that
// the refusal message must contain.
struct Hostile {
    const char* what;
    std::function<void(Bytes&)> spoil;
    const char* message;  // part of LastError()
};

// The lump directory starts at byte 8 with 8 bytes per lump, offset then length, so lump n's
// offset is at 8 + 8n and its length at 12 + 8n.
void SetField(Bytes& b, int lump, int record, int field, std::int32_t v) { PutI32(b, FieldAt(b, lump, record, field), v); }
void SetLength(Bytes& b, int lump, std::int32_t v) { PutI32(b, 12 + 8 * lump, v); }
void SetOffset(Bytes& b, int lump, std::int32_t v) { PutI32(b, 8 + 8 * lump, v); }
// Whole records only; a partial last record is dropped by the integer division.
int Count(const Bytes& b, int lump) { return LumpLength(b, lump) / kBspRecordSize[lump]; }

TEST(BspReader, HostileMapsAreRefusedWithAClearMessage)
{
    // Several cases pair a huge first index with a small count so that first + count overflows 32
    // bits; each one must still be refused as out of range, not wrap round to a valid index.
    const Hostile cases[] = {
        {"bad magic", [](Bytes& b) { b[0] = 'V'; }, "not an IBSP version 46"},
        {"version 47", [](Bytes& b) { PutI32(b, 4, 47); }, "version 47"},
        {"header cut short", [](Bytes& b) { b.resize(100); }, "too short"},
        {"lump past the end", [](Bytes& b) { SetOffset(b, kLumpPlanes, static_cast<std::int32_t>(b.size())); },
         "past the end"},
        {"length past the end", [](Bytes& b) { SetLength(b, kLumpLightmaps, INT_MAX); }, "past the end"},
        {"unread lump past the end", [](Bytes& b) { SetLength(b, kLumpVisibility, 1 << 30); }, "past the end"},
        {"negative length", [](Bytes& b) { SetLength(b, kLumpNodes, -36); }, "negative"},
        {"negative offset", [](Bytes& b) { SetOffset(b, kLumpEntities, -4); }, "negative"},
        {"partial record", [](Bytes& b) { SetLength(b, kLumpPlanes, LumpLength(b, kLumpPlanes) - 1); },
         "not a whole number"},
        {"partial surface", [](Bytes& b) { SetLength(b, kLumpSurfaces, 100); }, "not a whole number"},
        {"over capacity",
         [](Bytes& b) {
             // Grows the file only when needed, so that 1025 shader records of 72 bytes placed
             // just after the header end inside the file and only the count limit is broken.
             b.resize(std::max<std::size_t>(b.size(), kBspHeaderSize + 0x401 * 72));
             SetOffset(b, kLumpShaders, kBspHeaderSize);
             SetLength(b, kLumpShaders, 0x401 * 72);
         },
         "more than 1024"},
        {"no models", [](Bytes& b) { SetLength(b, kLumpModels, 0); }, "no models"},
        {"no nodes", [](Bytes& b) { SetLength(b, kLumpNodes, 0); }, "no BSP nodes"},
        {"node plane", [](Bytes& b) { SetField(b, kLumpNodes, 0, 0, Count(b, kLumpPlanes)); }, "node 0: plane"},
        {"node loops to itself", [](Bytes& b) { SetField(b, kLumpNodes, 1, 4, 1); }, "node 1: child node 1"},
        {"node points back", [](Bytes& b) { SetField(b, kLumpNodes, 2, 8, 0); }, "node 2: child node 0"},
        {"child leaf", [](Bytes& b) { SetField(b, kLumpNodes, 0, 8, -(Count(b, kLumpLeaves) + 1)); }, "child leaf"},
        {"most negative child", [](Bytes& b) { SetField(b, kLumpNodes, 0, 8, INT_MIN); }, "child leaf"},
        {"leaf faces", [](Bytes& b) { SetField(b, kLumpLeaves, 0, 36, Count(b, kLumpLeafFaces) + 1); }, "leaf face range"},
        {"leaf face overflow", [](Bytes& b) { SetField(b, kLumpLeaves, 0, 32, INT_MAX); SetField(b, kLumpLeaves, 0, 36, 1); },
         "leaf face range"},
        {"leaf brushes", [](Bytes& b) { SetField(b, kLumpLeaves, 1, 40, -1); }, "leaf brush range"},
        {"leaf face entry", [](Bytes& b) { SetField(b, kLumpLeafFaces, 0, 0, Count(b, kLumpSurfaces)); }, "surface"},
        {"leaf brush entry", [](Bytes& b) { SetField(b, kLumpLeafBrushes, 0, 0, -1); }, "leaf brush 0: brush -1"},
        {"model surfaces", [](Bytes& b) { SetField(b, kLumpModels, 1, 28, Count(b, kLumpSurfaces)); }, "model 1: surface"},
        {"model brushes", [](Bytes& b) { SetField(b, kLumpModels, 0, 32, INT_MAX); SetField(b, kLumpModels, 0, 36, 2); },
         "model 0: brush"},
        {"brush sides", [](Bytes& b) { SetField(b, kLumpBrushes, 0, 0, Count(b, kLumpBrushSides) - 5); }, "side range"},
        {"brush shader", [](Bytes& b) { SetField(b, kLumpBrushes, 0, 8, Count(b, kLumpShaders)); }, "brush 0: shader"},
        {"side plane", [](Bytes& b) { SetField(b, kLumpBrushSides, 3, 0, Count(b, kLumpPlanes)); }, "brush side 3: plane"},
        {"side shader below -1", [](Bytes& b) { SetField(b, kLumpBrushSides, 0, 4, -2); }, "brush side 0: shader -2"},
        {"surface shader", [](Bytes& b) { SetField(b, kLumpSurfaces, 0, 0, -1); }, "surface 0: shader -1"},
        {"surface vertices", [](Bytes& b) { SetField(b, kLumpSurfaces, 0, 12, Count(b, kLumpDrawVertices) - 3); },
         "vertex range"},
        {"surface indices", [](Bytes& b) { SetField(b, kLumpSurfaces, 1, 24, -6); }, "index range"},
        {"mesh index", [](Bytes& b) { SetField(b, kLumpDrawIndexes, 4, 0, 4); }, "mesh index 4 outside its 4"},
        {"negative mesh index", [](Bytes& b) { SetField(b, kLumpDrawIndexes, 0, 0, -1); }, "mesh index -1"},
        {"shader name with a space", [](Bytes& b) { b[FieldAt(b, kLumpShaders, 1, 3)] = ' '; }, "white space"},
    };
    // Each case spoils its own copy, so one corruption never leaks into the next.
    for (const Hostile& c : cases) {
        Bytes bytes = SmallMap();
        c.spoil(bytes);
        CBspConverter map(nullptr);
        EXPECT_FALSE(map.OpenBspMemory(bytes.data(), bytes.size(), "spoilt")) << c.what;
        EXPECT_NE(map.LastError().find(c.message), std::string::npos) << c.what << ": " << map.LastError();
        EXPECT_FALSE(map.IsOpen()) << c.what;
        // A refused open must leave no partly read tables behind, and later lump reads must fail
        // too.
        EXPECT_TRUE(map.Nodes().empty() && map.Shaders().empty() && map.EntityText().empty()) << c.what;
        EXPECT_FALSE(map.ReadLump(kLumpPlanes, nullptr, 16, 0)) << c.what;
    }
}

TEST(BspReader, ARefusedOpenLeavesTheConverterFreeForTheNextMap)
{
    // The spoilt maps are built before the table because its entries hold references to them.
    Bytes shortHeader = SmallMap();
    shortHeader.resize(100);
    Bytes badVersion = SmallMap();
    PutI32(badVersion, 4, 47);
    Bytes badLump = SmallMap();
    SetLength(badLump, kLumpNodes, -36);
    // 256 characters is one more than the longest name accepted.
    const std::string longName(256, 'n');
    const struct {
        const char* what;
        const Bytes& bytes;
        std::string name;
        const char* message;
    } cases[] = {
        {"name of 256 characters", SmallMap(), longName, "longer than 255"},
        {"header cut short", shortHeader, "spoilt", "too short"},
        {"version 47", badVersion, "spoilt", "version 47"},
        {"bad lump", badLump, "spoilt", "negative"},
    };
    for (const auto& c : cases) {
        CBspConverter map(nullptr);
        EXPECT_FALSE(map.OpenBspMemory(c.bytes.data(), c.bytes.size(), c.name.c_str())) << c.what;
        EXPECT_NE(map.LastError().find(c.message), std::string::npos) << c.what << ": " << map.LastError();
        EXPECT_TRUE(map.MapName().empty()) << c.what;
        // The same converter that refused a map must open a good one afterwards, taking the new
        // name and reading both models.
        ASSERT_TRUE(map.OpenBspMemory(SmallMap().data(), SmallMap().size(), "small")) << c.what << ": " << map.LastError();
        EXPECT_EQ(map.MapName(), "small") << c.what;
        EXPECT_EQ(map.Models().size(), 2u) << c.what;
    }
}

TEST(BspReader, EntityTextEndsAtItsTerminatorOrBeforeTheLastByte)
{
    const struct {
        std::string lump;
        std::string text;
    } cases[] = {
        {std::string(), ""},                                  // empty lump: empty text
        {std::string("{}\0", 3), "{}"},                       // the usual terminator
        {std::string("{}}"), "{}"},                           // no terminator: the last byte gives way to one
        {std::string("{\"a\"}\0{\"b\"}\0", 12), "{\"a\"}"},   // the text ends at the first NUL
    };
    for (const auto& c : cases) {
        // A new entity lump appended at the end of the file.
        Bytes bytes = SmallMap();
        // The new entity lump goes at the end of the file and the directory entry is pointed at
        // it; the old entity bytes stay in place, unreferenced.
        const auto offset = static_cast<std::int32_t>(bytes.size());
        bytes.insert(bytes.end(), c.lump.begin(), c.lump.end());
        SetOffset(bytes, kLumpEntities, offset);
        SetLength(bytes, kLumpEntities, static_cast<std::int32_t>(c.lump.size()));
        CBspConverter map(nullptr);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "text")) << map.LastError();
        EXPECT_EQ(map.EntityText(), c.text);
    }
}

TEST(BspReader, LumpsAreFoundWhereverTheyLie)
{
    // The same map with its lumps stored in reverse order.
    const Bytes& forward = SmallMap();
    // Only the header is copied; each lump is then appended from the last to the first and its
    // directory offset rewritten.
    Bytes reversed(forward.begin(), forward.begin() + kBspHeaderSize);
    for (int lump = kBspLumpCount - 1; lump >= 0; --lump) {
        // Keeps each lump 4-byte aligned; the filler value is never read.
        while (reversed.size() % 4)
            reversed.push_back(0xCD);
        // Only the offset changes; the length copied with the header still matches the appended
        // bytes.
        SetOffset(reversed, lump, static_cast<std::int32_t>(reversed.size()));
        const auto begin = forward.begin() + static_cast<std::ptrdiff_t>(LumpOffset(forward, lump));
        reversed.insert(reversed.end(), begin, begin + LumpLength(forward, lump));
    }
    CBspConverter a(nullptr), b(nullptr);
    ASSERT_TRUE(a.OpenBspMemory(forward.data(), forward.size(), "a")) << a.LastError();
    ASSERT_TRUE(b.OpenBspMemory(reversed.data(), reversed.size(), "b")) << b.LastError();
    EXPECT_EQ(a.EntityText(), b.EntityText());
    EXPECT_EQ(a.ShaderNames(), b.ShaderNames());
    ASSERT_EQ(a.Surfaces().size(), b.Surfaces().size());
    // Surfaces and lightmaps must be byte-identical, whatever order their lumps lie in.
    EXPECT_EQ(std::memcmp(a.Surfaces().data(), b.Surfaces().data(), a.Surfaces().size() * sizeof(BspSurface)), 0);
    ASSERT_EQ(a.Lightmaps().size(), b.Lightmaps().size());
    EXPECT_EQ(std::memcmp(a.Lightmaps().data(), b.Lightmaps().data(), a.Lightmaps().size() * sizeof(BspLightmap)), 0);
    EXPECT_EQ(a.DrawIndexes(), b.DrawIndexes());
}

TEST(BspReader, OpensMapsFromTheMapsFolder)
{
    // The process id in the name keeps test processes running at the same time from writing over
    // each other's map.
    const std::string name = "maze_" + std::to_string(::getpid());
    // MapsFolder also sets the maps folder variable the first time it is called, before the
    // converter opens the map by name.
    test_files::WriteFileBytes(MapsFolder() / (name + ".bsp"), SmallMap());

    // Given a name, the constructor opens that map at once.
    CBspConverter map(name.c_str());
    ASSERT_TRUE(map.IsOpen()) << map.LastError();
    EXPECT_EQ(map.MapName(), name);
    EXPECT_EQ(map.Models().size(), 2u);
    EXPECT_FALSE(map.OpenBsp(name.c_str()));  // one map per converter
    EXPECT_NE(map.LastError().find("already open"), std::string::npos);

    CBspConverter none(nullptr);
    EXPECT_FALSE(none.IsOpen());
    // With no name, nothing is opened and each later open by name goes through the same checks.
    EXPECT_FALSE(none.OpenBsp(nullptr));
    EXPECT_FALSE(none.OpenBsp(("missing_" + name).c_str()));
    EXPECT_NE(none.LastError().find("cannot open"), std::string::npos);
    // 300 characters, over the 255 limit for names.
    EXPECT_FALSE(none.OpenBsp(std::string(300, 'n').c_str()));
    EXPECT_NE(none.LastError().find("longer than 255"), std::string::npos);
    // Removes the map file so the folder holds no leftovers for later runs.
    std::filesystem::remove(MapsFolder() / (name + ".bsp"));
}

} // namespace

}  // namespace bsp_reader_test
