// Pixel tests of the OpenGL device under SDL's offscreen driver.
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlDirect3D.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/win32/hwnd.h"
#include "support/GlTestDevice.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The device and window open at kSize by kSize, and the probe coordinates assume 64: quads ending
// at 31.5 split the target into halves.
constexpr UINT kSize = 64;

// Field order matches kRhwFvf: a position in pixels with z and rhw, one diffuse colour, then one
// uv pair.
struct RhwVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// Pre-transformed positions skip the world, view and projection transforms, so Quad's coordinates
// land directly on pixels.
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// With D3DFVF_XYZ | D3DFVF_NORMAL and no colour, lit draws take every colour from the material.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// Each test opens a fresh device in SetUp and closes it in TearDown; the handles are copied into
// members so the case lambdas reach them through the fixture.
class GlDeviceTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal failure in Open stops SetUp, so no test body runs against a device that was
        // never opened.
        ASSERT_NO_FATAL_FAILURE(gpu.Open(kSize, kSize));
        window = gpu.window;
        hwnd = gpu.hwnd;
        d3d = gpu.d3d;
        device = gpu.device;
        gl = gpu.gl;
    }
    void TearDown() override { gpu.Close(); }
    DWORD Pixel(UINT x, UINT y) { return gpu.Pixel(x, y); }
    // Creates a one-level A8R8G8B8 managed texture from texels given row by row, w times h entries
    // in 0xAARRGGBB form, and records it for ReleaseTextures.
    IDirect3DTexture8* MakeTexture(UINT w, UINT h, const std::vector<DWORD>& texels)
    {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Rows are copied one at a time because the locked Pitch may be wider than w * 4 bytes.
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
        t->UnlockRect(0);
        textures.push_back(t);
        return t;
    }
    // Screen quad from (x0, y0) to (x1, y1) in D3D pixel coordinates.
    void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR color, float u1 = 1.0f, float v1 = 1.0f)
    {
        // Strip order is top-left, top-right, bottom-left, bottom-right; u1 and v1 above 1 let the
        // address-mode cases sample past the texture's edge.
        const RhwVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                                {x1, y0, z, 1, color, u1, 0},
                                {x0, y1, z, 1, color, 0, v1},
                                {x1, y1, z, 1, color, u1, v1}};
        // Set on each call because the cases switch vertex shaders between draws.
        device->SetVertexShader(kRhwFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }
    // Light 0: grey diffuse and specular levels (white by default), directional along +z, on.
    static void LightAlongZ(IDirect3DDevice8* d, float diffuse = 1.0f, float specular = 0.0f)
    {
        // Zero-initialised, so the light's ambient colour, position, range and attenuation are all
        // zero.
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {diffuse, diffuse, diffuse, 1.0f};
        light.Specular = {specular, specular, specular, 1.0f};
        // The light travels along +z, into the screen; the test normals (0, 0, -1) point back at
        // it, so N.L is 1 and a diffuse level of 0.5 gives exactly half the material's diffuse.
        light.Direction = {0.0f, 0.0f, 1.0f};
        d->SetLight(0, &light);
        d->LightEnable(0, TRUE);
    }
    // The edges at -0.5 and kSize - 0.5 take in every pixel centre from 0 to 63.
    void FullQuad(D3DCOLOR color, float z = 0.5f) { Quad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, z, color); }
    // A triangle in clip space (identity transforms) with z = 0.5.
    void Triangle(float ax, float ay, float bx, float by, float cx, float cy, D3DCOLOR color)
    {
        // No transform is set, so x and y are clip coordinates from -1 to 1 with y pointing up,
        // and the winding on screen decides culling.
        struct V {
            float x, y, z;
            D3DCOLOR c;
        } v[3] = {{ax, ay, 0.5f, color}, {bx, by, 0.5f, color}, {cx, cy, 0.5f, color}};
        // Lighting is turned off so the vertex colour reaches the pixels unchanged; later draws
        // that want lighting have to turn it back on.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3D_OK);
    }
    // Stages 0 and 1 are unbound first so the device holds no texture once they are released;
    // clearing the list keeps the next case from releasing them again.
    void ReleaseTextures()
    {
        device->SetTexture(0, nullptr);
        device->SetTexture(1, nullptr);
        for (IDirect3DTexture8* t : textures)
            t->Release();
        textures.clear();
    }

    GlTestDevice gpu;
    SDL_Window* window = nullptr;
    HWND hwnd = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    GlDevice* gl = nullptr;
    std::vector<IDirect3DTexture8*> textures;
};

struct Probe {
    UINT x;
    UINT y;
    D3DCOLOR color; // 0xRRGGBB expected (alpha ignored)
};

// draw runs between BeginScene and EndScene on a device just reset and cleared to kClear; probes
// are read after EndScene.
struct PixelCase {
    const char* name;
    std::function<void(GlDeviceTest&, IDirect3DDevice8*)> draw;
    std::vector<Probe> probes;
};

