#include "platform/win32/boxwatch.h"
#include "platform/win32/x11.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <system_error>
#include <unistd.h>

namespace {

// How often the watch looks: well inside the seconds a window manager waits
// for an answer to its ping.
constexpr std::chrono::milliseconds kPoll{50};

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// The quit signal caught while a watch has them (0: none); set in the handler.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
std::atomic<bool> g_signalsTaken{false};

extern "C" void CatchQuitSignal(int signal) { g_caught.store(signal); }

bool HasHandler(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

// The parent of process `pid` from /proc/<pid>/stat ("pid (name) state ppid
// ..."; the name may hold spaces and parentheses); 0 when it cannot be read.
pid_t ParentOf(const char* pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0; // gone meanwhile
    char text[512];
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[got] = '\0';
    const char* end = std::strrchr(text, ')');
    char state = 0;
    int parent = 0;
    if (!end || std::sscanf(end + 1, " %c %d", &state, &parent) != 2)
        return 0;
    return parent;
}

// The program's child processes, zombies too.
std::vector<pid_t> ChildProcesses()
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && ParentOf(entry->d_name) == self)
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

} // namespace

namespace win32 {

BoxWatch::BoxWatch(SDL_Window* window) : m_answerPings(X11PingAnswer(window))
{
    if (!g_signalsTaken.exchange(true)) {
        for (const int signal : kQuitSignals) {
            Taken taken{signal, {}};
            if (sigaction(signal, nullptr, &taken.previous) == 0 && HasHandler(taken.previous))
                m_taken.push_back(taken);
        }
        if (m_taken.empty()) {
            g_signalsTaken.store(false);
        } else {
            g_caught.store(0);
            m_children = ChildProcesses();
        }
    }
    if (!m_answerPings && m_taken.empty())
        return;
    try {
        m_thread = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No watch: the box still shows, and waits for its answer.
        if (!m_taken.empty())
            g_signalsTaken.store(false);
        m_taken.clear();
        return;
    }
    struct sigaction catchQuit {};
    catchQuit.sa_handler = CatchQuitSignal;
    catchQuit.sa_flags = SA_RESTART;
    sigemptyset(&catchQuit.sa_mask);
    for (Taken& taken : m_taken)
        sigaction(taken.signal, &catchQuit, &taken.previous);
}

BoxWatch::~BoxWatch()
{
    for (const Taken& taken : m_taken)
        sigaction(taken.signal, &taken.previous, nullptr);
    if (m_thread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    if (m_taken.empty())
        return;
    const int caught = g_caught.exchange(0);
    g_signalsTaken.store(false);
    if (caught != 0)
        raise(caught);
}

bool BoxWatch::QuitRequested() const { return !m_taken.empty() && g_caught.load() != 0; }

void BoxWatch::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        lock.unlock();
        if (m_answerPings)
            m_answerPings();
        if (QuitRequested())
            EndNewChildren(); // again each time: the box may not have started yet
        lock.lock();
        m_wake.wait_for(lock, kPoll, [this] { return m_stop; });
    }
}

void BoxWatch::EndNewChildren() const
{
    for (const pid_t child : ChildProcesses())
        if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
            kill(child, SIGKILL);
}

} // namespace win32
