// CSkinnedXModel: what it reaches of the mesh-model part.
#include "models/SkinnedXModel.h"

#include "models/MeshSubset.h"

CBoundingBox* CSkinnedXModel::ModelBox()
{
    return m_pModelBox;
}

void CSkinnedXModel::EmptyMeshPart()
{
    if (m_pSubsets) {
        for (DWORD i = 0; i < m_subsetCount; ++i)
            m_pSubsets[i].Clear();
        delete[] m_pSubsets;
        m_pSubsets = nullptr;
    }
    delete[] m_pAdjacency;
    m_pAdjacency = nullptr;
    SAFE_RELEASE(m_pMesh);
    m_vertexCount = 0;
    m_faceCount = 0;
    m_subsetCount = 0;
    m_reserved = 0;
}
