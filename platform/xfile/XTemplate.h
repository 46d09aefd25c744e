// A template declaration of a .x file (members, array sizes, which children
// it takes) and the set of templates a file is read against. A set holds one
// template per name, names compared case-insensitively; adding a template of a
// known name replaces it; the replaced declaration stays alive with the set,
// so pointers returned by Find stay valid as long as the set does.
#pragma once

#include "platform/win32/base.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class XPrimitive : BYTE {
    Template, // a member whose type is another template
    Word,
    Dword,
    Float,
    Double,
    Char,
    Uchar,
    Sword,
    Sdword,
    String, // STRING, CSTRING, LPSTR and UNICODE: a char* in the data
};

// Bytes one value takes in the packed data block (0 for Template).
size_t XPrimitiveSize(XPrimitive primitive);
bool XPrimitiveIsInteger(XPrimitive primitive);

struct XArrayDimension {
    DWORD fixedSize = 0;
    int sizeMember = -1; // index of the earlier member that holds the size; -1: fixedSize
};

struct XTemplateMember {
    XPrimitive primitive = XPrimitive::Template;
    std::string typeName; // the template's name when primitive is Template
    std::string name;
    std::vector<XArrayDimension> dimensions; // empty: not an array
};

enum class XChildRule : BYTE {
    Closed,     // no children declared
    Open,       // [...]: any children
    Restricted, // [A, B <guid>]: the named templates
};

struct XTemplate {
    std::string name;
    GUID guid = GUID_NULL;
    std::vector<XTemplateMember> members;
    XChildRule children = XChildRule::Closed;
    std::vector<std::string> allowedChildren; // Restricted only
};

class XTemplateSet {
public:
    void Add(std::shared_ptr<const XTemplate> declaration);
    const XTemplate* Find(std::string_view name) const;
    // Adds every template of `other`, replacing those of the same name.
    void Merge(const XTemplateSet& other);
    size_t Size() const { return m_templates.size(); }
    // Every declaration in the set, as bytes: equal for sets that lay out
    // every data object alike.
    std::string Signature() const;

private:
    std::vector<std::shared_ptr<const XTemplate>> m_templates;
    std::vector<std::shared_ptr<const XTemplate>> m_replaced;
    std::unordered_map<std::string, size_t> m_byName; // lower-case name -> index
};

bool EqualsNoCase(std::string_view a, std::string_view b);
