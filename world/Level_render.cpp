// CLevel: drawing the level mesh through the BSP tree, the brush entities,
// the items and the entities' effects.
#include "world/Level.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "media/TextureManager.h"
#include "models/Camera.h"
#include "platform/d3d8/d3d8.h"
#include "world/Item.h"

namespace {

// Texture id in slot t of a subset; 0 when the subset has no such slot.
DWORD SubsetTextureId(const CMeshSubset& subset, WORD slot)
{
    // Also 0 when the subset has no id table. Callers treat slot 0 as the surface texture and slot
    // 1 as the lightmap, and an id of 0 means "no texture" throughout this file.
    return slot < subset.textureCount && subset.textureIds ? subset.textureIds[slot] : 0;
}

IDirect3DTexture8* LevelTexture(DWORD id)
{
    // Id 0 or a missing texture manager gives null. DrawSubset binds that null to clear the stage,
    // and uses it to choose the vertex colour stage instead of the lightmap stage.
    return id != 0 && g_pTextureManager ? g_pTextureManager->GetTexture(id) : nullptr;
}

// A subset's flag while a pass draws: looked at and left to the other pass
// (1 is drawn).
constexpr BYTE kSubsetInOtherPass = 2;

// Half side of the boxes drawn at waypoints.
constexpr float kWaypointMark = 4.0f;

}  // namespace

// Frees the old array and makes one zeroed byte per mesh subset. With no subsets, or if the
// nothrow allocation fails, the array stays null and the count stays 0. Every later check compares
// against m_subsetDrawnCount, so nothing indexes a missing array.
void CLevel::CreateSubsetDrawnFlags()
{
    delete[] m_pSubsetDrawn;
    m_pSubsetDrawn = nullptr;
    m_subsetDrawnCount = 0;
    const DWORD count = GetSubsetCount();
    if (count == 0)
        return;
    m_pSubsetDrawn = new (std::nothrow) BYTE[count]();
    if (m_pSubsetDrawn)
        m_subsetDrawnCount = count;
}

// Draws a single pass: opaque subsets when alphaPass is false, and subsets whose surface texture
// has alpha when it is true. The flags are zeroed at each call, so each pass decides for itself
// which subsets it draws.
void CLevel::Render(CCamera* camera, bool alphaPass, bool alphaTestVariant)
{
    if (!HasBspRoot() || !camera || !g_pd3dDevice)
        return;
    // The flags always match the mesh drawn, whoever made them.
    if (!m_pSubsetDrawn || m_subsetDrawnCount != GetSubsetCount())
        CreateSubsetDrawnFlags();
    // Without this reset, flags of 1 or 2 left by the previous pass would make DrawSubset refuse
    // this pass's subsets.
    if (m_pSubsetDrawn)
        std::memset(m_pSubsetDrawn, 0, m_subsetDrawnCount);

    // Stored in members because the RenderBspNode recursion reads them instead of taking them as
    // arguments.
    m_pFrustumBox = camera->GetFrustumBox();
    camera->GetPosition(&m_eye);
    SetRenderStates(alphaPass);
    SetTextureStageStates(0);
    SetTextureStageStates(1);
    // In the alpha pass, the variant keeps depth writes on and relies on the alpha test. The plain
    // alpha pass turns depth writes off while drawing; the matching call after the draw undoes
    // whichever state was changed here.
    if (alphaPass)
        g_pd3dDevice->SetRenderState(alphaTestVariant ? D3DRS_ALPHATESTENABLE : D3DRS_ZWRITEENABLE,
                                     alphaTestVariant ? TRUE : FALSE);

    // Reference 0 is the root. The brushes come after the tree and share its flags, so a subset
    // the tree drew or set aside is not drawn again for an entity.
    RenderBspNode(0, alphaPass);
    RenderEntityBrushes(camera, alphaPass);

    if (alphaPass)
        g_pd3dDevice->SetRenderState(alphaTestVariant ? D3DRS_ALPHATESTENABLE : D3DRS_ZWRITEENABLE,
                                     alphaTestVariant ? FALSE : TRUE);
}

void CLevel::SetupRenderStates() { SetRenderStates(false); }

void CLevel::SetupTextureStages(DWORD stage) { SetTextureStageStates(stage); }

// Lighting and specular are off, so colour comes only from the texture stages. Both stages filter
// linearly. The alpha pass blends by source alpha and turns the alpha test on; the opaque pass
// only turns blending off and leaves the alpha test as it was.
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

