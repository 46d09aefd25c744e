#include "core/Random.h"
#include "support/LevelFixture.h"
#include "support/TimeLimit.h"
#include "support/VectorTestSupport.h"
#include "world/Item.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using level_fixture::Box;
using level_fixture::BuildLevel;
using level_fixture::kFloorMaterial;
using level_fixture::SetWaypoints;

namespace {

const DWORD kPelletTypes[] = {kItemPellet};
const DWORD kFruitTypes[] = {kItemApple, kItemPear, kItemBanana};

// "x:y" of every item of the type, in list order (y rounded).
std::string Placed(const CLevel& level, DWORD type)
{
    std::string out;
    for (const CItem* item : level.m_items) {
        if (item->GetType() != type)
            continue;
        const D3DXVECTOR3& p = item->GetPosition();
        out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(p.x)) + ":" +
               std::to_string(static_cast<int>(p.y + 0.5f));
    }
    return out;
}

}  // namespace

TEST(LevelItems, PelletsAlongACorridor)
{
    // A floor along x from -32 to 544 with a waypoint at each end (x 0 and
    // 512): nine cells, each showing one rule.
    RandomReset(1);
    CBrushEntity* obstacle = CBrushEntity::Create(kEntityObstacle);
    CBrushEntity* trapdoor = CBrushEntity::Create(kEntityTrapdoor);
    CBrushEntity* laser = CBrushEntity::Create(kEntityLaser);
    CLevel level;
    BuildLevel(level, {Box(V(-32, -16, -32), V(544, 0, 32), kFloorMaterial, kFloorMaterial)},
               {{obstacle, {Box(V(232, 0, -24), V(280, 64, 24))}},
                {trapdoor, {Box(V(296, -16, -32), V(408, 0, 32))}},  // under x 320 and 384
                {laser, {Box(V(376, 0, -32), V(392, 48, 32))}}},    // over x 384 only
               4);
    SetWaypoints(level, {V(0, 12, 0), V(512, 12, 0)});
    level.ComputePaths();
    ASSERT_EQ(level.m_pPathTable[1].hops, 1);

    level.m_playerStartCount = 1;
    level.m_playerStarts[0].position = V(64, 0, 0);
    level.m_monsterStartCount = 2;
    level.m_monsterStarts[0] = StartRecord{V(192, 0, 10), 0, 0, 5};   // spike ball
    level.m_monsterStarts[1] = StartRecord{V(448, 0, 0), 0, 0, 3};    // any other kind
    CItem* apple = level.CreateItem(V(128, 40, 8), kItemApple);       // taken, still in the way
    apple->SetTaken(true);
    level.CountItems(0);

    level.PlacePellets(0, kPelletTypes, 1);
    // x 0 free; 64 the player's start; 128 the apple; 192 the spike ball;
    // 256 the obstacle; 320 over the trapdoor; 384 over trapdoor and laser;
    // 448 free beside another monster's start; 512 free.
    EXPECT_EQ(Placed(level, kItemPellet), "0:13 320:77 384:93 448:13 512:13");
    EXPECT_EQ(level.m_pelletsLeft, 5);
    EXPECT_EQ(level.m_bonusCount, 1);  // the taken apple still counts

    // Another start of the level with pellets left places none.
    level.PlacePellets(1, kFruitTypes, 3);
    EXPECT_EQ(level.m_items.size(), 6u);
    EXPECT_EQ(level.m_pelletsLeft, 5);
    EXPECT_EQ(level.m_pelletTypeCount, 3);
}

TEST(LevelItems, CandidatesPerLinkAndFruitInTurn)
{
    // Links of 64, 128 and 64 units: 2 + 3 + 2 candidates, ends shared, so
    // 5 cells; the fruit types go round in the order of the pair loop.
    RandomReset(2);
    CLevel level;
    BuildLevel(level, {Box(V(-96, -16, -32), V(288, 0, 96), kFloorMaterial, kFloorMaterial)});
    SetWaypoints(level, {V(0, 12, 0), V(64, 12, 0), V(192, 12, 0), V(192, 12, 64)});
    level.ComputePaths();
    level.PlacePellets(1, kFruitTypes, 3);
    std::string got;
    for (const CItem* item : level.m_items)
        got += std::to_string(static_cast<int>(item->GetPosition().x)) + "," +
               std::to_string(static_cast<int>(item->GetPosition().z)) + "=" +
               std::to_string(item->GetType() - kItemApple) + " ";
    EXPECT_EQ(got, "0,0=0 64,0=1 128,0=2 192,0=0 192,64=1 ");
    EXPECT_EQ(level.m_bonusCount, 5);
    EXPECT_EQ(level.m_pelletsLeft, 5);  // a bonus level counts its bonuses

    // Snapping truncates toward zero: a waypoint at x -40 puts its pellet at 0.
    CLevel negative;
    BuildLevel(negative, {Box(V(-96, -16, -32), V(96, 0, 32), kFloorMaterial, kFloorMaterial)});
    SetWaypoints(negative, {V(-40, 12, 0), V(24, 12, 0)});
    negative.ComputePaths();
    negative.PlacePellets(0, kPelletTypes, 1);
    EXPECT_EQ(Placed(negative, kItemPellet), "0:13");

    // Nothing to hand out, or no table: no pellets.
    CLevel bare;
    SetWaypoints(bare, {V(0, 12, 0), V(64, 12, 0)});
    bare.PlacePellets(0, kPelletTypes, 1);
    EXPECT_TRUE(bare.m_items.empty());
    bare.ComputePaths();
    bare.PlacePellets(0, nullptr, 0);
    bare.PlacePelletsAlong(0, 5, 64);
    EXPECT_TRUE(bare.m_items.empty());
    EXPECT_EQ(bare.m_pelletsLeft, 0);
}

