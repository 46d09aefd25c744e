// Characters: lifecycle, models and animation, effect slots, transform and
// turning, drawing.
#include "actors/Character.h"

#include <cmath>

#include "core/Constants.h"
#include "core/Random.h"
#include "core/VectorMath.h"
#include "models/ParticleSystem.h"
#include "models/SkinnedXModel.h"
#include "world/Item.h"

namespace {

// At rate 1 and dt 0.05 one step turns 4π x 0.05 ≈ 0.63 rad, about 36 degrees.
constexpr float kTurnRate = 4.0f * kPi;  // 720 degrees per second at rate 1

float ToRadians(float degrees) { return degrees * kPi / 180.0f; }
float ToDegrees(float radians) { return radians * 180.0f / kPi; }

}  // namespace

// ---- lifecycle ----

CCharacter::CCharacter(CLevel* level, WORD modelCount, float x, float y, float z)
    : m_effects{}, m_effectOn{}, m_pLevel(level), m_models(nullptr), m_modelCount(modelCount), m_currentModel(-1),
      m_animTime(0.0f), m_dt(0.0f), m_animSpeed(1.0f), m_jumpTime(0.0f), m_speed(0.0f), m_speedFactor(1.0f),
      m_jumpDuration(0.0f), m_position(x, y, z), m_jumpStart(g_vZero), m_lastMove(g_vZero), m_jumpVelocity(g_vZero),
      m_viewFocus(g_vZero), m_viewDistance(0.0f), m_yaw(0.0f), m_targetYaw(0.0f), m_volume(),
      m_camera(CCamera::kFree), m_cameraPitch(0.0f), m_active(0), m_contacts{}, m_prevGroundFlags(0),
      m_groundFlags(0), m_tint{}, m_state(0), m_alive(kAliveValue), m_jumpState(kJumpNone), m_jumpGravity(1.0f),
      m_pGroundEntity(nullptr), m_modelChanged(0), m_tintOn(0), m_wallProbe(1), m_onSlide(0),
      m_pShotTemplate(nullptr)
{
    // The camera is constructed free, then switched to look-at before it is aimed at the position.
    m_camera.mode = CCamera::kLookAt;
    // Value-initialised, so every slot starts null until SetModels fills it.
    m_models = new CSkinnedXModel*[modelCount]();
    D3DXMatrixIdentity(&m_world);
    D3DXMatrixIdentity(&m_translation);
    D3DXMatrixIdentity(&m_rotation);
    D3DXMatrixRotationX(&m_pitchMatrix, m_cameraPitch);
    D3DXMatrixIdentity(&m_cameraYawMatrix);
    m_camera.SetTarget(m_position);
    m_camera.SetPosition(m_position);
    // No model is set yet, so Reset's model selection leaves m_currentModel at -1.
    Reset();
}

CCharacter::~CCharacter()
{
    DeleteShots();
    // The model objects are only unlinked, never deleted here; only the pointer array below is
    // freed.
    for (int i = 0; i < m_modelCount; ++i)
        m_models[i] = nullptr;
    for (int i = 0; i < kEffectSlotCount; ++i) {
        // Effect systems and the shot template are deleted with the character.
        delete m_effects[i];
        m_effects[i] = nullptr;
        m_effectOn[i] = 0;
    }
    delete m_pShotTemplate;
    m_pShotTemplate = nullptr;
    delete[] m_models;
    m_models = nullptr;
    m_pLevel = nullptr;
    m_modelCount = 0;
    m_camera.ReleaseBillboardBuffer();
}

void CCharacter::DeleteShots()
{
    // Shots are deleted here, so m_shots must hold only pointers this character may free.
    for (CItem* shot : m_shots)
        delete shot;
    m_shots.clear();
}

void CCharacter::Reset()
{
    m_groundFlags = 0;
    m_tintOn = 0;
    m_onSlide = 0;
    m_dt = 0.0f;
    m_animTime = 0.0f;
    m_yaw = 0.0f;
    m_targetYaw = 0.0f;
    m_jumpDuration = 0.0f;
    m_jumpTime = 0.0f;
    m_speed = 0.0f;
    m_jumpVelocity = g_vZero;
    m_jumpState = kJumpNone;
    // Going back to state 0 flags a model change, so the next Update restarts the animation time.
    if (m_state != 0) {
        m_state = 0;
        m_modelChanged = 1;
    }
    SelectModelForState();
    m_pGroundEntity = nullptr;
    m_alive = kAliveValue;
    D3DXMatrixIdentity(&m_world);
    D3DXMatrixIdentity(&m_translation);
    D3DXMatrixIdentity(&m_rotation);
    // Every contact word is cleared, whatever the array's length.
    for (DWORD& word : m_contacts)
        word = 0;
    ResetEffects();
    m_volume.fallOffset = 0.0f;
    m_volume.fallTime = 0.0f;
    m_animSpeed = 1.0f;
    m_speedFactor = 1.0f;
}

