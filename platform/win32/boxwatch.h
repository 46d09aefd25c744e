// Inside the win32 stand-in: what keeps the program answering while SDL's
// message box holds the calling thread (SDL shows the box from a child
// process and waits for it). Not for the game's code.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <signal.h>
#include <sys/types.h>
#include <thread>
#include <vector>

struct SDL_Window;

namespace win32 {

// While it lives, a thread of its own looks every 50 ms:
// - for the window manager's pings to the program's windows (X11, given
//   `window`, any SDL window of the program), which it answers;
// - for a quit request from outside (SIGTERM, SIGINT) where a handler was
//   installed (SDL's marks a quit for its next event pump; a signal left to
//   its default action or ignored stays so): it kills (SIGKILL, as the
//   child shares the handlers) the program's child processes that were not
//   there when the watch began, which ends SDL's box.
// At its end the handlers are those of before, and a signal caught
// meanwhile is raised again for them. One watch at a time takes the
// signals. When the thread cannot start, the watch does nothing.
class BoxWatch {
public:
    explicit BoxWatch(SDL_Window* window);
    ~BoxWatch();
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    // Whether a quit request from outside came while the watch lived.
    bool QuitRequested() const;

private:
    struct Taken {
        int signal;
        struct sigaction previous;
    };
    void Watch();
    void EndNewChildren() const;

    std::function<void()> m_answerPings; // empty: no pings to answer
    std::vector<Taken> m_taken;
    std::vector<pid_t> m_children;       // when the watch began
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace win32
