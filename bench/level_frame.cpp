// A level frame through the OpenGL Direct3D device: 20,000 triangles in the
// level vertex format (position, normal, colour, three coordinate sets), a
// texture on stage 0 and a lightmap on stage 1 (MODULATE2X, coordinate set
// 1), both switched for every subset, drawn with ID3DXMesh::DrawSubset at
// 640 x 480. The anchor is the GL the device issues for that frame once its
// state is settled, written out by hand on the same textures and buffers.
// Both end with glFinish. Prints the ratio device / direct per subset count.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlDirect3D.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/win32/hwnd.h"

#include "BenchSupport.h"
#include "GlBenchWindow.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The window size passed to CreateDevice; 640 / 480 also gives the 4:3 aspect ratio of the
// projection.
constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr DWORD kFaces = 20000;
// Each quad is two triangles, so 20,000 faces make 10,000 quads, and the 100 x 100 grid below
// holds exactly that many.
constexpr DWORD kQuads = kFaces / 2;
constexpr DWORD kGrid = 100; // kGrid x kGrid quads
// Subsets cycle through 32 textures and 64 lightmaps, so consecutive subsets always bind a
// different pair and every draw switches both stages.
constexpr int kTextures = 32;
constexpr int kLightmaps = 64;
// The `which` index (0, 1, 2) used by the meshes, the benchmarks and main selects one of these
// counts; it is never the count itself.
constexpr int kSubsetCounts[] = {200, 1000, 3000};

// Laid out in the order kFvf implies: 12 bytes position, 12 normal, 4 colour, 24 for three 2D
// coordinate sets, 52 bytes in all.
struct LevelVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u0, v0, u1, v1, u2, v2;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3;
// Keeps the vertex struct and the flexible vertex format in step, so the mesh's stride matches the
// writes through LevelVertex.
static_assert(kFvf == 0x352 && sizeof(LevelVertex) == 52);

int TextureOf(int subset) { return subset % kTextures; }
// Since 5 and 64 share no factor, any 64 consecutive subsets hit each lightmap exactly once;
// subset 3 gets (15 + 1) % 64 = 16 and subset 13 gets 66 % 64 = 2.
int LightmapOf(int subset) { return (subset * 5 + 1) % kLightmaps; }

// Returns nullptr only when creation fails; otherwise every level it has is filled with a pattern
// from the seed and texel position.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT size, UINT levels, DWORD seed)
{
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(device->CreateTexture(size, size, levels, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    // With levels 0 Direct3D 8 builds the full chain, so a 64-pixel texture has 7 levels (64 down
    // to 1) and each is filled.
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT lr{};
        texture->LockRect(level, &lr, nullptr, 0);
        // Pitch is in bytes and may exceed Width * 4, so the row offset is Pitch / 4 DWORDs rather
        // than Width.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] =
                    0xFF404040u | ((seed * 0x1F3A5Cu) ^ (x * 0x0A0B0Cu) ^ (y * 0x030507u));
        texture->UnlockRect(level);
    }
    return texture;
}

// A grid of quads seen by a perspective camera, cut into `subsets` runs of
// faces with attribute ids 0, 1, 2 ...
ID3DXMesh* MakeLevelMesh(IDirect3DDevice8* device, int subsets)
{
    ID3DXMesh* mesh = nullptr;
    // Four unshared vertices per quad give 40,000 vertices, below 65,536, which is why the index
    // buffer can be written as 16-bit WORDs.
    if (FAILED(D3DXCreateMeshFVF(kFaces, kQuads * 4, D3DXMESH_MANAGED, kFvf, device, &mesh)))
        return nullptr;
    BYTE* bytes = nullptr;
    mesh->LockVertexBuffer(0, &bytes);
    auto* v = reinterpret_cast<LevelVertex*>(bytes);
    for (DWORD q = 0; q < kQuads; ++q) {
        // Quad q sits at column q % 100 and row q / 100; for q = 205 that is x0 = -20 + 40 * 5 /
        // 100 = -18 and y0 = -15 + 30 * 2 / 100 = -14.4, each quad 0.4 wide and 0.3 tall.
        const float x0 = -20.0f + 40.0f * static_cast<float>(q % kGrid) / kGrid;
        const float y0 = -15.0f + 30.0f * static_cast<float>(q / kGrid) / kGrid;
        const float x1 = x0 + 40.0f / kGrid;
        const float y1 = y0 + 30.0f / kGrid;
        const D3DCOLOR c = 0xFFC0C0C0u ^ ((q * 0x010203u) & 0x3F3F3Fu);
        // Bit 0 of k picks the right edge and bit 1 the lower edge, matching the u and w computed
        // from the same bits.
        const float corners[4][2] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
        for (int k = 0; k < 4; ++k) {
            const float u = (k & 1) ? 1.0f : 0.0f;
            const float w = (k & 2) ? 1.0f : 0.0f;
            // Depth runs from 17 at y = -15 to 23 at y = 15, tilting the plane; set 0 spans 0 to 2
            // so the texture repeats twice, set 1 stays within 0.1 to 0.9 of the lightmap, set 2
            // is unused.
            v[q * 4 + k] = {corners[k][0], corners[k][1], 20.0f + 0.2f * corners[k][1], 0, 0, -1, c,
                            u * 2.0f, w * 2.0f, 0.1f + 0.8f * u, 0.1f + 0.8f * w, 0, 0};
        }
    }
    mesh->UnlockVertexBuffer();
    BYTE* indexBytes = nullptr;
    mesh->LockIndexBuffer(0, &indexBytes);
    auto* indices = reinterpret_cast<WORD*>(indexBytes);
    for (DWORD q = 0; q < kQuads; ++q) {
        const WORD b = static_cast<WORD>(q * 4);
        // The two triangles share the edge b+1 to b+2 and keep the same winding order.
        const WORD quad[6] = {b, static_cast<WORD>(b + 1), static_cast<WORD>(b + 2), static_cast<WORD>(b + 2),
                              static_cast<WORD>(b + 1), static_cast<WORD>(b + 3)};
        std::memcpy(indices + q * 6, quad, sizeof quad);
    }
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    for (DWORD f = 0; f < kFaces; ++f)
        attributes[f] = static_cast<DWORD>(static_cast<std::uint64_t>(f) * subsets / kFaces);
    mesh->UnlockAttributeBuffer();
    std::vector<DWORD> adjacency(kFaces * 3);
    mesh->GenerateAdjacency(0.0f, adjacency.data());
    // ATTRSORT builds the attribute table that DrawSubset uses and that Record reads back; it
    // needs the adjacency generated just above.
    mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adjacency.data(), nullptr, nullptr, nullptr);
    return mesh;
}

