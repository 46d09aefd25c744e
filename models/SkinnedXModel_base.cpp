// CSkinnedXModel: what it reaches of the mesh-model part.
#include "models/SkinnedXModel.h"

CBoundingBox* CSkinnedXModel::ModelBox()
{
    return m_box;
}

void CSkinnedXModel::EmptyMeshPart()
{
    if (m_subsets) {
        for (DWORD i = 0; i < m_subsetCount; ++i)
            m_subsets[i].Clear();
        delete[] m_subsets;
        m_subsets = nullptr;
    }
    delete[] m_adjacency;
    m_adjacency = nullptr;
    SAFE_RELEASE(m_mesh);
    m_vertexCount = 0;
    m_faceCount = 0;
    m_subsetCount = 0;
    m_reserved = 0;
}
