// Mazes built into maps and read back by the map reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "BspTestSupport.h"

namespace maze_map_test {

using namespace bsptest;

namespace {

// Every cell character once at least.
const char* const kEveryCell =
    "; every cell\n"
    ":message every cell\n"
    ":key 3 vitesse -80\n"
    ":key P angle 0\n"
    ":shader glass textures/test/glass\n"
    "#############\n"
    "#P.@ 0123 4 #\n"
    "# # # # # # #\n"
    "#5 6 7 w X *#\n"
    "#abcdefghijk#\n"
    "#lmnopqstuvx#\n"
    "#z O T D B G#\n"
    "#C L R ~ ! =#\n"
    "#+ & % #    #\n"
    "#############\n";
// kEveryCell has 10 grid rows of 13 columns once its directive and comment lines are skipped.
constexpr int kRows = 10;
constexpr int kColumns = 13;
// Wall height: a wall brush runs from z 0 up to this value.
constexpr float kWall = 128.0f;

// Shaders 2 to 10 are "textures/common/" plus these names in this order, and their texture names
// are the bare names.
const char* const kFlagNames[9] = {"collision", "danger",         "coll_joueur", "caulk",     "noshader",
                                   "nodrawnonsolid", "glisse", "monster",     "coll_trans"};

// The maze is parsed and the map built once for the suite; each test opens its own converter over
// the shared bytes, so no test sees another's state.
class EveryCellMap : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(ParseMazeText(kEveryCell, s_maze, error)) << error;
        s_bytes = MapOf(kEveryCell);
    }
    void SetUp() override { ASSERT_TRUE(m_map.OpenBspMemory(s_bytes.data(), s_bytes.size(), "every")) << m_map.LastError(); }

    // Map x and y of a cell's centre, with the height given by the caller.
    static void Centre(int row, int column, float z, float p[3])
    {
        MazeCellCentre(s_maze, row, column, p);
        p[2] = z;
    }

    static MazeText s_maze;
    static Bytes s_bytes;
    CBspConverter m_map{nullptr};
};
MazeText EveryCellMap::s_maze;
Bytes EveryCellMap::s_bytes;

TEST_F(EveryCellMap, LumpDirectoryHoldsWholeRecordsInsideTheFile)
{
    EXPECT_STREQ(m_map.Magic(), "IBSP");
    EXPECT_EQ(m_map.Version(), 46);
    for (int lump = 0; lump < kBspLumpCount; ++lump) {
        const BspLumpEntry& e = m_map.Lump(lump);
        SCOPED_TRACE(lump);
        // Every lump must start 4-byte aligned, after the header, end inside the file and hold
        // whole records.
        EXPECT_EQ(e.offset % 4, 0);
        EXPECT_GE(e.offset, kBspHeaderSize);
        EXPECT_LE(static_cast<std::size_t>(e.offset) + e.length, s_bytes.size());
        EXPECT_EQ(e.length % kBspRecordSize[lump], 0);
    }
    EXPECT_EQ(m_map.Lump(kLumpFogs).length, 0);
    EXPECT_EQ(m_map.Lump(kLumpVisibility).length, 16);  // one cluster, 8 bytes a row
    // The visibility lump begins with its cluster count, here one.
    EXPECT_EQ(GetI32(s_bytes, LumpOffset(s_bytes, kLumpVisibility)), 1);

    // Counts read equal the lengths over the record sizes.
    EXPECT_EQ(m_map.Planes().size() * 16, static_cast<std::size_t>(m_map.Lump(kLumpPlanes).length));
    // Record sizes: nodes 36, leaves 48, surfaces 104, draw vertices 44, and a lightmap 128 x 128
    // texels of 3 bytes, 49152.
    EXPECT_EQ(m_map.Nodes().size() * 36, static_cast<std::size_t>(m_map.Lump(kLumpNodes).length));
    EXPECT_EQ(m_map.Leaves().size() * 48, static_cast<std::size_t>(m_map.Lump(kLumpLeaves).length));
    EXPECT_EQ(m_map.Surfaces().size() * 104, static_cast<std::size_t>(m_map.Lump(kLumpSurfaces).length));
    EXPECT_EQ(m_map.DrawVertices().size() * 44, static_cast<std::size_t>(m_map.Lump(kLumpDrawVertices).length));
    EXPECT_EQ(m_map.Lightmaps().size() * 49152, static_cast<std::size_t>(m_map.Lump(kLumpLightmaps).length));
    // The lump also holds the terminating NUL that the text leaves out.
    EXPECT_EQ(m_map.EntityText().size() + 1, static_cast<std::size_t>(m_map.Lump(kLumpEntities).length));
    EXPECT_GE(m_map.Lightmaps().size(), 1u);

    // A node per cell column, one more per wall, one per split between cells;
    // two leaves per cell plus one per wall.
    int walls = 0;
    // Walls are the '#' and '+' cells; with 130 cells the map must have 129 + 130 + walls nodes
    // and 260 + walls leaves.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            walls += s_maze.At(r, c) == '#' || s_maze.At(r, c) == '+';
    EXPECT_EQ(m_map.Nodes().size(), static_cast<std::size_t>(kRows * kColumns - 1 + kRows * kColumns + walls));
    EXPECT_EQ(m_map.Leaves().size(), static_cast<std::size_t>(2 * kRows * kColumns + walls));

    // Light grid: 64 x 64 x 128 points over the world box.
    const BspModel& world = m_map.Models()[0];
    // Per axis, grid points run from the box minimum rounded up to a multiple of the step to the
    // maximum rounded down; for example with mins -32, maxs 800 and step 64 that is 0 to 768, or
    // 13 points; each point takes 8 bytes.
    int points = 1;
    const float size[3] = {64, 64, 128};
    for (int i = 0; i < 3; ++i)
        points *= static_cast<int>((size[i] * std::floor(world.maxs[i] / size[i]) -
                                    size[i] * std::ceil(world.mins[i] / size[i])) / size[i]) + 1;
    EXPECT_EQ(m_map.Lump(kLumpLightGrid).length, points * 8);
}

