/*
 * Supplies the settings a textured mesh draws with: blending and filtering through
 * SetFilterAndBlend(false), and stage 0 multiplying the vertex diffuse colour by the texture, with
 * clamped addressing and stage 1 switched off.
 */
#include "models/TexturedModel.h"

CTexturedModel::CTexturedModel() : CMeshModel(1, CModelVertex::FVF) {}

void CTexturedModel::SetupRenderStates() { SetFilterAndBlend(false); }

void CTexturedModel::SetupTextureStages(DWORD)
{
    if (!g_pd3dDevice)
        return;
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
