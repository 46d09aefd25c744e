// The level file: a full maze written and read back, files that break off or
// lie about their counts and indices, and loading with a texture list.
#include "core/MemoryTextStream.h"
#include "core/SurfaceFlags.h"
#include "media/TextureManager.h"
#include "support/LevelFixture.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TextureTestSupport.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/LevelFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using level_fixture::Box;
using level_fixture::BrushBox;
using level_fixture::CellPoint;
using level_fixture::EntityDesc;

namespace {

// Tests the level file format. BuildFullLevel fills a level from a small maze, and CLevel::Write
// writes it out. The text is then read back through CLevel::Read from both a MemoryTextStream and
// a std::istringstream. Sections rebuilds the same file from eleven separately written sections,
// so a case can swap one section for other text and join them again. Every failed read must leave
// the level empty, as ExpectEmpty checks, and must give a load error whose text is checked by
// prefix or substring. LevelLoadTest adds a global texture manager so that LoadWithTextureList and
// Load can read files from a scratch folder.
const std::vector<std::string> kMaze = {
    "#######",
    "#.....#",
    "#.###.#",
    "#.....#",
    "#######",
};
// The maze has 5 + 2 + 5 = 12 '.' cells, one per row inside the walls. Leaf faces and entity faces
// index below this count, and m_pSubsetDrawn gets one byte per cell.
constexpr DWORD kFloorCells = 12;  // subsets of the maze's mesh

// BuildFullLevel keeps only the types for which CBrushEntity::Create returns an entity, so a
// skipped type leaves no gap in x.
const WORD kEntityTypes[] = {kEntityPlain,        kEntityObstacle,  kEntityTrapdoor, kEntityFallingSlab,
                             kEntitySlidingBlock, kEntitySlideFloor, kEntityShooter,  kEntityLaser,
                             kEntityTurret};

// Position z is x / 3, so values such as 96.5 give z = 32.1666…, which has no short decimal form.
// The exact equality checks after reading therefore test that floats are written at full
// precision.
StartRecord Start(float x, float yaw, int kind, float speed)
{
    StartRecord s;
    s.position = D3DXVECTOR3(x, 0.1f, x / 3.0f);
    s.yaw = yaw;
    s.kind = kind;
    s.speed = speed;
    return s;
}

// The item is built with new and handed to the level. Only the type, position, target and value
// set here are compared after reading.
void AddItem(CLevel& level, DWORD type, const D3DXVECTOR3& position, const D3DXVECTOR3& target, float value)
{
    CItem* item = new CItem(kItemNone, 1);
    item->SetType(type, position, target, value, 1);
    level.AddItem(item);
}

// Replaces leaf i's face list by {i, i + 1} modulo the subsets.
void GiveLeavesFaces(CLevel& level)
{
    // Leaf i gets the faces {i % 12, (i + 1) % 12}, so leaf 1 gets {1, 2} and leaf 11 gets {11,
    // 0}. The read-back test checks leaf 1's second face is 2.
    for (int i = 0; i < level.m_leafCount; ++i) {
        CBspLeaf& leaf = level.m_pLeaves[i];
        const INT faces[2] = {static_cast<INT>(i % kFloorCells), static_cast<INT>((i + 1) % kFloorCells)};
        const CBspLeaf copy(leaf.cluster, leaf.min.x, leaf.min.y, leaf.min.z, leaf.max.x, leaf.max.y,
                            leaf.max.z, faces, 2, leaf.brushes, leaf.brushCount);
        // The new face list reaches the leaf by writing the copy as a leaf record and reading it
        // back into the leaf, not by direct assignment.
        std::stringstream text;
        CBspLeaf::Write(text, copy);
        CBspLeaf::Read(text, leaf);
    }
}

// The maze with its mesh, an entity of every type the factory makes, starts,
// items, three waypoints with a table of distinct cells, and two cameras.
void BuildFullLevel(CLevel& level, std::vector<BrushBox> extraWorld = {})
{
    // Extra brushes go after the maze's brushes, so their indices start at
    // MazeBrushes(kMaze).size(), as the load test expects.
    std::vector<BrushBox> world = level_fixture::MazeBrushes(kMaze);
    world.insert(world.end(), extraWorld.begin(), extraWorld.end());
    std::vector<EntityDesc> entities;
    // Entity boxes are 32 wide and 40 apart in x, starting at 64, so no two overlap.
    float x = 64.0f;
    for (const WORD type : kEntityTypes) {
        if (CBrushEntity* entity = CBrushEntity::Create(type)) {
            entities.push_back({entity, {Box({x, 0, 64}, {x + 32, 32, 96})}});
            x += 40.0f;
        }
    }
    level_fixture::BuildLevel(level, world, entities);
    // ASSERT_TRUE returns from this void helper on a bad mesh, and callers catch that with
    // ASSERT_NO_FATAL_FAILURE.
    std::istringstream mesh(level_fixture::MazeMeshText(kMaze));
    mesh >> static_cast<CMeshModel&>(level);
    ASSERT_TRUE(mesh);
    // Value-initialised, so every one of the 12 bytes starts at zero.
    level.m_pSubsetDrawn = new BYTE[kFloorCells]();
    GiveLeavesFaces(level);
    for (int i = 0; i < level.m_entityCount; ++i) {
        // The first face runs from 0 to 5 with two faces each, so the highest face used is 5 + 2 =
        // 7, inside the 12 subsets. A test that sets the first face to 11 goes past that (11 + 2).
        level.m_ppEntities[i]->m_firstFace = i % 6;
        level.m_ppEntities[i]->m_faceCount = 2;
    }

    level.m_playerStarts[0] = Start(96.5f, 90.0f, 0, 64.0f);
    level.m_playerStarts[1] = Start(160.25f, 180.0f, 0, 64.0f);
    level.m_playerStartCount = 2;
    // A non-integer position, a negative yaw and a zero speed give the second-start table values
    // that differ in form from the player starts.
    level.m_secondStarts[0] = Start(1.0f / 3.0f, -45.0f, 7, 0.0f);
    level.m_secondStartCount = 1;
    // Monster k gets x = 96 + 64k, kind 3k and speed 1.1 + k, so the three records differ in every
    // field.
    for (int k = 0; k < 3; ++k)
        level.m_monsterStarts[k] = Start(96.0f + 64.0f * k, 270.0f, k * 3, 1.1f + k);
    level.m_monsterStartCount = 3;

    // Four items of different types. The teleporter also carries a target with a fractional
    // height, and the apple and speed items carry nonzero values.
    AddItem(level, kItemPellet, CellPoint(1, 1, 8), D3DXVECTOR3(0, 0, 0), 0.0f);
    AddItem(level, kItemApple, CellPoint(2, 1, 8), D3DXVECTOR3(0, 0, 0), 500.0f);
    AddItem(level, kItemTeleporter, CellPoint(5, 3, 8), CellPoint(1, 3, 0.7f), 0.0f);
    AddItem(level, kItemSpeed, CellPoint(3, 3, 8), D3DXVECTOR3(0, 0, 0), 1.5f);

    // Three waypoints. After AllocPathMatrix, the read-back test expects a 3 × 3 table of 9 cells.
    level.m_waypointCount = 3;
    level.m_pWaypoints = new Waypoint[3];
    level.m_pWaypoints[0].position = CellPoint(1, 1, 0);
    level.m_pWaypoints[1].position = CellPoint(5, 1, 0);
    level.m_pWaypoints[2].position = CellPoint(5, 3, 0.125f);
    level.AllocPathMatrix();
    // Cell i gets i * 10 + 1 hops and distance 0.1i + 1/3, so cell 3 holds 31 hops. Cell 8 is then
    // overwritten with the unreachable marker and a distance near the float maximum, to check that
    // extreme values survive a round trip.
    for (int i = 0; i < 9; ++i)
        level.m_pPathTable[i] = CPathCost{i * 10 + 1, 0.1f * static_cast<float>(i) + 1.0f / 3.0f};
    level.m_pPathTable[8] = CPathCost{kUnreachableHops, 3.4e38f};

    level.m_cameraCount = 2;
    level.m_pCameras = new CameraRecord[2];
    level.m_pCameras[0] = CameraRecord{D3DXVECTOR3(10, 200, -30), D3DXVECTOR3(224, 0, 160)};
    // The tiny 1e-7 and the many-digit 12345.678 test float precision in the camera records.
    level.m_pCameras[1] = CameraRecord{D3DXVECTOR3(0.3f, 1e-7f, 12345.678f), D3DXVECTOR3(-1, -2, -3)};
    // Run after the items are added, so the built level's item tallies reflect all four.
    level.CountItems(0);
}

// EXPECT_TRUE records a failed write without stopping the helper, so the caller still gets
// whatever text was produced.
std::string Written(const CLevel& level)
{
    std::ostringstream out;
    CLevel::Write(out, level);
    EXPECT_TRUE(out);
    return out.str();
}

// The file's eleven sections, each made by its own writer.
std::vector<std::string> Sections(const CLevel& level)
{
    // Each stream uses 20 digits of precision. The first test needs Join(Sections(level)) to equal
    // Written(level) byte for byte, so this must match what CLevel::Write produces.
    std::vector<std::ostringstream> s(11);
    for (std::ostringstream& os : s)
        os.precision(20);
    // The order is mesh, nodes, leaves, brushes, entities, player, second and monster starts,
    // items, waypoints, cameras. Load errors number these sections 1 to 11.
    s[0] << static_cast<const CMeshModel&>(level);
    // Nodes, leaves and brushes get their count line written here. The entity, start, item,
    // waypoint and camera writers below write their own.
    s[1] << level.m_nodeCount << '\n';
    for (int i = 0; i < level.m_nodeCount; ++i)
        CBspNode::Write(s[1], level.m_pNodes[i]);
    s[2] << level.m_leafCount << '\n';
    for (int i = 0; i < level.m_leafCount; ++i)
        CBspLeaf::Write(s[2], level.m_pLeaves[i]);
    s[3] << level.m_brushCount << '\n';
    for (int i = 0; i < level.m_brushCount; ++i)
        s[3] << level.m_pBrushes[i];
    WriteEntitySection(s[4], std::span(level.m_ppEntities, static_cast<size_t>(level.m_entityCount)));
    WriteStartSection(s[5], std::span(level.m_playerStarts, level.m_playerStartCount));
    WriteStartSection(s[6], std::span(level.m_secondStarts, level.m_secondStartCount));
    WriteStartSection(s[7], std::span(level.m_monsterStarts, level.m_monsterStartCount));
    WriteItemSection(s[8], level.m_items);
    std::vector<D3DXVECTOR3> positions;
    for (int i = 0; i < level.m_waypointCount; ++i)
        positions.push_back(level.m_pWaypoints[i].position);
    // The waypoint writer takes the positions and the flat path table together, so one section
    // holds both.
    WriteWaypointSection(s[9], positions, level.m_pPathTable);
    WriteCameraSection(s[10], std::span(level.m_pCameras, level.m_cameraCount));
    std::vector<std::string> texts;
    for (const std::ostringstream& os : s)
        texts.push_back(os.str());
    return texts;
}

std::string Join(const std::vector<std::string>& sections)
{
    return std::accumulate(sections.begin(), sections.end(), std::string());
}

// The section without its first line (its count).
std::string Records(const std::string& section) { return section.substr(section.find('\n') + 1); }

// The stream's state after CLevel::Read gives the result. MemoryTextStream is the path most tests
// use; the first test also reads through std::istringstream.
bool ReadText(CLevel& level, const std::string& text)
{
    MemoryTextStream in(text);
    return static_cast<bool>(CLevel::Read(in, level));
}

// The state every failed read or load must leave. ExpectEmpty also expects two textures per subset
// and no item tallies.
void ExpectEmpty(const CLevel& level)
{
    EXPECT_EQ(level.GetMesh(), nullptr);
    EXPECT_EQ(level.GetSubsetCount(), 0u);
    EXPECT_EQ(level.GetTexturesPerSubset(), 2);
    EXPECT_EQ(level.m_nodeCount, 0);
    EXPECT_EQ(level.m_leafCount, 0);
    EXPECT_EQ(level.m_brushCount, 0);
    EXPECT_EQ(level.m_entityCount, 0);
    EXPECT_EQ(level.m_ppEntities, nullptr);
    EXPECT_EQ(level.m_playerStartCount + level.m_secondStartCount + level.m_monsterStartCount, 0);
    EXPECT_TRUE(level.m_items.empty());
    EXPECT_EQ(level.m_waypointCount, 0);
    EXPECT_EQ(level.m_pWaypoints, nullptr);
    EXPECT_EQ(level.m_pPathTable, nullptr);
    EXPECT_EQ(level.m_cameraCount, 0);
    EXPECT_EQ(level.m_pCameras, nullptr);
    EXPECT_EQ(level.m_pSubsetDrawn, nullptr);
    EXPECT_EQ(level.m_pelletsLeft, 0);  // counted all the same
}

// Exact float equality, since records are written at full precision.
void ExpectSameStarts(const StartRecord* a, const StartRecord* b, int n)
{
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].yaw, b[i].yaw) << i;
        EXPECT_EQ(a[i].kind, b[i].kind) << i;
        EXPECT_EQ(a[i].speed, b[i].speed) << i;
    }
}

