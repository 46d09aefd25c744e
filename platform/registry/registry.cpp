/*
 * Emulates the Win32 registry calls over an in-memory map of keys, which is loaded lazily from one
 * text file and rewritten whole after each change. Every public call that touches shared state
 * takes g_lock, then resolves its HKEY through Resolve. The predefined root values map to their
 * names with full access; any other handle must come from NewHandle and still be listed in
 * g_handles. Reads use TheStore directly. Changes go through Commit, which edits a copy, saves it,
 * and only then swaps it in, so a failed save leaves memory as it was.
 */
#include "platform/registry/registry.h"

#include "platform/win32/shell.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

// An opened key. ResolveFor checks every later call against the access mask given when the key was
// opened or created.
struct HKEY__ {
    std::string path;  // full path, as created, e.g. "HKEY_LOCAL_MACHINE\Software\Foo"
    REGSAM access = 0;
};

namespace {

constexpr const char* kApplicationFolder = "Torvik";
constexpr const char* kStoreFile = "registry.txt";
constexpr const char* kHeader = "TORVIK-REGISTRY 1";
// These limits apply both to API input and to lines read back by Load. A store file larger than
// kMaxStoreFile is treated as an empty registry and is not read.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxValueSize = 1024 * 1024;
// Counts the '\'-separated names in one sub-key path. SplitKeyPath rejects the 513th name.
constexpr size_t kMaxDepth = 512;
constexpr std::uintmax_t kMaxStoreFile = 64u * 1024 * 1024;

// name keeps the caller's spelling for saving; the map in Key indexes it by the lower-cased form.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// path keeps the spelling of the first AddKey call for this key; the Store map indexes it
// lower-cased.
struct Key {
    std::string path;
    std::map<std::string, Value> values;  // by lower-case name
};

using Store = std::map<std::string, Key>;  // by lower-case path

struct Root {
    std::uint32_t id;
    const char* name;
};
// Predefined handles are these numbers cast to HKEY (see PredefinedKey), and RootName compares the
// handle's bits against id.
constexpr Root kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"}, {0x80000001u, "HKEY_CURRENT_USER"},  {0x80000002u, "HKEY_LOCAL_MACHINE"},
    {0x80000003u, "HKEY_USERS"},        {0x80000005u, "HKEY_CURRENT_CONFIG"},
};

// g_lock guards g_store and g_handles. g_store stays empty until the first TheStore call and again
// after RegistryRestart.
std::mutex g_lock;
std::optional<Store> g_store;
// Every live non-root handle. This lets Resolve and RegCloseKey reject pointers that NewHandle did
// not make or that were already closed.
std::set<HKEY> g_handles;