TEST_F(GlDeviceTest, FixedFunctionCasesDrawTheExpectedPixels)
{
    // Its RGB part, 0x000040, is what a probe expects where nothing was drawn.
    const D3DCOLOR kClear = 0xFF000040;
    const std::vector<PixelCase> cases = {
        {"clear and depth test",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // Red fills the target at depth 0.5; green at 0.7 fails the default depth test on the
             // left half, yellow at 0.3 passes on the top half, and cyan at 0.9 only draws because
             // ZFUNC becomes ALWAYS, so (40, 40) stays red.
             t.FullQuad(0xFFFF0000, 0.5f);
             t.Quad(-0.5f, -0.5f, 31.5f, 63.5f, 0.7f, 0xFF00FF00); // behind: hidden
             t.Quad(-0.5f, -0.5f, 63.5f, 31.5f, 0.3f, 0xFFFFFF00); // in front: drawn
             d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
             t.Quad(47.5f, 47.5f, 63.5f, 63.5f, 0.9f, 0xFF00FFFF);
         },
         {{10, 50, 0xFF0000}, {10, 10, 0xFFFF00}, {50, 10, 0xFFFF00}, {55, 55, 0x00FFFF}, {40, 40, 0xFF0000}}},
        {"pre-transformed vertices with rhw other than 1 stay in place, indexed from a later vertex",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // Vertices 0 and 1 are never drawn; the quad covers the left half.
             const RhwVertex v[6] = {{0, 0, 0, 0, 0xFF0000FF, 0, 0},          {64, 64, 0, 0, 0xFF0000FF, 0, 0},
                                     {-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0}, {31.5f, -0.5f, 0.5f, 0.25f, 0xFFFF0000, 1, 0},
                                     {-0.5f, 63.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 1}, {31.5f, 63.5f, 0.5f, 0.25f, 0xFFFF0000, 1, 1}};
             // Only vertices 2 to 5 are indexed, and the minimum index and vertex count given
             // below cover just them; their rhw of 0.5 and 0.25 must not move the pixel positions,
             // so the edge stays at x 31.5 between probes 29 and 34.
             const WORD indices[4] = {2, 3, 4, 5};
             d->SetVertexShader(kRhwFvf);
             EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 4, 2, indices, D3DFMT_INDEX16, v,
                                                 sizeof(RhwVertex)),
                       D3D_OK);
         },
         {{2, 2, 0xFF0000}, {29, 60, 0xFF0000}, {34, 2, 0x000040}, {60, 60, 0x000040}}},
        {"clear keeps outside the rectangle",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // The right and bottom edges are exclusive: pixel 15 is cleared and pixel 16 keeps
             // the background.
             const D3DRECT r{0, 0, 16, 16};
             d->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
         },
         {{8, 8, 0x00FF00}, {15, 15, 0x00FF00}, {16, 16, 0x000040}, {40, 8, 0x000040}}},
        {"clockwise triangles are front faces, CCW culls the others",
         [](GlDeviceTest& t, IDirect3DDevice8*) {
             // Screen-clockwise (y up in clip space): bottom-left, top-left, top-right.
             t.Triangle(-1, -1, -1, 1, 1, 1, 0xFFFF0000);
             // Counter-clockwise: bottom-left, bottom-right, top-right.
             t.Triangle(-1, -1, 1, -1, 1, 1, 0xFF00FF00);
         },
         {{8, 4, 0xFF0000}, {56, 60, 0x000040}}},
        {"CULL_CW keeps the counter-clockwise ones",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // With CULL_CW the red clockwise triangle is dropped and the green one in the lower
             // right is drawn, the reverse of the default case above.
             d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
             t.Triangle(-1, -1, -1, 1, 1, 1, 0xFFFF0000);
             t.Triangle(-1, -1, 1, -1, 1, 1, 0xFF00FF00);
         },
         {{8, 4, 0x000040}, {56, 60, 0x00FF00}}},
        {"directional light with material colours and ambient",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // Diffuse: 0.5 light times red material 1.0 gives 0x80 red; ambient: 0x40 times the
             // blue material ambient gives 0x40 blue, so the expected pixel is 0x800040.
             LightAlongZ(d, 0.5f);
             D3DMATERIAL8 m{};
             m.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
             m.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
             d->SetMaterial(&m);
             d->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
             // The stage passes the lit diffuse colour only, so no texture sampling changes the
             // result.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             const LitVertex v[4] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1},
                                     {1, 1, 0.5f, 0, 0, -1}};
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
         },
         {{32, 32, 0x800040}}},
        {"lit geometry without normals gets emissive and ambient only",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // With no normal the diffuse term drops out: 0x40 ambient times the white material
             // ambient adds 0x40 to each channel and the 0.5 green emissive adds 0x80, giving
             // 0x40C040.
             LightAlongZ(d);
             D3DMATERIAL8 m{};
             m.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
             m.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
             m.Emissive = {0.0f, 0.5f, 0.0f, 0.0f};
             d->SetMaterial(&m);
             d->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
             const float v[4][3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
             d->SetVertexShader(D3DFVF_XYZ);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
         },
         {{32, 32, 0x40C040}}},
        {"vertex colour is the diffuse material by default",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // A white light facing the quad; the blue vertex colours stand in for the red
             // material diffuse, so the upper right shows 0x0000FF.
             LightAlongZ(d);
             D3DMATERIAL8 m{};
             m.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
             d->SetMaterial(&m);
             struct V {
                 float x, y, z, nx, ny, nz;
                 D3DCOLOR c;
             } v[4] = {{-1, -1, 0.5f, 0, 0, -1, 0xFF0000FF}, {-1, 1, 0.5f, 0, 0, -1, 0xFF0000FF},
                       {1, -1, 0.5f, 0, 0, -1, 0xFF0000FF}, {1, 1, 0.5f, 0, 0, -1, 0xFF0000FF}};
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
             // The material is still red for a draw without vertex colours.
             const LitVertex w[4] = {{-1, -1, 0.4f, 0, 0, -1}, {-1, 0, 0.4f, 0, 0, -1}, {0, -1, 0.4f, 0, 0, -1},
                                     {0, 0, 0.4f, 0, 0, -1}};
             // The second quad covers the lower left quarter at the nearer depth 0.4 and has no
             // colours, so (16, 48) must show the material's red again.
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, w, sizeof(LitVertex));
         },
         {{48, 16, 0x0000FF}, {16, 48, 0xFF0000}}},
        {"stage ops SELECTARG1 / MODULATE / MODULATE2X / TFACTOR",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             IDirect3DTexture8* tex = t.MakeTexture(2, 2, std::vector<DWORD>(4, 0xFF804020));
             d->SetTexture(0, tex);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             // The default first argument is the texture, so the quad shows the texel 0x804020 and
             // ignores the grey diffuse.
             t.Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0.5f, 0xFF808080);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
             // Texture times the 0x80 diffuse halves each channel: 0x804020 becomes 0x402010.
             t.Quad(15.5f, -0.5f, 31.5f, 15.5f, 0.5f, 0xFF808080);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
             // Doubling the modulated result gives back 0x804020.
             t.Quad(31.5f, -0.5f, 47.5f, 15.5f, 0.5f, 0xFF808080);
             d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             // Selecting the texture factor paints 0x00FF00 whatever the texture and diffuse are.
             t.Quad(47.5f, -0.5f, 63.5f, 15.5f, 0.5f, 0xFF808080);
             // Stage 1: current x tfactor.
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
             d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
             d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
             d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF80FF00);
             // Stage 0 selects the texel 0x804020 and stage 1 multiplies it by 0x80FF00: 0x80
             // times 0x80 gives 0x40, 0x40 times 0xFF stays 0x40, and the blue becomes 0, so
             // 0x404000.
             t.Quad(-0.5f, 15.5f, 15.5f, 31.5f, 0.5f, 0xFF808080);
             // A stage without texture samples white.
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
             d->SetTexture(0, nullptr);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             // Stage 1 is disabled again and stage 0 multiplies a missing texture, read as white,
             // by the diffuse, so the quad keeps 0x204080.
             t.Quad(15.5f, 15.5f, 31.5f, 31.5f, 0.5f, 0xFF204080);
             // Stage 0 disabled: the diffuse colour.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
             // With stage 0 disabled no stage runs and the diffuse colour 0x102030 passes through.
             t.Quad(31.5f, 15.5f, 47.5f, 31.5f, 0.5f, 0xFF102030);
         },
         {{8, 8, 0x804020},
          {24, 8, 0x402010},
          {40, 8, 0x804020},
          {56, 8, 0x00FF00},
          {8, 24, 0x404000},
          {24, 24, 0x204080},
          {40, 24, 0x102030}}},
        {"alpha test GREATEREQUAL 1 drops transparent texels",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // The left texel has alpha 0 and fails GREATEREQUAL 1, so the left half keeps the
             // background; the opaque right texel draws red.
             IDirect3DTexture8* tex = t.MakeTexture(2, 1, {0x00FF0000, 0xFFFF0000});
             d->SetTexture(0, tex);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAREF, 1);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             t.FullQuad(0xFFFFFFFF);
         },
         {{16, 32, 0x000040}, {48, 32, 0xFF0000}}},
        {"SRCALPHA/INVSRCALPHA and ONE/ONE blending",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // The stage passes both the diffuse colour and its alpha, so the blend factors come
             // from the vertex colours.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             // Alpha 0x80, about one half: half of 0xFF red over half of the 0x000040 background
             // gives 0x800020.
             t.Quad(-0.5f, -0.5f, 31.5f, 63.5f, 0.5f, 0x80FF0000);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
             // ONE/ONE adds 0x600000 to the background and ignores the alpha of 0, giving
             // 0x600040.
             t.Quad(31.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0x00600000);
         },
         {{16, 32, 0x800020}, {48, 32, 0x600040}}},
        {"WRAP repeats the picture beyond its edge, CLAMP stretches the border",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // u and v run from 0 to 2 over 32 pixels, so each texel spans 8 pixels: wrapping
             // repeats red, green at x 4, 12 and 20, while clamping holds the edge texels from
             // pixel 48 on.
             IDirect3DTexture8* tex = t.MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
             d->SetTexture(0, tex);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             t.Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0.5f, 0xFFFFFFFF, 2.0f, 2.0f);
             d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
             d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
             t.Quad(31.5f, 31.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFF, 2.0f, 2.0f);
         },
         {{4, 4, 0xFF0000},
          {12, 4, 0x00FF00},
          {20, 4, 0xFF0000},
          {28, 28, 0xFFFFFF},
          {20, 12, 0x0000FF},
          {36, 36, 0xFF0000},
          {60, 36, 0x00FF00},
          {60, 60, 0xFFFFFF}}},
        {"XYZRHW quads land on exact pixels",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             // Edges at half-pixel offsets put the corners between pixel centres, so exactly
             // pixels 10 to 19 are covered on each axis.
             t.Quad(9.5f, 9.5f, 19.5f, 19.5f, 0.5f, 0xFFFFFFFF);
             // A 2 x 2 texture on a 2 x 2 pixel quad maps texel to pixel.
             IDirect3DTexture8* tex = t.MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
             d->SetTexture(0, tex);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             // Two pixels for two texels: each pixel centre falls in one texel, so the four pixels
             // take the four colours in order.
             t.Quad(39.5f, 39.5f, 41.5f, 41.5f, 0.5f, 0xFFFFFFFF);
         },
         {{10, 10, 0xFFFFFF},
          {19, 19, 0xFFFFFF},
          {9, 10, 0x000040},
          {10, 9, 0x000040},
          {20, 19, 0x000040},
          {19, 20, 0x000040},
          {40, 40, 0xFF0000},
          {41, 40, 0x00FF00},
          {40, 41, 0x0000FF},
          {41, 41, 0xFFFF00}}},
        {"camera-space normals through a texture transform (sphere map)",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // Every vertex has the same normal, so the whole quad takes one texel and the corner
             // probe at (4, 60) matches the centre.
             IDirect3DTexture8* tex = t.MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
             d->SetTexture(0, tex);
             d->SetRenderState(D3DRS_LIGHTING, FALSE);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
             d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
             // The texture coordinates come from the normal in camera space, and COUNT2 keeps two
             // outputs of the texture matrix; the view transform is identity here, so the normals
             // reach the matrix unchanged.
             d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
             d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
             D3DMATRIX m{};
             m._11 = 0.5f;
             m._22 = -0.5f;
             m._41 = 0.5f;
             m._42 = 0.5f;
             m._44 = 1.0f;
             d->SetTransform(D3DTS_TEXTURE0, &m);
             // u = 0.5 nx + 0.5 = 0.75, v = -0.5 ny + 0.5 = 0.25: texel (1, 0).
             const LitVertex v[4] = {{-1, -1, 0.5f, 0.5f, 0.5f, -0.7f}, {-1, 1, 0.5f, 0.5f, 0.5f, -0.7f},
                                     {1, -1, 0.5f, 0.5f, 0.5f, -0.7f}, {1, 1, 0.5f, 0.5f, 0.5f, -0.7f}};
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
         },
         {{32, 32, 0x00FF00}, {4, 60, 0x00FF00}}},
        {"2D coordinates are (u, v, 1): a texture translation sits in the third row",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // Across the quad u runs from 0 to 1; plus 0.5 the left half reads texel column 1
             // (green) and the right half wraps back to column 0 (red), while v is unchanged, so
             // (8, 40) is the white texel.
             IDirect3DTexture8* tex = t.MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
             d->SetTexture(0, tex);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
             D3DMATRIX m{};
             m._11 = m._22 = m._33 = m._44 = 1.0f;
             m._31 = 0.5f; // u + 0.5
             m._42 = 0.5f; // ignored: the fourth coordinate is 0
             d->SetTransform(D3DTS_TEXTURE0, &m);
             t.FullQuad(0xFFFFFFFF);
         },
         {{8, 8, 0x00FF00}, {40, 8, 0xFF0000}, {8, 40, 0xFFFFFF}}},
        {"D3D's projection depth range: near plane at z 0, far at z 1",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             (void)t;
             // A 90 degree field of view with aspect 1, near 1 and far 10; at depth z the screen
             // spans x and y from -z to z, which is why quad scales its corners by z.
             D3DXMATRIX proj;
             D3DXMatrixPerspectiveFovLH(&proj, 1.5707964f, 1.0f, 1.0f, 10.0f);
             d->SetTransform(D3DTS_PROJECTION, &proj);
             d->SetRenderState(D3DRS_LIGHTING, FALSE);
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             const auto quad = [&](float x0, float x1, float z, D3DCOLOR c) {
                 struct V {
                     float x, y, z;
                     D3DCOLOR c;
                 } v[4] = {{x0 * z, -z, z, c}, {x0 * z, z, z, c}, {x1 * z, -z, z, c}, {x1 * z, z, z, c}};
                 d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
             };
             quad(-1.0f, -0.5f, 0.9f, 0xFFFF0000);  // before the near plane: clipped
             quad(-0.5f, 0.0f, 1.1f, 0xFF00FF00);   // just inside
             quad(0.0f, 0.5f, 9.9f, 0xFF0000FF);    // just inside the far plane
             quad(0.5f, 1.0f, 10.5f, 0xFFFFFFFF);   // beyond: clipped
             // Depth order follows z: a nearer quad hides a farther one.
             quad(-0.5f, 0.0f, 5.0f, 0xFFFFFF00);
         },
         {{4, 32, 0x000040}, {20, 32, 0x00FF00}, {40, 32, 0x0000FF}, {60, 32, 0x000040}}},
        {"lightmapped wall through a mesh: stage 1 MODULATE2X on coordinate set 1",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // Stage 0 reads set 0 across the wall; the lightmap's set 1 stays on its left texel.
             struct LevelVertex {
                 // The layout has to agree with the FVF passed to D3DXCreateMeshFVF: position,
                 // normal, colour, then three uv pairs.
                 float x, y, z, nx, ny, nz;
                 D3DCOLOR c;
                 float u0, v0, u1, v1, u2, v2;
             };
             const LevelVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                                       {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                                       {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1, 0.25f, 0.5f, 0.75f, 0.5f},
                                       {1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1, 0.25f, 0.5f, 0.75f, 0.5f}};
             // Both triangles are clockwise on screen, so the default culling keeps them.
             const WORD faces[6] = {0, 1, 2, 2, 1, 3};
             ID3DXMesh* mesh = nullptr;
             ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, 0x352, d, &mesh), D3D_OK);
             BYTE* bytes = nullptr;
             mesh->LockVertexBuffer(0, &bytes);
             std::memcpy(bytes, v, sizeof v);
             mesh->UnlockVertexBuffer();
             mesh->LockIndexBuffer(0, &bytes);
             std::memcpy(bytes, faces, sizeof faces);
             mesh->UnlockIndexBuffer();
             // The attribute sort comes before DrawSubset(0), which then draws the faces of subset
             // 0.
             ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
             d->SetRenderState(D3DRS_LIGHTING, FALSE);
             // Set 0 runs u from 0 to 1, so the left half samples 0xFF604020 and the right half
             // 0xFF204060.
             d->SetTexture(0, t.MakeTexture(2, 1, {0xFF604020, 0xFF204060}));
             d->SetTexture(1, t.MakeTexture(2, 1, {0xFF8040C0, 0xFF000000}));
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
             d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
             // Stage 1 reads coordinate set 1 at u 0.25, the lightmap's left texel; the third
             // set's u of 0.75 would land on its black texel and turn the wall black.
             d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
             EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
             // Unbinding the stream and indices before Release leaves the device holding no buffer
             // of the released mesh.
             d->SetStreamSource(0, nullptr, 0);
             d->SetIndices(nullptr, 0);
             mesh->Release();
         },
         // 2 x texture x lightmap, per channel: (0x60, 0x40, 0x20) and (0x20, 0x40, 0x60) by (0x80, 0x40, 0xC0).
         {{16, 32, 0x602030}, {48, 32, 0x202090}}},
        {"an alpha-tested, blended fence after opaque geometry keeps the depth of what it drew",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // The opaque red quad at depth 0.5 is what the fence and the yellow quad are tested
             // against.
             t.FullQuad(0xFFFF0000, 0.5f);
             // Four texels across the screen: alpha 0 and 0x40 fail ALPHAREF 0x80 and are dropped,
             // the opaque blue one is drawn, and the white one at 0xC0 blends over red to
             // 0xFFC0C0.
             d->SetTexture(0, t.MakeTexture(4, 1, {0x0000FF00, 0xFF0000FF, 0xC0FFFFFF, 0x40FFFFFF}));
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAREF, 0x80);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             t.FullQuad(0xFFFFFFFF, 0.3f);
             // Between the two: shows only where the fence dropped its texels.
             d->SetTexture(0, nullptr);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
             // The yellow quad at 0.4 only shows at x 8 and 56, where the fence dropped texels;
             // where it drew, even blended, it kept its depth 0.3 and hides the yellow.
             t.FullQuad(0xFFFFFF00, 0.4f);
         },
         {{8, 32, 0xFFFF00}, {24, 32, 0x0000FF}, {40, 32, 0xFFC0C0}, {56, 32, 0xFFFF00}}},
        {"one texture on two stages with different address modes",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             IDirect3DTexture8* tex = t.MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
             d->SetTexture(0, tex);
             d->SetTexture(1, tex);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             // Stage 1 adds a clamped sample of the same texture to stage 0's wrapped one, which
             // proves the two stages keep separate address modes.
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
             d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
             d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
             d->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
             d->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
             // u and v run from 0 to 2; at pixel 40, 1.25 wraps to texel 0 but clamps to texel 1,
             // so red plus green gives 0xFFFF00 and red plus blue gives 0xFF00FF at (8, 40).
             t.Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFF, 2.0f, 2.0f);
         },
         // Wrapped texel + clamped texel.
         {{8, 8, 0xFF0000}, {40, 8, 0xFFFF00}, {8, 40, 0xFF00FF}, {40, 40, 0xFFFFFF}}},
        {"without a texture the default stages pass the diffuse colour and alpha",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // No texture and no stage states are set, so the device's default stages have to pass
             // the diffuse alpha on to the blend.
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             t.Quad(-0.5f, -0.5f, 31.5f, 63.5f, 0.5f, 0x80FF0000);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAREF, 0x80);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             // Alpha 0x40 fails GREATEREQUAL 0x80, so the right half keeps the background.
             t.Quad(31.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0x40FF0000);
         },
         {{16, 32, 0x800020}, {48, 32, 0x000040}}},
        {"specular highlight from the material without vertex specular colours",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // No diffuse light, so the blue material contributes nothing and only the specular
             // term shows.
             LightAlongZ(d, 0.0f, 0.5f);
             D3DMATERIAL8 m{};
             m.Diffuse = {0.0f, 0.0f, 0.5f, 1.0f};
             m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
             m.Power = 1.0f;
             d->SetMaterial(&m);
             // Without SPECULARENABLE the specular term would not be added at all; 0.5 times 0.816
             // is about 0.41, or 0x68 in each channel.
             d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
             const LitVertex v[4] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1},
                                     {1, 1, 0.5f, 0, 0, -1}};
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
         },
         // Per vertex at the corners N.H = 0.816: 0.5 x 0.816, added after the stages.
         {{32, 32, 0x686868}}},
        {"specular highlight on a textured model",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             // The eye sits at z -2 looking at the origin, where a small quad faces it with its
             // normals pointing back at the camera.
             D3DXMATRIX view;
             const D3DXVECTOR3 eye(0, 0, -2), at(0, 0, 0), up(0, 1, 0);
             D3DXMatrixLookAtLH(&view, &eye, &at, &up);
             D3DXMATRIX projection;
             D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.5f, 10.0f);
             d->SetTransform(D3DTS_VIEW, &view);
             d->SetTransform(D3DTS_PROJECTION, &projection);
             d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
             LightAlongZ(d, 0.5f, 0.5f);
             D3DMATERIAL8 m{};
             m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
             m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
             m.Power = 8.0f;
             d->SetMaterial(&m);
             // The 0x40 red texel times the 0.5 diffuse lighting gives 0x20 red; the specular term
             // of 0.495, about 0x7E, is added to every channel, giving 0x9E7E7E.
             d->SetTexture(0, t.MakeTexture(1, 1, {0xFF400000}));
             struct V {
                 float x, y, z, nx, ny, nz, u, v;
             } v[4] = {{-0.1f, -0.1f, 0, 0, 0, -1, 0, 0}, {-0.1f, 0.1f, 0, 0, 0, -1, 0, 0},
                       {0.1f, -0.1f, 0, 0, 0, -1, 0, 0}, {0.1f, 0.1f, 0, 0, 0, -1, 0, 0}};
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
         },
         // Texture x 0.5 diffuse, plus 0.5 x (N.H = 0.9988)^8 = 0.495 of specular.
         {{32, 32, 0x9E7E7E}}},
        {"point lights end at their range",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // The light sits beyond the left edge with range 1 and a constant attenuation of 1,
             // so inside the range it lights fully and beyond it gives nothing.
             const D3DXVECTOR3 at(-1.2f, 0.0f, 0.5f);
             D3DLIGHT8 light{};
             light.Type = D3DLIGHT_POINT;
             light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
             light.Position = at;
             light.Range = 1.0f;
             light.Attenuation0 = 1.0f;
             d->SetLight(0, &light);
             d->LightEnable(0, TRUE);
             D3DMATERIAL8 m{};
             m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
             d->SetMaterial(&m);
             d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
             // Normals face the light: a vertex in range is white, one beyond it black.
             const auto vertex = [&](float x, float y) {
                 D3DXVECTOR3 n = at - D3DXVECTOR3(x, y, 0.5f);
                 D3DXVec3Normalize(&n, &n);
                 return LitVertex{x, y, 0.5f, n.x, n.y, n.z};
             };
             const auto quad = [&](float x0, float y0, float x1, float y1) {
                 const LitVertex v[4] = {vertex(x0, y0), vertex(x0, y1), vertex(x1, y0), vertex(x1, y1)};
                 d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
             };
             // A strip across the range's edge, then a quad all beyond it and one all in it.
             std::vector<LitVertex> strip;
             // Nine pairs of vertices make a strip of 16 triangles from x -1 to 1; its left end is
             // within range and its right end is not.
             for (int i = 0; i <= 8; ++i) {
                 strip.push_back(vertex(-1.0f + 0.25f * static_cast<float>(i), 0.25f));
                 strip.push_back(vertex(-1.0f + 0.25f * static_cast<float>(i), 0.5f));
             }
             d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 16, strip.data(), sizeof(LitVertex));
             // All four corners are far beyond the range, so the quad around (56, 44) is black.
             quad(0.5f, -0.5f, 1.0f, -0.25f);
             // All corners lie within 0.4 of the light, so the quad around (3, 44) is white.
             quad(-1.0f, -0.5f, -0.8f, -0.25f);
         },
         {{4, 20, 0xFFFFFF}, {56, 20, 0x000000}, {56, 44, 0x000000}, {3, 44, 0xFFFFFF}}},
        {"flat shading takes the first vertex's colour",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // Flat shading must take the colour of the first vertex, so the whole triangle is
             // red, not green or blue.
             d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             const RhwVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0},
                                     {63.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                                     {-0.5f, 63.5f, 0.5f, 1, 0xFF0000FF, 0, 0}};
             d->SetVertexShader(kRhwFvf);
             d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex));
         },
         {{4, 4, 0xFF0000}, {40, 4, 0xFF0000}, {4, 40, 0xFF0000}}},
        {"a pre-transformed quad from (10, 10) to (20, 20) covers pixels 10 to 19",
         [](GlDeviceTest& t, IDirect3DDevice8* d) {
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             // Corners on whole pixel coordinates cover pixels 10 to 19, the same pixels as the
             // 9.5 to 19.5 quad in the exact-pixel case.
             t.Quad(10.0f, 10.0f, 20.0f, 20.0f, 0.5f, 0xFFFFFFFF);
         },
         {{10, 10, 0xFFFFFF},
          {19, 19, 0xFFFFFF},
          {10, 19, 0xFFFFFF},
          {9, 10, 0x000040},
          {10, 9, 0x000040},
          {20, 19, 0x000040},
          {19, 20, 0x000040}}},
        {"Clear: rectangles without a count clear nothing, a count without rectangles the viewport",
         [](GlDeviceTest&, IDirect3DDevice8* d) {
             // The viewport covers pixels 16 to 47; a count of 2 with no rectangles clears just
             // that area green.
             const D3DVIEWPORT8 vp{16, 16, 32, 32, 0.0f, 1.0f};
             d->SetViewport(&vp);
             EXPECT_EQ(d->Clear(2, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
             const D3DRECT r{0, 0, 64, 64};
             // A rectangle given with a count of 0 clears nothing, so the red never appears.
             EXPECT_EQ(d->Clear(0, &r, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
         },
         {{8, 8, 0x000040}, {20, 20, 0x00FF00}, {47, 47, 0x00FF00}, {50, 50, 0x000040}}},
    };

    // The Reset before each case brings back default states, so states a case sets do not carry
    // into the next one.
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        ASSERT_EQ(device->Reset(&pp), D3D_OK);
        // The depth is cleared to 1, so a case's first draw at any depth below 1 passes the
        // default depth test.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        c.draw(*this, device);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        for (const Probe& p : c.probes) {
            const DWORD got = Pixel(p.x, p.y);
            // NearRgb is given a tolerance of 3 to absorb rounding in the lighting and blending
            // arithmetic.
            EXPECT_TRUE(NearRgb(got, p.color, 3)) << "pixel (" << p.x << ", " << p.y << ") is " << std::hex
                                                  << (got & 0xFFFFFF) << ", expected " << p.color;
        }
        // Textures are released only after probing, since the probes read pixels drawn with them.
        ReleaseTextures();
    }
}