class LevelFileTest : public RecordingDeviceFixture {};

// Builds the full level, writes it, and checks that reading it back through either stream gives
// the same level.
TEST_F(LevelFileTest, WrittenLevelReadsBackTableByTable)
{
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level));
    const std::string text = Written(level);
    EXPECT_EQ(text, Join(Sections(level)));  // the section writers make the file

    CLevel again;
    // Reading, then writing again, must reproduce the text exactly, whichever stream is used.
    ASSERT_TRUE(ReadText(again, text));
    // Every record is written whole, so a second writing shows any difference.
    EXPECT_EQ(Written(again), text);
    // The standard stream extraction reads the same level.
    CLevel standard;
    std::istringstream plain(text);
    ASSERT_TRUE(CLevel::Read(plain, standard));
    EXPECT_EQ(Written(standard), text);

    EXPECT_EQ(again.GetSubsetCount(), kFloorCells);
    ASSERT_NE(again.GetSubset(3), nullptr);
    // Read without a texture list, subset 3 keeps ids 1 and 2. The load test shows subset 0
    // getting ids 3 and 4 when a texture id base of 2 is in effect.
    EXPECT_EQ(again.GetSubset(3)->textureIds[0], 1u);
    EXPECT_EQ(again.GetSubset(3)->textureIds[1], 2u);
    ASSERT_NE(again.m_pSubsetDrawn, nullptr);
    EXPECT_EQ(again.m_nodeCount, level.m_nodeCount);
    EXPECT_EQ(again.m_leafCount, level.m_leafCount);
    // GiveLeavesFaces gave leaf 1 the faces {1, 2}.
    EXPECT_EQ(again.m_pLeaves[1].faceCount, 2);
    EXPECT_EQ(again.m_pLeaves[1].faces[1], 2);
    EXPECT_EQ(again.m_brushCount, level.m_brushCount);
    ASSERT_EQ(again.m_entityCount, level.m_entityCount);
    for (int i = 0; i < again.m_entityCount; ++i) {
        const CBrushEntity& e = *again.m_ppEntities[i];
        EXPECT_EQ(e.m_type, level.m_ppEntities[i]->m_type);
        EXPECT_EQ(e.m_firstBrush, level.m_ppEntities[i]->m_firstBrush);
        // Face starts are compared with i % 6 because BuildFullLevel set them that way.
        EXPECT_EQ(e.m_firstFace, i % 6);
        EXPECT_EQ(e.m_pLevelBrushes, again.m_pBrushes);  // handed over, then reset
        EXPECT_EQ(e.m_state, level.m_ppEntities[i]->m_state);  // both reset
    }

    ASSERT_EQ(again.m_playerStartCount, 2);
    ASSERT_EQ(again.m_secondStartCount, 1);
    ASSERT_EQ(again.m_monsterStartCount, 3);
    ExpectSameStarts(again.m_playerStarts, level.m_playerStarts, 2);
    ExpectSameStarts(again.m_secondStarts, level.m_secondStarts, 1);
    ExpectSameStarts(again.m_monsterStarts, level.m_monsterStarts, 3);

    ASSERT_EQ(again.m_items.size(), 4u);
    // Items are compared pairwise in list order, so the read must keep the written order.
    auto a = again.m_items.begin();
    for (const CItem* b : level.m_items) {
        EXPECT_EQ((*a)->GetType(), b->GetType());
        EXPECT_EQ((*a)->GetPosition(), b->GetPosition());
        EXPECT_EQ((*a)->GetTarget(), b->GetTarget());
        EXPECT_EQ((*a)->GetValue(), b->GetValue());
        ++a;
    }
    // The read level's pellet and bonus tallies, taken from the four items read.
    EXPECT_EQ(again.m_pelletsLeft, 1);
    EXPECT_EQ(again.m_bonusCount, 1);

    ASSERT_EQ(again.m_waypointCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again.m_pWaypoints[i].position, level.m_pWaypoints[i].position);
    ASSERT_EQ(again.m_pathCellCount, 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(again.m_pPathTable[i].hops, level.m_pPathTable[i].hops) << i;
        EXPECT_EQ(again.m_pPathTable[i].distance, level.m_pPathTable[i].distance) << i;
    }
    EXPECT_EQ(again.m_pPathTable[3].hops, 31);  // the fourth pair is cell (1, 0)

    ASSERT_EQ(again.m_cameraCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(again.m_pCameras[i].eye, level.m_pCameras[i].eye);
        EXPECT_EQ(again.m_pCameras[i].lookAt, level.m_pCameras[i].lookAt);
    }
}

