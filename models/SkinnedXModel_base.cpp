// CSkinnedXModel: what it reaches of the mesh-model part.
#include "models/SkinnedXModel.h"

CBoundingBox* CSkinnedXModel::ModelBox()
{
    return m_box;
}