// ---- models and animation ----

void CCharacter::SetModels(CSkinnedXModel** models)
{
    if (!models)
        return;
    // Copies m_modelCount pointers, so the caller's array must have at least that many entries.
    for (int i = 0; i < m_modelCount; ++i)
        m_models[i] = models[i];
    if (m_modelCount > 0 && m_models[0]) {
        // The collision volume is taken from model 0's box and moved to the current position;
        // other models' boxes are ignored.
        if (const CBoundingBox* box = m_models[0]->GetBox()) {
            m_volume = *box;
            m_volume.MoveTo(m_position);
        }
    }
}

void CCharacter::SwapModels(WORD i, WORD j)
{
    // An index out of range leaves the models unchanged.
    if (i >= m_modelCount || j >= m_modelCount)
        return;
    CSkinnedXModel* kept = m_models[i];
    m_models[i] = m_models[j];
    m_models[j] = kept;
    m_modelChanged = 1;
}

void CCharacter::SelectModelForState()
{
    m_currentModel = -1;
    int first = 0;
    // m_state indexes the animations of all models in order, skipping null models. With 3
    // animations in model 0 and 4 in model 1, state 5 plays model 1's animation 2; a state past
    // the total leaves no current model.
    for (int i = 0; i < m_modelCount; ++i) {
        CSkinnedXModel* model = m_models[i];
        if (!model)
            continue;
        const int count = model->m_animationCount;
        if (first <= m_state && m_state < first + count) {
            model->SetAnimation(static_cast<WORD>(m_state - first));
            m_currentModel = i;
            return;
        }
        first += count;
    }
}

void CCharacter::Update(float dt)
{
    m_dt = dt;
    SelectModelForState();
    if (m_currentModel >= 0) {
        // On a model change the time restarts at 0 this frame instead of advancing.
        if (m_modelChanged) {
            m_animTime = 0.0f;
            m_modelChanged = 0;
        } else {
            // Advances by the model's ticks per second, scaled by dt and m_animSpeed.
            m_animTime += m_models[m_currentModel]->m_ticksPerSecond * dt * m_animSpeed;
        }
    }
    for (int slot = 0; slot < kEffectSlotCount; ++slot) {
        if (!m_effectOn[slot])
            continue;
        CParticleSystem* effect = m_effects[slot];
        // A missing or finished effect turns its slot off: the appear effect ending makes the
        // character active, and the explode effect ending makes it inactive.
        if (!effect || effect->IsFinished()) {
            m_effectOn[slot] = 0;
            if (slot == kAppearSlot)
                m_active = 1;
            else if (slot == kExplodeSlot)
                m_active = 0;
            continue;
        }
        effect->Update(dt);
        // While the appear or explode effect runs, the character stays inactive.
        if (slot == kAppearSlot || slot == kExplodeSlot)
            m_active = 0;
    }
    // A running appear effect keeps the character inactive whatever the other slots set.
    if (m_effectOn[kAppearSlot])
        m_active = 0;
}

// ---- effects ----

void CCharacter::EnableEffect(int slot)
{
    // Out of range, already on or empty slots are ignored, so a running effect is never restarted.
    if (slot < 0 || slot >= kEffectSlotCount || m_effectOn[slot] || !m_effects[slot])
        return;
    m_effectOn[slot] = 1;
    m_effects[slot]->Reset();
}

void CCharacter::EnableEffectWithMatrix(int slot, const D3DXMATRIX& m)
{
    EnableEffect(slot);
    // The matrix is set even when the effect was already on and EnableEffect returned early.
    if (slot >= 0 && slot < kEffectSlotCount && m_effects[slot])
        m_effects[slot]->localTransform = m;
}

void CCharacter::DisableEffect(int slot)
{
    if (slot >= 0 && slot < kEffectSlotCount)
        m_effectOn[slot] = 0;
}

void CCharacter::ResetEffects()
{
    for (int slot = 0; slot < kEffectSlotCount; ++slot) {
        m_effectOn[slot] = 0;
        if (m_effects[slot])
            m_effects[slot]->Reset();
    }
}

void CCharacter::StartAppearEffect()
{
    // Starting the appear effect resets the explode effect and stops it; the character stays
    // inactive until Update sees the appear effect end.
    if (!m_effectOn[kAppearSlot]) {
        if (m_effects[kExplodeSlot])
            m_effects[kExplodeSlot]->Reset();
        EnableEffect(kAppearSlot);
    }
    DisableEffect(kExplodeSlot);
    m_active = 0;
}

