// Posing and skinning one animated model per frame: BCN_Epileptic.X (three
// skinned meshes, 54 bones, 57 animated frames) animated to a new tick time
// (Animate, the frame matrices, the bone palette and UpdateSkinnedMesh of
// each mesh), against a plain loop that moves the same number of vertices
// (position and normal) through one matrix and writes them out at the same
// stride. Prints the ratio skinning / plain loop.
#include "models/SkinnedXModel.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kModel = "/usr/share/assimp/models/X/BCN_Epileptic.X";

// Owns the recording device and the loaded model for the whole run. It walks the frame tree for
// meshes and sums their vertices. ok is true only when exactly one animation was read and at least
// one mesh was collected; otherwise both benchmarks skip with an error.
struct Scene {
    bench::RecordingBenchDevice recording;
    std::unique_ptr<CSkinnedXModel> model;
    std::vector<SkinMeshContainer*> containers;
    DWORD vertices = 0;
    UINT stride = 0;
    bool ok = false;

    Scene()
    {
        // No device means ok stays false and no model is created.
        if (!recording.device)
            return;
        // The global device is set before the model is made and loaded, and cleared in the
        // destructor only after the model is released.
        g_pd3dDevice = recording.device;
        model = std::make_unique<CSkinnedXModel>();
        if (FAILED(model->LoadXFile(kModel)))
            return;
        const std::filesystem::path dsc = std::filesystem::temp_directory_path() / "bench_skin_pose.dsc";
        // Writes a description file with a single animation line, which the ok test below expects
        // as m_animationCount == 1.
        std::ofstream(dsc) << "1\njump 0-15840-1\n";
        model->ReadDsc(dsc.string().c_str());
        Collect(model->m_pFrameRoot);
        for (SkinMeshContainer* c : containers) {
            vertices += c->pRenderMesh->GetNumVertices();
            // Each container overwrites stride, so the last collected mesh's vertex size is what
            // the plain loop writes at.
            stride = D3DXGetFVFVertexSize(c->pRenderMesh->GetFVF());
        }
        ok = model->m_animationCount == 1 && !containers.empty();
    }
    ~Scene()
    {
        // Releases the model before the global device pointer is cleared; the recording member is
        // destroyed after this body runs.
        model.reset();
        g_pd3dDevice = nullptr;
    }
    // Depth first over siblings and children, keeping only containers with both a skin mesh and a
    // render mesh.
    void Collect(SkinFrame* frame)
    {
        for (; frame; frame = frame->pSibling) {
            for (SkinMeshContainer* c = frame->pMeshContainer; c; c = c->pNext) {
                if (c->pSkinMesh && c->pRenderMesh)
                    containers.push_back(c);
            }
            Collect(frame->pFirstChild);
        }
    }

    // One frame's posing and skinning: what Render does before its draw calls.
    void Pose(float time)
    {
        model->Animate(time);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The root is reset to identity every call, so each pose depends only on the new time.
        model->m_pFrameRoot->matLocal = identity;
        model->m_drawMatrix = model->m_orientation;
        model->UpdateFrames(model->m_pFrameRoot, &identity);
        for (SkinMeshContainer* c : containers) {
            const DWORD bones = c->NumBones();
            for (DWORD i = 0; i < bones; ++i) {
                D3DXMATRIX boneToWorld;
                D3DXMatrixMultiply(&boneToWorld, c->ppBoneMatrices[i], &model->m_drawMatrix);
                // palette[i] = offset × bone × draw matrix: a mesh vertex goes into bone space,
                // through the posed bone, then through the model's draw matrix.
                D3DXMatrixMultiply(&c->palette[i], &c->pBoneOffsetMatrices[i], &boneToWorld);
            }
            c->pSkinMesh->UpdateSkinnedMesh(c->palette.data(), nullptr, c->pRenderMesh);
        }
    }
};

Scene* g_scene = nullptr;

void BM_PoseAndSkin(benchmark::State& state)
{
    if (!g_scene || !g_scene->ok) {
        state.SkipWithError("model not loaded");
        return;
    }
    float time = 0;
    for (auto _ : state) {
        g_scene->Pose(time);
        // A new time each iteration, so no iteration repeats the previous pose.
        time += 97.0f;
        // Keeps the render mesh writes from being optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * g_scene->vertices);
}
BENCHMARK(BM_PoseAndSkin)->Unit(benchmark::kMicrosecond);

void BM_TransformLoop(benchmark::State& state)
{
    if (!g_scene || !g_scene->ok) {
        state.SkipWithError("model not loaded");
        return;
    }
    const DWORD n = g_scene->vertices;
    const UINT stride = g_scene->stride;
    // Six floats per vertex: a position, then a normal. Values cycle as (i % 17) × 0.1, so 0, 0.1,
    // … 1.6.
    std::vector<float> source(static_cast<size_t>(n) * 6);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>(i % 17) * 0.1f;
    std::vector<BYTE> target(static_cast<size_t>(n) * stride);
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 0.2f, 0.1f);
    float step = 0;
    for (auto _ : state) {
        // The translation changes each pass, so the matrix is not loop invariant.
        m._41 = step;
        step += 0.001f;
        // Rows 0 to 2 of k rotate, and row 3 translates. Normals use only rows 0 to 2.
        float k[4][3];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c)
                k[r][c] = m.m[r][c];
        }
        const float* s = source.data();
        BYTE* out = target.data();
        for (DWORD v = 0; v < n; ++v, s += 6, out += stride) {
            float p[3];
            float q[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = s[0] * k[0][c] + s[1] * k[1][c] + s[2] * k[2][c] + k[3][c];
                q[c] = s[3] * k[0][c] + s[4] * k[1][c] + s[5] * k[2][c];
            }
            // 24 bytes per vertex (position, then normal) at the start of each stride slot.
            std::memcpy(out, p, 12);
            std::memcpy(out + 12, q, 12);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    Scene scene;
    g_scene = &scene;
    if (scene.ok) {
        std::printf("%u skinned vertices in %zu meshes, %u bytes each\n", scene.vertices, scene.containers.size(),
                    scene.stride);
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double skin = reporter.MedianTime("BM_PoseAndSkin", true);
    const double plain = reporter.MedianTime("BM_TransformLoop", true);
    bench::PrintVerdict("pose and skin / plain transform loop", skin, plain, {bench::Goal::kUnder, 3});
    // Cleared before scene is destroyed at the end of main.
    g_scene = nullptr;
    benchmark::Shutdown();
    return 0;
}
