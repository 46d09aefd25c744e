// CSkinnedXModel: posing the frames from the animation table, drawing the
// tree with the skinning method, scaling, translating and releasing the
// device-built meshes.
#include "models/SkinnedXModel.h"

#include "core/VectorMath.h"
#include "media/TextureManager.h"
#include "models/MeshSubset.h"

#include <new>

// Poses every frame on the animated list that has a target, using the current table range; time is
// passed through unchanged.
void CSkinnedXModel::Animate(float time)
{
    // An empty table (no .dsc) or an index past its end poses nothing.
    if (!m_pAnimations || m_currentAnimation >= m_animationCount)
        return;
    const AnimRange& range = m_pAnimations[m_currentAnimation];
    for (SkinFrame* node = m_pAnimatedFrames; node; node = node->pNextAnimated) {
        if (node->pTarget)
            node->ApplyAnimation(time, range.start, range.end, range.loop);
    }
}

void CSkinnedXModel::Render(const D3DXMATRIX* world, bool blend)
{
    // Filtering, blending and texture stages are set even when nothing is drawn.
    SetFilterAndBlend(blend);
    SetupTextureStages(0);
    if (!m_pFrameRoot || !g_pd3dDevice)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The root's local matrix is reset to identity on every draw, so the root is placed only by
    // its matPost and the draw matrix.
    m_pFrameRoot->matLocal = identity;
    // The draw matrix is orientation x world with D3DX row vectors, so the orientation applies
    // first. A null world leaves the orientation alone.
    D3DXMatrixMultiply(&m_drawMatrix, &m_orientation, world ? world : &identity);
    m_containersDrawn = 0;
    if (SUCCEEDED(UpdateFrames(m_pFrameRoot, &identity)))
        DrawFrames(m_pFrameRoot);
}

