// One node of a skinned model's frame tree: a frame of the .x file with its
// meshes, or an animation node (from an AnimationSet or an Animation) holding
// timed keys that drive a target frame.
//
// - Ownership: a frame owns its name, key arrays, container list, first child
//   and next sibling, so deleting the root deletes the whole tree. The
//   animated-frame link and the target only point into the tree.
// - AddChild keeps the first child first and puts every later child right
//   after it: children added 1, 2, 3, 4 stand as 1, 4, 3, 2.
// - The combined matrix is local x parent's combined x post (row vectors).
// - Walks recurse into children and loop over siblings, so the stack grows
//   with the nesting depth only.
#pragma once

#include "models/AnimationKeys.h"

#include <memory>

struct SkinMeshContainer;

// Key arrays named by FindKeys.
constexpr DWORD kFindMatrixKeys = 0;
constexpr DWORD kFindScaleKeys = 1;
constexpr DWORD kFindRotationKeys = 2;
constexpr DWORD kFindPositionKeys = 3; // any other value too

class SkinFrame {
public:
    SkinMeshContainer* pMeshContainer = nullptr; // owned list; the mesh read last stands first
    D3DXMATRIX matLocal;    // FrameTransformMatrix, overwritten by the animation
    D3DXMATRIX matPost;     // identity; the recentring translation on the root
    D3DXMATRIX matRest;     // FrameTransformMatrix as read
    D3DXMATRIX matCombined; // frame to model, computed by each draw
    std::unique_ptr<PositionKey[]> pPositionKeys;
    std::unique_ptr<RotationKey[]> pRotationKeys;
    std::unique_ptr<ScaleKey[]> pScaleKeys;
    std::unique_ptr<MatrixKey[]> pMatrixKeys;
    DWORD numPositionKeys = 0;
    DWORD numRotationKeys = 0;
    DWORD numScaleKeys = 0;
    DWORD numMatrixKeys = 0;
    SkinFrame* pNextAnimated = nullptr; // link of the model's animated-frame list
    SkinFrame* pTarget = nullptr;       // frame this animation node drives
    SkinFrame* pSibling = nullptr;      // owned
    SkinFrame* pFirstChild = nullptr;   // owned
    bool isAnimationNode = false;
    std::unique_ptr<char[]> name;       // null when the object has none

    SkinFrame();
    ~SkinFrame();
    SkinFrame(const SkinFrame&) = delete;
    SkinFrame& operator=(const SkinFrame&) = delete;

    void AddChild(SkinFrame* child);

    // First frame in pre-order (this frame, its subtree, then its following
    // siblings and their subtrees) whose name equals `name` byte for byte.
    SkinFrame* FindFrame(const char* name);

    // On an animation node: writes the local matrix of the target (nothing
    // without a target) for `time` ticks into the range [start, end].
    void ApplyAnimation(float time, float start, float end, bool loop);

    // The keys of one array around `time` and the blend fraction between
    // them. Indices always lie inside the array (both 0 when it is empty).
    void FindKeys(DWORD keyType, float time, float start, float end, bool loop, float* fraction, DWORD* previous,
                  DWORD* next) const;
};
