// The animated model: a DirectX .x file turned into a tree of frames with
// meshes skinned to bones, animation nodes with timed keys, and a .dsc table
// that cuts the key timeline into numbered animations.
//
// - LoadXFile empties the model and reads the file; on failure the model is
//   left empty (and reusable). Loading ends with the bounds: the model is
//   recentred on the centre of its vertex box and the model box receives a
//   square footprint (mean x/z half extent, full height) turned by the
//   orientation.
// - Per frame the owner calls SetAnimation when its state changes,
//   Animate(time in ticks), sets the override colour, then Render. Animate
//   does nothing while the current animation lies outside the table.
// - A non-looping animation holds the pose of its end tick once its time
//   runs past it; before a frame's first key the first key's pose applies.
// - Bones that no frame bears keep their vertices in the bind pose.
// - Only the software skinning method (2) runs on this platform; the others
//   are kept for devices that offer them.
// - Device and mesh failures inside Render are dropped; the next frame tries
//   again.
#pragma once

#include "models/AnimationKeys.h"
#include "models/SkinFrame.h"
#include "models/SkinMeshContainer.h"
#include "models/TexturedModel.h"
#include "platform/xfile/dxfile.h"

#include <istream>
#include <memory>

// Skinning methods (m_skinningMethod; a container's methodInUse adds kSkinningNone).
constexpr DWORD kSkinningBlended = 0;
constexpr DWORD kSkinningIndexed = 1;
constexpr DWORD kSkinningSoftware = 2;
constexpr DWORD kSkinningShader = 3;

class CSkinnedXModel : public CTexturedModel {
public:
    SkinFrame* m_pFrameRoot = nullptr;        // owned
    SkinFrame* m_pAnimatedFrames = nullptr;   // list through SkinFrame::pNextAnimated; read last stands first
    DWORD m_skinningMethod = kSkinningSoftware;
    DWORD m_containersDrawn = 0;
    DWORD m_vertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    D3DXMATRIX m_drawMatrix;                  // orientation x world of the last draw
    D3DXMATRIX m_orientation;                 // model-to-world correction
    float m_ticksPerSecond = 0.0f;
    std::unique_ptr<AnimRange[]> m_pAnimations;
    WORD m_currentAnimation = 0;
    WORD m_animationCount = 0;
    D3DCOLORVALUE m_overrideColour = {};
    bool m_overrideColourOn = false;
    std::unique_ptr<char[]> m_fileName;

    CSkinnedXModel();
    ~CSkinnedXModel() override;

    // Loading (E_INVALIDARG for a null path or one shorter than two characters,
    // model unchanged).
    HRESULT LoadXFile(const char* path);
    // Reads the .dsc table; answers true in every case. Entries the file does
    // not give (a short or malformed file) are zero: range [0, 0], not looping.
    bool ReadDsc(const char* path);

    // Animation and drawing.
    void SetAnimation(WORD index) { m_currentAnimation = index; }
    void Animate(float time);
    using CTexturedModel::Render;
    void Render(const D3DXMATRIX* world, bool blend);
    HRESULT UpdateFrames(SkinFrame* frame, const D3DXMATRIX* parent);
    HRESULT DrawFrames(SkinFrame* frame);
    HRESULT DrawMeshContainer(SkinMeshContainer* container);
    // Model box scaled / moved; orientation = orientation x scaling / translation.
    void Scale(float sx, float sy, float sz);
    void Translate(float x, float y, float z);
    // Drops the device-built meshes of the skinned containers of `frame`, its
    // descendants and its following siblings; the next draw rebuilds them.
    void ReleaseRenderMeshes(SkinFrame* frame);

    // Skin meshes and bones.
    HRESULT BuildSkinMesh(SkinMeshContainer* container, DWORD options);
    HRESULT ResolveBoneMatrices(SkinFrame* frame);
    // Moves the bind pose of every skin mesh below `frame` through m about
    // (px, py, pz) and rebuilds their render meshes.
    void TransformFrameMeshes(SkinFrame* frame, const D3DXMATRIX* m, float px, float py, float pz);

    // Readers of the .x objects (options and format are handed down).
    HRESULT ReadFrameObject(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame);
    HRESULT ReadMeshObject(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame);
    HRESULT ReadAnimationSetObject(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame);
    HRESULT ReadAnimationObject(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame);

    // The model box of the mesh-model part (null when the model has none).
    CBoundingBox* ModelBox();

private:
    // Releases the tree, the file name and the animation table and the
    // mesh-model part's mesh and subsets (the model box stays).
    void Empty();
    HRESULT LoadTree(const char* path);
    HRESULT ReadFrameChild(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame);
    // The bounds, recentring and footprint that end a load.
    HRESULT ComputeFootprint();
    // Bind-pose matrices of unbound bones, after the recentring.
    void AnchorUnboundBones(SkinFrame* frame);
    void SelectRecord(SkinMeshContainer* container, DWORD record);
    HRESULT DrawSoftware(SkinMeshContainer* container);
    HRESULT DrawBlended(SkinMeshContainer* container, const D3DCAPS8& caps);
    HRESULT DrawIndexed(SkinMeshContainer* container);
};

// Bounds walks over a frame subtree (the frame, its children and their
// following siblings); vertices at exactly (0, 0, 0) are left out.
HRESULT FrameBoundingBox(SkinFrame* frame, const D3DXMATRIX* parent, D3DXVECTOR3* min, D3DXVECTOR3* max);
HRESULT SumFrameVertices(SkinFrame* frame, const D3DXMATRIX* parent, D3DXVECTOR3* sum, DWORD* count);
HRESULT MaxFrameVertexDistance(SkinFrame* frame, const D3DXMATRIX* parent, const D3DXVECTOR3* centre, float* maximum);
// Mean centre and largest squared distance of the model's vertices; only the
// result code is answered.
HRESULT ComputeBoundingSphere(CSkinnedXModel* model);
// The .x object's name into out; an unnamed object leaves out as it is.
HRESULT ReadObjectName(IDirectXFileObject* object, std::unique_ptr<char[]>& out);
// Vertex positions of the skin mesh through m about the pivot p.
HRESULT TransformSkinMeshVertices(ID3DXSkinMesh* mesh, const D3DXMATRIX* m, float px, float py, float pz);
// The end of a path from its last backslash on (backslash included), or the
// whole path; at most outSize - 1 characters and a terminating zero.
void GetPathFileName(const char* path, char* out, size_t outSize);
// start, separator, end, separator, loop of one .dsc record.
std::istream& ReadAnimRange(std::istream& in, AnimRange& range);
