/*
 * These tests cover CLevel's bookkeeping away from the drawing tests: its empty state, what Clear
 * frees and keeps, how CheckBspIndices rejects broken node, leaf, brush and entity references, and
 * the entity reset, search and blocking queries. Levels are built through the level_fixture
 * helpers BuildMaze and BuildLevel. The render-state test runs on a recording device and checks
 * the alpha-pass and opaque-pass states and the two texture stages directly. The last test reads
 * the fixture's BSP section writer back through the readers of CBspNode, CBspLeaf and CBrush.
 */
#include "support/LevelFixture.h"
#include "support/RecordingDeviceFixture.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/TestEntity.h"

#include <gtest/gtest.h>

#include <sstream>

using level_fixture::Box;
using level_fixture::BuildLevel;
using level_fixture::BuildMaze;
using level_fixture::EntityDesc;

namespace {
// The corridor is three open cells between walls, used as the base level by several tests.
const std::vector<std::string> kCorridor = {
    "#####",
    "#...#",
    "#####",
};
}  // namespace

TEST(Level, StartsEmpty)
{
    // A freshly made level has no tables, and its pellet and bonus counts start at -1, not 0.
    const CLevel level;
    EXPECT_EQ(level.GetVertexFormat(), 0x352u);
    EXPECT_EQ(level.GetTexturesPerSubset(), 2);
    EXPECT_EQ(level.GetMesh(), nullptr);
    EXPECT_EQ(level.m_nodeCount, 0);
    EXPECT_EQ(level.m_pNodes, nullptr);
    EXPECT_EQ(level.m_pLeaves, nullptr);
    EXPECT_EQ(level.m_pBrushes, nullptr);
    EXPECT_EQ(level.m_ppEntities, nullptr);
    EXPECT_EQ(level.m_pLastTouched, nullptr);
    EXPECT_EQ(level.m_pCameras, nullptr);
    EXPECT_EQ(level.m_pWaypoints, nullptr);
    EXPECT_EQ(level.m_pPathTable, nullptr);
    EXPECT_TRUE(level.m_items.empty());
    EXPECT_TRUE(level.m_projectiles.empty());
    EXPECT_EQ(level.m_pelletsLeft, -1);
    EXPECT_EQ(level.m_bonusCount, -1);
    EXPECT_EQ(level.m_playerStartCount, 0);
    EXPECT_EQ(level.m_playerStarts[0].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(level.m_playerStarts[0].yaw, 0.0f);
    EXPECT_EQ(level.m_monsterStarts[49].kind, 0);
    // With no nodes or leaves there is nothing to reject, so the check passes.
    EXPECT_TRUE(level.CheckBspIndices());
}

TEST(Level, ClearFreesEverythingButTheStartsAndTheSweep)
{
    CLevel level;
    BuildMaze(level, kCorridor, {{new TestEntity(kEntityObstacle), {Box({64, 0, 64}, {128, 64, 128})}}});
    level.m_pLastTouched = level.m_ppEntities[0];
    level.m_items.push_back(new CItem(kItemPellet));
    level.m_projectiles.push_back(new CItem(kItemShot));
    level.m_pCameras = new CameraRecord[2];
    level.m_cameraCount = 2;
    level.m_pWaypoints = new Waypoint[3];
    level.m_waypointCount = 3;
    level.m_pPathTable = new CPathCost[9]();
    level.m_pathCellCount = 9;
    level.m_pSubsetDrawn = new BYTE[4]();
    level.m_playerStarts[0].position = D3DXVECTOR3(1, 2, 3);
    level.m_playerStartCount = 1;
    level.m_pelletsLeft = 5;
    level.m_bonusCount = 2;
    // The pellet type list is not owned by the level. Clear leaves the pointer to this local array
    // as it is, which the last check confirms.
    const DWORD types[] = {kItemPellet};
    level.m_pPelletTypes = types;
    // The sweep fills m_sweep, which is copied here so it can be compared after Clear.
    level.TestSweep(D3DXVECTOR3(96, 32, 96), D3DXVECTOR3(160, 32, 96), 0, kMaskBody);
    const SweepState sweep = level.m_sweep;

    level.Clear();
    // All four counts are summed, so any one of them left non-zero fails the check.
    EXPECT_EQ(level.m_nodeCount + level.m_leafCount + level.m_brushCount + level.m_entityCount, 0);
    EXPECT_EQ(level.m_pNodes, nullptr);
    EXPECT_EQ(level.m_pLeaves, nullptr);
    EXPECT_EQ(level.m_pBrushes, nullptr);
    EXPECT_EQ(level.m_ppEntities, nullptr);
    EXPECT_EQ(level.m_pLastTouched, nullptr);
    EXPECT_EQ(level.m_pCameras, nullptr);
    EXPECT_EQ(level.m_cameraCount, 0);
    EXPECT_EQ(level.m_pWaypoints, nullptr);
    EXPECT_EQ(level.m_pPathTable, nullptr);
    EXPECT_EQ(level.m_waypointCount + level.m_pathCellCount, 0);
    EXPECT_EQ(level.m_pSubsetDrawn, nullptr);
    EXPECT_TRUE(level.m_items.empty());
    EXPECT_TRUE(level.m_projectiles.empty());
    EXPECT_EQ(level.m_pelletsLeft, -1);
    EXPECT_EQ(level.m_bonusCount, -1);
    EXPECT_EQ(level.m_playerStartCount, 0);
    // Kept: the start records' contents, the sweep state and the pellet types.
    EXPECT_EQ(level.m_playerStarts[0].position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(level.m_sweep.end, sweep.end);
    EXPECT_EQ(level.m_sweep.mask, sweep.mask);
    EXPECT_EQ(level.m_pPelletTypes, types);
}

TEST(Level, CheckBspIndicesRefusesBadReferences)
{
    struct Case {
        const char* what;
        void (*spoil)(CLevel&);
        // The cycle case is not swept, since a walk following it would loop back to the root.
        bool walkable = true;  // a cycle is only refused, never walked
    };
    const Case cases[] = {
        {"node beyond the table", [](CLevel& l) { l.m_pNodes[0].first = l.m_nodeCount; }},
        {"leaf beyond the table", [](CLevel& l) { l.m_pNodes[0].second = LeafReference(l.m_leafCount); }},
        {"cycle back to the root", [](CLevel& l) { l.m_pNodes[l.m_nodeCount - 1].first = 0; }, false},
        {"leaf brush beyond the table", [](CLevel& l) { l.m_pLeaves[0].brushes[0] = l.m_brushCount; }},
        {"negative leaf brush", [](CLevel& l) { l.m_pLeaves[0].brushes[0] = -1; }},
        {"entity range beyond the table", [](CLevel& l) { l.m_ppEntities[0]->m_brushCount = 2; }},
        {"entity range start negative", [](CLevel& l) { l.m_ppEntities[0]->m_firstBrush = -1; }},
        {"missing entity", [](CLevel& l) {
             delete l.m_ppEntities[0];
             l.m_ppEntities[0] = nullptr;
         }},
    };
    for (const Case& c : cases) {
        CLevel level;
        // Every case starts from a fresh, valid level, so each spoiled reference is checked on its
        // own.
        BuildMaze(level, kCorridor, {{new TestEntity(), {Box({64, 0, 64}, {128, 64, 128})}}}, 2);
        // At least two nodes are needed so that the cycle case edits a node other than the root.
        ASSERT_GE(level.m_nodeCount, 2);
        ASSERT_TRUE(level.CheckBspIndices()) << c.what;
        c.spoil(level);
        EXPECT_FALSE(level.CheckBspIndices()) << c.what;
        // A reference outside its table is skipped by the walks, never read.
        if (c.walkable)
            level.TestSweep(D3DXVECTOR3(32, 32, 96), D3DXVECTOR3(300, 32, 96), 8, kMaskBody);
    }
}

TEST(Level, ResetsAndFindsEntities)
{
    CLevel level;
    auto* plain = new TestEntity(kEntityPlain);
    auto* shooter = new TestEntity(kEntityShooter);
    auto* turret = new TestEntity(kEntityTurret);
    auto* block = new TestEntity(kEntitySlidingBlock, true, false, 1);
    BuildLevel(level, {},
               {{plain, {Box({0, 0, 0}, {10, 10, 10})}},
                {shooter, {Box({100, 0, 0}, {110, 10, 10})}},
                {turret, {Box({200, 0, 0}, {210, 10, 10})}},
                {block, {Box({300, 0, 0}, {310, 10, 10})}}});
    // The counters are zeroed after building, so only the calls below are counted.
    for (auto* e : {plain, shooter, turret, block})
        e->resets = 0;
    level.m_pLastTouched = plain;

    // ResetEntities resets every entity except the shooter and passes the texture on to the
    // turret. It also forgets the last touched entity.
    level.ResetEntities(7);
    EXPECT_EQ(plain->resets, 1);
    EXPECT_EQ(shooter->resets, 0);  // fixed shooters keep their own reset
    EXPECT_EQ(turret->resets, 1);
    EXPECT_EQ(turret->lastTexture, 7);
    EXPECT_EQ(level.m_pLastTouched, nullptr);

    // Only entities of the given kind are reset, here the turret alone.
    level.ResetEntitiesOfType(kEntityTurret, 9);
    EXPECT_EQ(turret->resets, 2);
    EXPECT_EQ(turret->lastTexture, 9);
    EXPECT_EQ(plain->resets, 1);

    EXPECT_TRUE(level.FindEntityOfType(kEntityPlain));
    EXPECT_TRUE(level.FindEntityOfType(kEntityShooter));
    EXPECT_FALSE(level.FindEntityOfType(kEntityLaser));
    EXPECT_FALSE(level.FindEntityOfType(4));  // sliding block of sub-kind 0
    EXPECT_TRUE(level.FindEntityOfType(5));   // sub-kind 1
    EXPECT_FALSE(level.FindEntityOfType(6));

    // Obstacles, shooters and turrets block; bounds included.
    EXPECT_FALSE(level.IsInsideBlockingEntity(D3DXVECTOR3(5, 5, 5)));    // plain
    // (110, 10, 10) is the shooter box's top corner, so box bounds count as inside. 210.01 is just
    // past the turret's face.
    EXPECT_TRUE(level.IsInsideBlockingEntity(D3DXVECTOR3(110, 10, 10)));  // shooter, corner
    EXPECT_TRUE(level.IsInsideBlockingEntity(D3DXVECTOR3(200, 0, 5)));   // turret, face
    EXPECT_FALSE(level.IsInsideBlockingEntity(D3DXVECTOR3(210.01f, 5, 5)));
    EXPECT_FALSE(level.IsInsideBlockingEntity(D3DXVECTOR3(305, 5, 5)));   // sliding block
}

class LevelRender : public RecordingDeviceFixture {};

TEST_F(LevelRender, PassStatesAndStages)
{
    CLevel level;
    // SetRenderStates(true) sets the alpha-pass blend and alpha-test states together with linear
    // filtering on stage 1.
    level.SetRenderStates(true);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(StageState(1, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
    level.SetupRenderStates();  // the opaque pass
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));

    // Stage 0 passes the surface texture through, and stage 1 works on the result of stage 0, with
    // wrapping on both.
    level.SetupTextureStages(0);
    level.SetupTextureStages(1);
    EXPECT_EQ(StageState(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(StageState(1, D3DTSS_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(StageState(1, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_CURRENT));
}

// WriteBspSections writes each section as a count followed by its records, in the order nodes,
// leaves, brushes. This test reads them back in that order and compares the fields with the level.
TEST(LevelFixture, BspSectionsRoundTripThroughTheirWriters)
{
    CLevel level;
    BuildMaze(level, {"#####", "#..~#", "#.#.#", "#####"}, {}, 3);
    ASSERT_TRUE(level.CheckBspIndices());
    std::ostringstream out;
    level_fixture::WriteBspSections(out, level);

    std::istringstream in(out.str());
    int count = 0;
    ASSERT_TRUE(in >> count);
    ASSERT_EQ(count, level.m_nodeCount);
    for (int i = 0; i < count; ++i) {
        CBspNode node;
        ASSERT_TRUE(CBspNode::Read(in, node));
        EXPECT_EQ(node.first, level.m_pNodes[i].first);
        EXPECT_EQ(node.second, level.m_pNodes[i].second);
        // The plane's d and the box max are compared along with both children.
        EXPECT_EQ(node.d, level.m_pNodes[i].d);
        EXPECT_EQ(node.max, level.m_pNodes[i].max);
    }
    ASSERT_TRUE(in >> count);
    ASSERT_EQ(count, level.m_leafCount);
    for (int i = 0; i < count; ++i) {
        CBspLeaf leaf;
        ASSERT_TRUE(CBspLeaf::Read(in, leaf));
        ASSERT_EQ(leaf.brushCount, level.m_pLeaves[i].brushCount);
        for (int k = 0; k < leaf.brushCount; ++k)
            EXPECT_EQ(leaf.brushes[k], level.m_pLeaves[i].brushes[k]);
    }
    ASSERT_TRUE(in >> count);
    ASSERT_EQ(count, level.m_brushCount);
    for (int i = 0; i < count; ++i) {
        CBrush brush;
        ASSERT_TRUE(in >> brush);
        EXPECT_EQ(brush.flags, level.m_pBrushes[i].flags);
        // Only one plane of each brush is compared, together with the brush flags.
        EXPECT_EQ(brush.planes[4], level.m_pBrushes[i].planes[4]);
    }
}
