// Sparks of random colours on a ring around the emitter, turning about the
// vertical axis (120 degrees per second) and twinkling in size (0.1 .. 1.5).
// The particles never die; the effect never finishes.
//
// Draws per particle at Reset: size r; colour r1, r2, r3; position (ring)
// two; emission s. Per particle and Update: s (size jitter).
#pragma once

#include "models/ParticleSystem.h"

class CHaloParticles : public CParticleSystem {
public:
    CHaloParticles(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 position);
    ~CHaloParticles() override = default;

    bool IsDead(WORD index) const override;
    D3DXCOLOR GetStartColour() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;

    float GetRotationSpeed() const { return m_rotationSpeed; }

private:
    float m_rotationSpeed;  // degrees per second
};
