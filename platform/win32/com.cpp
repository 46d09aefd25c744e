/*
 * Counts CoInitialize calls per thread: first answers S_OK, repeats S_FALSE; CoUninitialize never
 * goes below zero.
 */
#include "platform/win32/com.h"

namespace {
thread_local int t_comInitialized = 0;
}

HRESULT CoInitialize(LPVOID /*reserved*/)
{
    return t_comInitialized++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_comInitialized > 0)
        --t_comInitialized;
}
