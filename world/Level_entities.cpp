// The level's per-frame update of its brush entities and of the shots in flight.
#include "world/Level.h"

#include "world/Item.h"

void CLevel::UpdateEntities(const float& dt)
{
    const float step = dt;
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (entity)
            entity->Update(step);
    }
    UpdateProjectiles(step);
}

void CLevel::UpdateProjectiles(const float&) {}
