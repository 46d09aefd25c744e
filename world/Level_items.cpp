// The level's item list: counting, taking, and the pellets that line the
// corridors between linked waypoints.
#include "world/Level.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "world/Item.h"

namespace {

const D3DXVECTOR3 kPelletBox(16.0f, 64.0f, 16.0f);  // one pellet per cell
const D3DXVECTOR3 kTakeBox(16.0f, 24.0f, 16.0f);
constexpr float kProbeRadius = 12.0f;
constexpr int kSpikeBallKind = 5;
// Candidates on one link at most: far more than any maze holds, small
// enough that a broken table cannot make millions of items.
constexpr int kMaxPelletsPerLink = 4096;

// Inclusive box test with half as half-extents: with centre (0, 0, 0) and half (16, 64, 16), p
// (16, 0, 0) is inside and (16.5, 0, 0) is not.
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
    // Written as a negated less-than so that NaN fails too, and so that no value whose truncation
    // would overflow int32 is cast. Example: v = 100.7, cell 64, spacing 64 gives 100 / 64 = 1, so
    // 64; v = -100.7 gives -100 / 64 = -1, so -64.
    if (!(std::fabs(v) < 2147483648.0f))
        return v;
    const std::int32_t whole = static_cast<std::int32_t>(v);
    return static_cast<float>(whole / cell) * spacing;
}

// No blocking entity or spike-ball start near p: CanPlacePellet's tests but the items.
bool ClearOfEntitiesAndStarts(const CLevel& level, const D3DXVECTOR3& p)
{
    if (level.IsInsideBlockingEntity(p))
        return false;
    // Clamped to the array's capacity, so a count larger than the array is never read past its
    // end.
    const int starts =
        level.m_monsterStartCount < kMonsterStartCapacity ? level.m_monsterStartCount : kMonsterStartCapacity;
    for (int s = 0; s < starts; ++s) {
        // Only monster starts of this kind keep a pellet out; other kinds are ignored.
        if (level.m_monsterStarts[s].kind == kSpikeBallKind && Within(level.m_monsterStarts[s].position, p, kPelletBox))
            return false;
    }
    return true;
}

}  // namespace

// Item positions by cell across, for the pellet placement: the same answer
// as testing every item, without walking the whole list for every spot.
// Positions too far out for a cell index, or not numbers, are kept aside and
// tested one by one.
class CPelletCells {
public:
    // Built once per PlacePellets from the items already present; LinePellets then calls Add for
    // each pellet it creates, so queries keep matching m_items.
    explicit CPelletCells(const std::list<CItem*>& items)
    {
        for (const CItem* item : items)
            Add(item->GetPosition());
    }

    void Add(const D3DXVECTOR3& p)
    {
        long long key = 0;
        // Positions whose cell has no key, either too far out or NaN, go to m_aside and are
        // checked on every query.
        if (Key(Cell(p.x), Cell(p.z), key))
            m_cells[key].push_back(p);
        else
            m_aside.push_back(p);
    }

