// Known folders and path helpers. The common documents folder shared by all
// users is $XDG_DATA_HOME, else ~/.local/share. Paths built here join their
// components with '\' like every game path; file calls resolve them through
// platform/win32/path.h.
#pragma once

#include "platform/win32/base.h"

#include <string>

#define CSIDL_COMMON_DOCUMENTS 0x002E
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FOLDER_MASK 0x00FF
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The common documents folder as a host path ($XDG_DATA_HOME when absolute,
// else $HOME/.local/share), or "" when neither is set. It may not exist.
std::string CommonDocumentsFolder();

// The folder `csidl` into `path` (MAX_PATH characters). Only the common
// documents folder is known; CSIDL_FLAG_CREATE creates it when missing.
// S_OK, or E_FAIL (folder unknown, missing, or its name too long) with
// `path` left as it was and errno saying why.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);

// Appends `more` to `path` (a MAX_PATH buffer) as one component, with a
// single '\' between them. FALSE, with `path` unchanged, when the result
// would not fit.
BOOL PathAppendA(LPSTR path, LPCSTR more);

// Creates one directory. FALSE when it exists already or cannot be made.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
