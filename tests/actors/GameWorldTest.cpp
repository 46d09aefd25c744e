// The game world: construction, static models, level loads, item visuals,
// bonus placing, the actor list, the draw passes and the sound slots.
#include "actors/GameWorld.h"

#include "WorldTestSupport.h"
#include "core/Random.h"
#include "media/MediaGlobals.h"
#include "models/ParticleSystem.h"
#include "models/TexturedModel.h"
#include "support/LevelFixture.h"
#include "support/LevelMeshFixture.h"
#include "support/ScratchFolder.h"
#include "support/TextureTestSupport.h"
#include "world/BonusModel.h"
#include "world/Item.h"
#include "world/Level.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using level_fixture::CellPoint;
using world_test::CountingActor;
using world_test::kDt;

// Two corridors joined at both ends around a wall block in the middle row. Cells (1, 1) and (5, 1)
// hold the waypoints, and (5, 3) holds the teleporter that leads to (1, 3).
const std::vector<std::string> kMaze = {
    "#######",
    "#.....#",
    "#.###.#",
    "#.....#",
    "#######",
};

// Makes a kItemNone item, retypes it with SetType at the position with its value and target, adds
// it to the level and returns it for the test to inspect.
CItem* AddItem(CLevel& level, DWORD type, const D3DXVECTOR3& position, float value = 0.0f,
               const D3DXVECTOR3& target = D3DXVECTOR3(0, 0, 0))
{
    CItem* item = new CItem(kItemNone, 1);
    item->SetType(type, position, target, value, 1);
    level.AddItem(item);
    return item;
}

// The maze with its mesh, a pellet, an apple and a teleporter, and two waypoints.
void BuildTestLevel(CLevel& level)
{
    // BuildMaze lays out the cells. Then the mesh text for the same rows is read into the level's
    // CMeshModel part, and ASSERT_TRUE(mesh) fails this helper if that read failed.
    level_fixture::BuildMaze(level, kMaze);
    std::istringstream mesh(level_fixture::MazeMeshText(kMaze));
    mesh >> static_cast<CMeshModel&>(level);
    ASSERT_TRUE(mesh);
    AddItem(level, kItemPellet, CellPoint(2, 1, 8));
    AddItem(level, kItemApple, CellPoint(3, 1, 8), 500.0f);
    AddItem(level, kItemTeleporter, CellPoint(5, 3, 8), 0.0f, CellPoint(1, 3, 0));
    // The waypoints are set by hand in this order: count, then array, then AllocPathMatrix once
    // both exist.
    level.m_waypointCount = 2;
    level.m_pWaypoints = new Waypoint[2];
    level.m_pWaypoints[0].position = CellPoint(1, 1, 0);
    level.m_pWaypoints[1].position = CellPoint(5, 1, 0);
    level.AllocPathMatrix();
    level.m_playerStarts[0].position = CellPoint(1, 1, 0);
    level.m_playerStartCount = 1;
    // CountItems recounts the items so counters such as m_pelletsLeft match the three items just
    // added.
    level.CountItems(0);
}

// <folder>/<name>/<name>.s3d and its texture list.
void WriteLevelFile(const fs::path& folder, const std::string& name)
{
    // An ASSERT inside BuildTestLevel returns only from that helper, so its failure is checked
    // here before anything is written.
    CLevel level;
    ASSERT_NO_FATAL_FAILURE(BuildTestLevel(level));
    fs::create_directories(folder / name);
    std::ofstream out(folder / name / (name + ".s3d"));
    CLevel::Write(out, level);
    ASSERT_TRUE(out);
    // The texture list gives its count, 2, then one path per line.
    std::ofstream(folder / name / (name + ".s3d.tex")) << "2\nlevel/wall.dds\nlevel/lightmap.dds\n";
}

class GameWorldTest : public world_test::WorldFixture {
protected:
    // RandomReset and ResetPickRandomNotLast start random draws from the same point in every test,
    // so the bonus draws repeat run to run.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldFixture::SetUp());
        RandomReset();
        ResetPickRandomNotLast();
    }
    void TearDown() override
    {
        // The level importer is set statically, so it is cleared after every test to keep a
        // recording converter from reaching later ones.
        CGameWorld::SetLevelImporter(nullptr);
        WorldFixture::TearDown();
    }

    // A level built in memory in place of the world's.
    CLevel& GiveLevel(CGameWorld& world)
    {
        // The world deletes the level it holds before the new empty one takes its place.
        delete world.m_pLevel;
        world.m_pLevel = new CLevel;
        return *world.m_pLevel;
    }

    // Models with a box in the world's model slots 1..20 and pictures 1..8 with ids 100 + index.
    static void GiveVisuals(CGameWorld& world)
    {
        // Slots 1..20 leave slot 0 empty, and m_nextModel = 21 keeps later adds after them.
        // Picture 0 gets id 0 and pictures 1..8 get 101..108, which the item-visual test reads as
        // 100 + sprite.
        for (DWORD i = 1; i <= 20; ++i) {
            auto* model = new CTexturedModel;
            model->SetBox(D3DXVECTOR3(-8, -8, -8), D3DXVECTOR3(8, 8, 8));
            world.m_models[i] = model;
        }
        world.m_nextModel = 21;
        world.m_bonusTextures = new DWORD[9];
        for (DWORD i = 0; i < 9; ++i)
            world.m_bonusTextures[i] = i == 0 ? 0 : 100 + i;
        world.m_bonusTextureCount = 9;
    }
};

