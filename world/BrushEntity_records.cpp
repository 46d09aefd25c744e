// The brush-entity record of the level file and the factory behind it.
#include "world/BrushEntity.h"

#include "core/TextIO.h"

CBrushEntity* CBrushEntity::Create(WORD type)
{
    switch (type) {
    case kEntityPlain:
        return new CBrushEntity;
    default:
        return nullptr;
    }
}

std::ostream& CBrushEntity::WriteTypeData(std::ostream& os) const { return os; }

std::istream& CBrushEntity::ReadTypeData(std::istream& is) { return is; }

std::ostream& CBrushEntity::WriteTo(std::ostream& os, const CBrushEntity& entity)
{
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
    CBrushEntity* created = code <= 0xFFFF ? Create(static_cast<WORD>(code)) : nullptr;
    if (!created) {
        is.setstate(std::ios::failbit);
        return is;
    }
    if (!created->Read(is) || !created->ReadTypeData(is)) {
        delete created;
        is.setstate(std::ios::failbit);
        return is;
    }
    if (is.good())
        is >> std::ws;
    entity = created;
    return is;
}
