// Conversion: lightmap images, brush flags, the level mesh, limits, what is
// written, and a maze map that converts into a level the game loads and a
// character walks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "BspTestSupport.h"
#include "actors/CharacterTestSupport.h"
#include "core/SurfaceFlags.h"
#include "support/RecordingDeviceFixture.h"
#include "support/ScratchFolder.h"
#include "world/BrushEntity.h"
#include "world/Level.h"

namespace bsp_convert_test {

using namespace bsptest;

namespace {

// The map is built once from kSmallMaze; tests that spoil bytes copy it first, so the shared copy
// stays intact.
const Bytes& MazeMap()
{
    static const Bytes bytes = MapOf(kSmallMaze);
    return bytes;
}

// Both steps are non-fatal EXPECTs, so a failed open or build answers whatever text was built,
// possibly empty, and the caller's later checks report the damage.
std::string LevelText(const Bytes& bytes, CBspConverter& map)
{
    EXPECT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "maze")) << map.LastError();
    std::string text;
    EXPECT_TRUE(map.BuildLevelText(text)) << map.LastError();
    return text;
}

// On a missing name this records a failure and answers 0, so the calling test goes on with shader
// 0 instead of stopping.
int ShaderNamed(const CBspConverter& map, const std::string& name)
{
    for (std::size_t i = 0; i < map.Shaders().size(); ++i)
        if (map.Shaders()[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << "no shader " << name;
    return 0;
}

TEST(BspConvert, BrightenTexel)
{
    // Each row is an input RGB followed by the expected RGB. {100, 50, 0} becomes 2.5 times as
    // bright; where 2.5 times would pass 255, as for {200, 100, 50}, the expected {255, 127, 63}
    // keeps the channels' ratios instead.
    const std::uint8_t cases[][6] = {
        {100, 50, 0, 250, 125, 0},      {102, 0, 0, 255, 0, 0},       {51, 51, 51, 127, 127, 127},
        {200, 100, 50, 255, 127, 63},   {110, 220, 55, 127, 255, 63}, {255, 255, 255, 255, 255, 255},
        {0, 0, 0, 0, 0, 0},             {104, 52, 26, 254, 127, 63},  {107, 0, 0, 254, 0, 0},
        {130, 0, 0, 254, 0, 0},         {103, 0, 0, 255, 0, 0},       {0, 105, 0, 0, 255, 0},
        {0, 0, 120, 0, 0, 255},
    };
    for (const auto& c : cases) {
        std::uint8_t texel[3] = {c[0], c[1], c[2]};
        CBspConverter::BrightenTexel(texel);
        // The input triple is printed with each mismatch, so the failing row can be found.
        EXPECT_EQ(texel[0], c[3]) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
        EXPECT_EQ(texel[1], c[4]) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
        EXPECT_EQ(texel[2], c[5]) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    }
}

TEST(BspConvert, LightmapImageHeaderAndRowOrder)
{
    auto lightmap = std::make_unique<BspLightmap>();
    std::memset(lightmap.get(), 0, sizeof(BspLightmap));
    const std::uint8_t top[3] = {10, 20, 30}, bottom[3] = {40, 0, 2}, last[3] = {1, 2, 3};
    std::memcpy(lightmap->texels[0][0], top, 3);
    std::memcpy(lightmap->texels[127][0], bottom, 3);
    std::memcpy(lightmap->texels[0][127], last, 3);
    Bytes tga;
    CBspConverter::LightmapTga(*lightmap, tga);
    // 18 header bytes plus 128 * 128 texels of 3 bytes gives 18 + 49152 = 49170.
    ASSERT_EQ(tga.size(), 49170u);
    // The expected header has image type 2 at byte 2, width and height 128 at bytes 12 and 14, 24
    // bits at byte 16, and a zero descriptor, so the rows are stored bottom-up.
    const Bytes header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 128, 0, 24, 0};
    EXPECT_EQ(Bytes(tga.begin(), tga.begin() + 18), header);
    // Row 127 first, B G R, brightened 2.5 times.
    EXPECT_EQ(tga[18], 5);
    EXPECT_EQ(tga[19], 0);
    EXPECT_EQ(tga[20], 100);
    // texels[0] is the last row in the file. {10, 20, 30} becomes {25, 50, 75} and is stored as
    // 75, 50, 25.
    const std::size_t row0 = 18 + 127 * 128 * 3;
    EXPECT_EQ(tga[row0], 75);
    EXPECT_EQ(tga[row0 + 1], 50);
    EXPECT_EQ(tga[row0 + 2], 25);
    // texels[0][127] = {1, 2, 3} scales to 2.5, 5 and 7.5. Truncated and stored blue first, that
    // is 7, 5, 2.
    EXPECT_EQ(tga[tga.size() - 3], 7);  // the last texel of row 0
    EXPECT_EQ(tga[tga.size() - 1], 2);
}

TEST(BspConvert, BrushFlagsFromSideShaders)
{
    // This converter is opened only to look up shader indices by name; nothing is converted with
    // it.
    CBspConverter names(nullptr);
    ASSERT_TRUE(names.OpenBspMemory(MazeMap().data(), MazeMap().size(), "names"));
    // Shaders 0 and 1 are taken as the maze's wall and floor textures.
    const int wall = 0, floor = 1;
    const auto common = [&](const char* n) { return ShaderNamed(names, std::string("textures/common/") + n); };
    const int glisse = common("glisse"), caulk = common("caulk"), monster = common("monster"),
              danger = common("danger"), trans = common("coll_trans"), noshader = common("noshader"),
              nodraw = common("nodrawnonsolid");
    const struct {
        const char* what;
        std::vector<int> sides;  // shader of each of the six sides (the last repeats)
        DWORD brush;
        std::vector<DWORD> sideFlags;  // empty: every side gets the brush's flags
    } cases[] = {
        {"slippery beats caulk", {glisse, caulk}, 0x200, {}},
        {"textured sides", {wall, floor}, 0x800, {1, 2, 2, 2, 2, 2}},
        {"monster side", {monster, wall}, 0x800, {0x80800, 1, 1, 1, 1, 1}},
        {"caulk loses collision", {caulk, wall}, 0, {}},
        {"nodrawnonsolid too", {wall, nodraw}, 0, {}},
        {"danger", {danger, wall}, 0x40000, {}},
        {"see-through", {trans, wall}, 0x400, {}},
        {"noshader only", {noshader}, 0, {0, 0, 0, 0, 0, 0}},
        {"no shader (-1)", {-1, wall}, 0x800, {0, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Bytes bytes = MazeMap();
        // Field 0 of a brush is its first side, and field 4 is its side count, which must be 6 for
        // the six rewrites below.
        const std::int32_t first = GetI32(bytes, FieldAt(bytes, kLumpBrushes, 0, 0));
        ASSERT_EQ(GetI32(bytes, FieldAt(bytes, kLumpBrushes, 0, 4)), 6);
        // Sides past the end of c.sides repeat its last entry: {glisse, caulk} gives glisse
        // followed by five caulk sides.
        for (int s = 0; s < 6; ++s)
            PutI32(bytes, FieldAt(bytes, kLumpBrushSides, first + s, 4),
                   c.sides[std::min<std::size_t>(static_cast<std::size_t>(s), c.sides.size() - 1)]);
        CBspConverter map(nullptr);
        LevelText(bytes, map);
        ASSERT_FALSE(map.ConvertedBrushes().empty()) << c.what;
        const CBrush& brush = map.ConvertedBrushes()[0];
        // The brush's flags come from the shaders of all its sides. For example, a glisse side
        // outweighs caulk (0x200), and a caulk or nodrawnonsolid side clears them to 0.
        EXPECT_EQ(brush.flags, c.brush) << c.what;
        ASSERT_EQ(brush.planeCount, 6) << c.what;
        // With sideFlags empty, every plane must carry the brush's flags. Otherwise each side has
        // its own, such as 0x80800 for the monster side against 1 for the walls.
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(brush.planeFlags[s], c.sideFlags.empty() ? c.brush : c.sideFlags[static_cast<std::size_t>(s)])
                << c.what << " side " << s;
    }
}

TEST(BspConvert, MeshVerticesTrianglesAndTextures)
{
    Bytes bytes = MazeMap();
    // Vertex 0 gets a known colour; surface 1 gets 7 indices (its own six and
    // the next surface's first), so it still makes 2 triangles.
    std::memcpy(bytes.data() + FieldAt(bytes, kLumpDrawVertices, 0, 40), "\xC8\x64\x14\xFF", 4);
    // Field 24 of a surface is its index count. Seven indices hold only two whole triangles, so
    // the face count stays at 2 per surface.
    PutI32(bytes, FieldAt(bytes, kLumpSurfaces, 1, 24), 7);
    CBspConverter map(nullptr);
    const std::string text = LevelText(bytes, map);
    const LevelMesh mesh = ReadLevelMesh(text);

    EXPECT_EQ(mesh.format, 850u);
    ASSERT_EQ(mesh.vertexCount, map.DrawVertices().size());
    ASSERT_EQ(mesh.subsetCount, map.Surfaces().size());
    EXPECT_EQ(mesh.faceCount, 2 * map.Surfaces().size());
    EXPECT_EQ(mesh.textureCount, map.Shaders().size() + map.Lightmaps().size());
    EXPECT_EQ(mesh.vertices[0].colour, 0xFFFFC828u);  // (200, 100, 20, 255) -> (255, 200, 40), alpha kept
    const BspDrawVertex& d = map.DrawVertices()[0];
    // The map's y and z swap places: (x, y, z) becomes (x, z, y).
    EXPECT_EQ(mesh.vertices[0].position, D3DXVECTOR3(d.position[0], d.position[2], d.position[1]));
    EXPECT_EQ(mesh.vertices[0].uv1, D3DXVECTOR2(d.lightmapCoord[0], d.lightmapCoord[1]));

    for (std::size_t s = 0; s < map.Surfaces().size(); ++s) {
        const BspSurface& surface = map.Surfaces()[s];
        const CMeshSubset& subset = *mesh.subsets[s];
        SCOPED_TRACE(s);
        // Subsets follow surface order, each surface giving two faces, so subset s starts at face
        // 2 * s.
        EXPECT_EQ(subset.attributeId, s);
        EXPECT_EQ(subset.faceStart, 2 * s);
        EXPECT_EQ(subset.faceCount, 2u);
        EXPECT_EQ(subset.vertexStart, static_cast<DWORD>(surface.firstVertex));
        EXPECT_EQ(subset.vertexCount, 4u);  // the vertices the triangles use
        ASSERT_EQ(subset.textureCount, 2);
        const std::string& name = map.TextureNames()[static_cast<std::size_t>(surface.shader)];
        // Texture id 0 means no texture. A "notex" shader gets 0, and any other gets shader + 1.
        // Lightmaps are numbered after all the shaders, as lightmap + 1 + the shader count, and a
        // notex subset gets no lightmap either.
        const DWORD first = name == "notex" ? 0 : static_cast<DWORD>(surface.shader + 1);
        EXPECT_EQ(subset.textureIds[0], first);
        EXPECT_EQ(subset.textureIds[1],
                  first ? static_cast<DWORD>(surface.lightmap + 1) + static_cast<DWORD>(map.Shaders().size()) : 0u);
        const CTriangle& t = mesh.triangles[2 * s];
        EXPECT_EQ(t.index[0], surface.firstVertex + map.DrawIndexes()[static_cast<std::size_t>(surface.firstIndex)]);
    }

    // The list: shaders (flag names drawn as nothing), then the lightmaps.
    const std::string list = map.TextureListText("levels\\");
    std::istringstream in(list);
    std::size_t count = 0;
    in >> count;
    EXPECT_EQ(count, map.Shaders().size() + map.Lightmaps().size());
    std::vector<std::string> lines;
    for (std::string line; in >> line;)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), count);
    EXPECT_EQ(lines[0], "textures\\maze\\wall.dds");
    // Flag shaders such as caulk appear as "notex", so the list keeps one line per shader.
    EXPECT_EQ(lines[static_cast<std::size_t>(ShaderNamed(map, "textures/common/caulk"))], "notex");
    EXPECT_EQ(lines.back(), "levels\\maze\\lightmap0.tga");
}

TEST(BspConvert, CoordinatesThatAreNotFiniteAreWrittenAsZeroWithAWarning)
{
    Bytes bytes = MazeMap();
    // Field 12 of a draw vertex is the texture u, and fields 20 and 24 are the lightmap u and v.
    PutI32(bytes, FieldAt(bytes, kLumpDrawVertices, 0, 12), 0x7F800000);  // texture u: +inf
    PutI32(bytes, FieldAt(bytes, kLumpDrawVertices, 2, 20), 0x7FC00000);  // lightmap u: NaN
    PutI32(bytes, FieldAt(bytes, kLumpDrawVertices, 2, 24), 0xFFC00000);  // lightmap v: -NaN
    CBspConverter map(nullptr);
    const LevelMesh mesh = ReadLevelMesh(LevelText(bytes, map));
    ASSERT_EQ(mesh.vertices.size(), map.DrawVertices().size());
    const BspDrawVertex& d = map.DrawVertices()[0];
    EXPECT_EQ(mesh.vertices[0].uv0, D3DXVECTOR2(0.0f, d.texCoord[1]));
    EXPECT_EQ(mesh.vertices[0].uv1, D3DXVECTOR2(d.lightmapCoord[0], d.lightmapCoord[1]));
    // Both of vertex 2's lightmap coordinates are zeroed, yet only one warning is expected, since
    // a warning is given per kind of coordinate, not per value.
    EXPECT_EQ(mesh.vertices[2].uv1, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(mesh.vertices[2].uv0, D3DXVECTOR2(map.DrawVertices()[2].texCoord[0], map.DrawVertices()[2].texCoord[1]));
    EXPECT_EQ(mesh.vertices[2].position, D3DXVECTOR3(map.DrawVertices()[2].position[0],
                                                     map.DrawVertices()[2].position[2],
                                                     map.DrawVertices()[2].position[1]));
    // The untouched coordinates and the position pass through unchanged; only the non-finite kind
    // is replaced.
    const std::vector<std::string> expected = {"draw vertex 0: texture coordinate not finite, written as 0",
                                               "draw vertex 2: lightmap coordinate not finite, written as 0"};
    EXPECT_EQ(map.Warnings(), expected);
}

TEST(BspConvert, SubsetAsLargeAsTheLevelIsWrittenAtTheLevelsMaxCorner)
{
    Bytes bytes = MazeMap();
    CBspConverter probe(nullptr);
    ASSERT_TRUE(probe.OpenBspMemory(bytes.data(), bytes.size(), "maze"));
    // The seeds lie beyond any real coordinate, so the first vertex replaces them.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const BspDrawVertex& v : probe.DrawVertices())
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.position[k]);
            hi[k] = std::max(hi[k], v.position[k]);
        }
    // Surface 0 (a sky, say) reaches both corners of the level.
    const std::int32_t first = probe.Surfaces()[0].firstVertex;
    // Surface 0's first two vertices are moved onto the level's minimum and maximum corners.
    std::memcpy(bytes.data() + FieldAt(bytes, kLumpDrawVertices, first, 0), lo, sizeof lo);
    std::memcpy(bytes.data() + FieldAt(bytes, kLumpDrawVertices, first + 1, 0), hi, sizeof hi);
    CBspConverter map(nullptr);
    const LevelMesh mesh = ReadLevelMesh(LevelText(bytes, map));
    const D3DXVECTOR3 levelMin(lo[0], lo[2], lo[1]), levelMax(hi[0], hi[2], hi[1]);
    EXPECT_EQ(mesh.levelMin, levelMin);
    EXPECT_EQ(mesh.levelMax, levelMax);
    ASSERT_GE(mesh.subsets.size(), 2u);
    // A subset spanning the whole level is given a zero-size box at levelMax instead of the
    // whole-level box.
    EXPECT_EQ(mesh.subsets[0]->box.min, levelMax);
    EXPECT_EQ(mesh.subsets[0]->box.max, levelMax);
    // Every other subset keeps its own box.
    for (std::size_t s = 1; s < mesh.subsets.size(); ++s) {
        const CBoundingBox& box = mesh.subsets[s]->box;
        // Each other subset keeps a real box: neither the whole level nor a single point.
        EXPECT_FALSE(box.min == levelMin && box.max == levelMax) << s;
        EXPECT_NE(box.min, box.max) << s;
    }
}

