// BSP node and leaf records, brushes and brush-entity base records read into
// a level the way the level file lays them out (each count, then its
// records); a level that passes the index check is then swept.
#include "world/Level.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

constexpr int kMaxRecords = 64;

// A count in 0..kMaxRecords; -1 when the text holds none.
int ReadCount(std::istream& in)
{
    int n = 0;
    if (!(in >> n))
        return -1;
    return n < 0 ? 0 : (n > kMaxRecords ? kMaxRecords : n);
}

void Sweep(CLevel& level)
{
    const D3DXVECTOR3 a(10, 20, 30);
    const D3DXVECTOR3 b(-200, 5, 300);
    D3DXVECTOR3 end = b;
    level.TraceMove(a, end, 16, 8, 0.6f, kMaskBody);
    end = b;
    level.TraceRay(a, end);
    level.TestSweep(a, b, 4, kMaskMonsterSight);
    level.TestEntitySweep(a, b, 0, kMaskCamera);
    level.TestPathStep(a, b, 0, kMaskNavigation);
    D3DXVECTOR3 p = a;
    level.ProbeFloor(p, 64, 64, 12, kMaskNavigation);
    p = b;
    level.IsJumpBlocked(2, a, p, 12);
    CBoundingBox box(D3DXVECTOR3(-16, 0, -16), D3DXVECTOR3(16, 64, 16));
    DWORD hits[4] = {0, 0, 0, 0};
    level.MoveCollisionBox(box, D3DXVECTOR3(40, -3, 7), hits, kMaskBody);
    level.IsInsideBlockingEntity(a);
    level.ResetEntities(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CLevel level;
    const int nodes = ReadCount(in);
    level.CreateNodes(nodes);
    for (int i = 0; i < level.m_nodeCount && in; ++i)
        CBspNode::Read(in, level.m_pNodes[i]);
    const int leaves = ReadCount(in);
    level.CreateLeaves(leaves);
    for (int i = 0; i < level.m_leafCount && in; ++i)
        CBspLeaf::Read(in, level.m_pLeaves[i]);
    const int brushes = ReadCount(in);
    level.CreateBrushes(brushes);
    for (int i = 0; i < level.m_brushCount && in; ++i)
        in >> level.m_pBrushes[i];
    const int entities = ReadCount(in);
    level.CreateEntities(entities);
    for (int i = 0; i < level.m_entityCount && in; ++i) {
        auto* entity = new CBrushEntity;
        level.m_ppEntities[i] = entity;
        entity->Read(in);
        entity->SetLevelBrushes(level.m_pBrushes, level.m_brushCount);
    }
    if (level.CheckBspIndices())
        Sweep(level);
    return 0;
}