// Replaces one section with unusual but accepted text. The sections after it must still read in
// place: the cameras, monster starts and items are checked each time.
TEST_F(LevelFileTest, SectionsOfOtherShapesReadInStep)
{
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level));
    const std::vector<std::string> good = Sections(level);
    // Keeps only the waypoint position lines, that is, everything before the line holding 1 that
    // comes ahead of the path table.
    const std::string positions = Records(good[9]).substr(0, Records(good[9]).find("\n1\n") + 1);
    std::ostringstream threeStarts;
    threeStarts.precision(20);
    const StartRecord starts[3] = {Start(1, 2, 3, 4), Start(5, 6, 7, 8), Start(9, 10, 11, 12)};
    // Three starts, where the player start table is expected to keep only two.
    WriteStartSection(threeStarts, starts);

    struct Case {
        const char* name;
        int section;
        std::string text;
    };
    const Case cases[] = {
        {"no waypoints, one more int", 9, "0\n7\n"},
        {"negative waypoint count", 9, "-4 0\n"},
        {"waypoints without a table", 9, "3\n" + positions + "0\n"},
        {"more player starts than the table holds", 5, threeStarts.str()},
        {"no cameras", 10, "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sections = good;
        sections[static_cast<size_t>(c.section)] = c.text;
        CLevel read;
        ASSERT_TRUE(ReadText(read, Join(sections)));
        // The camera count is 0 only in the case that replaces the camera section itself.
        EXPECT_EQ(read.m_cameraCount, c.section == 10 ? 0 : 2);
        EXPECT_EQ(read.m_monsterStartCount, 3);
        EXPECT_EQ(read.m_items.size(), 4u);
    }

    std::vector<std::string> sections = good;
    // A 0 in place of the table marker still gives a 9-cell table for 3 waypoints, with every hop
    // count and distance zero.
    sections[9] = "3\n" + positions + "0\n";
    CLevel zeroTable;
    ASSERT_TRUE(ReadText(zeroTable, Join(sections)));
    ASSERT_EQ(zeroTable.m_pathCellCount, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(zeroTable.m_pPathTable[i].hops == 0 && zeroTable.m_pPathTable[i].distance == 0.0f) << i;

    sections = good;
    sections[5] = threeStarts.str();
    CLevel dropped;
    ASSERT_TRUE(ReadText(dropped, Join(sections)));
    // The third start is read so the next section stays in step, but only the first two are kept.
    ASSERT_EQ(dropped.m_playerStartCount, 2);
    ExpectSameStarts(dropped.m_playerStarts, starts, 2);
}

// Cuts the file at each section's start and halfway through it, and expects every cut to be
// refused.
TEST_F(LevelFileTest, FileBreakingOffInAnySectionLeavesAnEmptyLevel)
{
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level));
    const std::vector<std::string> sections = Sections(level);
    size_t start = 0;
    for (size_t k = 0; k < sections.size(); ++k) {
        // The first cut ends the file just before section k (at 0 for k = 0, an empty file). The
        // second stops in the middle of section k.
        for (const size_t cut : {start, start + sections[k].size() / 2}) {
            SCOPED_TRACE("section " + std::to_string(k) + ", cut at " + std::to_string(cut));
            CLevel read;
            // The target is filled first, so ExpectEmpty shows the failed read cleared earlier
            // content.
            ASSERT_NO_FATAL_FAILURE(BuildFullLevel(read));  // a failed read empties it
            EXPECT_FALSE(ReadText(read, Join(sections).substr(0, cut)));
            ExpectEmpty(read);
        }
        start += sections[k].size();
    }
}

