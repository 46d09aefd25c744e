// The level start: the next level of the game read from its level file, or
// the level in memory started again after a lost life (eaten pellets stay
// eaten). Either way the music restarts, "data.sav" is written, the brush
// entities reset, the monsters spawn afresh, the player stands on the start
// and the game waits in the get-ready state.
//
// A level file that cannot be read shows the load error; m_levelLoadFailed
// then tells the state machine to go back to the menus rather than end the run.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "world/Item.h"
#include "world/Level.h"

#include <algorithm>
#include <cstdio>
#include <string>

const int g_BonusPageTheme[19] = {0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 0, 0, 0, 1, 0, 0, 2, 3};

namespace {

// The level themes; only the first is ever played.
struct LevelTheme {
    const char* name;
    D3DXCOLOR clearColour;
    int lightPreset;
};
const LevelTheme kThemes[] = {
    {"tropic", D3DXCOLOR(0x2D / 255.0f, 0x7A / 255.0f, 0x82 / 255.0f, 0.0f), 0},
};

constexpr DWORD kPelletTypes[1] = {0x1001};
constexpr int kBonusEvery = 5;
constexpr int kFirstBonusPageLevel = 6;
constexpr int kFirstMonsterPage = 11;
constexpr int kLastBonusPage = 18;
constexpr int kSpikedBall = 5;
constexpr int kIndestructible = 1;

}  // namespace

