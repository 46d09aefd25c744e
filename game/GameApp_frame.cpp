// The game's frame: the update of a running game (the game session's, with
// the tutorial pages it raises and the highest level reached), its drawing
// from the player's own camera, and the release of the game objects.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "media/TextureManager.h"

HRESULT CMyD3DApplication::UpdateGame(float dt)
{
    if (!m_pGameWorld || !Player0())
        return S_OK;
    const SessionFrameReport frame = Session().Update(dt, m_input.shoot != 0);
    RaiseTutorialFromFrame(frame);
    if (frame.levelOver && g_CurrentLevel - 1 > static_cast<int>(m_save.highestLevel))
        m_save.highestLevel = static_cast<std::uint8_t>(g_CurrentLevel - 1);
    return S_OK;
}

HRESULT CMyD3DApplication::RenderGame()
{
    if (!m_pGameWorld || !device)
        return S_OK;
    CGameSession& session = Session();
    if (!session.DrawLevelPass(device, m_theme == kAlphaTestTheme))
        return S_OK;
    if (Player0()->m_currentModel == -1) {
        // The scene is closed before the error box re-creates the device.
        device->EndScene();
        return ShowLoadError("animation", E_FAIL, "the player has no model loaded");
    }
    session.DrawCharacterPass();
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