// Combined = local x parent x post, and each child takes that result as its parent, so the root's
// matPost recentres every frame below it.
HRESULT CSkinnedXModel::UpdateFrames(SkinFrame* frame, const D3DXMATRIX* parent)
{
    D3DXMATRIX combined;
    D3DXMatrixMultiply(&combined, &frame->matLocal, parent);
    D3DXMatrixMultiply(&frame->matCombined, &combined, &frame->matPost);
    for (SkinFrame* child = frame->pFirstChild; child; child = child->pSibling) {
        HRESULT hr = UpdateFrames(child, &frame->matCombined);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The world transform set here serves static meshes; each skinned draw path sets its own. The walk
// stops at the first failure.
HRESULT CSkinnedXModel::DrawFrames(SkinFrame* frame)
{
    if (frame->pMeshContainer) {
        D3DXMATRIX world;
        D3DXMatrixMultiply(&world, &frame->matCombined, &m_drawMatrix);
        HRESULT hr = g_pd3dDevice->SetTransform(D3DTS_WORLD, &world);
        if (FAILED(hr))
            return hr;
    }
    for (SkinMeshContainer* container = frame->pMeshContainer; container; container = container->pNext) {
        ++m_containersDrawn;
        HRESULT hr = DrawMeshContainer(container);
        if (FAILED(hr))
            return hr;
    }
    for (SkinFrame* child = frame->pFirstChild; child; child = child->pSibling) {
        HRESULT hr = DrawFrames(child);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// An override colour replaces diffuse and ambient on a copy of the material, so the stored
// material keeps its values. A subset with no textures binds texture id 0.
void CSkinnedXModel::SelectRecord(SkinMeshContainer* container, DWORD record)
{
    if (record >= container->numMaterials)
        return; // no such material: draw with the current one
    CMeshSubset& subset = container->pMaterials[record];
    D3DMATERIAL8 material = subset.material;
    if (container->colourOverrideOn) {
        const D3DCOLORVALUE& c = container->colour;
        SetMaterialDiffuse(&material, c.r, c.g, c.b, c.a);
        SetMaterialAmbient(&material, c.r, c.g, c.b, c.a);
    }
    g_pd3dDevice->SetMaterial(&material);
    const DWORD id = subset.textureCount > 0 ? subset.textureIds[0] : 0;
    g_pd3dDevice->SetTexture(0, g_pTextureManager ? g_pTextureManager->GetTexture(id) : nullptr);
}

HRESULT CSkinnedXModel::DrawMeshContainer(SkinMeshContainer* container)
{
    D3DCAPS8 caps = {};
    g_pd3dDevice->GetDeviceCaps(&caps);
    // The model's override is copied into each container as it is drawn, which is where
    // SelectRecord reads it.
    container->colourOverrideOn = m_overrideColourOn;
    if (m_overrideColourOn)
        container->colour = m_overrideColour;

    // Static containers draw their subsets by index, each with the material of the same index.
    if (!container->pSkinMesh) {
        if (!container->pRenderMesh)
            return S_OK;
        for (DWORD i = 0; i < container->numAttributeGroups; ++i) {
            SelectRecord(container, i);
            HRESULT hr = container->pRenderMesh->DrawSubset(i);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // methodInUse records the method the render mesh was built for, so changing m_skinningMethod
    // rebuilds on the next draw. The rebuild's result is not checked here.
    if (m_skinningMethod != container->methodInUse)
        BuildSkinMesh(container, D3DXMESH_WRITEONLY);
    if (!container->pRenderMesh)
        return S_OK; // the rebuild failed; try again next frame

    // Any method without a case here returns S_OK without drawing.
    switch (m_skinningMethod) {
    case kSkinningSoftware:
        return DrawSoftware(container);
    case kSkinningBlended:
        return DrawBlended(container, caps);
    case kSkinningIndexed:
        return DrawIndexed(container);
    default:
        return S_OK;
    }
}

// Each palette entry is offset x bone x draw matrix: mesh space to bone space, to the bone's
// current pose, to world. Because the world is already in the palette, the device world is set to
// identity. UpdateSkinnedMesh then writes the blended vertices into the render mesh, and each
// attribute range is drawn with the material of its attribute id.
HRESULT CSkinnedXModel::DrawSoftware(SkinMeshContainer* container)
{
    const DWORD bones = container->NumBones();
    if (!container->pAttributeTable)
        return S_OK;
    // The palette lives with the container and is sized once per build.
    if (container->palette.size() < bones) {
        try {
            container->palette.resize(bones);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    D3DXMATRIX* palette = container->palette.data();
    for (DWORD i = 0; i < bones; ++i) {
        D3DXMATRIX boneToWorld;
        D3DXMatrixMultiply(&boneToWorld, container->ppBoneMatrices[i], &m_drawMatrix);
        D3DXMatrixMultiply(&palette[i], &container->pBoneOffsetMatrices[i], &boneToWorld);
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    HRESULT hr = g_pd3dDevice->SetTransform(D3DTS_WORLD, &identity);
    if (FAILED(hr))
        return hr;
    hr = container->pSkinMesh->UpdateSkinnedMesh(palette, nullptr, container->pRenderMesh);
    if (FAILED(hr))
        return hr;
    for (DWORD i = 0; i < container->numAttributeGroups; ++i) {
        const DWORD attribute = container->pAttributeTable[i].AttribId;
        SelectRecord(container, attribute);
        hr = container->pRenderMesh->DrawSubset(attribute);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Draws the bone groups in two passes. The first draws every group whose slots fit the device's
// blend matrices. The second runs only when BuildSkinMesh found groups past the hardware limit,
// and draws the groups that do not fit under software vertex processing.
HRESULT CSkinnedXModel::DrawBlended(SkinMeshContainer* container, const D3DCAPS8& caps)
{
    if (!container->pBoneCombinations)
        return S_OK;
    const auto* combinations =
        static_cast<const D3DXBONECOMBINATION*>(container->pBoneCombinations->GetBufferPointer());
    const DWORD bones = container->NumBones();
    // Highest used slot of a group (0 when none).
    auto lastSlot = [&](const D3DXBONECOMBINATION& group) {
        // Example: BoneId {4, 7, empty, empty} gives k = 1, so the group needs two matrices and
        // VERTEXBLEND is set to 1 weight.
        DWORD k = 0;
        for (DWORD j = 0; j < container->maxFaceInfluences; ++j) {
            if (group.BoneId[j] != 0xFFFFFFFFu)
                k = j;
        }
        return k;
    };
    auto drawGroup = [&](DWORD g, DWORD k, DWORD& lastAttribute) -> HRESULT {
        const D3DXBONECOMBINATION& group = combinations[g];
        for (DWORD j = 0; j <= k && j < container->maxFaceInfluences; ++j) {
            const DWORD b = group.BoneId[j];
            if (b == 0xFFFFFFFFu || b >= bones)
                continue;
            D3DXMATRIX m;
            D3DXMatrixMultiply(&m, container->ppBoneMatrices[b], &m_drawMatrix);
            // MultiplyTransform premultiplies by the offset, so slot j holds offset x bone x draw
            // matrix, as the software palette does. An empty or out-of-range bone leaves the
            // slot's previous matrix.
            g_pd3dDevice->SetTransform(D3DTS_WORLDMATRIX(j), &m);
            g_pd3dDevice->MultiplyTransform(D3DTS_WORLDMATRIX(j), &container->pBoneOffsetMatrices[b]);
        }
        g_pd3dDevice->SetRenderState(D3DRS_VERTEXBLEND, k);
        // The material is set only when the attribute changes; the all-ones start value forces the
        // first group of each pass to set it.
        if (group.AttribId != lastAttribute || lastAttribute == 0xFFFFFFFFu) {
            SelectRecord(container, group.AttribId);
            lastAttribute = group.AttribId;
        }
        return container->pRenderMesh->DrawSubset(g);
    };

    DWORD lastAttribute = 0xFFFFFFFFu;
    for (DWORD g = 0; g < container->numAttributeGroups; ++g) {
        const DWORD k = lastSlot(combinations[g]);
        if (k + 1 <= caps.MaxVertexBlendMatrices) {
            HRESULT hr = drawGroup(g, k, lastAttribute);
            if (FAILED(hr))
                return hr;
        }
    }
    if (container->numHardwareCombinations < container->numAttributeGroups) {
        lastAttribute = 0xFFFFFFFFu;
        g_pd3dDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
        for (DWORD g = container->numHardwareCombinations; g < container->numAttributeGroups; ++g) {
            const DWORD k = lastSlot(combinations[g]);
            // Groups in this range that fit were already drawn in the first pass.
            if (k + 1 > caps.MaxVertexBlendMatrices) {
                HRESULT hr = drawGroup(g, k, lastAttribute);
                if (FAILED(hr))
                    return hr;
            }
        }
        g_pd3dDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    }
    g_pd3dDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    return S_OK;
}

// Software vertex processing is switched on around the draw only when BuildSkinMesh chose it.
// Example: maxFaceInfluences 3 sets VERTEXBLEND to 2 weights, and 1 sets 0 weights.
HRESULT CSkinnedXModel::DrawIndexed(SkinMeshContainer* container)
{
    if (!container->pBoneCombinations)
        return S_OK;
    const auto* combinations =
        static_cast<const D3DXBONECOMBINATION*>(container->pBoneCombinations->GetBufferPointer());
    const DWORD bones = container->NumBones();
    if (container->softwareVertexProcessing)
        g_pd3dDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_VERTEXBLEND, container->maxFaceInfluences == 1
                                                        ? static_cast<DWORD>(D3DVBF_0WEIGHTS)
                                                        : container->maxFaceInfluences - 1);
    if (container->maxFaceInfluences != 0)
        g_pd3dDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
    for (DWORD g = 0; g < container->numAttributeGroups; ++g) {
        const D3DXBONECOMBINATION& group = combinations[g];
        // Each group loads palette slots 0 to paletteSize - 1 with offset x bone x draw matrix
        // before its subset is drawn; the blend states are reset after the last group.
        for (DWORD j = 0; j < container->paletteSize; ++j) {
            const DWORD b = group.BoneId[j];
            if (b == 0xFFFFFFFFu || b >= bones)
                continue;
            D3DXMATRIX m;
            D3DXMatrixMultiply(&m, container->ppBoneMatrices[b], &m_drawMatrix);
            g_pd3dDevice->SetTransform(D3DTS_WORLDMATRIX(j), &m);
            g_pd3dDevice->MultiplyTransform(D3DTS_WORLDMATRIX(j), &container->pBoneOffsetMatrices[b]);
        }
        SelectRecord(container, group.AttribId);
        HRESULT hr = container->pRenderMesh->DrawSubset(g);
        if (FAILED(hr))
            return hr;
    }
    g_pd3dDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    if (container->softwareVertexProcessing)
        g_pd3dDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    return S_OK;
}

// The scale composes after the existing orientation. Translate(1, 0, 0) then Scale(2, 2, 2) moves
// the origin to (1, 0, 0) and then to (2, 0, 0), so a later scale also scales earlier moves.
void CSkinnedXModel::Scale(float sx, float sy, float sz)
{
    if (CBoundingBox* box = ModelBox())
        box->Scale(D3DXVECTOR3(sx, sy, sz));
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, sx, sy, sz);
    D3DXMatrixMultiply(&m_orientation, &m_orientation, &s);
}

// The translation composes after the existing orientation, and the model box receives the same
// offset.
void CSkinnedXModel::Translate(float x, float y, float z)
{
    if (CBoundingBox* box = ModelBox())
        box->Translate(D3DXVECTOR3(x, y, z));
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    D3DXMatrixMultiply(&m_orientation, &m_orientation, &t);
}

// Releases only skinned render meshes, since a static container's render mesh is its only mesh. It
// also clears methodInUse so that a later draw with another method rebuilds.
void CSkinnedXModel::ReleaseRenderMeshes(SkinFrame* frame)
{
    for (; frame; frame = frame->pSibling) {
        for (SkinMeshContainer* container = frame->pMeshContainer; container; container = container->pNext) {
            if (!container->pSkinMesh)
                continue;
            SAFE_RELEASE(container->pRenderMesh);
            container->methodInUse = kSkinningNone;
        }
        if (frame->pFirstChild)
            ReleaseRenderMeshes(frame->pFirstChild);
    }
}
