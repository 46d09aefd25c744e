/*
 * Holds a level's BSP nodes, leaves, brushes, brush entities, path data, cameras, items and
 * projectiles, all owned and freed by Clear, which the destructor runs. Each Create function frees
 * one array and allocates it again; a count below 1 leaves it null with count 0. CheckBspIndices
 * checks the cross references between leaves, brushes, entities and nodes. The entity queries skip
 * empty slots.
 */
#include "world/Level.h"

#include <vector>

#include "world/Item.h"

namespace {
// Nulling the pointer lets Clear and the Create functions run any number of times without a double
// delete.
template <class T>
void FreeArray(T*& array)
{
    delete[] array;
    array = nullptr;
}

// The lists own their items; clearing after the deletes leaves no dangling pointers behind.
void DeleteItems(std::list<CItem*>& items)
{
    for (CItem* item : items)
        delete item;
    items.clear();
}
}  // namespace

// Pellet and bonus counters start at -1, the same values Clear restores.
CLevel::CLevel()
    : CMeshModel(2, CLevelVertex::FVF), m_pFrustumBox(nullptr), m_eye(0.0f, 0.0f, 0.0f), m_pCameras(nullptr),
      m_cameraCount(0), m_nodeCount(0), m_leafCount(0), m_brushCount(0), m_pNodes(nullptr), m_pLeaves(nullptr),
      m_pBrushes(nullptr), m_pSubsetDrawn(nullptr), m_subsetDrawnCount(0), m_ppEntities(nullptr),
      m_pLastTouched(nullptr), m_entityCount(0), m_playerStartCount(0), m_secondStartCount(0), m_monsterStartCount(0), m_pelletsLeft(-1),
      m_bonusCount(-1), m_pPelletTypes(nullptr), m_pelletTypeCount(0), m_nextPelletType(0), m_pPathTable(nullptr),
      m_pWaypoints(nullptr), m_pathCellCount(0), m_waypointCount(0)
{
}

CLevel::~CLevel() { Clear(); }

void CLevel::Clear()
{
    FreeArray(m_pSubsetDrawn);
    m_subsetDrawnCount = 0;
    FreeArray(m_pLeaves);
    FreeArray(m_pNodes);
    FreeArray(m_pBrushes);
    FreeArray(m_pPathTable);
    FreeArray(m_pWaypoints);
    FreeArray(m_pCameras);
    // Entities are owned one by one, so each slot is deleted before the pointer array itself.
    if (m_ppEntities) {
        for (int i = 0; i < m_entityCount; ++i)
            delete m_ppEntities[i];
    }
    FreeArray(m_ppEntities);
    // The last-touched pointer can point at a deleted entity, so it is reset here.
    m_pLastTouched = nullptr;
    DeleteItems(m_items);
    DeleteItems(m_projectiles);
    m_nodeCount = 0;
    m_leafCount = 0;
    m_brushCount = 0;
    m_entityCount = 0;
    m_cameraCount = 0;
    m_playerStartCount = 0;
    m_secondStartCount = 0;
    m_monsterStartCount = 0;
    m_waypointCount = 0;
    m_pathCellCount = 0;
    m_pelletsLeft = -1;
    m_bonusCount = -1;
}

void CLevel::CreateNodes(int n)
{
    FreeArray(m_pNodes);
    m_nodeCount = 0;
    if (n < 1)
        return;
    m_pNodes = new CBspNode[n];
    m_nodeCount = n;
}

void CLevel::CreateLeaves(int n)
{
    FreeArray(m_pLeaves);
    m_leafCount = 0;
    if (n < 1)
        return;
    m_pLeaves = new CBspLeaf[n];
    m_leafCount = n;
}

void CLevel::CreateBrushes(int n)
{
    FreeArray(m_pBrushes);
    m_brushCount = 0;
    if (n < 1)
        return;
    m_pBrushes = new CBrush[n];
    m_brushCount = n;
}

