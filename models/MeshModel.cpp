// CMeshModel: construction, release, drawing, materials and placement.
#include "models/MeshModel.h"

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "media/TextureManager.h"

#include <cstring>

// The model box starts as a zero-sized box at the origin.
CMeshModel::CMeshModel(WORD texturesPerSubset, DWORD vertexFormat)
    : m_vertexFormat(vertexFormat), m_texturesPerSubset(texturesPerSubset),
      m_box(new CBoundingBox(g_vZero, g_vZero, 1.0f))
{
    D3DXMatrixIdentity(&m_world);
}

CMeshModel::~CMeshModel() { Release(); }

// Release also zeroes the textures per subset; the text reader saves and restores that value
// around it.
void CMeshModel::Release()
{
    ReleaseMesh();
    delete m_box;
    m_box = nullptr;
    m_texturesPerSubset = 0;
    m_boxOffset = g_vZero;
}

void CMeshModel::ReleaseMesh()
{
    // Each subset is cleared before the array is deleted.
    if (m_subsets) {
        for (DWORD i = 0; i < m_subsetCount; ++i)
            m_subsets[i].Clear();
    }
    delete[] m_subsets;
    m_subsets = nullptr;
    delete[] m_adjacency;
    m_adjacency = nullptr;
    SAFE_RELEASE(m_mesh);
    m_vertexCount = 0;
    m_faceCount = 0;
    m_reserved = 0;
    m_subsetCount = 0;
}

IDirect3DBaseTexture8* CMeshModel::TextureOf(DWORD id)
{
    // An id of 0 means no texture, and so does a missing texture manager.
    if (id == 0 || !g_pTextureManager)
        return nullptr;
    return g_pTextureManager->GetTexture(id);
}

// ---- Drawing ----

void CMeshModel::Render(const D3DXMATRIX* m)
{
    // The matrix m comes first in the product, so it acts in model space before the existing world
    // transform.
    if (m)
        D3DXMatrixMultiply(&m_world, m, &m_world);
    // Without a device, the world matrix has still been changed by m.
    if (!g_pd3dDevice)
        return;
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &m_world);
    for (DWORD i = 0; i < m_subsetCount; ++i)
        RenderSubset(i, false);
}

void CMeshModel::RenderSubset(DWORD index, bool drawBox)
{
    if (index >= m_subsetCount || !g_pd3dDevice)
        return;
    const CMeshSubset& subset = m_subsets[index];
    g_pd3dDevice->SetMaterial(&subset.material);
    // Only the first textureCount stages are set; higher stages keep whatever an earlier draw left
    // in them.
    for (WORD t = 0; t < subset.textureCount; ++t)
        g_pd3dDevice->SetTexture(t, TextureOf(subset.textureIds[t]));
    if (m_mesh)
        m_mesh->DrawSubset(index);
    if (drawBox)
        subset.box.DrawWire(1.0f, 1.0f, 1.0f);
}

void CMeshModel::RenderTinted(const D3DXMATRIX* m, const D3DCOLORVALUE* colour)
{
    // A null colour draws nothing and leaves the world matrix unchanged.
    if (!colour)
        return;
    if (m)
        D3DXMatrixMultiply(&m_world, m, &m_world);
    if (!g_pd3dDevice)
        return;
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &m_world);
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (DWORD i = 0; i < m_subsetCount; ++i) {
        const CMeshSubset& subset = m_subsets[i];
        // The tint goes on a copy, so the subset's stored material is kept.
        D3DMATERIAL8 tinted = subset.material;
        SetMaterialDiffuse(&tinted, colour->r, colour->g, colour->b, colour->a);
        SetMaterialAmbient(&tinted, colour->r, colour->g, colour->b, colour->a);
        g_pd3dDevice->SetMaterial(&tinted);
        // A subset without texture slots is drawn untextured.
        g_pd3dDevice->SetTexture(0, subset.textureCount ? TextureOf(subset.textureIds[0]) : nullptr);
        if (m_mesh)
            m_mesh->DrawSubset(i);
    }
}

void CMeshModel::SetFilterAndBlend(bool blend)
{
    if (!g_pd3dDevice)
        return;
    // Linear filtering is set for magnification and minification on stage 0 only.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
}

// ---- Materials and placement ----

D3DMATERIAL8 CMeshModel::GetMaterial(DWORD index) const
{
    // The empty braces value-initialise the material, so every field is zero.
    return index < m_subsetCount ? m_subsets[index].material : D3DMATERIAL8{};
}

void CMeshModel::SetMaterial(DWORD index, const D3DMATERIAL8* material)
{
    if (index < m_subsetCount && material)
        m_subsets[index].material = *material;
}