// The device has to reapply the material on a lit draw without vertex colours even when a Reset
// came between draws that took their colour from the vertices.
TEST_F(GlDeviceTest, LitDrawAfterResetKeepsItsMaterialAfterVertexColours)
{
    // One full-screen lit quad at depth 0.5 lit by a white light: the vertex colour stands in for
    // the material diffuse when vertexColours is set, otherwise the material shows.
    const auto lit = [&](bool vertexColours, D3DCOLOR colour, const D3DCOLORVALUE& diffuse) {
        LightAlongZ(device);
        D3DMATERIAL8 m{};
        m.Diffuse = diffuse;
        device->SetMaterial(&m);
        struct V {
            float x, y, z, nx, ny, nz;
            D3DCOLOR c;
        } v[4] = {{-1, -1, 0.5f, 0, 0, -1, colour}, {-1, 1, 0.5f, 0, 0, -1, colour}, {1, -1, 0.5f, 0, 0, -1, colour},
                  {1, 1, 0.5f, 0, 0, -1, colour}};
        if (vertexColours) {
            device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
        } else {
            const LitVertex w[4] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1},
                                    {1, 1, 0.5f, 0, 0, -1}};
            device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, w, sizeof(LitVertex)), D3D_OK);
        }
    };
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    lit(true, 0xFF0000FF, {1.0f, 0.0f, 0.0f, 1.0f});
    device->EndScene();
    EXPECT_TRUE(NearRgb(Pixel(32, 32), 0x0000FF, 3)) << std::hex << Pixel(32, 32);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    lit(true, 0xFF00FF00, {0.0f, 0.0f, 1.0f, 1.0f});
    // The material-only draw lies at the same depth as the last one, so it only replaces it with
    // ZFUNC ALWAYS.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    lit(false, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    device->EndScene();
    EXPECT_TRUE(NearRgb(Pixel(32, 32), 0xFF0000, 3)) << std::hex << Pixel(32, 32);
}

