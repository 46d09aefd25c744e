// Brush-entity records of every type read into a level over a few brushes,
// then run through their cycles (touched by a body sweep so slabs fall) and
// written back; what was read must read again from what was written.
#include "world/BrushEntity.h"
#include "world/Level.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int kMaxRecords = 16;
constexpr int kBrushes = 4;

void MakeBox(CBrush& brush, float x)
{
    brush.Init(6);
    brush.SetPlane(0, D3DXVECTOR4(1, 0, 0, x + 32), 1);
    brush.SetPlane(1, D3DXVECTOR4(-1, 0, 0, -x), 1);
    brush.SetPlane(2, D3DXVECTOR4(0, 1, 0, 0), 1);
    brush.SetPlane(3, D3DXVECTOR4(0, -1, 0, 16), 1);
    brush.SetPlane(4, D3DXVECTOR4(0, 0, 1, 32), 1);
    brush.SetPlane(5, D3DXVECTOR4(0, 0, -1, 0), 1);
    brush.flags = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CLevel level;
    level.CreateBrushes(kBrushes);
    for (int i = 0; i < kBrushes; ++i)
        MakeBox(level.m_pBrushes[i], 32.0f * static_cast<float>(i));
    level.CreateEntities(kMaxRecords);
    int count = 0;
    while (count < kMaxRecords && in) {
        CBrushEntity* entity = nullptr;
        CBrushEntity::ReadFrom(in, entity);
        if (!entity)
            break;
        entity->SetLevelBrushes(level.m_pBrushes, level.m_brushCount);
        entity->Reset(0, 0);
        level.m_ppEntities[count++] = entity;
    }
    level.m_entityCount = count;

    for (int frame = 0; frame < 240; ++frame) {
        D3DXVECTOR3 end(16, -8, 16);
        level.TraceMove(D3DXVECTOR3(16, 40, 16), end, 8, 8, 0, kMaskBody);
        level.UpdateEntities(1.0f / 30.0f);
    }
    level.ResetEntities(1);

    for (int i = 0; i < count; ++i) {
        std::ostringstream out;
        if (!CBrushEntity::WriteTo(out, *level.m_ppEntities[i]))
            continue;
        std::istringstream again(out.str());
        CBrushEntity* copy = nullptr;
        CBrushEntity::ReadFrom(again, copy);
        if (!copy || copy->m_type != level.m_ppEntities[i]->m_type)
            std::abort();
        delete copy;
    }
    return 0;
}