void CMeshModel::SetPosition(const D3DXVECTOR3* p)
{
    if (!p)
        return;
    m_position = *p;
    // The world matrix becomes a pure translation, which discards any rotation applied by RotateY
    // or Render.
    D3DXMatrixTranslation(&m_world, p->x, p->y, p->z);
    // For example, with offset 0, SetPosition(5,0,0) moves the box by 5. Repeating it moves the
    // box by 0, and SetPosition(7,0,0) then moves it by 2.
    if (m_box) {
        // The box sits at the position, not shifted again by every call.
        m_box->Translate(*p - m_boxOffset);
        m_boxOffset = *p;
    }
    for (DWORD i = 0; i < m_subsetCount; ++i)
        m_subsets[i].box.MoveTo(*p);
}

void CMeshModel::Translate(const D3DXVECTOR3* d)
{
    if (!d)
        return;
    m_position += *d;
    // The world matrix is rebuilt from the position alone, so earlier rotations are dropped here
    // too.
    D3DXMatrixTranslation(&m_world, m_position.x, m_position.y, m_position.z);
    if (m_box) {
        m_box->Translate(*d);
        m_boxOffset += *d;
    }
}

void CMeshModel::RotateY(float degrees)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, degrees * kPi / 180.0f);
    // The rotation comes first in the product, so it acts before the translation.
    D3DXMatrixMultiply(&m_world, &rotation, &m_world);
}

void CMeshModel::SetBox(D3DXVECTOR3 a, D3DXVECTOR3 b)
{
    if (!m_box)
        m_box = new CBoundingBox(g_vZero, g_vZero, 1.0f);
    m_box->Set(a, b);
    // The offset is reset because the box now stands where Set put it, so the next SetPosition
    // moves it by the full position.
    m_boxOffset = g_vZero;
}

void CMeshModel::DrawBox()
{
    if (m_box)
        m_box->DrawWire(1.0f, 1.0f, 1.0f);
}

// ---- Transforming the mesh ----

HRESULT CMeshModel::Transform(const D3DXMATRIX* m)
{
    if (!m_mesh || !m_box || !m)
        return E_FAIL;
    const D3DXVECTOR3 c = m_box->centre;
    const HRESULT hr = TransformMeshVertices(m_mesh, m, c.x, c.y, c.z);
    // The box turns about the same centre as the vertices, so that it still holds them.
    D3DXMATRIX toOrigin, back, about;
    D3DXMatrixTranslation(&toOrigin, -c.x, -c.y, -c.z);
    D3DXMatrixTranslation(&back, c.x, c.y, c.z);
    // The combined matrix is T(-c) x m x T(c): move the centre to the origin, apply m, then move
    // it back.
    D3DXMatrixMultiply(&about, &toOrigin, m);
    D3DXMatrixMultiply(&about, &about, &back);
    D3DXVECTOR3 a, b;
    // Only the two stored corners are transformed, and the new box is rebuilt from those two
    // points.
    D3DXVec3TransformCoord(&a, &m_box->min, &about);
    D3DXVec3TransformCoord(&b, &m_box->max, &about);
    m_box->Set(a, b);
    return hr;
}

HRESULT TransformMeshVertices(ID3DXMesh* mesh, const D3DXMATRIX* m, float cx, float cy, float cz)
{
    if (!mesh || !m)
        return E_INVALIDARG;
    D3DXMATRIX toOrigin, back, about;
    D3DXMatrixTranslation(&toOrigin, -cx, -cy, -cz);
    D3DXMatrixTranslation(&back, cx, cy, cz);
    D3DXMatrixMultiply(&about, &toOrigin, m);
    D3DXMatrixMultiply(&about, &about, &back);
    const DWORD fvf = mesh->GetFVF();
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    // The normal is read at bytes 12 to 23 only for a plain XYZ position, where the normal
    // directly follows the three position floats.
    const bool normals = (fvf & D3DFVF_NORMAL) && (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ;
    BYTE* vertices = nullptr;
    const HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_NOSYSLOCK, &vertices);
    if (FAILED(hr))
        return hr;
    const DWORD count = mesh->GetNumVertices();
    for (DWORD v = 0; v < count; ++v) {
        BYTE* record = vertices + static_cast<size_t>(v) * stride;
        D3DXVECTOR3 p;
        // The position is copied out as three floats (12 bytes), transformed and copied back into
        // the record.
        std::memcpy(&p.x, record, 12);
        D3DXVec3TransformCoord(&p, &p, &about);
        std::memcpy(record, &p.x, 12);
        if (normals) {
            D3DXVECTOR3 n;
            std::memcpy(&n.x, record + 12, 12);
            D3DXVec3Normalize(&n, &n);
            std::memcpy(record + 12, &n.x, 12);
        }
    }
    mesh->UnlockVertexBuffer();
    // The value returned is the lock's success result.
    return hr;
}
