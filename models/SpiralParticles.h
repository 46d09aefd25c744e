// Particles set off one after another, about a fifth of a second apart, each
// descending from the height (the radius range) to the emitter's level in ten
// seconds along a spiral that narrows to a quarter of the radius, swelling to
// size 1.4 and then shrinking; a particle that dies runs again at once.
// Never finishes.
//
// A particle waits while its lifetime is 0 or more (age 1.1, not drawn) and
// runs once it is negative. Draws: one (emission) per particle at Reset and
// at each re-emission; none per Update otherwise.
#pragma once

#include "models/ParticleSystem.h"

class CSpiralParticles : public CParticleSystem {
public:
    CSpiralParticles(WORD capacity, WORD active, float radius, float height, const D3DXCOLOR* colour,
                     D3DXVECTOR3 position);
    ~CSpiralParticles() override = default;

    void Reset() override;
    D3DXVECTOR3 GetStartPosition() override;
    float GetLifetime() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;
};
