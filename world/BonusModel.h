// A textured model for bonus decorations: drawn unlit and alpha-blended, and
// able to take a sphere-mapped look (texture coordinates from the camera-space
// normals) instead of its own coordinates.
#pragma once

#include "models/TexturedModel.h"

class CBonusModel : public CTexturedModel {
public:
    CBonusModel() = default;
    ~CBonusModel() override = default;

    // No specular, no lighting, linear filtering, alpha blending on.
    void SetupRenderStates() override;
    // Stage 0: mirrored addressing, the texture alone, coordinates from the
    // camera-space normal mapped from [-1, 1] into [0, 1] (v flipped); stage 1 off.
    virtual void SetupSphereMap();
};