// `ok` turns true only when the constructor reaches its end; the benchmarks and main check it
// before touching the device.
struct Scene : bench::GlBenchWindow {
    // Zero-initialised so the destructor can release only what was actually created after an early
    // return.
    IDirect3DTexture8* textures[kTextures] = {};
    IDirect3DTexture8* lightmaps[kLightmaps] = {};
    ID3DXMesh* meshes[3] = {};
    bool ok = false;

    Scene()
    {
        if (!CreateDevice(kWidth, kHeight))
            return;
        for (int t = 0; t < kTextures; ++t)
            if (!(textures[t] = MakeTexture(device, 64, 0, static_cast<DWORD>(t))))
                return;
        for (int t = 0; t < kLightmaps; ++t)
            if (!(lightmaps[t] = MakeTexture(device, 16, 1, static_cast<DWORD>(t + 100))))
                return;
        for (int i = 0; i < 3; ++i)
            if (!(meshes[i] = MakeLevelMesh(device, kSubsetCounts[i])))
                return;

        D3DXMATRIX view;
        D3DXMATRIX projection;
        const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // At z = 20 the view spans about ±18.2 in x and ±13.7 in y (20 * tan 0.6), so the ±20 by
        // ±15 grid covers the whole 640 x 480 target, inside the 1 to 100 depth range.
        D3DXMatrixPerspectiveFovLH(&projection, 1.2f, static_cast<float>(kWidth) / kHeight, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // With lighting off the vertex colour reaches stage 0 unchanged as the diffuse argument.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        // Stage 1 doubles the lightmap times the stage 0 result, reads coordinate set 1 and
        // clamps, since set 1 stays within 0.1 to 0.9.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        ok = true;
    }

    // In Direct3D 8 the device keeps references to bound textures, streams and indices, so these
    // bindings are cleared before the objects are released below.
    ~Scene()
    {
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetTexture(1, nullptr);
            device->SetStreamSource(0, nullptr, 0);
            device->SetIndices(nullptr, 0);
        }
        for (ID3DXMesh* m : meshes)
            if (m)
                m->Release();
        for (IDirect3DTexture8* t : textures)
            if (t)
                t->Release();
        for (IDirect3DTexture8* t : lightmaps)
            if (t)
                t->Release();
    }

    // Each subset binds its texture pair, then DrawSubset draws that attribute id's range;
    // glFinish makes each timed frame include the finished rendering, not just queued commands.
    void DeviceFrame(int which)
    {
        ID3DXMesh* mesh = meshes[which];
        const int subsets = kSubsetCounts[which];
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        for (int s = 0; s < subsets; ++s) {
            device->SetTexture(0, textures[TextureOf(s)]);
            device->SetTexture(1, lightmaps[LightmapOf(s)]);
            mesh->DrawSubset(static_cast<DWORD>(s));
        }
        device->EndScene();
        glFinish();
    }
};

// The GL the device issues for a settled frame: the clear, then per subset
// the two texture bindings and one ranged indexed draw from the mesh's
// buffers.
struct DirectFrame {
    // One glDrawRangeElements call: GL names of the pair, the inclusive vertex range, index count
    // and the byte offset into the index buffer.
    struct Draw {
        GLuint texture, lightmap;
        GLuint start, end;
        GLsizei count;
        std::size_t offset;
    };
    std::vector<Draw> draws;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;