TEST_F(GameWorldTest, ConstructionClampsThePlayersAndSetsUpTheSoundSlots)
{
    // Asking for 6 players gives 4, each with no character and mesh slot -1.
    CGameWorld world(60, 50, 6);
    EXPECT_EQ(world.m_playerCount, 4);
    for (BYTE i = 0; i < 4; ++i) {
        EXPECT_EQ(world.m_players[i], nullptr);
        EXPECT_EQ(world.m_playerMeshSlots[i], -1);
    }
    // Only indices 0..3 exist, so index 4 gives null.
    EXPECT_EQ(world.GetPlayerCharacter(4), nullptr);
    EXPECT_EQ(world.m_pLevel, nullptr);
    EXPECT_EQ(world.m_pActiveCamera, nullptr);
    EXPECT_EQ(world.m_nextModel, 1u);
    // The mesh slot set's capacity is the second constructor argument, 50.
    EXPECT_EQ(world.m_pMeshSlots->m_capacity, 50u);
    // The constructor sets the mixer's channel count and binds each sound slot to the channel of
    // its own index, with no chunk yet.
    EXPECT_EQ(Mix_AllocateChannels(-1), kMixerChannelCount);
    for (int i = 0; i < kSoundSlotCount; ++i) {
        EXPECT_EQ(world.m_sounds[i]->chunk, nullptr);
        EXPECT_EQ(world.m_sounds[i]->channel, i);
    }

    // No model table: nothing to add to.
    CGameWorld bare(0, 0, 1);
    EXPECT_EQ(bare.m_models, nullptr);
    EXPECT_EQ(bare.AddModel("3d_datas\\pyramide.x"), E_OUTOFMEMORY);
    EXPECT_EQ(bare.m_nextModel, 1u);
}

TEST_F(GameWorldTest, DeviceObjectsAreTheCamerasBillboardBuffers)
{
    CGameWorld world(60, 50, 2);
    auto* player = new CountingActor;
    world.m_players[1] = player;
    world.RestoreDeviceObjects();
    EXPECT_NE(world.m_camera.GetBillboardBuffer(), nullptr);
    EXPECT_NE(player->m_camera.GetBillboardBuffer(), nullptr);
    world.InvalidateDeviceObjects();
    EXPECT_EQ(world.m_camera.GetBillboardBuffer(), nullptr);
    EXPECT_EQ(player->m_camera.GetBillboardBuffer(), nullptr);
    world.RestoreDeviceObjects();  // released again by the destructors
}

TEST_F(GameWorldTest, ModelsKeepTheirIndicesWhenALoadFails)
{
    // Only `count` entries are read, so the fourth name is never reached. The third name has no
    // file and makes the whole call fail.
    CGameWorld world(5, 4, 1);
    const char* names[] = {"pyramide", "pyramide", "absent", "pyramide"};
    const DWORD count = 3;
    EXPECT_TRUE(FAILED(world.LoadDataModels(names, &count)));
    ASSERT_NE(world.m_models[0], nullptr);
    EXPECT_GT(world.m_models[0]->GetFaceCount(), 0u);
    EXPECT_GT(world.m_models[1]->GetFaceCount(), 0u);
    ASSERT_NE(world.m_models[2], nullptr);  // the failed load keeps its slot
    EXPECT_EQ(world.m_models[2]->GetFaceCount(), 0u);
    EXPECT_EQ(world.m_nextModel, 3u);       // stopped after the failure

    // The sky takes the next free slot, 3, and the following AddModel takes 4, leaving m_nextModel
    // at 5. The table is full at 5 here.
    EXPECT_EQ(world.LoadSky("3d_datas\\pyramide.x"), S_OK);
    EXPECT_EQ(world.m_skyModel, 3u);
    EXPECT_EQ(world.AddModel("3d_datas\\pyramide.x"), S_OK);
    EXPECT_EQ(world.m_nextModel, 5u);
    // A full table refuses without writing past it.
    EXPECT_EQ(world.AddModel("3d_datas\\pyramide.x"), E_OUTOFMEMORY);
    EXPECT_EQ(world.m_nextModel, 5u);

    // Bonus pictures: a null name gives id 0, a picture that is not there fails.
    const char* pictures[] = {nullptr, "absent.dds"};
    const int pictureCount = 2;
    // Both entries are still written, as 0, and the count becomes 2 even though the call fails.
    EXPECT_EQ(world.LoadBonusTexturesN(pictures, &pictureCount), E_FAIL);
    ASSERT_EQ(world.m_bonusTextureCount, 2);
    EXPECT_EQ(world.m_bonusTextures[0], 0u);
    EXPECT_EQ(world.m_bonusTextures[1], 0u);
    const int outside = 2;
    // Index 2 is one past this two-entry table, so the single-picture load fails.
    EXPECT_EQ(world.LoadBonusTexture(&outside, nullptr), E_FAIL);

    // Mesh slots: the slot filled, or -1.
    EXPECT_EQ(world.AddMesh("3d_datas\\absent", 0, nullptr), -1);
    EXPECT_EQ(world.MeshSlotEntry(3, 2), nullptr);
    EXPECT_EQ(world.MeshSlotEntry(-1, 1), nullptr);
    EXPECT_EQ(world.MeshSlotEntry(2, 2), world.m_pMeshSlots->m_models + 2);
}