// Section counts that break a limit or exceed the data, and an unknown entity type, must fail with
// a named section and reason.
TEST_F(LevelFileTest, CountsBeyondTheDataOrTheLimitsAreRefused)
{
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level));
    const std::vector<std::string> good = Sections(level);
    // Swaps the first entity record's leading field, up to the first space, for 5, which the read
    // refuses as an unknown type.
    std::string unknownEntity = good[4];
    const size_t record = unknownEntity.find('\n') + 1;
    unknownEntity.replace(record, unknownEntity.find(' ', record) - record, "5");
    // A small, complete mesh text that the reader refuses for its vertex layout, as the case's
    // reason states.
    const std::string modelLayout = "274\n3\n1\n0\n0\n0 0 0\n0 0 0\n1 1 1\n"
                                    "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

    struct Case {
        const char* name;
        int section;
        std::string text;  // replaces the section; -1 section: the text ends the file after section 8
        const char* reason;  // what GetLoadError says
    };
    // The limits seen here: nodes 131072, brushes and items 65536, entities and waypoints 1024,
    // starts 65535. Reasons ending in "beyond the " stop before any text about the data size.
    const Case cases[] = {
        {"model vertex layout", 0, modelLayout, "section 1 (level mesh): vertex format 0x112, not 0x352"},
        {"node count above the limit", 1, "131073\n" + Records(good[1]), "section 2 (nodes): count 131073 above 131072"},
        {"negative node count", 1, "-1\n" + Records(good[1]), "section 2 (nodes): negative count -1"},
        {"node count beyond the data", 1, "100000\n" + Records(good[1]),
         "section 2 (nodes): count 100000 beyond the "},
        {"negative leaf count", 2, "-2\n" + Records(good[2]), "section 3 (leaves): negative count -2"},
        {"leaf count beyond the data", 2, "5000\n" + Records(good[2]), "section 3 (leaves): count 5000 beyond the "},
        {"brush count above the limit", 3, "65537\n" + Records(good[3]),
         "section 4 (brushes): count 65537 above 65536"},
        {"brush count beyond the data", 3, "60000\n" + Records(good[3]), "section 4 (brushes): count 60000 beyond"},
        {"entity count above the limit", 4, "1025\n" + Records(good[4]),
         "section 5 (brush entities): count 1025 above 1024"},
        {"entity count beyond the data", 4, "1000\n" + Records(good[4]), "section 5 (brush entities): count 1000 beyond"},
        {"unknown entity type", 4, unknownEntity, "brush entity 0: unknown type"},
        {"start count above 16 bits", 5, "65536\n" + Records(good[5]), "section 6 (player starts): count 65536 above 65535"},
        {"negative start count", 6, "-1\n" + Records(good[6]), "section 7 (second starts): no count, or a negative one"},
        {"monster count beyond the data", 7, "65535\n" + Records(good[7]),
         "section 8 (monster starts): count 65535 beyond"},
        {"negative item count", 8, "-3\n" + Records(good[8]), "section 9 (items): negative count -3"},
        {"item count above the limit", 8, "65537\n" + Records(good[8]), "section 9 (items): count 65537 above 65536"},
        {"waypoints above the capacity", 9, "1025\n" + Records(good[9]), "section 10 (waypoints): count 1025 above 1024"},
        {"N x N beyond an int", 9, "46341\n" + Records(good[9]), "section 10 (waypoints): count 46341 above 1024"},
        {"largest N", 9, "2147483647\n" + Records(good[9]), "section 10 (waypoints): count 2147483647 above 1024"},
        {"path table beyond the data", -1, "3\n0 0 0\n1 1 1\n2 2 2\n1\n0 0  1 1  2 2\n",
         "section 10 (waypoints): count 9 beyond the "},
        {"camera count beyond the data", 10, "65535\n" + Records(good[10]), "section 11 (cameras): count 65535 beyond"},
        {"item that breaks off", 8, "1\n4097 x\n", "section 9 (items): record 0 breaks off"},
    };
    // Section -1 keeps sections 0 to 8 and puts its text in place of the waypoints. The file then
    // ends there, with no camera section.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sections = good;
        if (c.section < 0) {
            sections.resize(9);
            sections.push_back(c.text);
        } else {
            sections[static_cast<size_t>(c.section)] = c.text;
        }
        CLevel read;
        EXPECT_FALSE(ReadText(read, Join(sections)));
        ExpectEmpty(read);
        // rfind(reason, 0) == 0 checks that the error starts with the expected reason.
        EXPECT_EQ(read.GetLoadError().rfind(c.reason, 0), 0u) << read.GetLoadError();
    }

    // A level that reads says nothing.
    CLevel read;
    // A good read on the same level after a failed one must clear the earlier error.
    EXPECT_FALSE(ReadText(read, "x"));
    EXPECT_FALSE(read.GetLoadError().empty());
    ASSERT_TRUE(ReadText(read, Join(good)));
    EXPECT_EQ(read.GetLoadError(), "");
}

