// The maze world: its player with the five effects, monsters by kind, the
// bonus tables and the monster pass.
#include "actors/MazeWorld.h"

#include "WorldTestSupport.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "core/Random.h"
#include "models/BurstParticles.h"
#include "models/FlameParticles.h"
#include "models/HaloParticles.h"
#include "models/ImplodeParticles.h"
#include "models/RingParticles.h"
#include "models/SparkleParticles.h"
#include "models/SpiralParticles.h"
#include "world/Item.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using world_test::CountingActor;

// Fixture for the maze world tests. It resets the shared random sequence so spawns and draws
// repeat from test to test. It also writes the pyramid model under the two names the player build
// loads. Only these two files exist in the data folder, so any other path asked for fails to load.
class MazeWorldTest : public world_test::WorldFixture {
protected:
    void SetUp() override
    {
        // Stops here if the base setup failed, before files are written into a folder that may not
        // exist.
        ASSERT_NO_FATAL_FAILURE(WorldFixture::SetUp());
        RandomReset();
        // "3d_datas\\absent" is deliberately never written, which is what makes the broken path
        // list in the next test fail.
        for (const char* name : {"greedys", "greedy_fusee"})
            std::ofstream(folder / "3d_datas" / (std::string(name) + ".x")) << world_test::PyramidX();
    }
};

// A fresh world holds one player count, points at the few-monsters table and owns no player object
// until a mesh build creates one.
TEST_F(MazeWorldTest, OnePlayerAndTheFewMonstersTable)
{
    CMazeWorld world(60, 50);
    EXPECT_EQ(world.m_playerCount, 1);
    EXPECT_EQ(world.m_itemTypeTable, g_RandomBonusesFew);
    // The three tables are pinned value by value; entries 1, 2 and 6 are the same in all three,
    // the rest differ by table.
    const DWORD few[8] = {0x100a, 0x2011, 0x2012, 0x100e, 0x2005, 0x2011, 0x2013, 0x2005};
    const DWORD many[8] = {0x100a, 0x2011, 0x2012, 0x2005, 0x2005, 0x100e, 0x2013, 0x100a};
    const DWORD late[8] = {0x2014, 0x2011, 0x2012, 0x2015, 0x2005, 0x2015, 0x2013, 0x100a};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_RandomBonusesFew[i], few[i]) << i;
        EXPECT_EQ(g_RandomBonusesMany[i], many[i]) << i;
        EXPECT_EQ(g_RandomBonusesLate[i], late[i]) << i;
    }
    // SetItemTypeTable stores the table pointer itself, so the check is pointer equality rather
    // than contents.
    world.SetItemTypeTable(g_RandomBonusesLate);
    EXPECT_EQ(world.m_itemTypeTable, g_RandomBonusesLate);
    EXPECT_EQ(world.Player(0), nullptr);
    EXPECT_EQ(world.Player(1), nullptr);
}