TEST_F(GameWorldTest, LoadsALevelWithItsTextureList)
{
    // The level file is written into the scratch folder first, so the load reads it from disk.
    ASSERT_NO_FATAL_FAILURE(WriteLevelFile(folder / "maze", "maze_1"));
    const DWORD before = g_pTextureManager->Count();
    CGameWorld world(60, 50, 1);
    ASSERT_TRUE(world.TryLoadLevel("maze/", "maze_1", false));
    CLevel* level = world.GetLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_GT(level->m_nodeCount, 0);
    EXPECT_EQ(level->m_items.size(), 3u);
    EXPECT_EQ(level->m_waypointCount, 2);
    // The level's texture ids start where the manager's count stood before the load.
    EXPECT_EQ(level->GetTextureIdBase(), before);
}

TEST_F(GameWorldTest, AFailedLoadIsReportedAndLeavesAnEmptyWorldThatStillRuns)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevelFile(folder / "maze", "maze_1"));
    fs::create_directories(folder / "maze" / "broken_1");
    // broken_1 exists but holds only one short line of numbers, so the read fails part way instead
    // of failing to find the file.
    std::ofstream(folder / "maze" / "broken_1" / "broken_1.s3d") << "274 4 2 1\n";
    CGameWorld world(60, 50, 1);
    // A filled mesh slot lets the added actor get a model.
    const int slot = world_test::AddBoxModel(*world.m_pMeshSlots);
    auto* player = new CountingActor;
    world.m_players[0] = player;
    // Each failure starts from a freshly loaded good level with one actor. So it shows what a
    // failed load discards: nodes, items and actors. The player is pointed at the new empty level.
    for (const char* name : {"missing_1", "broken_1"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(world.LoadLevel("maze/", "maze_1", false));
        world.AddActor(new CountingActor, static_cast<short>(slot), 0, 0, 0);
        ASSERT_EQ(world.GetLevel()->m_items.size(), 3u);

        EXPECT_FALSE(world.LoadLevel("maze/", name, false));
        CLevel* level = world.GetLevel();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->m_nodeCount, 0);
        EXPECT_TRUE(level->m_items.empty());
        EXPECT_TRUE(world.m_actors.empty());
        EXPECT_EQ(player->m_pLevel, level);

        // Updates, draws and placing stay safe.
        CCamera camera(CCamera::kFree);
        world.m_pActiveCamera = &camera;
        world.Update(kDt, true);
        world.UpdateLevelEntities(kDt);
        world.RenderBackground(nullptr);
        world.RenderLevel(nullptr, false);
        world.RenderLevelItems();
        world.RenderLevelEffects();
        // With no waypoints there is nowhere to put the exit, and with no items, creating visuals
        // has nothing to do and reports success.
        EXPECT_EQ(world.SpawnStartItem(), nullptr);
        EXPECT_TRUE(world.CreateLevelItemVisuals(nullptr, nullptr));
    }
    // The player kept being updated through the world while the level was empty.
    EXPECT_GT(player->updates, 0);
}

// RecordingImporter is installed as the level converter. It logs each call as dir|name|levelPath
// and answers with g_importResult, which the test changes between calls.
bool RecordingImporter(const char* dir, const char* name, const char* levelPath);
std::vector<std::string> g_importCalls;
bool g_importResult = true;