// Each case damages one index in a built level, writes it, and expects reading it back to fail
// with the named reason.
TEST_F(LevelFileTest, IndicesOutsideTheirTablesAreRefused)
{
    const char* const kTree = "the BSP tree names a node, leaf or brush that is not there, or reaches a node twice";
    struct Case {
        const char* name;
        void (*spoil)(CLevel&);
        const char* reason;
    };
    const Case cases[] = {
        {"leaf face past the subsets", [](CLevel& l) { l.m_pLeaves[0].faces[1] = kFloorCells; },
         "leaf 0: face 12 outside the level mesh's 12 subsets"},
        {"negative leaf face", [](CLevel& l) { l.m_pLeaves[1].faces[0] = -1; }, "leaf 1: face -1 outside"},
        {"leaf brush past the brushes",
         [](CLevel& l) {
             // Sets the first brush of every leaf that has brushes to m_brushCount, one past the
             // last brush.
             for (int i = 0; i < l.m_leafCount; ++i)
                 if (l.m_pLeaves[i].brushCount > 0)
                     l.m_pLeaves[i].brushes[0] = l.m_brushCount;
         },
         kTree},
        {"child names a missing leaf", [](CLevel& l) { l.m_pNodes[0].second = LeafReference(l.m_leafCount); }, kTree},
        {"child names a missing node", [](CLevel& l) { l.m_pNodes[0].first = l.m_nodeCount; }, kTree},
        {"tree with a cycle", [](CLevel& l) { l.m_pNodes[l.m_nodeCount - 1].first = 0; }, kTree},
        {"entity brushes past the brushes", [](CLevel& l) { l.m_ppEntities[0]->m_brushCount = l.m_brushCount; },
         "brush entity 0: brushes outside the level's "},
        {"entity faces past the subsets", [](CLevel& l) { l.m_ppEntities[0]->m_firstFace = kFloorCells - 1; },
         "brush entity 0: faces 11 + 2 outside the level mesh's 12 subsets"},
        // Node boxes: nothing of a level lies beyond the coordinate limit.
        {"root box beyond the limit", [](CLevel& l) { l.m_pNodes[0].max.x = 1e9f; }, "node 0: box beyond 1e+06 (1e+09)"},
        {"node box beyond the limit below", [](CLevel& l) { l.m_pNodes[l.m_nodeCount - 1].min.z = -1000001.0f; },
         "box beyond 1e+06 (-1e+06)"},
        // Written as "nan" and "inf", which no record reads.
        {"node box not a number", [](CLevel& l) { l.m_pNodes[1].min.y = std::numeric_limits<float>::quiet_NaN(); },
         "section 2 (nodes): record 1 breaks off"},
        {"node box infinite", [](CLevel& l) { l.m_pNodes[0].max.y = std::numeric_limits<float>::infinity(); },
         "section 2 (nodes): record 0 breaks off"},
    };
    // A fresh level per case, so each spoil changes only its own copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLevel level;
        ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level));
        c.spoil(level);
        CLevel read;
        EXPECT_FALSE(ReadText(read, Written(level)));
        ExpectEmpty(read);
        EXPECT_NE(read.GetLoadError().find(c.reason), std::string::npos) << read.GetLoadError();
    }

    // Node boxes at the limit read.
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level));
    // Boxes exactly at ±kMaxLevelCoordinate must read, so the limit is inclusive. The cases above
    // refuse 1e9 and -1000001; the latter shows as -1e+06 in six-digit formatting.
    level.m_pNodes[0].min = D3DXVECTOR3(-kMaxLevelCoordinate, -kMaxLevelCoordinate, -kMaxLevelCoordinate);
    level.m_pNodes[0].max = D3DXVECTOR3(kMaxLevelCoordinate, kMaxLevelCoordinate, kMaxLevelCoordinate);
    CLevel read;
    EXPECT_TRUE(ReadText(read, Written(level))) << read.GetLoadError();
}

