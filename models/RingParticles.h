// Light blue sparks evenly spaced on a circle of the radius, spinning about
// the vertical axis once per second and twinkling in size (0.1 .. 1.5),
// blended as source + destination x source alpha. The particles never die;
// the effect never finishes.
//
// Draws: one (emission) per particle at Reset; s (size jitter) per particle
// and Update.
#pragma once

#include "models/ParticleSystem.h"

class CRingParticles : public CParticleSystem {
public:
    CRingParticles(WORD count, float radius, D3DXVECTOR3 position);
    ~CRingParticles() override = default;

    bool IsDead(WORD index) const override;
    // Particle i at angle 2 pi (i + 1) / count.
    void Reset() override;
    void SetBlendStates() override;
    D3DXCOLOR GetStartColour() override;
    D3DXVECTOR3 GetStartPosition() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;

    float GetRotationSpeed() const { return m_rotationSpeed; }

private:
    float m_rotationSpeed;  // degrees per second
};