bool RecordingImporter(const char* dir, const char* name, const char* levelPath)
{
    g_importCalls.push_back(std::string(dir) + "|" + name + "|" + levelPath);
    return g_importResult;
}

TEST_F(GameWorldTest, AnImportLoadConvertsFirstAndFailsWithoutAConverter)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevelFile(folder / "maze", "maze_1"));
    CGameWorld world(60, 50, 1);
    ASSERT_TRUE(world.LoadLevel("maze/", "maze_1", false));
    CLevel* loaded = world.GetLevel();
    loaded->TakeAllItems();  // marks the level in memory

    // No converter: nothing is loaded, the level stays.
    EXPECT_FALSE(world.LoadLevel("maze/", "maze_1", true));
    EXPECT_EQ(world.GetLevel(), loaded);
    EXPECT_TRUE(loaded->m_items.front()->IsTaken());

    g_importCalls.clear();
    g_importResult = false;
    CGameWorld::SetLevelImporter(RecordingImporter);
    // A converter that reports failure is still called, and the marked level stays in place.
    EXPECT_FALSE(world.LoadLevel("maze/", "maze_1", true));
    EXPECT_EQ(world.GetLevel(), loaded);
    EXPECT_TRUE(loaded->m_items.front()->IsTaken());

    g_importResult = true;
    EXPECT_TRUE(world.LoadLevel("maze/", "maze_1", true));
    ASSERT_EQ(world.GetLevel()->m_items.size(), 3u);
    EXPECT_FALSE(world.GetLevel()->m_items.front()->IsTaken());  // read afresh
    // Both converter calls got the same arguments. The level path is the folder, the name, a
    // backslash, then the name with .s3d.
    const std::vector<std::string> expected(2, "maze/|maze_1|maze/maze_1\\maze_1.s3d");
    EXPECT_EQ(g_importCalls, expected);
}

TEST_F(GameWorldTest, ItemVisualsFollowTheSpriteIndex)
{
    CGameWorld world(60, 50, 1);
    const DWORD texA = 7;
    const DWORD texB = 9;
    // Before a level and visuals are given, creating item visuals reports failure.
    EXPECT_FALSE(world.CreateLevelItemVisuals(&texA, &texB));

    GiveVisuals(world);
    CLevel& level = GiveLevel(world);
    CItem* pellet = AddItem(level, kItemPellet, CellPoint(1, 1, 8));
    CItem* apple = AddItem(level, kItemApple, CellPoint(2, 1, 8), 500.0f);
    CItem* exit = AddItem(level, kItemExit, CellPoint(3, 1, 8));
    CItem* bomb = AddItem(level, 0x1050, CellPoint(4, 1, 8));  // sprite 0x50: beyond the tables
    ASSERT_FALSE(IsValidItemSprite(bomb->GetSpriteIndex()));
    // The exit's model slot is sprite index minus 8, the same mapping used for apples and bonuses
    // below.
    delete world.m_models[exit->GetSpriteIndex() - 8];
    world.m_models[exit->GetSpriteIndex() - 8] = nullptr;  // a model slot left empty

    // Sprites below kFirstModelSprite get a billboard from m_bonusTextures[sprite], which is 100 +
    // sprite here. It is half kItemPictureSize, white, with texA as its effect texture. The other
    // sprites take model sprite - 8, or none if that slot is empty or the sprite is invalid.
    EXPECT_TRUE(world.CreateLevelItemVisuals(&texA, &texB));
    const BYTE pelletSprite = pellet->GetSpriteIndex();
    ASSERT_LT(pelletSprite, kFirstModelSprite);
    EXPECT_EQ(pellet->GetModel(), nullptr);
    EXPECT_EQ(pellet->GetBillboard().textureId, static_cast<int>(100 + pelletSprite));
    EXPECT_FLOAT_EQ(pellet->GetBillboard().halfSize, kItemPictureSize / 2);
    EXPECT_EQ(pellet->GetBillboard().colour, D3DXCOLOR(1, 1, 1, 1));
    EXPECT_EQ(pellet->GetEffectTextureId(), static_cast<int>(texA));

    const BYTE appleSprite = apple->GetSpriteIndex();
    ASSERT_GE(appleSprite, kFirstModelSprite);
    EXPECT_EQ(apple->GetModel(), world.m_models[appleSprite - 8]);
    EXPECT_EQ(exit->GetModel(), nullptr);
    EXPECT_EQ(bomb->GetModel(), nullptr);
    // The exit may have no idle effect. When it has one, that effect uses texB.
    if (exit->GetIdleEffect()) {
        EXPECT_EQ(exit->GetIdleEffect()->textureId, texB);
    }
}

