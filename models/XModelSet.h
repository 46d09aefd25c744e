// The animated models shared by the characters: a fixed number of slots
// filled in order by LoadModel, which reads "<name>.x" and "<name>.dsc".
//
// - Kind 0 files are turned by a rotation of pi about y and animate at 30
//   ticks per second; every other kind by -pi/2 about x at 4800.
// - LoadModel and LoadModels answer E_FAIL without a device, E_OUTOFMEMORY
//   on a full set and E_INVALIDARG for a null or overlong name; a failed .x
//   load leaves the slot empty and the count unchanged. A missing .dsc gives
//   a model without animations.
// - The range operations visit slots first..last inclusive (cut at the
//   capacity) and skip empty ones.
// - The destructor releases every model's render meshes and deletes the models.
#pragma once

#include "models/SkinnedXModel.h"

constexpr size_t kMaxModelName = 251; // base name; the paths add ".x" / ".dsc"

class CXModelSet {
public:
    CSkinnedXModel** m_models = nullptr; // capacity slots, owned
    DWORD m_capacity = 0;
    DWORD m_count = 0;
    D3DXMATRIX m_orientation;            // of the last LoadModel

    explicit CXModelSet(DWORD capacity);
    ~CXModelSet();
    CXModelSet(const CXModelSet&) = delete;
    CXModelSet& operator=(const CXModelSet&) = delete;

    HRESULT LoadModel(const char* name, int kind, const D3DXVECTOR3* scale);
    // LoadModel for each non-null name in order; the first failure is answered
    // at once (models loaded before it stay).
    HRESULT LoadModels(int n, const char* const* names, int kind, const D3DXVECTOR3* scale);

    void ScaleBoxes(const D3DXVECTOR3* scale, WORD first, WORD last);
    void TranslateBoxes(const D3DXVECTOR3* offset, WORD first, WORD last);
    void ScaleModels(float sx, float sy, float sz, WORD first, WORD last);
    void TranslateModels(float x, float y, float z, WORD first, WORD last);

    // ReleaseRenderMeshes on every model (device objects going away).
    void ReleaseRenderMeshes();

private:
    template <class Visit>
    void ForRange(WORD first, WORD last, Visit visit);
};
