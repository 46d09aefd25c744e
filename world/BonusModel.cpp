/*
 * Sets the device's fixed-function states for bonus decorations: one call for unlit, linearly
 * filtered, alpha-blended drawing, another that feeds texture stage 0 from camera-space normals.
 * Both do nothing when the global device is missing.
 */
#include "world/BonusModel.h"

void CBonusModel::SetupRenderStates()
{
    if (!g_pd3dDevice)
        return;
    g_pd3dDevice->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    // Blended colour = source × alpha + destination × (1 − alpha); alpha 0.25 keeps three quarters
    // of what was behind.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

void CBonusModel::SetupSphereMap()
{
    if (!g_pd3dDevice)
        return;
    IDirect3DDevice8* device = g_pd3dDevice;
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DXMATRIX scale;
    D3DXMATRIX shift;
    // Scale then shift: normal x −1 gives u 0 and x 1 gives u 1; y 1 gives v 0 and y −1 gives v 1.
    D3DXMatrixScaling(&scale, 0.5f, -0.5f, 0.0f);
    D3DXMatrixTranslation(&shift, 0.5f, 0.5f, 0.0f);
    D3DXMATRIX transform;
    D3DXMatrixMultiply(&transform, &scale, &shift);
    device->SetTransform(D3DTS_TEXTURE0, &transform);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