TEST_F(GameWorldTest, BonusesKeepATeleporterAndTheExitGoesOnTheFirstWaypoint)
{
    CGameWorld world(60, 50, 1);
    // With no level and no visuals yet, no bonus can be placed.
    EXPECT_EQ(world.SpawnBonus(CellPoint(1, 1, 8), kItemApple), nullptr);
    GiveVisuals(world);
    // The particle and star textures are globals. They are set so the effect texture can be
    // checked, then zeroed at the end for the other tests.
    g_texParticle = 31;
    g_texStar = 32;
    CLevel& level = GiveLevel(world);
    ASSERT_NO_FATAL_FAILURE(BuildTestLevel(level));
    const D3DXVECTOR3 teleporterCell = CellPoint(5, 3, 8);
    CItem* teleporter = level.m_items.back();
    ASSERT_EQ(teleporter->GetType(), kItemTeleporter);
    // A pellet shares the teleporter's cell, and the recount makes m_pelletsLeft include it.
    CItem* pelletThere = AddItem(level, kItemPellet, teleporterCell);
    level.CountItems(0);
    const int pellets = level.m_pelletsLeft;

    // Placing the bonus takes the pellet on that cell and lowers the pellet count by one. It
    // leaves the teleporter untaken and appends the bonus as the level's last item.
    CItem* bonus = world.SpawnBonus(teleporterCell, kItemDiamond);
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(level.m_items.back(), bonus);
    EXPECT_FALSE(teleporter->IsTaken());
    EXPECT_TRUE(pelletThere->IsTaken());
    EXPECT_EQ(level.m_pelletsLeft, pellets - 1);
    EXPECT_EQ(bonus->GetType(), kItemDiamond);
    EXPECT_EQ(bonus->GetPosition(), teleporterCell);
    EXPECT_EQ(bonus->GetModel(), world.m_models[bonus->GetSpriteIndex() - 8]);
    EXPECT_EQ(bonus->GetEffectTextureId(), 31);

    // The exit: on waypoint 0, whatever lay there taken, the "endteleport" model, one-shot effect.
    CItem* pellet = level.m_items.front();
    ASSERT_EQ(pellet->GetType(), kItemPellet);
    // The first pellet is moved onto waypoint 0 so the test can see the exit take whatever lies
    // there.
    pellet->MoveTo(level.m_pWaypoints[0].position);
    CItem* exit = world.SpawnStartItem();
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetType(), kItemExit);
    EXPECT_EQ(exit->GetPosition(), level.m_pWaypoints[0].position);
    EXPECT_TRUE(exit->HasOneShotEffect());
    EXPECT_EQ(exit->GetModel(), world.m_models[4]);
    EXPECT_EQ(exit->GetEffectTextureId(), 31);
    EXPECT_TRUE(pellet->IsTaken());

    // Random bonuses never repeat the previous entry.
    const DWORD table[8] = {kItemSpeed, kItemApple, kItemPear, kItemStar,
                            kItemPoints, kItemBanana, kItemDiamond, kItemPineapple};
    // The 40 draws cycle along row 3 at x = 1 + i % 5. Each must come from the table and differ
    // from the one before, and the SetUp resets make the sequence repeatable.
    DWORD last = 0;
    for (int i = 0; i < 40; ++i) {
        CItem* drawn = world.SpawnRandomBonus(CellPoint(1 + i % 5, 3, 8), table);
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(drawn->GetType(), last) << i;
        EXPECT_NE(std::find(std::begin(table), std::end(table), drawn->GetType()), std::end(table));
        last = drawn->GetType();
    }
    // A null table gives no bonus.
    EXPECT_EQ(world.SpawnRandomBonus(CellPoint(1, 3, 8), nullptr), nullptr);

    // Without waypoints there is nowhere to put the exit.
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = nullptr;
    level.m_waypointCount = 0;
    const size_t items = level.m_items.size();
    EXPECT_EQ(world.SpawnStartItem(), nullptr);
    EXPECT_EQ(level.m_items.size(), items);
    g_texParticle = 0;
    g_texStar = 0;
}

