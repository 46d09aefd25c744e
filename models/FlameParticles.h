// Pale orange tongues rise from a ring around the emitter, turning red and
// dark and shrinking as they age; each lives about a third of a second and
// starts again at the ring. Never finishes.
//
// Draws per particle at emission: velocity r; position (ring) two; emission s.
// Per particle and Update: the rise r, the ageing r, then a re-emission's
// draws when it died.
#pragma once

#include "models/ParticleSystem.h"

class CFlameParticles : public CParticleSystem {
public:
    CFlameParticles(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 position);
    ~CFlameParticles() override = default;

    float GetStartSize() override;
    // A rise proportional to the last elapsed time (0 right after Reset).
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;
};
