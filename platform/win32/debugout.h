// The debugger output: text goes to standard error, or to a hook that tests
// install to see every string sent.
#pragma once

#include "platform/win32/base.h"

#include <functional>

void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA

using DebugOutputHook = std::function<void(const char* text)>;
// An empty hook sends the text to standard error again.
void SetDebugOutputHook(DebugOutputHook hook);
