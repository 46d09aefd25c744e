#include "platform/win32/icon.h"

#include "platform/d3dx8/image/PictureDecoder.h"
#include "platform/d3dx8/image/PictureTools.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace {

// A shared icon and the resource bytes it was made from; the icons of
// bytes since replaced stay while a window class holds them.
struct SharedIcon {
    std::vector<BYTE> bytes;
    std::unique_ptr<HICON__> icon;
    // Older icons of this name, kept only while Holders() counts them.
    std::vector<std::unique_ptr<HICON__>> replaced;
};

std::mutex g_iconLock;

// How many window classes hold each icon; an icon held by none is absent.
std::map<HICON, int>& Holders()
{
    static std::map<HICON, int> holders;
    return holders;
}

// By resource name: "#<number>" or the name in lower case.
std::map<std::string, SharedIcon>& SharedIcons()
{
    static std::map<std::string, SharedIcon> icons;
    return icons;
}

std::string NameKey(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Frees the replaced icons of `shared` that nothing holds.
void FreeUnheld(SharedIcon& shared)
{
    auto& replaced = shared.replaced;
    replaced.erase(std::remove_if(replaced.begin(), replaced.end(),
                                  [](const auto& icon) { return !Holders().count(icon.get()); }),
                   replaced.end());
}

} // namespace

namespace win32 {

void HoldIcon(HICON icon)
{
    if (!icon)
        return;
    std::lock_guard<std::mutex> lock(g_iconLock);
    ++Holders()[icon];
}

void ReleaseIcon(HICON icon)
{
    std::lock_guard<std::mutex> lock(g_iconLock);
    const auto held = Holders().find(icon);
    // An icon never held, or still held by another class, ends here; releasing an unknown icon
    // changes nothing.
    if (held == Holders().end() || --held->second > 0)
        return;
    Holders().erase(held);
    for (auto& [name, shared] : SharedIcons())
        FreeUnheld(shared);
}

} // namespace win32

bool ReadIconPicture(const void* bytes, std::size_t size, HICON__& icon, std::string* error)
{
    icon = HICON__{};
    DecodedPicture picture;
    if (!bytes || !DecodePicture(bytes, size, picture, error, kMaxIconSide))
        return false;
    if (!LevelToArgb(picture.levels[0], picture.format, icon.pixels)) {
        if (error)
            *error = "picture format not usable for an icon";
        return false;
    }
    icon.width = static_cast<int>(picture.width);
    icon.height = static_cast<int>(picture.height);
    return true;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    HRSRC resource = FindResourceA(reinterpret_cast<HMODULE>(instance), name, RT_GROUP_ICON);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    if (!data)
        return nullptr;
    const DWORD size = SizeofResource(nullptr, resource);

    std::lock_guard<std::mutex> lock(g_iconLock);
    SharedIcon& shared = SharedIcons()[NameKey(name)];
    // Same bytes as last time: the same handle again, so repeated loads of an unchanged resource
    // make no new icon.
    if (shared.icon && shared.bytes.size() == size && std::equal(data, data + size, shared.bytes.begin()))
        return shared.icon.get();
    auto icon = std::make_unique<HICON__>();
    // Undecodable bytes leave the entry as it was, keeping any earlier icon and its bytes.
    if (!ReadIconPicture(data, size, *icon))
        return nullptr;
    shared.bytes.assign(data, data + size);
    if (shared.icon)
        shared.replaced.push_back(std::move(shared.icon));
    shared.icon = std::move(icon);
    // The icon just moved to `replaced` is freed here at once if no class holds it.
    FreeUnheld(shared);
    return shared.icon.get();
}
