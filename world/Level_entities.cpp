// The level's per-frame update of its brush entities and of the shots in flight.
#include "world/Level.h"

#include "core/Constants.h"
#include "world/EntityTypes.h"
#include "world/Item.h"

namespace {
// TraceMove's result is compared with this value for exact equality, so a result that has this bit
// along with any other bit counts as a hit.
constexpr DWORD kSeeThrough = 0x400;  // "coll_trans": shots fly through
}  // namespace

void CLevel::UpdateEntities(const float& dt)
{
    const float step = dt;
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (!entity)
            continue;
        entity->Update(step);
        // A falling slab is clipped with zero motion against bodies, and it counts as landed when
        // the third result slot comes back nonzero.
        if (entity->m_type == kEntityFallingSlab && entity->m_state == kStateFalling) {
            DWORD hits[4] = {0, 0, 0, 0};
            ClipVerticalMove(g_vZero, entity->m_box, hits, kMaskBody);
            entity->m_landed = hits[2] != 0 ? 1 : 0;
        }
        // A shot handed over by an entity joins the level's list, and UpdateProjectiles deletes
        // it.
        if (CItem* shot = entity->TakeShot())
            m_projectiles.push_back(shot);
    }
    // Projectiles move after every entity, so a shot handed over this frame also moves this frame.
    UpdateProjectiles(step);
}

void CLevel::UpdateProjectiles(const float& dt)
{
    const float elapsed = dt;
    auto it = m_projectiles.begin();
    while (it != m_projectiles.end()) {
        CItem* shot = *it;
        // Effects keep updating after a shot is taken, so that IsEffectFinished can eventually let
        // it be freed.
        shot->UpdateEffects(elapsed);
        if (!shot->IsTaken()) {
            // For example, velocity (10,0,0) and elapsed 0.1 give a step of (1,0,0).
            const D3DXVECTOR3 step = shot->GetVelocity() * elapsed;
            D3DXVECTOR3 end = shot->GetPosition() + step;
            const float radius = shot->GetPickupBox().innerRadius;
            const DWORD hit = TraceMove(shot->GetPosition(), end, radius, radius, 0.0f, kMaskShot);
            // The shot moves to the end of its step whether or not the trace hit anything.
            shot->MoveTo(end);
            if (hit == kSeeThrough) {
                // A see-through result moves the shot one more step, so it covers two steps this
                // frame: from (0,0,0) with step (1,0,0) it ends at (2,0,0).
                shot->MoveTo(end + step);
            } else if (hit != 0) {
                shot->SetTaken(true);
                shot->MoveEffect(end.x, end.y, end.z);
            }
        } else if (shot->IsEffectFinished()) {
            // Only taken shots whose effect has finished are freed, and erase returns the next
            // element, so the continue skips the increment.
            delete shot;
            it = m_projectiles.erase(it);
            continue;
        }
        ++it;
    }
}
