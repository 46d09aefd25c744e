// The OpenGL device: D3D8's fixed-function pipeline on a GL 2.1
// compatibility context in the device window's SDL window.
//
// State is applied lazily at draw time from the shared device state and its
// dirty marks, and GL state is remembered so that a draw issues only what
// changed. D3D conventions carried over: row-vector matrices loaded as they
// are, clip z [0,1] -> [-1,1], D3D pixel centres (half a pixel from GL's)
// and D3D's top-left fill rule, clockwise front faces, flat shading from the
// first vertex, lights in world space with their range, material sources,
// texture stages through GL_COMBINE (a stage without texture passes the
// current colour on where it would read the texture), sampler states kept
// per texture (a texture on two stages with different states gets a twin),
// texture coordinate index and texture transforms with D3D's input
// padding, pre-transformed XYZRHW vertices in screen pixels. Vertex and
// index buffers outside system memory live in GL buffer objects, updated as
// their locks end. The back buffer is the window's drawable, scaled when the
// sizes differ and again whenever the window's size changes; a full-screen
// device first gives its window the mode's size at the display's corner,
// whether or not the window system grants full screen. Device loss follows
// the window: a full-screen device is lost when its window is minimised or
// loses focus, and needs a Reset once the window is back.
#pragma once

#include "platform/d3d8/common/Device.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
using SDL_GLContext = void*;
union SDL_Event;
struct SDL_Cursor;

namespace d3d {
class Texture;
struct BackendData;
}

// A stage's sampler state as GL texture parameters.
struct GlSampler {
    int minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1;
    DWORD border = 0;
    int baseLevel = -1;
    float lodBias = 0.0f;
    bool operator==(const GlSampler&) const = default;
};

class GlDevice final : public d3d::Device {
public:
    // Null with *result set when the window or parameters are unusable.
    static GlDevice* Create(IDirect3D8* d3d, UINT adapter, int display, HWND focusWindow, DWORD behavior,
                            const D3DCAPS8& caps, const D3DDISPLAYMODE& desktop, D3DPRESENT_PARAMETERS& parameters,
                            HRESULT* result);

    // The back buffer, top row first, as 0xFFRRGGBB texels of the back-buffer
    // size (scaled from the drawable when they differ).
    bool ReadBackBuffer(std::vector<DWORD>& pixels, UINT* width, UINT* height);
    SDL_Window* Window() const { return m_window; }
    // The GL texture of a texture of this device, 0 before its first use.
    unsigned int GlTextureName(IDirect3DBaseTexture8* texture) const;
    // The GL buffer of a vertex or index buffer of this device, 0 before its
    // first use or for system-memory buffers.
    unsigned int GlBufferName(IDirect3DResource8* buffer) const;
    // Called as GL objects of this device go.
    void ForgetTexture(unsigned int name);
    void ForgetBuffer(unsigned int name);
    // Makes this device's GL context current (draws do it themselves).
    void MakeCurrent();

protected:
    HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS& parameters) override;
    HRESULT BackendReset(const D3DPRESENT_PARAMETERS& parameters) override;
    void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) override;
    void BackendDraw(const d3d::DrawCall& draw) override;
    HRESULT BackendPresent() override;
    void BackendCursorChanged() override;
    void BackendReadBackBuffer(d3d::PixelLevel& pixels) override;
    void BackendWriteBackBuffer(const d3d::PixelLevel& pixels) override;
    void BackendBufferWritten(const d3d::BufferView& buffer, const d3d::WrittenRange& written) override;

