/*
 * Keeps the program's resources in one process-wide table, guarded by a mutex. AddProgramResource
 * copies bytes into a record keyed by lower-cased name and type, and FindResourceA hands out a
 * pointer to the matching record as the HRSRC. LoadResource, SizeofResource and LockResource then
 * read that record directly. The program module is the address of a static marker, so it only has
 * to differ from other handles. Records live in a deque, whose push_back leaves existing elements
 * where they are, so handles already found stay valid as more are added until
 * ClearProgramResources frees them all.
 */
#include "platform/win32/module.h"

#include <cctype>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The record behind each HRSRC; the type is lower-cased by Key just as the name is.
struct HRSRC__ {
    std::string name;  // lower case, or "#<number>"
    std::string type;
    std::vector<BYTE> bytes;
};

namespace {

// A deque keeps the records where they are while others are added.
std::deque<HRSRC__>& Resources()
{
    static std::deque<HRSRC__> table;
    return table;
}
// Held for finding, adding and clearing; reading a found record's bytes through its handle happens
// without it.
std::mutex g_resourceLock;

// Each byte goes through tolower as an unsigned char, so bytes above 127 never reach tolower as
// negative values.
std::string Key(std::string_view text)
{
    std::string key(text);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string Key(LPCSTR name)
{
    // Numbered ids become text, e.g. MAKEINTRESOURCE(101) gives "#101", which matches a resource
    // added under the name "#101".
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return Key(std::string_view(name));
}

HMODULE ProgramModule()
{
    static int marker;
    // Only the address is used; the marker itself is never read.
    return reinterpret_cast<HMODULE>(&marker);
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    return moduleName ? nullptr : ProgramModule();
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    // A null module stands for the program; any other module, or a null name or type, finds
    // nothing.
    if ((module && module != ProgramModule()) || !name || !type)
        return nullptr;
    const std::string wantedName = Key(name);
    const std::string wantedType = Key(type);
    std::lock_guard<std::mutex> lock(g_resourceLock);
    for (HRSRC__& r : Resources()) {
        if (r.name == wantedName && r.type == wantedType)
            return &r;
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE /*module*/, HRSRC resource)
{
    // The record itself serves as the loaded data, so LockResource can cast the handle back.
    return resource;
}

DWORD SizeofResource(HMODULE /*module*/, HRSRC resource)
{
    return resource ? static_cast<DWORD>(resource->bytes.size()) : 0;
}

LPVOID LockResource(HGLOBAL data)
{
    auto* resource = static_cast<HRSRC__*>(data);
    if (!resource || resource->bytes.empty())
        return nullptr;
    // Points into the record's own vector, not a copy.
    return resource->bytes.data();
}

void AddProgramResource(std::string_view name, std::string_view type, const void* data, DWORD size)
{
    const std::string key = Key(name);
    const std::string typeKey = Key(type);
    const auto* bytes = static_cast<const BYTE*>(data);
    std::lock_guard<std::mutex> lock(g_resourceLock);
    for (HRSRC__& r : Resources()) {
        if (r.name == key && r.type == typeKey) {
            // A duplicate name and type replaces the bytes in place, so handles to the record keep
            // pointing at it.
            r.bytes.assign(bytes, bytes + size);
            return;
        }
    }
    Resources().push_back(HRSRC__{key, typeKey, std::vector<BYTE>(bytes, bytes + size)});
}

void ClearProgramResources()
{
    std::lock_guard<std::mutex> lock(g_resourceLock);
    Resources().clear();
}