void CCharacter::StartExplodeEffect()
{
    // Mirror of StartAppearEffect: the appear effect is reset and stopped, and the character goes
    // inactive.
    if (!m_effectOn[kExplodeSlot]) {
        if (m_effects[kAppearSlot])
            m_effects[kAppearSlot]->Reset();
        EnableEffect(kExplodeSlot);
    }
    DisableEffect(kAppearSlot);
    m_active = 0;
}

void CCharacter::AdvanceDyingTimer(float dt, float restartDuration)
{
    // While m_alive is above 0, an expired timer restarts with restartDuration; it advances on
    // every call either way.
    if (m_alive > 0 && m_dyingTimer.remaining <= 0.0f)
        m_dyingTimer.Start(restartDuration);
    m_dyingTimer.Advance(dt);
}

// ---- transform ----

void CCharacter::SetPosition(float x, float y, float z)
{
    m_position = D3DXVECTOR3(x, y, z);
    // The translation is rebuilt from the new position, then the world matrix is rebuilt and the
    // volume moved.
    D3DXMatrixTranslation(&m_translation, x, y, z);
    UpdateWorldMatrix();
}

void CCharacter::Translate(float dx, float dy, float dz)
{
    m_position += D3DXVECTOR3(dx, dy, dz);
    D3DXMatrixTranslation(&m_translation, m_position.x, m_position.y, m_position.z);
    UpdateWorldMatrix();
}

void CCharacter::SetYaw(float degrees, bool immediate)
{
    m_targetYaw = ToRadians(degrees);
    if (immediate)
        m_yaw = m_targetYaw;
    // The rotation uses the current yaw, so without `immediate` the drawn heading only changes in
    // TurnTowardsYaw.
    D3DXMatrixRotationY(&m_rotation, m_yaw);
    UpdateWorldMatrix();
}

void CCharacter::TurnTowardsYaw(float dt, float rate)
{
    if (m_yaw != m_targetYaw) {
        const float step = kTurnRate * rate * dt;
        // d is twice BisectTurn's result in radians; its sign picks the turn side and its size
        // decides whether this step finishes the turn.
        float d = ToRadians(2.0f * BisectTurn(ToDegrees(m_yaw), ToDegrees(m_targetYaw)));
        // When one step covers the rest of the turn, the yaw snaps to the target, so it never
        // overshoots.
        if (step >= std::fabs(d)) {
            m_yaw = m_targetYaw;
        } else {
            // Exactly opposite: either side will do.
            if ((d == kPi || d == -kPi) && RandomNext() * 2 / kRandomMax == 1)
                d = -d;
            // The yaw is not wrapped, so repeated turns can take it beyond ±2π.
            m_yaw += d < 0.0f ? -step : step;
        }
    }
    D3DXMatrixRotationY(&m_rotation, m_yaw);
    UpdateWorldMatrix();
}

void CCharacter::UpdateWorldMatrix()
{
    // In D3DX order, rotation times translation rotates the model first and then places it at the
    // position.
    D3DXMatrixMultiply(&m_world, &m_rotation, &m_translation);
    m_volume.MoveTo(m_position);
}

D3DXVECTOR3 CCharacter::GetHeadingVector() const
{
    // Uses the target yaw, not the current one: yaw 0 points to +Z and 90 degrees to +X.
    return D3DXVECTOR3(std::sin(m_targetYaw), 0.0f, std::cos(m_targetYaw));
}

// ---- drawing ----

void CCharacter::Render(CCamera* camera, DWORD pass)
{
    RenderModel(pass);
    RenderEffects(camera);
}

void CCharacter::RenderModel(DWORD pass)
{
    SelectModelForState();
    if (m_currentModel < 0)
        return;
    CSkinnedXModel* model = m_models[m_currentModel];
    // The animation is applied even when the character is inactive; only the drawing below is
    // skipped.
    model->Animate(m_animTime);
    if (!m_active)
        return;
    if (m_tintOn) {
        // The override colour is set or cleared on every draw, so an earlier tint does not stay on
        // the model.
        model->m_overrideColour = D3DCOLORVALUE{m_tint[0], m_tint[1], m_tint[2], m_tint[3]};
        model->m_overrideColourOn = true;
    } else {
        model->m_overrideColourOn = false;
    }
    model->Render(&m_world, pass != 0);
}

void CCharacter::RenderEffects(CCamera* camera)
{
    for (int slot = 0; slot < kEffectSlotCount; ++slot) {
        CParticleSystem* effect = m_effects[slot];
        if (!m_effectOn[slot] || !effect)
            continue;
        // Slot 2 is drawn only while the character is active.
        if (slot == 2 && !m_active)
            continue;
        // The effect is moved to the character before each draw, so it follows the character.
        effect->position = m_position;
        effect->Render(camera);
    }
    // Shots are drawn after the effects, whether the character is active or not.
    for (CItem* shot : m_shots)
        shot->Render(camera, true);
}
