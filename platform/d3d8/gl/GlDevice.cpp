/*
 * Implements the Direct3D 8 device on a fixed-function OpenGL context in an SDL window. Create
 * checks the window, creates the context, applies the window or full-screen mode, runs InitGl for
 * fixed GL defaults and then the common Initialize. At draw time, dirty D3D state becomes GL
 * calls, and caches of what GL already holds (render-state values, blend, alpha, matrices, lights,
 * units) skip repeated calls. BackendReset therefore has to invalidate every one of those caches.
 * Back-buffer coordinates are scaled to the drawable size and flipped in y, and an SDL event watch
 * tracks resizes and focus changes.
 */
#include "platform/d3d8/gl/GlDeviceShared.h"

#include "platform/d3d8/common/BufferMemory.h"
#include "platform/win32/hwnd.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using d3d::DwordToFloat;
using namespace gl_device;

namespace {

// ---------------------------------------------------------------- value maps

GLenum Compare(DWORD f)
{
    // Any value not listed becomes GL_ALWAYS.
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Returns false when GL has no match, leaving GL_ONE for a source or GL_ZERO for a destination,
// which makes an unknown factor act as a plain overwrite. For the BOTH modes, `source` says which
// half of the pair is wanted.
bool BlendFactor(DWORD b, bool source, GLenum* out)
{
    switch (b) {
    case D3DBLEND_ZERO: *out = GL_ZERO; return true;
    case D3DBLEND_ONE: *out = GL_ONE; return true;
    case D3DBLEND_SRCCOLOR: *out = GL_SRC_COLOR; return true;
    case D3DBLEND_INVSRCCOLOR: *out = GL_ONE_MINUS_SRC_COLOR; return true;
    case D3DBLEND_SRCALPHA: *out = GL_SRC_ALPHA; return true;
    case D3DBLEND_INVSRCALPHA: *out = GL_ONE_MINUS_SRC_ALPHA; return true;
    case D3DBLEND_DESTALPHA: *out = GL_DST_ALPHA; return true;
    case D3DBLEND_INVDESTALPHA: *out = GL_ONE_MINUS_DST_ALPHA; return true;
    case D3DBLEND_DESTCOLOR: *out = GL_DST_COLOR; return true;
    case D3DBLEND_INVDESTCOLOR: *out = GL_ONE_MINUS_DST_COLOR; return true;
    case D3DBLEND_SRCALPHASAT: *out = GL_SRC_ALPHA_SATURATE; return true;
    case D3DBLEND_BOTHSRCALPHA: *out = source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA; return true;
    case D3DBLEND_BOTHINVSRCALPHA: *out = source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA; return true;
    default: *out = source ? GL_ONE : GL_ZERO; return false;
    }
}

GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    // D3D's saturating increment and decrement map to GL's clamping INCR and DECR; its wrapping
    // ones map to the _WRAP variants.
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

} // namespace

// ---------------------------------------------------------------- creation

GlDevice::GlDevice(IDirect3D8* d3d, UINT adapter, int display, HWND focusWindow, DWORD behavior,
                   const D3DCAPS8& caps, const D3DDISPLAYMODE& desktop, SDL_Window* window)
    : Device(d3d, adapter, D3DDEVTYPE_HAL, focusWindow, behavior, caps, desktop)
    , m_window(window)
    , m_display(display)
{
    // Registered in the constructor and removed first in the destructor, so no window event
    // reaches the device while it is torn down.
    SDL_AddEventWatch(&GlDevice::WatchEvents, this);
}

GlDevice::~GlDevice()
{
    SDL_DelEventWatch(&GlDevice::WatchEvents, this);
    // GL objects can be deleted only while their context is current. Without a context, only the
    // bindings are released.
    if (m_context) {
        MakeCurrent();
        ReleaseBindings();
        if (m_white)
            glDeleteTextures(1, &m_white);
        // The context is unbound from the window before it is deleted.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    } else {
        ReleaseBindings();
    }
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
}

GlDevice* GlDevice::Create(IDirect3D8* d3d, UINT adapter, int display, HWND focusWindow, DWORD behavior,
                           const D3DCAPS8& caps, const D3DDISPLAYMODE& desktop, D3DPRESENT_PARAMETERS& parameters,
                           HRESULT* result)
{
    // The device window is preferred, with the focus window as fallback. It must be an SDL window
    // created with the OpenGL flag, or creation fails before any object exists.
    const HWND hwnd = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
    if (!hwnd || !hwnd->sdlWindow || !(SDL_GetWindowFlags(hwnd->sdlWindow) & SDL_WINDOW_OPENGL)) {
        std::fprintf(stderr, "d3d8: the device window is not an OpenGL SDL window\n");
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    auto* device = new GlDevice(d3d, adapter, display, focusWindow, behavior, caps, desktop, hwnd->sdlWindow);
    // This may fill in zero sizes and an unknown format in the caller's `parameters` before they
    // are checked.
    HRESULT hr = device->CheckPresentParameters(parameters);
    if (SUCCEEDED(hr)) {
        device->m_context = SDL_GL_CreateContext(hwnd->sdlWindow);
        if (!device->m_context) {
            std::fprintf(stderr, "d3d8: no OpenGL context: %s\n", SDL_GetError());
            hr = D3DERR_NOTAVAILABLE;
        }
    }
    // Each step runs only if every earlier one succeeded. On any failure the device is released
    // and null returned, with the error in *result.
    if (SUCCEEDED(hr))
        hr = device->ApplyWindowMode(parameters);
    if (SUCCEEDED(hr)) {
        device->InitGl();
        hr = device->Initialize(parameters);
    }
    *result = hr;
    if (FAILED(hr)) {
        device->Release();
        return nullptr;
    }
    return device;
}

void GlDevice::MakeCurrent()
{
    // Skips the SDL call when this context is already current, and does nothing before a context
    // exists.
    if (m_context && SDL_GL_GetCurrentContext() != m_context)
        SDL_GL_MakeCurrent(m_window, m_context);
}

void GlDevice::InitGl()
{
    MakeCurrent();
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The stage count is the GL unit count clamped to 1..D3DTSS_STAGE_COUNT. A driver reporting 4
    // units gives 4 stages; one reporting more stages than D3D has is cut down to
    // D3DTSS_STAGE_COUNT.
    m_unitCount = static_cast<UINT>(std::clamp<GLint>(units, 1, D3DTSS_STAGE_COUNT));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A null extension string counts as having no extensions.
    const auto has = [&](const char* name) { return extensions && std::strstr(extensions, name) != nullptr; };
    if (!has("GL_EXT_vertex_array_bgra"))
        ReportUnsupported("vertex colours without GL_EXT_vertex_array_bgra", 0);
    m_mapBufferRange = has("GL_ARB_map_buffer_range");
    // Flat shading takes the first vertex's colour, as D3D's does.
    using ProvokingVertex = void (*)(GLenum);
    if (has("GL_ARB_provoking_vertex") || has("GL_EXT_provoking_vertex")) {
        // The ARB entry point is used whenever that extension is listed, and the EXT one
        // otherwise.
        auto* provoking = reinterpret_cast<ProvokingVertex>(SDL_GL_GetProcAddress(
            has("GL_ARB_provoking_vertex") ? "glProvokingVertex" : "glProvokingVertexEXT"));
        if (provoking)
            provoking(GL_FIRST_VERTEX_CONVENTION);
    } else {
        ReportUnsupported("flat shading from the first vertex (GL's last is used)", 0);
    }

    // One-byte alignment lets rows of any width go in and out tightly packed, which the BGRA
    // uploads and read-backs assume.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CW); // D3D front faces are clockwise on the screen
    glEnableClientState(GL_VERTEX_ARRAY);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

    // Stands in for a missing texture: opaque white.
    const DWORD white = 0xFFFFFFFFu;
    // A single level (GL_TEXTURE_MAX_LEVEL 0) with nearest filtering makes the texture complete
    // without mipmaps.
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Every unit is put in combine mode so stage operations can be expressed as combiner
    // parameters.
    for (UINT u = 0; u < m_unitCount; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    // The per-unit caches and the selected units are reset to match the fresh context. Everything
    // is then marked dirty, so the first draw sets all state.
    for (Unit& unit : m_units)
        unit = Unit{};
    m_selectedUnit = m_selectedClientUnit = 0;
    m_dirty.MarkAll();
}

HRESULT GlDevice::CheckPresentParameters(D3DPRESENT_PARAMETERS& pp)
{
    // A windowed device with a zero size takes the window's size, at least 1: a 0x0 request in a
    // 640x480 window becomes 640x480.
    if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        if (pp.BackBufferWidth == 0)
            pp.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
        if (pp.BackBufferHeight == 0)
            pp.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
    }
    // A windowed device with an unknown format gets X8R8G8B8 before the common checks run.
    if (pp.Windowed && pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    return Device::CheckPresentParameters(pp);
}

HRESULT GlDevice::ApplyWindowMode(const D3DPRESENT_PARAMETERS& pp)
{
    MakeCurrent();
    if (pp.Windowed) {
        if (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))
            SDL_SetWindowFullscreen(m_window, 0);
        // A style given while the window was full screen takes its frame now.
        win32::ApplyStyleFrame(HwndFromSdlWindow(m_window));
    } else {
        SDL_DisplayMode want{};
        want.w = static_cast<int>(pp.BackBufferWidth);
        want.h = static_cast<int>(pp.BackBufferHeight);
        want.refresh_rate = static_cast<int>(pp.FullScreen_RefreshRateInHz);
        // The window covers the mode from the display's corner before full
        // screen is asked for: a window system that does not grant it (no
        // window manager) still shows the whole frame. Back in full screen
        // after a loss, in the same mode, it stays as it is.
        const D3DPRESENT_PARAMETERS& before = PresentParameters();
        const bool sameMode = !before.Windowed && before.BackBufferWidth == pp.BackBufferWidth &&
                              before.BackBufferHeight == pp.BackBufferHeight;
        const bool fullScreen =
            (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
        // Skipped when already full screen in the same size. Otherwise the window drops out of
        // full screen first, so it can be moved and resized.
        if (!fullScreen || !sameMode) {
            if (fullScreen)
                SDL_SetWindowFullscreen(m_window, 0);
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(m_display, &bounds) == 0)
                SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            SDL_SetWindowSize(m_window, want.w, want.h);
        }
        SDL_DisplayMode closest{};
        // The nearest mode the display supports is preferred; failing that, the requested mode is
        // passed as it stands.
        if (SDL_GetClosestDisplayMode(m_display, &want, &closest))
            SDL_SetWindowDisplayMode(m_window, &closest);
        else
            SDL_SetWindowDisplayMode(m_window, &want);
        // Exclusive full screen is tried first and desktop full screen second; only both failing
        // is an error.
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0 &&
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "d3d8: cannot switch to full screen: %s\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
    }
    // Vertical sync is off only for a full-screen device with immediate presentation. A windowed
    // device always syncs.
    const bool immediate = !pp.Windowed && pp.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    SDL_GL_SetSwapInterval(immediate ? 0 : 1);
    // A mode change can change the drawable size, which the viewport mapping depends on.
    UpdateDrawableScale();
    return D3D_OK;
}

void GlDevice::UpdateDrawableScale()
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    const UINT width = static_cast<UINT>(std::max(w, 1));
    const UINT height = static_cast<UINT>(std::max(h, 1));
    // Only a real size change marks the viewport dirty. Sizes under 1 count as 1, so the scale
    // factors never divide by zero.
    if (width == m_drawableWidth && height == m_drawableHeight)
        return;
    m_drawableWidth = width;
    m_drawableHeight = height;
    m_dirty.viewport = true;
}

HRESULT GlDevice::BackendReset(const D3DPRESENT_PARAMETERS& parameters)
{
    const HRESULT hr = ApplyWindowMode(parameters);
    if (SUCCEEDED(hr)) {
        // Every state is set again from its default: forget what GL holds.
        m_projectionDirty = m_modelViewDirty = true;
        // -1 matches neither transform mode, so ApplyTransforms reloads both matrices.
        m_transformMode = -1;
        m_lighting = Lighting::Unknown;
        m_lightingDirty = m_alphaDirty = m_blendDirty = m_stencilDirty = m_fogDirty = m_tfactorDirty = true;
        m_lastFvf = 0xFFFFFFFFu;
        m_arraysValid = false;
        for (Unit& unit : m_units) {
            unit.combinerValid = unit.tfactorValid = unit.matrixValid = unit.samplerValid = false;
            std::fill(std::begin(unit.texEnv), std::end(unit.texEnv), -1);
        }
        std::fill(std::begin(m_glRenderStateKnown), std::end(m_glRenderStateKnown), false);
        std::fill(std::begin(m_glMaterialKnown), std::end(m_glMaterialKnown), false);
        m_glAlphaKnown = m_glBlendKnown = m_modelViewKnown = m_projectionKnown = false;
        m_colorSum = m_colorControl = -1;
        m_glShininess = -1.0f;
    }
    return hr;
}

int GlDevice::WatchEvents(void* self, SDL_Event* event)
{
    auto* device = static_cast<GlDevice*>(self);
    // Only window events for this device's window are handled. The watch always returns 0, since
    // SDL ignores a watch's return value.
    if (event->type != SDL_WINDOWEVENT || SDL_GetWindowFromID(event->window.windowID) != device->m_window)
        return 0;
    // Only a full-screen device is lost on minimise or focus loss; a windowed one keeps drawing.
    const bool fullScreen = !device->PresentParameters().Windowed;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Whatever size the window system grants: the frame is scaled to it.
        device->UpdateDrawableScale();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (fullScreen)
            device->LoseDevice();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_SHOWN:
        // A restore, show or focus event that arrives while the window is still minimised does not
        // regain the device.
        if (!(SDL_GetWindowFlags(device->m_window) & SDL_WINDOW_MINIMIZED))
            device->RegainDevice();
        break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------- frame

void GlDevice::ViewportRectGl(LONG x, LONG y, LONG w, LONG h, int out[4]) const
{
    // Scales back-buffer coordinates to drawable pixels and flips y, since D3D counts rows from
    // the top and GL from the bottom. With a 640x480 back buffer in a 1280x960 drawable, the rect
    // (10, 20, 100, 50) gives bottom 410 and GL (20, 820, 200, 100). Rounding each edge before
    // subtracting keeps neighbouring rectangles touching.
    const float sx = static_cast<float>(m_drawableWidth) / static_cast<float>(PresentParameters().BackBufferWidth);
    const float sy = static_cast<float>(m_drawableHeight) / static_cast<float>(PresentParameters().BackBufferHeight);
    const LONG bottom = static_cast<LONG>(PresentParameters().BackBufferHeight) - (y + h);
    out[0] = static_cast<int>(std::lround(x * sx));
    out[1] = static_cast<int>(std::lround(bottom * sy));
    out[2] = static_cast<int>(std::lround((x + w) * sx)) - out[0];
    out[3] = static_cast<int>(std::lround((bottom + h) * sy)) - out[1];
}

void GlDevice::BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    MakeCurrent();
    const D3DVIEWPORT8& vp = m_state.viewport;
    GLbitfield bits = 0;
    // glClear obeys the write masks, so each buffer being cleared has its mask opened first.
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColorToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFFFFFFFFu);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The scissor limits clearing to the viewport, intersected with each given rectangle.
    glEnable(GL_SCISSOR_TEST);
    const LONG vx0 = static_cast<LONG>(vp.X);
    const LONG vy0 = static_cast<LONG>(vp.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(vp.Width);
    const LONG vy1 = vy0 + static_cast<LONG>(vp.Height);
    // A count of 0 makes one pass over the whole viewport. With a 640x480 viewport, the rectangle
    // (600, -10, 700, 100) clears only 600..640 by 0..100.
    const DWORD n = count == 0 ? 1 : count;
    for (DWORD i = 0; i < n; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count > 0) {
            x0 = std::max(x0, rects[i].x1);
            y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2);
            y1 = std::min(y1, rects[i].y2);
        }
        // Empty or inverted intersections are skipped.
        if (x1 <= x0 || y1 <= y0)
            continue;
        int r[4];
        ViewportRectGl(x0, y0, x1 - x0, y1 - y0, r);
        glScissor(r[0], r[1], r[2], r[3]);
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
    // Clear ignores the write masks; put them back.
    const DWORD mask = m_state.renderStates[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    glDepthMask(m_state.renderStates[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glStencilMask(m_state.renderStates[D3DRS_STENCILWRITEMASK]);
    // The masks now follow the state, which a draw may not have applied yet.
    m_glRenderStateKnown[D3DRS_COLORWRITEENABLE] = m_glRenderStateKnown[D3DRS_ZWRITEENABLE] = false;
    m_glRenderStateKnown[D3DRS_STENCILWRITEMASK] = false;
}

HRESULT GlDevice::BackendPresent()
{
    MakeCurrent();
    // A swap of an off-screen (pbuffer) surface does not flush: without this
    // the driver queues every frame's commands, and memory grows without end.
    glFlush();
    SDL_GL_SwapWindow(m_window);
    return D3D_OK;
}

bool GlDevice::ReadBackBuffer(std::vector<DWORD>& pixels, UINT* width, UINT* height)
{
    MakeCurrent();
    const UINT w = PresentParameters().BackBufferWidth;
    const UINT h = PresentParameters().BackBufferHeight;
    // Reads the whole drawable, then samples it nearest-neighbour down to back-buffer size,
    // flipping rows. With h = 480 and a 960-row drawable, back-buffer row 0 reads drawable row 479
    // * 960 / 480 = 958.
    std::vector<DWORD> raw(static_cast<std::size_t>(m_drawableWidth) * m_drawableHeight);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(m_drawableWidth), static_cast<GLsizei>(m_drawableHeight), GL_BGRA,
                 GL_UNSIGNED_BYTE, raw.data());
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
    for (UINT y = 0; y < h; ++y) {
        const UINT sy = std::min(m_drawableHeight - 1, (h - 1 - y) * m_drawableHeight / h);
        for (UINT x = 0; x < w; ++x) {
            const UINT sx = std::min(m_drawableWidth - 1, x * m_drawableWidth / w);
            pixels[static_cast<std::size_t>(y) * w + x] =
                raw[static_cast<std::size_t>(sy) * m_drawableWidth + sx] | 0xFF000000u;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

void GlDevice::BackendReadBackBuffer(d3d::PixelLevel& level)
{
    std::vector<DWORD> pixels;
    UINT w = 0;
    UINT h = 0;
    // The level is filled only when the read-back size matches it; otherwise its memory is left as
    // it was.
    if (!ReadBackBuffer(pixels, &w, &h) || level.width != w || level.height != h)
        return;
    for (UINT y = 0; y < h; ++y) {
        BYTE* row = level.bits.data() + static_cast<std::size_t>(y) * level.pitch;
        for (UINT x = 0; x < w; ++x) {
            const DWORD c = pixels[static_cast<std::size_t>(y) * w + x];
            // The 16-bit formats keep the top bits of each 8-bit channel. The 1-5-5-5 formats also
            // set the top bit, so they read as opaque. Every other format gets the 32-bit pixel as
            // it is.
            if (level.format == D3DFMT_R5G6B5 || level.format == D3DFMT_X1R5G5B5 || level.format == D3DFMT_A1R5G5B5) {
                const DWORD r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                const WORD v = level.format == D3DFMT_R5G6B5
                                   ? static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                                   : static_cast<WORD>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                std::memcpy(row + 2 * x, &v, 2);
            } else {
                std::memcpy(row + 4 * x, &c, 4);
            }
        }
    }
}

void GlDevice::BackendWriteBackBuffer(const d3d::PixelLevel& level)
{
    MakeCurrent();
    const UINT w = level.width;
    const UINT h = level.height;
    if (w == 0 || h == 0)
        return;
    // Bottom row first, 0xFFRRGGBB.
    std::vector<DWORD> pixels(static_cast<std::size_t>(w) * h);
    // Rows are flipped while they are converted, because glDrawPixels starts at the bottom row.
    for (UINT y = 0; y < h; ++y) {
        const BYTE* row = level.bits.data() + static_cast<std::size_t>(y) * level.pitch;
        DWORD* out = &pixels[static_cast<std::size_t>(h - 1 - y) * w];
        for (UINT x = 0; x < w; ++x) {
            DWORD c = 0;
            // Any 2-byte format other than R5G6B5 is read as 1-5-5-5.
            if (D3DFormatBytesPerPixel(level.format) == 2) {
                WORD v;
                std::memcpy(&v, row + 2 * x, 2);
                DWORD r, g, b;
                if (level.format == D3DFMT_R5G6B5) {
                    r = (v >> 11) & 0x1F;
                    g = (v >> 5) & 0x3F;
                    b = v & 0x1F;
                    // Bit replication widens 5 or 6 bits to 8, so full scale stays full: 31 gives
                    // 255, and 16 gives 128 | 4 = 132.
                    g = (g << 2) | (g >> 4);
                } else {
                    r = (v >> 10) & 0x1F;
                    g = (v >> 5) & 0x1F;
                    b = v & 0x1F;
                    g = (g << 3) | (g >> 2);
                }
                r = (r << 3) | (r >> 2);
                b = (b << 3) | (b >> 2);
                c = (r << 16) | (g << 8) | b;
            } else {
                std::memcpy(&c, row + 4 * x, 4);
            }
            out[x] = c | 0xFF000000u;
        }
    }
    // Pushing the enable, colour-buffer and pixel state lets the plain image draw below switch off
    // everything the D3D state turned on, and have it all return on pop.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    for (UINT u = 0; u < m_unitCount; ++u) {
        SelectUnit(u);
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_SUM);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The zoom stretches back-buffer pixels to the drawable size. glWindowPos puts the image at
    // the window's bottom-left corner, unaffected by the matrices.
    glPixelZoom(static_cast<float>(m_drawableWidth) / static_cast<float>(w),
                static_cast<float>(m_drawableHeight) / static_cast<float>(h));
    glWindowPos2i(0, 0);
    glDrawPixels(static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPopAttrib();
}

// ---------------------------------------------------------------- buffers

unsigned int GlDevice::GlBufferName(IDirect3DResource8* buffer) const
{
    // Null, a buffer that is not a Resource, or one with no GL backend yet all give 0.
    const auto* resource = buffer ? dynamic_cast<d3d::Resource*>(buffer) : nullptr;
    const auto* gl = resource ? static_cast<const GlBuffer*>(resource->backend.get()) : nullptr;
    return gl ? gl->name : 0;
}

void GlDevice::ForgetBuffer(unsigned int name)
{
    // GL unbinds a deleted buffer; a new one may get its name.
    if (m_arrayBuffer == name)
        m_arrayBuffer = 0;
    if (m_elementBuffer == name)
        m_elementBuffer = 0;
    // Cached vertex array pointers into the deleted buffer must be set again before the next draw.
    if (m_arrays.buffer == name)
        m_arraysValid = false;
}

void GlDevice::ForgetTexture(unsigned int name)
{
    for (Unit& unit : m_units) {
        // Units that still record the deleted name forget it, so a new texture given the same name
        // is bound anew.
        if (unit.boundName == name) {
            unit.boundName = 0;
            unit.bound = nullptr;
        }
    }
}

void GlDevice::BindArrayBuffer(unsigned int name)
{
    // The cached name is right only while every array-buffer bind goes through this helper and
    // ForgetBuffer.
    if (m_arrayBuffer != name) {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        m_arrayBuffer = name;
    }
}

void GlDevice::BindElementBuffer(unsigned int name)
{
    if (m_elementBuffer != name) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        m_elementBuffer = name;
    }
}

unsigned int GlDevice::BufferName(const d3d::BufferView& view)
{
    auto* gl = static_cast<GlBuffer*>(view.resource->backend.get());
    // The GL buffer is created on first use and filled from the memory copy in one upload.
    if (!gl) {
        // First use: the whole buffer as it stands.
        view.resource->backend = std::make_unique<GlBuffer>(this);
        gl = static_cast<GlBuffer*>(view.resource->backend.get());
        BindArrayBuffer(gl->name);
        glBufferData(GL_ARRAY_BUFFER, view.length, view.data, BufferUsage(view.usage));
    }
    return gl->name;
}

void GlDevice::BackendBufferWritten(const d3d::BufferView& view, const d3d::WrittenRange& written)
{
    MakeCurrent();
    // A buffer GL has never seen gets its whole contents in that first upload, so no partial
    // update is needed.
    if (!view.resource->backend) {
        BufferName(view);
        return;
    }
    const GLuint name = static_cast<GlBuffer*>(view.resource->backend.get())->name;
    BindArrayBuffer(name);
    const GLsizeiptr size = written.end - written.begin;
    // Full rewrites and discards take new storage. With length 4096, writing 0..4096 replaces the
    // storage, while writing 1024..2048 with no-overwrite maps just those 1024 bytes.
    if (written.discard || (written.begin == 0 && written.end == view.length)) {
        // New storage, so draws still queued on the old contents need not
        // wait. The copy keeps what the locks did not write: the bounds checks
        // of draws read the memory.
        glBufferData(GL_ARRAY_BUFFER, view.length, view.data, BufferUsage(view.usage));
    } else if (size > 0 && written.noOverwrite && m_mapBufferRange) {
        // The caller promises not to touch what queued draws read.
        void* at = glMapBufferRange(GL_ARRAY_BUFFER, written.begin, size,
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (at) {
            std::memcpy(at, view.data + written.begin, static_cast<std::size_t>(size));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            // Falls back to a plain copy when mapping fails.
            glBufferSubData(GL_ARRAY_BUFFER, written.begin, size, view.data + written.begin);
        }
    } else if (size > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, written.begin, size, view.data + written.begin);
    }
}

void GlDevice::BackendCursorChanged()
{
    const d3d::CursorState& cursor = Cursor();
    // A new cursor is built only when the version changed and there are pixels. The copy is there
    // because SDL_CreateRGBSurfaceWithFormatFrom wants writable memory and does not copy it.
    if (cursor.version != m_cursorVersion && !cursor.image.bits.empty()) {
        m_cursorVersion = cursor.version;
        std::vector<BYTE> pixels = cursor.image.bits;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), static_cast<int>(cursor.image.width),
            static_cast<int>(cursor.image.height), 32, static_cast<int>(cursor.image.pitch), SDL_PIXELFORMAT_ARGB8888);
        SDL_Cursor* created = surface ? SDL_CreateColorCursor(surface, static_cast<int>(cursor.hotSpotX),
                                                              static_cast<int>(cursor.hotSpotY))
                                      : nullptr;
        if (surface)
            SDL_FreeSurface(surface);
        // On failure the previous cursor, if any, stays in use.
        if (!created) {
            ReportUnsupported("device cursor (the video driver has no cursors)", 0);
        } else {
            if (m_cursor)
                SDL_FreeCursor(m_cursor);
            m_cursor = created;
        }
    }
    // The cursor and its visibility are applied on every call, so showing or hiding follows the
    // state even without a new image.
    if (m_cursor) {
        SDL_SetCursor(m_cursor);
        SDL_ShowCursor(cursor.visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

// ---------------------------------------------------------------- render states

void GlDevice::ApplyRenderStates()
{
    // Walks only the dirty list and clears each state's flag. A state whose value GL is already
    // known to hold is skipped.
    const DWORD* rs = m_state.renderStates;
    for (DWORD i = 0; i < m_dirty.renderStateCount; ++i) {
        const DWORD s = m_dirty.renderStateList[i];
        m_dirty.renderStateFlag[s] = false;
        const DWORD v = rs[s];
        // Back to the value GL has: nothing to do.
        if (m_glRenderStateKnown[s] && m_glRenderStates[s] == v)
            continue;
        // The value is recorded before the switch, so grouped states count as applied once their
        // flag is raised here.
        m_glRenderStates[s] = v;
        m_glRenderStateKnown[s] = true;
        switch (s) {
        case D3DRS_ZENABLE:
            if (v == D3DZB_USEW)
                ReportUnsupported("D3DRS_ZENABLE = D3DZB_USEW (w-buffer; a z-buffer is used)", v);
            if (v != D3DZB_FALSE)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            break;
        case D3DRS_ZWRITEENABLE: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
        case D3DRS_ZFUNC: glDepthFunc(Compare(v)); break;
        case D3DRS_ALPHATESTENABLE:
            if (v)
                glEnable(GL_ALPHA_TEST);
            else
                glDisable(GL_ALPHA_TEST);
            break;
        // Grouped states only raise a flag, because GL sets them with one call. That call is made
        // once after the loop, from the whole group.
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC: m_alphaDirty = true; break;
        case D3DRS_ALPHABLENDENABLE:
            if (v)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            break;
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP: m_blendDirty = true; break;
        case D3DRS_CULLMODE:
            // With GL_CW front faces from InitGl, D3D's counter-clockwise culling removes GL back
            // faces and clockwise culling removes front faces.
            if (v == D3DCULL_CW || v == D3DCULL_CCW) {
                glEnable(GL_CULL_FACE);
                glCullFace(v == D3DCULL_CCW ? GL_BACK : GL_FRONT);
            } else {
                glDisable(GL_CULL_FACE);
            }
            break;
        case D3DRS_FILLMODE:
            glPolygonMode(GL_FRONT_AND_BACK, v == D3DFILL_POINT ? GL_POINT : v == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
            break;
        case D3DRS_SHADEMODE: glShadeModel(v == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); break;
        case D3DRS_DITHERENABLE:
            if (v)
                glEnable(GL_DITHER);
            else
                glDisable(GL_DITHER);
            break;
        case D3DRS_ZBIAS:
            if (v) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                glEnable(GL_POLYGON_OFFSET_LINE);
                glEnable(GL_POLYGON_OFFSET_POINT);
                // The bias becomes polygon offset units, capped at 16 and negated so larger values
                // move geometry toward the viewer.
                glPolygonOffset(0.0f, -static_cast<float>(std::min<DWORD>(v, 16)));
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
                glDisable(GL_POLYGON_OFFSET_LINE);
                glDisable(GL_POLYGON_OFFSET_POINT);
            }
            break;
        case D3DRS_STENCILENABLE:
            if (v)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            break;
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK: m_stencilDirty = true; break;
        case D3DRS_COLORWRITEENABLE:
            glColorMask((v & D3DCOLORWRITEENABLE_RED) != 0, (v & D3DCOLORWRITEENABLE_GREEN) != 0,
                        (v & D3DCOLORWRITEENABLE_BLUE) != 0, (v & D3DCOLORWRITEENABLE_ALPHA) != 0);
            break;
        case D3DRS_TEXTUREFACTOR: m_tfactorDirty = true; break;
        case D3DRS_AMBIENT: {
            float c[4];
            ColorToFloats(v, c);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
            break;
        }
        case D3DRS_LIGHTING:
        case D3DRS_COLORVERTEX:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE:
        case D3DRS_SPECULARENABLE: m_lightingDirty = true; break;
        case D3DRS_LOCALVIEWER: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? GL_TRUE : GL_FALSE); break;
        case D3DRS_NORMALIZENORMALS:
            if (v)
                glEnable(GL_NORMALIZE);
            else
                glDisable(GL_NORMALIZE);
            break;
        case D3DRS_FOGENABLE:
        case D3DRS_FOGCOLOR:
        case D3DRS_FOGTABLEMODE:
        case D3DRS_FOGVERTEXMODE:
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY: m_fogDirty = true; break;
        case D3DRS_CLIPPLANEENABLE:
            // Bit p of the value enables plane p.
            for (DWORD p = 0; p < d3d::kClipPlaneCount; ++p) {
                if (v & (1u << p))
                    glEnable(GL_CLIP_PLANE0 + p);
                else
                    glDisable(GL_CLIP_PLANE0 + p);
            }
            break;
        // The DWORD holds the bits of a float. Sizes below 1 are raised to 1.
        case D3DRS_POINTSIZE: glPointSize(std::max(1.0f, DwordToFloat(v))); break;
        // Settings with nothing to do in GL at their usual values.
        case D3DRS_CLIPPING:
        case D3DRS_LASTPIXEL:
        case D3DRS_SOFTWAREVERTEXPROCESSING:
        case D3DRS_MULTISAMPLEANTIALIAS:
        case D3DRS_DEBUGMONITORTOKEN:
        case D3DRS_PATCHEDGESTYLE:
        case D3DRS_PATCHSEGMENTS:
        case D3DRS_POSITIONORDER:
        case D3DRS_NORMALORDER:
        case D3DRS_POINTSIZE_MIN:
        case D3DRS_POINTSIZE_MAX:
        case D3DRS_POINTSCALE_A:
        case D3DRS_POINTSCALE_B:
        case D3DRS_POINTSCALE_C:
        case D3DRS_TWEENFACTOR:
        case D3DRS_ZVISIBLE: break;
        case D3DRS_MULTISAMPLEMASK:
            if (v != 0xFFFFFFFFu)
                ReportUnsupported("D3DRS_MULTISAMPLEMASK", v);
            break;
        default:
            // Off by default and not carried out: report when switched on.
            if (v != 0)
                ReportUnsupported("render state " + std::to_string(s) + " set to", v);
            break;
        }
    }
    // The dirty list is emptied once every state on it has been handled.
    m_dirty.renderStateCount = 0;

    if (m_alphaDirty) {
        // Only the low 8 bits of ALPHAREF count, scaled to 0..1: 128 gives about 0.502.
        const unsigned int alpha[2] = {Compare(rs[D3DRS_ALPHAFUNC]), rs[D3DRS_ALPHAREF] & 0xFF};
        if (!m_glAlphaKnown || alpha[0] != m_glAlpha[0] || alpha[1] != m_glAlpha[1]) {
            glAlphaFunc(alpha[0], static_cast<float>(alpha[1]) / 255.0f);
            m_glAlpha[0] = alpha[0];
            m_glAlpha[1] = alpha[1];
            m_glAlphaKnown = true;
        }
        m_alphaDirty = false;
    }
    ApplyBlendAndStencil();
    if (m_fogDirty)
        ApplyFog();
}

void GlDevice::ApplyBlendAndStencil()
{
    const DWORD* rs = m_state.renderStates;
    if (m_blendDirty) {
        GLenum src = GL_ONE;
        GLenum dst = GL_ZERO;
        if (!BlendFactor(rs[D3DRS_SRCBLEND], true, &src))
            ReportUnsupported("D3DRS_SRCBLEND", rs[D3DRS_SRCBLEND]);
        if (!BlendFactor(rs[D3DRS_DESTBLEND], false, &dst))
            ReportUnsupported("D3DRS_DESTBLEND", rs[D3DRS_DESTBLEND]);
        // BOTH modes set the destination from the source state, whatever DESTBLEND holds.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA || rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
            BlendFactor(rs[D3DRS_SRCBLEND], false, &dst);
        GLenum eq = GL_FUNC_ADD;
        switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: eq = GL_FUNC_SUBTRACT; break;
        case D3DBLENDOP_REVSUBTRACT: eq = GL_FUNC_REVERSE_SUBTRACT; break;
        case D3DBLENDOP_MIN: eq = GL_MIN; break;
        case D3DBLENDOP_MAX: eq = GL_MAX; break;
        default: break;
        }
        // Each GL call is made only when its own part changed.
        if (!m_glBlendKnown || src != m_glBlend[0] || dst != m_glBlend[1])
            glBlendFunc(src, dst);
        if (!m_glBlendKnown || eq != m_glBlend[2])
            glBlendEquation(eq);
        m_glBlend[0] = src;
        m_glBlend[1] = dst;
        m_glBlend[2] = eq;
        m_glBlendKnown = true;
        m_blendDirty = false;
    }
    if (m_stencilDirty) {
        // All stencil settings are sent together whenever any one changed.
        glStencilFunc(Compare(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        m_stencilDirty = false;
    }
}

void GlDevice::ApplyFog()
{
    const DWORD* rs = m_state.renderStates;
    m_fogDirty = false;
    if (!rs[D3DRS_FOGENABLE]) {
        glDisable(GL_FOG);
        return;
    }
    // A table fog mode wins over the vertex fog mode; the vertex mode is used only when the table
    // mode is NONE.
    const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    if (mode == D3DFOG_NONE) {
        ReportUnsupported("fog from the vertex specular alpha (D3DFOG_NONE)", mode);
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    // Any mode other than linear or exp becomes EXP2.
    glFogi(GL_FOG_MODE, mode == D3DFOG_LINEAR ? GL_LINEAR : mode == D3DFOG_EXP ? GL_EXP : GL_EXP2);
    float c[4];
    ColorToFloats(rs[D3DRS_FOGCOLOR], c);
    glFogfv(GL_FOG_COLOR, c);
    // Fog start, end and density are float bits stored in DWORDs.
    glFogf(GL_FOG_START, DwordToFloat(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, DwordToFloat(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, DwordToFloat(rs[D3DRS_FOGDENSITY]));
}

// ---------------------------------------------------------------- transforms and lights

void GlDevice::ApplyViewport()
{
    const D3DVIEWPORT8& vp = m_state.viewport;
    int r[4];
    ViewportRectGl(static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.Width),
                   static_cast<LONG>(vp.Height), r);
    glViewport(r[0], r[1], r[2], r[3]);
    // The projection is marked dirty because the matrix for pretransformed vertices is built from
    // the viewport.
    glDepthRange(vp.MinZ, vp.MaxZ);
    m_dirty.viewport = false;
    m_projectionDirty = true;
}

void GlDevice::ApplyLightsAndPlanes()
{
    // Light positions and clip planes are taken through the modelview in force.
    LoadMatrix(GL_MODELVIEW, &m_state.view.m[0][0]);
    m_modelViewDirty = true;
    if (m_dirty.lights || m_dirty.view) {
        UINT n = 0;
        m_lights.clear();
        m_rangedLights = false;
        for (const auto& [index, slot] : m_state.lights) {
            if (!slot.enabled)
                continue;
            // Only the first eight enabled lights, in index order, get GL lights. The rest are
            // reported and skipped.
            if (n >= 8) {
                ReportUnsupported("more than 8 enabled lights; light", index);
                continue;
            }
            const D3DLIGHT8& l = slot.light;
            const GLenum id = GL_LIGHT0 + n++;
            m_lights.push_back(GlLight{l, id, true});
            // Records whether any light has a position, as opposed to only a direction.
            m_rangedLights |= l.Type != D3DLIGHT_DIRECTIONAL;
            float c[4];
            ValueToFloats(l.Diffuse, c);
            glLightfv(id, GL_DIFFUSE, c);
            ValueToFloats(l.Specular, c);
            glLightfv(id, GL_SPECULAR, c);
            ValueToFloats(l.Ambient, c);
            glLightfv(id, GL_AMBIENT, c);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                // A GL directional light is given as the direction toward the light with w = 0,
                // hence the negation.
                const float dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(id, GL_POSITION, dir);
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
                glLightfv(id, GL_POSITION, pos);
                // All-zero attenuation becomes a constant of 1, since GL divides by the
                // attenuation sum.
                const bool none = l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
                glLightf(id, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                    glLightfv(id, GL_SPOT_DIRECTION, dir);
                    // Phi is the full outer cone. GL wants the half-angle in degrees, within
                    // 0..90.
                    glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                    glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
                    if (l.Theta > 0.0f)
                        ReportUnsupported("spot light inner cone (a GL spot exponent over the outer cone)", l.Type);
                } else {
                    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                }
            }
            glEnable(id);
        }
        // Lights used last time but not now are switched off.
        for (UINT i = n; i < m_glLights; ++i)
            glDisable(GL_LIGHT0 + i);
        m_glLights = n;
        m_dirty.lights = false;
    }
    if (m_dirty.clipPlanes || m_dirty.view) {
        for (DWORD p = 0; p < d3d::kClipPlaneCount; ++p) {
            // Set with the view as modelview, so the planes have to be set again whenever the view
            // changes.
            const double eq[4] = {m_state.clipPlanes[p][0], m_state.clipPlanes[p][1], m_state.clipPlanes[p][2],
                                  m_state.clipPlanes[p][3]};
            glClipPlane(GL_CLIP_PLANE0 + p, eq);
        }
        m_dirty.clipPlanes = false;
    }
    m_dirty.view = false;
    m_modelViewDirty = true;
}

void GlDevice::ApplyTransforms(bool rhw)
{
    // Mode 1 means the GL matrices are set up for pretransformed (rhw) vertices, and mode 0 for
    // transformed ones. Switching mode forces both matrices to reload.
    const int mode = rhw ? 1 : 0;
    if (mode != m_transformMode) {
        m_transformMode = mode;
        m_modelViewDirty = m_projectionDirty = true;
    }
    const D3DVIEWPORT8& vp = m_state.viewport;
    const float vw = static_cast<float>(std::max<DWORD>(vp.Width, 1));
    const float vh = static_cast<float>(std::max<DWORD>(vp.Height, 1));
    if (rhw) {
        if (m_modelViewDirty) {
            if (!m_modelViewKnown || std::memcmp(m_modelView, kIdentity, sizeof kIdentity) != 0) {
                SelectMatrix(GL_MODELVIEW);
                glLoadIdentity();
                std::memcpy(m_modelView, kIdentity, sizeof kIdentity);
                m_modelViewKnown = true;
            }
            m_modelViewDirty = false;
        }
        if (m_projectionDirty) {
            // Screen pixels (D3D pixel centres) to clip space, z to the depth
            // it names whatever the viewport's depth range.
            const float depthSpan = vp.MaxZ > vp.MinZ ? vp.MaxZ - vp.MinZ : 1.0f;
            float m[16] = {};
            m[0] = 2.0f / vw;
            m[5] = -2.0f / vh;
            m[10] = 2.0f / depthSpan;
            m[12] = 2.0f * (0.5f - static_cast<float>(vp.X)) / vw - 1.0f;
            m[13] = 1.0f - 2.0f * (0.5f - static_cast<float>(vp.Y) - kRowNudge) / vh;
            m[14] = -2.0f * vp.MinZ / depthSpan - 1.0f;
            m[15] = 1.0f;
            LoadMatrix(GL_PROJECTION, m);
            m_projectionDirty = false;
        }
        return;
    }
    if (m_modelViewDirty || m_dirty.world) {
        float wv[16];
        // D3D's row-major, row-vector matrices share their memory layout with GL's column-major,
        // column-vector ones, so world times view loads unchanged. Only world matrix 0 is used.
        MultiplyRows(&m_state.world[0].m[0][0], &m_state.view.m[0][0], wv);
        LoadMatrix(GL_MODELVIEW, wv);
        m_modelViewDirty = false;
        m_dirty.world = false;
    }
    if (m_projectionDirty || m_dirty.projection) {
        // z' = 2z - w maps D3D's [0, w] depth onto GL's [-w, w]; x and y move
        // by half a pixel, D3D's pixel centres being GL's pixel corners, and
        // y by the row nudge.
        const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / vw, (2.0f * kRowNudge - 1.0f) / vh, -1, 1};
        float p[16];
        // The fix comes after the projection in row-vector order: v * P * fix.
        MultiplyRows(&m_state.projection.m[0][0], fix, p);
        LoadMatrix(GL_PROJECTION, p);
        m_projectionDirty = false;
        m_dirty.projection = false;
    }
}
