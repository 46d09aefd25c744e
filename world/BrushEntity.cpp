/*
 * Implements the movable part shared by the brush entities and the plain entity's defaults. Every
 * move goes through Translate or RotateAboutPivot, which add the step to the world matrix and pass
 * it to the box, the owned effects and, once the level has handed over its array, the entity's
 * brush range; Reset later inverts that matrix to put the brushes back. Read replaces the ranges
 * only after checking them, then resets.
 */
#include "world/BrushEntity.h"

#include <cmath>
#include <limits>

#include "core/Brush.h"
#include "core/Constants.h"
#include "core/TextIO.h"
#include "media/TextureManager.h"
#include "models/ParticleSystem.h"

CBrushModel::CBrushModel()
    : m_box(g_vZero, g_vZero), m_restBox(g_vZero, g_vZero), m_pLevelBrushes(nullptr), m_firstFace(0),
      m_faceCount(0), m_firstBrush(0), m_brushCount(0), m_state(0), m_textureBase(0), m_landed(0), m_touched(0)
{
    // Init repeats the zeroing above with the rest box and ranges, and starts the countdown at 0.
    Init(g_vZero, g_vZero, 0, 0, 0, 0);
}

CBrushModel::~CBrushModel() { DeleteChildren(); }

void CBrushModel::DeleteChildren()
{
    for (CParticleSystem* child : m_children)
        delete child;
    m_children.clear();
}

void CBrushModel::Init(const D3DXVECTOR3& min, const D3DXVECTOR3& max, int firstFace, int faceCount,
                       int firstBrush, int brushCount)
{
    // The effects dropped here would have no owner left.
    DeleteChildren();
    m_restBox.fallOffset = 0.0f;
    m_restBox.fallTime = 0.0f;
    m_restBox.Set(min, max);
    m_box = m_restBox;
    // IsTimerRunning asks remaining > 0, so a countdown started at 0 counts as stopped.
    m_timer.Start(0.0f);
    D3DXMatrixIdentity(&m_world);
    m_pLevelBrushes = nullptr;
    m_firstFace = firstFace;
    m_faceCount = faceCount;
    m_firstBrush = firstBrush;
    m_brushCount = brushCount;
    m_textureBase = 0;
    m_state = kEntityStateReset;
    m_landed = 0;
    m_touched = 0;
}

bool CBrushModel::BrushRangeFits(int count) const
{
    // Subtracting instead of adding keeps the test from overflowing: with count 10 and first 8, 2
    // brushes fit and 3 do not.
    return m_firstBrush >= 0 && m_brushCount >= 0 && m_firstBrush <= count && m_brushCount <= count - m_firstBrush;
}

bool CBrushModel::SetLevelBrushes(CBrush* brushes, int count)
{
    // A refused range also drops any array handed over before.
    m_pLevelBrushes = BrushRangeFits(count) ? brushes : nullptr;
    return m_pLevelBrushes != nullptr;
}

void CBrushModel::Reset(int textureId, int textureBase)
{
    m_textureBase = textureBase;
    m_timer.Start(0.0f);
    D3DXMATRIX undo;
    // Undoes the movement since the last Reset: after Translate(0, −10, 0) the inverse lifts the
    // brushes by 10. A matrix without an inverse leaves the brushes where they are, yet the world
    // matrix still becomes identity.
    if (D3DXMatrixInverse(&undo, nullptr, &m_world))
        TransformBrushes(undo);
    D3DXMatrixIdentity(&m_world);
    m_restBox.fallOffset = 0.0f;
    m_restBox.fallTime = 0.0f;
    m_box = m_restBox;
    m_box.fallOffset = 0.0f;
    m_box.fallTime = 0.0f;
    m_state = kEntityStateReset;
    m_landed = 0;
    m_touched = 0;
    // Effects restart at the rest box's centre, where the box has just been put back.
    for (CParticleSystem* child : m_children) {
        child->textureId = static_cast<DWORD>(textureId);
        child->position = m_box.centre;
        child->Reset();
    }
}

void CBrushModel::UpdateChildren(const float& dt)
{
    for (CParticleSystem* child : m_children) {
        if (!child->IsFinished())
            child->Update(dt);
    }
}

void CBrushModel::RenderChildren(CCamera* camera)
{
    for (CParticleSystem* child : m_children) {
        if (!child->IsFinished())
            child->Render(camera);
    }
}

bool CBrushModel::IsTimerRunning() const { return m_timer.remaining > 0.0f; }

void CBrushModel::Translate(const D3DXVECTOR3& offset)
{
    const D3DXVECTOR3 step = offset;  // offset may be one of our own fields
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, step.x, step.y, step.z);
    // D3DX uses row vectors, so multiplying on the right applies this step after all earlier
    // movement.
    D3DXMatrixMultiply(&m_world, &m_world, &move);
    m_box.Translate(step);
    for (CParticleSystem* child : m_children)
        child->Move(step);
    if (m_pLevelBrushes) {
        for (int i = 0; i < m_brushCount; ++i)
            m_pLevelBrushes[m_firstBrush + i].Translate(step);
    }
}

