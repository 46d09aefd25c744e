// Shared by the skinned-model tests: the recording-device fixture, the folder
// for .x and .dsc fixtures, and readers of the frame tree and of the draws.
#pragma once

#include "models/SkinnedXModel.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TestFiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace skinned_test {

using test_files::CopyFixture;
using test_files::kXModels;
using test_files::TempDir;
using test_files::WriteFixture;

// Frames of a subtree in pre-order with their depth, as "name@depth" ("-" for no name).
inline void Outline(const SkinFrame* frame, int depth, std::vector<std::string>& out)
{
    for (; frame; frame = frame->pSibling) {
        out.push_back(std::string(frame->name ? frame->name.get() : "-") + "@" + std::to_string(depth));
        Outline(frame->pFirstChild, depth + 1, out);
    }
}

inline std::vector<std::string> Outline(const SkinFrame* root)
{
    std::vector<std::string> out;
    Outline(root, 0, out);
    return out;
}

inline size_t CountAnimated(const CSkinnedXModel& model)
{
    size_t n = 0;
    for (const SkinFrame* f = model.m_pAnimatedFrames; f; f = f->pNextAnimated)
        ++n;
    return n;
}

// Every container of the tree, in pre-order.
inline void Containers(SkinFrame* frame, std::vector<SkinMeshContainer*>& out)
{
    for (; frame; frame = frame->pSibling) {
        for (SkinMeshContainer* c = frame->pMeshContainer; c; c = c->pNext)
            out.push_back(c);
        Containers(frame->pFirstChild, out);
    }
}

inline std::vector<SkinMeshContainer*> Containers(const CSkinnedXModel& model)
{
    std::vector<SkinMeshContainer*> out;
    Containers(model.m_pFrameRoot, out);
    return out;
}

// Positions of the vertices a recorded draw read.
inline std::vector<D3DXVECTOR3> DrawnPositions(const d3d::RecordedCall& call)
{
    std::vector<D3DXVECTOR3> out;
    if (call.vertexStride == 0)
        return out;
    for (size_t at = 0; at + call.vertexStride <= call.vertices.size(); at += call.vertexStride) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, call.vertices.data() + at, sizeof p);
        out.push_back(p);
    }
    return out;
}

} // namespace skinned_test