TEST_F(GameWorldTest, ActorListWithOneCursor)
{
    // Each actor uses the box slot and sits 100 units further along x: 0, 100, 200, 300. Its
    // collision volume centre follows its position.
    CGameWorld world(60, 50, 1);
    const int slot = world_test::AddBoxModel(*world.m_pMeshSlots);
    std::vector<CountingActor*> actors;
    for (int i = 0; i < 4; ++i) {
        actors.push_back(new CountingActor);
        world.AddActor(actors.back(), static_cast<short>(slot), 100.0f * static_cast<float>(i), 0, 0);
        actors.back()->m_active = 1;
    }
    EXPECT_EQ(actors[2]->m_models[0], world.m_pMeshSlots->m_models[slot]);
    EXPECT_EQ(actors[2]->m_position, D3DXVECTOR3(200, 0, 0));
    EXPECT_FLOAT_EQ(actors[2]->m_volume.centre.x, 200.0f);
    // A slot outside the set gives no models.
    auto* bare = new CountingActor(2);
    // The bare actor is kept in `actors`, so the update checks below include it.
    world.AddActor(bare, static_cast<short>(49), 1000, 0, 0);
    EXPECT_EQ(bare->m_models[0], nullptr);
    actors.push_back(bare);

    // Updates: the actors only when asked, in list order; the cursor walks them.
    world.Update(kDt, false);
    EXPECT_EQ(actors[0]->updates, 0);
    world.Update(kDt, true);
    for (CountingActor* a : actors)
        EXPECT_EQ(a->updates, 1);
    EXPECT_FLOAT_EQ(world.m_dt, kDt);
    EXPECT_FALSE(world.HasActor());
    EXPECT_EQ(world.CurrentActor(), nullptr);
    EXPECT_FALSE(world.CurrentActorDead());
    world.NextActor();  // at the end: stays there
    EXPECT_FALSE(world.HasActor());

    // Collisions: the first other actor alive, active and overlapping.
    CountingActor* twin = new CountingActor;
    // The twin sits 10 units from actors[0], close enough for their boxes to overlap, while the
    // others are at least 100 apart. The search finds the twin from either side.
    world.AddActor(twin, static_cast<short>(slot), 10.0f, 0, 0);
    twin->m_active = 1;
    EXPECT_EQ(world.FindCollidingActor(actors[0]), twin);
    EXPECT_EQ(world.FindCollidingActor(twin), actors[0]);
    twin->m_active = 0;
    EXPECT_EQ(world.FindCollidingActor(actors[0]), nullptr);
    twin->m_active = 1;
    twin->m_alive = 0;
    EXPECT_EQ(world.FindCollidingActor(actors[0]), nullptr);
    EXPECT_EQ(world.FindCollidingActor(nullptr), nullptr);

    // Removing the dead: a loop that restarts after each removal.
    actors[1]->m_alive = 0;
    // Two actors are dead by now: actors[1] and the twin left dead above. Two removals leave
    // actors 0, 2, 3 and the bare one.
    int removed = 0;
    world.FirstActor();
    while (world.HasActor()) {
        if (world.CurrentActorDead()) {
            world.RemoveCurrentActor();
            ++removed;
            // The cursor restarts from the first actor after each removal, so every remaining
            // actor is checked again after the list changes.
            world.FirstActor();
            continue;
        }
        world.NextActor();
    }
    EXPECT_EQ(removed, 2);
    ASSERT_EQ(world.m_actors.size(), 4u);
    EXPECT_EQ(world.m_actors.front(), actors[0]);
    EXPECT_EQ(*std::next(world.m_actors.begin()), actors[2]);

    // Removing moves the cursor onto the next actor.
    world.FirstActor();
    world.RemoveCurrentActor();
    EXPECT_EQ(world.CurrentActor(), actors[2]);
    world.ClearActors();
    EXPECT_TRUE(world.m_actors.empty());
    EXPECT_FALSE(world.HasActor());
    world.RemoveCurrentActor();  // nothing there
}

// Texture ids of the draw-pass test.
constexpr DWORD kOpaque = 1;
constexpr DWORD kAlpha = 2;

