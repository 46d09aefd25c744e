/*
 * Implements Win32 events and handles on the standard library. Every handle is a KernelObject
 * registered in a set. SetEvent, ResetEvent, WaitForSingleObject and CloseHandle accept a handle
 * only while it is in that set, so a closed or unknown handle gives FALSE or WAIT_FAILED instead
 * of being used. An Event keeps its signalled flag under its own mutex and wakes waiters through a
 * condition variable; an auto-reset event clears the flag for the waiter that takes it.
 */
#include "platform/win32/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

class Event final : public KernelObject {
public:
    Event(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_signalled = true;
        }
        // Waiters are woken after the lock is released; each re-checks the flag under the lock.
        m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_signalled = false;
    }
    bool Wait(DWORD milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate returns at once when the event is already signalled and makes spurious
        // wakeups wait again.
        auto ready = [this] { return m_signalled; };
        if (milliseconds == INFINITE)
            m_changed.wait(lock, ready);
        else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return false;
        // For an auto-reset event only the first waiter to see the flag under the lock succeeds;
        // the others go on waiting.
        if (!m_manualReset)
            m_signalled = false;
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_signalled;
};

// Live objects; the lock is held while an event is looked up and set, so
// closing cannot free it under a caller.
std::recursive_mutex g_objectsLock;
std::set<KernelObject*>& Objects()
{
    static std::set<KernelObject*> objects;
    return objects;
}

Event* FindEvent(HANDLE handle)
{
    auto* object = static_cast<KernelObject*>(handle);
    if (!object || !Objects().count(object))
        return nullptr;
    // A registered object of another kind gives null, so event calls on it fail.
    return dynamic_cast<Event*>(object);
}

}  // namespace

HANDLE RegisterKernelObject(KernelObject* object)
{
    if (!object)
        return nullptr;
    // The object's own pointer is its handle.
    std::lock_guard<std::recursive_mutex> lock(g_objectsLock);
    Objects().insert(object);
    return object;
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES* /*attributes*/, BOOL manualReset, BOOL initialState, LPCSTR /*name*/)
{
    // Attributes and name are ignored, so each call makes a new, unnamed event.
    return RegisterKernelObject(new Event(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle)
{
    // Held across Set so CloseHandle cannot delete the event during the call.
    std::lock_guard<std::recursive_mutex> lock(g_objectsLock);
    Event* event = FindEvent(handle);
    if (!event)
        return FALSE;
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    std::lock_guard<std::recursive_mutex> lock(g_objectsLock);
    Event* event = FindEvent(handle);
    if (!event)
        return FALSE;
    event->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Event* event = nullptr;
    {
        // Released before waiting, since SetEvent needs the same lock to wake this waiter.
        std::lock_guard<std::recursive_mutex> lock(g_objectsLock);
        event = FindEvent(handle);
    }
    // Closing an event while another thread waits on it is the caller's error, as on Windows.
    if (!event)
        return WAIT_FAILED;
    return event->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle)
{
    auto* object = static_cast<KernelObject*>(handle);
    std::lock_guard<std::recursive_mutex> lock(g_objectsLock);
    // A handle closed twice, or never registered, is not in the set and gives FALSE.
    if (!object || !Objects().erase(object))
        return FALSE;
    delete object;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    // A zero time returns almost at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
