// A ball of sparks flying out from the emitter with a slight upward bias,
// braked by drag, shrinking fastest near the centre (never below 0.01) and
// fading with age; a spark dies when its age passes 1, after about a second.
// One-shot: IsFinished once every spark has died; Reset plays it again.
//
// Draws per spark at Reset: velocity s1, s2, s3; emission s.
// Per live spark and Update: r1 (drag jitter), r2 (ageing).
#pragma once

#include "models/ParticleSystem.h"

class CBurstParticles : public CParticleSystem {
public:
    // radius sets the speed (2 x radius) and the start size (0.14 x radius).
    CBurstParticles(WORD count, float radius, float radiusRange, D3DXVECTOR3 position, const D3DXCOLOR* colour);
    ~CBurstParticles() override = default;

    D3DXVECTOR3 GetStartPosition() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;
};
