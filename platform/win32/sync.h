// Events, waits and sleeping. Handles of kernel objects are checked against
// the objects alive, so a closed or unknown handle fails instead of being
// used; SetEvent may be called from any thread.
#pragma once

#include "platform/win32/base.h"

struct SECURITY_ATTRIBUTES;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Base of the objects a HANDLE from this layer stands for.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// A manual-reset event stays signalled until ResetEvent; an auto-reset
// event lets one wait through and clears itself. Names are not supported
// (each call makes a new event).
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle that is not an event.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
void Sleep(DWORD milliseconds);

#define CreateEvent CreateEventA

// Registers an object made elsewhere in this layer so that CloseHandle
// deletes it; returns it as a handle.
HANDLE RegisterKernelObject(KernelObject* object);
