// A .x file read into memory: the templates it was read against (the known
// ones plus its own declarations), its top-level data objects in file order,
// and the fault that stopped the reading, if any (the objects before it are
// complete and usable). References are resolved across the whole file.
#pragma once

#include "platform/xfile/XObject.h"

#include <memory>
#include <string_view>
#include <vector>

class XFileDocument {
public:
    XTemplateSet templates;
    std::vector<std::unique_ptr<XObject>> objects;
    HRESULT error = S_OK;

    // The first object in file order (depth first, any depth) with that name:
    // exact spelling first, then any case. Null when none.
    const XObject* FindByName(std::string_view name) const;
    const XObject* FindById(const GUID& id) const;
    // Points every reference at its object; called once the file is read.
    void ResolveReferences();
};
