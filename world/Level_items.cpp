// The level's item list: counting, taking, and the pellets that line the
// corridors between linked waypoints.
#include "world/Level.h"

#include <cmath>
#include <cstdint>

#include "world/Item.h"

namespace {

const D3DXVECTOR3 kPelletBox(16.0f, 64.0f, 16.0f);  // one pellet per cell
const D3DXVECTOR3 kTakeBox(16.0f, 24.0f, 16.0f);
constexpr float kProbeRadius = 12.0f;
constexpr int kSpikeBallKind = 5;
// Candidates on one link at most: far more than any maze holds, small
// enough that a broken table cannot make millions of items.
constexpr int kMaxPelletsPerLink = 4096;

bool Within(const D3DXVECTOR3& p, const D3DXVECTOR3& centre, const D3DXVECTOR3& half)
{
    const D3DXVECTOR3 lo = centre - half;
    const D3DXVECTOR3 hi = centre + half;
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

// (trunc(v) / cell) * spacing, the division in integers truncating toward
// zero; a value outside the int range stays as it is.
float SnapToGrid(float v, int cell, float spacing)
{
    if (!(std::fabs(v) < 2147483648.0f))
        return v;
    const std::int32_t whole = static_cast<std::int32_t>(v);
    return static_cast<float>(whole / cell) * spacing;
}

}  // namespace

void CLevel::AddItem(CItem* item)
{
    if (item)
        m_items.push_back(item);
}

CItem* CLevel::CreateItem(const D3DXVECTOR3& position, DWORD type)
{
    CItem* item = new CItem(kItemNone, 1);
    item->SetType(position, type);
    AddItem(item);
    return item;
}

void CLevel::CountItems(BYTE bonusLevel)
{
    m_pelletsLeft = 0;
    m_bonusCount = 0;
    for (const CItem* item : m_items) {
        if (item->GetType() == kItemPellet && !item->IsTaken())
            ++m_pelletsLeft;
        if (item->HasFlags(kItemBonusFlag))
            ++m_bonusCount;
    }
    if (bonusLevel)
        m_pelletsLeft = m_bonusCount;
}

void CLevel::TakeAllItems()
{
    for (CItem* item : m_items)
        item->SetTaken(true);
    m_pelletsLeft = 0;
}

void CLevel::TakeAllPellets()
{
    for (CItem* item : m_items) {
        if (item->GetType() == kItemPellet)
            item->SetTaken(true);
    }
    m_pelletsLeft = 0;
}

void CLevel::PlacePellets(BYTE bonusLevel, const DWORD* types, int typeCount)
{
    m_pPelletTypes = types;
    m_pelletTypeCount = typeCount;
    m_nextPelletType = 0;
    if (m_pelletsLeft >= 1)
        return;  // still lying from an earlier start of this level
    m_pelletsLeft = 0;
    const int n = m_waypointCount;
    if (HasPathTable()) {
        const size_t N = static_cast<size_t>(n);
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j) {
                if (m_pPathTable[static_cast<size_t>(j) * N + static_cast<size_t>(i)].hops == 1)
                    PlacePelletsAlong(i, j, 64.0f);
            }
        }
    }
    CountItems(bonusLevel);
}

void CLevel::PlacePelletsAlong(int i, int j, float spacing)
{
    if (i < 0 || j < 0 || i >= m_waypointCount || j >= m_waypointCount || !m_pWaypoints ||
        !(spacing >= 1.0f && spacing <= 65536.0f) || !m_pPelletTypes || m_pelletTypeCount < 1)
        return;
    const int cell = static_cast<int>(spacing);
    if (m_nextPelletType < 0 || m_nextPelletType >= m_pelletTypeCount)
        m_nextPelletType = 0;
    const D3DXVECTOR3 a = m_pWaypoints[i].position;
    const D3DXVECTOR3& b = m_pWaypoints[j].position;
    const D3DXVECTOR3 along(b.x - a.x, 0.0f, b.z - a.z);
    const float length = std::sqrt(along.x * along.x + along.z * along.z);
    const float cells = length / spacing + 1.0f;
    if (!(cells >= 1.0f))
        return;
    int count = cells < static_cast<float>(kMaxPelletsPerLink) ? static_cast<int>(cells) : kMaxPelletsPerLink;
    // Two waypoints over one another have no direction: their one cell only.
    D3DXVECTOR3 unit(0.0f, 0.0f, 0.0f);
    if (length > 0.0f)
        unit = along / length;
    else
        count = 1;

    for (int k = 0; k < count; ++k) {
        D3DXVECTOR3 p = a + unit * spacing * static_cast<float>(k);
        p.y = a.y;
        p.x = SnapToGrid(p.x, cell, spacing);
        p.z = SnapToGrid(p.z, cell, spacing);
        ProbeFloor(p, spacing, spacing, kProbeRadius, kMaskNavigation);

        const D3DXVECTOR3 lo = p - kPelletBox;
        const D3DXVECTOR3 hi = p + kPelletBox;
        for (int e = 0; e < m_entityCount; ++e) {
            const CBrushEntity* entity = m_ppEntities[e];
            if (entity && entity->m_box.Overlaps(lo, hi))
                p.y += entity->GetPelletHeight();
        }

        const StartRecord& start = m_playerStarts[0];
        if (m_playerStartCount > 0 && p.x == start.position.x && p.z == start.position.z)
            continue;
        if (!CanPlacePellet(p))
            continue;
        const DWORD type = m_pPelletTypes[m_nextPelletType];
        ++m_nextPelletType;
        CreateItem(p, type);
        m_nextPelletType %= m_pelletTypeCount;
    }
}

bool CLevel::CanPlacePellet(const D3DXVECTOR3& p) const
{
    for (const CItem* item : m_items) {
        if (Within(item->GetPosition(), p, kPelletBox))
            return false;
    }
    if (IsInsideBlockingEntity(p))
        return false;
    const int starts = m_monsterStartCount < kMonsterStartCapacity ? m_monsterStartCount : kMonsterStartCapacity;
    for (int s = 0; s < starts; ++s) {
        if (m_monsterStarts[s].kind == kSpikeBallKind && Within(m_monsterStarts[s].position, p, kPelletBox))
            return false;
    }
    return true;
}

void CLevel::TakeItemsNear(const D3DXVECTOR3& point, DWORD exceptA, DWORD exceptB)
{
    for (CItem* item : m_items) {
        const DWORD type = item->GetType();
        if (type == exceptA || type == exceptB || !Within(item->GetPosition(), point, kTakeBox))
            continue;
        if (type == kItemPellet && !item->IsTaken() && m_pelletsLeft > 0)
            --m_pelletsLeft;
        item->SetTaken(true);
    }
}
