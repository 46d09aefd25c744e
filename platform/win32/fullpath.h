// Full path names. Both '\' and '/' separate names; a relative name is
// taken from the current folder; "." and ".." are resolved by name, never
// above the root. The result is a host path with '/' separators.
#pragma once

#include "platform/win32/base.h"

#include <string_view>

// The length of the full path without its terminator; when the buffer of
// `bufferLength` characters is too small, the size it needs (terminator
// included) and the buffer is left alone; 0 on failure. `filePart` (when
// given) points at the last name in the buffer, or is null when the path
// ends with a separator.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
#define GetFullPathName GetFullPathNameA

// True when the game path names a regular file that opens for reading.
bool GameFileOpensForReading(std::string_view gamePath);