// The device leaves out material colours and states GL holds already: a
// colour the vertex colours stood in for, and a mask a Clear set, are not.
TEST_F(GlDeviceTest, MaterialAfterVertexColoursAndMasksAfterClearAreSetAgain)
{
    LightAlongZ(device);
    D3DMATERIAL8 red{};
    red.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    device->SetMaterial(&red);
    const auto lit = [&](D3DCOLOR vertexColour) {
        struct V {
            float x, y, z, nx, ny, nz;
            D3DCOLOR c;
        } v[4] = {{-1, -1, 0.5f, 0, 0, -1, vertexColour}, {-1, 1, 0.5f, 0, 0, -1, vertexColour},
                  {1, -1, 0.5f, 0, 0, -1, vertexColour}, {1, 1, 0.5f, 0, 0, -1, vertexColour}};
        // Set on each call because the Triangle between steps turns lighting off.
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetVertexShader(vertexColour ? D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE
                                             : D3DFVF_XYZ | D3DFVF_NORMAL);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    };
    // Each step's quad covers the same pixels at the same depth, so ALWAYS lets every step replace
    // the last.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    // The same material throughout; vertex colours take its diffuse part in
    // between, and an unlit draw comes between the lit ones.
    const struct {
        D3DCOLOR vertexColour; // 0: none, the material's red
        DWORD expected;
    } steps[] = {{0, 0xFF0000}, {0xFF00FF00, 0x00FF00}, {0, 0xFF0000}, {0xFF0000FF, 0x0000FF}, {0, 0xFF0000}};
    for (const auto& step : steps) {
        lit(step.vertexColour);
        EXPECT_TRUE(NearRgb(Pixel(32, 32), step.expected, 3))
            << std::hex << Pixel(32, 32) << " after vertex colour " << step.vertexColour;
        // An unlit triangle in the bottom-left corner, well away from the probe at (32, 32),
        // toggles lighting between the lit draws.
        Triangle(-1, -1, -0.9f, -1, -1, -0.9f, 0xFFFFFFFF);
    }
    device->EndScene();

    // Z writes off reach GL, then a Clear sets the depth mask from a state
    // that goes back to off before the next draw.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->BeginScene();
    FullQuad(0xFF000000, 0.9f);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // The Clear writes depth with Z writes on; the state goes back to off on the next line, before
    // any draw.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // If the depth mask the Clear set were still on, this quad would write 0.2 and the green one
    // would fail LESS; (32, 32) must be green.
    FullQuad(0xFFFF0000, 0.2f); // writes no depth
    FullQuad(0xFF00FF00, 0.5f); // so this one is in front of the cleared depth
    device->EndScene();
    EXPECT_TRUE(NearRgb(Pixel(32, 32), 0x00FF00, 1)) << std::hex << Pixel(32, 32);
}