    // An item lies in centre -/+ half (bounds included; half.x and half.z at
    // most the cell size).
    bool AnyWithin(const D3DXVECTOR3& centre, const D3DXVECTOR3& half) const
    {
        for (const D3DXVECTOR3& p : m_aside) {
            if (Within(p, centre, half))
                return true;
        }
        const D3DXVECTOR3 lo = centre - half;
        const D3DXVECTOR3 hi = centre + half;
        long long key = 0;
        // If either corner of the box has no key, every stored point is scanned: the same answer,
        // only slower.
        if (!Key(Cell(lo.x), Cell(lo.z), key) || !Key(Cell(hi.x), Cell(hi.z), key)) {
            for (const auto& [cell, points] : m_cells) {
                for (const D3DXVECTOR3& p : points) {
                    if (Within(p, centre, half))
                        return true;
                }
            }
            return false;
        }
        // With half.x and half.z at most the cell size, this covers at most 2 cells per axis.
        // Example: centre x 40, half 16 gives lo 24 in cell 0 and hi 56 in cell 1.
        for (double x = Cell(lo.x); x <= Cell(hi.x); ++x) {
            for (double z = Cell(lo.z); z <= Cell(hi.z); ++z) {
                Key(x, z, key);
                const auto found = m_cells.find(key);
                if (found == m_cells.end())
                    continue;
                for (const D3DXVECTOR3& p : found->second) {
                    if (Within(p, centre, half))
                        return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr double kCellSize = 32.0;
    static constexpr long long kCellLimit = 1000000000;  // cells either side with a key

    // floor, not truncation, so negative positions get their own cells: -1 falls in cell -1, not
    // cell 0.
    static double Cell(float v) { return std::floor(static_cast<double>(v) / kCellSize); }
    static bool Key(double x, double z, long long& key)
    {
        const double limit = static_cast<double>(kCellLimit);
        if (!(std::fabs(x) < limit && std::fabs(z) < limit))
            return false;
        // x + L and z + L each lie in 1..2L-1, and the multiplier is 2L+1, so distinct cells get
        // distinct keys. The largest key is about 4e18, below the long long limit.
        key = (static_cast<long long>(x) + kCellLimit) * (2 * kCellLimit + 1) + static_cast<long long>(z) + kCellLimit;
        return true;
    }

    std::unordered_map<long long, std::vector<D3DXVECTOR3>> m_cells;
    std::vector<D3DXVECTOR3> m_aside;
};

void CLevel::AddItem(CItem* item)
{
    if (item)
        m_items.push_back(item);
}

CItem* CLevel::CreateItem(const D3DXVECTOR3& position, DWORD type)
{
    // The item goes into m_items, which holds the pointer from then on.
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
    // On a bonus level, the pellets left become the count of bonus-flagged items, whether taken or
    // not.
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
    // Types are stored first, so PlacePelletsAlong can still use them after this early return. A
    // count of zero or below falls through and is reset to zero.
    if (m_pelletsLeft >= 1)
        return;  // still lying from an earlier start of this level
    m_pelletsLeft = 0;
    const int n = m_waypointCount;
    if (HasPathTable()) {
        const size_t N = static_cast<size_t>(n);
        CPelletCells cells(m_items);
        const CBrushBoundsHold bounds(*this);
        // One budget shared by all links; every spot tried counts against it, including spots that
        // get skipped.
        int spotsLeft = kPelletCandidateBudget;
        for (int i = 0; i < n && spotsLeft > 0; ++i) {
            for (int j = i; j < n && spotsLeft > 0; ++j) {
                // Only direct links (one hop) get pellets. Since j starts at i, each pair is
                // visited once.
                if (m_pPathTable[static_cast<size_t>(j) * N + static_cast<size_t>(i)].hops == 1)
                    LinePellets(i, j, 64.0f, &cells, spotsLeft);
            }
        }
    }
    // Recounted after placement, so the new pellets are included; with no path table, only the
    // existing items are counted.
    CountItems(bonusLevel);
}

void CLevel::PlacePelletsAlong(int i, int j, float spacing)
{
    // Without a cell index, each spot is tested by CanPlacePellet's walk over every item.
    int spotsLeft = kMaxPelletsPerLink;
    LinePellets(i, j, spacing, nullptr, spotsLeft);
}

void CLevel::LinePellets(int i, int j, float spacing, CPelletCells* cells, int& spotsLeft)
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
    // Example: waypoints 200 apart with spacing 64 give 200/64 + 1 = 4.125, so 4 spots at 0, 64,
    // 128 and 192. A NaN length fails the check below.
    const float spots = length / spacing + 1.0f;
    if (!(spots >= 1.0f))
        return;
    int count = spots < static_cast<float>(kMaxPelletsPerLink) ? static_cast<int>(spots) : kMaxPelletsPerLink;
    // Two waypoints over one another have no direction: their one cell only.
    D3DXVECTOR3 unit(0.0f, 0.0f, 0.0f);
    if (length > 0.0f)
        unit = along / length;
    else
        count = 1;

    // The budget drops in the loop increment, so it also drops on the continue statements below.
    for (int k = 0; k < count && spotsLeft > 0; ++k, --spotsLeft) {
        D3DXVECTOR3 p = a + unit * spacing * static_cast<float>(k);
        p.y = a.y;
        // Snaps each spot toward zero onto multiples of spacing. Example: x 100.7 with spacing 64
        // becomes 64.
        p.x = SnapToGrid(p.x, cell, spacing);
        p.z = SnapToGrid(p.z, cell, spacing);
        ProbeFloor(p, spacing, spacing, kProbeRadius, kMaskNavigation);

        const D3DXVECTOR3 lo = p - kPelletBox;
        const D3DXVECTOR3 hi = p + kPelletBox;
        // Each blocking entity whose box overlaps the pellet's box raises it by that entity's
        // pellet height; the heights of overlapping entities add up.
        for (int e = 0; e < m_entityCount; ++e) {
            const CBrushEntity* entity = m_ppEntities[e];
            if (entity && entity->m_box.Overlaps(lo, hi))
                p.y += entity->GetPelletHeight();
        }

        const StartRecord& start = m_playerStarts[0];
        // A spot with the same x and z as the first player start is skipped, whatever its height.
        if (m_playerStartCount > 0 && p.x == start.position.x && p.z == start.position.z)
            continue;
        // Either branch runs the same test; the cell index only avoids walking m_items for each
        // spot.
        if (cells ? cells->AnyWithin(p, kPelletBox) || !ClearOfEntitiesAndStarts(*this, p) : !CanPlacePellet(p))
            continue;
        // Types rotate through the list across all links, because m_nextPelletType persists
        // between calls; the modulo keeps it in range.
        const DWORD type = m_pPelletTypes[m_nextPelletType];
        ++m_nextPelletType;
        const CItem* item = CreateItem(p, type);
        // Adding the new position at once means later spots, on this link or others, are kept
        // clear of it.
        if (cells)
            cells->Add(item->GetPosition());
        m_nextPelletType %= m_pelletTypeCount;
    }
}

bool CLevel::CanPlacePellet(const D3DXVECTOR3& p) const
{
    for (const CItem* item : m_items) {
        if (Within(item->GetPosition(), p, kPelletBox))
            return false;
    }
    return ClearOfEntitiesAndStarts(*this, p);
}

void CLevel::TakeItemsNear(const D3DXVECTOR3& point, DWORD exceptA, DWORD exceptB)
{
    for (CItem* item : m_items) {
        const DWORD type = item->GetType();
        if (type == exceptA || type == exceptB || !Within(item->GetPosition(), point, kTakeBox))
            continue;
        // A pellet is counted down only if it was not already taken, and the count never drops
        // below zero.
        if (type == kItemPellet && !item->IsTaken() && m_pelletsLeft > 0)
            --m_pelletsLeft;
        item->SetTaken(true);
    }
}
