#include "platform/win32/boxwatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The handler the program had before the watch (SDL's, in the game).
std::atomic<int> g_handled{0};      // the last signal it got
std::atomic<int> g_handledCount{0};
extern "C" void RecordSignal(int signal)
{
    g_handled.store(signal);
    g_handledCount.fetch_add(1);
}

using Disposition = void (*)(int);

Disposition Current(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

void Set(int signal, Disposition disposition)
{
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// SIGTERM's and SIGINT's dispositions for the test, those of before after it.
class QuitSignals {
public:
    QuitSignals(Disposition term, Disposition interrupt)
    {
        sigaction(SIGTERM, nullptr, &m_term);
        sigaction(SIGINT, nullptr, &m_interrupt);
        Set(SIGTERM, term);
        Set(SIGINT, interrupt);
        g_handled = 0;
        g_handledCount = 0;
    }
    ~QuitSignals()
    {
        sigaction(SIGTERM, &m_term, nullptr);
        sigaction(SIGINT, &m_interrupt, nullptr);
    }

private:
    struct sigaction m_term {}, m_interrupt {};
};

// A child process that waits until it is killed, as SDL's box waits for a
// click; killed and reaped at the end of the test whatever happened.
class WaitingChild {
public:
    WaitingChild() : m_pid(fork())
    {
        if (m_pid == 0)
            for (;;)
                pause();
    }
    ~WaitingChild()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    bool Started() const { return m_pid > 0; }
    // Its end as waitpid gives it, waited for up to 5 s; -1 if it lives on.
    int End()
    {
        int status = 0;
        for (int waited = 0; waited < 500; ++waited) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool Alive() const { return waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid;
    bool m_ended = false;
};

TEST(BoxWatchTest, AQuitSignalKillsTheChildStartedMeanwhileThenReachesTheHandlerOfBefore)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal);
        const QuitSignals handled(RecordSignal, RecordSignal);
        WaitingChild older;
        ASSERT_TRUE(older.Started());
        {
            const win32::BoxWatch watch(nullptr);
            EXPECT_FALSE(watch.QuitRequested());
            WaitingChild box;
            ASSERT_TRUE(box.Started());
            kill(getpid(), signal); // to the process, as from outside
            const int end = box.End();
            ASSERT_NE(end, -1) << "the child lived on";
            EXPECT_TRUE(WIFSIGNALED(end) && WTERMSIG(end) == SIGKILL) << "status " << end;
            EXPECT_TRUE(watch.QuitRequested());
            EXPECT_EQ(g_handledCount.load(), 0);
        }
        EXPECT_EQ(g_handled.load(), signal);
        EXPECT_EQ(g_handledCount.load(), 1);
        EXPECT_EQ(Current(SIGTERM), RecordSignal);
        EXPECT_EQ(Current(SIGINT), RecordSignal);
        EXPECT_TRUE(older.Alive()) << "the child from before the watch was killed";
    }
}

TEST(BoxWatchTest, OnlySignalsWithAHandlerAreCaught)
{
    const struct {
        const char* name;
        Disposition term, interrupt;
    } cases[] = {
        {"SIGTERM handled, SIGINT default", RecordSignal, SIG_DFL},
        {"SIGTERM ignored, SIGINT handled", SIG_IGN, RecordSignal},
        {"SIGTERM default, SIGINT ignored", SIG_DFL, SIG_IGN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuitSignals handled(c.term, c.interrupt);
        {
            const win32::BoxWatch watch(nullptr);
            for (const auto& [signal, before] : {std::pair{SIGTERM, c.term}, std::pair{SIGINT, c.interrupt}}) {
                if (before == RecordSignal)
                    EXPECT_NE(Current(signal), before) << "signal " << signal << " not caught";
                else
                    EXPECT_EQ(Current(signal), before) << "signal " << signal;
            }
        }
        EXPECT_EQ(Current(SIGTERM), c.term);
        EXPECT_EQ(Current(SIGINT), c.interrupt);
    }
}

// No thread can start (each would need more stack than there is memory): the
// watch does nothing, and the box waits for its answer as it would without it.
TEST(BoxWatchTest, WithoutAThreadNothingIsCaught)
{
    const QuitSignals handled(RecordSignal, RecordSignal);
    pthread_attr_t defaults;
    ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 46);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    EXPECT_THROW(std::thread([] {}).join(), std::system_error);
    {
        const win32::BoxWatch watch(nullptr);
        EXPECT_EQ(Current(SIGTERM), RecordSignal);
        EXPECT_EQ(Current(SIGINT), RecordSignal);
    }
    pthread_setattr_default_np(&defaults);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&defaults);
    std::thread([] {}).join();
}

} // namespace