std::string Lower(std::string_view text)
{
    // Lower-cases byte by byte with std::tolower, e.g. "Software\Foo" becomes "software\foo".
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Names in the file: '%' escapes itself and every byte that would break a line.
std::string Escape(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Quotes, brackets and '=' are encoded so that Load can split each line at the first "\"="
        // or the surrounding brackets. For example, "a=b" is written as "a%3Db" and a newline as
        // "%0A". The '\' separator is left as is.
        if (c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses Escape, accepting hex digits in either case. A '%' without two hex digits after it
// yields nullopt, and Load then skips the line.
std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // For "ab%4", i is 2 and i + 2 equals the size 4, so the truncated escape is rejected.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = HexDigit(text[i + 1]);
        const int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string StoreFolder()
{
    const std::string base = CommonDocumentsFolder();
    // When CommonDocumentsFolder returns an empty string, the fallback is a relative path,
    // resolved against the current working directory.
    return (fs::path(base.empty() ? "./.local/share" : base) / kApplicationFolder).string();
}

// Splits "a\b\c" into its names; a single trailing '\' is allowed.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    // An empty path means the base key itself.
    if (path.empty())
        return parts;
    // Only one trailing '\' is dropped. "a" followed by two '\' leaves an empty last name, which
    // is rejected, as is a leading '\'.
    if (path.back() == '\\')
        path.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (part.empty() || part.size() > kMaxKeyName)
            return std::nullopt;
        parts.emplace_back(part);
        if (parts.size() > kMaxDepth)
            return std::nullopt;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Creates the entry only if absent, so the first spelling wins: after "Software", a later
// "SOFTWARE" keeps "Software". Parent keys are not created here.
void AddKey(Store& store, const std::string& path)
{
    Key& key = store[Lower(path)];
    if (key.path.empty())
        key.path = path;
}

Store Load()
{
    Store store;
    const fs::path file = fs::path(StoreFolder()) / kStoreFile;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // A missing file sets ec, so the result is an empty store.
    if (ec || size > kMaxStoreFile)
        return store;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // A first line that is not exactly the header also gives an empty store.
    if (!std::getline(in, line) || line != kHeader)
        return store;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // Reset before validation so that value lines under a malformed section header are
            // dropped, not filed under the previous key.
            current = nullptr;
            const auto path = Unescape(std::string_view(line).substr(1, line.size() - 2));
            if (!path)
                continue;
            const auto parts = SplitKeyPath(*path);
            if (!parts || parts->empty())
                continue;
            // Two headers that differ only in case merge into the first one's entry.
            AddKey(store, *path);
            current = &store[Lower(*path)];
            continue;
        }
        // "name"=type:hexbytes
        if (!current || line.size() < 4 || line.front() != '"')
            continue;
        // Escape encodes '"' and '=' inside names, so the first "\"=" after the opening quote ends
        // the name.
        const size_t close = line.find("\"=", 1);
        if (close == std::string::npos)
            continue;
        const auto name = Unescape(std::string_view(line).substr(1, close - 1));
        if (!name || name->size() > kMaxValueName)
            continue;
        const size_t colon = line.find(':', close + 2);
        if (colon == std::string::npos)
            continue;
        char* typeEnd = nullptr;
        const std::string typeText = line.substr(close + 2, colon - close - 2);
        const unsigned long type = std::strtoul(typeText.c_str(), &typeEnd, 10);
        // The whole type text must parse as a decimal number that fits 32 bits: "4" gives
        // REG_DWORD, while "4x" or an empty type skips the line.
        if (typeText.empty() || *typeEnd != '\0' || type > 0xFFFFFFFFul)
            continue;
        const std::string_view hex = std::string_view(line).substr(colon + 1);
        // An empty hex part is a zero-length value; an odd number of digits skips the line.
        if (hex.size() % 2 != 0 || hex.size() / 2 > kMaxValueSize)
            continue;
        Value value{*name, static_cast<DWORD>(type), {}};
        bool good = true;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]);
            const int lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                good = false;
                break;
            }
            value.data.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        // A single bad digit drops the whole value. A later line with the same name in any case
        // replaces an earlier one.
        if (good)
            current->values[Lower(*name)] = std::move(value);
    }
    return store;
}