TEST(BspConvert, DirectTextIsTheSharedWritersText)
{
    CBspConverter direct(nullptr), streams(nullptr);
    const std::string text = LevelText(MazeMap(), direct);
    ASSERT_TRUE(streams.OpenBspMemory(MazeMap().data(), MazeMap().size(), "maze"));
    std::string expected;
    // The second argument selects the other way of building the text, and both must give identical
    // bytes.
    ASSERT_TRUE(streams.BuildLevelText(expected, true)) << streams.LastError();
    EXPECT_EQ(text, expected);
}

TEST(BspConvert, SurfacesThatDrawNothingAreRenumberedAway)
{
    Bytes bytes = MazeMap();
    // Surface 0 becomes a patch and surface 2 keeps only two indices, so neither draws a triangle.
    PutI32(bytes, FieldAt(bytes, kLumpSurfaces, 0, 8), kSurfacePatch);
    PutI32(bytes, FieldAt(bytes, kLumpSurfaces, 2, 24), 2);  // two indices: no triangle
    CBspConverter map(nullptr);
    const LevelMesh mesh = ReadLevelMesh(LevelText(bytes, map));
    ASSERT_EQ(mesh.subsetCount, map.Surfaces().size() - 2);
    const std::vector<int>& subsetOf = map.SubsetOfSurface();
    // subsetOf maps each surface to its subset, or to -1 when it is dropped. Surfaces 1 and 3
    // therefore close up into subsets 0 and 1.
    EXPECT_EQ(subsetOf[0], -1);
    EXPECT_EQ(subsetOf[1], 0);
    EXPECT_EQ(subsetOf[2], -1);
    EXPECT_EQ(subsetOf[3], 1);
    // Each subset is drawn from its own surface's vertices.
    for (std::size_t s = 0; s < map.Surfaces().size(); ++s) {
        if (subsetOf[s] < 0)
            continue;
        EXPECT_EQ(mesh.subsets[static_cast<std::size_t>(subsetOf[s])]->vertexStart,
                  static_cast<DWORD>(map.Surfaces()[s].firstVertex))
            << s;
    }
}

