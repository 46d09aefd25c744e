// The level start of the game session: the level loaded and prepared, the
// brush entities, the monsters and the player on their starts, the game
// state waiting in get-ready.
#include "actors/GameSession.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "media/TextureManager.h"
#include "world/BrushEntity.h"
#include "world/Item.h"
#include "world/Level.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// There is one theme; GetLevelTheme clamps every theme number onto it.
const LevelTheme kThemes[kThemeCount] = {
    {"tropic", D3DXCOLOR(0x2D / 255.0f, 0x7A / 255.0f, 0x82 / 255.0f, 0.0f), 0},
};

constexpr DWORD kPelletTypes[1] = {kItemPellet};
constexpr int kBonusTypesPerLevel = 3;
constexpr float kFieldOfView = 0.7853982f;  // a quarter of pi
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 2400.0f;

}  // namespace

const DWORD* LevelPelletTypes(int level, int* count)
{
    if (IsBonusLevel(level)) {
        *count = kBonusTypesPerLevel;
        // A bonus level takes three types from a table row chosen by level / kBonusLevelEvery - 1,
        // clamped into the table. The first bonus level uses row 0.
        const int row = std::clamp(level / kBonusLevelEvery - 1, 0, kBonusLevelRows - 1);
        return g_BonusLevelTypes[row];
    }
    *count = 1;
    return kPelletTypes;
}

bool PrepareLevel(CLevel& level, int levelNumber)
{
    // Nothing moves meanwhile: one set of brush bounds serves every step.
    const CLevel::CBrushBoundsHold bounds(level);
    // A failed graph build does not stop the steps after it; the failure is only handed back to
    // the caller.
    const bool graphFits = level.BuildWaypointGraph();
    level.ComputePaths();
    level.ComputeNodeExits();
    int count = 0;
    const DWORD* types = LevelPelletTypes(levelNumber, &count);
    // The first argument is 1 on bonus levels and 0 otherwise, with the type list that
    // LevelPelletTypes chose.
    level.PlacePellets(IsBonusLevel(levelNumber) ? 1 : 0, types, count);
    return graphFits;
}

const LevelTheme& GetLevelTheme(int theme)
{
    return kThemes[std::clamp(theme, 0, kThemeCount - 1)];
}

void LevelFolderAndName(int theme, int level, char* folder, size_t folderSize, char* name, size_t nameSize)
{
    const LevelTheme& t = GetLevelTheme(theme);
    // Theme "tropic" and level 3 give the folder "tropic\" and the name "tropic_3".
    std::snprintf(folder, folderSize, "%s\\", t.name);
    std::snprintf(name, nameSize, "%s_%d", t.name, level);
}

CGameSession::CGameSession(int* displayedScore) : m_score(displayedScore) {}

void CGameSession::Bind(CMazeWorld* world, CGameState* state)
{
    m_world = world;
    m_state = state;
}

CPlayer* CGameSession::Player() const
{
    return m_world ? m_world->Player(0) : nullptr;
}

int CGameSession::NextLevelNumber() const
{
    return m_state ? m_state->m_levelsPlayed + 1 : 1;
}

