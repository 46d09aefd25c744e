// The world's draw passes: background or sky, the level's two passes, the
// items, the brush entities' effects and the players.
#include "actors/GameWorld.h"

#include "actors/Character.h"
#include "models/MeshModel.h"
#include "world/Level.h"

// Without a device nothing is drawn. Slot 0, or an index at or past m_modelCapacity, counts as no
// sky. In that case colour and depth are both cleared to m_clearColour.
void CGameWorld::RenderBackground(const D3DXVECTOR3* eye)
{
    if (!g_pd3dDevice)
        return;
    CMeshModel* sky = m_models && m_skyModel > 0 && m_skyModel < m_modelCapacity ? m_models[m_skyModel] : nullptr;
    if (!sky) {
        g_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, m_clearColour, 1.0f, 0);
        return;
    }
    // With a sky, only depth is cleared, because the sky is drawn over the whole target. Depth
    // test and lighting are switched off for the sky and back on afterwards. Alpha test is left
    // off.
    g_pd3dDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, m_clearColour, 1.0f, 0);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    if (eye)
        sky->SetPosition(eye);
    sky->SetupRenderStates();
    sky->SetupTextureStages(0);
    sky->Render(nullptr);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// Runs the level's two passes: the first with false, false, and the second with true and
// alphaTestVariant. The world transform, when one is given, is set between them, so it applies
// only to the second pass.
void CGameWorld::RenderLevel(const D3DXMATRIX* world, bool alphaTestVariant)
{
    if (!m_pLevel)
        return;
    m_pLevel->Render(m_pActiveCamera, false, false);
    if (world && g_pd3dDevice)
        g_pd3dDevice->SetTransform(D3DTS_WORLD, world);
    m_pLevel->Render(m_pActiveCamera, true, alphaTestVariant);
}

void CGameWorld::RenderLevelItems()
{
    if (m_pLevel && m_pActiveCamera)
        m_pLevel->RenderItems(m_pActiveCamera);
}

void CGameWorld::RenderLevelEffects()
{
    if (m_pLevel && m_pActiveCamera)
        m_pLevel->RenderEntityChildren(m_pActiveCamera);
}

// A missing player draws nothing. The model is always drawn with 1, but its effects are drawn only
// when there is an active camera.
void CGameWorld::RenderPlayer(BYTE i)
{
    CCharacter* player = GetPlayerCharacter(i);
    if (!player)
        return;
    player->RenderModel(1);
    if (m_pActiveCamera)
        player->RenderEffects(m_pActiveCamera);
}
