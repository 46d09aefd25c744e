// Real maps made by others: OpenArena's, from Debian's openarena-081-maps and
// openarena-085-data (maps inside .pk3 zip archives), read by the map reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "BspTestSupport.h"
#include "support/ScratchFolder.h"

using namespace bsptest;

namespace {

struct RealMap {
    const char* archive;
    const char* name;
    std::size_t surfaces;
    std::size_t lightmaps;
    std::size_t models;
    std::size_t brushes;
    int firstSurfaceType;
};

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
        EXPECT_EQ(map.EntityText().size() + 1, static_cast<std::size_t>(map.Lump(kLumpEntities).length));

        // Every draw vertex reached by a leaf's surfaces lies inside the world model's box.
        const BspModel& world = map.Models()[0];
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
        if (shader.rfind("textures/common/", 0) == 0) {
            EXPECT_EQ(texture, shader.substr(16));
        } else if (shader.find('/', 9) != std::string::npos) {
            EXPECT_EQ(texture.substr(texture.size() - 4), ".dds") << shader;
        }
    }
}

} // namespace
