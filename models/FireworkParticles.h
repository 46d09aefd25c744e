// Coloured rockets leave a small circle (radius 8) upwards and outwards at
// high speed and are braked hard; every even-numbered rocket bursts, where it
// dies, into a child burst of its own colour. The children (count / 2 + 1
// bursts of count / 2 sparks) are made once at construction and reused.
// The whole firework, children included, is drawn in one lit batch with the
// firework's texture; rockets ignore the offset and the local transform.
// IsFinished once every rocket has died and every child burst it started
// has died out.
//
// Draws per rocket at Reset: colour r1, r2, r3; velocity s1, r2, s3;
// position (ring) two; emission s. Per live rocket and Update: r (ageing),
// r' (shrinking); then the started children's own draws.
#pragma once

#include "models/ParticleSystem.h"

class CFireworkParticles : public CParticleSystem {
public:
    CFireworkParticles(WORD count, D3DXVECTOR3 position);
    ~CFireworkParticles() override;

    void Reset() override;
    void Render(CCamera* camera) override;
    D3DXCOLOR GetStartColour() override;
    float GetStartSize() override;
    D3DXVECTOR3 GetStartVelocity() override;
    void Update(float elapsed) override;
    bool IsFinished() const override;

    int GetChildCount() const { return m_childCount; }
    int GetFinishedChildCount() const { return m_finishedChildCount; }
    CParticleSystem* GetChild(int index) const
    {
        return index >= 0 && index < m_childCount ? m_children[index] : nullptr;
    }

private:
    CParticleSystem** m_children;  // m_childCount owned bursts
    int m_finishedChildCount;
    int m_childCount;
};
