// The concrete mesh model: one texture per subset, vertices of format
// XYZ | NORMAL | TEX1 (0x112). The game's .x models are textured models.
#pragma once

#include "models/MeshModel.h"

class CTexturedModel : public CMeshModel {
public:
    CTexturedModel();

    // SetFilterAndBlend(false).
    void SetupRenderStates() override;
    // Stage 0: clamped addressing, diffuse x texture; stage 1 off. The alpha
    // operations are left alone; the argument is not looked at.
    void SetupTextureStages(DWORD stage) override;
};
