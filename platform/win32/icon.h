// Icons: pictures of 0xAARRGGBB pixels. LoadIconA makes one from a program
// resource of type RT_GROUP_ICON whose bytes are one picture file (PNG, BMP,
// TGA, JPEG or DDS, told by its bytes, never by a name); a window whose class
// has an icon shows it on the desktop (platform/win32/window.h).
//
// Icons loaded from resources are shared, as on Windows: loading the same
// resource again answers the same handle, and nobody frees it. Loading it
// after its bytes were replaced (AddProgramResource) answers a new icon; the
// old one stays valid while a window class holds it and is freed once none
// does, so a resource replaced again and again keeps no more than is held.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/module.h"

#include <cstddef>
#include <string>
#include <vector>

struct HICON__ {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels; // width * height 0xAARRGGBB, top row first
};

#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// Largest width or height of an icon's picture; larger ones are refused
// from their header.
constexpr UINT kMaxIconSide = 256;

// The icon resource `name` of the program (a null instance means the program
// too, as for FindResourceA). Null when there is no such resource or its
// bytes are not a picture of at most kMaxIconSide on each side.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
#define LoadIcon LoadIconA

// The bytes of an icon's picture read into `icon`; false with the reason in
// *error (when given) for bytes LoadIconA would refuse.
bool ReadIconPicture(const void* bytes, std::size_t size, HICON__& icon, std::string* error = nullptr);

namespace win32 {
// A window class holds its icon from RegisterClassA to UnregisterClassA.
void HoldIcon(HICON icon);
void ReleaseIcon(HICON icon);
} // namespace win32