TEST_F(GlDeviceTest, BackBufferCopiedAndLocked)
{
    // Clears to 0x000040 and draws an orange quad over pixels 0 to 15 across and 0 to 7 down.
    const auto draw = [&]() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0);
        device->BeginScene();
        Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0.5f, 0xFFFF8000);
        device->EndScene();
    };
    draw();
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT lr{};
    // Without D3DPRESENTFLAG_LOCKABLE_BACKBUFFER the back buffer refuses LockRect, so its pixels
    // are reached through a copy.
    EXPECT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL); // not lockable
    IDirect3DSurface8* copy = nullptr;
    ASSERT_EQ(device->CreateImageSurface(kSize, kSize, D3DFMT_X8R8G8B8, &copy), D3D_OK);
    ASSERT_EQ(device->CopyRects(back, nullptr, 0, copy, nullptr), D3D_OK);
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is in bytes, so a row holds Pitch / 4 DWORDs; lr is captured by reference, so at reads
    // whichever surface was locked last.
    const auto at = [&](UINT x, UINT y) {
        return static_cast<const DWORD*>(lr.pBits)[y * static_cast<UINT>(lr.Pitch) / 4 + x];
    };
    EXPECT_TRUE(NearRgb(at(4, 4), 0xFF8000, 1)) << std::hex << at(4, 4);
    EXPECT_TRUE(NearRgb(at(4, 12), 0x000040, 1)) << std::hex << at(4, 12);
    copy->UnlockRect();
    copy->Release();
    back->Release();

    // A lockable back buffer: read when locked, drawn back when unlocked.
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // With this flag, LockRect reads the drawn frame, and UnlockRect puts the written pixels back
    // into the frame.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    draw();
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
    EXPECT_TRUE(NearRgb(at(15, 7), 0xFF8000, 1)) << std::hex << at(15, 7);
    EXPECT_TRUE(NearRgb(at(16, 7), 0x000040, 1)) << std::hex << at(16, 7);
    // A single green pixel written at (40, 40); the probes after the unlock show it arrived and
    // the orange quad around (4, 4) was kept.
    static_cast<DWORD*>(lr.pBits)[40 * static_cast<UINT>(lr.Pitch) / 4 + 40] = 0xFF00FF00;
    back->UnlockRect();
    back->Release();
    EXPECT_TRUE(NearRgb(Pixel(40, 40), 0x00FF00, 1)) << std::hex << Pixel(40, 40);
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0xFF8000, 1)) << std::hex << Pixel(4, 4);
    // Resetting to the plain windowed parameters leaves the device without a lockable back buffer
    // again.
    pp = WindowedParameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
}

