/*
 * Sends debugger text to the installed hook or else to standard error; one mutex serializes output
 * and hook changes.
 */
#include "platform/win32/debugout.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_outputLock;
DebugOutputHook g_outputHook;
}  // namespace

void OutputDebugStringA(LPCSTR text)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    if (g_outputHook) {
        // A null text reaches the hook as "". The lock is held, so the hook must not call these
        // functions.
        g_outputHook(text ? text : "");
        return;
    }
    if (text)
        std::fputs(text, stderr);
}

void SetDebugOutputHook(DebugOutputHook hook)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    g_outputHook = std::move(hook);
}