// Wrap addressing makes coordinates outside 0..1 repeat the texture. Stage 0 passes the surface
// texture through. Stage 1 takes that result as its first argument, and DrawSubset sets its second
// argument and operation per subset. Any other stage number gets only the wrap modes.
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

// A reference is either a node index or a leaf reference, as decoded by IsLeafReference and
// LeafOfReference. A node whose bounds miss the frustum box is skipped along with its whole
// subtree. Out-of-range node or leaf indices return silently.
void CLevel::RenderBspNode(int reference, bool alphaPass)
{
    if (!HasBspRoot() || !m_pFrustumBox)
        return;
    if (!IsLeafReference(reference)) {
        if (reference >= m_nodeCount)
            return;
        const CBspNode& node = m_pNodes[reference];
        if (!node.Overlaps(*m_pFrustumBox))
            return;
        // Which child is visited first depends on the eye's side of the node: second first when
        // IsFront holds, first first otherwise.
        if (node.IsFront(m_eye.x, m_eye.y, m_eye.z)) {
            RenderBspNode(node.second, alphaPass);
            RenderBspNode(node.first, alphaPass);
        } else {
            RenderBspNode(node.first, alphaPass);
            RenderBspNode(node.second, alphaPass);
        }
        return;
    }
    const INT leafIndex = LeafOfReference(reference);
    if (leafIndex >= m_leafCount || !m_pLeaves)
        return;
    const CBspLeaf& leaf = m_pLeaves[leafIndex];
    if (leaf.faceCount < 1 || !leaf.faces || !leaf.Overlaps(*m_pFrustumBox))
        return;
    for (INT k = 0; k < leaf.faceCount; ++k) {
        const INT face = leaf.faces[k];
        // Faces lie in several leaves: each is looked at once per pass.
        const bool flagged = face >= 0 && static_cast<DWORD>(face) < m_subsetDrawnCount && m_pSubsetDrawn;
        // A flag of 1 (drawn) or 2 (set aside for the other pass) skips the face in every later
        // leaf that holds it.
        if (flagged && m_pSubsetDrawn[face])
            continue;
        // DrawSubset sets the flag to 1 itself. A face belonging to the other pass gets 2, so the
        // texture alpha lookup is not repeated for it.
        if (IsSubsetInPass(face, alphaPass))
            DrawSubset(face);
        else if (flagged)
            m_pSubsetDrawn[face] = kSubsetInOtherPass;
    }
}

// Only a subset with a nonzero slot-0 id, whose texture the manager reports as having alpha,
// belongs to the alpha pass. A subset with no texture, or with no manager present, is opaque. A
// negative or unknown index is in neither pass.
bool CLevel::IsSubsetInPass(int subset, bool alphaPass) const
{
    const CMeshSubset* s = subset >= 0 ? GetSubset(static_cast<DWORD>(subset)) : nullptr;
    if (!s)
        return false;
    const DWORD surface = SubsetTextureId(*s, 0);
    const bool hasAlpha = surface != 0 && g_pTextureManager && g_pTextureManager->HasAlpha(surface);
    return hasAlpha == alphaPass;
}

// MODULATE2X multiplies the surface colour by the lightmap and doubles the result. A lightmap
// texel of 0.5 leaves the surface unchanged, and 1.0 doubles it, saturating at full intensity.
void CLevel::UseLightmapStage()
{
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
}

// Same doubling as the lightmap stage, but using the diffuse colour in place of the lightmap, for
// subsets that have no lightmap texture.
void CLevel::UseVertexColourStage()
{
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
}

// Draws a subset at most once per pass. It refuses any index that has no flag slot, or whose flag
// is already 1 or 2. It sets the flag to 1 even when there is no mesh to draw with.
void CLevel::DrawSubset(int subset)
{
    if (subset < 0 || !g_pd3dDevice)
        return;
    const DWORD index = static_cast<DWORD>(subset);
    const CMeshSubset* s = GetSubset(index);
    if (!s || !m_pSubsetDrawn || index >= m_subsetDrawnCount || m_pSubsetDrawn[index])
        return;
    g_pd3dDevice->SetMaterial(&s->material);
    // The lightmap is fetched first so that its null test can choose the stage 1 operation after
    // both textures are bound.
    IDirect3DTexture8* lightmap = LevelTexture(SubsetTextureId(*s, 1));
    g_pd3dDevice->SetTexture(0, LevelTexture(SubsetTextureId(*s, 0)));
    g_pd3dDevice->SetTexture(1, lightmap);
    if (lightmap)
        UseLightmapStage();
    else
        UseVertexColourStage();
    if (m_mesh)
        m_mesh->DrawSubset(index);
    m_pSubsetDrawn[index] = 1;
}