    bool Record(Scene& scene, int which)
    {
        ID3DXMesh* mesh = scene.meshes[which];
        DWORD size = 0;
        // The first call with a null table only yields the range count, used to size the table
        // filled by the second.
        mesh->GetAttributeTable(nullptr, &size);
        std::vector<D3DXATTRIBUTERANGE> table(size);
        mesh->GetAttributeTable(table.data(), &size);
        for (const D3DXATTRIBUTERANGE& r : table) {
            const int s = static_cast<int>(r.AttribId);
            // Offsets count 16-bit indices: with 200 subsets, range 1 starts at face 100, so count
            // is 300 and offset is 100 * 3 * 2 = 600 bytes.
            draws.push_back({scene.gl->GlTextureName(scene.textures[TextureOf(s)]),
                             scene.gl->GlTextureName(scene.lightmaps[LightmapOf(s)]), r.VertexStart,
                             r.VertexStart + r.VertexCount - 1, static_cast<GLsizei>(r.FaceCount * 3),
                             static_cast<std::size_t>(r.FaceStart) * 3 * sizeof(WORD)});
        }
        // The device leaves the mesh's buffers bound after DrawSubset.
        IDirect3DVertexBuffer8* vb = nullptr;
        IDirect3DIndexBuffer8* ib = nullptr;
        UINT stride = 0;
        UINT base = 0;
        // Direct3D 8 getters add a reference to what they return; the GL names are taken first,
        // then the references are dropped below.
        scene.device->GetStreamSource(0, &vb, &stride);
        scene.device->GetIndices(&ib, &base);
        vertexBuffer = scene.gl->GlBufferName(vb);
        indexBuffer = scene.gl->GlBufferName(ib);
        if (vb)
            vb->Release();
        if (ib)
            ib->Release();
        // False when either buffer has no GL name or the table gave no ranges; main then reports
        // it.
        return vertexBuffer != 0 && indexBuffer != 0 && !draws.empty();
    }

    void Replay()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // glClear honours the colour and depth write masks, so both are opened before clearing.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Bound once for all draws; vertex layout and texture-stage state come from the device
        // frame run just before timing.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        for (const Draw& d : draws) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, d.texture);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, d.lightmap);
            // With an element buffer bound, the pointer argument is read as a byte offset into it.
            glDrawRangeElements(GL_TRIANGLES, d.start, d.end, d.count, GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(d.offset));
        }
        glFinish();
    }
};

// Points at the Scene in main; g_direct is indexed by the same `which` as the meshes.
Scene* g_scene = nullptr;
DirectFrame g_direct[3];

void BM_DeviceLevelFrame(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    if (!g_scene || !g_scene->ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The scene's context must be current before any device or GL call in the timed loop.
    g_scene->gl->MakeCurrent();
    for (auto _ : state)
        g_scene->DeviceFrame(which);
    state.counters["subsets"] = kSubsetCounts[which];
}
BENCHMARK(BM_DeviceLevelFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DirectGlLevelFrame(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    if (!g_scene || !g_scene->ok || g_direct[which].draws.empty()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    g_scene->gl->MakeCurrent();
    // Start from the state the device leaves after this frame.
    g_scene->DeviceFrame(which);
    for (auto _ : state)
        g_direct[which].Replay();
    state.counters["subsets"] = kSubsetCounts[which];
}
BENCHMARK(BM_DirectGlLevelFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    Scene scene;
    g_scene = &scene;
    if (scene.ok) {
        for (int i = 0; i < 3; ++i) {
            scene.DeviceFrame(i); // uploads, and settles the state
            // Must follow the DeviceFrame of the same mesh, because Record reads the buffers that
            // frame left bound.
            if (!g_direct[i].Record(scene, i))
                std::fprintf(stderr, "no buffer objects to replay from (%d subsets)\n", kSubsetCounts[i]);
        }
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians, and the best runs: llvmpipe's threads make single runs slow
    // whenever the machine is busy.
    for (int i = 0; i < 3; ++i) {
        // Builds names such as "BM_DeviceLevelFrame/1", matching the Arg(0) to Arg(2)
        // registrations.
        const std::string arg = "/" + std::to_string(i);
        const double device = reporter.MedianTime("BM_DeviceLevelFrame" + arg, false);
        const double direct = reporter.MedianTime("BM_DirectGlLevelFrame" + arg, false);
        const double bestDevice = reporter.BestRealTime("BM_DeviceLevelFrame" + arg);
        const double bestDirect = reporter.BestRealTime("BM_DirectGlLevelFrame" + arg);
        // The line is printed only when all four times were found; the verdict below uses the best
        // runs against the goal kUnder 1.3.
        if (device > 0 && direct > 0 && bestDevice > 0 && bestDirect > 0)
            std::printf("%d subsets: device %.2f ms, direct GL %.2f ms, ratio %.2f (median); best %.2f / %.2f ms\n",
                        kSubsetCounts[i], device, direct, device / direct, bestDevice, bestDirect);
        bench::PrintVerdict(std::to_string(kSubsetCounts[i]) + " subsets, best device / direct GL", bestDevice,
                            bestDirect, {bench::Goal::kUnder, 1.3});
    }
    benchmark::Shutdown();
    return 0;
}
