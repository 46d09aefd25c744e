// The brush-entity record of the level file and the factory behind it.
#include "world/BrushEntity.h"

#include "core/Constants.h"
#include "core/TextIO.h"
#include "world/EntityTypes.h"
#include "world/ShooterBrush.h"

CBrushEntity* CBrushEntity::Create(WORD type)
{
    switch (type) {
    case kEntityPlain:
        return new CBrushEntity;
    case kEntityObstacle:
        return new CObstacleBrush;
    case kEntityTrapdoor:
        // Each type starts from fixed values that its ReadTypeData then overwrites.
        return new CRotatingBrush(0.0f, 0.0f, 0.0f, g_vAxisX, 89.0f);
    case kEntityFallingSlab:
        return new CFallingBrush(0.0f, nullptr, g_vZero);
    case kEntitySlidingBlock:
        return new CSlidingBrush(g_vZero, 0.0f, 0.0f, 0.0f, 0);
    case kEntitySlideFloor:
        return new CSlideBrush(0.0f, 1.0f, 1.0f);
    case kEntityShooter:
        return new CShooterBrush(g_vZero, 0.0f, 0.1f, 1.0f);
    case kEntityLaser:
        return new CEmitterBrush(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    case kEntityTurret:
        return new CSweepingShooterBrush(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
    default:
        return nullptr;
    }
}

std::ostream& CBrushEntity::WriteTypeData(std::ostream& os) const { return os; }

std::istream& CBrushEntity::ReadTypeData(std::istream& is) { return is; }

CItem* CBrushEntity::TakeShot() { return nullptr; }

std::ostream& CBrushEntity::WriteTo(std::ostream& os, const CBrushEntity& entity)
{
    // The type code comes first because ReadFrom needs it to pick the class before reading the
    // rest.
    os << entity.m_type << ' ';
    entity.Write(os);
    os << ' ';
    if (entity.m_type != kEntityPlain) {
        entity.WriteTypeData(os);
        os << ' ';
    }
    return os;
}

std::istream& CBrushEntity::ReadFrom(std::istream& is, CBrushEntity*& entity)
{
    entity = nullptr;
    unsigned int code = 0;
    if (!ReadValue(is, code))
        return is;
    // The code is read unsigned and checked before narrowing: 65537 would otherwise become type 1.
    CBrushEntity* created = code <= 0xFFFF ? Create(static_cast<WORD>(code)) : nullptr;
    if (!created) {
        is.setstate(std::ios::failbit);
        return is;
    }
    // Base record first, then the type data; if either fails the half-read entity is deleted.
    if (!created->Read(is) || !created->ReadTypeData(is)) {
        delete created;
        is.setstate(std::ios::failbit);
        return is;
    }
    // Skips the blanks after the record so the next read starts on its type code; at end of input
    // nothing is done.
    if (is.good())
        is >> std::ws;
    // Handed out only on success; every failure path leaves the null set on entry.
    entity = created;
    return is;
}
