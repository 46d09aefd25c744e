// The continuous effects: flame, spiral, halo, ring, beam and fountain.
#include <cmath>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "models/BeamParticles.h"
#include "models/FlameParticles.h"
#include "models/FountainParticles.h"
#include "models/HaloParticles.h"
#include "models/RingParticles.h"
#include "models/SpiralParticles.h"

namespace {

// The colour every fountain drop is re-emitted with; the colour formula in Update overwrites it on
// the drop's next step.
const D3DXCOLOR kWhite(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

// ---------------------------------------------------------------- flame

CFlameParticles::CFlameParticles(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 at)
    : CParticleSystem(capacity, active, radius, radiusRange, at)
{
    // Reset is called in the derived constructor because virtual calls made during the base
    // constructor would reach the base versions, not these overrides.
    Reset();
}

float CFlameParticles::GetStartSize()
{
    return 2.0f;
}

D3DXVECTOR3 CFlameParticles::GetStartVelocity()
{
    const float r = RandomUnit();
    // With r the unit draw, the rise is (1 + r) x 3 x elapsed x 20 upwards. For example, r = 0.5
    // and t = 0.05 give 4.5 x 1 = 4.5 units for this step.
    return D3DXVECTOR3(0.0f, (1.0f + r) * 3.0f, 0.0f) * m_lastElapsed * 20.0f;
}

void CFlameParticles::Update(float t)
{
    // This is stored before the loop because GetStartVelocity, called for every particle below,
    // scales the rise by the last elapsed time.
    m_lastElapsed = t;
    for (WORD i = 0; i < m_activeCount; ++i) {
        Particle& p = m_particles[i];
        p.position += GetStartVelocity();  // a fresh rise every step
        const float r = RandomUnit();
        // Each particle ages at its own random rate, up to 6 per second, so lifetimes differ from
        // particle to particle.
        p.age += t * 6.0f * r;
        const float a = p.age;
        // At age 0 the colour is (1, 0.7, 0.5). At age 0.5 it is (0.75, 0.2, 0): the green and
        // blue fade first, then the red.
        p.colour = D3DXCOLOR(1.0f - a * a, 0.7f - a, 0.5f - a, 1.0f);
        p.size = 2.0f - a;
        // Slots at or above m_previousActiveCount are emitted whatever their age, as well as the
        // dead ones.
        if (IsDead(i) || i >= m_previousActiveCount)
            EmitParticle(i);
    }
}

// ---------------------------------------------------------------- spiral

CSpiralParticles::CSpiralParticles(WORD capacity, WORD active, float radius, float height,
                                   const D3DXCOLOR* startColour, D3DXVECTOR3 at)
    : CParticleSystem(capacity, active, radius, height, at)
{
    // A given colour replaces the system colour before Reset runs, so emission uses it. A null
    // pointer keeps the colour the base constructor left.
    if (startColour)
        colour = *startColour;
    Reset();
}

void CSpiralParticles::Reset()
{
    m_finishedCount = 0;
    // Particle i waits i seconds of lifetime, and Update counts that down at 5 per second.
    // Particle 3, for example, starts its run after 0.6 s.
    for (WORD i = 0; i < m_activeCount; ++i)
        EmitParticle(i, static_cast<float>(i));  // the lifetime is the wait before the particle starts
}

D3DXVECTOR3 CSpiralParticles::GetStartPosition()
{
    return D3DXVECTOR3(m_radius, m_radius, 0.0f);
}

float CSpiralParticles::GetLifetime()
{
    return 10.0f * RandomUnit();
}

float CSpiralParticles::GetStartSize()
{
    return 0.0f;
}

D3DXVECTOR3 CSpiralParticles::GetStartVelocity()
{
    return g_vZero;
}

void CSpiralParticles::Update(float t)
{
    m_lastElapsed = t;
    const float height = m_radiusRange;
    for (WORD i = 0; i < m_activeCount; ++i) {
        Particle& p = m_particles[i];
        if (p.lifetime >= 0.0f) {
            // The step that takes the countdown below zero sets age 0 and skips the motion. The
            // run then starts on the next Update at the top of the spiral.
            p.lifetime -= 5.0f * t;
            p.age = p.lifetime >= 0.0f ? 1.1f : 0.0f;  // 1.1: still waiting, not drawn
            continue;
        }
        // Age grows by 0.1 per second, so going from age 0 to age 1 takes ten seconds.
        p.age += t / 10.0f;
        const float theta = 30.0f * p.age;
        // The turning angle and the narrowing both grow with age. At age 1, theta is 30 radians
        // and narrowing is 4, so the spiral has shrunk to a quarter of m_radius as its height
        // falls from height to 0.
        const float narrowing = 1.0f + 0.1f * theta;
        p.position = D3DXVECTOR3(m_radius * std::cos(theta) / narrowing, (1.0f - p.age) * height,
                                 m_radius * std::sin(theta) / narrowing);
        // Size follows a quarter sine wave up to 1.4 at age 0.25, then shrinks by 0.2 per second
        // and stops at 0.
        if (p.age < 0.25f) {
            p.size = 1.4f * std::sin(kTwoPi * p.age);
        } else {
            p.size -= 0.2f * t;
            if (p.size < 0.0f)
                p.size = 0.0f;
        }
        if (IsDead(i))
            EmitParticle(i, -1.0f);  // stays negative: runs again at once
    }
}

// ---------------------------------------------------------------- halo and ring

namespace {

// Turns every particle about Y by speed x t degrees and jitters its size
// (one signed draw each) into 0.1 .. 1.5.
void SpinAndTwinkle(Particle* particles, WORD count, float degreesPerSecond, float t)
{
    D3DXMATRIX spin;
    // Degrees per second are converted to radians for this step. For example, 120 degrees per
    // second with t = 0.05 turns 6 degrees.
    D3DXMatrixRotationY(&spin, t * degreesPerSecond * kPi / 180.0f);
    for (WORD i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const D3DXVECTOR3 at = p.position;
        D3DXVec3TransformCoord(&p.position, &at, &spin);
        const float s = CParticleSystem::RandomSigned();
        // The jitter of up to 0.1 is not scaled by t, so the twinkle rate follows the number of
        // Update calls rather than time.
        p.size += s / 10.0f;
        // A negative size jumps to 0.1; sizes between 0 and 0.1 are left as they are.
        if (p.size < 0.0f)
            p.size = 0.1f;
        else if (p.size > 1.5f)
            p.size = 1.5f;
    }
}

}  // namespace

CHaloParticles::CHaloParticles(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 at)
    : CParticleSystem(capacity, active, radius, radiusRange, at), m_rotationSpeed(0.0f)
{
    Reset();
    // The speed is set after Reset because only Update's spin reads it.
    m_rotationSpeed = 120.0f;
}

bool CHaloParticles::IsDead(WORD) const
{
    return false;
}

D3DXCOLOR CHaloParticles::GetStartColour()
{
    return RandomColour();
}

float CHaloParticles::GetStartSize()
{
    return RandomUnit();
}

D3DXVECTOR3 CHaloParticles::GetStartVelocity()
{
    return g_vZero;
}

void CHaloParticles::Update(float t)
{
    m_lastElapsed = t;
    SpinAndTwinkle(m_particles, m_activeCount, m_rotationSpeed, t);
}

// Capacity and active count are the same value, and the radius range is 0.
CRingParticles::CRingParticles(WORD count, float radius, D3DXVECTOR3 at)
    : CParticleSystem(count, count, radius, 0.0f, at), m_rotationSpeed(0.0f)
{
    Reset();
    m_rotationSpeed = 360.0f;
}

bool CRingParticles::IsDead(WORD) const
{
    return false;
}

void CRingParticles::Reset()
{
    m_finishedCount = 0;
    float angle = 0.0f;
    for (WORD i = 0; i < m_activeCount; ++i) {
        // The angle is advanced before it is used, so the first particle sits at 2pi/n and the
        // last at 2pi. For n = 4, that is 90, 180, 270 and 360 degrees.
        angle += kTwoPi / static_cast<float>(m_activeCount);
        // Each draw is a separate statement so the draw order stays fixed; C++ leaves the order in
        // which function arguments are evaluated unspecified.
        const float size = GetStartSize();
        const D3DXCOLOR startColour = GetStartColour();
        const D3DXVECTOR3 velocity = GetStartVelocity();
        const D3DXVECTOR3 at(m_radius * std::cos(angle), 0.0f, m_radius * std::sin(angle));
        const float lifetime = GetLifetime();
        InitParticle(i, lifetime, at, velocity, startColour, size);
    }
}

void CRingParticles::SetBlendStates()
{
    // The result is source + destination x source alpha. With the start alpha of 1 the blend is
    // purely additive, so overlapping sparks brighten.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
}

D3DXCOLOR CRingParticles::GetStartColour()
{
    return D3DXCOLOR(0.0f, 0.5f, 1.0f, 1.0f);
}

D3DXVECTOR3 CRingParticles::GetStartPosition()
{
    // This gives a random point on the ring. Reset does not use it; Reset lays the particles out
    // evenly instead.
    const float a = kTwoPi * RandomUnit();
    return D3DXVECTOR3(m_radius * std::cos(a), 0.0f, m_radius * std::sin(a));
}

float CRingParticles::GetStartSize()
{
    return 1.0f;
}

D3DXVECTOR3 CRingParticles::GetStartVelocity()
{
    return g_vZero;
}

void CRingParticles::Update(float t)
{
    m_lastElapsed = t;
    SpinAndTwinkle(m_particles, m_activeCount, m_rotationSpeed, t);
}

// ---------------------------------------------------------------- beam

CBeamParticles::CBeamParticles(WORD count, float offsetY, float heading, float length, float, D3DXVECTOR3 at)
    : CParticleSystem(count, count, 0.0f, 1.0f, at), m_length(length), m_fade(0.0f),
      m_direction(AngleToVector(heading))
{
    // The radius is half the beam's length, and GetStartPosition draws positions within plus or
    // minus that distance along the direction.
    m_radius = length / 2.0f;
    // The offset is a quarter of the length back along the direction, which is half the distance
    // that Reset lays the particles over.
    offset = D3DXVECTOR3(-m_direction.x * m_radius * 0.5f, offsetY, -m_direction.z * m_radius * 0.5f);
    Reset();
}

void CBeamParticles::Reset()
{
    m_finishedCount = 0;
    m_lastElapsed = 0.0f;
    m_fade = 0.0f;
    // The zero-count guard keeps the division by the particle count defined.
    const float spacing = m_activeCount == 0 ? 0.0f : m_length / (2.0f * static_cast<float>(m_activeCount));
    D3DXVECTOR3 at = g_vZero;
    for (WORD i = 0; i < m_activeCount; ++i) {
        // The particles sit at 1 to n spacings along the direction. For length 8 and n = 4, they
        // are at 1, 2, 3 and 4.
        at += m_direction * spacing;
        const float size = GetStartSize();
        const D3DXCOLOR startColour = GetStartColour();
        // Lifetime 0 and zero velocity mean the beam's particles stay where Reset put them.
        InitParticle(i, 0.0f, at, g_vZero, startColour, size);
    }
}

D3DXVECTOR3 CBeamParticles::GetStartPosition()
{
    const float s = RandomSigned();
    return m_direction * (s * m_radius);
}

float CBeamParticles::GetStartSize()
{
    return 0.25f;
}

D3DXVECTOR3 CBeamParticles::GetStartVelocity()
{
    return m_direction;
}

void CBeamParticles::Update(float t)
{
    m_lastElapsed = t;
    for (WORD i = 0; i < m_activeCount; ++i) {
        Particle& p = m_particles[i];
        const float s = RandomSigned();
        // The size jitter is scaled by t and clamped to the range 0.25 to 1.
        p.size += s * 10.0f * t;
        if (p.size < 0.25f)
            p.size = 0.25f;
        else if (p.size > 1.0f)
            p.size = 1.0f;
        // While the fade is below 1, the colour is the start colour scaled by the fade. Once it
        // reaches 1, the colour is no longer rewritten.
        if (m_fade < 1.0f) {
            m_fade += t;
            p.colour = p.startColour * m_fade;
        }
    }
}

// ---------------------------------------------------------------- fountain

CFountainParticles::CFountainParticles(WORD capacity, WORD active, D3DXVECTOR3 at)
    : CParticleSystem(capacity, active, 0.0f, 0.0f, at),
      m_plates{{{D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2.0f, 0.2f},
                {D3DXVECTOR3(0.0f, -5.0f, 0.0f), 4.0f, 0.4f},
                {D3DXVECTOR3(0.0f, -10.0f, 0.0f), 6.0f, 0.25f}}}
{
    Reset();
}

void CFountainParticles::InitParticle(WORD index, float lifetime, D3DXVECTOR3 at, D3DXVECTOR3 velocity,
                                      D3DXCOLOR startColour, float size)
{
    // The base initialisation comes first; the plate flags it knows nothing of are then cleared,
    // so a re-emitted drop bounces on all three plates again.
    CParticleSystem::InitParticle(index, lifetime, at, velocity, startColour, size);
    Particle& p = m_particles[index];
    for (bool& passed : p.plateFlags)
        passed = false;
}

bool CFountainParticles::IsDead(WORD index) const
{
    // The threshold lies well below the lowest plate at -10, so a drop only dies after falling
    // past every plate.
    return m_particles[index].position.y < -50.0f;
}

float CFountainParticles::GetStartSize()
{
    return 0.3f;
}

D3DXVECTOR3 CFountainParticles::GetStartVelocity()
{
    const float s1 = RandomSigned();
    const float r2 = RandomUnit();
    const float s3 = RandomSigned();
    // The draws run in the order s1, r2, s3, while s3 goes to x and s1 goes to z. Separate
    // statements keep that order, which matches the draw list.
    return D3DXVECTOR3(0.2f * s3, 0.2f * (1.0f + r2), 0.2f * s1);
}

void CFountainParticles::Update(float)
{
    // One fixed step per call: the elapsed time is not used.
    for (WORD i = 0; i < m_activeCount; ++i) {
        Particle& p = m_particles[i];
        // Velocity is in units per step, because every call is one fixed step.
        p.position += p.velocity;
        const float r = RandomUnit();
        p.age += r / 100.0f;
        // Gravity takes 0.06 from the vertical speed on every step.
        p.velocity.y -= 0.06f;
        // At y = 0, c is 0 and the colour is (0, 0.5, 1). At y = -20, c is 1 and the colour is (1,
        // 0, 0).
        const float c = -p.position.y / 20.0f;
        p.colour.r = c;
        p.colour.g = (1.0f - c) * 0.5f;
        p.colour.b = 1.0f - c;
        // A drop at y = -10, for example, gets size 0.15 + 0.3 = 0.45.
        if (p.position.y < 0.0f)
            p.size = 0.15f - 0.03f * p.position.y;
        for (int k = 0; k < 3; ++k) {
            const FountainPlate& plate = m_plates[k];
            // A drop reaching an unflagged plate bounces even when it lands outside the radius,
            // and only then flags the plate. For example, arriving at the top plate with vy = -0.3
            // leaves it with vy = +0.06.
            if (p.position.y <= plate.centre.y && !p.plateFlags[k]) {
                p.velocity.y = -p.velocity.y * plate.bounce;
                p.position.y = plate.centre.y;
                const float dx = p.position.x - plate.centre.x;
                const float dz = p.position.z - plate.centre.z;
                if (dx * dx + dz * dz > plate.radius * plate.radius)
                    p.plateFlags[k] = true;  // off the plate's edge: falls through next time
            }
        }
        // Besides fallen drops, slots at or above m_previousActiveCount are emitted too, with
        // lifetime 50.
        if (IsDead(i) || i >= m_previousActiveCount) {
            const float size = GetStartSize();
            const D3DXVECTOR3 velocity = GetStartVelocity();
            const D3DXVECTOR3 at = GetStartPosition();
            InitParticle(i, 50.0f, at, velocity, kWhite, size);
        }
    }
}
