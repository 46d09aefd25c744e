// Loading the largest .x files of Debian's assimp-testmodels (text and
// binary) into meshes with D3DXLoadMeshFromX on the recording device (with
// adjacency and materials, as the model loader asks), against libassimp
// importing the same files with no post-processing (aiProcess flags 0).
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/d3dx8/d3dx8mesh.h"

#include <benchmark/benchmark.h>

#ifdef TORVIK_WITH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include <cstdio>
#include <map>
#include <memory>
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    auto script = std::make_shared<RecordingScript>(RecordingScript::Default());
    IDirect3D8* d3d = Direct3DCreate8Recording(script);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                         &g_device))) {
        std::fprintf(stderr, "no recording device\n");
        return 1;
    }
    for (const std::string& file : kFiles) {
        benchmark::RegisterBenchmark(("D3DXLoadMeshFromX/" + file).c_str(), BM_D3DXLoadMeshFromX, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
#ifdef TORVIK_WITH_ASSIMP
        benchmark::RegisterBenchmark(("AssimpReadFile/" + file).c_str(), BM_AssimpReadFile, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
#endif
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_device->Release();
    d3d->Release();

#ifdef TORVIK_WITH_ASSIMP
    for (const std::string& file : kFiles) {
        double ours = 0;
        double theirs = 0;
        for (const auto& [name, time] : reporter.times) {
            if (name.rfind("D3DXLoadMeshFromX/" + file, 0) == 0)
                ours = time;
            else if (name.rfind("AssimpReadFile/" + file, 0) == 0)
                theirs = time;
        }
        if (ours > 0 && theirs > 0)
            std::printf("%s: D3DXLoadMeshFromX / assimp: %.3f (goal: below 1.0)\n", file.c_str(), ours / theirs);
    }
#else
    std::printf("built without libassimp: no ratio\n");
#endif
    return 0;
}