TEST_F(GlDeviceTest, BuffersDrawFromGlAndFollowTheirLocks)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    // Room for two quads of four vertices each, in a dynamic default-pool buffer; the index buffer
    // holds 12 indices in the managed pool.
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(RhwVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kRhwFvf,
                                         D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
              D3D_OK);
    // Quads 0 (left half) and 1 (right half).
    const auto fill = [&](UINT quad, DWORD flags, D3DCOLOR colour) {
        BYTE* bytes = nullptr;
        // Each quad locks only its own 4 vertices; DISCARD for the first fill, and NOOVERWRITE for
        // the second so quad 0's vertices stay.
        ASSERT_EQ(vb->Lock(quad * 4 * sizeof(RhwVertex), 4 * sizeof(RhwVertex), &bytes, flags), D3D_OK);
        // Quad 0 spans x -0.5 to 31.5 and quad 1 spans 31.5 to 63.5.
        const float x0 = quad * 32.0f - 0.5f;
        const RhwVertex v[4] = {{x0, -0.5f, 0.5f, 1, colour, 0, 0},
                                {x0 + 32, -0.5f, 0.5f, 1, colour, 0, 0},
                                {x0, 63.5f, 0.5f, 1, colour, 0, 0},
                                {x0 + 32, 63.5f, 0.5f, 1, colour, 0, 0}};
        std::memcpy(bytes, v, sizeof v);
        vb->Unlock();
    };
    fill(0, D3DLOCK_DISCARD, 0xFFFF0000);
    fill(1, D3DLOCK_NOOVERWRITE, 0xFF00FF00);
    BYTE* bytes = nullptr;
    // A size of 0 locks the whole index buffer.
    ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), D3D_OK);
    const WORD indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    std::memcpy(bytes, indices, sizeof indices);
    ib->Unlock();

    const auto frame = [&](HRESULT second) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0);
        device->BeginScene();
        device->SetVertexShader(kRhwFvf);
        device->SetStreamSource(0, vb, sizeof(RhwVertex));
        device->SetIndices(ib, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        // Arguments are minimum index, vertex count, start index and primitive count: the first
        // draw uses vertices 0 to 3 through indices 0 to 5, the second vertices 4 to 7 through
        // indices 6 to 11.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 4, 6, 2), second);
        device->EndScene();
    };
    frame(D3D_OK);
    EXPECT_TRUE(NearRgb(Pixel(16, 32), 0xFF0000, 1)) << std::hex << Pixel(16, 32);
    EXPECT_TRUE(NearRgb(Pixel(48, 32), 0x00FF00, 1)) << std::hex << Pixel(48, 32);

    // A later lock of part of each buffer: the new bytes are drawn, and an
    // index past the vertices is refused.
    fill(1, D3DLOCK_NOOVERWRITE, 0xFF0000FF);
    frame(D3D_OK);
    EXPECT_TRUE(NearRgb(Pixel(48, 32), 0x0000FF, 1)) << std::hex << Pixel(48, 32);
    // Two bytes at byte offset 16 are index 8, the first index of the second quad's first
    // triangle.
    ASSERT_EQ(ib->Lock(8 * sizeof(WORD), 2, &bytes, 0), D3D_OK);
    const WORD past = 8;
    std::memcpy(bytes, &past, sizeof past);
    ib->Unlock();
    // Index 8 is outside the declared range of vertices 4 to 7, so the second draw is refused
    // while the first, at (16, 32), still draws red.
    frame(D3DERR_INVALIDCALL);
    EXPECT_TRUE(NearRgb(Pixel(16, 32), 0xFF0000, 1)) << std::hex << Pixel(16, 32);
    // Unbinding before Release leaves the device holding neither buffer.
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(GlDeviceTest, SeveralScenesPerFrameAndPresent)
{
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        for (int scene = 0; scene < 2; ++scene) {
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            // Scene 0 paints the left half red and scene 1 the right half green, and both must
            // show in the same frame before Present.
            Quad(scene * 32 - 0.5f, -0.5f, scene * 32 + 31.5f, 63.5f, 0.5f, scene ? 0xFF00FF00 : 0xFFFF0000);
            ASSERT_EQ(device->EndScene(), D3D_OK);
        }
        EXPECT_TRUE(NearRgb(Pixel(10, 10), 0xFF0000, 2));
        EXPECT_TRUE(NearRgb(Pixel(50, 10), 0x00FF00, 2));
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
}

