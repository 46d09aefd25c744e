#include "world/Level.h"

#include "platform/d3d8/d3d8.h"

void CLevel::SetupRenderStates() { SetRenderStates(false); }

void CLevel::SetupTextureStages(DWORD stage) { SetTextureStageStates(stage); }

void CLevel::SetRenderStates(bool alphaPass)
{
    if (!g_pd3dDevice)
        return;
    g_pd3dDevice->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (DWORD stage = 0; stage < 2; ++stage) {
        g_pd3dDevice->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        g_pd3dDevice->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    }
    if (alphaPass) {
        g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g_pd3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    } else {
        g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

void CLevel::SetTextureStageStates(DWORD stage)
{
    if (!g_pd3dDevice)
        return;
    g_pd3dDevice->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    g_pd3dDevice->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    if (stage == 0) {
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    } else if (stage == 1) {
        g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    }
}
