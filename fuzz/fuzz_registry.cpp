// The registry store file: read, queried, then written through and read again.
#include "fuzz/FuzzSupport.h"
#include "platform/registry/registry.h"

namespace {

// Opens the key for reading and asks for each name in the null-terminated list; a key that does
// not open is skipped, and the values read back are not checked.
void Query(HKEY root, const char* path, const char* const* names)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (; *names; ++names) {
        BYTE buffer[64];
        DWORD type = 0;
        DWORD size = sizeof buffer;
        // size starts at the 64-byte buffer and is set afresh for each name, because the query may
        // change it, so longer values run the too-small path every time.
        RegQueryValueExA(key, *names, nullptr, &type, buffer, &size);
    }
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = fuzz::UseScratchDataHome();
    fuzz::WriteScratchFile("Torvik/registry.txt", data, size);
    // Restarting after the file is written makes the queries below run against what these bytes
    // hold.
    RegistryRestart();
    // The empty name asks for the key's default value.
    static const char* const kGameValues[] = {"Volume", "Name", "", nullptr};
    static const char* const kSdkValues[] = {"DX81SDK Samples Path", nullptr};
    Query(HKEY_CURRENT_USER, "Software\\Torvik", kGameValues);
    Query(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", kSdkValues);

    HKEY key = nullptr;
    // A value written through the store and a second restart check that what it writes out reads
    // back, whatever the input was.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Torvik", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const DWORD value = 7;
        RegSetValueExA(key, "Volume", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    RegistryRestart();
    Query(HKEY_CURRENT_USER, "Software\\Torvik", kGameValues);
    return 0;
}
