// The program module and its resources. Resources live in a table that the
// program (or a test) fills at start-up with AddProgramResource; names and
// types are matched case-insensitively, or by number for MAKEINTRESOURCE ids.
#pragma once

#include "platform/win32/base.h"

#include <cstdint>
#include <string_view>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }
inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(id)); }
#define MAKEINTRESOURCE MAKEINTRESOURCEA

// The program's own module for a null name; null for any other name.
HMODULE GetModuleHandleA(LPCSTR moduleName);
#define GetModuleHandle GetModuleHandleA

// Null when the module has no such resource.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
#define FindResource FindResourceA

// Adds (or replaces) a resource of the program. `name` and `type` are text or
// "#<number>" for numbered ones. The bytes are copied.
void AddProgramResource(std::string_view name, std::string_view type, const void* data, DWORD size);
// Removes every resource added so far.
void ClearProgramResources();