TEST_F(EveryCellMap, ShadersAreWallFloorTheFlagNamesThenTheRoles)
{
    const auto& names = m_map.ShaderNames();
    ASSERT_GE(names.size(), 11u);
    // Shader 0 is the wall and shader 1 the floor, ahead of the flag names and the role shaders.
    EXPECT_STREQ(m_map.Shaders()[0].name, "textures/maze/wall");
    EXPECT_STREQ(m_map.Shaders()[1].name, "textures/maze/floor");
    EXPECT_EQ(names[0], "textures\\maze\\wall.dds");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(std::string(m_map.Shaders()[static_cast<std::size_t>(2 + i)].name),
                  std::string("textures/common/") + kFlagNames[i]);
        EXPECT_EQ(names[static_cast<std::size_t>(2 + i)], kFlagNames[i]);  // the converter's flag names
    }
    // The :shader directive and the turret role each add their own shader after the fixed ones.
    EXPECT_NE(std::find(names.begin(), names.end(), "textures\\test\\glass.dds"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "textures\\maze\\turret.dds"), names.end());
}

TEST_F(EveryCellMap, EntityTextNamesEveryClassFirstWithItsKeys)
{
    const std::vector<Block> blocks = EntityBlocks(m_map.EntityText());
    ASSERT_FALSE(blocks.empty());
    // The first block is the world, carrying the :message text.
    EXPECT_EQ(blocks[0], (Block{{"classname", "worldspawn"}, {"message", "every cell"}}));

    // Blocks are grouped by the value of their leading classname key.
    std::map<std::string, std::vector<Block>> byClass;
    for (const Block& block : blocks) {
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(block[0].first, "classname");  // a block's last value is never matched
        byClass[block[0].second].push_back(block);
    }
    // A map's count is 0 or 1, so this checks that each legend entry with a class name appears at
    // least once.
    for (int i = 0; i < kMazeLegendSize; ++i) {
        if (kMazeLegend[i].className) {
            EXPECT_EQ(byClass.count(kMazeLegend[i].className), 1u) << kMazeLegend[i].className;
        }
    }

    // Positions: map (64c, 64(rows - 1 - r), z); items 16 over the floor.
    const Block& start = byClass["info_player_start"][0];
    // P is at row 1, column 1: x = 64 x 1 = 64, y = 64 x (10 - 1 - 1) = 512.
    EXPECT_EQ(Value(start, "origin"), "64 512 0");
    EXPECT_EQ(Value(start, "angle"), "0");  // set by :key
    // The cell at row 1, column 2 gives x 128 and y 512, raised 16 above the floor.
    EXPECT_EQ(Value(byClass["pion"][0], "origin"), "128 512 16");
    EXPECT_EQ(Value(byClass["simplet_proche"][0], "vitesse"), "-80");
    EXPECT_EQ(Value(byClass["pnj"][0], "angle"), "0");  // wall above: along its corridor, to the right
    EXPECT_EQ(Value(byClass["teleporteur"][0], "dest"), "0");
    EXPECT_EQ(Value(byClass["cible"][0], "nom"), "0");
    // x 704 is column 11 and y 384 is row 10 - 1 - 6 = 3, the '*' cell.
    EXPECT_EQ(Value(byClass["cible"][0], "origin"), "704 384 0");
    EXPECT_EQ(Value(byClass["fusee"][0], "origin"), "384 320 16");
    EXPECT_EQ(Value(byClass["fusee"][0], "vehicule"), "384 320 0");  // its own cell
    // Column 7 of row 3 is the 'w' cell.
    EXPECT_EQ(Value(byClass["waypoint"][0], "origin"), "448 384 0");  // the one given, no seed added
    EXPECT_EQ(byClass["waypoint"].size(), 1u);

    // Brush entities name their models in reading order, without an origin.
    const char* const order[] = {"func_obstacle", "func_trappe", "func_dalle", "func_blok",
                                 "func_glisse",   "func_canon",  "func_laser", "func_tourelle"};
    // Models *1 to *8 are handed out in this order; brush entities carry no origin key.
    for (int k = 0; k < 8; ++k) {
        const Block& block = byClass[order[k]][0];
        EXPECT_EQ(Value(block, "model"), "*" + std::to_string(k + 1)) << order[k];
        EXPECT_EQ(Value(block, "origin"), "<missing>");
    }
    EXPECT_EQ(Value(byClass["func_trappe"][0], "axe"), "1 0 1");
    EXPECT_EQ(Value(byClass["func_dalle"][0], "texture"), "bonus/particule.dds");
}

