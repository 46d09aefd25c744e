// Real maps made by others: OpenArena's, from Debian's openarena-081-maps and
// openarena-085-data (maps inside .pk3 zip archives), read by the map reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core/MemoryTextStream.h"
#include "world/LevelFile.h"

#include "BspTestSupport.h"
#include "support/RecordingDeviceFixture.h"
#include "support/ScratchFolder.h"
#include "world/Level.h"

namespace open_arena_maps_test {

using namespace bsptest;

namespace {

// The counts one map must yield after reading, together with the type of its first surface; the
// archive names the .pk3 inside the game's data folder.
struct RealMap {
    const char* archive;
    const char* name;
    std::size_t surfaces;
    std::size_t lightmaps;
    std::size_t models;
    std::size_t brushes;
    int firstSurfaceType;
};

// Each map is unzipped from its archive into a scratch folder, then read from memory. Its lump
// counts must match the table, and its geometry must fit inside the world model.
TEST(OpenArenaMaps, ReaderAcceptsThemWhole)
{
    const RealMap maps[] = {
        {"pak1-maps.pk3", "oa_bases5", 843, 8, 17, 310, kSurfacePolygon},        // polygons only
        {"pak1-maps.pk3", "oa_ctf2", 1366, 0, 14, 233, kSurfacePatch},           // no lightmaps, patches and flares
        {"pak1-maps.pk3", "am_galmevish", 309, 8, 8, 171, kSurfacePolygon},      // triangle meshes too
        {"pak6-patch085.pk3", "ps37ctf2", 436, 10, 1, 316, kSurfacePatch},       // the 0.8.5 update
    };
    testsupport::ScratchFolder scratch("openarena-maps");
    for (const RealMap& m : maps) {
        SCOPED_TRACE(m.name);
        const std::string archive = std::string("/usr/share/games/openarena/baseoa/") + m.archive;
        const std::string item = std::string("maps/") + m.name + ".bsp";
        // Single quotes keep the archive, item and folder paths as single shell words; std::system
        // returns 0 only when unzip exits with success.
        const std::string command = "unzip -o -qq '" + archive + "' '" + item + "' -d '" + scratch.Path().string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "cannot extract " << item << " from " << archive;
        const Bytes bytes = testsupport::ReadFileBytes(scratch.Path() / item);

        CBspConverter map(nullptr);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), m.name)) << map.LastError();
        EXPECT_EQ(map.Surfaces().size(), m.surfaces);
        EXPECT_EQ(map.Lightmaps().size(), m.lightmaps);
        EXPECT_EQ(map.Models().size(), m.models);
        EXPECT_EQ(map.Brushes().size(), m.brushes);
        EXPECT_EQ(map.Surfaces()[0].type, m.firstSurfaceType);
        EXPECT_EQ(map.ShaderNames().size(), map.Shaders().size());
        EXPECT_EQ(map.EntityText().substr(0, 1), "{");
        // The entity text starts at an opening brace and is one byte shorter than the entity
        // lump's recorded length.
        EXPECT_EQ(map.EntityText().size() + 1, static_cast<std::size_t>(map.Lump(kLumpEntities).length));

        // Every draw vertex reached by a leaf's surfaces lies inside the world model's box.
        const BspModel& world = map.Models()[0];
        // Leaf faces hold surface indexes; each vertex those surfaces reach must lie within the
        // world box, with a one-unit tolerance on every axis.
        for (const std::int32_t s : map.LeafFaces()) {
            const BspSurface& surface = map.Surfaces()[static_cast<std::size_t>(s)];
            for (int k = 0; k < surface.vertexCount; ++k) {
                const BspDrawVertex& v = map.DrawVertices()[static_cast<std::size_t>(surface.firstVertex + k)];
                for (int a = 0; a < 3; ++a) {
                    ASSERT_GE(v.position[a], world.mins[a] - 1) << "surface " << s;
                    ASSERT_LE(v.position[a], world.maxs[a] + 1) << "surface " << s;
                }
            }
        }
    }
}

