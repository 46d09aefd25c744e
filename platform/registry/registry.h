// The registry as a file-backed key store.
//
// - The store is one text file, "registry.txt" in the application's folder
//   ("Torvik") under $XDG_DATA_HOME (default ~/.local/share). A missing or
//   unreadable file is an empty registry; lines that cannot be read are
//   skipped. Every change is written through at once (temporary file, then
//   rename); a change that cannot be saved is undone and reported as
//   ERROR_CANTWRITE.
// - Key and value names match case-insensitively. Key names are at most 255
//   characters, value names 16383, values 1 MiB.
// - Results are the documented Win32 error codes (ERROR_SUCCESS 0,
//   ERROR_FILE_NOT_FOUND 2 for a missing key or value, ERROR_MORE_DATA 234
//   when the caller's buffer is too small, with the size needed reported).
#pragma once

#include "platform/win32/base.h"

#include <cstdint>
#include <string>

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline HKEY PredefinedKey(std::uint32_t value) { return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(value)); }
#define HKEY_CLASSES_ROOT PredefinedKey(0x80000000u)
#define HKEY_CURRENT_USER PredefinedKey(0x80000001u)
#define HKEY_LOCAL_MACHINE PredefinedKey(0x80000002u)
#define HKEY_USERS PredefinedKey(0x80000003u)
#define HKEY_CURRENT_CONFIG PredefinedKey(0x80000005u)

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_OUTOFMEMORY = 14;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_CANTWRITE = 1013;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// A null or empty name is the key's default value. `data` null asks for the
// type and size only.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
LSTATUS RegCloseKey(HKEY key);

#define RegCreateKeyEx RegCreateKeyExA
#define RegOpenKeyEx RegOpenKeyExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteValue RegDeleteValueA

// The file the store lives in (for the current $XDG_DATA_HOME).
std::string RegistryStorePath();
// Forgets what the store holds in memory; the next call reads the file
// again. Open keys stay usable.
void RegistryRestart();
