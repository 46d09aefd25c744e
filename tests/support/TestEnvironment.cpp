// Linked into every test program: tests run headless, in UTC, with a scratch
// folder in the build tree, whatever the calling shell has set. (A list of
// variables does not survive ctest's test discovery as one property.)
#include <cstdlib>
#include <ctime>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TZ", "UTC", 1);
        // Mesa's software rasteriser draws on the calling thread: fewer threads
        // for the leak checker to stop at exit.
        setenv("LP_NUM_THREADS", "0", 0);
        tzset();
        setenv("TORVIK_TEST_TMP", TORVIK_TEST_TMP, 0);
    }
};

const TestEnvironment g_testEnvironment;

} // namespace
