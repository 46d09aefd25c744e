#define GL_GLEXT_PROTOTYPES 1
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/common/BufferMemory.h"
#include "platform/d3d8/common/Texture.h"
#include "platform/d3d8/gl/DxtDecoder.h"
#include "platform/win32/hwnd.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using d3d::DwordToFloat;

namespace {

// ---------------------------------------------------------------- value maps

GLenum Compare(DWORD f)
{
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
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

void ColorToFloats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

void ValueToFloats(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void MultiplyRows(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
                             a[i * 4 + 3] * b[3 * 4 + j];
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Offsets of an FVF vertex's parts.
struct FvfLayout {
    UINT normal = 0;
    UINT diffuse = 0;
    UINT specular = 0;
    UINT tex[8] = {};
    UINT texSize[8] = {};
    UINT texCount = 0;
};

FvfLayout LayoutOf(DWORD fvf)
{
    FvfLayout l;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; break;
    default: offset = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1); break;
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = offset;
        offset += 4;
    }
    l.texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < l.texCount; ++i) {
        l.tex[i] = offset;
        l.texSize[i] = D3DFvfTexCoordSize(fvf, i);
        offset += 4 * l.texSize[i];
    }
    return l;
}

// A GL texture for a D3D texture, with the sampler state last set on it;
// twins are further copies for units whose sampler state differs from an
// earlier unit's on the same texture.
struct GlTexture final : d3d::BackendData {
    explicit GlTexture(GlDevice* owner)
        : device(owner)
    {
        glGenTextures(1, &name);
    }
    ~GlTexture() override
    {
        device->MakeCurrent();
        device->ForgetTexture(name);
        glDeleteTextures(1, &name);
    }
    GlDevice* device;
    GLuint name = 0;
    std::uint64_t version = 0;
    GlSampler sampler;
    std::unique_ptr<GlTexture> twins[D3DTSS_STAGE_COUNT];
};

// A GL buffer object for a vertex or index buffer outside system memory.
struct GlBuffer final : d3d::BackendData {
    explicit GlBuffer(GlDevice* owner)
        : device(owner)
    {
        glGenBuffers(1, &name);
    }
    ~GlBuffer() override
    {
        device->MakeCurrent();
        device->ForgetBuffer(name);
        glDeleteBuffers(1, &name);
    }
    GlDevice* device;
    GLuint name = 0;
};

GLenum BufferUsage(DWORD usage) { return (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

// Fractions of a pixel that move every primitive up, so that edges lying
// exactly on pixel centres fall as D3D's top-left rule has them (GL's
// window y runs the other way).
constexpr float kRowNudge = 1.0f / 64.0f;

bool UploadLevel(const d3d::PixelLevel& level, GLint index)
{
    const GLsizei w = static_cast<GLsizei>(level.width);
    const GLsizei h = static_cast<GLsizei>(level.height);
    if (D3DFormatIsDxt(level.format)) {
        std::vector<DWORD> texels;
        if (!DecodeDxt(level.format, level.bits.data(), level.bits.size(), level.pitch, level.width, level.height,
                       texels))
            return false;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        return true;
    }
    GLint internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_BYTE;
    switch (level.format) {
    case D3DFMT_A8R8G8B8: break;
    case D3DFMT_X8R8G8B8: internal = GL_RGB8; break;
    case D3DFMT_R5G6B5: internal = GL_RGB5; format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case D3DFMT_X1R5G5B5: internal = GL_RGB5; type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case D3DFMT_A1R5G5B5: internal = GL_RGB5_A1; type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case D3DFMT_A4R4G4B4: internal = GL_RGBA4; type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case D3DFMT_X4R4G4B4: internal = GL_RGB4; type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case D3DFMT_A8: internal = GL_ALPHA8; format = GL_ALPHA; break;
    case D3DFMT_L8: internal = GL_LUMINANCE8; format = GL_LUMINANCE; break;
    case D3DFMT_A8L8: internal = GL_LUMINANCE8_ALPHA8; format = GL_LUMINANCE_ALPHA; break;
    default: return false;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.pitch / D3DFormatBytesPerPixel(level.format)));
    glTexImage2D(GL_TEXTURE_2D, index, internal, w, h, 0, format, type, level.bits.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

} // namespace

// ---------------------------------------------------------------- creation

GlDevice::GlDevice(IDirect3D8* d3d, UINT adapter, int display, HWND focusWindow, DWORD behavior,
                   const D3DCAPS8& caps, const D3DDISPLAYMODE& desktop, SDL_Window* window)
    : Device(d3d, adapter, D3DDEVTYPE_HAL, focusWindow, behavior, caps, desktop)
    , m_window(window)
    , m_display(display)
{
    SDL_AddEventWatch(&GlDevice::WatchEvents, this);
}

GlDevice::~GlDevice()
{
    SDL_DelEventWatch(&GlDevice::WatchEvents, this);
    if (m_context) {
        MakeCurrent();
        ReleaseBindings();
        if (m_white)
            glDeleteTextures(1, &m_white);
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
    const HWND hwnd = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
    if (!hwnd || !hwnd->sdlWindow || !(SDL_GetWindowFlags(hwnd->sdlWindow) & SDL_WINDOW_OPENGL)) {
        std::fprintf(stderr, "d3d8: the device window is not an OpenGL SDL window\n");
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    auto* device = new GlDevice(d3d, adapter, display, focusWindow, behavior, caps, desktop, hwnd->sdlWindow);
    HRESULT hr = device->CheckPresentParameters(parameters);
    if (SUCCEEDED(hr)) {
        device->m_context = SDL_GL_CreateContext(hwnd->sdlWindow);
        if (!device->m_context) {
            std::fprintf(stderr, "d3d8: no OpenGL context: %s\n", SDL_GetError());
            hr = D3DERR_NOTAVAILABLE;
        }
    }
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
    if (m_context && SDL_GL_GetCurrentContext() != m_context)
        SDL_GL_MakeCurrent(m_window, m_context);
}

void GlDevice::InitGl()
{
    MakeCurrent();
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    m_unitCount = static_cast<UINT>(std::clamp<GLint>(units, 1, D3DTSS_STAGE_COUNT));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const auto has = [&](const char* name) { return extensions && std::strstr(extensions, name) != nullptr; };
    if (!has("GL_EXT_vertex_array_bgra"))
        ReportUnsupported("vertex colours without GL_EXT_vertex_array_bgra", 0);
    m_mapBufferRange = has("GL_ARB_map_buffer_range");
    // Flat shading takes the first vertex's colour, as D3D's does.
    using ProvokingVertex = void (*)(GLenum);
    if (has("GL_ARB_provoking_vertex") || has("GL_EXT_provoking_vertex")) {
        auto* provoking = reinterpret_cast<ProvokingVertex>(SDL_GL_GetProcAddress(
            has("GL_ARB_provoking_vertex") ? "glProvokingVertex" : "glProvokingVertexEXT"));
        if (provoking)
            provoking(GL_FIRST_VERTEX_CONVENTION);
    } else {
        ReportUnsupported("flat shading from the first vertex (GL's last is used)", 0);
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CW); // D3D front faces are clockwise on the screen
    glEnableClientState(GL_VERTEX_ARRAY);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

    // Stands in for a missing texture: opaque white.
    const DWORD white = 0xFFFFFFFFu;
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (UINT u = 0; u < m_unitCount; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    for (Unit& unit : m_units)
        unit = Unit{};
    m_selectedUnit = m_selectedClientUnit = 0;
    m_dirty.MarkAll();
}

HRESULT GlDevice::CheckPresentParameters(D3DPRESENT_PARAMETERS& pp)
{
    if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        if (pp.BackBufferWidth == 0)
            pp.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
        if (pp.BackBufferHeight == 0)
            pp.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
    }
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
    } else {
        SDL_DisplayMode want{};
        want.w = static_cast<int>(pp.BackBufferWidth);
        want.h = static_cast<int>(pp.BackBufferHeight);
        want.refresh_rate = static_cast<int>(pp.FullScreen_RefreshRateInHz);
        SDL_DisplayMode closest{};
        if (SDL_GetClosestDisplayMode(m_display, &want, &closest))
            SDL_SetWindowDisplayMode(m_window, &closest);
        else
            SDL_SetWindowDisplayMode(m_window, &want);
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0 &&
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "d3d8: cannot switch to full screen: %s\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
    }
    const bool immediate = !pp.Windowed && pp.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    SDL_GL_SetSwapInterval(immediate ? 0 : 1);
    UpdateDrawableScale();
    return D3D_OK;
}

void GlDevice::UpdateDrawableScale()
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    m_drawableWidth = static_cast<UINT>(std::max(w, 1));
    m_drawableHeight = static_cast<UINT>(std::max(h, 1));
}

HRESULT GlDevice::BackendReset(const D3DPRESENT_PARAMETERS& parameters)
{
    const HRESULT hr = ApplyWindowMode(parameters);
    if (SUCCEEDED(hr)) {
        // Every state is set again from its default: forget what GL holds.
        m_projectionDirty = m_modelViewDirty = true;
        m_transformMode = -1;
        m_lighting = Lighting::Unknown;
        m_lightingDirty = m_alphaDirty = m_blendDirty = m_stencilDirty = m_fogDirty = m_tfactorDirty = true;
        m_lastFvf = 0xFFFFFFFFu;
        m_arraysValid = false;
        for (Unit& unit : m_units)
            unit.combinerValid = unit.tfactorValid = unit.matrixValid = unit.samplerValid = false;
    }
    return hr;
}

int GlDevice::WatchEvents(void* self, SDL_Event* event)
{
    auto* device = static_cast<GlDevice*>(self);
    if (event->type != SDL_WINDOWEVENT || SDL_GetWindowFromID(event->window.windowID) != device->m_window)
        return 0;
    const bool fullScreen = !device->PresentParameters().Windowed;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (fullScreen)
            device->LoseDevice();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_SHOWN:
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
    glEnable(GL_SCISSOR_TEST);
    const LONG vx0 = static_cast<LONG>(vp.X);
    const LONG vy0 = static_cast<LONG>(vp.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(vp.Width);
    const LONG vy1 = vy0 + static_cast<LONG>(vp.Height);
    const DWORD n = count == 0 ? 1 : count;
    for (DWORD i = 0; i < n; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count > 0) {
            x0 = std::max(x0, rects[i].x1);
            y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2);
            y1 = std::min(y1, rects[i].y2);
        }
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
}

HRESULT GlDevice::BackendPresent()
{
    MakeCurrent();
    SDL_GL_SwapWindow(m_window);
    return D3D_OK;
}

bool GlDevice::ReadBackBuffer(std::vector<DWORD>& pixels, UINT* width, UINT* height)
{
    MakeCurrent();
    const UINT w = PresentParameters().BackBufferWidth;
    const UINT h = PresentParameters().BackBufferHeight;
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
    if (!ReadBackBuffer(pixels, &w, &h) || level.width != w || level.height != h)
        return;
    for (UINT y = 0; y < h; ++y) {
        BYTE* row = level.bits.data() + static_cast<std::size_t>(y) * level.pitch;
        for (UINT x = 0; x < w; ++x) {
            const DWORD c = pixels[static_cast<std::size_t>(y) * w + x];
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
    for (UINT y = 0; y < h; ++y) {
        const BYTE* row = level.bits.data() + static_cast<std::size_t>(y) * level.pitch;
        DWORD* out = &pixels[static_cast<std::size_t>(h - 1 - y) * w];
        for (UINT x = 0; x < w; ++x) {
            DWORD c = 0;
            if (D3DFormatBytesPerPixel(level.format) == 2) {
                WORD v;
                std::memcpy(&v, row + 2 * x, 2);
                DWORD r, g, b;
                if (level.format == D3DFMT_R5G6B5) {
                    r = (v >> 11) & 0x1F;
                    g = (v >> 5) & 0x3F;
                    b = v & 0x1F;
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
    glPixelZoom(static_cast<float>(m_drawableWidth) / static_cast<float>(w),
                static_cast<float>(m_drawableHeight) / static_cast<float>(h));
    glWindowPos2i(0, 0);
    glDrawPixels(static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPopAttrib();
}

// ---------------------------------------------------------------- buffers

unsigned int GlDevice::GlBufferName(IDirect3DResource8* buffer) const
{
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
    if (m_arrays.buffer == name)
        m_arraysValid = false;
}

void GlDevice::ForgetTexture(unsigned int name)
{
    for (Unit& unit : m_units) {
        if (unit.boundName == name) {
            unit.boundName = 0;
            unit.bound = nullptr;
        }
    }
}

void GlDevice::BindArrayBuffer(unsigned int name)
{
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
    if (!view.resource->backend) {
        BufferName(view);
        return;
    }
    const GLuint name = static_cast<GlBuffer*>(view.resource->backend.get())->name;
    BindArrayBuffer(name);
    const GLsizeiptr size = written.end - written.begin;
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
            glBufferSubData(GL_ARRAY_BUFFER, written.begin, size, view.data + written.begin);
        }
    } else if (size > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, written.begin, size, view.data + written.begin);
    }
}

void GlDevice::BackendCursorChanged()
{
    const d3d::CursorState& cursor = Cursor();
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
        if (!created) {
            ReportUnsupported("device cursor (the video driver has no cursors)", 0);
        } else {
            if (m_cursor)
                SDL_FreeCursor(m_cursor);
            m_cursor = created;
        }
    }
    if (m_cursor) {
        SDL_SetCursor(m_cursor);
        SDL_ShowCursor(cursor.visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

// ---------------------------------------------------------------- render states

void GlDevice::ApplyRenderStates()
{
    const DWORD* rs = m_state.renderStates;
    for (DWORD i = 0; i < m_dirty.renderStateCount; ++i) {
        const DWORD s = m_dirty.renderStateList[i];
        m_dirty.renderStateFlag[s] = false;
        const DWORD v = rs[s];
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
            for (DWORD p = 0; p < d3d::kClipPlaneCount; ++p) {
                if (v & (1u << p))
                    glEnable(GL_CLIP_PLANE0 + p);
                else
                    glDisable(GL_CLIP_PLANE0 + p);
            }
            break;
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
    m_dirty.renderStateCount = 0;

    if (m_alphaDirty) {
        glAlphaFunc(Compare(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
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
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA || rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
            BlendFactor(rs[D3DRS_SRCBLEND], false, &dst);
        glBlendFunc(src, dst);
        GLenum eq = GL_FUNC_ADD;
        switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: eq = GL_FUNC_SUBTRACT; break;
        case D3DBLENDOP_REVSUBTRACT: eq = GL_FUNC_REVERSE_SUBTRACT; break;
        case D3DBLENDOP_MIN: eq = GL_MIN; break;
        case D3DBLENDOP_MAX: eq = GL_MAX; break;
        default: break;
        }
        glBlendEquation(eq);
        m_blendDirty = false;
    }
    if (m_stencilDirty) {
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
    const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    if (mode == D3DFOG_NONE) {
        ReportUnsupported("fog from the vertex specular alpha (D3DFOG_NONE)", mode);
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, mode == D3DFOG_LINEAR ? GL_LINEAR : mode == D3DFOG_EXP ? GL_EXP : GL_EXP2);
    float c[4];
    ColorToFloats(rs[D3DRS_FOGCOLOR], c);
    glFogfv(GL_FOG_COLOR, c);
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
    glDepthRange(vp.MinZ, vp.MaxZ);
    m_dirty.viewport = false;
    m_projectionDirty = true;
}

void GlDevice::ApplyLightsAndPlanes()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_state.view.m[0][0]);
    m_modelViewDirty = true;
    if (m_dirty.lights || m_dirty.view) {
        UINT n = 0;
        m_lights.clear();
        m_rangedLights = false;
        for (const auto& [index, slot] : m_state.lights) {
            if (!slot.enabled)
                continue;
            if (n >= 8) {
                ReportUnsupported("more than 8 enabled lights; light", index);
                continue;
            }
            const D3DLIGHT8& l = slot.light;
            const GLenum id = GL_LIGHT0 + n++;
            m_lights.push_back(GlLight{l, id, true});
            m_rangedLights |= l.Type != D3DLIGHT_DIRECTIONAL;
            float c[4];
            ValueToFloats(l.Diffuse, c);
            glLightfv(id, GL_DIFFUSE, c);
            ValueToFloats(l.Specular, c);
            glLightfv(id, GL_SPECULAR, c);
            ValueToFloats(l.Ambient, c);
            glLightfv(id, GL_AMBIENT, c);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                const float dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(id, GL_POSITION, dir);
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
                glLightfv(id, GL_POSITION, pos);
                const bool none = l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
                glLightf(id, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                    glLightfv(id, GL_SPOT_DIRECTION, dir);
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
        for (UINT i = n; i < m_glLights; ++i)
            glDisable(GL_LIGHT0 + i);
        m_glLights = n;
        m_dirty.lights = false;
    }
    if (m_dirty.clipPlanes || m_dirty.view) {
        for (DWORD p = 0; p < d3d::kClipPlaneCount; ++p) {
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
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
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
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(m);
            m_projectionDirty = false;
        }
        return;
    }
    if (m_modelViewDirty || m_dirty.world) {
        float wv[16];
        MultiplyRows(&m_state.world[0].m[0][0], &m_state.view.m[0][0], wv);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(wv);
        m_modelViewDirty = false;
        m_dirty.world = false;
    }
    if (m_projectionDirty || m_dirty.projection) {
        // z' = 2z - w maps D3D's [0, w] depth onto GL's [-w, w]; x and y move
        // by half a pixel, D3D's pixel centres being GL's pixel corners, and
        // y by the row nudge.
        const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / vw, (2.0f * kRowNudge - 1.0f) / vh, -1, 1};
        float p[16];
        MultiplyRows(&m_state.projection.m[0][0], fix, p);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(p);
        m_projectionDirty = false;
        m_dirty.projection = false;
    }
}

// ---------------------------------------------------------------- lighting

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalized(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// Row vector times matrix: a point (w = 1) or a direction (w = 0).
Vec3 TransformPoint(Vec3 p, const float* m)
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}
Vec3 TransformDirection(Vec3 d, const float* m)
{
    return {d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
            d.x * m[2] + d.y * m[6] + d.z * m[10]};
}

// The matrix that carries normals through the upper 3 x 3 of `m`: the
// transpose of its inverse, as a 4 x 4 row-vector matrix.
void NormalMatrix(const float* m, float* out)
{
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    float det = a * A + b * B + c * C;
    det = det != 0.0f ? 1.0f / det : 0.0f;
    // inverse^T, row-major
    // The cofactors over the determinant: the inverse, transposed.
    const float r[9] = {A * det, B * det, C * det, (c * h - b * i) * det, (a * i - c * g) * det,
                        (b * g - a * h) * det, (b * f - c * e) * det, (c * d - a * f) * det, (a * e - b * d) * det};
    std::fill(out, out + 16, 0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[row * 4 + col] = r[row * 3 + col];
    out[15] = 1.0f;
}

struct Color4 {
    float r = 0, g = 0, b = 0, a = 0;
};

Color4 FromValue(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }
Color4 FromD3DColor(DWORD c)
{
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, ((c >> 24) & 0xFF) / 255.0f};
}
DWORD ToBgra(float r, float g, float b, float a)
{
    const auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Attenuation of a point or spot light at distance d, 0 beyond its range.
float Attenuation(const D3DLIGHT8& l, float d)
{
    if (d > l.Range)
        return 0.0f;
    if (l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f)
        return 1.0f;
    const float q = l.Attenuation0 + l.Attenuation1 * d + l.Attenuation2 * d * d;
    return q > 0.0f ? 1.0f / q : 0.0f;
}

} // namespace

// Point and spot lights end at their range, which GL's lights do not: for
// each such light the draw's vertices (their box in world space) lie all
// inside it (a GL light), all outside (off for this draw) or across its
// edge. Answers true for the last case: the draw is then lit here.
bool GlDevice::ApplyLightRanges(const d3d::DrawCall& draw, UINT first, UINT count)
{
    // The draw's box in world space, from its box in model space.
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (UINT i = first; i < first + count; ++i) {
        float p[3];
        std::memcpy(p, draw.vertices + static_cast<std::size_t>(i) * draw.stride, sizeof p);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const float* world = &m_state.world[0].m[0][0];
    Vec3 boxLo{INFINITY, INFINITY, INFINITY};
    Vec3 boxHi{-INFINITY, -INFINITY, -INFINITY};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 w = TransformPoint({(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                                       (corner & 4) ? hi[2] : lo[2]},
                                      world);
        boxLo = {std::min(boxLo.x, w.x), std::min(boxLo.y, w.y), std::min(boxLo.z, w.z)};
        boxHi = {std::max(boxHi.x, w.x), std::max(boxHi.y, w.y), std::max(boxHi.z, w.z)};
    }
    bool across = false;
    for (GlLight& light : m_lights) {
        bool on = true;
        if (light.light.Type != D3DLIGHT_DIRECTIONAL) {
            const Vec3 p{light.light.Position.x, light.light.Position.y, light.light.Position.z};
            const Vec3 nearest{std::clamp(p.x, boxLo.x, boxHi.x), std::clamp(p.y, boxLo.y, boxHi.y),
                               std::clamp(p.z, boxLo.z, boxHi.z)};
            const Vec3 farthest{std::abs(p.x - boxLo.x) > std::abs(p.x - boxHi.x) ? boxLo.x : boxHi.x,
                                std::abs(p.y - boxLo.y) > std::abs(p.y - boxHi.y) ? boxLo.y : boxHi.y,
                                std::abs(p.z - boxLo.z) > std::abs(p.z - boxHi.z) ? boxLo.z : boxHi.z};
            const float range2 = light.light.Range * light.light.Range;
            const Vec3 toNear = nearest - p;
            const Vec3 toFar = farthest - p;
            if (Dot(toNear, toNear) > range2)
                on = false;
            else if (Dot(toFar, toFar) > range2)
                across = true;
        }
        if (on != light.on) {
            if (on)
                glEnable(light.id);
            else
                glDisable(light.id);
            light.on = on;
        }
    }
    return across;
}

void GlDevice::SetLightingMode(Lighting mode)
{
    if (mode == m_lighting)
        return;
    if (mode == Lighting::Fixed)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    m_lighting = mode;
}

void GlDevice::ApplyLighting(DWORD fvf, bool software)
{
    const DWORD* rs = m_state.renderStates;
    // Pre-transformed vertices are never lit.
    const bool lighting = rs[D3DRS_LIGHTING] != 0 && (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW;
    const bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    const bool specularOn = rs[D3DRS_SPECULARENABLE] != 0;
    const Lighting mode = !lighting ? Lighting::Off : software ? Lighting::Software : Lighting::Fixed;
    if (!m_lightingDirty && fvf == m_lastFvf && mode == m_lighting && !(mode == Lighting::Fixed && m_dirty.material))
        return;
    m_lightingDirty = false;
    if (m_colorMaterialOn) {
        // Off before the material is set: while on it follows the current
        // colour, which a colour array leaves undefined.
        glDisable(GL_COLOR_MATERIAL);
        m_colorMaterialOn = false;
    }
    SetLightingMode(mode);
    if (mode != Lighting::Fixed) {
        // Unlit, or lit here: the specular colour (the vertex's or the one lit
        // here) is added after the stages.
        if (specularOn && (hasSpecular || mode == Lighting::Software))
            glEnable(GL_COLOR_SUM);
        else
            glDisable(GL_COLOR_SUM);
        return;
    }
    glDisable(GL_COLOR_SUM);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specularOn ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);

    // Material parts taken from the vertex colour.
    bool diffuse = false, ambient = false, specular = false, emissive = false;
    if (rs[D3DRS_COLORVERTEX]) {
        const auto fromVertex = [&](DWORD source) {
            if (source == D3DMCS_COLOR1)
                return hasDiffuse;
            if (source == D3DMCS_COLOR2 && hasSpecular)
                ReportUnsupported("material colour from the vertex specular colour (D3DMCS_COLOR2)", source);
            return false;
        };
        diffuse = fromVertex(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        ambient = fromVertex(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        specular = fromVertex(rs[D3DRS_SPECULARMATERIALSOURCE]);
        emissive = fromVertex(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    }
    GLenum colorMode = 0;
    if (diffuse && ambient)
        colorMode = GL_AMBIENT_AND_DIFFUSE;
    else if (diffuse)
        colorMode = GL_DIFFUSE;
    else if (ambient)
        colorMode = GL_AMBIENT;
    else if (emissive)
        colorMode = GL_EMISSION;
    else if (specular)
        colorMode = GL_SPECULAR;
    if ((diffuse || ambient) + emissive + specular > 1)
        ReportUnsupported("vertex colour as more than one material colour", rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    ApplyMaterial();
    if (colorMode) {
        glColorMaterial(GL_FRONT_AND_BACK, colorMode);
        glEnable(GL_COLOR_MATERIAL);
        m_colorMaterialOn = true;
    }
}

void GlDevice::ApplyMaterial()
{
    const D3DMATERIAL8& m = m_state.material;
    float c[4];
    ValueToFloats(m.Diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    ValueToFloats(m.Ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    ValueToFloats(m.Emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    if (m_state.renderStates[D3DRS_SPECULARENABLE]) {
        ValueToFloats(m.Specular, c);
    } else {
        c[0] = c[1] = c[2] = c[3] = 0.0f;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
    m_dirty.material = false;
}

// D3D's vertex lighting for vertices [first, first + count) into colour
// arrays: emissive + ambient x (ambient light + each light's ambient) +
// diffuse x each light's diffuse by N.L, and the specular colour apart;
// attenuation, range and spot cone per light. Done in camera space.
void GlDevice::LightVertices(const d3d::DrawCall& draw, UINT first, UINT count)
{
    const DWORD* rs = m_state.renderStates;
    const DWORD fvf = draw.fvf;
    const FvfLayout layout = LayoutOf(fvf);
    const bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    const bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    const bool specularOn = rs[D3DRS_SPECULARENABLE] != 0;
    const bool normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    const bool localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    const D3DMATERIAL8& material = m_state.material;

    float worldView[16];
    MultiplyRows(&m_state.world[0].m[0][0], &m_state.view.m[0][0], worldView);
    float normals[16];
    NormalMatrix(worldView, normals);
    const float* view = &m_state.view.m[0][0];
    struct Light {
        const D3DLIGHT8* light;
        Vec3 position;  // camera space
        Vec3 direction; // camera space, normalised: where the light shines
        float cosTheta, cosPhi;
    };
    std::vector<Light> lights;
    for (const GlLight& l : m_lights) {
        const D3DLIGHT8& d = l.light;
        lights.push_back({&d, TransformPoint({d.Position.x, d.Position.y, d.Position.z}, view),
                          Normalized(TransformDirection({d.Direction.x, d.Direction.y, d.Direction.z}, view)),
                          std::cos(d.Theta * 0.5f), std::cos(d.Phi * 0.5f)});
    }
    const Color4 globalAmbient = FromD3DColor(rs[D3DRS_AMBIENT]);
    const auto source = [&](DWORD state, const D3DCOLORVALUE& own, const BYTE* vertex) {
        if (rs[D3DRS_COLORVERTEX]) {
            DWORD c = 0;
            if (state == D3DMCS_COLOR1 && hasDiffuse) {
                std::memcpy(&c, vertex + layout.diffuse, 4);
                return FromD3DColor(c);
            }
            if (state == D3DMCS_COLOR2 && hasSpecular) {
                std::memcpy(&c, vertex + layout.specular, 4);
                return FromD3DColor(c);
            }
        }
        return FromValue(own);
    };

    m_litColors.resize(static_cast<std::size_t>(first) + count);
    m_litSpeculars.resize(specularOn ? static_cast<std::size_t>(first) + count : 0);
    for (UINT i = first; i < first + count; ++i) {
        const BYTE* vertex = draw.vertices + static_cast<std::size_t>(i) * draw.stride;
        Vec3 p;
        std::memcpy(&p, vertex, sizeof p);
        p = TransformPoint(p, worldView);
        Vec3 n{0.0f, 0.0f, 0.0f};
        if (hasNormal) {
            std::memcpy(&n, vertex + layout.normal, sizeof n);
            n = TransformDirection(n, normals);
            if (normalize)
                n = Normalized(n);
        }
        const Color4 diffuseM = source(rs[D3DRS_DIFFUSEMATERIALSOURCE], material.Diffuse, vertex);
        const Color4 ambientM = source(rs[D3DRS_AMBIENTMATERIALSOURCE], material.Ambient, vertex);
        const Color4 specularM = source(rs[D3DRS_SPECULARMATERIALSOURCE], material.Specular, vertex);
        const Color4 emissiveM = source(rs[D3DRS_EMISSIVEMATERIALSOURCE], material.Emissive, vertex);
        Color4 ambient = globalAmbient;
        Color4 diffuse;
        Color4 specular;
        const Vec3 toViewer = localViewer ? Normalized(Vec3{-p.x, -p.y, -p.z}) : Vec3{0.0f, 0.0f, -1.0f};
        for (const Light& l : lights) {
            const D3DLIGHT8& d = *l.light;
            Vec3 toLight;
            float factor = 1.0f;
            if (d.Type == D3DLIGHT_DIRECTIONAL) {
                toLight = {-l.direction.x, -l.direction.y, -l.direction.z};
            } else {
                const Vec3 v = l.position - p;
                const float distance = std::sqrt(Dot(v, v));
                factor = Attenuation(d, distance);
                if (factor == 0.0f)
                    continue;
                toLight = distance > 0.0f ? Vec3{v.x / distance, v.y / distance, v.z / distance} : v;
                if (d.Type == D3DLIGHT_SPOT) {
                    const float rho = -Dot(toLight, l.direction);
                    if (rho <= l.cosPhi)
                        continue;
                    if (rho <= l.cosTheta) {
                        const float t = (rho - l.cosPhi) / std::max(l.cosTheta - l.cosPhi, 1e-6f);
                        factor *= d.Falloff == 1.0f ? t : std::pow(t, d.Falloff);
                    }
                }
            }
            ambient.r += d.Ambient.r * factor;
            ambient.g += d.Ambient.g * factor;
            ambient.b += d.Ambient.b * factor;
            const float nl = Dot(n, toLight);
            if (nl <= 0.0f)
                continue;
            diffuse.r += d.Diffuse.r * nl * factor;
            diffuse.g += d.Diffuse.g * nl * factor;
            diffuse.b += d.Diffuse.b * nl * factor;
            if (specularOn) {
                const float nh = Dot(n, Normalized(toViewer + toLight));
                if (nh > 0.0f) {
                    const float s = std::pow(nh, material.Power) * factor;
                    specular.r += d.Specular.r * s;
                    specular.g += d.Specular.g * s;
                    specular.b += d.Specular.b * s;
                }
            }
        }
        m_litColors[i] = ToBgra(emissiveM.r + ambientM.r * ambient.r + diffuseM.r * diffuse.r,
                                emissiveM.g + ambientM.g * ambient.g + diffuseM.g * diffuse.g,
                                emissiveM.b + ambientM.b * ambient.b + diffuseM.b * diffuse.b, diffuseM.a);
        if (specularOn)
            m_litSpeculars[i] = ToBgra(specularM.r * specular.r, specularM.g * specular.g, specularM.b * specular.b, 0);
    }
}

// ---------------------------------------------------------------- texture stages

unsigned int GlDevice::GlTextureName(IDirect3DBaseTexture8* texture) const
{
    const auto* t = texture ? dynamic_cast<d3d::Texture*>(texture) : nullptr;
    const auto* gl = t ? static_cast<const GlTexture*>(t->backend.get()) : nullptr;
    return gl ? gl->name : 0;
}

GlSampler GlDevice::SamplerFor(UINT stage, const d3d::Texture& texture)
{
    const DWORD* ts = m_state.stageStates[stage];
    const DWORD levels = static_cast<DWORD>(texture.Levels().size());
    const DWORD mip = levels > 1 ? ts[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
    const bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GlSampler s;
    s.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        s.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= D3DTEXF_LINEAR)
        s.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    s.magFilter = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    if (ts[D3DTSS_MINFILTER] > D3DTEXF_LINEAR || ts[D3DTSS_MAGFILTER] > D3DTEXF_LINEAR)
        ReportUnsupported("anisotropic or cubic filter (linear used)", std::max(ts[D3DTSS_MINFILTER], ts[D3DTSS_MAGFILTER]));
    const auto wrap = [&](DWORD mode) -> GLint {
        switch (mode) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            ReportUnsupported("D3DTADDRESS_MIRRORONCE (mirror used)", mode);
            return GL_MIRRORED_REPEAT;
        default: return GL_REPEAT;
        }
    };
    s.wrapS = wrap(ts[D3DTSS_ADDRESSU]);
    s.wrapT = wrap(ts[D3DTSS_ADDRESSV]);
    if (s.wrapS == GL_CLAMP_TO_BORDER || s.wrapT == GL_CLAMP_TO_BORDER)
        s.border = ts[D3DTSS_BORDERCOLOR];
    s.baseLevel = static_cast<GLint>(std::min<DWORD>(ts[D3DTSS_MAXMIPLEVEL], levels - 1));
    s.lodBias = DwordToFloat(ts[D3DTSS_MIPMAPLODBIAS]);
    return s;
}

// Sets on the texture bound to the selected unit what differs from `current`.
void GlDevice::ApplySampler(const GlSampler& want, GlSampler& current)
{
    if (current == want)
        return;
    if (current.minFilter != want.minFilter)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want.minFilter);
    if (current.magFilter != want.magFilter)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter);
    if (current.wrapS != want.wrapS)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, want.wrapS);
    if (current.wrapT != want.wrapT)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, want.wrapT);
    if (current.border != want.border) {
        float c[4];
        ColorToFloats(want.border, c);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
    }
    if (current.baseLevel != want.baseLevel)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, want.baseLevel);
    if (current.lodBias != want.lodBias)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, want.lodBias);
    current = want;
}

// Binds `texture` to the selected unit `u` with the unit's sampler state,
// uploading it first when it changed. A texture an earlier unit samples
// differently is bound through a twin of its own.
unsigned int GlDevice::UnitTexture(UINT u, d3d::Texture& texture)
{
    auto* gl = static_cast<GlTexture*>(texture.backend.get());
    if (!gl) {
        texture.backend = std::make_unique<GlTexture>(this);
        gl = static_cast<GlTexture*>(texture.backend.get());
    }
    Unit& unit = m_units[u];
    GlTexture* use = gl;
    for (UINT v = 0; v < u; ++v) {
        if (m_units[v].texture == &texture && !(m_units[v].sampler == unit.sampler)) {
            if (!gl->twins[u])
                gl->twins[u] = std::make_unique<GlTexture>(this);
            use = gl->twins[u].get();
            break;
        }
    }
    if (use->version != texture.Version()) {
        glBindTexture(GL_TEXTURE_2D, use->name);
        unit.boundName = use->name;
        const auto& levels = texture.Levels();
        bool ok = true;
        for (std::size_t i = 0; i < levels.size() && ok; ++i)
            ok = UploadLevel(levels[i], static_cast<GLint>(i));
        if (!ok)
            ReportUnsupported("texture format", texture.Format());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        use->version = texture.Version();
    }
    if (unit.boundName != use->name) {
        glBindTexture(GL_TEXTURE_2D, use->name);
        unit.boundName = use->name;
    }
    unit.bound = use;
    ApplySampler(unit.sampler, use->sampler);
    return use->name;
}

namespace {

// Whether a stage operation reads the stage's texture.
bool ReadsTexture(DWORD op, DWORD arg1, DWORD arg2)
{
    const auto texture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_SELECTARG1: return texture(arg1);
    case D3DTOP_SELECTARG2: return texture(arg2);
    case D3DTOP_BLENDTEXTUREALPHA: return true;
    default: return texture(arg1) || texture(arg2);
    }
}

} // namespace

void GlDevice::ApplyStageCombiner(UINT unit, const Combiner& c)
{
    const auto source = [&](DWORD arg, bool alpha, GLenum* src, GLenum* operand) {
        switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: *src = GL_PRIMARY_COLOR; break;
        case D3DTA_CURRENT: *src = GL_PREVIOUS; break;
        case D3DTA_TEXTURE: *src = GL_TEXTURE; break;
        case D3DTA_TFACTOR: *src = GL_CONSTANT; break;
        default:
            ReportUnsupported("texture-stage argument (diffuse used)", arg);
            *src = GL_PRIMARY_COLOR;
            break;
        }
        const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
        if (alpha || (arg & D3DTA_ALPHAREPLICATE))
            *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        else
            *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    const auto setup = [&](DWORD op, DWORD arg1, DWORD arg2, bool alpha) {
        const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
        const GLenum srcNames[3] = {static_cast<GLenum>(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                                    static_cast<GLenum>(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                                    static_cast<GLenum>(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
        const GLenum opNames[3] = {static_cast<GLenum>(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                   static_cast<GLenum>(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                   static_cast<GLenum>(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
        GLenum mode = GL_MODULATE;
        float scale = 1.0f;
        DWORD args[3] = {arg1, arg2, D3DTA_CURRENT};
        int count = 2;
        bool blendAlpha = false;
        switch (op) {
        case D3DTOP_DISABLE: // alpha only: the current alpha passes through
            mode = GL_REPLACE;
            args[0] = D3DTA_CURRENT;
            count = 1;
            break;
        case D3DTOP_SELECTARG1: mode = GL_REPLACE; count = 1; break;
        case D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            args[0] = arg2;
            count = 1;
            break;
        case D3DTOP_MODULATE: break;
        case D3DTOP_MODULATE2X: scale = 2.0f; break;
        case D3DTOP_MODULATE4X: scale = 4.0f; break;
        case D3DTOP_ADD: mode = GL_ADD; break;
        case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
        case D3DTOP_ADDSIGNED2X:
            mode = GL_ADD_SIGNED;
            scale = 2.0f;
            break;
        case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA:
            mode = GL_INTERPOLATE;
            count = 3;
            blendAlpha = true;
            args[2] = op == D3DTOP_BLENDDIFFUSEALPHA   ? D3DTA_DIFFUSE
                      : op == D3DTOP_BLENDTEXTUREALPHA ? D3DTA_TEXTURE
                      : op == D3DTOP_BLENDFACTORALPHA  ? D3DTA_TFACTOR
                                                       : D3DTA_CURRENT;
            break;
        default: ReportUnsupported(alpha ? "D3DTSS_ALPHAOP (modulate used)" : "D3DTSS_COLOROP (modulate used)", op);
        }
        glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
        for (int i = 0; i < count; ++i) {
            GLenum src = 0;
            GLenum operand = 0;
            source(args[i], alpha || (blendAlpha && i == 2), &src, &operand);
            glTexEnvi(GL_TEXTURE_ENV, srcNames[i], static_cast<GLint>(src));
            glTexEnvi(GL_TEXTURE_ENV, opNames[i], static_cast<GLint>(operand));
        }
        glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
    };
    (void)unit;
    setup(c.colorOp, c.color1, c.color2, false);
    setup(c.alphaOp, c.alpha1, c.alpha2, true);
}


void GlDevice::SetUnitTexCoords(UINT unit, const TexCoordSource& source)
{
    Unit& u = m_units[unit];
    if (u.source == source)
        return;
    const bool wasGenerated = u.source.mode != D3DTSS_TCI_PASSTHRU && u.source.mode != 0xFFFFFFFFu;
    u.source = source;
    ++m_texCoordGeneration;
    SelectClientUnit(unit);
    if (source.mode == D3DTSS_TCI_PASSTHRU && source.size > 0)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (source.mode == D3DTSS_TCI_PASSTHRU) {
        if (wasGenerated) {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
        }
        if (source.size == 0)
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
    GLint mode = GL_NORMAL_MAP;
    if (source.mode == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
        mode = GL_REFLECTION_MAP;
    } else if (source.mode == D3DTSS_TCI_CAMERASPACEPOSITION) {
        mode = GL_EYE_LINEAR;
        // Eye planes are taken through the modelview in force: identity.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        glTexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
        glTexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
        glTexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
        glPopMatrix();
    } else if (source.mode != D3DTSS_TCI_CAMERASPACENORMAL) {
        ReportUnsupported("D3DTSS_TEXCOORDINDEX generation mode", source.mode);
    }
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
}

void GlDevice::ApplyStages(DWORD fvf)
{
    UINT active = 0;
    while (active < m_unitCount && m_state.stageStates[active][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ++active;
    if (active < D3DTSS_STAGE_COUNT && active == m_unitCount &&
        m_state.stageStates[active][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ReportUnsupported("texture stages beyond the GL texture units; stage", active);

    const DWORD changedStages = m_dirty.stageStates;
    const DWORD changedTextures = m_dirty.textures;
    const DWORD changedMatrices = m_dirty.textureTransforms;
    m_dirty.stageStates = m_dirty.textures = m_dirty.textureTransforms = 0;
    const bool fvfChanged = fvf != m_lastFvf;
    const bool tfactorChanged = m_tfactorDirty;
    m_tfactorDirty = false;
    for (UINT u = 0; u < D3DTSS_STAGE_COUNT; ++u) {
        const DWORD bit = 1u << u;
        if (changedTextures & bit) {
            IDirect3DBaseTexture8* t = m_state.textures[u];
            m_units[u].texture = t ? dynamic_cast<d3d::Texture*>(t) : nullptr;
        }
        if ((changedTextures | changedStages) & bit)
            m_units[u].samplerValid = false;
    }

    // Units bind again when a texture or stage changed: an earlier unit's
    // change can move a later one to or from a twin. A bound texture whose
    // contents changed is uploaded again.
    const DWORD activeBits = (1u << active) - 1;
    bool rebind = active != m_activeUnits || ((changedTextures | changedStages) & activeBits) != 0;
    for (UINT u = 0; u < active && !rebind; ++u) {
        const Unit& unit = m_units[u];
        rebind = unit.texture && (!unit.bound || static_cast<const GlTexture*>(unit.bound)->version !=
                                                     unit.texture->Version());
    }

    const FvfLayout layout = LayoutOf(fvf);
    for (UINT u = 0; u < std::max(active, m_activeUnits); ++u) {
        Unit& unit = m_units[u];
        const DWORD bit = 1u << u;
        if (u >= active) {
            if (unit.enabled) {
                SelectUnit(u);
                glDisable(GL_TEXTURE_2D);
                unit.enabled = false;
                // Its coordinate array would keep a pointer no draw renews.
                SetUnitTexCoords(u, TexCoordSource{D3DTSS_TCI_PASSTHRU, 0, 0});
                unit.matrixValid = false;
            }
            continue;
        }
        const bool stageChanged = (changedStages & bit) != 0;
        const bool textureChanged = (changedTextures & bit) != 0;
        const bool matrixChanged = (changedMatrices & bit) != 0 || stageChanged || fvfChanged || !unit.matrixValid;
        const bool combinerChanged = stageChanged || textureChanged || !unit.combinerValid;
        const bool tfactorStale = tfactorChanged || !unit.tfactorValid;
        if (!rebind && unit.enabled && !matrixChanged && !combinerChanged && !tfactorStale)
            continue;
        SelectUnit(u);
        if (!unit.enabled) {
            glEnable(GL_TEXTURE_2D);
            unit.enabled = true;
        }
        if (rebind) {
            if (unit.texture) {
                if (!unit.samplerValid) {
                    unit.sampler = SamplerFor(u, *unit.texture);
                    unit.samplerValid = true;
                }
                UnitTexture(u, *unit.texture);
            } else {
                if (unit.boundName != m_white) {
                    glBindTexture(GL_TEXTURE_2D, m_white);
                    unit.boundName = m_white;
                }
                unit.bound = nullptr;
            }
        }
        const DWORD* ts = m_state.stageStates[u];
        if (combinerChanged) {
            if (ts[D3DTSS_RESULTARG] != D3DTA_CURRENT)
                ReportUnsupported("D3DTSS_RESULTARG other than D3DTA_CURRENT", ts[D3DTSS_RESULTARG]);
            Combiner c{ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                       ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
            if (!unit.texture) {
                // Without a texture the stage hands on the current colour
                // (the diffuse colour at stage 0) where it would read one.
                if (ReadsTexture(c.colorOp, c.color1, c.color2)) {
                    c.colorOp = D3DTOP_SELECTARG1;
                    c.color1 = D3DTA_CURRENT;
                }
                if (ReadsTexture(c.alphaOp, c.alpha1, c.alpha2)) {
                    c.alphaOp = D3DTOP_SELECTARG1;
                    c.alpha1 = D3DTA_CURRENT;
                }
            }
            if (!unit.combinerValid || !(unit.combiner == c)) {
                ApplyStageCombiner(u, c);
                unit.combiner = c;
                unit.combinerValid = true;
            }
        }
        const DWORD tfactor = m_state.renderStates[D3DRS_TEXTUREFACTOR];
        if (tfactorStale && (!unit.tfactorValid || unit.tfactor != tfactor)) {
            float color[4];
            ColorToFloats(tfactor, color);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
            unit.tfactor = tfactor;
            unit.tfactorValid = true;
        }
        if (!matrixChanged)
            continue;

        // Coordinates: a set of the vertex or a generated vector.
        const DWORD tci = ts[D3DTSS_TEXCOORDINDEX];
        TexCoordSource source{tci & 0xFFFF0000u, tci & 0xFFFFu, 0};
        UINT inputSize = 3;
        if (source.mode == D3DTSS_TCI_PASSTHRU) {
            if (source.set < layout.texCount) {
                source.size = layout.texSize[source.set];
                inputSize = source.size;
            } else if (unit.texture) {
                ReportUnsupported("D3DTSS_TEXCOORDINDEX naming a set the vertex lacks", source.set);
            }
        }
        SetUnitTexCoords(u, source);

        // Texture transform with D3D's padding of the input: (u, v) is
        // (u, v, 1, 0), GL's is (u, v, 0, 1).
        float m[16];
        const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        const DWORD count = flags & 0xFF;
        if (count == D3DTTFF_DISABLE) {
            std::memcpy(m, kIdentity, sizeof m);
        } else {
            const float* d = &m_state.texture[u].m[0][0];
            std::memcpy(m, d, sizeof m);
            if (inputSize == 2) {
                std::memcpy(m + 8, d + 12, 4 * sizeof(float));
                std::memcpy(m + 12, d + 8, 4 * sizeof(float));
            } else if (inputSize == 1) {
                std::memcpy(m + 12, d + 4, 4 * sizeof(float));
            }
            const bool projected = (flags & D3DTTFF_PROJECTED) != 0;
            const DWORD q = std::clamp<DWORD>(count, 1, 4) - 1;
            for (int row = 0; row < 4; ++row)
                m[row * 4 + 3] = projected ? m[row * 4 + q] : (row == 3 ? 1.0f : 0.0f);
        }
        if (!unit.matrixValid || std::memcmp(unit.matrix, m, sizeof m) != 0) {
            glMatrixMode(GL_TEXTURE);
            glLoadMatrixf(m);
            std::memcpy(unit.matrix, m, sizeof m);
            unit.matrixValid = true;
        }
    }
    m_activeUnits = active;
}

// ---------------------------------------------------------------- draws

void GlDevice::SelectUnit(UINT unit)
{
    if (m_selectedUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_selectedUnit = unit;
    }
}

void GlDevice::SelectClientUnit(UINT unit)
{
    if (m_selectedClientUnit != unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        m_selectedClientUnit = unit;
    }
}

// The vertices an indexed draw reads, when the draw's range may be wider.
void GlDevice::ExactRange(const d3d::DrawCall& draw, UINT* first, UINT* count) const
{
    if (!draw.indices) {
        *first = draw.firstVertex;
        *count = draw.vertexCount;
        return;
    }
    if (draw.rangeExact) {
        *first = draw.minIndex;
        *count = draw.vertexCount;
        return;
    }
    UINT lo = 0xFFFFFFFFu;
    UINT hi = 0;
    for (UINT i = 0; i < draw.indexCount; ++i) {
        UINT index;
        if (draw.indexSize == 4) {
            std::uint32_t v;
            std::memcpy(&v, static_cast<const BYTE*>(draw.indices) + static_cast<std::size_t>(i) * 4, 4);
            index = v;
        } else {
            WORD v;
            std::memcpy(&v, static_cast<const BYTE*>(draw.indices) + static_cast<std::size_t>(i) * 2, 2);
            index = v;
        }
        lo = std::min(lo, index);
        hi = std::max(hi, index);
    }
    *first = lo;
    *count = draw.indexCount ? hi - lo + 1 : 0;
}

// Points the vertex arrays at the draw's vertices: a GL buffer or memory,
// converted positions for pre-transformed vertices with rhw other than 1,
// colours lit here for `lit` draws. [first, first + count) are the vertices
// the draw reads (needed for those two).
void GlDevice::SetVertexArrays(const d3d::DrawCall& draw, UINT first, UINT count, bool lit)
{
    const DWORD fvf = draw.fvf;
    const FvfLayout layout = LayoutOf(fvf);
    const GLuint buffer = draw.vertexBuffer.resource ? BufferName(draw.vertexBuffer) : 0;
    const std::uintptr_t base = buffer ? draw.vertexOffset : reinterpret_cast<std::uintptr_t>(draw.vertices);
    const GLsizei stride = static_cast<GLsizei>(draw.stride);

    const void* positions = nullptr;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
        const UINT last = first + count;
        bool unitW = true;
        for (UINT i = first; i < last && unitW; ++i) {
            float rhw;
            std::memcpy(&rhw, draw.vertices + static_cast<std::size_t>(i) * draw.stride + 12, sizeof rhw);
            unitW = rhw == 1.0f;
        }
        if (!unitW) {
            // (x, y, z) / rhw with w = 1 / rhw keeps texturing perspective-correct.
            // Only [first, last) is read: no need to clear the rest each draw.
            m_rhwScratch.resize(static_cast<std::size_t>(last) * 4);
            for (UINT i = first; i < last; ++i) {
                float v[4];
                std::memcpy(v, draw.vertices + static_cast<std::size_t>(i) * draw.stride, sizeof v);
                const float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
                float* out = &m_rhwScratch[static_cast<std::size_t>(i) * 4];
                out[0] = v[0] * w;
                out[1] = v[1] * w;
                out[2] = v[2] * w;
                out[3] = w;
            }
            positions = m_rhwScratch.data();
        }
    }
    const bool specular = lit && !m_litSpeculars.empty();
    const Arrays key{buffer,
                     base,
                     draw.stride,
                     fvf,
                     positions,
                     lit ? m_litColors.data() : nullptr,
                     specular ? m_litSpeculars.data() : nullptr,
                     m_texCoordGeneration,
                     m_activeUnits};
    if (m_arraysValid && key == m_arrays)
        return;
    m_arrays = key;
    m_arraysValid = true;
    const auto at = [&](UINT offset) { return reinterpret_cast<const void*>(base + offset); };
    const auto setArray = [](GLenum array, bool want, bool& on) {
        if (want != on) {
            if (want)
                glEnableClientState(array);
            else
                glDisableClientState(array);
            on = want;
        }
    };

    if (positions) {
        BindArrayBuffer(0);
        glVertexPointer(4, GL_FLOAT, 0, positions);
    } else {
        BindArrayBuffer(buffer);
        glVertexPointer(3, GL_FLOAT, stride, at(0));
    }
    BindArrayBuffer(buffer);
    setArray(GL_NORMAL_ARRAY, (fvf & D3DFVF_NORMAL) != 0, m_normalArray);
    if (m_normalArray)
        glNormalPointer(GL_FLOAT, stride, at(layout.normal));
    else
        glNormal3f(0.0f, 0.0f, 0.0f); // lit without normals: emissive and ambient only
    setArray(GL_COLOR_ARRAY, lit || (fvf & D3DFVF_DIFFUSE), m_colorArray);
    if (lit) {
        BindArrayBuffer(0);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, m_litColors.data());
        BindArrayBuffer(buffer);
    } else if (m_colorArray) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.diffuse));
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f); // D3D's colour of a vertex without one
    }
    setArray(GL_SECONDARY_COLOR_ARRAY, specular || (fvf & D3DFVF_SPECULAR), m_secondaryArray);
    if (specular) {
        BindArrayBuffer(0);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, m_litSpeculars.data());
        BindArrayBuffer(buffer);
    } else if (m_secondaryArray) {
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.specular));
    } else {
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    for (UINT u = 0; u < m_activeUnits; ++u) {
        const TexCoordSource& source = m_units[u].source;
        if (source.mode == D3DTSS_TCI_PASSTHRU && source.size > 0) {
            SelectClientUnit(u);
            glTexCoordPointer(static_cast<GLint>(source.size), GL_FLOAT, stride, at(layout.tex[source.set]));
        }
    }
}

void GlDevice::BackendDraw(const d3d::DrawCall& draw)
{
    MakeCurrent();
    const DWORD fvf = draw.fvf;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW &&
        m_state.renderStates[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE)
        ReportUnsupported("vertex blending (D3DRS_VERTEXBLEND)", m_state.renderStates[D3DRS_VERTEXBLEND]);

    if (m_dirty.renderStateCount || m_alphaDirty || m_blendDirty || m_stencilDirty || m_fogDirty)
        ApplyRenderStates();
    if (m_dirty.viewport)
        ApplyViewport();
    if (m_dirty.lights || m_dirty.view || m_dirty.clipPlanes)
        ApplyLightsAndPlanes();
    const bool rhw = position == D3DFVF_XYZRHW;
    ApplyTransforms(rhw);
    const bool lit = m_state.renderStates[D3DRS_LIGHTING] != 0 && !rhw;
    UINT first = 0;
    UINT count = 0;
    if (rhw || (lit && m_rangedLights))
        ExactRange(draw, &first, &count);
    const bool software = lit && m_rangedLights && ApplyLightRanges(draw, first, count);
    ApplyLighting(fvf, software);
    if (software)
        LightVertices(draw, first, count);
    ApplyStages(fvf);
    SetVertexArrays(draw, first, count, software);
    m_lastFvf = fvf;

    GLenum mode = GL_TRIANGLES;
    switch (draw.type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; break;
    case D3DPT_LINELIST: mode = GL_LINES; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
    default: break;
    }
    if (draw.indices) {
        const GLuint buffer = draw.indexBuffer.resource ? BufferName(draw.indexBuffer) : 0;
        BindElementBuffer(buffer);
        const void* indices =
            buffer ? reinterpret_cast<const void*>(static_cast<std::uintptr_t>(draw.indexOffset)) : draw.indices;
        glDrawRangeElements(mode, draw.minIndex, draw.minIndex + draw.vertexCount - 1,
                            static_cast<GLsizei>(draw.indexCount),
                            draw.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(mode, static_cast<GLint>(draw.firstVertex), static_cast<GLsizei>(draw.vertexCount));
    }
}
