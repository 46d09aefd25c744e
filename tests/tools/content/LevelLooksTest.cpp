// The looks of the levels (textures, previews) and the light exposure check
// of the level build.
#include "platform/win32/path.h"
#include "tools/bspconv/BspConverter.h"
#include "tools/content/LevelLooks.h"
#include "tools/content/Levels.h"
#include "tools/content/Pictures.h"
#include "tools/mazemap/MazeMap.h"
#include "tools/mazemap/MazeText.h"

#include "ContentTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

float Distance(const content::Colour& a, const content::Colour& b)
{
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

TEST(LevelLooks, FourLooksTakeTurnsEveryFiveLevelsEachWithItsOwnTextures)
{
    std::set<int> used;
    for (int n = 1; n <= content::kLevelCount; ++n) {
        SCOPED_TRACE(n);
        const int look = content::LookOfLevel(n);
        used.insert(look);
        EXPECT_EQ(look, content::LookOfLevel(n - (n - 1) % content::kLevelsPerLook));  // the run's first level
        if (n > content::kLevelsPerLook && (n - 1) % content::kLevelsPerLook == 0) {
            EXPECT_NE(look, content::LookOfLevel(n - 1));
        }
        MazeText maze;
        maze.shaders["floor"] = "textures/test/own";  // a maze's own choice stays
        content::ApplyTheme(maze, n);
        EXPECT_EQ(maze.shaders["wall"], content::LookShader(look, content::LookPart::Wall));
        EXPECT_EQ(maze.shaders["top"], content::LookShader(look, content::LookPart::Top));
        EXPECT_EQ(maze.shaders["ground"], content::LookShader(look, content::LookPart::Ground));
        EXPECT_EQ(maze.shaders["floor"], "textures/test/own");
        EXPECT_EQ(maze.shaders["danger"], "textures/tropic/danger");
    }
    EXPECT_EQ(used.size(), static_cast<std::size_t>(content::kLookCount));
    // Every part of every look looks different from the same part of the others.
    for (const content::LookPart part :
         {content::LookPart::Wall, content::LookPart::Top, content::LookPart::Floor, content::LookPart::Ground})
        for (int a = 0; a < content::kLookCount; ++a)
            for (int b = a + 1; b < content::kLookCount; ++b)
                EXPECT_GT(Distance(content::LookColour(a, part), content::LookColour(b, part)), 0.15f)
                    << content::LookPartName(part) << " of looks " << a << " and " << b;
}

TEST(LevelLooks, TexturesStaySmoothEnoughToDrawWithoutMipLevels)
{
    // The level pass samples the full-size texture however far a face lies
    // or however edge-on it is seen, so texel-sized detail turns into
    // shimmering grain. Measured: how far a texel lies from the mean of its
    // 3 x 3 neighbourhood (wrapping), on average, in 0..1 per channel.
    // The earlier sandstone bricks scored 0.0096, the earlier sand 0.0106
    // (texel noise, one-texel joints); these keep under 0.0045.
    for (int look = 0; look < content::kLookCount; ++look)
        for (const content::LookPart part :
             {content::LookPart::Wall, content::LookPart::Top, content::LookPart::Floor, content::LookPart::Ground}) {
            const content::Image img = content::LookTexture(content::kLevelLooks[look].folder,
                                                            content::LookPartName(part), 128);
            const int n = img.Width();
            double sum = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    content::Colour mean{0, 0, 0, 0};
                    for (int j = -1; j <= 1; ++j)
                        for (int i = -1; i <= 1; ++i) {
                            const content::Colour& c = img.At((x + i + n) % n, (y + j + n) % n);
                            mean.r += c.r / 9;
                            mean.g += c.g / 9;
                            mean.b += c.b / 9;
                        }
                    sum += Distance(img.At(x, y), mean) / 3;
                }
            const double grain = sum / (n * n);
            EXPECT_LT(grain, 0.006) << content::kLevelLooks[look].folder << " " << content::LookPartName(part);
        }
}

TEST(LevelLooks, PreviewsPaintTheMazeInItsLooksColours)
{
    // A wide maze: walls, a corridor, and the ground above and below it.
    const char* const kMaze = "#########\n"
                              "#P     X#\n"
                              "#########\n"
                              "#       #\n"
                              "#########\n";
    testsupport::ScratchFolder scratch("looks-preview");
    for (int look = 0; look < content::kLookCount; ++look) {
        const int level = 1 + look * content::kLevelsPerLook;
        SCOPED_TRACE(level);
        std::ofstream(scratch.Path() / content::MazeFileName(level), std::ios::trunc) << kMaze;
        content::SetLevelMazeFolder(scratch.Path().string());
        const content::Image preview = content::LevelPreview(level, 256, 192);
        // Share of the picture near each colour of the look.
        const auto share = [&](content::LookPart part) {
            const content::Colour want = content::LookColour(look, part);
            int near = 0;
            for (int y = 0; y < preview.Height(); ++y)
                for (int x = 0; x < preview.Width(); ++x)
                    near += Distance(preview.At(x, y), want) < 0.15f;
            return static_cast<float>(near) / static_cast<float>(preview.Width() * preview.Height());
        };
        EXPECT_GT(share(content::LookPart::Top), 0.25f);     // 30 wall cells of 45
        EXPECT_GT(share(content::LookPart::Floor), 0.05f);   // 13 floor cells
        EXPECT_GT(share(content::LookPart::Ground), 0.12f);  // above and below the maze
    }
    content::SetLevelMazeFolder((fs::path(TORVIK_CONTENT_MANIFEST).parent_path() / "levels").string());
}