TEST_F(EveryCellMap, WallCellIsOneBoxBrushWithAxialSidesInOrder)
{
    // Row 2, column 2 is a wall.
    float p[3];
    // Row 2, column 2 centres at x 128, y 448, and half the wall height puts the point inside the
    // brush.
    Centre(2, 2, kWall / 2, p);
    const BspLeaf& leaf = m_map.Leaves()[static_cast<std::size_t>(LeafAt(m_map, p))];
    ASSERT_EQ(leaf.leafBrushCount, 1);
    const int brushIndex = m_map.LeafBrushes()[static_cast<std::size_t>(leaf.firstLeafBrush)];
    const BspBrush& brush = m_map.Brushes()[static_cast<std::size_t>(brushIndex)];
    ASSERT_EQ(brush.sideCount, 6);
    EXPECT_EQ(brush.shader, 0);

    // Sides in order -x, +x, -y, +y, -z, +z; the cell spans x 96 to 160 and y 416 to 480, and a
    // side facing -x at x = 96 has distance -96.
    const float expected[6][4] = {{-1, 0, 0, -(128 - 32)}, {1, 0, 0, 128 + 32}, {0, -1, 0, -(448 - 32)},
                                  {0, 1, 0, 448 + 32},     {0, 0, -1, 0},       {0, 0, 1, kWall}};
    for (int s = 0; s < 6; ++s) {
        const BspBrushSide& side = m_map.BrushSides()[static_cast<std::size_t>(brush.firstSide + s)];
        EXPECT_EQ(side.shader, 0);
        const BspPlane& plane = m_map.Planes()[static_cast<std::size_t>(side.plane)];
        EXPECT_EQ(plane.normal[0], expected[s][0]) << s;
        EXPECT_EQ(plane.normal[1], expected[s][1]) << s;
        EXPECT_EQ(plane.normal[2], expected[s][2]) << s;
        EXPECT_EQ(plane.distance, expected[s][3]) << s;
        // Planes in pairs: the partner is the same plane facing the other way.
        const BspPlane& partner = m_map.Planes()[static_cast<std::size_t>(side.plane ^ 1)];
        EXPECT_EQ(partner.normal[s / 2], -plane.normal[s / 2]);
        EXPECT_EQ(partner.distance, -plane.distance);
        EXPECT_EQ((side.plane & 1) == 0, plane.normal[s / 2] > 0);
    }
}