// Creates the global texture manager before each load test and deletes it afterwards, resetting
// the global so later tests do not reach a deleted manager.
class LevelLoadTest : public LevelFileTest {
protected:
    void SetUp() override
    {
        LevelFileTest::SetUp();
        g_pTextureManager = new CTextureManager(255);
    }
    void TearDown() override
    {
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        LevelFileTest::TearDown();
    }
};

TEST_F(LevelLoadTest, LoadsWithItsTextureListAndKeepsWallsOfMissingTextures)
{
    namespace fs = std::filesystem;
    const fs::path dir = test_files::ScratchDir("level_load");
    const fs::path picture = dir / "wall.tga";
    // A 2 × 2 TGA image, the only picture the texture list below names.
    test_files::WriteFileBytes(picture, texture_test::MakeTga(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF},
                                                               false));
    // Two textures before the list: the list's ids start at 3.
    ASSERT_EQ(g_pTextureManager->AddTexture(picture.string().c_str(), nullptr), 1u);
    // The same path added twice gets two ids, so the manager does not merge by path.
    ASSERT_EQ(g_pTextureManager->AddTexture(picture.string().c_str(), nullptr), 2u);

    // Plane values: materials 1 and 2 (maze), 3 (its texture missing), and values that are no material.
    const DWORD values[] = {3, kSurfaceSlide, 0x400, kSurfaceCollision, 0x80800};
    std::vector<BrushBox> extra;
    for (size_t i = 0; i < std::size(values); ++i)
        extra.push_back(Box({500.0f + 40 * i, 0, 500}, {520.0f + 40 * i, 20, 520}, values[i], values[i]));
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildFullLevel(level, extra));
    const std::string path = (dir / "maze.s3d").string();
    // The level file, plus a ".tex" list beside it with a count of 2 and the picture path twice.
    std::ofstream(path) << Written(level);
    std::ofstream(path + ".tex") << "2\n" << picture.string() << '\n' << picture.string() << '\n';

    CLevel loaded;
    ASSERT_TRUE(loaded.LoadWithTextureList(path.c_str(), nullptr));
    // The list's two entries become ids 3 and 4 on top of the two textures added earlier, so the
    // manager ends with four and the base is 2.
    EXPECT_EQ(loaded.GetTextureIdBase(), 2u);
    EXPECT_EQ(g_pTextureManager->Count(), 4u);
    // Subset 0's ids are shifted from the file's values by the base; the unshifted read in the
    // first test gives a subset ids 1 and 2.
    EXPECT_EQ(loaded.GetSubset(0)->textureIds[0], 3u);
    EXPECT_EQ(loaded.GetSubset(0)->textureIds[1], 4u);
    const int first = static_cast<int>(level_fixture::MazeBrushes(kMaze).size());
    // The maze's first brush keeps the wall material.
    EXPECT_EQ(loaded.m_pBrushes[0].planeFlags[0], level_fixture::kWallMaterial);
    // Value 3 names a material whose texture is missing, and its planes become kSurfaceCollision,
    // so the wall stays solid. The other values keep their plane values, and every brush keeps its
    // raw flags.
    const DWORD expected[] = {kSurfaceCollision, kSurfaceSlide, 0x400, kSurfaceCollision, 0x80800};
    for (size_t i = 0; i < std::size(values); ++i) {
        const CBrush& brush = loaded.m_pBrushes[first + static_cast<int>(i)];
        for (int p = 0; p < brush.planeCount; ++p)
            EXPECT_EQ(brush.planeFlags[p], expected[i]) << "value " << values[i];
        EXPECT_EQ(brush.flags, values[i]);
    }

    // A missing file is a failure, and empties the level it is loaded into.
    EXPECT_FALSE(loaded.Load((dir / "none.s3d").string().c_str(), 0));
    ExpectEmpty(loaded);
    EXPECT_EQ(loaded.GetLoadError(), "the file is missing or cannot be opened");
    // A null path gives the same error as a missing file.
    EXPECT_FALSE(loaded.Load(nullptr, 0));
    EXPECT_EQ(loaded.GetLoadError(), "the file is missing or cannot be opened");
    // A folder opens but does not read.
    EXPECT_FALSE(loaded.Load(dir.string().c_str(), 0));
    EXPECT_NE(loaded.GetLoadError().find("cannot be read"), std::string::npos) << loaded.GetLoadError();
}

}  // namespace
