// Shared by the benchmarks: windowed devices, whole files read into memory,
// random interleaving of the runs, and a console reporter that keeps each
// run's times for the ratio printed at the end.
#pragma once

#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "tests/support/WindowedParameters.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The test devices' present parameters, with or without the depth buffer.
inline D3DPRESENT_PARAMETERS WindowedParameters(bool depth)
{
    D3DPRESENT_PARAMETERS pp = ::WindowedParameters();
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    return pp;
}

// A windowed device on the default recording script; device is null when it
// could not be made.
class RecordingBenchDevice {
public:
    RecordingBenchDevice()
    {
        d3d = Direct3DCreate8Recording(std::make_shared<RecordingScript>(RecordingScript::Default()));
        D3DPRESENT_PARAMETERS pp = WindowedParameters(false);
        if (d3d && FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                            &device)))
            device = nullptr;
        if (!device)
            std::fprintf(stderr, "no recording device\n");
    }
    ~RecordingBenchDevice()
    {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
    }
    RecordingBenchDevice(const RecordingBenchDevice&) = delete;
    RecordingBenchDevice& operator=(const RecordingBenchDevice&) = delete;

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

// Reads each file whole into `out`; false (naming the file) when one is
// missing or empty.
inline bool ReadWholeFiles(const std::vector<std::string>& paths, std::vector<std::vector<BYTE>>& out)
{
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            std::fprintf(stderr, "missing file %s\n", path.c_str());
            return false;
        }
        out.push_back(std::move(bytes));
    }
    return true;
}

// A ratio's goal: under, at most or at least a value.
struct Goal {
    enum Kind { kUnder, kAtMost, kAtLeast };
    Kind kind;
    double value;

    bool MetBy(double ratio) const
    {
        switch (kind) {
        case kUnder: return ratio < value;
        case kAtMost: return ratio <= value;
        case kAtLeast: return ratio >= value;
        }
        return false;
    }
    std::string Text() const
    {
        static const char* const kWords[] = {"under", "at most", "at least"};
        char text[64];
        std::snprintf(text, sizeof text, "%s %g", kWords[kind], value);
        return text;
    }
};

// The verdict line of a goal that could not be judged, and why:
//   "WHAT: - (goal: under 3) could not judge: WHY".
inline void PrintUnjudged(const std::string& what, const Goal& goal, const std::string& why)
{
    std::printf("%s: - (goal: %s) could not judge: %s\n", what.c_str(), goal.Text().c_str(), why.c_str());
}

// The verdict line of the ratio numerator / denominator against its goal:
//   "WHAT: 1.23 (goal: under 3) met" or "... NOT MET".
// A side that was not measured (0: left out by a filter, failed, or not
// built) gives no ratio: the goal could not be judged.
inline void PrintVerdict(const std::string& what, double numerator, double denominator, const Goal& goal)
{
    if (!(numerator > 0) || !(denominator > 0)) {
        PrintUnjudged(what, goal, numerator > 0 || denominator > 0 ? "one side was not measured"
                                                                   : "neither side was measured");
        return;
    }
    const double ratio = numerator / denominator;
    std::printf("%s: %.2f (goal: %s) %s\n", what.c_str(), ratio, goal.Text().c_str(),
                goal.MetBy(ratio) ? "met" : "NOT MET");
}

// benchmark::Initialize with the runs interleaved at random, so that load
// from elsewhere on the machine falls on every benchmark alike, and five
// repetitions of each (a benchmark's own Repetitions and the command line's
// flags win): the best and the median times then come from several runs.
inline void InitializeInterleaved(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    args.insert(args.begin() + 1, repetitions);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

// The console report, with the times kept by run name: the fastest of a
// benchmark's repetitions, and the aggregates under their own names (e.g.
// "BM_X_median"). Failed runs are left out.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    explicit TimesReporter(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const Times now{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), run.GetAdjustedCPUTime(),
                            run.run_type == Run::RT_Iteration};
            const auto [it, added] = m_times.emplace(run.benchmark_name(), now);
            if (added)
                continue;
            const double bestCpu = std::min(it->second.bestCpu, now.cpu);
            if (!now.iteration || now.real < it->second.real)
                it->second = now;
            it->second.bestCpu = bestCpu;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The lowest real time of the runs (not aggregates) of the benchmark
    // `name`, with any arguments ("name/..."); 0 when none ran.
    double BestRealTime(const std::string& name) const
    {
        double best = 0;
        for (const auto& [runName, t] : m_times) {
            const bool match = runName.compare(0, name.size(), name) == 0 &&
                               (runName.size() == name.size() || runName[name.size()] == '/');
            if (match && t.iteration && (best == 0 || t.real < best))
                best = t.real;
        }
        return best;
    }

    // The lowest CPU time of the repetitions of the run `name`; 0 when none ran.
    double BestCpuTime(const std::string& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() || !it->second.iteration ? 0 : it->second.bestCpu;
    }

    // The median of the repetitions when there are any, else the single run;
    // CPU or real time, 0 when none ran.
    double MedianTime(const std::string& name, bool cpu) const
    {
        auto it = m_times.find(name + "_median");
        if (it == m_times.end())
            it = m_times.find(name);
        if (it == m_times.end())
            return 0;
        return cpu ? it->second.cpu : it->second.real;
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        double bestCpu = 0;  // of the repetitions
        bool iteration = false;
    };
    std::map<std::string, Times> m_times;
};

} // namespace bench
