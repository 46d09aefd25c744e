// A straight line of flickering sparks along a heading, lighting up along
// its length within the first steps. The particles lie from spacing to
// length / 2 along the direction and are drawn shifted back by length / 4
// and raised by the height offset (the offset member). Never finishes.
//
// Draws: one (emission) per particle at Reset; s (size jitter) per particle
// and Update.
#pragma once

#include "models/ParticleSystem.h"

class CBeamParticles : public CParticleSystem {
public:
    // heading in degrees (0 = +Z, 90 = +X); the fifth argument is not used.
    CBeamParticles(WORD count, float offsetY, float heading, float length, float unused, D3DXVECTOR3 position);
    ~CBeamParticles() override = default;

    void Reset() override;
    D3DXVECTOR3 GetStartPosition() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;

    float GetLength() const { return m_length; }
    float GetFade() const { return m_fade; }
    const D3DXVECTOR3& GetDirection() const { return m_direction; }

private:
    float m_length;
    float m_fade;  // fade-in level, grows by the step for every particle visited
    D3DXVECTOR3 m_direction;
};
