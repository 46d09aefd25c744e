/*
 * Owns a fixed array of skinned .x models and loads each one from a base name into the next free
 * slot. The orientation and animation rate for its kind are set before the file is read. LoadModel
 * fills slots strictly in order and raises m_count only on success, so slots 0..m_count-1 hold the
 * loaded models. The range operations then scale or move the models or their bounding boxes.
 * ReleaseRenderMeshes drops the render meshes of the loaded models.
 */
#include "models/XModelSet.h"

#include "core/Constants.h"

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kKindYUp = 0;

} // namespace

CXModelSet::CXModelSet(DWORD capacity)
{
    D3DXMatrixIdentity(&m_orientation);
    // Capacity 0 still allocates one slot, so m_models is not null, but m_capacity stays 0 and no
    // slot is ever filled. The () sets every pointer to null, which the destructor and the range
    // walks depend on.
    m_models = new (std::nothrow) CSkinnedXModel*[capacity ? capacity : 1]();
    m_capacity = m_models ? capacity : 0;
}

CXModelSet::~CXModelSet()
{
    for (DWORD i = 0; i < m_capacity; ++i) {
        if (m_models[i]) {
            m_models[i]->ReleaseRenderMeshes(m_models[i]->m_pFrameRoot);
            delete m_models[i];
            m_models[i] = nullptr;
        }
    }
    delete[] m_models;
    m_models = nullptr;
    m_capacity = 0;
    m_count = 0;
}

HRESULT CXModelSet::LoadModel(const char* name, int kind, const D3DXVECTOR3* scale)
{
    if (!g_pd3dDevice)
        return E_FAIL;
    if (!name || std::strlen(name) > kMaxModelName)
        return E_INVALIDARG;
    if (m_count >= m_capacity)
        return E_OUTOFMEMORY;
    const std::string base(name);

    CSkinnedXModel* model = new (std::nothrow) CSkinnedXModel;
    if (!model)
        return E_OUTOFMEMORY;
    m_models[m_count] = model;
    // The orientation is stored on the set and then copied into the model before LoadXFile runs,
    // so m_orientation always holds the one used by the last LoadModel, even when that load fails.
    if (kind == kKindYUp) {
        D3DXMatrixRotationY(&m_orientation, kPi);
        model->m_ticksPerSecond = 30.0f;
    } else {
        D3DXMatrixRotationX(&m_orientation, -kPi / 2.0f);
        model->m_ticksPerSecond = 4800.0f;
    }
    model->m_orientation = m_orientation;

    const HRESULT hr = model->LoadXFile((base + ".x").c_str());
    if (FAILED(hr)) {
        // The failed model is deleted and its slot cleared without raising m_count, so the next
        // LoadModel reuses the same slot.
        delete model;
        m_models[m_count] = nullptr;
        return hr;
    }
    model->ReadDsc((base + ".dsc").c_str());
    CBoundingBox* box = model->ModelBox();
    if (box && scale)
        box->Scale(*scale);
    model->SetAnimation(0);
    ++m_count;
    return hr;
}

HRESULT CXModelSet::LoadModels(int n, const char* const* names, int kind, const D3DXVECTOR3* scale)
{
    if (!g_pd3dDevice)
        return E_FAIL;
    for (int i = 0; names && i < n; ++i) {
        if (!names[i])
            continue;
        const HRESULT hr = LoadModel(names[i], kind, scale);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

template <class Visit>
void CXModelSet::ForRange(WORD first, WORD last, Visit visit)
{
    // i is a DWORD, so last = 65535 cannot make the loop wrap. For example first 2, last 9 and
    // capacity 5 visit slots 2, 3 and 4.
    for (DWORD i = first; i <= last && i < m_capacity; ++i) {
        if (m_models[i])
            visit(*m_models[i]);
    }
}

void CXModelSet::ScaleBoxes(const D3DXVECTOR3* scale, WORD first, WORD last)
{
    if (!scale)
        return;
    ForRange(first, last, [&](CSkinnedXModel& model) {
        if (CBoundingBox* box = model.ModelBox())
            box->Scale(*scale);
    });
}

void CXModelSet::TranslateBoxes(const D3DXVECTOR3* offset, WORD first, WORD last)
{
    if (!offset)
        return;
    ForRange(first, last, [&](CSkinnedXModel& model) {
        if (CBoundingBox* box = model.ModelBox())
            box->Translate(*offset);
    });
}

void CXModelSet::ScaleModels(float sx, float sy, float sz, WORD first, WORD last)
{
    ForRange(first, last, [&](CSkinnedXModel& model) { model.Scale(sx, sy, sz); });
}

void CXModelSet::TranslateModels(float x, float y, float z, WORD first, WORD last)
{
    ForRange(first, last, [&](CSkinnedXModel& model) { model.Translate(x, y, z); });
}

void CXModelSet::ReleaseRenderMeshes()
{
    // Only the first m_count slots can hold models, because LoadModel fills them in order.
    for (DWORD i = 0; i < m_count && i < m_capacity; ++i) {
        if (m_models[i])
            m_models[i]->ReleaseRenderMeshes(m_models[i]->m_pFrameRoot);
    }
}
