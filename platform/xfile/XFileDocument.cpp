/*
 * Searches and links the objects of a document that has been read. ForEachObject visits every
 * embedded object depth first in file order, using an explicit stack of (object, next child
 * index), so deep nesting does not grow the call stack; reference children are skipped. FindByName
 * and FindById search that walk. ResolveReferences builds name and GUID indexes from one walk and
 * points each reference child at its target.
 */
#include "platform/xfile/XFileDocument.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Calls visit(object) for every object, depth first in file order.
template <class Visit>
void ForEachObject(const std::vector<std::unique_ptr<XObject>>& roots, Visit&& visit)
{
    std::vector<std::pair<XObject*, size_t>> stack;
    for (const auto& root : roots) {
        visit(*root);
        stack.emplace_back(root.get(), 0);
        while (!stack.empty()) {
            auto& [object, next] = stack.back();
            if (next == object->children.size()) {
                stack.pop_back();
                continue;
            }
            XChild& child = object->children[next++];
            if (child.object) {
                visit(*child.object);
                stack.emplace_back(child.object.get(), 0);
            }
        }
    }
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace

// An exact match anywhere beats an earlier match that differs only in case. With objects "mesh"
// then "Mesh", FindByName("Mesh") returns the second.
const XObject* XFileDocument::FindByName(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    const XObject* exact = nullptr;
    const XObject* anyCase = nullptr;
    ForEachObject(objects, [&](const XObject& object) {
        if (!exact && object.name == name)
            exact = &object;
        else if (!anyCase && EqualsNoCase(object.name, name))
            anyCase = &object;
    });
    return exact ? exact : anyCase;
}

const XObject* XFileDocument::FindById(const GUID& id) const
{
    if (id == GUID_NULL)
        return nullptr;
    const XObject* found = nullptr;
    ForEachObject(objects, [&](const XObject& object) {
        if (!found && object.id == id)
            found = &object;
    });
    return found;
}

void XFileDocument::ResolveReferences()
{
    // emplace keeps the first insertion, so among duplicate names the earliest object in walk
    // order wins, as in FindByName. byName holds views into the objects' own name strings.
    std::unordered_map<std::string_view, XObject*> byName;
    std::unordered_map<std::string, XObject*> byLowerName;
    std::vector<std::pair<GUID, XObject*>> byId;
    std::vector<XChild*> references;
    ForEachObject(objects, [&](XObject& object) {
        if (!object.name.empty()) {
            byName.emplace(object.name, &object);
            byLowerName.emplace(Lower(object.name), &object);
        }
        if (object.id != GUID_NULL)
            byId.emplace_back(object.id, &object);
        for (XChild& child : object.children) {
            if (child.IsReference())
                references.push_back(&child);
        }
    });

    // Each reference is tried by exact name, then by name in any case. Its GUID is used only when
    // the name is empty or matched nothing. The target is reset first, so a reference that matches
    // nothing ends up null.
    for (XChild* reference : references) {
        reference->target = nullptr;
        if (!reference->referenceName.empty()) {
            const auto exact = byName.find(reference->referenceName);
            if (exact != byName.end()) {
                reference->target = exact->second;
            } else {
                const auto anyCase = byLowerName.find(Lower(reference->referenceName));
                if (anyCase != byLowerName.end())
                    reference->target = anyCase->second;
            }
        }
        if (!reference->target && reference->referenceId != GUID_NULL) {
            for (const auto& [id, object] : byId) {
                if (id == reference->referenceId) {
                    reference->target = object;
                    break;
                }
            }
        }
    }
}
