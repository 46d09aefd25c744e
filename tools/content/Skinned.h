// Animated characters: a bone tree (rest poses are translations only), a mesh
// whose vertices each follow one bone, and named animations given as pose
// functions of the phase. Written as a text .x file (frames, skin weights,
// one key timeline) with a .dsc table that cuts the timeline into the
// animations, in the order the game numbers its states.
//
// Models are built in game space (y up, the front towards +z); the writers
// turn them by half a turn about y, which the game's loader turns back.
#pragma once

#include "tools/content/Mesh.h"

#include <functional>
#include <string>
#include <vector>

namespace content {

struct Bone {
    std::string name;
    int parent = -1;
    D3DXVECTOR3 rest{0, 0, 0}; // from the parent's origin
};

struct BonePose {
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f; // radians, about y, x, z
    D3DXVECTOR3 offset{0, 0, 0};                 // added to the rest translation
    D3DXVECTOR3 scale{1, 1, 1};
};
using Pose = std::vector<BonePose>;

struct Animation {
    std::string name; // label in the .dsc table (at most 15 characters, no blank)
    int ticks = 30;   // length at 30 ticks per second
    bool loop = true;
    std::function<void(float phase, Pose& pose)> pose; // phase 0..1 over the length
};

struct SkinnedModel {
    std::vector<Bone> bones;
    Mesh mesh;
    std::vector<Animation> animations;

    int AddBone(const std::string& name, int parent, const D3DXVECTOR3& rest);
    int FindBone(const std::string& name) const; // -1 when absent
    Pose RestPose() const { return Pose(bones.size()); }
    // Bone matrices from the model's bind space to the posed position
    // (game space), for drawing the mesh in a pose.
    std::vector<D3DXMATRIX> SkinMatrices(const Pose& pose) const;
    // Each bone's frame (local rotation and translation up the tree).
    std::vector<D3DXMATRIX> BoneFrames(const Pose& pose) const;
    // The pose of animation `index` at `tick` ticks into it.
    Pose PoseAt(int index, float tick) const;
};

// Placement of the animations on the key timeline: each starts 10 ticks
// after the end of the one before.
struct TimelineRange {
    int start = 0, end = 0;
    bool loop = true;
};
std::vector<TimelineRange> Timeline(const SkinnedModel& model);

// A bone's local matrix for a pose entry (scale, rotation, translation).
D3DXMATRIX BoneLocal(const Bone& bone, const BonePose& pose);
// Game space <-> file space (half a turn about y).
D3DXMATRIX ToFileSpace(const D3DXMATRIX& m);

std::string WriteSkinnedX(const SkinnedModel& model);
std::string WriteDsc(const SkinnedModel& model);
// A static model: one mesh, turned into file space.
std::string WriteStaticX(const Mesh& mesh);

} // namespace content
