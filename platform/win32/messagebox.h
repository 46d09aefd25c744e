// Message boxes. A box is an SDL message box when a display is there, else
// its caption and text go to standard error. Tests install a hook that sees
// every box instead (and answers for the user).
#pragma once

#include "platform/win32/base.h"

#include <functional>

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNO 0x00000004u
#define MB_ICONERROR 0x00000010u
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONMASK 0x000000F0u
#define MB_TYPEMASK 0x0000000Fu

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Blocks until the box is closed; answers the button pressed (IDOK for a
// box shown on standard error).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The hook gets every box and returns the answer. An empty hook restores
// the normal boxes.
using MessageBoxHook = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);

// True when SDL runs on a real display (not the offscreen or dummy driver).
bool HasDisplay();
