/*
 * Sizes and classifies the primitive member types, compares names with ASCII case folded, and
 * keeps the template set. The set is a vector of declarations in first-added order, indexed by a
 * map from lower-cased name to slot. Adding a name already present puts the new declaration into
 * the old slot and moves the old one to m_replaced. That keeps both the order and the map's
 * indices fixed, and pointers from Find keep pointing at live objects. Signature serialises the
 * slots in that order.
 */
#include "platform/xfile/XTemplate.h"

namespace {

// Only A-Z are folded; every other byte, including non-ASCII ones, compares as it is.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = LowerAscii(c);
    return key;
}

} // namespace

size_t XPrimitiveSize(XPrimitive primitive)
{
    switch (primitive) {
    case XPrimitive::Template:
        return 0;
    case XPrimitive::Word:
    case XPrimitive::Sword:
        return 2;
    case XPrimitive::Dword:
    case XPrimitive::Sdword:
    case XPrimitive::Float:
        return 4;
    case XPrimitive::Double:
        return 8;
    case XPrimitive::Char:
    case XPrimitive::Uchar:
        return 1;
    case XPrimitive::String:
        // A STRING member holds a pointer, so its size follows the build: 8 bytes on a 64-bit
        // build, 4 on a 32-bit one.
        return sizeof(char*);
    }
    // Reached only for a value outside the enumerators, which then sizes as 0 like Template.
    return 0;
}

bool XPrimitiveIsInteger(XPrimitive primitive)
{
    switch (primitive) {
    case XPrimitive::Word:
    case XPrimitive::Dword:
    case XPrimitive::Char:
    case XPrimitive::Uchar:
    case XPrimitive::Sword:
    case XPrimitive::Sdword:
        return true;
    default:
        return false;
    }
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

void XTemplateSet::Add(std::shared_ptr<const XTemplate> declaration)
{
    if (!declaration)
        return;
    std::string key = LowerKey(declaration->name);
    const auto found = m_byName.find(key);
    if (found != m_byName.end()) {
        // The old declaration is parked rather than released because earlier Find results may
        // still point at it; m_replaced only grows.
        m_replaced.push_back(std::move(m_templates[found->second]));
        m_templates[found->second] = std::move(declaration);
        return;
    }
    // The index is taken before push_back, so it names the new slot: with three templates already
    // present, the new one lands at index 3.
    m_byName.emplace(std::move(key), m_templates.size());
    m_templates.push_back(std::move(declaration));
}

const XTemplate* XTemplateSet::Find(std::string_view name) const
{
    const auto found = m_byName.find(LowerKey(name));
    return found == m_byName.end() ? nullptr : m_templates[found->second].get();
}

void XTemplateSet::Merge(const XTemplateSet& other)
{
    // Declarations are shared with `other`, not copied. Names already here keep their slots, and
    // new names are appended in other's order.
    for (const auto& declaration : other.m_templates)
        Add(declaration);
}

std::string XTemplateSet::Signature() const
{
    std::string out;
    const auto text = [&out](std::string_view s) {
        out += s;
        out += '\0';
    };
    const auto number = [&out](long long value) {
        out += std::to_string(value);
        out += '\0';
    };
    for (const auto& declaration : m_templates) {
        text(declaration->name);
        // The GUID goes in as its 16 raw bytes with no terminator, since its length never varies.
        out.append(reinterpret_cast<const char*>(&declaration->guid), sizeof(GUID));
        number(static_cast<int>(declaration->children));
        number(static_cast<long long>(declaration->allowedChildren.size()));
        for (const std::string& child : declaration->allowedChildren)
            text(child);
        number(static_cast<long long>(declaration->members.size()));
        for (const XTemplateMember& member : declaration->members) {
            number(static_cast<int>(member.primitive));
            text(member.typeName);
            text(member.name);
            number(static_cast<long long>(member.dimensions.size()));
            for (const XArrayDimension& dimension : member.dimensions) {
                number(dimension.fixedSize);
                number(dimension.sizeMember);
            }
        }
    }
    return out;
}
