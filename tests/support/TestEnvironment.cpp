// Linked into every test program: tests run headless, in UTC, with a scratch
// folder in the build tree, whatever the calling shell has set. (A list of
// variables does not survive ctest's test discovery as one property.)
// It also installs the golden check of the digest runs (support/GameDigest.h).
#include "support/GoldenHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// ---- golden digests: tests/golden/<Suite>.<Test>.txt, one line per run ----
//   run <index> frames <n> hash <hex> input <hex> | <the last frame's digest>

std::string CurrentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return {};
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

std::string GoldenPath(const std::string& test) { return std::string(TORVIK_SOURCE_DIR) + "/tests/golden/" + test + ".txt"; }

struct GoldenLine {
    int frames = 0;
    std::string hash;
    std::string input;
    std::string last;
};

std::string Hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::map<int, GoldenLine> ReadGolden(const std::string& path)
{
    std::map<int, GoldenLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string run, frames, hash, input, bar;
        int index = -1;
        GoldenLine g;
        if (!(fields >> run >> index >> frames >> g.frames >> hash >> g.hash >> input >> g.input) || run != "run")
            continue;
        const size_t at = line.find(" | ");
        if (at != std::string::npos)
            g.last = line.substr(at + 3);
        lines[index] = g;
    }
    return lines;
}

struct GoldenState {
    std::string test;
    int next = 0;
    std::map<int, GoldenLine> written;  // write mode: this test's runs so far
} g_golden;

int StartRun()
{
    const std::string test = CurrentTestName();
    if (test != g_golden.test) {
        g_golden = GoldenState{};
        g_golden.test = test;
    }
    return g_golden.next++;
}

void FinishRun(const sim::DigestRunResult& r)
{
    const std::string test = CurrentTestName();
    if (test.empty() || test != g_golden.test)
        return;
    const GoldenLine now{r.frames, Hex(r.hash), Hex(r.input), r.last};
    const std::string path = GoldenPath(test);
    const char* write = std::getenv("TORVIK_GOLDEN_WRITE");
    if (write && std::string(write) == "1") {
        g_golden.written[r.index] = now;
        std::ofstream out(path, std::ios::trunc);
        for (const auto& [index, g] : g_golden.written)
            out << "run " << index << " frames " << g.frames << " hash " << g.hash << " input " << g.input << " | "
                << g.last << "\n";
        if (!out)
            ADD_FAILURE() << "cannot write " << path;
        return;
    }
    const std::map<int, GoldenLine> golden = ReadGolden(path);
    const auto found = golden.find(r.index);
    if (found == golden.end()) {
        ADD_FAILURE() << "no golden digest for run " << r.index << " in " << path
                      << " (TORVIK_GOLDEN_WRITE=1 records it)";
        return;
    }
    const GoldenLine& want = found->second;
    if (want.input != now.input) {
        ADD_FAILURE() << "run " << r.index << " of " << path << ": its input file (a level of the data folder) is not "
                      << "the one the golden digest was recorded on; when the change of the level is meant, "
                      << "TORVIK_GOLDEN_WRITE=1 records it again";
        return;
    }
    EXPECT_TRUE(want.frames == now.frames && want.hash == now.hash)
        << "run " << r.index << " of " << test << " differs from its golden digest\n"
        << "  golden: " << want.frames << " frames, hash " << want.hash << ", last: " << want.last << "\n"
        << "  now:    " << now.frames << " frames, hash " << now.hash << ", last: " << now.last;
}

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
        sim::g_digestRunHooks.start = StartRun;
        sim::g_digestRunHooks.finish = FinishRun;
    }
};

const TestEnvironment g_testEnvironment;

} // namespace