TEST_F(EveryCellMap, TreePutsEveryCellInItsOwnLeaves)
{
    // An upward-facing surface at z 0 counts as the floor under p when the box between its
    // vertices 0 and 2, opposite corners of the quad, contains p in x and y.
    const auto floorFaceOf = [&](const BspLeaf& leaf, const float p[3]) {
        for (int k = 0; k < leaf.leafFaceCount; ++k) {
            const BspSurface& s = m_map.Surfaces()[static_cast<std::size_t>(m_map.LeafFaces()[static_cast<std::size_t>(leaf.firstLeafFace + k)])];
            if (s.lightmapVecs[2][2] != 1.0f)
                continue;
            const BspDrawVertex& v0 = m_map.DrawVertices()[static_cast<std::size_t>(s.firstVertex)];
            const BspDrawVertex& v2 = m_map.DrawVertices()[static_cast<std::size_t>(s.firstVertex + 2)];
            if (v0.position[2] == 0 && std::min(v0.position[0], v2.position[0]) <= p[0] &&
                std::max(v0.position[0], v2.position[0]) >= p[0] && std::min(v0.position[1], v2.position[1]) <= p[1] &&
                std::max(v0.position[1], v2.position[1]) >= p[1])
                return true;
        }
        return false;
    };
    // True when any brush listed for the leaf has a box holding p.
    const auto brushHolds = [&](const BspLeaf& leaf, const float p[3]) {
        for (int k = 0; k < leaf.leafBrushCount; ++k)
            if (BoxOfBrush(m_map, m_map.LeafBrushes()[static_cast<std::size_t>(leaf.firstLeafBrush + k)]).Contains(p))
                return true;
        return false;
    };
    // The leaf's integer bounds must hold the point that led to it.
    const auto inside = [](const BspLeaf& leaf, const float p[3]) {
        for (int i = 0; i < 3; ++i)
            if (p[i] < static_cast<float>(leaf.mins[i]) || p[i] > static_cast<float>(leaf.maxs[i]))
                return false;
        return true;
    };

    // Counts how often each leaf is reached; a leaf reached from two cells would show that cells
    // share it.
    std::vector<int> seen(m_map.Leaves().size(), 0);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const char s = s_maze.At(r, c);
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c << " '" << s << "'");
            float body[3], below[3];
            // One point halfway up the wall height and one 8 units down inside the floor slab.
            Centre(r, c, kWall / 2, body);
            Centre(r, c, -8, below);
            const int bodyLeaf = LeafAt(m_map, body);
            const int belowLeaf = LeafAt(m_map, below);
            const BspLeaf& air = m_map.Leaves()[static_cast<std::size_t>(bodyLeaf)];
            const BspLeaf& slab = m_map.Leaves()[static_cast<std::size_t>(belowLeaf)];
            EXPECT_TRUE(inside(air, body));
            EXPECT_TRUE(inside(slab, below));
            ++seen[static_cast<std::size_t>(bodyLeaf)];
            ++seen[static_cast<std::size_t>(belowLeaf)];

            // Cells T, D and G have their brush entity in place of the floor slab, so the leaf
            // below is open, cluster 0, instead of solid, cluster -1.
            const bool entityFloor = s == 'T' || s == 'D' || s == 'G';
            EXPECT_EQ(brushHolds(slab, below), !entityFloor);  // the floor slab, unless an entity is the floor
            EXPECT_EQ(slab.cluster, entityFloor ? 0 : -1);
            if (s == '#' || s == '+') {
                EXPECT_TRUE(brushHolds(air, body));
                // A '+' cell holds a wall brush yet its leaf stays in cluster 0, unlike a '#'
                // wall.
                EXPECT_EQ(air.cluster, s == '#' ? -1 : 0);
                float top[3];
                // Just above the wall top, the leaf holds the top's single face.
                Centre(r, c, kWall + 1, top);
                const BspLeaf& above = m_map.Leaves()[static_cast<std::size_t>(LeafAt(m_map, top))];
                EXPECT_EQ(above.leafFaceCount, 1);  // the wall top
                EXPECT_EQ(above.cluster, 0);
            } else {
                EXPECT_EQ(air.cluster, 0);
                // Open cells hold a brush only for '&', '%' and '='.
                EXPECT_EQ(brushHolds(air, body), s == '&' || s == '%' || s == '=');  // barriers
                EXPECT_EQ(floorFaceOf(air, body), !entityFloor);
            }
        }
    }
    // No two cells share a leaf.
    for (const int n : seen)
        EXPECT_LE(n, 1);
}