// ShaderNames runs parallel to Shaders, index for index, so pairing them by position gives the
// texture name chosen for each shader.
TEST(OpenArenaMaps, ShaderNamesMapAsTheConverterNeeds)
{
    testsupport::ScratchFolder scratch("openarena-shaders");
    const std::string command = "unzip -o -qq /usr/share/games/openarena/baseoa/pak1-maps.pk3 maps/oa_bases5.bsp -d '" +
                                scratch.Path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes bytes = testsupport::ReadFileBytes(scratch.Path() / "maps/oa_bases5.bsp");
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "oa_bases5")) << map.LastError();
    std::map<std::string, std::string> names;
    for (std::size_t i = 0; i < map.Shaders().size(); ++i)
        names[map.Shaders()[i].name] = map.ShaderNames()[i];
    EXPECT_EQ(names["textures/rock1_2"], "textures\\rock1_2");  // no folder after "textures/"
    for (const auto& [shader, texture] : names) {
        // "textures/common/" is 16 characters, so shaders under it keep only the part after that
        // prefix as their texture name.
        if (shader.rfind("textures/common/", 0) == 0) {
            EXPECT_EQ(texture, shader.substr(16));
        } else if (shader.find('/', 9) != std::string::npos) {
            EXPECT_EQ(texture.substr(texture.size() - 4), ".dds") << shader;
        }
    }
}

class OpenArenaConversion : public RecordingDeviceFixture {};

// Converted, read back, and every subset drawn from the map's own surface.
TEST_F(OpenArenaConversion, LevelsReadBackWithTheirOwnSurfaces)
{
    // playerStarts is how many starts survive conversion, and warnings is how many warnings
    // Convert records; for am_galmevish, four starts in the map leave two plus two warnings.
    const struct {
        const char* name;
        std::size_t playerStarts;
        std::size_t warnings;
    } maps[] = {
        {"oa_bases5", 2, 0},     // polygons only
        {"am_galmevish", 2, 2},  // triangle meshes too; four starts, two dropped
        {"oa_ctf2", 0, 0},       // patches and flares before drawn surfaces; no lightmaps
    };
    testsupport::ScratchFolder scratch("openarena-convert");
    for (const auto& m : maps) {
        SCOPED_TRACE(m.name);
        const std::string item = std::string("maps/") + m.name + ".bsp";
        const std::string command = "unzip -o -qq /usr/share/games/openarena/baseoa/pak1-maps.pk3 '" + item +
                                    "' -d '" + scratch.Path().string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "cannot extract " << item;
        const Bytes bytes = testsupport::ReadFileBytes(scratch.Path() / item);
        CBspConverter map(nullptr);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), m.name)) << map.LastError();
        const std::string levels = (scratch.Path() / "levels").string() + "/";
        const std::string path = levels + m.name + "/" + m.name + ".s3d";
        // Convert takes the levels folder with its trailing slash and the full .s3d path inside a
        // folder named after the map.
        ASSERT_TRUE(map.Convert(levels.c_str(), path.c_str())) << map.LastError();
        EXPECT_EQ(map.PlayerStarts().size(), m.playerStarts);
        EXPECT_EQ(map.Warnings().size(), m.warnings);
        EXPECT_TRUE(map.Items().empty());  // "speed" keys of doors make no speed shoes
        // The map's folder must hold two files plus one file per lightmap; with none, as in
        // oa_ctf2, only the two remain.
        EXPECT_EQ(FilesIn(scratch.Path() / "levels" / m.name), 2 + map.Lightmaps().size());

        std::string text;
        ASSERT_TRUE(ReadWholeTextFile(path, text, kMaxLevelFileBytes));
        {
            // Written as the shared stream writers write it.
            CBspConverter streams(nullptr);
            ASSERT_TRUE(streams.OpenBspMemory(bytes.data(), bytes.size(), m.name));
            std::string expected;
            // A second converter on the same bytes must build, through BuildLevelText with true,
            // exactly the text Convert wrote to disk.
            ASSERT_TRUE(streams.BuildLevelText(expected, true));
            EXPECT_TRUE(text == expected);
        }
        const LevelMesh mesh = ReadLevelMesh(text);
        std::size_t drawable = 0;
        for (std::size_t s = 0; s < map.Surfaces().size(); ++s) {
            const BspSurface& surface = map.Surfaces()[s];
            const int subset = map.SubsetOfSurface()[s];
            // Only polygon and triangle-mesh surfaces with at least three indexes get a subset;
            // every other surface maps to a negative subset.
            const bool draws = (surface.type == kSurfacePolygon || surface.type == kSurfaceTriangles) &&
                               surface.indexCount >= 3;
            ASSERT_EQ(subset >= 0, draws) << "surface " << s;
            if (!draws)
                continue;
            // Drawn surfaces take consecutive subset numbers in surface order, so the third drawn
            // surface must own subset 2.
            ASSERT_EQ(subset, static_cast<int>(drawable++));
            const CMeshSubset& sub = *mesh.subsets[static_cast<std::size_t>(subset)];
            // Each triangle takes three indexes, so a surface with 12 indexes makes a subset of 4
            // faces.
            ASSERT_EQ(sub.faceCount, static_cast<DWORD>(surface.indexCount / 3));
            // The subset's first triangle is the surface's first, in game axes.
            const CTriangle& t = mesh.triangles[sub.faceStart];
            for (int c = 0; c < 3; ++c) {
                const BspDrawVertex& v = map.DrawVertices()[static_cast<std::size_t>(
                    surface.firstVertex + map.DrawIndexes()[static_cast<std::size_t>(surface.firstIndex + c)])];
                // Each corner's vertex is found through the surface's first index offset by its
                // firstVertex. The game swaps the second and third axes, so BSP (x, y, z) must
                // equal the mesh's (x, z, y).
                ASSERT_EQ(mesh.vertices[t.index[c]].position, D3DXVECTOR3(v.position[0], v.position[2], v.position[1]))
                    << "surface " << s;
            }
            // The first corner of the subset's first triangle must fall inside that subset's own
            // vertex range.
            ASSERT_GE(t.index[0], sub.vertexStart);
            ASSERT_LT(t.index[0], sub.vertexStart + sub.vertexCount);
        }

        CLevel level;
        ASSERT_TRUE(level.Load(path.c_str(), 0));
        EXPECT_EQ(level.GetSubsetCount(), drawable);
        EXPECT_EQ(level.m_playerStartCount, m.playerStarts);
        ASSERT_EQ(level.m_leafCount, static_cast<int>(map.Leaves().size()));
        // Each loaded leaf must list the subsets of its BSP leaf's surfaces in the same order,
        // leaving out surfaces that draw nothing.
        for (int i = 0; i < level.m_leafCount; ++i) {
            const BspLeaf& leaf = map.Leaves()[static_cast<std::size_t>(i)];
            std::vector<INT> expected;
            for (int k = 0; k < leaf.leafFaceCount; ++k) {
                const int subset = map.SubsetOfSurface()[static_cast<std::size_t>(
                    map.LeafFaces()[static_cast<std::size_t>(leaf.firstLeafFace + k)])];
                if (subset >= 0)
                    expected.push_back(subset);
            }
            ASSERT_EQ(std::vector<INT>(level.m_pLeaves[i].faces, level.m_pLeaves[i].faces + level.m_pLeaves[i].faceCount),
                      expected)
                << "leaf " << i;
        }
    }
}

