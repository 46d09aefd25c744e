// Drops spray up from the emitter, fall back and bounce on three plates
// below it; a bounce outside a plate's radius flags that plate, so the drop
// falls through it to the next, wider and lower one, and finally below -50
// where it starts again. Blue at the emitter's height, red twenty units
// below, growing as it falls. Every Update is one fixed step whatever the
// elapsed time. Never finishes.
//
// Draws per drop at emission: velocity s1, r2, s3; position (ring) two;
// emission s. Per drop and Update: r (ageing), then a re-emission's draws
// (size, velocity, position, emission) when it fell out.
#pragma once

#include <array>

#include "models/ParticleSystem.h"

struct FountainPlate {
    D3DXVECTOR3 centre;
    float radius;
    float bounce;  // share of the vertical speed a bounce keeps
};

class CFountainParticles : public CParticleSystem {
public:
    CFountainParticles(WORD capacity, WORD active, D3DXVECTOR3 position);
    ~CFountainParticles() override = default;

    // Emits like the base and clears the drop's plate flags.
    void InitParticle(WORD index, float lifetime, D3DXVECTOR3 position, D3DXVECTOR3 velocity, D3DXCOLOR colour,
                      float size) override;
    // Below -50.
    bool IsDead(WORD index) const override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;

    const FountainPlate& GetPlate(int k) const { return m_plates[k]; }

private:
    std::array<FountainPlate, 3> m_plates;
};