bool Save(const Store& store)
{
    const fs::path folder = StoreFolder();
    std::error_code ec;
    // The error is ignored here; if the folder is missing, opening the temporary file fails and
    // Save returns false.
    fs::create_directories(folder, ec);
    const fs::path file = folder / kStoreFile;
    // The process id in the temporary name keeps two processes from writing the same temporary
    // file.
    const fs::path temp = folder / (std::string(kStoreFile) + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        static const char* hexDigits = "0123456789ABCDEF";
        out << kHeader << '\n';
        // Both maps iterate in lower-case order, so the same store always produces the same file.
        // The format matches what Load parses.
        for (const auto& [lower, key] : store) {
            out << '[' << Escape(key.path) << "]\n";
            for (const auto& [lowerName, value] : key.values) {
                out << '"' << Escape(value.name) << "\"=" << value.type << ':';
                for (const BYTE b : value.data)
                    out << hexDigits[b >> 4] << hexDigits[b & 15];
                out << '\n';
            }
        }
        // The flush and state check catch a failed write before the rename can replace the good
        // file.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    // The old file stays in place until this rename replaces it.
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Callers must hold g_lock.
Store& TheStore()
{
    if (!g_store)
        g_store = Load();
    return *g_store;
}

const char* RootName(HKEY key)
{
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    for (const Root& r : kRoots) {
        if (value == r.id)
            return r.name;
    }
    return nullptr;
}

// The key's path and access; false for a handle that is not open.
bool Resolve(HKEY key, std::string& path, REGSAM& access)
{
    // A root resolves to its name, e.g. HKEY_CURRENT_USER to "HKEY_CURRENT_USER", with
    // KEY_ALL_ACCESS.
    if (const char* root = RootName(key)) {
        path = root;
        access = KEY_ALL_ACCESS;
        return true;
    }
    // The set lookup comes before the dereference, so a closed or foreign pointer is never read.
    if (!key || !g_handles.count(key))
        return false;
    path = key->path;
    access = key->access;
    return true;
}

// The path of an open key that grants `needed`.
LSTATUS ResolveFor(HKEY key, REGSAM needed, std::string& path)
{
    REGSAM access = 0;
    if (!Resolve(key, path, access))
        return ERROR_INVALID_HANDLE;
    // Any shared bit is enough. KEY_READ (0x20019) passes for KEY_QUERY_VALUE (0x1), but KEY_READ
    // & KEY_SET_VALUE (0x2) is zero, so setting a value fails.
    return (access & needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// `base` followed by each of `parts`, '\'-separated.
std::string JoinKeyPath(std::string path, const std::vector<std::string>& parts)
{
    // For example, "HKEY_CURRENT_USER" with {"Software","Foo"} gives
    // "HKEY_CURRENT_USER\Software\Foo".
    for (const std::string& part : parts)
        path += "\\" + part;
    return path;
}

LSTATUS NewHandle(const std::string& path, REGSAM access, PHKEY result)
{
    // Each call makes a new handle, even for a path that is already open. Every handle stays
    // allocated and listed until RegCloseKey.
    HKEY handle = new (std::nothrow) HKEY__{path, access};
    if (!handle)
        return ERROR_OUTOFMEMORY;
    g_handles.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
}

// Applies `change` to a copy of the store and keeps it only when it was saved.
template <class Change>
LSTATUS Commit(Change change)
{
    // The whole store is copied on every change; callers hold g_lock.
    Store copy = TheStore();
    const LSTATUS status = change(copy);
    if (status != ERROR_SUCCESS)
        return status;
    if (!Save(copy))
        return ERROR_CANTWRITE;
    g_store = std::move(copy);
    return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryStorePath()
{
    return (fs::path(StoreFolder()) / kStoreFile).string();
}

// Open handles hold only a path and access mask, so they keep working against the reloaded store.
void RegistryRestart()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_store.reset();
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                        REGSAM access, LPSECURITY_ATTRIBUTES /*security*/, PHKEY result, LPDWORD disposition)
{
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string base;
    REGSAM baseAccess = 0;
    if (!Resolve(key, base, baseAccess))
        return ERROR_INVALID_HANDLE;
    const auto parts = SplitKeyPath(subKey);
    if (!parts)
        return ERROR_INVALID_PARAMETER;
    // A non-root base key must still have an entry in the store.
    if (!RootName(key) && !TheStore().count(Lower(base)))
        return ERROR_FILE_NOT_FOUND;
    std::string path = JoinKeyPath(base, *parts);
    // The condition groups as (root and no sub-key) ? true : lookup, so a root opened by itself
    // counts as existing without a store entry.
    const bool exists = RootName(key) && parts->empty() ? true : TheStore().count(Lower(path)) > 0;
    if (!exists) {
        // Roots always have this bit. The new handle's access is the requested mask, not limited
        // by the base key's access.
        if (!(baseAccess & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        const LSTATUS status = Commit([&](Store& store) {
            std::string walk = base;
            // Adds every missing intermediate key. Existing ones keep their stored spelling.
            for (const std::string& part : *parts) {
                walk += "\\" + part;
                AddKey(store, walk);
            }
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS)
            return status;
    }
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    // The handle's path uses the caller's spelling, unlike RegOpenKeyExA, which uses the stored
    // one.
    return NewHandle(path, access, result);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string base;
    REGSAM baseAccess = 0;
    if (!Resolve(key, base, baseAccess))
        return ERROR_INVALID_HANDLE;
    // A null sub-key is treated like an empty one, so the call opens another handle to the base
    // key itself.
    const auto parts = SplitKeyPath(subKey ? subKey : "");
    if (!parts)
        return ERROR_INVALID_PARAMETER;
    std::string path = JoinKeyPath(base, *parts);
    const bool isRoot = RootName(key) && parts->empty();
    if (!isRoot) {
        const auto found = TheStore().find(Lower(path));
        if (found == TheStore().end())
            return ERROR_FILE_NOT_FOUND;
        path = found->second.path;
    }
    return NewHandle(path, access, result);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path;
    if (const LSTATUS status = ResolveFor(key, KEY_QUERY_VALUE, path); status != ERROR_SUCCESS)
        return status;
    // A root that has never had a value written under it has no entry, so this returns
    // ERROR_FILE_NOT_FOUND.
    const auto keyIt = TheStore().find(Lower(path));
    if (keyIt == TheStore().end())
        return ERROR_FILE_NOT_FOUND;
    const auto valueIt = keyIt->second.values.find(Lower(valueName ? valueName : ""));
    if (valueIt == keyIt->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    const Value& value = valueIt->second;
    if (type)
        *type = value.type;
    const auto size = static_cast<DWORD>(value.data.size());
    if (data) {
        // For example, with a 4-byte buffer and a 10-byte value, *dataSize becomes 10,
        // ERROR_MORE_DATA is returned, and nothing is copied. Stored bytes are returned as they
        // are, with no terminator added.
        if (*dataSize < size) {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        std::copy(value.data.begin(), value.data.end(), data);
    }
    if (dataSize)
        *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD dataSize)
{
    if ((!data && dataSize > 0) || dataSize > kMaxValueSize)
        return ERROR_INVALID_PARAMETER;
    const std::string name = valueName ? valueName : "";
    if (name.size() > kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path;
    if (const LSTATUS status = ResolveFor(key, KEY_SET_VALUE, path); status != ERROR_SUCCESS)
        return status;
    const std::string lowerPath = Lower(path);
    // A root has no store entry until a value is first written under it. Adding the entry before
    // Commit puts it into the copy that Commit edits.
    if (RootName(key))
        AddKey(TheStore(), path);  // the roots always exist
    return Commit([&](Store& store) {
        const auto keyIt = store.find(lowerPath);
        if (keyIt == store.end())
            return ERROR_FILE_NOT_FOUND;
        // A null data pointer with size 0 stores an empty value. An existing value whose name
        // differs only in case is replaced and takes the new spelling.
        Value value{name, type, std::vector<BYTE>(data, data + dataSize)};
        keyIt->second.values[Lower(name)] = std::move(value);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path;
    if (const LSTATUS status = ResolveFor(key, KEY_SET_VALUE, path); status != ERROR_SUCCESS)
        return status;
    const std::string lowerPath = Lower(path);
    const std::string lowerName = Lower(valueName ? valueName : "");
    return Commit([&](Store& store) {
        const auto keyIt = store.find(lowerPath);
        // A missing key or value fails before Save, so the file is not rewritten.
        if (keyIt == store.end() || !keyIt->second.values.erase(lowerName))
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY key)
{
    // Roots are never allocated, so closing one does nothing.
    if (RootName(key))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_lock);
    // erase returns 0 for a handle that is unknown or already closed, which rejects a second close
    // before delete.
    if (!key || !g_handles.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
