// A .x file read into memory: the templates it was read against (the known
// ones plus its own declarations), its top-level data objects in file order,
// and the fault that stopped the reading, if any (the objects before it are
// complete and usable). References are resolved across the whole file.
#pragma once

#include "platform/xfile/XObject.h"
#include "platform/xfile/dxfile.h"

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

// The object behind a data interface this reader handed out (null for any
// other implementation). It lives as long as the interface; walking its
// children does not move the interface's GetNextObject cursor.
const XObject* XObjectFromData(IDirectXFileData* data);
