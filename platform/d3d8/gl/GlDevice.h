// The OpenGL device: D3D8's fixed-function pipeline on a GL 2.1
// compatibility context in the device window's SDL window.
//
// State is applied lazily at draw time from the shared device state and its
// dirty marks. D3D conventions carried over: row-vector matrices loaded as
// they are, clip z [0,1] -> [-1,1], D3D pixel centres (half a pixel from
// GL's), clockwise front faces, lights in world space, material sources,
// texture stages through GL_COMBINE (a stage without texture samples opaque
// white), per-stage sampler states applied to the bound texture, texture
// coordinate index and texture transforms with D3D's input padding,
// pre-transformed XYZRHW vertices in screen pixels. The back buffer is the
// window's drawable, scaled when the sizes differ. Device loss follows the
// window: a full-screen device is lost when its window is minimised or loses
// focus, and needs a Reset once the window is back.
#pragma once

#include "platform/d3d8/common/Device.h"

#include <vector>

struct SDL_Window;
using SDL_GLContext = void*;
union SDL_Event;
struct SDL_Cursor;

namespace d3d {
class Texture;
}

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
    struct Unit {
        bool enabled = false;
        unsigned int boundName = 0;
        bool combinerValid = false;
        Combiner combiner;
        DWORD tfactor = 0;
        bool tfactorValid = false;
        TexCoordSource source;
        float matrix[16] = {};
        bool matrixValid = false;
    };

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
    void ApplyLighting(DWORD fvf);
    void ApplyMaterial();
    void ApplyStages(DWORD fvf);
    void ApplyStageCombiner(UINT unit, const Combiner& c);
    void ApplySampler(UINT stage, d3d::Texture& texture);
    unsigned int TextureName(d3d::Texture& texture);
    void SetUnitTexCoords(UINT unit, DWORD fvf, const TexCoordSource& source);
    void SetVertexArrays(const d3d::DrawCall& draw, UINT activeUnits);
    void ViewportRectGl(LONG x, LONG y, LONG w, LONG h, int out[4]) const;

    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    int m_display;
    UINT m_drawableWidth = 0;
    UINT m_drawableHeight = 0;
    unsigned int m_white = 0;
    SDL_Cursor* m_cursor = nullptr;
    std::uint64_t m_cursorVersion = 0;

    // GL-side caches.
    Unit m_units[D3DTSS_STAGE_COUNT];
    UINT m_unitCount = 1;  // texture units GL offers, at most 8
    UINT m_activeUnits = 0;
    int m_transformMode = -1; // 0 transformed, 1 pre-transformed, -1 unknown
    bool m_modelViewDirty = true;
    bool m_projectionDirty = true;
    bool m_blendDirty = true;
    bool m_stencilDirty = true;
    bool m_fogDirty = true;
    bool m_alphaDirty = true;
    bool m_lightingDirty = true;
    bool m_tfactorDirty = true;
    bool m_colorMaterialOn = false;
    DWORD m_lastFvf = 0xFFFFFFFFu;
    UINT m_glLights = 0;
    std::vector<float> m_rhwScratch;
};
