// The one-shot effects: burst, implode, firework and sparkle.
#include <cmath>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "models/BurstParticles.h"
#include "models/Camera.h"
#include "models/FireworkParticles.h"
#include "models/ImplodeParticles.h"
#include "models/SparkleParticles.h"

namespace {

// The lighting colour for the firework's billboards, and the start colour of every child burst.
const D3DXCOLOR kWhite(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

// ---------------------------------------------------------------- burst

CBurstParticles::CBurstParticles(WORD count, float radius, float radiusRange, D3DXVECTOR3 at,
                                 const D3DXCOLOR* startColour)
    : CParticleSystem(count, count, radius, radiusRange, at)
{
    // Reset emits every active particle, and each one takes its colour from colour, so colour must
    // be set before Reset.
    if (startColour)
        colour = *startColour;
    Reset();
}

D3DXVECTOR3 CBurstParticles::GetStartPosition()
{
    return g_vZero;
}

float CBurstParticles::GetStartSize()
{
    // Every burst particle starts at the same size. For example, a radius of 10 gives 1.4.
    return 0.14f * m_radius;
}

D3DXVECTOR3 CBurstParticles::GetStartVelocity()
{
    const float s1 = RandomSigned();
    const float s2 = RandomSigned();
    const float s3 = RandomSigned();
    // The +0.25 on y biases the sparks upward before the vector goes through NormalizeVec and is
    // scaled by twice the radius.
    const D3DXVECTOR3 v(s3, s2 + 0.25f, s1);
    return NormalizeVec(v) * m_radius * 2.0f;
}

void CBurstParticles::Update(float t)
{
    m_lastElapsed = t;
    // Drag shrinks with the step length. A step of 0.1 keeps 99% of the velocity, and the random
    // factor then adds up to 3% back.
    const float drag = 1.0f - t * t;
    const D3DXVECTOR3 gravity(0.0f, -0.05f * t, 0.0f);
    for (WORD i = 0; i < m_activeCount; ++i) {
        if (IsDead(i))
            continue;  // counted once, when it died
        Particle& p = m_particles[i];
        p.position += p.velocity * t;
        const float r1 = RandomUnit();
        p.velocity = p.velocity * drag * (1.0f + 0.3f * r1 * t) + gravity;
        // Sparks close to the centre shrink faster. The +0.1 keeps the divisor above zero at the
        // centre.
        const float f = t / (VecLength(p.position) + 0.1f);
        const float r2 = RandomUnit();
        // Age grows by a random amount from 0 to 2t per step, so a spark lives at least half a
        // time unit. Size is clamped above 0, so only age kills it.
        p.age += 2.0f * r2 * t;
        p.size -= (p.age + 2.0f) * f;
        if (p.size < 0.01f)
            p.size = 0.01f;
        if (IsDead(i))
            ++m_finishedCount;
        else
            p.colour = p.startColour * (1.0f - p.age);
    }
}

// ---------------------------------------------------------------- implode

CImplodeParticles::CImplodeParticles(WORD count, float radius, D3DXVECTOR3 at, const D3DXCOLOR* startColour)
    : CParticleSystem(count, count, radius, 0.0f, at)
{
    if (startColour)
        colour = *startColour;
    Reset();
}

bool CImplodeParticles::IsDead(WORD index) const
{
    // A particle whose lifetime reaches exactly 0 has arrived too; requiring a
    // negative lifetime would keep it (and the effect) alive for ever.
    const Particle& p = m_particles[index];
    // Age alone cannot end a particle before it arrives, even when that age is above 1.
    return p.age > 1.0f && p.lifetime <= 0.0f;
}

D3DXVECTOR3 CImplodeParticles::GetStartPosition()
{
    const float a = kPi * RandomUnit();
    const float b = kTwoPi * RandomUnit();
    // The start distance is between 0.8 and 1.0 of the radius.
    const float r = (0.2f * RandomUnit() + 0.8f) * m_radius;
    return D3DXVECTOR3(r * std::cos(a), r * std::sin(b), r * std::cos(a) * std::sin(b));
}

float CImplodeParticles::GetStartSize()
{
    return 0.6f;
}

D3DXVECTOR3 CImplodeParticles::GetStartVelocity()
{
    return g_vZero;
}

void CImplodeParticles::Reset()
{
    m_finishedCount = 0;
    for (WORD i = 0; i < m_activeCount; ++i) {
        const D3DXVECTOR3 at = GetStartPosition();
        const D3DXVECTOR3 velocity = -at;
        // A particle that starts exactly at the centre gets lifetime 0 and counts as arrived on
        // its first update.
        const float distance = velocity == g_vZero ? 0.0f : VecLength(at);
        const float size = GetStartSize();
        const D3DXCOLOR startColour = GetStartColour();
        InitParticle(i, distance, at, velocity, startColour, size);
        Particle& p = m_particles[i];
        p.implodeDistance = distance;
        // This overrides the randomized lifetime from InitParticle. Because each step subtracts
        // t·distance·1.5, every particle arrives after a total t of about 0.667, whatever its
        // distance. For example, distance 9 loses 13.5t per step.
        p.lifetime = distance;  // travel time left, in distance units
        // Particles start black and transparent, and brighten toward their start colour while
        // converging.
        p.colour = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void CImplodeParticles::Update(float t)
{
    m_lastElapsed = t;
    const float sizeLimit = 0.1f * m_radius;
    for (WORD i = 0; i < m_activeCount; ++i) {
        if (IsDead(i))
            continue;
        Particle& p = m_particles[i];
        if (p.lifetime > 0.0f) {
            // Converging on the centre.
            p.lifetime -= t * p.implodeDistance * 1.5f;
            if (p.lifetime <= 0.0f) {
                p.velocity = g_vZero;
                p.position = g_vZero;
                p.startColour = p.colour;  // the colour reached is what fades
            } else {
                p.position += p.velocity * t * 1.5f;
                p.age += t * 16.0f / m_radius;
                const float r = RandomUnit();
                p.size += r * t * 2.0f;
                p.colour.r += p.startColour.r * t;
                p.colour.g += p.startColour.g * t;
                p.colour.b += p.startColour.b * t;
            }
        } else {
            // Arrived: swell up to the size limit and fade.
            if (p.size < sizeLimit) {
                const float r = RandomUnit();
                p.size += t * 20.0f * r;
            }
            const float r2 = RandomUnit();
            p.age += (0.5f * r2 + 1.0f) * t;
            p.colour = p.startColour * (1.0f - p.age);
        }
        if (IsDead(i))
            ++m_finishedCount;
    }
}

// ---------------------------------------------------------------- firework

CFireworkParticles::CFireworkParticles(WORD count, D3DXVECTOR3 at)
    : CParticleSystem(count, count, 8.0f, 0.0f, at), m_children(nullptr), m_finishedChildCount(0),
      m_childCount(0)
{
    Reset();
    // There is one burst per even rocket, plus one. Rocket i uses child i/2. For example, count 5
    // gives 3 children for rockets 0, 2 and 4, and count 4 gives 3 children of which only two are
    // used.
    const int childCount = count / 2 + 1;
    m_children = new CParticleSystem*[childCount];
    for (int j = 0; j < childCount; ++j)
        m_children[j] = new CBurstParticles(static_cast<WORD>(count / 2), m_radius * 10.0f, 300.0f, g_vZero, &kWhite);
    m_childCount = childCount;
    m_finishedChildCount = 0;
}

CFireworkParticles::~CFireworkParticles()
{
    for (int j = 0; j < m_childCount; ++j)
        delete m_children[j];
    delete[] m_children;
}

void CFireworkParticles::Reset()
{
    // Children are not reset here. Each child is reset when its rocket dies.
    CParticleSystem::Reset();
    m_finishedChildCount = 0;
}

D3DXCOLOR CFireworkParticles::GetStartColour()
{
    return RandomColour();
}

float CFireworkParticles::GetStartSize()
{
    return m_radius;
}

D3DXVECTOR3 CFireworkParticles::GetStartVelocity()
{
    const float s1 = RandomSigned();
    const float r2 = RandomUnit();
    const float s3 = RandomSigned();
    // The y component comes from RandomUnit, so no rocket starts moving downward.
    return D3DXVECTOR3(s3, r2, s1) * m_radius * 75.0f;
}

void CFireworkParticles::Update(float t)
{
    m_lastElapsed = t;
    const D3DXVECTOR3 lift(0.0f, 0.0003f * t, 0.0f);
    // Drag is clamped at zero for steps longer than about 0.975, so velocity never reverses.
    float drag = 0.95f - t * t;
    if (drag < 0.0f)
        drag = 0.0f;
    for (WORD i = 0; i < m_activeCount; ++i) {
        CParticleSystem* child = GetChild(i / 2);
        const bool even = (i % 2) == 0;
        Particle& p = m_particles[i];
        if (!IsDead(i)) {
            p.velocity *= drag;
            p.position += p.velocity * t + lift;
            const float r = RandomUnit();
            p.age += 2.0f * t * r;
            const float r2 = RandomUnit();
            p.size -= t * r2;
            if (p.size <= 0.1f)
                p.size = 0.1f;
            if (!IsDead(i))
                continue;
            // Every rocket counts once, when it dies; even ones start their burst.
            ++m_finishedCount;
            if (even && child) {
                child->colour = p.colour;
                // The child is placed at the rocket's world point, without the local transform,
                // and takes the firework's transform and texture. Its colour is set before Reset
                // so its sparks take the rocket's colour.
                child->position = position + p.position;
                child->localTransform = localTransform;
                child->textureId = textureId;
                child->Reset();
                if (child->IsFinished())  // a burst without sparks is over at once
                    ++m_finishedChildCount;
            }
        } else if (even && child && !child->IsFinished()) {
            child->Update(t);
            if (child->IsFinished())
                ++m_finishedChildCount;
        }
    }
}

bool CFireworkParticles::IsFinished() const
{
    // For example, 5 active rockets give 3 started children (rockets 0, 2 and 4). The firework
    // ends only once every rocket is dead and every burst they started has finished.
    const int startedChildren = (m_activeCount + 1) / 2;  // one per even rocket
    return m_finishedCount >= m_activeCount && m_finishedChildCount >= startedChildren;
}

void CFireworkParticles::Render(CCamera* camera)
{
    camera->BeginLitBillboards(kWhite);
    SetBlendStates();
    SetStageTexture();
    for (WORD i = 0; i < m_activeCount; ++i) {
        const Particle& p = m_particles[i];
        if (!IsDead(i)) {
            // Live rockets are placed at position plus particle position, without localTransform.
            camera->DrawBillboardBatched(position + p.position, 10.0f * p.size, p.colour);
        } else if (i % 2 == 0) {
            // A dead even rocket is replaced by its burst, drawn inside the same Begin/End pair.
            if (CParticleSystem* child = GetChild(i / 2))
                child->RenderUntextured(camera);
        }
    }
    camera->EndBillboards();
}

// ---------------------------------------------------------------- sparkle

CSparkleParticles::CSparkleParticles(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 at)
    : CParticleSystem(capacity, active, radius, radiusRange, at), m_duration(kDefaultDuration)
{
    Reset();
}

D3DXCOLOR CSparkleParticles::GetStartColour()
{
    return RandomColour();
}

D3DXVECTOR3 CSparkleParticles::GetStartPosition()
{
    const float a = kTwoPi * RandomUnit();
    // The ring radius is between m_radius and m_radius plus m_radiusRange. Height comes from a
    // second, independent angle and is flattened to 0.75.
    const float r = RandomUnit() * m_radiusRange + m_radius;
    const float b = kTwoPi * RandomUnit();
    return D3DXVECTOR3(r * std::cos(a), 0.75f * r * std::sin(b), r * std::sin(a));
}

float CSparkleParticles::GetStartSize()
{
    return RandomUnit();
}

D3DXVECTOR3 CSparkleParticles::GetStartVelocity()
{
    return g_vZero;
}

void CSparkleParticles::Update(float t)
{
    m_lastElapsed = t;
    for (WORD i = 0; i < m_activeCount; ++i) {
        if (IsDead(i))
            continue;
        Particle& p = m_particles[i];
        const float s = RandomSigned();
        p.size += s * 60.0f * t;
        // A particle lives for m_duration in total. For example, with duration 2 and steps of 0.5,
        // age reaches exactly 1.0 after four steps, which is not yet dead, and dies on the fifth.
        p.age += t / m_duration;
        // After the random jitter, size is kept between 0.05 and 3.
        if (p.size > 3.0f)
            p.size = 3.0f;
        else if (p.size <= 0.0f)
            p.size = 0.05f;
        if (IsDead(i))
            ++m_finishedCount;
    }
}
