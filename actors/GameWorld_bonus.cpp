// Items the world places during play: bonuses dropped by monsters and the
// level's exit.
#include "actors/GameWorld.h"

#include "core/Constants.h"
#include "media/MediaGlobals.h"
#include "world/Item.h"
#include "world/Level.h"

// Without a level it returns null before anything is allocated. Otherwise it calls TakeItemsNear
// at the position with the exit and teleporter codes, then builds the item, gives it its look and
// hands it to the level with AddItem.
CItem* CGameWorld::SpawnBonus(const D3DXVECTOR3& position, DWORD type)
{
    if (!m_pLevel)
        return nullptr;
    m_pLevel->TakeItemsNear(position, kItemExit, kItemTeleporter);
    CItem* item = new CItem(kItemNone, 1);
    // The item is created as kItemNone; this call gives it its position and the requested type
    // code.
    item->SetType(position, type);
    item->SetEffectParam(static_cast<int>(g_texParticle), static_cast<int>(g_texStar));
    GiveItemVisual(*item);
    m_pLevel->AddItem(item);
    return item;
}

CItem* CGameWorld::SpawnRandomBonus(const D3DXVECTOR3& position, const DWORD* table)
{
    if (!table || !m_pLevel)
        return nullptr;
    // A null table or a missing level gives null before PickRandomNotLast is called.
    return SpawnBonus(position, PickRandomNotLast(table));
}

// Places an exit item on waypoint 0. It needs a level with at least one waypoint and a waypoint
// array, otherwise it returns null.
CItem* CGameWorld::SpawnStartItem()
{
    if (!m_pLevel || m_pLevel->m_waypointCount < 1 || !m_pLevel->m_pWaypoints)
        return nullptr;
    const D3DXVECTOR3 p = m_pLevel->m_pWaypoints[0].position;
    // Called with 0, 0, where SpawnBonus passes the exit and teleporter codes.
    m_pLevel->TakeItemsNear(p, 0, 0);
    CItem* item = new CItem(kItemNone, 1);
    item->SetType(kItemExit, p, g_vZero, 0.0f, 1);
    item->SetEffectParam(static_cast<int>(g_texParticle), static_cast<int>(g_texParticle));
    GiveItemVisual(*item);
    // The one-shot flag is set after GiveItemVisual and before the level receives the item.
    item->SetOneShotEffect(true);
    m_pLevel->AddItem(item);
    return item;
}
