// The game's frame: the update of a running game in a fixed order, its
// drawing from the player's own camera, and the release of the game objects.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "media/TextureManager.h"

namespace {

constexpr float kCameraDistance = 3.5f;
constexpr float kCameraPitch = 15.0f;
constexpr DWORD kStarShotsItem = 0x100f;
constexpr int kLastTutorialLevel = 6;
constexpr WORD kMonsterFrozen = 4;

}  // namespace

HRESULT CMyD3DApplication::UpdateGame(float dt)
{
    if (!m_pGameWorld)
        return S_OK;
    CPlayer* player = Player0();
    if (!player)
        return S_OK;
    player->m_pLevel = m_pGameWorld->m_pLevel;
    const int state = CurrentState();

    // Get ready and tutorial page: the world stands still; the player settles
    // at a tenth of the time rate and gravity, and the camera follows.
    if (state == kStateGetReady || state == kStateTutorial) {
        if (!player->HasTargetCell()) {
            player->UpdateFall(dt / 10.0f, 0.1f);
            player->ResolveCollision();
            player->SnapToWaypoint(player->m_position);
        }
        player->PlaceCamera(m_input.cameraMode, kCameraDistance, kCameraPitch);
        return S_OK;
    }

    m_pGameWorld->Update(dt, state == kStatePlaying);
    m_pGameWorld->UpdateLevelEntities(dt);

    if (!player->m_caught) {
        if (!player->HasTargetCell()) {
            player->UpdateFall(dt, 1.0f);
            player->SnapToWaypoint(player->m_position);
        }
        if (player->m_jumpState == kJumpLanded)
            player->UpdateWalking(dt, m_pGameState);
        else
            player->UpdateAirborne(dt, m_pGameState);

        // Tutorial pages raised by the first levels.
        if (g_CurrentLevel <= kLastTutorialLevel && m_save.tutorial) {
            if (!m_pGameWorld->m_actors.empty() && m_pGameWorld->m_actors.front()->m_state == kMonsterFrozen &&
                m_introIndex == 3)
                m_tutorialPage = 0;
            if (player->m_lastItemType == kStarShotsItem && m_introIndex <= 2)
                m_tutorialPage = 0;
        }
    }

    const bool over = m_pGameState->Update(dt);
    if (over && g_CurrentLevel - 1 > static_cast<int>(m_save.highestLevel))
        m_save.highestLevel = static_cast<std::uint8_t>(g_CurrentLevel - 1);

    g_Score = player->m_score;

    if (m_input.shoot) {
        if (player->m_shotCount > 0)
            m_pGameState->RequestSound(kSoundShoot);
        m_pGameState->FirePlayerShot(&dt);
    }

    player->PlaceCamera(m_input.cameraMode, kCameraDistance, kCameraPitch);
    return S_OK;
}

HRESULT CMyD3DApplication::RenderGame()
{
    if (!m_pGameWorld)
        return S_OK;
    CPlayer* player = Player0();
    if (!player || !device)
        return S_OK;

    player->m_camera.Apply(device);
    m_pGameWorld->m_pActiveCamera = &player->m_camera;
    D3DXVECTOR3 eye;
    player->m_camera.GetPosition(&eye);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    if (FAILED(device->BeginScene()))
        return S_OK;

    m_pGameWorld->RenderBackground(&eye);
    device->SetTransform(D3DTS_WORLD, &identity);
    m_pGameWorld->RenderLevel(&identity, m_theme == 3);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_pGameWorld->RenderLevelItems();

    if (player->m_currentModel == -1) {
        // The scene is closed before the error box re-creates the device.
        device->EndScene();
        return ShowLoadError("animation", E_FAIL);
    }

    m_pGameWorld->RenderPlayer(0);
    m_pMazeWorld->RenderActors(m_pGameState->m_powerMode == kPowerFreeze ? 1 : 0);
    m_pGameWorld->RenderLevelEffects();
    const HRESULT hr = RenderHud();
    device->EndScene();
    return hr;
}

void CMyD3DApplication::ReleaseGameObjects()
{
    if (m_pGameState)
        m_pGameState->m_pWorld = nullptr;
    if (m_pMazeWorld) {
        delete m_pMazeWorld;
        m_pMazeWorld = nullptr;
    }
    if (g_pTextureManager) {
        g_pTextureManager->Clear();
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
    }
    m_pGameWorld = nullptr;
}
