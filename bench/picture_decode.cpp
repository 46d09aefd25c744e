// Decoding real PNG and JPEG files through DecodePicture (no mip levels)
// against libpng / libjpeg decoding the same bytes directly into RGBA.
// Prints the time ratio (goal: within 10%).
#include "BenchSupport.h"
#include "PictureBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<std::vector<BYTE>> g_files;

void BM_LibrariesToRgba(benchmark::State& state) { bench::LibrariesToRgba(state, g_files); }

void BM_DecodePicture(benchmark::State& state) { bench::DecodePictures(state, g_files); }

// Many short repetitions, interleaved at random, so that load from elsewhere on
// the machine falls on both sides; the ratio compares the best of each.
BENCHMARK(BM_LibrariesToRgba)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12)->ReportAggregatesOnly(false);
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv)
{
    if (!bench::ReadWholeFiles(bench::kPictureFiles, g_files))
        return 1;
    bench::InitializeInterleaved(argc, argv);
    bench::TimesReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double anchor = reporter.BestRealTime("BM_LibrariesToRgba");
    const double measured = reporter.BestRealTime("BM_DecodePicture");
    bench::PrintVerdict("picture_decode: DecodePicture / libpng+libjpeg to RGBA", measured, anchor,
                        {bench::Goal::kAtMost, 1.10});
    benchmark::Shutdown();
    return 0;
}