// Vertices appended at the end of the vertex lump, none drawn.
Bytes WithVertices(int count)
{
    Bytes bytes = MazeMap();
    // The vertex lump is copied and zero-filled up to `count` vertices, or cut down when `count`
    // is smaller.
    const std::int32_t old = LumpLength(bytes, kLumpDrawVertices);
    const std::size_t from = LumpOffset(bytes, kLumpDrawVertices);
    Bytes lump(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from) + old);
    lump.resize(static_cast<std::size_t>(count) * sizeof(BspDrawVertex), 0);
    // The directory entry of a lump holds its offset at 8 + 8 * lump and its length at 12 + 8 *
    // lump. The offset is set to the file's size before the append, so it points at the copy added
    // at the end. The old lump bytes stay in place but are no longer referenced.
    PutI32(bytes, 8 + 8 * kLumpDrawVertices, static_cast<std::int32_t>(bytes.size()));
    PutI32(bytes, 12 + 8 * kLumpDrawVertices, static_cast<std::int32_t>(lump.size()));
    bytes.insert(bytes.end(), lump.begin(), lump.end());
    return bytes;
}

TEST(BspConvert, LevelMeshHoldsAtMost65535Vertices)
{
    testsupport::ScratchFolder scratch("bspconv-limit");
    const std::string folder = scratch.Path().string() + "/";
    {
        // 65535 vertices still convert. One more must fail with a message naming the count, and no
        // folder may be created for that level.
        const Bytes bytes = WithVertices(65535);
        CBspConverter map(nullptr);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "fits")) << map.LastError();
        EXPECT_TRUE(map.Convert(folder.c_str(), (folder + "fits/fits.s3d").c_str())) << map.LastError();
    }
    const Bytes bytes = WithVertices(65536);
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "big")) << map.LastError();
    EXPECT_FALSE(map.Convert(folder.c_str(), (folder + "big/big.s3d").c_str()));
    EXPECT_NE(map.LastError().find("65536 draw vertices"), std::string::npos) << map.LastError();
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "big"));
}

