// Code-page conversions. The ANSI code page (CP_ACP) is Windows-1252; wide
// text is UTF-16 in 16-bit units. Characters without an ANSI form become
// '?'.
//
// A source length of -1 includes the terminating zero. A destination size
// of 0 asks for the size needed. When the destination is too small the
// units that fit are written and the result is 0, as on Windows.
#pragma once

#include "platform/win32/base.h"

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_WINDOWS_1252 = 1252;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar);

// Lengths without the terminator; 0 for a null pointer.
int lstrlenA(LPCSTR text);
int lstrlenW(LPCWSTR text);
