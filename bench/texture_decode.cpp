// Creating textures from real PNG and JPEG files through
// D3DXCreateTextureFromFileInMemoryEx (one level, no mip generation) on the
// recording device, against libpng / libjpeg decoding the same bytes directly
// into RGBA. Prints the time ratio (goal: within 10%), and that of the
// decoder alone, so that the cost of making the texture shows apart.
#include "platform/d3dx8/d3dx8tex.h"

#include "BenchSupport.h"
#include "PictureBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<std::vector<BYTE>> g_files;
IDirect3DDevice8* g_device = nullptr;

void BM_LibrariesToRgba(benchmark::State& state) { bench::LibrariesToRgba(state, g_files); }

void BM_CreateTextureFromFileInMemory(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::vector<BYTE>& file : g_files) {
            IDirect3DTexture8* texture = nullptr;
            if (FAILED(D3DXCreateTextureFromFileInMemoryEx(g_device, file.data(), static_cast<UINT>(file.size()),
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                           nullptr, &texture)))
                state.SkipWithError("texture creation failed");
            benchmark::DoNotOptimize(texture);
            if (texture)
                texture->Release();
        }
    }
}

void BM_DecodePicture(benchmark::State& state) { bench::DecodePictures(state, g_files); }
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12);

// Short repetitions, interleaved at random, so that load from elsewhere on
// the machine falls on both sides; the ratio compares the best of each.
BENCHMARK(BM_LibrariesToRgba)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12);
BENCHMARK(BM_CreateTextureFromFileInMemory)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12);

} // namespace

int main(int argc, char** argv)
{
    if (!bench::ReadWholeFiles(bench::kPictureFiles, g_files))
        return 1;
    bench::RecordingBenchDevice recording;
    if (!recording.device)
        return 1;
    g_device = recording.device;

    bench::InitializeInterleaved(argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double anchor = reporter.BestRealTime("BM_LibrariesToRgba");
    const double measured = reporter.BestRealTime("BM_CreateTextureFromFileInMemory");
    bench::PrintVerdict("texture_decode: D3DXCreateTextureFromFileInMemory / libpng+libjpeg to RGBA", measured,
                        anchor, {bench::Goal::kAtMost, 1.10});
    const double decode = reporter.BestRealTime("BM_DecodePicture");
    if (anchor > 0 && decode > 0)
        std::printf("texture_decode: DecodePicture alone / libpng+libjpeg to RGBA = %.3f\n", decode / anchor);
    benchmark::Shutdown();
    g_device = nullptr;
    return 0;
}
