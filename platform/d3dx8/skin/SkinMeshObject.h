// The ID3DXSkinMesh behind every D3DX skin-mesh call: an original mesh in the
// bind pose and the influences of each bone. Posing works from a per-vertex
// copy of the influences and of the bind-pose positions and normals, rebuilt
// after any change to the bones or any write lock of the vertices.
#pragma once

#include "platform/d3dx8/d3dx8skin.h"

#include <vector>

class SkinMeshObject final : public RefCounted<ID3DXSkinMesh> {
public:
    // Takes a reference to `original`.
    static HRESULT Create(ID3DXMesh* original, DWORD numBones, SkinMeshObject** skinMesh);

    HRESULT GetDevice(IDirect3DDevice8** device) override { return m_mesh->GetDevice(device); }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) override
    {
        return m_mesh->GetVertexBuffer(vertexBuffer);
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) override { return m_mesh->GetIndexBuffer(indexBuffer); }
    HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockVertexBuffer() override { return m_mesh->UnlockVertexBuffer(); }
    HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockIndexBuffer() override { return m_mesh->UnlockIndexBuffer(); }
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override { return m_mesh->LockAttributeBuffer(flags, data); }
    HRESULT UnlockAttributeBuffer() override { return m_mesh->UnlockAttributeBuffer(); }
    DWORD GetNumBones() override { return static_cast<DWORD>(m_bones.size()); }
    HRESULT GetOriginalMesh(LPD3DXMESH* mesh) override;
    DWORD GetNumFaces() override { return m_mesh->GetNumFaces(); }
    DWORD GetNumVertices() override { return m_mesh->GetNumVertices(); }
    DWORD GetFVF() override { return m_mesh->GetFVF(); }
    HRESULT GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) override
    {
        return m_mesh->GetDeclaration(declaration);
    }
    DWORD GetOptions() override { return m_mesh->GetOptions(); }
    HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights) override;
    DWORD GetNumBoneInfluences(DWORD bone) override;
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override;
    HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) override;
    HRESULT GetMaxFaceInfluences(DWORD* maxFaceInfluences) override;
    HRESULT ConvertToBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                 DWORD* numBoneCombinations, LPD3DXBUFFER* boneCombinationTable, DWORD* faceRemap,
                                 LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) override;
    HRESULT ConvertToIndexedBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD paletteSize,
                                        DWORD* adjacencyOut, DWORD* numBoneCombinations,
                                        LPD3DXBUFFER* boneCombinationTable, DWORD* faceRemap,
                                        LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) override;
    HRESULT GenerateSkinnedMesh(DWORD options, float minWeight, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) override;
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                              LPD3DXMESH mesh) override;

private:
    struct Bone {
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };
    struct Influence {
        DWORD bone;
        float weight;
    };

    explicit SkinMeshObject(ID3DXMesh* original);
    ~SkinMeshObject() override;

    HRESULT BuildPoseCache();

    ID3DXMesh* m_mesh;
    std::vector<Bone> m_bones;

    bool m_cacheValid = false;
    bool m_bindHasNormals = false;
    std::vector<DWORD> m_vertexStart;      // per vertex, into m_influences; one more entry at the end
    std::vector<Influence> m_influences;   // grouped by vertex
    std::vector<float> m_bindPose;         // per vertex: position, then normal (zero without normals)
};
