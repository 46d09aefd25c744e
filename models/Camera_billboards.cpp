// Camera-facing billboards: the unit quad in the camera's vertex buffer,
// the lit and unlit batches and the state restore at their end.
#include "models/Camera.h"

#include <cstring>

#include "core/Constants.h"

namespace {

// 4 vertices of 24 bytes: 96, the whole quad.
constexpr UINT kQuadBytes = 4 * sizeof(BillboardVertex);
// Position-and-colour format left set for the drawing that follows a batch.
constexpr DWORD kRestoredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;  // 0x42

}  // namespace

HRESULT CCamera::CreateBillboardBuffer()
{
    // Releasing first lets each device restore call this again; with no device the pointer stays
    // null.
    ReleaseBillboardBuffer();
    if (!g_pd3dDevice)
        return E_FAIL;
    return g_pd3dDevice->CreateVertexBuffer(kQuadBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kBillboardFvf,
                                            D3DPOOL_DEFAULT, &m_pBillboardVB);
}

void CCamera::ReleaseBillboardBuffer()
{
    SAFE_RELEASE(m_pBillboardVB);
}

void CCamera::BuildBillboard(const D3DXVECTOR3& centre, float size, BillboardVertex out[4]) const
{
    const float half = size / 2.0f;
    // Bit 0 of i picks the side and bit 1 the row, giving the strip order. Example: size 2 puts
    // corner 0 at centre + left + up.
    for (int i = 0; i < 4; ++i) {
        const int u = i & 1;
        const int v = i >> 1;
        const float sLeft = u ? -1.0f : 1.0f;  // u = 1 lies on the camera's right
        const float sUp = v ? -1.0f : 1.0f;    // v = 1 lies at the bottom
        const D3DXVECTOR3 p = centre + m_billboardLeft * (sLeft * half) + m_billboardUp * (sUp * half);
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].z = p.z;
        out[i].diffuse = 0;
        out[i].u = static_cast<float>(u);
        out[i].v = static_cast<float>(v);
    }
}

void CCamera::RefreshBillboardQuad()
{
    // A stale camera keeps the quad of its last update.
    if (!m_upToDate || !m_pBillboardVB)
        return;
    BYTE* data = nullptr;
    // Lock(0, 0) covers the whole buffer; a failure leaves the previous quad in place.
    if (FAILED(m_pBillboardVB->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE)) || !data)
        return;
    BillboardVertex quad[4];
    // A unit quad at the origin: each draw scales and places it through the world matrix.
    BuildBillboard(g_vZero, 1.0f, quad);
    std::memcpy(data, quad, sizeof quad);
    m_pBillboardVB->Unlock();
}

void CCamera::SetBillboardMaterial(const D3DCOLORVALUE& colour)
{
    // Specular and power keep the zeros set at construction.
    m_billboardMaterial.Diffuse = colour;
    m_billboardMaterial.Emissive = colour;
    m_billboardMaterial.Ambient = colour;
    g_pd3dDevice->SetMaterial(&m_billboardMaterial);
}

void CCamera::BeginLitBillboards(const D3DCOLORVALUE& colour)
{
    IDirect3DDevice8* device = g_pd3dDevice;
    // The stream source bound inside this block is what DrawBillboardBatched relies on.
    if (!m_litBatch) {
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetVertexShader(kBillboardFvf);
        device->SetStreamSource(0, m_pBillboardVB, sizeof(BillboardVertex));
        RefreshBillboardQuad();
        m_litBatch = true;
        // Opening one batch closes the other, so switching kinds sends the full states again.
        m_unlitBatch = false;
    }
    SetBillboardMaterial(colour);
}

void CCamera::BeginBillboards(bool tinted)
{
    IDirect3DDevice8* device = g_pd3dDevice;
    RefreshBillboardQuad();
    // The colour operation may differ between calls, so it is sent every time.
    if (tinted) {
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    } else {
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
    if (!m_unlitBatch) {
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetVertexShader(kBillboardFvf);
        m_unlitBatch = true;
        m_litBatch = false;
    }
}

void CCamera::SetBillboardTransform(const D3DXVECTOR3& centre, float size)
{
    // Only the diagonal and translation are written; the other entries keep the identity from
    // construction or ResetMatrices. Example: size 3 at (1, 2, 3) maps a quad vertex p to 3p + (1,
    // 2, 3).
    m_billboardWorld._11 = size;
    m_billboardWorld._22 = size;
    m_billboardWorld._33 = size;
    m_billboardWorld._41 = centre.x;
    m_billboardWorld._42 = centre.y;
    m_billboardWorld._43 = centre.z;
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &m_billboardWorld);
}

void CCamera::DrawBillboard(const D3DXVECTOR3& centre, float size, const D3DCOLORVALUE& colour)
{
    // The unlit Begin binds no stream source, so this binds it for every draw.
    g_pd3dDevice->SetStreamSource(0, m_pBillboardVB, sizeof(BillboardVertex));
    DrawBillboardBatched(centre, size, colour);
}

void CCamera::DrawBillboardBatched(const D3DXVECTOR3& centre, float size, const D3DCOLORVALUE& colour)
{
    if (m_litBatch)
        SetBillboardMaterial(colour);
    SetBillboardTransform(centre, size);
    // Two triangles from the four-vertex strip at the start of the buffer.
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void CCamera::EndBillboards()
{
    IDirect3DDevice8* device = g_pd3dDevice;
    device->SetVertexShader(kRestoredFvf);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Each of these two states is restored only for the batch that changed it, judged by the flags
    // still set.
    if (m_litBatch)
        device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    if (m_unlitBatch)
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_litBatch = false;
    m_unlitBatch = false;
}
