// Items: drawing as a single item, inside a shared pellet batch, model items
// batched, and their effects.
#include "world/Item.h"

#include <cstring>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "media/TextureManager.h"
#include "models/Camera.h"
#include "models/MeshModel.h"
#include "models/ParticleSystem.h"

namespace {

// With no texture manager the result is null, so the caller's SetTexture leaves stage 0 without a
// texture rather than keeping whatever was bound before.
IDirect3DBaseTexture8* TextureOf(int id)
{
    return g_pTextureManager ? g_pTextureManager->GetTexture(static_cast<UINT>(id)) : nullptr;
}

// A subset's texture as the model draws it: id 0 or no manager, none.
IDirect3DBaseTexture8* SubsetTexture(const CMeshSubset& subset, WORD slot)
{
    // A slot past the subset's texture count, or a missing id table, reads as id 0 and gives no
    // texture, so asking for slot 0 works even for a subset with no textures.
    const DWORD id = slot < subset.textureCount && subset.textureIds ? subset.textureIds[slot] : 0;
    return id != 0 && g_pTextureManager ? g_pTextureManager->GetTexture(id) : nullptr;
}

// The mesh's buffers, read-locked for as long as the object lives.
class MeshReader {
public:
    // Each lock is attempted even after an earlier one failed, because the lock call sits left of
    // the &&; Ok then needs all three locks to succeed and all three pointers to be set.
    explicit MeshReader(ID3DXMesh* mesh) : m_mesh(mesh)
    {
        m_ok = SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &m_vertices));
        m_ok = SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &m_indices)) && m_ok;
        m_ok = SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &m_attributes)) && m_ok;
        m_ok = m_ok && m_vertices && m_indices && m_attributes;
    }
    ~MeshReader()
    {
        // Unlocking goes by pointer, not by lock result: the pointers start null, so a buffer
        // whose lock never wrote a pointer is not unlocked.
        if (m_vertices)
            m_mesh->UnlockVertexBuffer();
        if (m_indices)
            m_mesh->UnlockIndexBuffer();
        if (m_attributes)
            m_mesh->UnlockAttributeBuffer();
    }
    MeshReader(const MeshReader&) = delete;
    MeshReader& operator=(const MeshReader&) = delete;

    bool Ok() const { return m_ok; }
    const CModelVertex* Vertices() const { return reinterpret_cast<const CModelVertex*>(m_vertices); }
    const DWORD* Attributes() const { return m_attributes; }
    // Corner c (0..2) of face f.
    DWORD Index(DWORD f, DWORD c) const
    {
        // The flat index is face * 3 + corner, read with a 4-byte stride for 32-bit meshes and 2
        // bytes otherwise; memcpy avoids any alignment demand. Example: face 2, corner 1 gives i =
        // 7, at byte 28 or byte 14.
        const std::size_t i = static_cast<std::size_t>(f) * 3 + c;
        if (m_mesh->GetOptions() & D3DXMESH_32BIT) {
            DWORD v;
            std::memcpy(&v, m_indices + i * 4, sizeof v);
            return v;
        }
        WORD v;
        std::memcpy(&v, m_indices + i * 2, sizeof v);
        return v;
    }

private:
    ID3DXMesh* m_mesh;
    BYTE* m_vertices = nullptr;
    BYTE* m_indices = nullptr;
    DWORD* m_attributes = nullptr;
    bool m_ok = false;
};

}  // namespace

// Only the blend factors are set, not blending itself; mode 2 also makes the colour come from the
// texture alone, and this method leaves that stage setting in place for later draws.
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