HRESULT CMyD3DApplication::LoadLevel(bool newLevel)
{
    m_levelLoadFailed = 0;
    if (!m_pMazeWorld || !Player0())
        return E_FAIL;
    CMazeWorld& world = *m_pMazeWorld;
    m_menuPage = 0;

    // Mouse: re-centred; the left button follows the button while held, the
    // others report single presses.
    ResetMouse(static_cast<int>(backBufferDesc.Width), static_cast<int>(backBufferDesc.Height));
    m_mouse.continuous[kMouseLeft] = 1;
    m_mouse.continuous[kMouseRight] = 0;
    m_mouse.continuous[kMouseMiddle] = 0;

    if (m_pMusic) {
        m_pMusic->volume = std::clamp(static_cast<int>(m_save.musicVolume), 0, 100);
        if (m_pMusic->music)
            Mix_VolumeMusic(m_pMusic->volume);
        Mix_RewindMusic();
        if (m_pMusic->music)
            Mix_FadeInMusic(m_pMusic->music, -1, 1000);
    }

    SaveProgress();

    g_AspectRatio = backBufferDesc.Height ? static_cast<float>(backBufferDesc.Width) /
                                                static_cast<float>(backBufferDesc.Height)
                                          : 4.0f / 3.0f;
    const int n = m_pGameState->m_levelsPlayed + 1;
    g_CurrentLevel = n;

    m_theme = 0;
    const LevelTheme& theme = kThemes[m_theme];
    SetupLight(theme.lightPreset);
    char dir[64];
    char name[64];
    std::snprintf(dir, sizeof dir, "%s\\", theme.name);
    std::snprintf(name, sizeof name, "%s_%d", theme.name, n);
    world.m_clearColour = static_cast<DWORD>(theme.clearColour);

    if (newLevel) {
        // The previous level's own textures go; those loaded before it stay.
        if (world.m_pLevel && g_pTextureManager)
            g_pTextureManager->TruncateTo(world.m_pLevel->GetTextureIdBase());
        if (!world.TryLoadLevel(dir, name, false)) {
            m_levelLoadFailed = 1;
            const std::string text = std::string("Can't load level ") + dir + name + "\\" + name + ".s3d: " +
                                     (world.m_pLevel ? world.m_pLevel->GetLoadError() : std::string());
            return ShowLoadError(text.c_str(), E_FAIL);
        }
        CLevel& level = *world.m_pLevel;
        // The level plays on with the waypoints found so far.
        if (!level.BuildWaypointGraph())
            std::fprintf(stderr, "level %s: waypoint graph cut short: %s\n", name,
                         level.GetWaypointGraphFailure().c_str());
        level.ComputePaths();
        level.ComputeNodeExits();

        const bool bonus = n % kBonusEvery == 0;
        m_pGameState->m_bonusLevel = bonus ? 1 : 0;
        if (bonus) {
            const int row = std::clamp(n / kBonusEvery - 1, 0, kBonusLevelRows - 1);
            level.PlacePellets(1, g_BonusLevelTypes[row], 3);
        } else {
            level.PlacePellets(0, kPelletTypes, 1);
        }

        // Levels 1 to 5 give the introduction pages 0, 1, 2, 4 and 5.
        m_introIndex = g_CurrentLevel - 1;
        if (m_introIndex > 2)
            m_introIndex += 1;
        if (m_introIndex == 0 || m_introIndex == 1 || m_introIndex == 2 || m_introIndex == 4 || m_introIndex == 5)
            m_tutorialPage = 0;

        world.CreateLevelItemVisuals(&g_texParticle, &g_texStar);
        world.SetItemTypeTable(level.m_monsterStartCount < 4 ? g_RandomBonusesFew : g_RandomBonusesMany);
    }
    CLevel& level = *world.m_pLevel;

    const int particle = static_cast<int>(g_texParticle);
    const int starShot = static_cast<int>(g_texStarShot);
    const int ball = static_cast<int>(g_texBall);
    level.ResetEntities(particle);
    level.ResetEntitiesOfType(8, starShot);
    level.ResetEntitiesOfType(10, ball);
    world.ClearActors();

    // Pages seen so far are committed; without tutorials nothing is shown.
    for (int i = 0; i < 28; ++i)
        m_tutorialUnseen[i] = m_save.tutorial ? m_tutorialUnseenNext[i] : 0;
    if (!m_save.tutorial)
        std::fill(std::begin(m_tutorialUnseenNext), std::end(m_tutorialUnseenNext), std::uint8_t{0});
    for (int k = 1; k <= kLastBonusPage; ++k) {
        m_bonusUnseen[k] = m_save.tutorial ? m_bonusUnseenNext[k] : 0;
        if (!m_save.tutorial)
            m_bonusUnseenNext[k] = 0;
    }

    // Monsters; every kind but the indestructible one and the spiked ball
    // gives the player one more shot. A kind outside 0..7 plays as kind 0,
    // as the monster itself does.
    int shots = 1;
    int lowestMonsterPage = -1;
    for (int i = 0; i < level.m_monsterStartCount && i < kMonsterStartCapacity; ++i) {
        const StartRecord& start = level.m_monsterStarts[i];
        const int kind = start.kind >= 0 && start.kind < kMonsterKindCount ? start.kind : 0;
        if (kind != kIndestructible && kind != kSpikedBall)
            ++shots;
        world.SpawnMonster(kind, static_cast<WORD>(m_monsterModels[kind]), &start.position, &start.yaw, &start.speed,
                           &m_pGameState->m_monsterSpeedFactor, g_texStar, g_texParticle);
        if (kind != kSpikedBall) {
            const int m = kind + 1;
            const int k = kind + kFirstMonsterPage;
            if (g_BonusPageTheme[k] == m_theme && m_introIndex >= 6 &&
                (lowestMonsterPage < 0 || lowestMonsterPage > m) && m_bonusUnseenNext[k])
                lowestMonsterPage = m;
        }
    }

    // Right of way between monsters, by kind and order.
    int order = 0;
    for (world.FirstActor(); world.HasActor(); world.NextActor(), ++order) {
        auto* monster = static_cast<CMonster*>(world.CurrentActor());
        switch (monster->m_kind) {
        case 1: monster->m_priority = order + 20; break;
        case 2: monster->m_priority = order + 10; break;
        case 3: case 4: case 5: case 6: case 7: monster->m_priority = order; break;
        default: monster->m_priority = order + 100; break;
        }
    }

    // The bonus description page: the lowest monster kind with an unseen
    // page first, then the highest brush-entity kind.
    if (m_save.tutorial && g_CurrentLevel >= kFirstBonusPageLevel) {
        for (int k = kLastBonusPage; k >= 1; --k) {
            if (!m_bonusUnseen[k] || g_BonusPageTheme[k] != m_theme)
                continue;
            const bool qualifies = k >= kFirstMonsterPage ? lowestMonsterPage != -1 && lowestMonsterPage == k - 10
                                                          : level.FindEntityOfType(static_cast<WORD>(k));
            if (qualifies) {
                m_tutorialPage = -k;
                break;
            }
        }
    }

    if (m_cameraMode != 0 && m_cameraMode != 1)
        m_input.cameraMode = 1;

    // Level with no player start: the origin, heading 0.
    const StartRecord* start = level.m_playerStartCount > 0 ? &level.m_playerStarts[0] : nullptr;
    const D3DXVECTOR3 startPosition = start ? start->position : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const float startYaw = start ? start->yaw : 0.0f;
    m_viewAngles[0] = 0.0f;
    m_viewAngles[1] = startYaw;
    m_hudTimerRestart = 1;
    m_menuItem = 0;
    exitRequested = 0;
    m_noShotsShown = 0;
    m_mouse.heading = startYaw + 180.0f;
    if (m_mouse.heading >= 360.0f)
        m_mouse.heading -= 360.0f;

    world.AttachPlayer(0);
    CPlayer& player = *Player0();
    player.SelectModelForState();
    player.Reset(&level, m_pGameState->m_lives[0], shots);
    player.m_score = g_Score;
    player.m_camera.SetProjection(0.7853982f, g_AspectRatio, 1.0f, 2400.0f);
    player.SetPosition(startPosition.x, startPosition.y, startPosition.z);
    player.SnapToWaypoint(startPosition);
    player.StartAppearEffect();

    world.RestoreDeviceObjects();

    CGameState& state = *m_pGameState;
    state.ResetTimers();
    state.SetState(kStateGetReady);
    state.m_pWorld = &world;
    state.RespawnMonsters(true);
    state.SetPowerMode(state.m_bonusLevel ? kPowerBonusClock : kPowerNormal);
    state.SetPlayerSequence(kSequenceNone);
    state.SetTimer(0.0f, kTimerNoShots);

    player.EndSpeedBonus();
    player.ResetCamera(1.0f, 30.0f);
    return S_OK;
}
