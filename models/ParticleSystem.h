// Base of the particle effects. A system owns a fixed array of particles
// that move in a local space around the emitter point, and draws every live
// particle as a camera-facing billboard of side 10 x size, in one lit batch,
// with one texture from the texture manager, blended additively unless the
// effect says otherwise.
//
// Owners create an effect (its constructor ends with Reset, so it is already
// running), set the public members they need, call Update once per step
// while IsFinished answers false, Render in their drawing pass, Reset to play
// it again, and delete it through the virtual destructor.
//
// Random draws come from RandomNext() in a fixed order: Reset takes, for each
// particle, the start size, colour, velocity, position and lifetime in that
// order, then one signed draw inside InitParticle. Each effect documents its
// own further draws.
#pragma once

#include <optional>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

class CCamera;

struct Particle {
    D3DXVECTOR3 startPosition;  // local space
    D3DXVECTOR3 startVelocity;
    D3DXVECTOR3 position;       // local space
    D3DXVECTOR3 velocity;
    D3DXCOLOR startColour;      // also the reference colour of fades
    D3DXCOLOR colour;           // the colour drawn
    float lifetime = 0.0f;      // meaning depends on the effect
    float age = 0.0f;           // 0 at emission; dead past 1 by default
    float size = 0.0f;          // a tenth of the drawn side
    float implodeDistance = 0.0f;  // implode effect: starting distance
    bool plateFlags[3] = {};    // fountain effect: plate k passed
};

class CParticleSystem {
public:
    D3DXVECTOR3 position;        // emitter point, world space
    D3DXVECTOR3 offset;          // added when drawing (Render only)
    D3DXMATRIX localTransform;   // applied to particle positions when drawing
    DWORD textureId;             // texture-manager id, 0 = none
    D3DXCOLOR colour;            // default start colour

    // active is limited to capacity. No particle is emitted here: each
    // effect's constructor runs its Reset.
    CParticleSystem(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 position);
    virtual ~CParticleSystem();
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // Age past 1 (exactly 1 is alive) or size below 0.
    virtual bool IsDead(WORD index) const;
    // Emits one particle; the lifetime gets a random +-50 % (one signed draw).
    virtual void InitParticle(WORD index, float lifetime, D3DXVECTOR3 position, D3DXVECTOR3 velocity,
                              D3DXCOLOR colour, float size);
    // Finished count and last elapsed to 0, every active particle emitted afresh.
    virtual void Reset();
    virtual void Render(CCamera* camera);
    // Additive: source ONE, destination ONE.
    virtual void SetBlendStates();
    virtual D3DXCOLOR GetStartColour();
    // A random point on the ring of radius radius .. radius + radiusRange (two draws).
    virtual D3DXVECTOR3 GetStartPosition();
    virtual float GetLifetime();
    virtual float GetStartSize() = 0;
    virtual D3DXVECTOR3 GetStartVelocity() = 0;
    virtual void Update(float elapsed) = 0;
    virtual bool IsFinished() const;

    // Remembers the old count, limits the new one to the capacity and clears
    // the finished count; the particles are left as they are.
    void SetActiveCount(WORD count);
    // Values not above 0 become 0.
    void SetRadius(float radius, float radiusRange);
    void Move(const D3DXVECTOR3& delta);
    // Find-or-add through the texture manager (from disk); null gives id 0.
    void SetTexture(const char* name);
    // Draws the live particles inside a batch the caller has begun, without
    // texture, blend states or offset.
    void RenderUntextured(CCamera* camera);

    WORD GetCapacity() const { return m_capacity; }
    WORD GetActiveCount() const { return m_activeCount; }
    WORD GetPreviousActiveCount() const { return m_previousActiveCount; }
    WORD GetFinishedCount() const { return m_finishedCount; }
    float GetLastElapsed() const { return m_lastElapsed; }
    float GetRadius() const { return m_radius; }
    float GetRadiusRange() const { return m_radiusRange; }
    const Particle& GetParticle(WORD index) const { return m_particles[index]; }

    // The effects' draws, one generator call each: r in [0, 1], s in [-1, 1].
    static float RandomUnit();
    static float RandomSigned();
    // (r3, r2, r1, 1) from three unit draws taken in the order r1, r2, r3.
    static D3DXCOLOR RandomColour();

protected:
    // One particle emitted the way Reset does it: start size, colour, velocity,
    // position, then GetLifetime unless a lifetime is given.
    void EmitParticle(WORD index, std::optional<float> lifetime = std::nullopt);
    // World point of a particle: local transform, then the emitter point (+ offset).
    D3DXVECTOR3 WorldPoint(const Particle& p, bool withOffset) const;
    void SetStageTexture() const;

    Particle* m_particles;
    WORD m_activeCount;          // every loop runs over 0 .. active - 1
    WORD m_previousActiveCount;  // before the last SetActiveCount
    WORD m_capacity;
    WORD m_finishedCount;
    float m_lastElapsed;
    float m_radius;
    float m_radiusRange;
};