TEST(BspConvert, MapsThatMakeNoLevelWriteNothing)
{
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
        const char* message;
    } cases[] = {
        {"plane without a normal",
         [](Bytes& b) {
             // Field 0 of node 0 is its plane; zeroing the plane's three normal floats leaves it
             // without a normal.
             const std::int32_t plane = GetI32(b, FieldAt(b, kLumpNodes, 0, 0));
             for (int k = 0; k < 3; ++k)
                 PutI32(b, FieldAt(b, kLumpPlanes, plane, 4 * k), 0);
         },
         "has no usable normal"},
        {"NaN plane",
         [](Bytes& b) {
             const std::int32_t side = GetI32(b, FieldAt(b, kLumpBrushes, 1, 0));
             // The side's plane gets a NaN at byte 12 of the plane record.
             PutI32(b, FieldAt(b, kLumpPlanes, GetI32(b, FieldAt(b, kLumpBrushSides, side, 0)), 12), 0x7FC00000);
         },
         "brush 0: plane"},
        {"normal too long for floats",
         [](Bytes& b) {
             const std::int32_t side = GetI32(b, FieldAt(b, kLumpBrushes, 0, 0));
             // The bits 0x60000000 make a float of 2^65, whose square passes the float range.
             PutI32(b, FieldAt(b, kLumpPlanes, GetI32(b, FieldAt(b, kLumpBrushSides, side + 1, 0)), 4), 0x60000000);
         },
         "has no usable normal"},
        {"node with two parents", [](Bytes& b) { PutI32(b, FieldAt(b, kLumpNodes, 0, 8), GetI32(b, FieldAt(b, kLumpNodes, 0, 4))); },
         "two parents"},
        {"brush of 256 sides",
         [](Bytes& b) {
             PutI32(b, FieldAt(b, kLumpBrushes, 0, 0), 0);
             // Brush 0 now claims 256 sides starting from side 0.
             PutI32(b, FieldAt(b, kLumpBrushes, 0, 4), 256);
         },
         "256 sides"},
        {"drawn position not finite", [](Bytes& b) { PutI32(b, FieldAt(b, kLumpDrawVertices, 0, 4), 0x7F800000); },
         "draw vertex 0 holds a position or normal"},
        {"drawn normal not finite", [](Bytes& b) { PutI32(b, FieldAt(b, kLumpDrawVertices, 1, 32), 0x7FC00000); },
         "draw vertex 1 holds a position or normal"},
        {"nothing to draw",
         [](Bytes& b) {
             // A surface record is 104 bytes; every surface is made a flare, so none can be drawn.
             for (int s = 0; s < LumpLength(b, kLumpSurfaces) / 104; ++s)
                 PutI32(b, FieldAt(b, kLumpSurfaces, s, 8), kSurfaceFlare);
         },
         "no drawable surface"},
    };
    testsupport::ScratchFolder scratch("bspconv-hostile");
    const std::string folder = scratch.Path().string() + "/";
    for (const auto& c : cases) {
        Bytes bytes = MazeMap();
        c.spoil(bytes);
        CBspConverter map(nullptr);
        // Each spoilt map still opens, so the failure comes from Convert itself.
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "spoilt")) << c.what << ": " << map.LastError();
        EXPECT_FALSE(map.Convert(folder.c_str(), (folder + "spoilt/spoilt.s3d").c_str())) << c.what;
        EXPECT_NE(map.LastError().find(c.message), std::string::npos) << c.what << ": " << map.LastError();
        // No files at all may appear, not even a partly written level.
        EXPECT_EQ(FilesIn(scratch.Path()), 0u) << c.what;
    }
    // A map name that would lead out of the levels folder.
    CBspConverter map(nullptr);
    // The map name becomes a folder and file name, so "../up" must be refused.
    ASSERT_TRUE(map.OpenBspMemory(MazeMap().data(), MazeMap().size(), "../up"));
    EXPECT_FALSE(map.Convert(folder.c_str(), (folder + "up.s3d").c_str()));
    EXPECT_NE(map.LastError().find("not a plain file name"), std::string::npos);
    // A levels folder with a blank would split the list's lightmap lines.
    CBspConverter spaced(nullptr);
    ASSERT_TRUE(spaced.OpenBspMemory(MazeMap().data(), MazeMap().size(), "maze"));
    const std::string blank = folder + "two words/";
    EXPECT_FALSE(spaced.Convert(blank.c_str(), (blank + "maze/maze.s3d").c_str()));
    EXPECT_NE(spaced.LastError().find("cannot stand in the texture list"), std::string::npos) << spaced.LastError();
    EXPECT_EQ(FilesIn(scratch.Path()), 0u);
}