// Each entity that is not out of play draws the subsets in its face range under its own world
// matrix, and only those that belong to this pass.
void CLevel::RenderEntityBrushes(CCamera* camera, bool alphaPass)
{
    if (!camera || !g_pd3dDevice || !m_ppEntities)
        return;
    // Kept in 64 bits so that m_firstFace + m_faceCount cannot wrap, and so it compares directly
    // with the subset count.
    const std::int64_t subsetCount = GetSubsetCount();
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (!entity || entity->m_state == kEntityStateOutOfPlay)
            continue;
        g_pd3dDevice->SetTransform(D3DTS_WORLD, &entity->m_world);
        const bool slab = entity->m_type == kEntityFallingSlab;
        // A falling slab with a running timer is drawn with its warning texture through the alias.
        // The alias is cleared after its subsets, so no other draw sees it.
        if (slab && entity->IsTimerRunning())
            entity->SetMaterialAlias(entity->GetWarningTextureId());
        // Ranges come from the file: only the part inside the subset table.
        const std::int64_t first = entity->m_firstFace < 0 ? 0 : entity->m_firstFace;
        // For example, firstFace -3 and faceCount 5 give first 0 and end 2, so subsets 0 and 1 are
        // drawn. firstFace 10 and faceCount 4 with 12 subsets draws only 10 and 11.
        const std::int64_t end = static_cast<std::int64_t>(entity->m_firstFace) + entity->m_faceCount;
        for (std::int64_t s = first; s < end && s < subsetCount; ++s) {
            if (IsSubsetInPass(static_cast<int>(s), alphaPass))
                DrawSubset(static_cast<int>(s));
        }
        if (slab)
            entity->ClearMaterialAlias();
    }
}

void CLevel::RenderItems(CCamera* camera)
{
    if (!camera || !g_pd3dDevice)
        return;
    // The alpha test stays on for all item groups and is turned off again at the end.
    g_pd3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Plain model items first, a few draws for all of them (bonus levels
    // hold hundreds); then the others in list order.
    for (CItem* item : m_items) {
        if (item && item->GetType() != kItemPellet && CModelItemBatch::Takes(*item))
            m_itemBatch.Add(*item);
    }
    m_itemBatch.Render(camera);
    for (CItem* item : m_items) {
        if (item && item->GetType() != kItemPellet && !CModelItemBatch::Takes(*item))
            item->Render(camera, false);
    }
    // Pellets are drawn as billboards between the Begin and End calls. SetBlendStates is called
    // only for the first pellet found; later pellets reuse those states.
    camera->BeginBillboards(false);
    bool first = true;        // the batch's states and texture are to be sent
    bool anyPellet = false;
    for (CItem* item : m_items) {
        if (!item || item->GetType() != kItemPellet)
            continue;
        if (!anyPellet)
            item->SetBlendStates();
        anyPellet = true;
        item->RenderBatched(camera, first);
    }
    camera->EndBillboards();
    // Projectiles come last, each through Render with true rather than the batch.
    for (CItem* projectile : m_projectiles) {
        if (projectile)
            projectile->Render(camera, true);
    }
    g_pd3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    camera->EndBillboards();
}

// Unlike RenderEntityBrushes, this draws children for every non-null entity, including those out
// of play.
void CLevel::RenderEntityChildren(CCamera* camera)
{
    if (!camera || !m_ppEntities)
        return;
    for (int i = 0; i < m_entityCount; ++i) {
        if (m_ppEntities[i])
            m_ppEntities[i]->RenderChildren(camera);
    }
}

// Draws a wire box of side 8 around each waypoint. Index a and index b each get their own colour,
// with a fourth colour when they are the same waypoint. An index outside 0..count-1, such as -1,
// marks nothing.
void CLevel::DrawWaypointGraph(int a, int b)
{
    if (!m_pWaypoints)
        return;
    const D3DXVECTOR3 half(kWaypointMark, kWaypointMark, kWaypointMark);
    for (int i = 0; i < m_waypointCount; ++i) {
        const D3DXVECTOR3& p = m_pWaypoints[i].position;
        const CBoundingBox mark(p - half, p + half);
        if (i == a && i == b)
            mark.DrawWire(1.0f, 0.0f, 1.0f);
        else if (i == a)
            mark.DrawWire(1.0f, 0.0f, 0.0f);
        else if (i == b)
            mark.DrawWire(1.0f, 1.0f, 0.0f);
        else
            mark.DrawWire(0.0f, 0.0f, 1.0f);
    }
}