private:
    struct Combiner {
        DWORD colorOp = 0, color1 = 0, color2 = 0, alphaOp = 0, alpha1 = 0, alpha2 = 0;
        bool operator==(const Combiner&) const = default;
    };
    struct TexCoordSource {
        DWORD mode = 0xFFFFFFFFu; // D3DTSS_TCI_* generation mode
        DWORD set = 0;
        UINT size = 0;            // components read from the vertex, 0 = none
        bool operator==(const TexCoordSource&) const = default;
    };
    // GL_COMBINE parameters of a unit as GL holds them, by slot (see
    // SetTexEnv); -1 when unknown.
    static constexpr int kTexEnvSlots = 16;
    struct Unit {
        bool enabled = false;
        int texEnv[kTexEnvSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        d3d::Texture* texture = nullptr; // as last read from the state
        GlSampler sampler;               // the stage's, for `texture`
        bool samplerValid = false;
        unsigned int boundName = 0;
        const d3d::BackendData* bound = nullptr; // the GL texture (or twin) bound for `texture`
        bool combinerValid = false;
        Combiner combiner;
        DWORD tfactor = 0;
        bool tfactorValid = false;
        TexCoordSource source;
        float matrix[16] = {};
        bool matrixValid = false;
    };
    // What the vertex array pointers were last set from.
    struct Arrays {
        unsigned int buffer = 0;
        std::uintptr_t base = 0;
        UINT stride = 0;
        DWORD fvf = 0;
        const void* positions = nullptr; // converted XYZRHW positions
        const void* colors = nullptr;    // colours lit here
        const void* speculars = nullptr;
        std::uint64_t texCoords = 0;     // m_texCoordGeneration
        UINT units = 0;
        bool operator==(const Arrays&) const = default;
    };
    // An enabled light as given to GL.
    struct GlLight {
        D3DLIGHT8 light;
        unsigned int id;  // GL_LIGHTi
        bool on = true;   // enabled in GL for the current draw
    };
    enum class Lighting { Unknown, Off, Fixed, Software };

    GlDevice(IDirect3D8* d3d, UINT adapter, int display, HWND focusWindow, DWORD behavior, const D3DCAPS8& caps,
             const D3DDISPLAYMODE& desktop, SDL_Window* window);
    ~GlDevice() override;

    static int WatchEvents(void* self, SDL_Event* event);
    HRESULT ApplyWindowMode(const D3DPRESENT_PARAMETERS& parameters);
    void UpdateDrawableScale();
    void InitGl();

    void ApplyRenderStates();
    void ApplyBlendAndStencil();
    void ApplyFog();
    void ApplyViewport();
    void ApplyLightsAndPlanes();
    void ApplyTransforms(bool rhw);
    bool ApplyLightRanges(const d3d::DrawCall& draw, UINT first, UINT count);
    void ApplyLighting(DWORD fvf, bool software);
    void SetLightingMode(Lighting mode);
    void ApplyMaterial();
    void LightVertices(const d3d::DrawCall& draw, UINT first, UINT count);
    void ApplyStages(DWORD fvf);
    void ApplyStageCombiner(UINT unit, const Combiner& c);
    GlSampler SamplerFor(UINT stage, const d3d::Texture& texture);
    void ApplySampler(const GlSampler& sampler, GlSampler& current);
    unsigned int UnitTexture(UINT unit, d3d::Texture& texture);
    void SetUnitTexCoords(UINT unit, const TexCoordSource& source);
    void SetVertexArrays(const d3d::DrawCall& draw, UINT first, UINT count, bool lit);
    void ExactRange(const d3d::DrawCall& draw, UINT* first, UINT* count) const;
    unsigned int BufferName(const d3d::BufferView& buffer);
    void BindArrayBuffer(unsigned int name);
    void BindElementBuffer(unsigned int name);
    void SelectUnit(UINT unit);
    void SelectClientUnit(UINT unit);
    void SelectMatrix(unsigned int mode);
    // glLoadMatrixf into `mode` unless `m` is what it holds already.
    void LoadMatrix(unsigned int mode, const float* m);
    void SetTexEnv(UINT unit, int slot, unsigned int name, int value);
    void SetMaterialColor(int part, const float* c);
    void ViewportRectGl(LONG x, LONG y, LONG w, LONG h, int out[4]) const;

    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    int m_display;
    UINT m_drawableWidth = 0;
    UINT m_drawableHeight = 0;
    unsigned int m_white = 0;
    SDL_Cursor* m_cursor = nullptr;
    std::uint64_t m_cursorVersion = 0;
    bool m_mapBufferRange = false;

    // GL-side caches.
    Unit m_units[D3DTSS_STAGE_COUNT];
    UINT m_unitCount = 1;  // texture units GL offers, at most 8
    UINT m_activeUnits = 0;
    UINT m_selectedUnit = 0;
    UINT m_selectedClientUnit = 0;
    unsigned int m_arrayBuffer = 0;
    unsigned int m_elementBuffer = 0;
    Arrays m_arrays;
    bool m_arraysValid = false;
    bool m_normalArray = false;
    bool m_colorArray = false;
    bool m_secondaryArray = false;
    std::uint64_t m_texCoordGeneration = 1;
    int m_transformMode = -1; // 0 transformed, 1 pre-transformed, -1 unknown
    bool m_modelViewDirty = true;
    bool m_projectionDirty = true;
    bool m_blendDirty = true;
    bool m_stencilDirty = true;
    bool m_fogDirty = true;
    bool m_alphaDirty = true;
    bool m_lightingDirty = true;
    bool m_tfactorDirty = true;
    Lighting m_lighting = Lighting::Unknown;
    unsigned int m_colorMaterial = 0;  // GL_COLOR_MATERIAL's mode while on, 0 while off
    int m_colorSum = -1;                // GL_COLOR_SUM on (1), off (0), unknown (-1)
    int m_colorControl = -1;            // GL_LIGHT_MODEL_COLOR_CONTROL, -1 unknown
    // Material colours (diffuse, ambient, emission, specular) and shininess
    // as GL holds them; those GL_COLOR_MATERIAL tracks are unknown.
    float m_glMaterial[4][4] = {};
    bool m_glMaterialKnown[4] = {};
    float m_glShininess = -1.0f;
    // Render states as last given to GL, for skipping a state that comes back
    // to its value before a draw.
    DWORD m_glRenderStates[D3DRS_MAX_COUNT] = {};
    bool m_glRenderStateKnown[D3DRS_MAX_COUNT] = {};
    // The combined calls' arguments as last given; a zero `*Known` forces them.
    unsigned int m_glAlpha[2] = {};
    unsigned int m_glBlend[3] = {};
    bool m_glAlphaKnown = false;
    bool m_glBlendKnown = false;
    unsigned int m_matrixMode = 0;     // 0 unknown
    float m_modelView[16] = {};        // as loaded, while m_modelViewKnown
    float m_projection[16] = {};
    bool m_modelViewKnown = false;
    bool m_projectionKnown = false;
    bool m_rangedLights = false; // an enabled point or spot light
    DWORD m_lastFvf = 0xFFFFFFFFu;
    std::vector<GlLight> m_lights;
    UINT m_glLights = 0;
    std::vector<float> m_rhwScratch;
    std::vector<DWORD> m_litColors;
    std::vector<DWORD> m_litSpeculars;
};