TEST(BspConvert, FailsWhenTheLevelCannotBeWritten)
{
    testsupport::ScratchFolder scratch("bspconv-unwritable");
    // A plain file stands where the levels folder should go, so nothing can be created under it.
    test_files::WriteFileBytes(scratch.Path() / "file", Bytes{1});
    const std::string blocked = scratch.Path().string() + "/file/";
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(MazeMap().data(), MazeMap().size(), "maze"));
    EXPECT_FALSE(map.Convert(blocked.c_str(), (blocked + "maze/maze.s3d").c_str()));
    EXPECT_NE(map.LastError().find("cannot"), std::string::npos) << map.LastError();
    // Only the blocking file may be left; the failed conversion adds nothing.
    EXPECT_EQ(FilesIn(scratch.Path()), 1u);
}

// CLevel::Load below needs the recording device that the fixture installs as g_pd3dDevice.
class BspConvertLevel : public RecordingDeviceFixture {};

TEST_F(BspConvertLevel, MazeConvertsLoadsAndIsWalkable)
{
    // Through the game world's hook: the map from the maps folder.
    const std::string name = "walk_" + std::to_string(::getpid());
    test_files::WriteFileBytes(MapsFolder() / (name + ".bsp"), MazeMap());
    testsupport::ScratchFolder scratch("bspconv-level");
    const std::string levels = scratch.Path().string() + "/";
    const std::string path = levels + name + "/" + name + ".s3d";
    ASSERT_TRUE(ImportLevel(levels.c_str(), name.c_str(), path.c_str()));
    // A name with no .bsp in the maps folder must fail.
    EXPECT_FALSE(ImportLevel(levels.c_str(), ("missing_" + name).c_str(), path.c_str()));
    // The map is removed once both imports have run, so the maps folder is not left holding it.
    std::filesystem::remove(MapsFolder() / (name + ".bsp"));
    EXPECT_EQ(FilesIn(scratch.Path()), 3u);  // level, list, one lightmap
    // One lightmap of the same 49170 bytes as the TGA built above.
    EXPECT_EQ(test_files::ReadFileBytes(scratch.Path() / name / "lightmap0.tga").size(), 49170u);

    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(MazeMap().data(), MazeMap().size(), name.c_str()));
    CLevel level;
    ASSERT_TRUE(level.Load(path.c_str(), 0));
    EXPECT_EQ(level.GetSubsetCount(), map.Surfaces().size());
    EXPECT_EQ(level.m_nodeCount, static_cast<int>(map.Nodes().size()));
    EXPECT_EQ(level.m_leafCount, static_cast<int>(map.Leaves().size()));
    EXPECT_EQ(level.m_brushCount, static_cast<int>(map.Brushes().size()));
    ASSERT_EQ(level.m_playerStartCount, 1);
    // Positions are in the game's axes, with the map's y and z swapped.
    EXPECT_EQ(level.m_playerStarts[0].position, D3DXVECTOR3(64, 0, 192));
    EXPECT_FLOAT_EQ(level.m_playerStarts[0].yaw, 0);
    ASSERT_EQ(level.m_monsterStartCount, 1);
    EXPECT_EQ(level.m_monsterStarts[0].kind, 0);
    EXPECT_EQ(level.m_monsterStarts[0].position, D3DXVECTOR3(192, 0, 64));
    ASSERT_EQ(level.m_items.size(), 9u);
    std::vector<DWORD> types;
    for (const CItem* item : level.m_items)
        types.push_back(item->GetType());
    EXPECT_EQ(std::count(types.begin(), types.end(), kItemPellet), 7);
    EXPECT_EQ(std::count(types.begin(), types.end(), kItemExit), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), kItemApple), 1);
    ASSERT_EQ(level.m_waypointCount, 1);
    EXPECT_EQ(level.m_pWaypoints[0].position, D3DXVECTOR3(64, 0, 192));  // the seed on the start
    ASSERT_EQ(level.m_entityCount, 1);
    EXPECT_EQ(level.m_ppEntities[0]->m_type, kEntityTrapdoor);
    // The trapdoor is drawn from model 1's surfaces, starting at that model's first surface.
    EXPECT_EQ(level.m_ppEntities[0]->m_firstFace, map.Models()[1].firstSurface);
    // Leaves draw the subsets of their own surfaces.
    for (int i = 0; i < level.m_leafCount; ++i) {
        const BspLeaf& leaf = map.Leaves()[static_cast<std::size_t>(i)];
        ASSERT_EQ(level.m_pLeaves[i].faceCount, leaf.leafFaceCount) << i;
        for (int k = 0; k < leaf.leafFaceCount; ++k)
            EXPECT_EQ(level.m_pLeaves[i].faces[k], map.LeafFaces()[static_cast<std::size_t>(leaf.firstLeafFace + k)]);
    }

    // A character walks from the start along the top corridor to its end wall,
    // and north into the outer wall.
    const struct {
        D3DXVECTOR3 dir;
        float x, z;
    } walks[] = {
        {D3DXVECTOR3(1, 0, 0), 320 + 32 - 16 - 0.62f, 192},
        {D3DXVECTOR3(0, 0, 1), 64, 192 + 32 - 16 - 0.62f},
    };
    for (const auto& w : walks) {
        // The walker starts at height 32, the floor height the walk must keep.
        character_test::Walker walker(&level, D3DXVECTOR3(64, 32, 192));
        for (int i = 0; i < 120; ++i) {
            // Each step first lets the character fall for 1/64 s and then moves it.
            walker.c.UpdateFall(1.0f / 64, 1.0f);
            walker.c.MoveTowardsDirection(w.dir, 4.0f);
        }
        EXPECT_NEAR(walker.c.m_position.x, w.x, 0.05f);
        EXPECT_NEAR(walker.c.m_position.z, w.z, 0.05f);
        EXPECT_NEAR(walker.c.m_position.y, 32.0f, 0.5f);  // on the floor
        // The first contact must be the wall's collision surface.
        EXPECT_EQ(walker.c.m_contacts[0], kSurfaceCollision);
    }
}

} // namespace