TEST_F(EveryCellMap, SurfacesAreQuadsWoundClockwiseFromTheFront)
{
    ASSERT_FALSE(m_map.Surfaces().empty());
    for (std::size_t i = 0; i < m_map.Surfaces().size(); ++i) {
        const BspSurface& s = m_map.Surfaces()[i];
        SCOPED_TRACE(i);
        // Every surface is a planar quad: 4 vertices, two triangles of 3 indices, and a lightmap
        // block inside one 128 x 128 page.
        EXPECT_EQ(s.type, kSurfacePolygon);
        EXPECT_EQ(s.vertexCount, 4);
        EXPECT_EQ(s.indexCount, 6);
        ASSERT_GE(s.lightmap, 0);
        ASSERT_LT(static_cast<std::size_t>(s.lightmap), m_map.Lightmaps().size());
        EXPECT_LE(s.lightmapX + s.lightmapWidth, kBspLightmapSize);
        EXPECT_LE(s.lightmapY + s.lightmapHeight, kBspLightmapSize);
        const float* n = s.lightmapVecs[2];
        // For each triangle the cross product of its two edges from vertex 0 must point against
        // the surface normal, i.e. clockwise seen from the front.
        for (int t = 0; t < 2; ++t) {
            const BspDrawVertex* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = &m_map.DrawVertices()[static_cast<std::size_t>(
                    s.firstVertex + m_map.DrawIndexes()[static_cast<std::size_t>(s.firstIndex + 3 * t + k)])];
            float e1[3], e2[3];
            for (int a = 0; a < 3; ++a) {
                e1[a] = v[1]->position[a] - v[0]->position[a];
                e2[a] = v[2]->position[a] - v[0]->position[a];
            }
            const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            EXPECT_LT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f);
        }
        for (int k = 0; k < 4; ++k) {
            const BspDrawVertex& v = m_map.DrawVertices()[static_cast<std::size_t>(s.firstVertex + k)];
            // Each vertex normal must match the surface normal in x and z.
            EXPECT_EQ(v.normal[0], n[0]);
            EXPECT_EQ(v.normal[2], n[2]);
            // Lightmap coordinates stay inside the surface's block.
            EXPECT_GE(v.lightmapCoord[0] * kBspLightmapSize, static_cast<float>(s.lightmapX));
            EXPECT_LE(v.lightmapCoord[0] * kBspLightmapSize, static_cast<float>(s.lightmapX + s.lightmapWidth));
            EXPECT_GE(v.lightmapCoord[1] * kBspLightmapSize, static_cast<float>(s.lightmapY));
            EXPECT_LE(v.lightmapCoord[1] * kBspLightmapSize, static_cast<float>(s.lightmapY + s.lightmapHeight));
        }
    }
}