TEST_F(MazeWorldTest, PlayerBuiltOnItsMeshSlotsWithFiveEffects)
{
    CMazeWorld world(60, 50);
    // A model that fails: no slot, no player.
    const char* broken[] = {"3d_datas\\greedys", "3d_datas\\absent"};
    // The first path loads but the second does not, so the build returns E_FAIL, leaves the slot
    // at -1 and creates no player; index 1 is refused with E_INVALIDARG in a world of one player.
    EXPECT_EQ(world.CreatePlayerMesh(0, broken, 2, 0), E_FAIL);
    EXPECT_EQ(world.m_playerMeshSlots[0], -1);
    EXPECT_EQ(world.Player(0), nullptr);
    EXPECT_EQ(world.CreatePlayerMesh(1, broken, 2, 0), E_INVALIDARG);

    const char* paths[] = {"3d_datas\\greedys", "3d_datas\\greedy_fusee", "3d_datas\\greedy_fusee"};
    // The slot count before the build is where the three models land, in consecutive slots first,
    // first+1, first+2, and m_playerMeshSlots[0] records first.
    const int first = static_cast<int>(world.m_pMeshSlots->m_count);
    ASSERT_EQ(world.CreatePlayerMesh(0, paths, 3, 0), S_OK);
    EXPECT_EQ(world.m_playerMeshSlots[0], first);
    CPlayer* player = world.Player(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_lives, 5);
    EXPECT_EQ(player->m_pLevel, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(player->m_models[i], world.m_pMeshSlots->m_models[first + i]) << i;

    auto* appear = dynamic_cast<CImplodeParticles*>(player->m_effects[kAppearSlot]);
    auto* burst = dynamic_cast<CBurstParticles*>(player->m_effects[kExplodeSlot]);
    auto* flame = dynamic_cast<CFlameParticles*>(player->m_effects[kFlameSlot]);
    ASSERT_NE(appear, nullptr);
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(flame, nullptr);
    EXPECT_NE(dynamic_cast<CRingParticles*>(player->m_effects[kShieldSlot]), nullptr);
    EXPECT_NE(dynamic_cast<CSparkleParticles*>(player->m_effects[kSparkleSlot]), nullptr);
    // A new player carries 15 appear particles and 25 burst particles; the flame sits a tenth of
    // the model height below, e.g. a height of 64 gives an offset of -6.4.
    EXPECT_EQ(appear->GetActiveCount(), 15);
    EXPECT_EQ(burst->GetActiveCount(), 25);
    EXPECT_EQ(appear->colour, D3DXCOLOR(1, 1, 1, 1));
    const float height = player->m_volume.max.y - player->m_volume.min.y;
    ASSERT_GT(height, 0.0f);
    EXPECT_FLOAT_EQ(flame->offset.y, -0.1f * height);
    for (int slot = 0; slot < kEffectSlotCount; ++slot)
        EXPECT_FALSE(player->IsEffectRunning(slot)) << slot;

    // Attached again after the slots were rebuilt: the new models, the same place.
    player->SetPosition(96, 0, 160);
    // The slot set is rebuilt with three box models; AttachPlayer reads the recorded slot index
    // and rebinds the models while keeping the player's position, so the collision volume still
    // centres on z 160.
    world.CreateMeshSlots(50);
    const int slot = world_test::AddBoxModel(*world.m_pMeshSlots);
    for (int i = 0; i < 2; ++i)
        world_test::AddBoxModel(*world.m_pMeshSlots);
    world.m_playerMeshSlots[0] = slot;
    world.AttachPlayer(0);
    EXPECT_EQ(player->m_models[0], world.m_pMeshSlots->m_models[slot]);
    EXPECT_EQ(player->m_position, D3DXVECTOR3(96, 0, 160));
    EXPECT_FLOAT_EQ(player->m_volume.centre.z, 160.0f);
    // An index with no player must return without touching anything.
    world.AttachPlayer(1);  // no such player

    // A second build replaces the player.
    world.CreatePlayer(0, 3);
    EXPECT_NE(world.Player(0), nullptr);
    EXPECT_EQ(world.Player(0)->m_models[0], world.m_pMeshSlots->m_models[slot]);
}

TEST_F(MazeWorldTest, MonstersTakeTheColourSpeedAndEffectsOfTheirKind)
{
    CMazeWorld world(60, 50);
    // The world's level is replaced by an empty one so each spawned monster's level pointer can be
    // compared against a known object.
    delete world.m_pLevel;
    world.m_pLevel = new CLevel;
    const int slot = world_test::AddBoxModel(*world.m_pMeshSlots);
    const D3DXVECTOR3 at(96, 0, 160);
    const float yaw = 90.0f;
    const float speed = 100.0f;
    const float factor = 1.5f;
    // Each of the eight kinds is spawned at speed 100 with factor 1.5, so the base speed is 150
    // for every kind except kind 5, which keeps the plain 100.
    for (int kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE(kind);
        // The last two arguments are texture ids: 42 goes to the frozen halo only, 17 to the
        // appear, burst and spiral effects.
        CMonster* m = world.SpawnMonster(kind, static_cast<WORD>(slot), &at, &yaw, &speed, &factor, 42, 17);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(world.m_actors.back(), m);
        EXPECT_EQ(m->m_kind, kind);
        EXPECT_EQ(m->m_pLevel, world.m_pLevel);
        EXPECT_FLOAT_EQ(m->m_baseSpeed, kind == 5 ? 100.0f : 150.0f);
        EXPECT_EQ(m->m_models[0], world.m_pMeshSlots->m_models[slot]);
        EXPECT_EQ(m->m_position, at);
        EXPECT_FLOAT_EQ(m->m_volume.centre.x, 96.0f);

        const D3DXCOLOR colour = MonsterColour(kind);
        auto* appear = dynamic_cast<CImplodeParticles*>(m->m_effects[kAppearSlot]);
        auto* burst = dynamic_cast<CBurstParticles*>(m->m_effects[kExplodeSlot]);
        auto* spiral = dynamic_cast<CSpiralParticles*>(m->m_effects[kMonsterEffectSlot]);
        auto* halo = dynamic_cast<CHaloParticles*>(m->m_effects[kFrozenHaloSlot]);
        ASSERT_TRUE(appear && burst && spiral && halo);
        // Slot 4 is left empty for monsters.
        EXPECT_EQ(m->m_effects[4], nullptr);
        EXPECT_EQ(appear->colour, colour);
        EXPECT_EQ(burst->colour, colour);
        EXPECT_EQ(burst->GetActiveCount(), 20);
        EXPECT_EQ(appear->textureId, 17u);
        EXPECT_EQ(burst->textureId, 17u);
        EXPECT_EQ(spiral->textureId, 17u);
        EXPECT_EQ(halo->textureId, 42u);
        // Appearing: not yet active.
        EXPECT_TRUE(m->IsEffectRunning(kAppearSlot));
        EXPECT_EQ(m->m_active, 0);
    }
    // Kinds 3 and 4 share a colour, and kind 9 lies past the table and falls back to kind 0's
    // colour.
    EXPECT_EQ(MonsterColour(0), D3DXCOLOR(1.0f, 0.5f, 0.4f, 1.0f));
    EXPECT_EQ(MonsterColour(1), D3DXCOLOR(0.25f, 1.0f, 0.25f, 1.0f));
    EXPECT_EQ(MonsterColour(3), MonsterColour(4));
    EXPECT_EQ(MonsterColour(6), D3DXCOLOR(0.2f, 0.2f, 1.0f, 1.0f));
    EXPECT_EQ(MonsterColour(7), D3DXCOLOR(0.0f, 1.0f, 0.3f, 1.0f));
    EXPECT_EQ(MonsterColour(9), MonsterColour(0));

    // A kind outside the table is drawn as kind 0; a slot outside the set gives no model.
    CMonster* odd = world.SpawnMonster(12, 60, &at, &yaw, &speed, &factor, 42, 17);
    EXPECT_EQ(odd->m_kind, 0);
    EXPECT_EQ(odd->m_models[0], nullptr);
    // Eight from the loop plus the odd one.
    EXPECT_EQ(world.m_actors.size(), 9u);
}

TEST_F(MazeWorldTest, MonsterPassDrawsTheLivingAndTheExploding)
{
    CMazeWorld world(60, 50);
    // Three actors cover the three cases: still alive, dead with an explosion running (alive 0),
    // and gone (alive -1).
    auto* alive = new CountingActor;
    auto* exploding = new CountingActor;
    auto* gone = new CountingActor;
    const D3DXCOLOR white(1, 1, 1, 1);
    exploding->m_effects[kExplodeSlot] = new CBurstParticles(5, 1.0f, 1.0f, D3DXVECTOR3(0, 0, 0), &white);
    for (CountingActor* a : {alive, exploding, gone})
        world.AddActor(a, -1, 0, 0, 0);
    exploding->m_alive = 0;
    exploding->StartExplodeEffect();
    gone->m_alive = -1;

    world.RenderActors(1);  // no camera: nothing
    EXPECT_EQ(alive->renders, 0);

    CCamera camera(CCamera::kFree);
    world.m_pActiveCamera = &camera;
    // With a camera set, passes 1 and 0 each draw the alive and the exploding actor once, and the
    // last pass seen by the actor is 0.
    world.RenderActors(1);
    world.RenderActors(0);
    EXPECT_EQ(alive->renders, 2);
    EXPECT_EQ(alive->lastCamera, &camera);
    EXPECT_EQ(alive->lastPass, 0u);
    EXPECT_EQ(exploding->renders, 2);
    EXPECT_EQ(gone->renders, 0);

    // Once its explosion is disabled, the dead actor is no longer drawn; a pass of 6 reaches the
    // actor as 1.
    exploding->DisableEffect(kExplodeSlot);
    world.RenderActors(6);
    EXPECT_EQ(exploding->renders, 2);
    EXPECT_EQ(alive->lastPass, 1u);
}

}  // namespace