TEST_F(GlDeviceTest, DeviceLossAndResetKeepManagedTextures)
{
    // A managed texture has to keep its texel through the loss and the Reset; the default-pool
    // vertex buffer is what keeps Reset from succeeding.
    IDirect3DTexture8* tex = MakeTexture(1, 1, {0xFF123456});
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(RhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kRhwFvf,
                                         D3DPOOL_DEFAULT, &vb),
              D3D_OK);

    // The window's minimise in full screen loses the device; here the hook.
    gl->LoseDevice();
    // Once lost, the device reports DEVICELOST, and Reset fails the same way until it is regained.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    gl->RegainDevice();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Reset is refused while a default-pool resource is alive; releasing the vertex buffer is what
    // lets the next Reset succeed.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    vb->Release();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, tex);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    FullQuad(0xFFFFFFFF);
    device->EndScene();
    // The texel 0x123456 drawn after the Reset shows the managed texture kept its contents.
    EXPECT_TRUE(NearRgb(Pixel(32, 32), 0x123456, 1)) << std::hex << Pixel(32, 32);
    ReleaseTextures();

    // A minimised full-screen window, through SDL's own events.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // The window ID points the event at the device's window.
    event.window.windowID = SDL_GetWindowID(window);
    pp.Windowed = FALSE;
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    // The device goes full screen at 640 by 480 first, so the minimise event below is one that
    // loses the device.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    event.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&event);
    // The pushed event is picked up by the next TestCooperativeLevel, with no pumping in between.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    event.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&event);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    pp = WindowedParameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    // Pumping and flushing drops the window events left over from the mode changes, so none of
    // them reaches the next test.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The window's pixels, (0, 0) top left: the lower left of the GL surface,