// The pickup effect is drawn before the taken test, so a taken item shows only its effect, while a
// one-shot item shows both its effect and its visual.
void CItem::Render(CCamera* camera, bool ownBatch)
{
    if (!camera || !g_pd3dDevice)
        return;
    if (m_taken || m_oneShotEffect)
        RenderPickupEffect(camera);
    if (m_taken)
        return;

    IDirect3DDevice8* device = g_pd3dDevice;
    // The model is shared between items, so its position and turn are set just before each draw;
    // the last item drawn leaves its values on the model.
    if (m_model) {
        camera->EndBillboards();
        m_model->SetPosition(&m_position);
        m_model->RotateY(GetTurnDegrees());
        m_model->SetFilterAndBlend(false);
        m_model->SetupTextureStages(0);
        // Only points-style items that are not gifts use the tint; a gift keeps the model's own
        // look.
        if (m_points && !m_gift)
            m_model->RenderTinted(nullptr, m_tint);
        else
            m_model->Render(nullptr);
    } else {
        SetBlendStates();
        if (m_blendMode == 2) {
            // Alpha testing is switched only when the item owns its batch; inside a shared batch
            // the caller's setting stays.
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
            // The tint also goes into the texture factor, as a packed colour, for the points
            // picture.
            device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(m_tint));
            camera->DrawBillboard(GetBobbingCentre(), m_billboard.halfSize, m_tint);
        } else {
            camera->DrawBillboard(GetBobbingCentre(), m_billboard.halfSize, m_billboard.colour);
        }
        if (ownBatch)
            camera->EndBillboards();
    }

    // The idle effect is drawn after the visual, and only for teleporters and the exit.
    if (m_type == kItemTeleporter || m_type == kItemExit)
        RenderIdleEffect(camera);
}

// A pickup-effect draw changes device states, so it sets first again. The next pellet then reopens
// the batch and rebinds blending and texture; otherwise only the billboard vertex format is
// restored. A run of pellets therefore uses the texture of the pellet that opened it.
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

// Items that still draw effects (taken, one-shot, teleporter, exit) are refused. The vertex format
// must match because RenderGroup reads the locked vertices as CModelVertex.
bool CModelItemBatch::Takes(const CItem& item)
{
    const CMeshModel* model = item.GetModel();
    const DWORD type = item.GetType();
    return !item.IsTaken() && !item.HasOneShotEffect() && type != kItemTeleporter && type != kItemExit && model &&
           model->GetMesh() && model->GetMesh()->GetFVF() == CModelVertex::FVF;
}

bool CModelItemBatch::Add(const CItem& item)
{
    if (!Takes(item))
        return false;
    CMeshModel* model = item.GetModel();
    // Untinted groups store a zero tint, so they all compare equal on tint.
    const bool tinted = item.IsTinted() && !item.IsGift();
    const D3DXCOLOR tint = tinted ? item.GetTint() : D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    const float turn = item.GetTurnDegrees();
    // Groups are matched by linear search, with exact comparison of the float turn. Example: two
    // items of one model at 90 degrees share a group; at 90 and 91 degrees they make two groups.
    for (std::size_t g = 0; g < m_used; ++g) {
        Group& group = m_groups[g];
        if (group.model == model && group.tinted == tinted && group.tint == tint && group.turn == turn) {
            group.positions.push_back(item.GetPosition());
            return true;
        }
    }
    // Groups past m_used keep their position vectors' storage; a reused group is cleared before
    // its first position.
    if (m_used == m_groups.size())
        m_groups.emplace_back();
    Group& group = m_groups[m_used++];
    group.model = model;
    group.tinted = tinted;
    group.tint = tint;
    group.turn = turn;
    group.positions.clear();
    group.positions.push_back(item.GetPosition());
    return true;
}

// Positions are cleared and m_used reset even when nothing is drawn, so the batch is always empty
// afterwards.
void CModelItemBatch::Render(CCamera* camera)
{
    if (camera && g_pd3dDevice && m_used > 0) {
        camera->EndBillboards();
        for (std::size_t g = 0; g < m_used; ++g)
            RenderGroup(m_groups[g]);
    }
    for (std::size_t g = 0; g < m_used; ++g)
        m_groups[g].positions.clear();
    m_used = 0;
}

