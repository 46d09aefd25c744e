// The game session's drawing from the player's own camera, in two passes so
// that the game can check the player's model between them.
#include "actors/GameSession.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"

bool CGameSession::DrawLevelPass(IDirect3DDevice8* device, bool alphaTestVariant)
{
    CPlayer* player = Player();
    if (!player || !device)
        return false;
    player->m_camera.Apply(device);
    D3DXVECTOR3 eye;
    player->m_camera.GetPosition(&eye);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    if (FAILED(device->BeginScene()))
        return false;

    m_world->RenderBackground(&eye);
    device->SetTransform(D3DTS_WORLD, &identity);
    m_world->RenderLevel(&identity, alphaTestVariant);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_world->RenderLevelItems();
    return true;
}

void CGameSession::DrawCharacterPass()
{
    if (!Player())
        return;
    m_world->RenderPlayer(0);
    m_world->RenderActors(m_state && m_state->m_powerMode == kPowerFreeze ? 1 : 0);
    m_world->RenderLevelEffects();
}
