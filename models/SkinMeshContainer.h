// One mesh of a skinned model's frame: the mesh that is drawn, and for a
// skinned mesh the D3DX skin mesh with its bones and the tables the draw walks.
//
// - Ownership: the container owns its name, arrays, material records, the
//   containers after it in the list and one reference to each mesh and
//   buffer. Bone matrix pointers point into the frame tree (or at the
//   container's own rest matrices for bones no frame bears).
// - methodInUse is the skinning method the render mesh was built for; 4
//   (none) makes the next draw rebuild it.
#pragma once

#include "platform/d3dx8/d3dx8skin.h"

#include <memory>
#include <vector>

class CMeshSubset;

constexpr DWORD kSkinningNone = 4;

struct SkinMeshContainer {
    std::unique_ptr<char[]> name;            // null when the Mesh object has none
    ID3DXMesh* pRenderMesh = nullptr;
    SkinMeshContainer* pNext = nullptr;      // owned
    CMeshSubset* pMaterials = nullptr;       // owned array; material and first texture id used
    DWORD numMaterials = 0;
    DWORD numAttributeGroups = 0;
    DWORD numHardwareCombinations = 0;
    D3DCOLORVALUE colour = {};               // the model's override colour, copied by the draw
    ID3DXSkinMesh* pSkinMesh = nullptr;      // null for a mesh without bones
    std::unique_ptr<D3DXATTRIBUTERANGE[]> pAttributeTable;
    std::unique_ptr<D3DXMATRIX*[]> ppBoneMatrices; // one per bone
    ID3DXBuffer* pBoneNames = nullptr;       // one char* per bone
    ID3DXBuffer* pBoneOffsets = nullptr;     // one D3DXMATRIX per bone
    D3DXMATRIX* pBoneOffsetMatrices = nullptr; // into pBoneOffsets
    std::unique_ptr<DWORD[]> pAdjacency;     // three per face
    DWORD maxFaceInfluences = 0;
    ID3DXBuffer* pBoneCombinations = nullptr; // D3DXBONECOMBINATION per group
    DWORD methodInUse = kSkinningNone;
    DWORD paletteSize = 0;
    BOOL softwareVertexProcessing = FALSE;
    bool colourOverrideOn = false;

    // Bind-pose matrices for bones that no frame bears, so that their
    // vertices stay where the file put them.
    std::unique_ptr<D3DXMATRIX[]> pUnboundBoneMatrices;
    // Scratch palette of the software draw, one matrix per bone.
    std::vector<D3DXMATRIX> palette;

    SkinMeshContainer() = default;
    ~SkinMeshContainer();
    SkinMeshContainer(const SkinMeshContainer&) = delete;
    SkinMeshContainer& operator=(const SkinMeshContainer&) = delete;

    DWORD NumBones() const { return pSkinMesh ? pSkinMesh->GetNumBones() : 0; }
    const char* BoneName(DWORD bone) const;
};