// whatever its size, is where the window shows it.
std::vector<DWORD> WindowPixels(SDL_Window* window, int* width, int* height)
{
    // The size comes from the window, not from the back buffer, because the two may differ.
    SDL_GetWindowSize(window, width, height);
    std::vector<DWORD> bottomUp(static_cast<std::size_t>(*width) * *height);
    // Reads the back buffer: the frame has not been presented yet.
    glReadBuffer(GL_BACK);
    // GL_BGRA with unsigned bytes gives 0xAARRGGBB values on a little-endian host, the D3DCOLOR
    // layout the probes use.
    glReadPixels(0, 0, *width, *height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<DWORD> pixels(bottomUp.size());
    // GL returns rows from the bottom up, so row y of the result comes from row height - 1 - y.
    for (int y = 0; y < *height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * *width],
                    &bottomUp[static_cast<std::size_t>(*height - 1 - y) * *width], *width * sizeof(DWORD));
    return pixels;
}

TEST_F(GlDeviceTest, FrameFillsTheWindowItsWindowSystemGrants)
{
    // Left half red, right half green, the bottom quarter blue; the window
    // shrinks under the device (the window system's choice).
    SDL_SetWindowSize(window, kSize / 2, kSize / 2);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Quad(-0.5f, -0.5f, kSize / 2 - 0.5f, kSize - 0.5f, 0.5f, 0xFFFF0000);
    Quad(kSize / 2 - 0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0.5f, 0xFF00FF00);
    // The blue band starts at pixel row 48, the bottom quarter of the frame.
    Quad(-0.5f, kSize * 3 / 4 - 0.5f, kSize - 0.5f, kSize - 0.5f, 0.5f, 0xFF0000FF);
    device->EndScene();

    // The whole frame, scaled: its right and bottom edges at the window's.
    int w = 0;
    int h = 0;
    // The GL context is made current before glReadPixels in WindowPixels.
    gl->MakeCurrent();
    const std::vector<DWORD> shown = WindowPixels(window, &w, &h);
    const struct {
        int x, y;
        DWORD color;
    } windowProbes[] = {{1, 2, 0xFF0000}, {w - 2, 2, 0x00FF00}, {w / 2, h - 2, 0x0000FF}, {w - 2, h / 2, 0x00FF00}};
    for (const auto& p : windowProbes) {
        const DWORD c = shown[static_cast<std::size_t>(p.y) * w + p.x];
        EXPECT_TRUE(NearRgb(c, p.color, 2)) << p.x << "," << p.y << " of " << w << "x" << h << ": " << std::hex << c;
    }
    // The back buffer keeps its size and reads back whole.
    const Probe backProbes[] = {{2, 2, 0xFF0000}, {kSize - 3, 2, 0x00FF00}, {kSize / 2, kSize - 3, 0x0000FF}};
    for (const Probe& p : backProbes)
        EXPECT_TRUE(NearRgb(Pixel(p.x, p.y), p.color, 2)) << p.x << "," << p.y << ": " << std::hex << Pixel(p.x, p.y);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(GlDeviceTest, FullScreenWindowTakesTheModeAtTheDisplayCorner)
{
    // A window smaller than the mode and away from the corner, as a
    // window system that does not grant full screen would leave it.
    SDL_SetWindowPosition(window, 30, 20);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    pp.Windowed = FALSE;
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    // A full-screen Reset must size the window to the mode and move it to the display's origin.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    int x = -1;
    int y = -1;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display), 0) << SDL_GetError();
    EXPECT_EQ(x, display.x);
    EXPECT_EQ(y, display.y);
    // Back to a windowed kSize by kSize back buffer, so the window matches the fixture's size
    // again before TearDown.
    pp = WindowedParameters();
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(GlDeviceTest, StatesNotCarriedOutAreReportedOnce)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, MakeTexture(1, 1, {0xFFFFFFFF}));
    // The wrap state and DOTPRODUCT3 are not carried out by the device; they are set before
    // capturing so both are active on the first draw.
    device->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    ::testing::internal::CaptureStderr();
    // Four draws that turn each state off and on again; each unsupported state must still be
    // reported only once.
    FullQuad(0xFFFFFFFF);
    device->SetRenderState(D3DRS_WRAP0, 0);
    FullQuad(0xFFFFFFFF);
    device->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    FullQuad(0xFFFFFFFF);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    FullQuad(0xFFFFFFFF);
    // The capture stops before EndScene, so only messages from the four draws are counted.
    const std::string err = ::testing::internal::GetCapturedStderr();
    device->EndScene();
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        // The search starts one character past each match, so every occurrence is counted even
        // when matches overlap.
        for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("render state 128"), 1u) << err;
    EXPECT_EQ(count("D3DTSS_COLOROP"), 1u) << err;
    ReleaseTextures();
}

TEST_F(GlDeviceTest, EnumerationFallsBackToUsualModes)
{
    // The offscreen driver lists a single 0 x 0 mode.
    const UINT count = d3d->GetAdapterModeCount(0);
    // The device must offer a list of usual modes in place of the single 0 x 0 mode, with at least
    // two entries.
    ASSERT_GE(count, 2u);
    bool has640 = false;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
        EXPECT_GT(m.Width, 0u);
        // Every listed mode must use one of the two back buffer formats checked here.
        EXPECT_TRUE(m.Format == D3DFMT_X8R8G8B8 || m.Format == D3DFMT_R5G6B5);
        has640 |= m.Width == 640 && m.Height == 480;
    }
    EXPECT_TRUE(has640);
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_ALPHA);
    // A D24X8 depth buffer matches an X8R8G8B8 target, and a 32-bit D32 depth format is reported
    // unavailable.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24X8), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // An empty adapter description would be taken as a failed identification, so the first
    // character must not be the terminator.
    EXPECT_NE(id.Description[0], '\0');
}

} // namespace