TEST_F(GameWorldTest, DrawPassesRunInOrder)
{
    const fs::path pictures = folder / "pictures";
    // The test asserts that AddTexture hands out exactly the ids 1 and 2, so these must be the
    // first two pictures the manager is given.
    for (DWORD id : {kOpaque, kAlpha}) {
        const fs::path path = pictures / ("t" + std::to_string(id) + ".tga");
        // Both pictures are 2 x 2 with the same pixels. Only the kAlpha one passes true as
        // MakeTga's last argument.
        texture_test::WriteFileBytes(path, texture_test::MakeTga(2, 2, std::vector<DWORD>(4, 0x80FFFFFFu),
                                                                 id == kAlpha));
        ASSERT_EQ(g_pTextureManager->AddTexture(path.string().c_str(), nullptr), id);
    }
    CGameWorld world(60, 50, 1);
    CLevel& level = GiveLevel(world);
    // One look uses kAlpha and the other kOpaque, so the level has both unblended and blended
    // faces to draw.
    ASSERT_TRUE(level_mesh::BuildMazeWithMesh(level, kMaze, level_mesh::Look{kAlpha, 0},
                                              level_mesh::Look{kOpaque, 0}));
    CCamera camera(CCamera::kFree);
    camera.SetPosition(CellPoint(1, 1, 32));
    camera.SetAngles(0.0f, 90.0f, 0.0f);
    camera.Update();
    // The camera is fully set up, with its billboard buffer, before it becomes the world's active
    // camera.
    ASSERT_EQ(camera.CreateBillboardBuffer(), D3D_OK);
    world.m_pActiveCamera = &camera;
    // A distinctive clear colour lets the Clear call be recognised by its argument.
    world.m_clearColour = 0x002D7A82;
    D3DXMATRIX placed;
    // The level is drawn with this matrix, so its SetTransform can be found by address among the
    // logged calls.
    D3DXMatrixTranslation(&placed, 1, 2, 3);

    log().Clear();
    world.RenderBackground(nullptr);
    world.RenderLevel(&placed, false);
    const auto& calls = log().calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "Clear");
    EXPECT_EQ(calls[0].args[2], D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(calls[0].args[3], 0x002D7A82);
    // `transform` ends as the index of the last SetTransform that sets the world matrix to
    // &placed. If it stays at calls.size(), none was found.
    size_t transform = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "SetTransform" && calls[i].args[0] == D3DTS_WORLD &&
            calls[i].args[1] == reinterpret_cast<std::intptr_t>(&placed))
            transform = i;
    }
    ASSERT_LT(transform, calls.size());
    int opaqueDraws = 0;
    int alphaDraws = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        // Only draw calls that captured a state are checked. Each must be blended exactly when it
        // comes after that transform, so every unblended draw comes before the blended ones.
        if (calls[i].name.rfind("Draw", 0) != 0 || !calls[i].state)
            continue;
        const bool blended = calls[i].state->renderStates[D3DRS_ALPHABLENDENABLE] != 0;
        EXPECT_EQ(blended, i > transform) << "draw " << i;
        ++(blended ? alphaDraws : opaqueDraws);
    }
    EXPECT_GT(opaqueDraws, 0);
    EXPECT_GT(alphaDraws, 0);

    // Items, the entities' effects and the player follow with the same camera.
    CItem* item = AddItem(level, kItemPellet, CellPoint(3, 1, 8));
    // A pellet with a billboard on kOpaque gives RenderLevelItems something to draw.
    item->SetBillboard(kItemPictureSize, D3DXCOLOR(1, 1, 1, 1), static_cast<int>(kOpaque));
    auto* player = new CountingActor;
    world.m_players[0] = player;
    log().Clear();
    world.RenderLevelItems();
    EXPECT_GT(log().Count("DrawPrimitive"), 0u);
    world.RenderLevelEffects();
    world.RenderPlayer(0);
    // No player sits in slot 3, so this call must draw nothing and still return.
    world.RenderPlayer(3);

    // With a sky: the depth buffer alone is cleared and the sky drawn without depth test or lighting.
    ASSERT_EQ(world.LoadSky("3d_datas\\pyramide.x"), S_OK);
    const D3DXVECTOR3 eye(5, 6, 7);
    log().Clear();
    world.RenderBackground(&eye);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "Clear");
    EXPECT_EQ(calls[0].args[2], D3DCLEAR_ZBUFFER);
    int skyDraws = 0;
    for (const auto& call : calls) {
        if (call.name.rfind("Draw", 0) != 0)
            continue;
        ++skyDraws;
        EXPECT_EQ(call.state->renderStates[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
        EXPECT_EQ(call.state->renderStates[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
        EXPECT_EQ(call.state->renderStates[D3DRS_ALPHATESTENABLE], static_cast<DWORD>(FALSE));
        // m[3][0] is the world matrix's x translation, so the sky is drawn at the eye's x, 5.
        EXPECT_FLOAT_EQ(call.state->world[0].m[3][0], 5.0f);
    }
    EXPECT_GT(skyDraws, 0);
    // After the sky, depth test and lighting are back on and alpha test stays off, so later passes
    // start from those states.
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(FALSE));
    world.m_pActiveCamera = nullptr;
    camera.ReleaseBillboardBuffer();
}

// One second of quiet 16-bit stereo at 22050 Hz.
std::vector<BYTE> QuietWave()
{
    // 22050 samples x 2 channels x 2 bytes = 88200 zero bytes.
    const std::vector<std::uint8_t> samples(22050 * 4, 0);
    std::vector<std::uint8_t> chunks;
    // The samples are wrapped as a RIFF file with a fmt chunk followed by a data chunk.
    testsupport::PutChunk(chunks, "fmt ", testsupport::PcmFormat(1, 2, 22050, 16));
    testsupport::PutChunk(chunks, "data", samples);
    return testsupport::Riff(chunks);
}

class GameWorldSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening the mixer fails where there is no audio device. The test is then skipped, and
        // TearDown closes nothing because `opened` stays false.
        if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) != 0)
            GTEST_SKIP() << "no audio device: " << Mix_GetError();
        opened = true;
    }
    void TearDown() override
    {
        if (opened) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    bool opened = false;
    testsupport::ScratchFolder scratch{"world_sound"};
};

