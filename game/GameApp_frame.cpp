// The game's frame: the update of a running game (the game session's, with
// the tutorial pages it raises and the highest level reached), its drawing
// from the player's own camera, and the release of the game objects.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "media/TextureManager.h"
#include "world/Item.h"

namespace {

constexpr int kLastTutorialLevel = 6;

}  // namespace

HRESULT CMyD3DApplication::UpdateGame(float dt)
{
    if (!m_pGameWorld || !Player0())
        return S_OK;
    const SessionFrameReport frame = Session().Update(dt, m_input.shoot != 0);

    // Tutorial pages raised by the first levels, from what the player's move saw.
    if (frame.playerMoved && g_CurrentLevel <= kLastTutorialLevel && m_save.tutorial) {
        if (frame.firstMonsterFrozen && m_introIndex == 3)
            m_tutorialPage = 0;
        if (frame.lastItemType == kItemStars && m_introIndex <= 2)
            m_tutorialPage = 0;
    }
    if (frame.levelOver && g_CurrentLevel - 1 > static_cast<int>(m_save.highestLevel))
        m_save.highestLevel = static_cast<std::uint8_t>(g_CurrentLevel - 1);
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