namespace {

// torvik-bspconv: its exit code and what it prints.
int RunProgram(const std::string& arguments, std::string& output)
{
    testsupport::ScratchFolder log("bspconv-log");
    // Both output streams go into one file in a scratch folder, which is removed when the function
    // returns.
    const std::string command = std::string(TORVIK_BSPCONV_PROGRAM) + " " + arguments + " >'" + log.File("out") +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log.File("out"));
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A process ended by a signal answers -1, so it cannot pass for any exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BspConvertProgram, ConvertsChecksAndFailsClearly)
{
    testsupport::ScratchFolder scratch("bspconv-program");
    test_files::WriteFileBytes(scratch.Path() / "maps" / "maze.bsp", MazeMap());
    // Paths are single-quoted for the shell in case they contain spaces.
    const std::string maps = "--maps '" + (scratch.Path() / "maps").string() + "'";
    const std::string levels = "'" + (scratch.Path() / "levels").string() + "'";
    std::string output;
    EXPECT_EQ(RunProgram("maze " + levels + " " + maps, output), 0) << output;
    // 64 faces of the maze and 5 of the pit under its trapdoor (floor and four sides).
    EXPECT_NE(output.find("read back: 69 subsets"), std::string::npos) << output;
    EXPECT_NE(output.find("1 brush entities, 1 player starts, 1 monsters, 9 items"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "levels" / "maze" / "maze.s3d.tex"));

    // The program's exit codes: 1 for a map that cannot be read or a level that cannot be written,
    // and 2 for missing arguments, where it prints its usage.
    EXPECT_EQ(RunProgram("missing " + levels + " " + maps, output), 1);
    EXPECT_NE(output.find("cannot read the map"), std::string::npos) << output;
    test_files::WriteFileBytes(scratch.Path() / "file", Bytes{1});
    EXPECT_EQ(RunProgram("maze '" + (scratch.Path() / "file").string() + "' " + maps, output), 1);
    EXPECT_NE(output.find("cannot write the level"), std::string::npos) << output;
    EXPECT_EQ(RunProgram("", output), 2);
    EXPECT_NE(output.find("usage"), std::string::npos);
}

} // namespace

}  // namespace bsp_convert_test