void CModelItemBatch::RenderGroup(const Group& group)
{
    CMeshModel* model = group.model;
    ID3DXMesh* mesh = model->GetMesh();
    const DWORD vertexCount = mesh->GetNumVertices();
    const DWORD faceCount = mesh->GetNumFaces();
    const std::size_t items = group.positions.size();
    if (vertexCount == 0 || faceCount == 0 || items == 0)
        return;
    MeshReader reader(mesh);
    if (!reader.Ok())
        return;

    // Turned as CMeshModel::RotateY turns, then moved: row 4 of the world
    // matrix is the position, so x' = x m11 + y m21 + z m31 + p.x.
    // The buffers only grow: every vertex and index used is written below.
    D3DXMATRIX m;
    // The turn is stored in degrees and converted to radians here.
    D3DXMatrixRotationY(&m, group.turn * kPi / 180.0f);
    const std::size_t totalVertices = items * vertexCount;
    // Room is made for every item's copy plus one scratch copy of the turned model after them.
    // Example: 100 vertices and 3 items need 400 slots, of which the draw uses the first 300.
    if (m_vertices.size() < totalVertices + vertexCount)
        m_vertices.resize(totalVertices + vertexCount);
    // The turned model after the items' vertices, then each item's copy moved.
    CModelVertex* turnedModel = m_vertices.data() + totalVertices;
    const CModelVertex* source = reader.Vertices();
    for (DWORD v = 0; v < vertexCount; ++v) {
        const D3DXVECTOR3& a = source[v].position;
        const D3DXVECTOR3& n = source[v].normal;
        CModelVertex& out = turnedModel[v];
        // Position and normal go through the upper 3x3 only; the translation is added per item
        // below, so normals are only turned.
        out.position = D3DXVECTOR3(a.x * m._11 + a.y * m._21 + a.z * m._31, a.x * m._12 + a.y * m._22 + a.z * m._32,
                                   a.x * m._13 + a.y * m._23 + a.z * m._33);
        out.normal = D3DXVECTOR3(n.x * m._11 + n.y * m._21 + n.z * m._31, n.x * m._12 + n.y * m._22 + n.z * m._32,
                                 n.x * m._13 + n.y * m._23 + n.z * m._33);
        out.u = source[v].u;
        out.v = source[v].v;
    }
    for (std::size_t i = 0; i < items; ++i) {
        const D3DXVECTOR3& p = group.positions[i];
        CModelVertex* out = m_vertices.data() + i * vertexCount;
        for (DWORD v = 0; v < vertexCount; ++v) {
            out[v] = turnedModel[v];
            out[v].position.x += p.x;
            out[v].position.y += p.y;
            out[v].position.z += p.z;
        }
    }

    IDirect3DDevice8* device = g_pd3dDevice;
    // The vertices are already in world space, hence the identity world matrix.
    model->SetFilterAndBlend(false);
    model->SetupTextureStages(0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    // Tinted groups switch on source-alpha blending, which stays on after the group is drawn.
    if (group.tinted) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    device->SetVertexShader(CModelVertex::FVF);
    const DWORD* attributes = reader.Attributes();
    for (DWORD s = 0; s < model->GetSubsetCount(); ++s) {
        // The subset's faces in mesh order, then again for every further item.
        std::size_t corners = 0;
        // A subset's corners are counted by matching each face's attribute id to the subset number
        // s.
        for (DWORD f = 0; f < faceCount; ++f)
            corners += attributes[f] == s ? 3 : 0;
        if (m_indices.size() < corners * items)
            m_indices.resize(corners * items);
        DWORD* indices = m_indices.data();
        std::size_t c = 0;
        for (DWORD f = 0; f < faceCount; ++f) {
            if (attributes[f] == s) {
                for (DWORD k = 0; k < 3; ++k)
                    indices[c++] = reader.Index(f, k);
            }
        }
        // Each further item's indices are item 0's shifted by i * vertexCount. Example: 100
        // vertices, 6 corners, item 2 gets entries 12..17, each raised by 200; 32-bit indices keep
        // large totals in range.
        for (std::size_t i = 1; i < items; ++i) {
            const DWORD base = static_cast<DWORD>(i * vertexCount);
            DWORD* copy = indices + i * corners;
            for (std::size_t k = 0; k < corners; ++k)
                copy[k] = base + indices[k];
        }
        const CMeshSubset& subset = *model->GetSubset(s);
        // Tinted subsets have their material's diffuse and ambient replaced by the tint, and get
        // only texture stage 0.
        if (group.tinted) {
            D3DMATERIAL8 tinted = subset.material;
            SetMaterialDiffuse(&tinted, group.tint.r, group.tint.g, group.tint.b, group.tint.a);
            SetMaterialAmbient(&tinted, group.tint.r, group.tint.g, group.tint.b, group.tint.a);
            device->SetMaterial(&tinted);
            device->SetTexture(0, SubsetTexture(subset, 0));
        } else {
            device->SetMaterial(&subset.material);
            for (WORD t = 0; t < subset.textureCount; ++t)
                device->SetTexture(t, SubsetTexture(subset, t));
        }
        // A subset with no faces still gets its material and textures set, but is not drawn.
        if (corners == 0)
            continue;
        // The vertex range spans every item's copy, and the primitive count is corners * items /
        // 3.
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(totalVertices),
                                       static_cast<UINT>(corners * items / 3), indices, D3DFMT_INDEX32,
                                       m_vertices.data(), sizeof(CModelVertex));
    }
}