TEST_F(EveryCellMap, BrushEntitiesAreTheirOwnModelsFoundInGameAxes)
{
    const char symbols[] = "OTDBGCLR";
    // One model for the world plus one for each of the 8 brush-entity cells.
    ASSERT_EQ(m_map.Models().size(), 9u);
    // The world's brushes and surfaces come first; the models' follow in order.
    std::int32_t nextBrush = m_map.Models()[0].brushCount;
    std::int32_t nextSurface = m_map.Models()[0].surfaceCount;
    int k = 1;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // strchr also matches the string's terminating '\0', so that character is excluded
            // explicitly.
            if (!std::strchr(symbols, s_maze.At(r, c)) || s_maze.At(r, c) == '\0')
                continue;
            const BspModel& model = m_map.Models()[static_cast<std::size_t>(k)];
            EXPECT_EQ(model.firstBrush, nextBrush);
            EXPECT_EQ(model.brushCount, 1);
            EXPECT_EQ(model.firstSurface, nextSurface);
            EXPECT_EQ(model.surfaceCount, 6);
            nextBrush += model.brushCount;
            nextSurface += model.surfaceCount;
            // The game reads map (x, y, z) as (x, z, y).
            float p[3];
            // The probe sits at the model's mid-height in the cell's centre, then is swizzled into
            // game axes.
            Centre(r, c, (model.mins[2] + model.maxs[2]) / 2, p);
            EXPECT_EQ(m_map.FindModelAt(D3DXVECTOR3(p[0], p[2], p[1])), k) << s_maze.At(r, c);
            ++k;
        }
    }
    EXPECT_EQ(k, 9);
    float open[3];
    // Row 1, column 4 is an open cell; a point 8 above its floor lies in no brush entity, so the
    // world, model 0, is expected.
    Centre(1, 4, 8, open);
    EXPECT_EQ(m_map.FindModelAt(D3DXVECTOR3(open[0], open[2], open[1])), 0);
}

// The lightmap texel in the middle of the floor face over map x (row 1).
int FloorLightmapLevel(const CBspConverter& map, float x)
{
    // The first lit, upward surface at z 0 whose 64 units of x from vertex 0 cover x; its middle
    // texel's first channel is returned, or -1 when no surface matches.
    for (const BspSurface& s : map.Surfaces()) {
        const BspDrawVertex& v = map.DrawVertices()[static_cast<std::size_t>(s.firstVertex)];
        if (s.lightmap >= 0 && s.lightmapVecs[2][2] == 1.0f && v.position[2] == 0 && v.position[0] <= x &&
            x <= v.position[0] + 64)
            return map.Lightmaps()[static_cast<std::size_t>(s.lightmap)]
                .texels[s.lightmapY + s.lightmapHeight / 2][s.lightmapX + s.lightmapWidth / 2][0];
    }
    return -1;
}

TEST(MazeMap, WallsCastShadowsOnTheLightmaps)
{
    // Light low in the west: the floor right behind the middle wall lies in
    // its shadow, the floor before it does not. Exposure 100 of 255 is
    // stored as 100 / 255 of full light.
    const Bytes bytes = MapOf(":light 1 1 40\n:ambient 100\n:brightness 100\n"
                              "#######\n"
                              "#P #  #\n"
                              "#######\n");
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "shadow")) << map.LastError();
    // In this maze the only open row is row 1, so x alone picks the floor cell.
    const int lit = FloorLightmapLevel(map, 128);     // column 2, before the wall
    const int shaded = FloorLightmapLevel(map, 256);  // column 4, behind it
    EXPECT_EQ(shaded, 20);  // 100 x 51 / 255
    // Lit floor must stand clearly above the shaded floor yet stay within the full level.
    EXPECT_GT(lit, shaded + 5);
    EXPECT_LE(lit, kMazeLightmapFull);
}