// A map of a small maze, its bytes patched before the converter reads them.
class LightExposure : public ::testing::Test {
protected:
    static constexpr const char* kMaze = "#####\n"
                                         "#P X#\n"
                                         "#####\n";
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ParseMazeText(kMaze, m_maze, error)) << error;
        content::ApplyTheme(m_maze, 1);
        ASSERT_TRUE(BuildMazeMap(m_maze, m_bsp, error)) << error;
    }
    std::uint8_t* Lump(int lump)
    {
        BspLumpEntry entry{};
        std::memcpy(&entry, m_bsp.data() + 8 + 8 * lump, sizeof entry);
        return m_bsp.data() + entry.offset;
    }
    // Opens the map and checks it, the lightmap images made as the converter writes them.
    bool Check(std::string& error)
    {
        CBspConverter converter(nullptr);
        EXPECT_TRUE(converter.OpenBspMemory(m_bsp.data(), m_bsp.size(), "exposure")) << converter.LastError();
        std::vector<content::Bytes> images;
        for (const BspLightmap& lightmap : converter.Lightmaps()) {
            images.emplace_back();
            CBspConverter::LightmapTga(lightmap, images.back());
        }
        m_surfaces = converter.Surfaces();
        m_vertices = converter.DrawVertices();
        return content::CheckLightExposure(converter, images, m_maze, error);
    }
    // The floor face of the cell at row 1, column 2 (text line 2, column 3).
    const BspSurface& Floor() const
    {
        for (const BspSurface& s : m_surfaces)
            if (s.lightmap >= 0 && s.lightmapVecs[2][2] == 1.0f && s.lightmapOrigin[2] == 0.0f &&
                s.lightmapOrigin[0] == 96.0f)
                return s;
        ADD_FAILURE() << "no floor face";
        return m_surfaces.front();
    }

    MazeText m_maze;
    std::vector<std::uint8_t> m_bsp;
    std::vector<BspSurface> m_surfaces;
    std::vector<BspDrawVertex> m_vertices;
};

TEST_F(LightExposure, BuiltLevelsPassAndATooBrightTexelOrVertexIsNamedByItsCell)
{
    std::string error;
    ASSERT_TRUE(Check(error)) << error;
    const BspSurface floor = Floor();

    // Lightmap byte 52 becomes 130 after the converter's brightening: over.
    const std::vector<std::uint8_t> built = m_bsp;
    std::uint8_t* texel = Lump(kLumpLightmaps) + static_cast<std::size_t>(floor.lightmap) * 128 * 128 * 3 +
                          static_cast<std::size_t>((floor.lightmapY + 1) * 128 + floor.lightmapX + 2) * 3;
    texel[0] = texel[1] = texel[2] = 52;
    EXPECT_FALSE(Check(error));
    EXPECT_NE(error.find("(130, 130, 130)"), std::string::npos) << error;
    EXPECT_NE(error.find("line 2, column 3"), std::string::npos) << error;
    texel[0] = texel[1] = texel[2] = 51;  // 127: the texture's own colour, allowed
    EXPECT_TRUE(Check(error)) << error;

    // A vertex colour of 64 is doubled to 128 by the converter.
    m_bsp = built;
    BspDrawVertex vertex{};
    std::uint8_t* vertices = Lump(kLumpDrawVertices) + static_cast<std::size_t>(floor.firstVertex) * sizeof vertex;
    std::memcpy(&vertex, vertices, sizeof vertex);
    vertex.colour[2] = 64;
    std::memcpy(vertices, &vertex, sizeof vertex);
    EXPECT_FALSE(Check(error));
    EXPECT_NE(error.find("vertex colour"), std::string::npos) << error;
    EXPECT_NE(error.find("line 2, column 3"), std::string::npos) << error;
}

class LevelLooksData : public DataFolderFixture {};

TEST_F(LevelLooksData, EachLevelsListNamesItsLooksTextures)
{
    for (int n = 1; n <= content::kLevelCount; ++n) {
        SCOPED_TRACE(n);
        std::ifstream in(ResolveGamePath(content::LevelPath(n) + ".tex"));
        std::stringstream text;
        text << in.rdbuf();
        const std::vector<std::string> names = content::ArchiveNamesOfList(text.str());
        const std::set<std::string> listed(names.begin(), names.end());
        const int look = content::LookOfLevel(n);
        for (const content::LookPart part :
             {content::LookPart::Wall, content::LookPart::Top, content::LookPart::Floor, content::LookPart::Ground})
            EXPECT_TRUE(listed.count(content::ArchiveKey(content::LookShader(look, part) + ".dds")))
                << content::LookShader(look, part);
    }
}

} // namespace