LevelStartResult CGameSession::StartLevel(bool newLevel)
{
    LevelStartResult result;
    // Without a world, a state or a player, the result goes back holding only its defaults.
    if (!m_world || !m_state || !Player())
        return result;
    CMazeWorld& world = *m_world;
    CGameState& state = *m_state;
    const int n = NextLevelNumber();
    result.levelNumber = n;
    world.m_clearColour = static_cast<DWORD>(GetLevelTheme(m_setup.theme).clearColour);

    // A level is loaded only when asked for or when none is loaded yet. Otherwise the present
    // level is reset and played again.
    if (newLevel || !world.m_pLevel) {
        // The previous level's own textures go; those loaded before it stay.
        if (world.m_pLevel && g_pTextureManager)
            g_pTextureManager->TruncateTo(world.m_pLevel->GetTextureIdBase());
        bool loaded = false;
        char folder[64];
        char name[64];
        LevelFolderAndName(m_setup.theme, n, folder, sizeof folder, name, sizeof name);
        // A loader set in the setup replaces the world's own file load.
        if (m_setup.loadLevel)
            loaded = m_setup.loadLevel(world, n);
        else
            loaded = world.TryLoadLevel(folder, name, false);
        if (!loaded || !world.m_pLevel) {
            // The message names the expected file, for example tropic\tropic_3\tropic_3.s3d,
            // followed by the level's own error when a level object exists.
            result.loadError = std::string(folder) + name + "\\" + name + ".s3d: " +
                               (world.m_pLevel ? world.m_pLevel->GetLoadError() : std::string());
            return result;
        }
        CLevel& level = *world.m_pLevel;
        // The level plays on with the waypoints found so far.
        if (!PrepareLevel(level, n))
            std::fprintf(stderr, "level %s: waypoint graph cut short: %s\n", name,
                         level.GetWaypointGraphFailure().c_str());
        state.m_bonusLevel = IsBonusLevel(n) ? 1 : 0;
        world.CreateLevelItemVisuals(&m_setup.particleTexture, &m_setup.starTexture);
        // The bonus table depends on the number of monster starts: fewer than four picks the "few"
        // table.
        world.SetItemTypeTable(level.m_monsterStartCount < 4 ? g_RandomBonusesFew : g_RandomBonusesMany);
    }
    result.loaded = true;
    CLevel& level = *world.m_pLevel;

    // Entities are reset on every start, whether the level was just loaded or reused, and the
    // shooter and turret entities get their own shot textures.
    level.ResetEntities(static_cast<int>(m_setup.particleTexture));
    level.ResetEntitiesOfType(kEntityShooter, static_cast<int>(m_setup.starShotTexture));
    level.ResetEntitiesOfType(kEntityTurret, static_cast<int>(m_setup.ballTexture));
    world.ClearActors();

    // Monsters; every kind that shots can hurt gives the player one more shot.
    int shots = 1;
    // Starts beyond kMonsterStartCapacity are ignored even when the level lists more.
    for (int i = 0; i < level.m_monsterStartCount && i < kMonsterStartCapacity; ++i) {
        const StartRecord& start = level.m_monsterStarts[i];
        const int kind = PlayedMonsterKind(start.kind);
        if (MonsterTraitsOf(kind).shotsHurt)
            ++shots;
        world.SpawnMonster(kind, static_cast<WORD>(m_setup.monsterModels[kind]), &start.position, &start.yaw,
                           &start.speed, &state.m_monsterSpeedFactor, m_setup.starTexture, m_setup.particleTexture);
    }

    // Right of way between monsters, by kind and order.
    int order = 0;
    for (world.FirstActor(); world.HasActor(); world.NextActor(), ++order) {
        auto* monster = static_cast<CMonster*>(world.CurrentActor());
        // The priority is the monster's spawn order plus its kind's right of way. The first
        // monster of a kind with right of way 2 gets 2.
        monster->m_priority = order + MonsterTraitsOf(monster->m_kind).rightOfWay;
    }

    // Any camera mode other than 0 or 1 falls back to 1.
    if (m_cameraMode != 0 && m_cameraMode != 1)
        m_cameraMode = 1;
    m_noShotsShown = false;

    // A level with no player start: the origin, heading 0.
    const StartRecord* start = level.m_playerStartCount > 0 ? &level.m_playerStarts[0] : nullptr;
    const D3DXVECTOR3 startPosition = start ? start->position : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    result.startYaw = start ? start->yaw : 0.0f;

    world.AttachPlayer(0);
    CPlayer& player = *Player();
    player.SelectModelForState();
    // The player is reset with the current lives and the shot count counted from the monsters. It
    // is then placed and snapped to a waypoint at the start.
    player.Reset(&level, state.m_lives[0], shots);
    player.m_score = m_score ? *m_score : 0;
    player.m_camera.SetProjection(kFieldOfView, m_setup.aspectRatio, kNearPlane, kFarPlane);
    player.SetPosition(startPosition.x, startPosition.y, startPosition.z);
    player.SnapToWaypoint(startPosition);
    // The appear effect keeps the player inactive, undrawn and unmoving, until it has run.
    player.StartAppearEffect();

    world.RestoreDeviceObjects();

    state.ResetTimers();
    state.SetState(kStateGetReady);
    // The state is given the world before it respawns the monsters.
    state.m_pWorld = &world;
    state.RespawnMonsters(true);
    state.SetPowerMode(state.m_bonusLevel ? kPowerBonusClock : kPowerNormal);
    state.SetPlayerSequence(kSequenceNone);
    state.SetTimer(0.0f, kTimerNoShots);

    player.EndSpeedBonus();
    // The camera is reset last, once the player stands on its start: south of the player, 30
    // degrees up.
    player.ResetCamera(1.0f, 30.0f);
    return result;
}

void CGameSession::FirstFrame()
{
    // A zero-time update draws up the first frame. Get-ready is then set, and player 0 attached,
    // whatever that update did.
    Update(0.0f, false);
    if (m_state)
        m_state->SetState(kStateGetReady);
    if (m_world)
        m_world->AttachPlayer(0);
}

void CGameSession::EnterPlay(bool fromGetReady)
{
    // Only when coming from get-ready is player 0 attached again and taken out of any vehicle; the
    // playing state is set in every case.
    if (fromGetReady && m_world) {
        m_world->AttachPlayer(0);
        if (CPlayer* player = Player())
            player->LeaveVehicle();
    }
    if (m_state)
        m_state->SetState(kStatePlaying);
}