TEST(MazeMap, FullLightDrawsTheTextureAtItsOwnColourAndShadowDarker)
{
    // The level pass doubles what the converter made of the light: a lit
    // lightmap texel brightened, or a vertex colour doubled. Neither may pass
    // 255, and the brightest must reach it (no dull levels either). The
    // light sits above the wall, so the floor both sides is fully lit and
    // the wall's west side lies in shadow; the sum of ambient and
    // brightness is over 255.
    struct Case {
        const char* directives;
        int shadowExposure;
    };
    const Case cases[] = {
        {"", 150},                                       // the defaults
        {":ambient 200\n:brightness 200\n", 200},       // capped
        {":ambient 0\n:brightness 255\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directives);
        const Bytes bytes = MapOf(std::string(c.directives) + ":light 3 1 2000\n"
                                  "#######\n"
                                  "#P # X#\n"
                                  "#######\n");
        CBspConverter map(nullptr);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "exposure")) << map.LastError();
        int brightest = 0;
        for (const BspSurface& s : map.Surfaces())
            for (int y = 0; y < s.lightmapHeight; ++y)
                for (int x = 0; x < s.lightmapWidth; ++x) {
                    std::uint8_t texel[3];
                    for (int k = 0; k < 3; ++k)
                        texel[k] = map.Lightmaps()[static_cast<std::size_t>(s.lightmap)]
                                       .texels[s.lightmapY + y][s.lightmapX + x][k];
                    // The texel is brightened as the level pass does it, then doubled like the
                    // pass, and must still fit in a byte.
                    CBspConverter::BrightenTexel(texel);
                    for (const std::uint8_t b : texel) {
                        EXPECT_LE(2 * b, 255);
                        brightest = std::max(brightest, 2 * b);
                    }
                }
        // The brightest doubled channel must nearly reach 255, so full light is not left dull.
        EXPECT_GE(brightest, 250);
        for (const BspDrawVertex& v : map.DrawVertices())
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(4 * v.colour[k], 255);  // doubled by the converter, then by the level pass
        EXPECT_EQ(FloorLightmapLevel(map, 128), kMazeLightmapFull);
        EXPECT_EQ(FloorLightmapLevel(map, 256), kMazeLightmapFull);
        // The middle wall's west side (x = 160): exposure in shadow.
        for (const BspSurface& s : map.Surfaces())
            if (s.lightmapVecs[2][0] == -1.0f && s.lightmapOrigin[0] == 160.0f) {
                // Adding 127 before dividing by 255 rounds the scaled exposure to nearest; an
                // exposure of 0 gives 0.
                EXPECT_EQ(map.Lightmaps()[static_cast<std::size_t>(s.lightmap)]
                              .texels[s.lightmapY + 1][s.lightmapX + 1][0],
                          (c.shadowExposure * kMazeLightmapFull + 127) / 255);
            }
    }
}

TEST(MazeMap, FacesTakeTheirTextureSquareOnWithoutShear)
{
    // Texture coordinates of every face are its position along two
    // perpendicular axes of its own plane, one repeat per 64 units (per
    // kMazeGroundTile on the ground): along each edge only one coordinate
    // changes, by the edge's length over the repeat.
    const Bytes bytes = MapOf(std::string(":shader ground textures/test/ground\n") + kEveryCell);
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "axes")) << map.LastError();
    int sides = 0;
    for (std::size_t i = 0; i < map.Surfaces().size(); ++i) {
        const BspSurface& s = map.Surfaces()[i];
        SCOPED_TRACE(i);
        // Surfaces with no lightmap are the ground, which repeats every kMazeGroundTile; the rest
        // repeat every 64 units.
        const float tile = s.lightmap < 0 ? kMazeGroundTile : 64.0f;
        sides += s.lightmapVecs[2][2] == 0.0f;
        for (int k = 0; k < 4; ++k) {
            const BspDrawVertex& a = map.DrawVertices()[static_cast<std::size_t>(s.firstVertex + k)];
            // Edge k runs from vertex k to vertex k + 1, wrapping from the fourth back to the
            // first.
            const BspDrawVertex& b = map.DrawVertices()[static_cast<std::size_t>(s.firstVertex + (k + 1) % 4)];
            const float length = std::sqrt(std::pow(b.position[0] - a.position[0], 2.0f) +
                                           std::pow(b.position[1] - a.position[1], 2.0f) +
                                           std::pow(b.position[2] - a.position[2], 2.0f));
            const float du = std::fabs(b.texCoord[0] - a.texCoord[0]);
            const float dv = std::fabs(b.texCoord[1] - a.texCoord[1]);
            // Along an edge exactly one texture coordinate changes, and it changes by the edge's
            // length over the repeat, so there is no shear.
            EXPECT_FLOAT_EQ(std::min(du, dv), 0.0f);
            EXPECT_FLOAT_EQ(std::max(du, dv), length / tile);
            // Side faces: u runs across, v up the face.
            if (s.lightmapVecs[2][2] == 0.0f) {
                EXPECT_EQ(dv != 0.0f, b.position[2] != a.position[2]);
            }
        }
    }
    EXPECT_GT(sides, 20);
}