void CBrushModel::RotateAboutPivot(const D3DXVECTOR3& pivot, float degrees, const D3DXVECTOR3& axis)
{
    const float radians = degrees * kPi / 180.0f;
    D3DXMATRIX rotation;
    // An exact match with a unit axis uses the dedicated rotation; 90 degrees becomes π/2 radians.
    if (axis == g_vAxisX) {
        D3DXMatrixRotationX(&rotation, radians);
    } else if (axis == g_vAxisY) {
        D3DXMatrixRotationY(&rotation, radians);
    } else if (axis == g_vAxisZ) {
        D3DXMatrixRotationZ(&rotation, radians);
    } else if (D3DXVec3LengthSq(&axis) > 0.0f) {
        D3DXMatrixRotationAxis(&rotation, &axis, radians);
    } else {
        D3DXMatrixIdentity(&rotation);
    }
    D3DXMATRIX toPivot;
    D3DXMATRIX back;
    D3DXMatrixTranslation(&toPivot, -pivot.x, -pivot.y, -pivot.z);
    D3DXMatrixTranslation(&back, pivot.x, pivot.y, pivot.z);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &toPivot, &rotation);
    // Pivot to origin, rotate, back again: the pivot stays fixed, and a point 1 along X from it,
    // turned 90° about Y, ends 1 along −Z from it.
    D3DXMatrixMultiply(&m, &m, &back);
    // The world matrix accumulates; the box, effects and brushes get only this step.
    D3DXMatrixMultiply(&m_world, &m_world, &m);
    ApplyTransform(m);
}

void CBrushModel::ApplyTransform(const D3DXMATRIX& m)
{
    const D3DXMATRIX step = m;  // m may be our own world matrix
    m_box.Transform(step);
    for (CParticleSystem* child : m_children)
        child->localTransform = step;
    TransformBrushes(step);
}

void CBrushModel::TransformBrushes(const D3DXMATRIX& m)
{
    if (!m_pLevelBrushes)
        return;
    for (int i = 0; i < m_brushCount; ++i)
        m_pLevelBrushes[m_firstBrush + i].Transform(m);
}

std::ostream& CBrushModel::Write(std::ostream& os) const
{
    os << m_restBox;
    return os << m_firstFace << ' ' << m_faceCount << ' ' << m_firstBrush << ' ' << m_brushCount << ' ';
}

std::istream& CBrushModel::Read(std::istream& is)
{
    CBoundingBox rest = m_restBox;
    int ranges[4] = {0, 0, 0, 0};
    // Values go to locals first, so a record that fails leaves the entity as it was.
    if (!(is >> rest))
        return is;
    for (int& value : ranges) {
        if (!ReadValue(is, value))
            return is;
    }
    for (int i = 0; i < 4; i += 2) {
        const int start = ranges[i];
        const int count = ranges[i + 1];
        // Written as count > INT_MAX − start so the test itself cannot overflow; start 2147483600
        // with count 100 is refused.
        if (start < 0 || count < 0 || count > std::numeric_limits<int>::max() - start) {
            is.setstate(std::ios::failbit);
            return is;
        }
    }
    m_restBox = rest;
    m_firstFace = ranges[0];
    m_faceCount = ranges[1];
    m_firstBrush = ranges[2];
    m_brushCount = ranges[3];
    // Identity first so that Reset inverts nothing and the new brush range is not moved by the old
    // movement.
    D3DXMatrixIdentity(&m_world);
    Reset(0, 0);
    return is;
}

DWORD CBrushModel::MaterialTextureId() const
{
    if (!m_pLevelBrushes || m_brushCount < 1)
        return 0;
    // Only the first brush of the range decides the material.
    const DWORD material = m_pLevelBrushes[m_firstBrush].GetMaterialFlag();
    if (material == 0)
        return 0;
    // Texture base 100 and material 3 give id 103.
    return static_cast<DWORD>(m_textureBase) + material;
}

void CBrushModel::SetMaterialAlias(const DWORD& textureId)
{
    const DWORD id = MaterialTextureId();
    if (id != 0 && g_pTextureManager)
        g_pTextureManager->SetAliasById(id, textureId);
}

void CBrushModel::ClearMaterialAlias()
{
    const DWORD id = MaterialTextureId();
    if (id != 0 && g_pTextureManager)
        g_pTextureManager->ClearAlias(id);
}

CBrushEntity::CBrushEntity() : m_type(kEntityPlain)
{
    // State 2 replaces the 1 that Init left.
    m_state = kEntityStateBuilt;
}

// Plain-type defaults: no per-frame behaviour, not skippable, no path blocking, no pellet height,
// no sliding kind and no warning texture.
void CBrushEntity::Update(const float&) {}

bool CBrushEntity::IsSkippable() const { return false; }

bool CBrushEntity::BlocksPathLinks() const { return false; }

float CBrushEntity::GetPelletHeight() const { return 0.0f; }

int CBrushEntity::GetSlidingKind() const { return -1; }

DWORD CBrushEntity::GetWarningTextureId() const { return 0; }
