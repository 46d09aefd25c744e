// Items: drawing as a single item, inside a shared pellet batch, and their effects.
#include "world/Item.h"

#include "media/TextureManager.h"
#include "models/Camera.h"
#include "models/MeshModel.h"
#include "models/ParticleSystem.h"

namespace {

IDirect3DBaseTexture8* TextureOf(int id)
{
    return g_pTextureManager ? g_pTextureManager->GetTexture(static_cast<UINT>(id)) : nullptr;
}

}  // namespace

void CItem::SetBlendStates() const
{
    if (!g_pd3dDevice)
        return;
    if (m_blendMode == 1) {
        g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else if (m_blendMode == 2) {
        g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
}

void CItem::RenderPickupEffect(CCamera* camera)
{
    if (m_pickupEffect && camera)
        m_pickupEffect->Render(camera);
}

void CItem::RenderIdleEffect(CCamera* camera)
{
    if (m_idleEffect && camera)
        m_idleEffect->Render(camera);
}

void CItem::Render(CCamera* camera, bool ownBatch)
{
    if (!camera || !g_pd3dDevice)
        return;
    if (m_taken || m_oneShotEffect)
        RenderPickupEffect(camera);
    if (m_taken)
        return;

    IDirect3DDevice8* device = g_pd3dDevice;
    if (m_model) {
        camera->EndBillboards();
        m_model->SetPosition(&m_position);
        m_model->RotateY(GetTurnDegrees());
        m_model->SetFilterAndBlend(false);
        m_model->SetupTextureStages(0);
        if (m_points && !m_gift)
            m_model->RenderTinted(nullptr, m_tint);
        else
            m_model->Render(nullptr);
    } else {
        SetBlendStates();
        if (m_blendMode == 2) {
            if (ownBatch)
                device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            camera->BeginLitBillboards(m_effectColour);
        } else {
            if (ownBatch)
                device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            camera->BeginBillboards(m_points != 0);
        }
        device->SetTexture(0, TextureOf(m_billboard.textureId));
        if (m_points) {
            device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(m_tint));
            camera->DrawBillboard(GetBobbingCentre(), m_billboard.halfSize, m_tint);
        } else {
            camera->DrawBillboard(GetBobbingCentre(), m_billboard.halfSize, m_billboard.colour);
        }
        if (ownBatch)
            camera->EndBillboards();
    }

    if (m_type == kItemTeleporter || m_type == kItemExit)
        RenderIdleEffect(camera);
}

void CItem::RenderBatched(CCamera* camera, bool& first)
{
    if (!camera || !g_pd3dDevice)
        return;
    if (m_taken || m_oneShotEffect) {
        RenderPickupEffect(camera);
        first = true;
    }
    if (m_taken)
        return;

    if (!first) {
        g_pd3dDevice->SetVertexShader(kBillboardFvf);
    } else {
        SetBlendStates();
        camera->BeginBillboards(false);
        g_pd3dDevice->SetTexture(0, TextureOf(m_billboard.textureId));
        first = false;
    }
    camera->DrawBillboard(GetBobbingCentre(), m_billboard.halfSize, m_billboard.colour);
}