TEST(MazeMap, WallTopsAndTheGroundTakeTheirOwnShaders)
{
    // A 5 x 3 maze: 15 cells, 3 of them open, so 12 wall tops.
    const Bytes bytes = MapOf(":shader top textures/test/top\n:shader ground textures/test/ground\n"
                              "#####\n"
                              "#P X#\n"
                              "#####\n");
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "looks")) << map.LastError();
    const auto shaderOf = [&](const BspSurface& s) { return std::string(map.Shaders()[static_cast<std::size_t>(s.shader)].name); };
    int tops = 0, grounds = 0;
    for (const BspSurface& s : map.Surfaces()) {
        const BspDrawVertex& v = map.DrawVertices()[static_cast<std::size_t>(s.firstVertex)];
        // An upward face at the wall height is a wall top.
        if (s.lightmapVecs[2][2] == 1.0f && v.position[2] == kWall) {
            ++tops;
            EXPECT_EQ(shaderOf(s), "textures/test/top");
        } else if (shaderOf(s) == "textures/test/ground") {
            ++grounds;
            // Far below the floor, well past the maze (5 x 3 cells) on every side, no lightmap.
            EXPECT_EQ(s.lightmap, -1);
            EXPECT_EQ(v.position[2], -kMazeGroundDepth);
            for (int k = 0; k < 4; ++k) {
                const BspDrawVertex& c = map.DrawVertices()[static_cast<std::size_t>(s.firstVertex + k)];
                // Ground corners lie at least the margin beyond the outer cell centres, x 0 and
                // 256, y 0 and 128.
                EXPECT_TRUE(c.position[0] <= -kMazeGroundMargin || c.position[0] >= 256 + kMazeGroundMargin);
                EXPECT_TRUE(c.position[1] <= -kMazeGroundMargin || c.position[1] >= 128 + kMazeGroundMargin);
                // Out in the open the ground takes the full vertex colour.
                EXPECT_EQ(c.colour[0], kMazeVertexFull);  // in the open: ambient and brightness over 255
            }
        } else {
            EXPECT_EQ(shaderOf(s).find("textures/test/"), std::string::npos);
        }
    }
    EXPECT_EQ(tops, 12);
    EXPECT_EQ(grounds, 1);
    // The root splits at the slabs' bottom; the ground's leaf lies behind it,
    // the maze's whole tree in front.
    const BspNode& root = map.Nodes()[0];
    const BspPlane& plane = map.Planes()[static_cast<std::size_t>(root.plane)];
    EXPECT_EQ(plane.normal[2], 1.0f);
    // An upward plane at distance -16 is z = -16, the bottom of the floor slabs.
    EXPECT_EQ(plane.distance, -16.0f);
    ASSERT_LT(root.children[1], 0);
    // A negative child c names leaf -c - 1.
    const BspLeaf& below = map.Leaves()[static_cast<std::size_t>(-root.children[1] - 1)];
    ASSERT_EQ(below.leafFaceCount, 1);
    EXPECT_EQ(shaderOf(map.Surfaces()[static_cast<std::size_t>(map.LeafFaces()[static_cast<std::size_t>(below.firstLeafFace)])]),
              "textures/test/ground");
    // The ground leaf has no brush, so nothing collides with the ground.
    EXPECT_EQ(below.leafBrushCount, 0);
    for (int a = 0; a < 2; ++a) {
        EXPECT_LE(static_cast<float>(root.mins[a]), -kMazeGroundMargin);
        EXPECT_LE(static_cast<float>(below.mins[a]), -kMazeGroundMargin);
    }
    float start[3];
    MazeText maze;
    std::string error;
    ASSERT_TRUE(ParseMazeText("#####\n#P X#\n#####\n", maze, error));
    MazeCellCentre(maze, 1, 1, start);
    // 8 above the start cell's floor, in the maze's open air.
    start[2] = 8;
    EXPECT_GE(LeafAt(map, start), 0);
    // The start point must fall in a leaf in front of the root, never in the ground's leaf.
    EXPECT_NE(LeafAt(map, start), -root.children[1] - 1);
}

} // namespace

}  // namespace maze_map_test
