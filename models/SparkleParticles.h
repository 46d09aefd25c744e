// Motionless sparks of random colours on a flattened shell around the
// emitter, flickering in size (0.05 .. 3), all vanishing together once
// their age passes 1, that is after the duration.
// One-shot: IsFinished once every spark has died.
//
// Draws per spark at Reset: size r; colour r1, r2, r3; position r1, r2, r3;
// emission s. Per live spark and Update: s (size jitter).
#pragma once

#include "models/ParticleSystem.h"

class CSparkleParticles : public CParticleSystem {
public:
    static constexpr float kDefaultDuration = 3.0f;

    CSparkleParticles(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 position);
    ~CSparkleParticles() override = default;

    // Seconds for a spark to age from 0 to 1 (3 until an owner sets it).
    void SetDuration(float seconds) { m_duration = seconds; }
    float GetDuration() const { return m_duration; }

    D3DXCOLOR GetStartColour() override;
    D3DXVECTOR3 GetStartPosition() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;

private:
    float m_duration;
};
