// CPU cost of the OpenGL Direct3D device: a frame of 2,000 small draws with
// texture, blend and world-transform changes between them, through the
// device, against the GL calls the device makes for that frame issued
// directly. Both end with glFinish. Prints the ratio device / direct of the
// median main-thread CPU times of interleaved repetitions.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlDirect3D.h"
#include "platform/win32/hwnd.h"

#include "BenchSupport.h"
#include "GlBenchWindow.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDraws = 2000;
constexpr int kTextures = 8;
constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;

struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Scene : bench::GlBenchWindow {
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DTexture8* textures[kTextures] = {};
    std::vector<D3DMATRIX> worlds;
    D3DMATRIX view{};
    bool ok = false;

    Scene()
    {
        if (!CreateDevice(kWidth, kHeight))
            return;

        // 2,000 quads of about 6 x 6 pixels.
        device->CreateVertexBuffer(kDraws * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb);
        BYTE* bytes = nullptr;
        vb->Lock(0, 0, &bytes, 0);
        auto* v = reinterpret_cast<Vertex*>(bytes);
        for (int i = 0; i < kDraws; ++i) {
            const float s = 0.01f;
            const D3DCOLOR c = 0x80FFFFFFu ^ static_cast<DWORD>(i * 0x010305);
            v[i * 4 + 0] = {-s, -s, 0.5f, c, 0, 1};
            v[i * 4 + 1] = {-s, s, 0.5f, c, 0, 0};
            v[i * 4 + 2] = {s, -s, 0.5f, c, 1, 1};
            v[i * 4 + 3] = {s, s, 0.5f, c, 1, 0};
        }
        vb->Unlock();
        for (int t = 0; t < kTextures; ++t) {
            device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
            D3DLOCKED_RECT lr{};
            textures[t]->LockRect(0, &lr, nullptr, 0);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = 0xFF000000u | ((t * 0x1F3A5Cu) ^ (x * y));
            textures[t]->UnlockRect(0);
        }
        for (int i = 0; i < kDraws; ++i) {
            D3DMATRIX m{};
            m._11 = m._22 = m._33 = m._44 = 1.0f;
            m._41 = std::fmod(i * 0.037f, 1.8f) - 0.9f;
            m._42 = std::fmod(i * 0.051f, 1.8f) - 0.9f;
            worlds.push_back(m);
        }
        view = worlds[0];
        view._41 = view._42 = 0.0f;
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetVertexShader(kFvf);
        device->SetStreamSource(0, vb, sizeof(Vertex));
        ok = true;
    }

    ~Scene()
    {
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetStreamSource(0, nullptr, 0);
        }
        for (IDirect3DTexture8* t : textures)
            if (t)
                t->Release();
        if (vb)
            vb->Release();
    }

    // State changes of draw i.
    static DWORD Blend(int i) { return (i & 1) ? TRUE : FALSE; }
    static DWORD SrcBlend(int i) { return (i & 2) ? D3DBLEND_SRCALPHA : D3DBLEND_ONE; }

    void DeviceFrame()
    {
        device->BeginScene();
        for (int i = 0; i < kDraws; ++i) {
            device->SetTexture(0, textures[i % kTextures]);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, Blend(i));
            device->SetRenderState(D3DRS_SRCBLEND, SrcBlend(i));
            device->SetTransform(D3DTS_WORLD, &worlds[i]);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<UINT>(i * 4), 2);
        }
        device->EndScene();
        glFinish();
    }
};

// The calls the device makes for DeviceFrame once its state is settled, as
// read from its draw path: per draw the bound texture, the blend enable,
// function and equation and the world x view modelview; the vertex arrays
// point into the vertex buffer's GL buffer once for the frame.
struct DirectFrame {
    std::vector<float> modelViews; // 16 per draw
    std::vector<GLuint> names;     // per draw
    GLuint vertexBuffer = 0;

    void Record(Scene& scene)
    {
        vertexBuffer = scene.gl->GlBufferName(scene.vb);
        for (int i = 0; i < kDraws; ++i) {
            const float* w = &scene.worlds[i].m[0][0];
            const float* v = &scene.view.m[0][0];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    modelViews.push_back(w[r * 4] * v[c] + w[r * 4 + 1] * v[4 + c] + w[r * 4 + 2] * v[8 + c] +
                                         w[r * 4 + 3] * v[12 + c]);
            names.push_back(scene.gl->GlTextureName(scene.textures[i % kTextures]));
        }
    }

    void Replay()
    {
        // The pointers the device set (it keeps them while they stand).
        const GLsizei stride = sizeof(Vertex);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(12));
        glClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(16));
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < kDraws; ++i) {
            const DWORD blend = Scene::Blend(i);
            if (i == 0 || blend != Scene::Blend(i - 1)) {
                if (blend)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
            }
            if (i == 0 || Scene::SrcBlend(i) != Scene::SrcBlend(i - 1)) {
                glBlendFunc(Scene::SrcBlend(i) == D3DBLEND_SRCALPHA ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glBlendEquation(GL_FUNC_ADD);
            }
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(&modelViews[static_cast<std::size_t>(i) * 16]);
            glBindTexture(GL_TEXTURE_2D, names[static_cast<std::size_t>(i)]);
            glDrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
        }
        glFinish();
    }
};

Scene* g_scene = nullptr;
DirectFrame* g_direct = nullptr;

void BM_DeviceFrame(benchmark::State& state)
{
    if (!g_scene || !g_scene->ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    g_scene->gl->MakeCurrent();
    for (auto _ : state)
        g_scene->DeviceFrame();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond);

void BM_DirectGlFrame(benchmark::State& state)
{
    if (!g_scene || !g_scene->ok || !g_direct) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    g_scene->gl->MakeCurrent();
    for (auto _ : state)
        g_direct->Replay();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DirectGlFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    Scene scene;
    g_scene = &scene;
    DirectFrame direct;
    if (scene.ok) {
        scene.DeviceFrame(); // uploads the textures and settles the state
        direct.Record(scene);
        g_direct = &direct;
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double deviceReal = reporter.MedianTime("BM_DeviceFrame", false);
    const double directReal = reporter.MedianTime("BM_DirectGlFrame", false);
    const double deviceCpu = reporter.MedianTime("BM_DeviceFrame", true);
    const double directCpu = reporter.MedianTime("BM_DirectGlFrame", true);
    // The verdict on this thread's CPU time: llvmpipe rasterises the same
    // pictures for both on its own threads, whose wall time follows the
    // machine's load.
    if (deviceReal > 0 && directReal > 0)
        std::printf("ratio device / direct GL (wall time, no goal): %.2f\n", deviceReal / directReal);
    bench::PrintVerdict("ratio device / direct GL, CPU time of this thread (median)", deviceCpu, directCpu,
                        {bench::Goal::kUnder, 1.5});
    benchmark::Shutdown();
    return 0;
}
