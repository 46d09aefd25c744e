/*
 * Frees a mesh container together with the containers after it, and looks up bone names in the
 * skin mesh's name buffer.
 */
#include "models/SkinMeshContainer.h"

#include "models/MeshSubset.h"

SkinMeshContainer::~SkinMeshContainer()
{
    SAFE_RELEASE(pRenderMesh);
    SAFE_RELEASE(pSkinMesh);
    SAFE_RELEASE(pBoneNames);
    SAFE_RELEASE(pBoneOffsets);
    SAFE_RELEASE(pBoneCombinations);
    // This points into the pBoneOffsets buffer released above, so it is only cleared.
    pBoneOffsetMatrices = nullptr;
    pAttributeTable.reset();
    name.reset();
    pAdjacency.reset();
    ppBoneMatrices.reset();
    // The containers after this one, one after the other.
    SkinMeshContainer* following = pNext;
    pNext = nullptr;
    while (following) {
        SkinMeshContainer* after = following->pNext;
        // The link is cut first so that this container's destructor does not free the rest of the
        // list a second time.
        following->pNext = nullptr;
        delete following;
        following = after;
    }
    if (pMaterials) {
        for (DWORD i = 0; i < numMaterials; ++i)
            pMaterials[i].Clear();
        delete[] pMaterials;
        pMaterials = nullptr;
    }
}

const char* SkinMeshContainer::BoneName(DWORD bone) const
{
    // Null for a missing buffer, for an index at or past the bone count, or for a buffer too short
    // to hold that entry.
    if (!pBoneNames || bone >= NumBones() || pBoneNames->GetBufferSize() < (bone + 1) * sizeof(char*))
        return nullptr;
    char* const* names = static_cast<char* const*>(pBoneNames->GetBufferPointer());
    return names[bone];
}