void CLevel::CreateEntities(int n)
{
    if (m_ppEntities) {
        for (int i = 0; i < m_entityCount; ++i)
            delete m_ppEntities[i];
    }
    FreeArray(m_ppEntities);
    m_entityCount = 0;
    m_pLastTouched = nullptr;
    if (n < 1)
        return;
    // The trailing () nulls every slot, so entities not yet created read as null.
    m_ppEntities = new CBrushEntity*[n]();
    m_entityCount = n;
}

// The rules are: each leaf's brush indices lie in [0, brush count), every entity slot is filled
// and its brush range fits, and a walk from node 0 reaches valid leaves and visits each node at
// most once. A cycle or a shared node therefore fails instead of looping forever.
bool CLevel::CheckBspIndices() const
{
    for (int i = 0; i < m_leafCount; ++i) {
        const CBspLeaf& leaf = m_pLeaves[i];
        for (int k = 0; k < leaf.brushCount; ++k) {
            if (leaf.brushes[k] < 0 || leaf.brushes[k] >= m_brushCount)
                return false;
        }
    }
    for (int i = 0; i < m_entityCount; ++i) {
        if (!m_ppEntities[i] || !m_ppEntities[i]->BrushRangeFits(m_brushCount))
            return false;
    }
    if (!HasBspRoot())
        return true;
    // Walk the tree from the root: each node may be reached once.
    std::vector<bool> reached(static_cast<size_t>(m_nodeCount), false);
    std::vector<INT> pending{0};
    while (!pending.empty()) {
        const INT ref = pending.back();
        pending.pop_back();
        if (IsLeafReference(ref)) {
            if (LeafOfReference(ref) >= m_leafCount)
                return false;
            continue;
        }
        if (ref >= m_nodeCount || reached[static_cast<size_t>(ref)])
            return false;
        reached[static_cast<size_t>(ref)] = true;
        pending.push_back(m_pNodes[ref].first);
        pending.push_back(m_pNodes[ref].second);
    }
    return true;
}

// Shooters are left alone here, and the last-touched entity is forgotten.
void CLevel::ResetEntities(const int& textureId)
{
    const int texture = textureId;
    const int base = static_cast<int>(GetTextureIdBase());
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (entity && entity->m_type != kEntityShooter)
            entity->Reset(texture, base);
    }
    m_pLastTouched = nullptr;
}

// Unlike ResetEntities, this also resets shooters when asked for their type, and keeps the
// last-touched entity.
void CLevel::ResetEntitiesOfType(WORD type, const int& textureId)
{
    const int texture = textureId;
    const int base = static_cast<int>(GetTextureIdBase());
    for (int i = 0; i < m_entityCount; ++i) {
        CBrushEntity* entity = m_ppEntities[i];
        if (entity && entity->m_type == type)
            entity->Reset(texture, base);
    }
}

bool CLevel::FindEntityOfType(WORD type) const
{
    // Types 4..6 stand for the three sliding-block kinds 0..2. Example: type 5 matches a sliding
    // block of kind 1.
    const bool slidingKind = type >= 4 && type <= 6;
    for (int i = 0; i < m_entityCount; ++i) {
        const CBrushEntity* entity = m_ppEntities[i];
        if (!entity)
            continue;
        if (slidingKind) {
            if (entity->m_type == kEntitySlidingBlock && entity->GetSlidingKind() == type - 4)
                return true;
        } else if (entity->m_type == type) {
            return true;
        }
    }
    return false;
}

bool CLevel::IsInsideBlockingEntity(const D3DXVECTOR3& p) const
{
    // Only obstacle, shooter and turret boxes count as blocking, tested as a point against each
    // box.
    for (int i = 0; i < m_entityCount; ++i) {
        const CBrushEntity* entity = m_ppEntities[i];
        if (!entity)
            continue;
        const WORD type = entity->m_type;
        if ((type == kEntityObstacle || type == kEntityShooter || type == kEntityTurret) &&
            entity->m_box.ContainsPoint(p))
            return true;
    }
    return false;
}