TEST(LevelItems, CountingAndTaking)
{
    RandomReset(3);
    CLevel level;
    CItem* a = level.CreateItem(V(0, 0, 0), kItemPellet);
    CItem* b = level.CreateItem(V(16, 24, -16), kItemPellet);  // on the corner of the box
    CItem* c = level.CreateItem(V(17, 0, 0), kItemPellet);     // just outside
    CItem* exit = level.CreateItem(V(0, 0, 0), kItemExit);
    CItem* fruit = level.CreateItem(V(0, 10, 0), kItemBanana);
    b->SetTaken(true);
    level.CountItems(0);
    EXPECT_EQ(level.m_pelletsLeft, 2);
    EXPECT_EQ(level.m_bonusCount, 1);

    level.TakeItemsNear(V(0, 0, 0), kItemExit, 0);
    EXPECT_TRUE(a->IsTaken());
    EXPECT_TRUE(fruit->IsTaken());
    EXPECT_FALSE(c->IsTaken());
    EXPECT_FALSE(exit->IsTaken());
    EXPECT_EQ(level.m_pelletsLeft, 1);  // b was taken already

    level.TakeItemsNear(V(0, 0, 0), 0, 0);
    EXPECT_TRUE(exit->IsTaken());
    EXPECT_EQ(level.m_pelletsLeft, 1);

    level.TakeAllPellets();
    EXPECT_TRUE(c->IsTaken());
    EXPECT_EQ(level.m_pelletsLeft, 0);
    level.CountItems(0);
    EXPECT_EQ(level.m_pelletsLeft, 0);
    EXPECT_EQ(level.m_bonusCount, 1);

    for (CItem* item : level.m_items)
        item->SetTaken(false);
    level.TakeAllItems();
    for (const CItem* item : level.m_items)
        EXPECT_TRUE(item->IsTaken());
    EXPECT_EQ(level.m_pelletsLeft, 0);
    level.CountItems(1);
    EXPECT_EQ(level.m_pelletsLeft, 1);  // the bonus count
}

TEST(LevelItems, PelletsStayWithinTheirBudget)
{
    // Eight pairs of waypoints 262144 apart (4096 spots a link): the level
    // start tries kPelletCandidateBudget spots, not 32768 (each tested
    // against every item: 26 s), and is quick.
    std::vector<D3DXVECTOR3> pairs;
    for (int k = 0; k < 8; ++k) {
        pairs.push_back(V(10000.0f + 64 * k, 12, 0));
        pairs.push_back(V(10000.0f + 64 * k, 12, 262144));
    }
    CLevel level;
    SetWaypoints(level, pairs);
    level.ComputePaths();
    const double start = time_limit::ThreadSeconds();
    level.PlacePellets(0, kPelletTypes, 1);
    EXPECT_LT(time_limit::ThreadSeconds() - start, time_limit::Limit(1.0));
    // A few spots of the short links between the pairs are taken already.
    EXPECT_LE(level.m_items.size(), static_cast<size_t>(kPelletCandidateBudget));
    EXPECT_GT(level.m_items.size(), static_cast<size_t>(kPelletCandidateBudget - 16));
    EXPECT_EQ(level.m_pelletsLeft, static_cast<int>(level.m_items.size()));
}

TEST(LevelItems, PlacementSeesEveryItemAsCanPlacePelletDoes)
{
    // Items scattered about the spots of a grid of links, some on the edges
    // of a spot's box, some far out or not numbers: the level start leaves
    // free exactly the spots CanPlacePellet finds free.
    RandomReset(5);
    std::vector<D3DXVECTOR3> points;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            points.push_back(V(256.0f * c - 320, 12, 256.0f * r - 320));
    CLevel level;
    SetWaypoints(level, points);
    level.ComputePaths();
    const float offsets[] = {-16.0f, -15.99f, 0.0f, 16.0f, 16.01f, -48.0f, 48.0f};
    for (int i = 0; i < 300; ++i) {
        const float x = 64.0f * static_cast<float>(RandomNext() % 16 - 6) + offsets[RandomNext() % 7];
        const float z = 64.0f * static_cast<float>(RandomNext() % 16 - 6) + offsets[RandomNext() % 7];
        level.CreateItem(V(x, 12.0f + static_cast<float>(RandomNext() % 160) - 80.0f, z), kItemApple);
    }
    level.CreateItem(V(3e38f, 0, 0), kItemApple);
    level.CreateItem(V(std::numeric_limits<float>::quiet_NaN(), 0, 0), kItemApple);
    level.CountItems(0);

    // The expected spots, one link at a time with the plain test.
    CLevel plain;
    SetWaypoints(plain, points);
    plain.ComputePaths();
    for (const CItem* item : level.m_items)
        plain.CreateItem(item->GetPosition(), item->GetType());
    plain.m_pPelletTypes = kPelletTypes;
    plain.m_pelletTypeCount = 1;
    const int n = plain.m_waypointCount;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            if (plain.m_pPathTable[j * n + i].hops == 1)
                plain.PlacePelletsAlong(i, j, 64.0f);

    level.PlacePellets(0, kPelletTypes, 1);
    EXPECT_GT(Placed(level, kItemPellet).size(), 0u);
    EXPECT_EQ(Placed(level, kItemPellet), Placed(plain, kItemPellet));
}