TEST_F(GameWorldSoundTest, ASlotPlaysOnItsOwnChannelAndAMissingFileStaysSilent)
{
    // The .ogg names hold WAV data, and the test expects them to load, so the loader goes by the
    // file's content.
    test_files::WriteFileBytes(scratch.Path() / "sons" / "bonus.ogg", QuietWave());
    test_files::WriteFileBytes(scratch.Path() / "sons" / "boing.ogg", QuietWave());
    const std::string bonus = scratch.Path().string() + "/sons\\bonus.ogg";
    const std::string boing = scratch.Path().string() + "/sons\\boing.ogg";
    const std::string missing = scratch.Path().string() + "/sons\\absent.ogg";
    CGameWorld world(0, 0, 1);
    // Slots follow the list up to the null: 0 bonus, 1 missing, 2 bonus, 3 boing. Slot 4 gets no
    // chunk.
    const char* names[] = {bonus.c_str(), missing.c_str(), bonus.c_str(), boing.c_str(), nullptr};
    // A volume of 150 is clamped to 100, and even the slot that failed to load records it.
    EXPECT_TRUE(world.LoadSoundEffects(names, 150));
    ASSERT_NE(world.m_sounds[0]->chunk, nullptr);
    EXPECT_EQ(world.m_sounds[1]->chunk, nullptr);
    EXPECT_EQ(world.m_sounds[4]->chunk, nullptr);
    EXPECT_EQ(world.m_sounds[0]->volume, 100);
    EXPECT_EQ(world.m_sounds[1]->volume, 100);
    EXPECT_EQ(Mix_VolumeChunk(world.m_sounds[0]->chunk, -1), 100);

    EXPECT_EQ(Mix_Playing(-1), 0);
    world.PlaySoundEffect(3);
    EXPECT_EQ(Mix_Playing(3), 1);
    EXPECT_EQ(Mix_GetChunk(3), world.m_sounds[3]->chunk);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // Again on the same slot: restarted on its channel, not added.
    world.PlaySoundEffect(3);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // Other slots overlap; an empty slot or one past the table plays nothing.
    world.PlaySoundEffect(0);
    world.PlaySoundEffect(1);
    world.PlaySoundEffect(16);
    world.PlaySoundEffect(255);
    EXPECT_EQ(Mix_Playing(0), 1);
    EXPECT_EQ(Mix_Playing(1), 0);
    EXPECT_EQ(Mix_Playing(16), 0);
    // Only slots 3 and 0 play. Repeating slot 3 restarted it in place, and slot 1 has no chunk.
    EXPECT_EQ(Mix_Playing(-1), 2);

    // Loading again replaces the chunks; a negative volume becomes 0.
    const char* again[] = {boing.c_str(), nullptr};
    // The reload covers slot 0 only, with -5 clamped to 0. Slots outside the new list keep their
    // volume.
    world.LoadSoundEffects(again, -5);
    EXPECT_EQ(world.m_sounds[0]->volume, 0);
    EXPECT_EQ(Mix_VolumeChunk(world.m_sounds[0]->chunk, -1), 0);
    EXPECT_EQ(world.m_sounds[2]->volume, 100);  // not in the new list: kept
}

// Every game makes a new world: a sound that does not load is said once in a run.
TEST_F(GameWorldSoundTest, ASoundThatDoesNotLoadIsSaidOnceInARun)
{
    const std::string missing = scratch.Path().string() + "/sons\\absent.ogg";
    const char* names[] = {missing.c_str(), missing.c_str(), nullptr};
    // The report memory outlives each world, so it is cleared first to let this test's first world
    // report.
    CGameWorld::ForgetSoundReports();
    std::string said[3];
    for (std::string& run : said) {
        // The third pass forgets the reports again, as a new run would, so it must print exactly
        // what the first pass printed.
        if (&run == &said[2])
            CGameWorld::ForgetSoundReports();  // a new run
        testing::internal::CaptureStderr();
        CGameWorld world(0, 0, 1);
        world.LoadSoundEffects(names, 100);
        run = testing::internal::GetCapturedStderr();
    }
    // The first world reports once even though the missing file is listed twice, in one line that
    // begins with the file name. The second world prints nothing.
    EXPECT_EQ(said[0].rfind("Sound effect " + missing + " not loaded: ", 0), 0u) << said[0];
    EXPECT_EQ(std::count(said[0].begin(), said[0].end(), '\n'), 1) << said[0];
    EXPECT_EQ(said[1], "");
    EXPECT_EQ(said[2], said[0]);
}

}  // namespace