// A map whose drawn vertices hold NaN lightmap coordinates converts; the
// coordinates are written as 0 and named in a warning.
TEST(OpenArenaMaps, NanLightmapCoordinatesAreWrittenAsZero)
{
    // Vertex 25727 of am_underworks2 holds NaN lightmap coordinates. Building the level text must
    // still succeed and name that vertex in a warning.
    testsupport::ScratchFolder scratch("openarena-nan");
    const std::string command = "unzip -o -qq /usr/share/games/openarena/baseoa/pak6-patch085.pk3 "
                                "'maps/am_underworks2.bsp' -d '" + scratch.Path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes bytes = testsupport::ReadFileBytes(scratch.Path() / "maps/am_underworks2.bsp");
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "am_underworks2")) << map.LastError();
    std::string text;
    ASSERT_TRUE(map.BuildLevelText(text)) << map.LastError();
    EXPECT_NE(std::find(map.Warnings().begin(), map.Warnings().end(),
                        "draw vertex 25727: lightmap coordinate not finite, written as 0"),
              map.Warnings().end());
    const LevelMesh mesh = ReadLevelMesh(text);
    // Vertex indexes carry over one for one, so mesh vertex 25727 is the BSP's draw vertex 25727.
    ASSERT_GT(mesh.vertices.size(), 25727u);
    EXPECT_TRUE(std::isfinite(mesh.vertices[25727].uv1.x) && std::isfinite(mesh.vertices[25727].uv1.y));
    // Only the lightmap pair is replaced; the texture coordinates pass through unchanged.
    EXPECT_EQ(mesh.vertices[25727].uv0, D3DXVECTOR2(map.DrawVertices()[25727].texCoord[0],
                                                    map.DrawVertices()[25727].texCoord[1]));
}

} // namespace

}  // namespace open_arena_maps_test
