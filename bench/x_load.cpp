// Loading the largest .x files of Debian's assimp-testmodels (text and
// binary) into meshes with D3DXLoadMeshFromX on the recording device (with
// adjacency and materials, as the model loader asks), against libassimp
// importing the same files with no post-processing (aiProcess flags 0). The
// runs (ten of each) are interleaved at random; each ratio compares the
// fastest runs, so that a burst of load elsewhere does not decide it.
#include "platform/d3dx8/d3dx8mesh.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#ifdef TORVIK_WITH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kDir = "/usr/share/assimp/models/X/";
const std::vector<std::string> kFiles = {"Testwuson.X", "anim_test.x", "fromtruespace_bin32.x"};

IDirect3DDevice8* g_device = nullptr;

void BM_D3DXLoadMeshFromX(benchmark::State& state, const std::string& file)
{
    const std::string path = kDir + file;
    DWORD faces = 0;
    for (auto _ : state) {
        LPD3DXMESH mesh = nullptr;
        LPD3DXBUFFER adjacency = nullptr;
        LPD3DXBUFFER materials = nullptr;
        DWORD count = 0;
        if (FAILED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, g_device, &adjacency, &materials, &count,
                                     &mesh))) {
            state.SkipWithError("load failed");
            return;
        }
        faces = mesh->GetNumFaces();
        mesh->Release();
        adjacency->Release();
        if (materials)
            materials->Release();
    }
    state.counters["faces"] = faces;
}

#ifdef TORVIK_WITH_ASSIMP
void BM_AssimpReadFile(benchmark::State& state, const std::string& file)
{
    const std::string path = kDir + file;
    Assimp::Importer importer;
    unsigned faces = 0;
    for (auto _ : state) {
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            faces += scene->mMeshes[m]->mNumFaces;
        importer.FreeScene();
    }
    state.counters["faces"] = faces;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    bench::RecordingBenchDevice recording;
    if (!recording.device)
        return 1;
    g_device = recording.device;
    for (const std::string& file : kFiles) {
        benchmark::RegisterBenchmark(("D3DXLoadMeshFromX/" + file).c_str(), BM_D3DXLoadMeshFromX, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(10);
#ifdef TORVIK_WITH_ASSIMP
        benchmark::RegisterBenchmark(("AssimpReadFile/" + file).c_str(), BM_AssimpReadFile, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(10);
#endif
    }
    bench::TimesReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_device = nullptr;

    const bench::Goal goal{bench::Goal::kUnder, 1.0};
    for (const std::string& file : kFiles) {
        const std::string what = file + ": D3DXLoadMeshFromX / assimp";
#ifdef TORVIK_WITH_ASSIMP
        bench::PrintVerdict(what, reporter.BestRealTime("D3DXLoadMeshFromX/" + file),
                            reporter.BestRealTime("AssimpReadFile/" + file), goal);
#else
        bench::PrintUnjudged(what, goal, "built without libassimp (package libassimp-dev)");
#endif
    }
    return 0;
}
