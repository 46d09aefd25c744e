// COM start-up for a thread. Nothing here needs COM's machinery: the calls
// only count, so that pairs balance as on Windows.
#pragma once

#include "platform/win32/base.h"

// S_OK the first time on a thread, S_FALSE when the thread already had it.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
