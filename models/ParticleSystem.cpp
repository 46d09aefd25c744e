/*
 * Base for the particle effects. It owns an array of capacity particles, and only the first
 * m_activeCount of them are simulated and drawn. Reset emits each active particle through the
 * virtual start hooks, which feed InitParticle. A subclass Update advances the particles and
 * counts each death once into m_finishedCount, which IsFinished compares with the active count.
 * Render draws live particles as additive billboards, using the global device and texture manager.
 */
#include "models/ParticleSystem.h"

#include <cmath>
#include <new>

#include "core/Constants.h"
#include "core/Random.h"
#include "media/TextureManager.h"
#include "models/Camera.h"

namespace {

constexpr float kDefaultLifetime = 50.0f;
// RandomSigned maps a draw x to (x − 16383.5)/16383.5. For example, 0 gives −1 and 32767 gives +1.
constexpr float kSignedMid = 16383.5f;  // half of the generator's range

}  // namespace

CParticleSystem::CParticleSystem(WORD capacity, WORD active, float radius, float radiusRange, D3DXVECTOR3 at)
    : position(at), offset(g_vZero), textureId(0), colour(1.0f, 1.0f, 1.0f, 1.0f),
      m_particles(new (std::nothrow) Particle[capacity]), m_activeCount(active > capacity ? capacity : active),
      m_previousActiveCount(m_activeCount), m_capacity(capacity), m_finishedCount(0), m_lastElapsed(0.0f),
      m_radius(radius), m_radiusRange(radiusRange)
{
    D3DXMatrixIdentity(&localTransform);
    if (!m_particles) {
        // Without its array the effect has no particles and is finished at once.
        m_capacity = 0;
        m_activeCount = 0;
        m_previousActiveCount = 0;
    }
}

CParticleSystem::~CParticleSystem()
{
    delete[] m_particles;
}

float CParticleSystem::RandomUnit()
{
    return static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax);
}

float CParticleSystem::RandomSigned()
{
    return (static_cast<float>(RandomNext()) - kSignedMid) / kSignedMid;
}

D3DXCOLOR CParticleSystem::RandomColour()
{
    const float r1 = RandomUnit();
    const float r2 = RandomUnit();
    const float r3 = RandomUnit();
    return D3DXCOLOR(r3, r2, r1, 1.0f);
}

bool CParticleSystem::IsDead(WORD index) const
{
    const Particle& p = m_particles[index];
    // This is the base test. Subclasses that keep size above zero die by age alone.
    return p.age > 1.0f || p.size < 0.0f;
}

void CParticleSystem::InitParticle(WORD index, float lifetime, D3DXVECTOR3 at, D3DXVECTOR3 velocity,
                                   D3DXCOLOR startColour, float size)
{
    Particle& p = m_particles[index];
    p.startPosition = at;
    p.position = at;
    p.startVelocity = velocity;
    p.velocity = velocity;
    p.startColour = startColour;
    p.colour = startColour;
    const float s = RandomSigned();
    // The lifetime is spread by ±50%. For example, 50 becomes something between 25 and 75.
    p.lifetime = lifetime + lifetime / 2.0f * s;
    p.age = 0.0f;
    p.size = size;
}

void CParticleSystem::EmitParticle(WORD index, std::optional<float> lifetime)
{
    // This order fixes which random draws go to size, colour, velocity, position and lifetime.
    // Reordering the calls changes every effect's sequence.
    const float size = GetStartSize();
    const D3DXCOLOR startColour = GetStartColour();
    const D3DXVECTOR3 velocity = GetStartVelocity();
    const D3DXVECTOR3 at = GetStartPosition();
    const float life = lifetime ? *lifetime : GetLifetime();
    InitParticle(index, life, at, velocity, startColour, size);
}

void CParticleSystem::Reset()
{
    m_finishedCount = 0;
    m_lastElapsed = 0.0f;
    // Only the active particles are re-emitted. Particles beyond the active count keep their old
    // state.
    for (WORD i = 0; i < m_activeCount; ++i)
        EmitParticle(i);
}

D3DXVECTOR3 CParticleSystem::WorldPoint(const Particle& p, bool withOffset) const
{
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &p.position, &localTransform);
    // The local transform applies to the particle's offset from the system's position, and is
    // applied before the position is added.
    return withOffset ? local + (position + offset) : local + position;
}

void CParticleSystem::SetStageTexture() const
{
    // Without a texture manager, stage 0 is left untextured.
    IDirect3DTexture8* texture = g_pTextureManager ? g_pTextureManager->GetTexture(textureId) : nullptr;
    g_pd3dDevice->SetTexture(0, texture);
}

void CParticleSystem::Render(CCamera* camera)
{
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    SetBlendStates();
    SetStageTexture();
    for (WORD i = 0; i < m_activeCount; ++i) {
        if (IsDead(i))
            continue;
        const Particle& p = m_particles[i];
        camera->DrawBillboardBatched(WorldPoint(p, true), 10.0f * p.size, p.colour);
    }
    camera->EndBillboards();
}

void CParticleSystem::RenderUntextured(CCamera* camera)
{
    // This sets no render states and does not begin billboards, so the caller must have begun
    // them, as the firework's Render does. It ignores offset and draws without batching.
    for (WORD i = 0; i < m_activeCount; ++i) {
        if (IsDead(i))
            continue;
        const Particle& p = m_particles[i];
        camera->DrawBillboard(WorldPoint(p, false), 10.0f * p.size, p.colour);
    }
}

void CParticleSystem::SetBlendStates()
{
    // The ONE/ONE blend adds particles to the frame, so overlaps brighten.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

D3DXCOLOR CParticleSystem::GetStartColour()
{
    return colour;
}

D3DXVECTOR3 CParticleSystem::GetStartPosition()
{
    const float a = kTwoPi * RandomUnit();
    const float d = RandomUnit() * m_radiusRange + m_radius;
    return D3DXVECTOR3(d * std::cos(a), 0.0f, d * std::sin(a));
}

float CParticleSystem::GetLifetime()
{
    return kDefaultLifetime;
}

bool CParticleSystem::IsFinished() const
{
    return m_finishedCount >= m_activeCount;
}

void CParticleSystem::SetActiveCount(WORD count)
{
    // No particles are emitted here. Newly active slots keep whatever state they last had until
    // the next Reset.
    m_previousActiveCount = m_activeCount;
    m_activeCount = count > m_capacity ? m_capacity : count;
    m_finishedCount = 0;
}

void CParticleSystem::SetRadius(float radius, float radiusRange)
{
    // Negative values clamp to 0. The new radius affects only particles emitted afterwards.
    m_radius = radius > 0.0f ? radius : 0.0f;
    m_radiusRange = radiusRange > 0.0f ? radiusRange : 0.0f;
}

void CParticleSystem::Move(const D3DXVECTOR3& delta)
{
    position += delta;
}

void CParticleSystem::SetTexture(const char* name)
{
    textureId = 0;
    if (!name || !g_pTextureManager)
        return;
    textureId = g_pTextureManager->Find(name);
    // Unlike TextureIdFor in the mesh loader, this adds the texture without an archive name.
    if (textureId == 0)
        textureId = g_pTextureManager->AddTexture(name, nullptr);
}
