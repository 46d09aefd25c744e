// Dark sparks on a shell around the emitter travel to its centre (each at
// 1.5 x its starting distance per second, so in two thirds of a second),
// brightening towards the system colour; at the centre they swell up to a
// tenth of the radius and fade out over about a second. Alpha stays 0.
// One-shot: IsFinished once every spark has arrived and faded out.
//
// Draws per spark at Reset: position r1, r2, r3; emission s.
// Per live spark and Update: converging r; fading r (only while below the
// size limit), then r'.
#pragma once

#include "models/ParticleSystem.h"

class CImplodeParticles : public CParticleSystem {
public:
    CImplodeParticles(WORD count, float radius, D3DXVECTOR3 position, const D3DXCOLOR* colour);
    ~CImplodeParticles() override = default;

    // Arrived (lifetime 0 or less) and faded (age past 1).
    bool IsDead(WORD index) const override;
    void Reset() override;
    D3DXVECTOR3 GetStartPosition() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;
};
