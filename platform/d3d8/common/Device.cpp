/*
 * Implements a Direct3D 8 device whose output goes to Backend* hooks, which do nothing by default.
 * Each method checks its arguments. Outside a recording it writes the live DeviceState and marks
 * changes in m_dirty; between BeginStateBlock and EndStateBlock it writes only the block being
 * recorded. Textures and buffers held by the state or by blocks are kept through Bind/Unbind, not
 * COM references. With a CallLog attached, each call is appended, and draws, Clear and Present
 * also keep a copy of the state. Loss goes Lost, then NotReset, then None after a successful
 * Reset. Until then, clears and draws are checked but not carried out.
 */
#include "platform/d3d8/common/Device.h"

#include "platform/d3d8/common/Caps.h"
#include "platform/d3d8/common/IndexBuffer.h"
#include "platform/d3d8/common/Surface.h"
#include "platform/d3d8/common/Texture.h"
#include "platform/d3d8/common/VertexBuffer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>

namespace d3d {

namespace {

// P turns a pointer into the int64 form that RecordedCall::args holds.
constexpr auto P = PointerArg;

// Row-major product: element (i, j) is row i of a times column j of b. With row vectors, a point
// transformed by the result is transformed by a first and then by b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Vertices (or indices) a primitive count takes; 0 for an unknown type.
UINT VerticesFor(D3DPRIMITIVETYPE type, UINT count)
{
    // Counted in 64 bits so that 3 x 0xFFFFFFFF cannot wrap.
    const std::uint64_t n = count;
    std::uint64_t v = 0;
    // For example, a triangle list of 4 primitives needs 12 vertices, and a triangle strip or fan
    // of 10 needs 12.
    switch (type) {
    case D3DPT_POINTLIST: v = n; break;
    case D3DPT_LINELIST: v = 2 * n; break;
    case D3DPT_LINESTRIP: v = n + 1; break;
    case D3DPT_TRIANGLELIST: v = 3 * n; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: v = n + 2; break;
    default: return 0;
    }
    // Counts above UINT max / 4 become 0, which every caller treats as invalid. So a count times a
    // 4-byte index size, or a count plus a start, stays within 32 bits.
    return v > std::numeric_limits<UINT>::max() / 4 ? 0 : static_cast<UINT>(v);
}

// The depth formats accepted for the auto depth buffer and for CreateDepthStencilSurface. Of
// these, only D16_LOCKABLE surfaces are created lockable.
bool IsDepthFormat(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16: return true;
    default: return false;
    }
}

// The depth formats with stencil bits. Clear accepts D3DCLEAR_STENCIL only when the auto depth
// format is one of them.
bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4; }

// The colour formats accepted for the back buffer and for render targets.
bool IsBackBufferFormat(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return true;
    default: return false;
    }
}

// The light given to an index that is enabled before it is ever set: white and directional,
// pointing along +z.
D3DLIGHT8 DefaultLight()
{
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

// Lock and copy a surface's pixels out (any surface of ours).
bool ReadSurface(IDirect3DSurface8* surface, PixelLevel& out)
{
    // out is sized to the surface's width, height and format first. Each row then copies out.pitch
    // bytes from the locked rows, which lie lr.Pitch bytes apart and may be padded.
    D3DSURFACE_DESC desc;
    if (FAILED(surface->GetDesc(&desc)) || !out.Allocate(desc.Width, desc.Height, desc.Format))
        return false;
    D3DLOCKED_RECT lr;
    if (FAILED(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY)))
        return false;
    for (UINT row = 0; row < out.rows; ++row)
        std::memcpy(out.bits.data() + static_cast<std::size_t>(row) * out.pitch,
                    static_cast<const BYTE*>(lr.pBits) + static_cast<std::ptrdiff_t>(row) * lr.Pitch, out.pitch);
    surface->UnlockRect();
    return true;
}

// Fills a DrawCall from positional arguments. The fields it does not take (rangeExact, the buffer
// views and the offsets) stay value-initialised and are set by the caller when needed.
DrawCall MakeDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, DWORD fvf, const BYTE* vertices, UINT stride,
                  UINT firstVertex, UINT vertexCount, const void* indices, UINT indexSize, UINT indexCount,
                  UINT minIndex)
{
    DrawCall draw{};
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.fvf = fvf;
    draw.vertices = vertices;
    draw.stride = stride;
    draw.firstVertex = firstVertex;
    draw.vertexCount = vertexCount;
    draw.indices = indices;
    draw.indexSize = indexSize;
    draw.indexCount = indexCount;
    draw.minIndex = minIndex;
    return draw;
}

// dynamic_cast finds our Resource behind any interface derived from IUnknown. Objects that are not
// ours give null.
Resource* AsResource(IUnknown* object) { return object ? dynamic_cast<Resource*>(object) : nullptr; }

// The same for a texture, with this layer's own textures found by their type.
Resource* AsResource(IDirect3DBaseTexture8* texture)
{
    // Textures of this layer are found through AsTexture first. Anything else falls back to the
    // general cast, which gives null for foreign objects.
    if (Texture* own = AsTexture(texture))
        return own;
    return AsResource(static_cast<IUnknown*>(texture));
}

} // namespace

// Marks every render state, every stage (with n stages the masks get their n low bits set) and
// every other group, so the whole state counts as changed.
void DirtyState::MarkAll()
{
    for (DWORD s = 0; s < D3DRS_MAX_COUNT; ++s)
        MarkRenderState(s);
    stageStates = textures = textureTransforms = (1u << D3DTSS_STAGE_COUNT) - 1;
    world = view = projection = lights = material = viewport = clipPlanes = true;
}

// ---------------------------------------------------------------- lifetime

Device::Device(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior,
               const D3DCAPS8& caps, const D3DDISPLAYMODE& displayMode)
    : m_caps(caps)
    , m_d3d(d3d)
    , m_creation{adapter, type, focusWindow, behavior}
    , m_displayMode(displayMode)
{
    // The device holds a reference on its IDirect3D8 until the destructor releases it. State
    // starts at defaults for a 0 x 0 back buffer until Initialize sizes it.
    m_d3d->AddRef();
    DeviceState::SetDefaults(m_state, 0, 0);
    m_dirty.MarkAll();
}

Device::~Device()
{
    // Bindings are released first, including those held by state blocks and by an open recording.
    // Only then are the blocks destroyed and the IDirect3D8 reference dropped.
    ReleaseBindings();
    m_stateBlocks.clear();
    m_d3d->Release();
}

// Unbinds every texture, stream and index buffer held by the live state, by each stored block and
// by a block being recorded, and then the device's own back and depth surfaces.
void Device::ReleaseBindings()
{
    ReleaseStateBindings(m_state);
    for (auto& [token, block] : m_stateBlocks)
        ReleaseStateBindings(block->values);
    if (m_recording)
        ReleaseStateBindings(m_recording->values);
    if (m_backBuffer) {
        Surface* s = m_backBuffer;
        m_backBuffer = nullptr;
        s->Unbind();
    }
    if (m_depthStencil) {
        Surface* s = m_depthStencil;
        m_depthStencil = nullptr;
        s->Unbind();
    }
}

HRESULT Device::QueryInterface(REFIID riid, void** object) { return QueryUnknown(this, riid, object); }

ULONG Device::AddRef() { return ++m_refs; }

// A Release at count 0 returns 0 and deletes nothing.
ULONG Device::Release()
{
    if (m_refs == 0)
        return 0;
    const ULONG count = --m_refs;
    if (count == 0)
        delete this;
    return count;
}

// Creates the back buffer, and the auto depth buffer when asked, from the present parameters. Then
// all state is reset to defaults sized to the new back buffer.
HRESULT Device::Initialize(const D3DPRESENT_PARAMETERS& parameters)
{
    m_present = parameters;
    const bool lockable = (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    Surface* back = Surface::Create(this, Surface::Kind::BackBuffer, parameters.BackBufferWidth,
                                    parameters.BackBufferHeight, parameters.BackBufferFormat, D3DPOOL_DEFAULT,
                                    D3DUSAGE_RENDERTARGET, parameters.MultiSampleType, lockable);
    if (!back)
        return D3DERR_INVALIDCALL;
    // The device keeps its own surfaces through bindings, not references.
    back->Bind();
    // Dropping the creation reference leaves the binding as the device's only hold. The
    // application's references from GetBackBuffer or GetRenderTarget are then the only public
    // ones, which is what Reset's check for unreleased default-pool resources counts.
    back->Release();
    m_backBuffer = back;
    if (parameters.EnableAutoDepthStencil) {
        Surface* depth = Surface::Create(this, Surface::Kind::DepthStencil, parameters.BackBufferWidth,
                                         parameters.BackBufferHeight, parameters.AutoDepthStencilFormat,
                                         D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, parameters.MultiSampleType,
                                         parameters.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE);
        // On this failure the back buffer created above stays bound as m_backBuffer, and the state
        // is not reset.
        if (!depth)
            return D3DERR_INVALIDCALL;
        depth->Bind();
        depth->Release();
        m_depthStencil = depth;
    }
    ResetState();
    return D3D_OK;
}

void Device::ResetState()
{
    ReleaseStateBindings(m_state);
    DeviceState::SetDefaults(m_state, m_present.BackBufferWidth, m_present.BackBufferHeight);
    // Z testing starts on only when an auto depth buffer exists. With EnableAutoDepthStencil FALSE
    // the default becomes D3DZB_FALSE.
    m_state.renderStates[D3DRS_ZENABLE] = m_present.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    m_dirty.MarkAll();
}

// ---------------------------------------------------------------- logging

void Device::Record(const char* name, HRESULT result, std::initializer_list<std::int64_t> args, const char* text)
{
    // Without a log nothing is recorded. Without text, the arguments are joined as decimal
    // integers with ", ". Clear passes its own text so that z appears as a float.
    if (!m_log)
        return;
    RecordedCall call;
    call.name = name;
    call.args = args;
    call.result = result;
    if (text) {
        call.text = text;
    } else {
        for (std::int64_t a : args) {
            if (!call.text.empty())
                call.text += ", ";
            call.text += std::to_string(a);
        }
    }
    m_log->calls.push_back(std::move(call));
}

void Device::RecordDraw(const char* name, HRESULT result, std::initializer_list<std::int64_t> args,
                        const DrawCall* draw)
{
    if (!m_log)
        return;
    // Record appends the entry, so back() is that entry. It gets the state copy here and, for a
    // successful draw, its vertex bytes and indices.
    Record(name, result, args);
    RecordedCall& call = m_log->calls.back();
    call.state = std::make_shared<DeviceState>(m_state);
    if (!draw)
        return;
    call.vertexStride = draw->stride;
    // Indexed draws are logged from the first used vertex. For example, indices {5, 7, 6} with
    // first 5 log vertices 5..7 and the indices {0, 2, 1}.
    UINT first = draw->indices ? draw->minIndex : draw->firstVertex;
    UINT count = draw->vertexCount;
    // When the range is not exact it came from the caller's minIndex and numVertices, so the range
    // actually used is found from the indices. A limit of UINT max lets the check accept any
    // value. first becomes the lowest index, and hi gives the count.
    if (draw->indices && !draw->rangeExact) {
        // The log keeps the vertices the indices use (all checked in range).
        UINT hi = 0;
        CheckIndices(draw->indices, draw->indexSize, draw->indexCount, 0, std::numeric_limits<UINT>::max(), &first,
                     &hi);
        count = hi - first + 1;
    }
    const BYTE* begin = draw->vertices + static_cast<std::size_t>(first) * draw->stride;
    const std::size_t vertexBytes = D3DFvfVertexSize(draw->fvf);
    // The last vertex adds only its format size, not a full stride, so the copy never runs past
    // the last vertex's data. For example, 3 vertices with stride 32 and size 24 copy 2 x 32 + 24
    // = 88 bytes.
    if (count > 0)
        call.vertices.assign(begin, begin + static_cast<std::size_t>(count - 1) * draw->stride + vertexBytes);
    if (draw->indices) {
        call.indices.resize(draw->indexCount);
        for (UINT i = 0; i < draw->indexCount; ++i) {
            // 16-bit indices are widened to 32 bits before first is subtracted.
            const std::uint32_t index = draw->indexSize == 4 ? static_cast<const std::uint32_t*>(draw->indices)[i]
                                                              : static_cast<const WORD*>(draw->indices)[i];
            call.indices[i] = index - first;
        }
    }
}

// Prints each (what, value) pair to stderr once per device and stays silent on repeats. The key
// combines the hash of the text with the value multiplied by a fixed 64-bit constant.
void Device::ReportUnsupported(std::string_view what, DWORD value)
{
    const std::uint64_t key =
        std::hash<std::string_view>{}(what) ^ (static_cast<std::uint64_t>(value) * 0x9E3779B97F4A7C15ull);
    if (!m_reported.insert(key).second)
        return;
    std::fprintf(stderr, "d3d8: %.*s %" PRIu32 " (0x%" PRIX32 ") is not carried out by this device\n",
                 static_cast<int>(what.size()), what.data(), value, value);
}

// ---------------------------------------------------------------- backend hooks (defaults)

HRESULT Device::CheckPresentParameters(D3DPRESENT_PARAMETERS& pp)
{
    // Normalises pp in place: a back-buffer count of 0 becomes 1, and a null device window becomes
    // the focus window. It rejects more than 3 back buffers, an unknown swap effect,
    // multisampling, a zero size, and colour or depth formats not listed above.
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    if (pp.BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return D3DERR_INVALIDCALL;
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (!pp.hDeviceWindow)
        pp.hDeviceWindow = m_creation.hFocusWindow;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    if (!IsBackBufferFormat(pp.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    if (pp.EnableAutoDepthStencil && !IsDepthFormat(pp.AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The default hooks do nothing and report success, so a plain Device only checks and logs calls.
HRESULT Device::BackendReset(const D3DPRESENT_PARAMETERS&) { return D3D_OK; }
void Device::BackendClear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) {}
void Device::BackendDraw(const DrawCall&) {}
HRESULT Device::BackendPresent() { return D3D_OK; }
void Device::BackendCursorChanged() {}
void Device::BackendReadBackBuffer(PixelLevel&) {}
void Device::BackendWriteBackBuffer(const PixelLevel&) {}
void Device::BackendBufferWritten(const BufferView&, const WrittenRange&) {}

// Only buffers whose view has a backend resource are reported after a write.
void Device::BufferWritten(const BufferView& buffer, const WrittenRange& written)
{
    if (buffer.resource)
        BackendBufferWritten(buffer, written);
}

// A back-buffer lock fills pixels from the backend, and the unlock writes them back to it.
void Device::BackBufferLocked(PixelLevel& pixels) { BackendReadBackBuffer(pixels); }

void Device::BackBufferUnlocked(const PixelLevel& pixels) { BackendWriteBackBuffer(pixels); }

// ---------------------------------------------------------------- loss and reset

void Device::LoseDevice()
{
    // Any state, NotReset included, goes back to Lost.
    m_loss = Loss::Lost;
}

void Device::RegainDevice()
{
    // Only a Lost device moves on, to NotReset, and it stays there until a Reset succeeds.
    if (m_loss == Loss::Lost)
        m_loss = Loss::NotReset;
}

HRESULT Device::TestCooperativeLevel()
{
    HRESULT hr = D3D_OK;
    // Lost answers DEVICELOST and NotReset answers DEVICENOTRESET. A device that is not lost
    // answers D3D_OK.
    if (m_loss == Loss::Lost)
        hr = D3DERR_DEVICELOST;
    else if (m_loss == Loss::NotReset)
        hr = D3DERR_DEVICENOTRESET;
    if (m_log)
        Record("TestCooperativeLevel", hr, {});
    return hr;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    HRESULT hr = D3D_OK;
    D3DPRESENT_PARAMETERS pp{};
    if (!parameters) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_loss == Loss::Lost) {
        hr = D3DERR_DEVICELOST;
    } else {
        pp = *parameters;
        // The normalised copy pp is what the backend, Initialize and finally the caller see.
        hr = CheckPresentParameters(pp);
        if (SUCCEEDED(hr)) {
            // Every default-pool resource must be released first.
            for (const Resource* r : m_resources)
                if (r->Pool() == D3DPOOL_DEFAULT && r->PublicRefs() > 0)
                    hr = D3DERR_INVALIDCALL;
        }
        if (SUCCEEDED(hr))
            hr = BackendReset(pp);
        if (SUCCEEDED(hr)) {
            *parameters = pp;
            // The old surfaces are unbound before Initialize creates the new ones.
            if (m_backBuffer) {
                Surface* s = m_backBuffer;
                m_backBuffer = nullptr;
                s->Unbind();
            }
            if (m_depthStencil) {
                Surface* s = m_depthStencil;
                m_depthStencil = nullptr;
                s->Unbind();
            }
            hr = Initialize(pp);
        }
        // Any Reset that gets past the loss check ends an open scene. A failed one leaves
        // NotReset, so only another Reset can bring the device back.
        m_inScene = false;
        m_loss = SUCCEEDED(hr) ? Loss::None : Loss::NotReset;
    }
    if (m_log) {
        // pp is still zero when the call was refused before the copy, so the logged size and
        // format are 0 then.
        Record("Reset", hr, {P(parameters), pp.BackBufferWidth, pp.BackBufferHeight, pp.BackBufferFormat, pp.Windowed});
    }
    return hr;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const RGNDATA* dirtyRegion)
{
    HRESULT hr = D3D_OK;
    // Both Lost and NotReset answer DEVICELOST, and Present inside a scene fails. The log entry
    // has a state copy but no draw data.
    if (m_loss != Loss::None)
        hr = D3DERR_DEVICELOST;
    else if (m_inScene)
        hr = D3DERR_INVALIDCALL;
    else
        hr = BackendPresent();
    if (m_log)
        RecordDraw("Present", hr, {P(sourceRect), P(destRect), P(destWindowOverride), P(dirtyRegion)}, nullptr);
    return hr;
}

// ---------------------------------------------------------------- queries

UINT Device::GetAvailableTextureMem()
{
    if (m_log)
        Record("GetAvailableTextureMem", D3D_OK, {});
    // A fixed 256 MiB is reported whatever has been allocated.
    return 256u * 1024u * 1024u;
}

HRESULT Device::ResourceManagerDiscardBytes(DWORD bytes)
{
    if (m_log)
        Record("ResourceManagerDiscardBytes", D3D_OK, {bytes});
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** d3d)
{
    const HRESULT hr = d3d ? D3D_OK : D3DERR_INVALIDCALL;
    if (d3d) {
        // The caller gets its own reference, which it must release.
        m_d3d->AddRef();
        *d3d = m_d3d;
    }
    if (m_log)
        Record("GetDirect3D", hr, {P(d3d)});
    return hr;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps)
{
    const HRESULT hr = caps ? D3D_OK : D3DERR_INVALIDCALL;
    if (caps)
        *caps = m_caps;
    if (m_log)
        Record("GetDeviceCaps", hr, {P(caps)});
    return hr;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    const HRESULT hr = mode ? D3D_OK : D3DERR_INVALIDCALL;
    if (mode) {
        // Windowed, the display mode given at creation is returned. Full screen, the back buffer's
        // size, refresh rate and format are returned.
        if (m_present.Windowed)
            *mode = m_displayMode;
        else
            *mode = {m_present.BackBufferWidth, m_present.BackBufferHeight, m_present.FullScreen_RefreshRateInHz,
                     m_present.BackBufferFormat};
    }
    if (m_log)
        Record("GetDisplayMode", hr, {P(mode)});
    return hr;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    const HRESULT hr = parameters ? D3D_OK : D3DERR_INVALIDCALL;
    if (parameters)
        *parameters = m_creation;
    if (m_log)
        Record("GetCreationParameters", hr, {P(parameters)});
    return hr;
}

HRESULT Device::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    HRESULT hr = D3D_OK;
    // Only mono buffers with an index below BackBufferCount are accepted, and every such index
    // returns the same single back buffer, with a reference added.
    if (!surface || backBuffer >= m_present.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO || !m_backBuffer) {
        hr = D3DERR_INVALIDCALL;
    } else {
        m_backBuffer->AddRef();
        *surface = m_backBuffer;
    }
    if (m_log)
        Record("GetBackBuffer", hr, {backBuffer, type, P(surface)});
    return hr;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* status)
{
    // Raster status is never available, so every call fails.
    if (m_log)
        Record("GetRasterStatus", D3DERR_INVALIDCALL, {P(status)});
    return D3DERR_INVALIDCALL;
}

void Device::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp)
{
    // A null ramp leaves the stored ramp unchanged. GetGammaRamp returns whatever was stored last.
    if (ramp)
        m_gamma = *ramp;
    if (m_log)
        Record("SetGammaRamp", D3D_OK, {flags, P(ramp)});
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp)
{
    if (ramp)
        *ramp = m_gamma;
    if (m_log)
        Record("GetGammaRamp", D3D_OK, {P(ramp)});
}

// ---------------------------------------------------------------- cursor

HRESULT Device::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap)
{
    HRESULT hr = D3D_OK;
    D3DSURFACE_DESC desc{};
    // The cursor must be A8R8G8B8, at most 256 x 256, with its hot spot inside it. For example, a
    // 32 x 32 image accepts hot spots 0..31 on each axis.
    if (!cursorBitmap || FAILED(cursorBitmap->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8 ||
        xHotSpot >= desc.Width || yHotSpot >= desc.Height || desc.Width > 256 || desc.Height > 256) {
        hr = D3DERR_INVALIDCALL;
    } else {
        PixelLevel image;
        if (!ReadSurface(cursorBitmap, image)) {
            hr = D3DERR_INVALIDCALL;
        } else {
            m_cursor.image = std::move(image);
            m_cursor.hotSpotX = xHotSpot;
            m_cursor.hotSpotY = yHotSpot;
            // version counts image changes only. SetCursorPosition and ShowCursor change the
            // cursor without raising it.
            ++m_cursor.version;
            BackendCursorChanged();
        }
    }
    if (m_log)
        Record("SetCursorProperties", hr, {xHotSpot, yHotSpot, P(cursorBitmap)});
    return hr;
}

void Device::SetCursorPosition(int x, int y, DWORD flags)
{
    m_cursor.x = x;
    m_cursor.y = y;
    BackendCursorChanged();
    if (m_log)
        Record("SetCursorPosition", D3D_OK, {x, y, flags});
}

BOOL Device::ShowCursor(BOOL show)
{
    // The previous visibility is returned, and it is also what the log records as the result.
    const BOOL previous = m_cursor.visible ? TRUE : FALSE;
    m_cursor.visible = show != FALSE;
    BackendCursorChanged();
    if (m_log)
        Record("ShowCursor", previous, {show});
    return previous;
}

// ---------------------------------------------------------------- resources

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture)
{
    // An empty span creates the texture without initial contents.
    return CreateTextureFrom(width, height, levels, usage, format, pool, {}, texture);
}

HRESULT Device::CreateTextureFrom(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  std::span<std::vector<BYTE>* const> contents, IDirect3DTexture8** texture)
{
    HRESULT hr = D3D_OK;
    // Render-target and depth-stencil usage need the default pool, and dynamic textures may not be
    // managed. Sizes above the caps' maximum width or height fail separately.
    if (!texture || width == 0 || height == 0 || pool > D3DPOOL_SYSTEMMEM || !IsTextureFormat(format) ||
        ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
        hr = D3DERR_INVALIDCALL;
    } else if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight) {
        hr = D3DERR_INVALIDCALL;
    } else {
        Texture* t = Texture::Create(this, width, height, levels, usage, format, pool, contents);
        if (!t)
            hr = D3DERR_INVALIDCALL;
        *texture = t;
    }
    // Every failure writes null through the out pointer when there is one, including when
    // Texture::Create itself returns null.
    if (texture && FAILED(hr))
        *texture = nullptr;
    if (m_log)
        Record("CreateTexture", hr, {width, height, levels, usage, format, pool, P(texture ? *texture : nullptr)});
    return hr;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** vertexBuffer)
{
    HRESULT hr = D3D_OK;
    // A buffer with an FVF must hold at least one vertex of it. An fvf of 0 allows any length.
    if (!vertexBuffer || pool > D3DPOOL_SYSTEMMEM || (fvf != 0 && length < D3DFvfVertexSize(fvf))) {
        hr = D3DERR_INVALIDCALL;
    } else {
        VertexBuffer* b = VertexBuffer::Create(this, length, usage, fvf, pool);
        if (!b)
            hr = D3DERR_INVALIDCALL;
        *vertexBuffer = b;
    }
    if (vertexBuffer && FAILED(hr))
        *vertexBuffer = nullptr;
    if (m_log)
        Record("CreateVertexBuffer", hr, {length, usage, fvf, pool, P(vertexBuffer ? *vertexBuffer : nullptr)});
    return hr;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** indexBuffer)
{
    HRESULT hr = D3D_OK;
    if (!indexBuffer || pool > D3DPOOL_SYSTEMMEM) {
        hr = D3DERR_INVALIDCALL;
    } else {
        IndexBuffer* b = IndexBuffer::Create(this, length, usage, format, pool);
        if (!b)
            hr = D3DERR_INVALIDCALL;
        *indexBuffer = b;
    }
    if (indexBuffer && FAILED(hr))
        *indexBuffer = nullptr;
    if (m_log)
        Record("CreateIndexBuffer", hr, {length, usage, format, pool, P(indexBuffer ? *indexBuffer : nullptr)});
    return hr;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   BOOL lockable, IDirect3DSurface8** surface)
{
    HRESULT hr = D3D_OK;
    // Only back-buffer colour formats without multisampling are accepted, and render targets are
    // always placed in the default pool.
    if (!surface || !IsBackBufferFormat(format) || multiSample != D3DMULTISAMPLE_NONE) {
        hr = D3DERR_INVALIDCALL;
    } else {
        Surface* s = Surface::Create(this, Surface::Kind::RenderTarget, width, height, format, D3DPOOL_DEFAULT,
                                     D3DUSAGE_RENDERTARGET, multiSample, lockable != FALSE);
        if (!s)
            hr = D3DERR_INVALIDCALL;
        *surface = s;
    }
    if (surface && FAILED(hr))
        *surface = nullptr;
    if (m_log)
        Record("CreateRenderTarget", hr, {width, height, format, multiSample, lockable, P(surface ? *surface : nullptr)});
    return hr;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** surface)
{
    HRESULT hr = D3D_OK;
    if (!surface || !IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE) {
        hr = D3DERR_INVALIDCALL;
    } else {
        Surface* s = Surface::Create(this, Surface::Kind::DepthStencil, width, height, format, D3DPOOL_DEFAULT,
                                     D3DUSAGE_DEPTHSTENCIL, multiSample, format == D3DFMT_D16_LOCKABLE);
        if (!s)
            hr = D3DERR_INVALIDCALL;
        *surface = s;
    }
    if (surface && FAILED(hr))
        *surface = nullptr;
    if (m_log)
        Record("CreateDepthStencilSurface", hr, {width, height, format, multiSample, P(surface ? *surface : nullptr)});
    return hr;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    HRESULT hr = D3D_OK;
    if (!surface || !IsTextureFormat(format)) {
        hr = D3DERR_INVALIDCALL;
    } else {
        // Image surfaces live in system memory, as in D3D8.
        Surface* s = Surface::Create(this, Surface::Kind::Image, width, height, format, D3DPOOL_SYSTEMMEM, 0,
                                     D3DMULTISAMPLE_NONE, true);
        if (!s)
            hr = D3DERR_INVALIDCALL;
        *surface = s;
    }
    if (surface && FAILED(hr))
        *surface = nullptr;
    if (m_log)
        Record("CreateImageSurface", hr, {width, height, format, P(surface ? *surface : nullptr)});
    return hr;
}

HRESULT Device::CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destinationSurface, const POINT* destPoints)
{
    HRESULT hr = D3D_OK;
    D3DSURFACE_DESC sd{};
    D3DSURFACE_DESC dd{};
    // Source and destination must share a format with a known pixel size. Rectangles are required
    // when rectCount is not zero.
    if (!sourceSurface || !destinationSurface || FAILED(sourceSurface->GetDesc(&sd)) ||
        FAILED(destinationSurface->GetDesc(&dd)) || sd.Format != dd.Format || D3DFormatBytesPerPixel(sd.Format) == 0 ||
        (rectCount > 0 && !sourceRects)) {
        hr = D3DERR_INVALIDCALL;
    } else {
        const RECT whole{0, 0, static_cast<LONG>(sd.Width), static_cast<LONG>(sd.Height)};
        // A rectCount of 0 copies the whole source once, to the same position unless destPoints
        // gives another.
        const UINT n = rectCount == 0 ? 1 : rectCount;
        const UINT bpp = D3DFormatBytesPerPixel(sd.Format);
        // The source's pixels, once; the back buffer's come from the backend.
        PixelLevel src;
        const bool fromBackBuffer = sourceSurface == static_cast<IDirect3DSurface8*>(m_backBuffer);
        // A back-buffer source is read from the backend after an allocation of its size. Any other
        // source is locked and copied once, before the loop.
        if (fromBackBuffer ? !src.Allocate(sd.Width, sd.Height, sd.Format) : !ReadSurface(sourceSurface, src))
            hr = D3DERR_INVALIDCALL;
        else if (fromBackBuffer)
            BackendReadBackBuffer(src);
        for (UINT i = 0; i < n && SUCCEEDED(hr); ++i) {
            const RECT& r = rectCount == 0 ? whole : sourceRects[i];
            // Without destPoints, each rectangle lands at its own position in the destination.
            const POINT at = destPoints ? destPoints[i] : POINT{r.left, r.top};
            const LONG w = r.right - r.left;
            const LONG h = r.bottom - r.top;
            // Each rectangle must be non-empty and lie inside the source, and its placed copy must
            // lie inside the destination. For example, a 10 x 10 rectangle placed at (60, 60) in a
            // 64 x 64 destination fails. The first bad rectangle stops the loop, and the ones
            // already copied stay copied.
            if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > static_cast<LONG>(sd.Width) ||
                r.bottom > static_cast<LONG>(sd.Height) || at.x < 0 || at.y < 0 ||
                at.x + w > static_cast<LONG>(dd.Width) || at.y + h > static_cast<LONG>(dd.Height)) {
                hr = D3DERR_INVALIDCALL;
                break;
            }
            D3DLOCKED_RECT lr;
            const RECT dr{at.x, at.y, at.x + w, at.y + h};
            if (FAILED(destinationSurface->LockRect(&lr, &dr, 0))) {
                hr = D3DERR_INVALIDCALL;
                break;
            }
            // Copies w x bpp bytes per row, starting at column left of source row top + y.
            for (LONG y = 0; y < h; ++y)
                std::memcpy(static_cast<BYTE*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch,
                            src.bits.data() + static_cast<std::size_t>(r.top + y) * src.pitch +
                                static_cast<std::size_t>(r.left) * bpp,
                            static_cast<std::size_t>(w) * bpp);
            destinationSurface->UnlockRect();
        }
    }
    if (m_log)
        Record("CopyRects", hr, {P(sourceSurface), P(sourceRects), rectCount, P(destinationSurface), P(destPoints)});
    return hr;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture)
{
    HRESULT hr = D3D_OK;
    auto* src = dynamic_cast<Texture*>(sourceTexture);
    auto* dst = dynamic_cast<Texture*>(destinationTexture);
    // Both textures must be ours, going from system memory to the default pool, with the same
    // format and top-level size. The source needs at least as many levels as the destination.
    if (!src || !dst || src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT ||
        src->Format() != dst->Format() || src->GetLevelCount() < dst->GetLevelCount() ||
        src->Levels()[0].width != dst->Levels()[0].width || src->Levels()[0].height != dst->Levels()[0].height) {
        hr = D3DERR_INVALIDCALL;
    } else {
        for (DWORD level = 0; level < dst->GetLevelCount(); ++level) {
            IDirect3DSurface8* s = nullptr;
            IDirect3DSurface8* d = nullptr;
            src->GetSurfaceLevel(level, &s);
            dst->GetSurfaceLevel(level, &d);
            PixelLevel pixels;
            // A level whose source cannot be read keeps its old contents.
            if (ReadSurface(s, pixels)) {
                // Default-pool levels are written directly: they cannot be locked.
                dst->MutableLevel(level).bits = pixels.bits;
            }
            s->Release();
            d->Release();
        }
        // Touch runs once, after all destination levels have been written.
        dst->Touch();
    }
    if (m_log)
        Record("UpdateTexture", hr, {P(sourceTexture), P(destinationTexture)});
    return hr;
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* destSurface)
{
    ReportUnsupported("GetFrontBuffer", 0);
    if (m_log)
        Record("GetFrontBuffer", D3DERR_NOTAVAILABLE, {P(destSurface)});
    return D3DERR_NOTAVAILABLE;
}

HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil)
{
    HRESULT hr = D3D_OK;
    // Only the device's own back and depth buffers, or null for either, are accepted. An accepted
    // call leaves both targets as they are.
    const bool sameTarget = !renderTarget || renderTarget == static_cast<IDirect3DSurface8*>(m_backBuffer);
    const bool sameDepth = !newZStencil || newZStencil == static_cast<IDirect3DSurface8*>(m_depthStencil);
    if (!sameTarget || !sameDepth) {
        ReportUnsupported("SetRenderTarget to another surface", 0);
        hr = D3DERR_INVALIDCALL;
    }
    if (m_log)
        Record("SetRenderTarget", hr, {P(renderTarget), P(newZStencil)});
    return hr;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** renderTarget)
{
    HRESULT hr = D3D_OK;
    if (!renderTarget || !m_backBuffer) {
        hr = D3DERR_INVALIDCALL;
    } else {
        m_backBuffer->AddRef();
        *renderTarget = m_backBuffer;
    }
    if (m_log)
        Record("GetRenderTarget", hr, {P(renderTarget)});
    return hr;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface)
{
    HRESULT hr = D3D_OK;
    if (!zStencilSurface) {
        hr = D3DERR_INVALIDCALL;
    } else if (!m_depthStencil) {
        *zStencilSurface = nullptr;
        hr = D3DERR_NOTFOUND;
    } else {
        m_depthStencil->AddRef();
        *zStencilSurface = m_depthStencil;
    }
    if (m_log)
        Record("GetDepthStencilSurface", hr, {P(zStencilSurface)});
    return hr;
}

// ---------------------------------------------------------------- scenes

HRESULT Device::BeginScene()
{
    HRESULT hr = D3D_OK;
    // Scenes do not nest: a second BeginScene fails, and so does EndScene outside a scene.
    if (m_inScene)
        hr = D3DERR_INVALIDCALL;
    else
        m_inScene = true;
    if (m_log)
        Record("BeginScene", hr, {});
    return hr;
}

HRESULT Device::EndScene()
{
    HRESULT hr = D3D_OK;
    if (!m_inScene)
        hr = D3DERR_INVALIDCALL;
    else
        m_inScene = false;
    if (m_log)
        Record("EndScene", hr, {});
    return hr;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    HRESULT hr = D3D_OK;
    // Unknown flags fail, as do z or stencil clears without a matching buffer and z outside [0,
    // 1]. A valid clear on a lost device succeeds but does nothing.
    if ((flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
        ((flags & D3DCLEAR_ZBUFFER) && !m_depthStencil) ||
        ((flags & D3DCLEAR_STENCIL) && (!m_depthStencil || !HasStencil(m_present.AutoDepthStencilFormat))) ||
        z < 0.0f || z > 1.0f) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_loss == Loss::None && (count > 0 || !rects)) {
        // No rectangles: the whole viewport, whatever the count; a count of
        // 0 with rectangles: nothing.
        BackendClear(rects ? count : 0, rects, flags, color, z, stencil);
    }
    if (m_log) {
        char text[160];
        // The text is built here so z appears as a float. args hold integers only, so z is missing
        // from them.
        std::snprintf(text, sizeof text, "%" PRIu32 ", %p, 0x%" PRIX32 ", 0x%08" PRIX32 ", %g, %" PRIu32, count,
                      static_cast<const void*>(rects), flags, color, static_cast<double>(z), stencil);
        Record("Clear", hr, {count, P(rects), flags, color, stencil}, text);
        // Clear goes through Record rather than RecordDraw, so the state copy is attached here.
        m_log->calls.back().state = std::make_shared<DeviceState>(m_state);
    }
    return hr;
}

// ---------------------------------------------------------------- transforms, viewport, material, lights

void Device::ApplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix)
{
    *m_state.Transform(type) = matrix;
    // Any type other than view, projection or texture transforms marks the world matrix dirty.
    const DWORD t = type;
    if (t == D3DTS_VIEW)
        m_dirty.view = true;
    else if (t == D3DTS_PROJECTION)
        m_dirty.projection = true;
    else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7)
        m_dirty.textureTransforms |= 1u << (t - D3DTS_TEXTURE0);
    else
        m_dirty.world = true;
}

void Device::StoreTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix)
{
    // While a block is recording, the transform goes into the block only and its slot is marked,
    // leaving the live state untouched.
    if (m_recording) {
        *m_recording->values.Transform(type) = matrix;
        m_recording->transforms.set(TransformSlot(type));
    } else {
        ApplyTransform(type, matrix);
    }
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    HRESULT hr = D3D_OK;
    // Transform gives null for a type the state does not hold, and the call then fails.
    if (!matrix || !m_state.Transform(state)) {
        hr = D3DERR_INVALIDCALL;
    } else {
        StoreTransform(state, *matrix);
    }
    if (m_log)
        Record("SetTransform", hr, {state, P(matrix)});
    return hr;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    HRESULT hr = D3D_OK;
    if (!matrix || !m_state.Transform(state))
        hr = D3DERR_INVALIDCALL;
    else
        *matrix = *m_state.Transform(state);
    if (m_log)
        Record("GetTransform", hr, {state, P(matrix)});
    return hr;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    HRESULT hr = D3D_OK;
    if (!matrix || !m_state.Transform(state)) {
        hr = D3DERR_INVALIDCALL;
    } else {
        // The given matrix applies first: M x current.
        StoreTransform(state, Multiply(*matrix, *m_state.Transform(state)));
    }
    if (m_log)
        Record("MultiplyTransform", hr, {state, P(matrix)});
    return hr;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport)
{
    HRESULT hr = D3D_OK;
    // The viewport must fit inside the back buffer, with X + Width and Y + Height summed in 64
    // bits so they cannot wrap. MinZ and MaxZ must each lie in [0, 1], and the negated form also
    // rejects NaN.
    if (!viewport || static_cast<std::uint64_t>(viewport->X) + viewport->Width > m_present.BackBufferWidth ||
        static_cast<std::uint64_t>(viewport->Y) + viewport->Height > m_present.BackBufferHeight ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f)) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        m_recording->values.viewport = *viewport;
        m_recording->viewport = true;
    } else {
        m_state.viewport = *viewport;
        m_dirty.viewport = true;
    }
    if (m_log)
        Record("SetViewport", hr, {P(viewport)});
    return hr;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport)
{
    const HRESULT hr = viewport ? D3D_OK : D3DERR_INVALIDCALL;
    if (viewport)
        *viewport = m_state.viewport;
    if (m_log)
        Record("GetViewport", hr, {P(viewport)});
    return hr;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material)
{
    HRESULT hr = D3D_OK;
    if (!material) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        m_recording->values.material = *material;
        m_recording->material = true;
    } else {
        m_state.material = *material;
        m_dirty.material = true;
    }
    if (m_log)
        Record("SetMaterial", hr, {P(material)});
    return hr;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material)
{
    const HRESULT hr = material ? D3D_OK : D3DERR_INVALIDCALL;
    if (material)
        *material = m_state.material;
    if (m_log)
        Record("GetMaterial", hr, {P(material)});
    return hr;
}

void Device::ApplyLight(DWORD index, const D3DLIGHT8& light)
{
    m_state.lights[index].light = light;
    m_dirty.lights = true;
}

void Device::ApplyLightEnable(DWORD index, bool enable)
{
    auto it = m_state.lights.find(index);
    if (it == m_state.lights.end())
        it = m_state.lights.emplace(index, LightSlot{DefaultLight(), false}).first;
    it->second.enabled = enable;
    m_dirty.lights = true;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light)
{
    HRESULT hr = D3D_OK;
    // Types outside POINT..DIRECTIONAL fail, and so does a negative range. Other fields are not
    // checked.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL || light->Range < 0.0f) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        // While recording, the light goes into the block only, so GetLight still fails for an
        // index the live state lacks.
        auto& slot = m_recording->values.lights[index];
        slot.light = *light;
        m_recording->lights[index].light = true;
    } else {
        ApplyLight(index, *light);
    }
    if (m_log)
        Record("SetLight", hr, {index, P(light)});
    return hr;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light)
{
    HRESULT hr = D3D_OK;
    const auto it = m_state.lights.find(index);
    // An index that was never set nor enabled fails.
    if (!light || it == m_state.lights.end())
        hr = D3DERR_INVALIDCALL;
    else
        *light = it->second.light;
    if (m_log)
        Record("GetLight", hr, {index, P(light)});
    return hr;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    if (m_recording) {
        // The first recorded enable for an index starts the block's slot from the live light when
        // there is one, and from the default light otherwise. Only the enable flag is marked for
        // applying.
        auto [it, added] = m_recording->values.lights.try_emplace(index, LightSlot{DefaultLight(), false});
        if (added) {
            const auto current = m_state.lights.find(index);
            if (current != m_state.lights.end())
                it->second.light = current->second.light;
        }
        it->second.enabled = enable != FALSE;
        m_recording->lights[index].enable = true;
    } else {
        ApplyLightEnable(index, enable != FALSE);
    }
    if (m_log)
        Record("LightEnable", D3D_OK, {index, enable});
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    HRESULT hr = D3D_OK;
    const auto it = m_state.lights.find(index);
    if (!enable || it == m_state.lights.end())
        hr = D3DERR_INVALIDCALL;
    else
        *enable = it->second.enabled ? TRUE : FALSE;
    if (m_log)
        Record("GetLightEnable", hr, {index, P(enable)});
    return hr;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane)
{
    HRESULT hr = D3D_OK;
    if (!plane || index >= kClipPlaneCount) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        std::memcpy(m_recording->values.clipPlanes[index], plane, sizeof(float) * 4);
        m_recording->clipPlanes.set(index);
    } else {
        std::memcpy(m_state.clipPlanes[index], plane, sizeof(float) * 4);
        m_dirty.clipPlanes = true;
    }
    if (m_log)
        Record("SetClipPlane", hr, {index, P(plane)});
    return hr;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane)
{
    HRESULT hr = D3D_OK;
    if (!plane || index >= kClipPlaneCount)
        hr = D3DERR_INVALIDCALL;
    else
        std::memcpy(plane, m_state.clipPlanes[index], sizeof(float) * 4);
    if (m_log)
        Record("GetClipPlane", hr, {index, P(plane)});
    return hr;
}

// ---------------------------------------------------------------- render and stage states

void Device::ApplyRenderState(DWORD state, DWORD value)
{
    // Writing an unchanged value marks nothing dirty.
    if (m_state.renderStates[state] != value) {
        m_state.renderStates[state] = value;
        m_dirty.MarkRenderState(state);
    }
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    HRESULT hr = D3D_OK;
    // The state number must be below D3DRS_MAX_COUNT. Values are stored without a check.
    if (static_cast<DWORD>(state) >= D3DRS_MAX_COUNT) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        m_recording->values.renderStates[state] = value;
        m_recording->renderStates.set(state);
    } else {
        ApplyRenderState(state, value);
    }
    if (m_log)
        Record("SetRenderState", hr, {state, value});
    return hr;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    HRESULT hr = D3D_OK;
    if (!value || static_cast<DWORD>(state) >= D3DRS_MAX_COUNT)
        hr = D3DERR_INVALIDCALL;
    else
        *value = m_state.renderStates[state];
    if (m_log)
        Record("GetRenderState", hr, {state, P(value)});
    return hr;
}

void Device::ApplyStageState(DWORD stage, DWORD type, DWORD value)
{
    if (m_state.stageStates[stage][type] != value) {
        m_state.stageStates[stage][type] = value;
        m_dirty.stageStates |= 1u << stage;
    }
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    HRESULT hr = D3D_OK;
    // Stage state type 0 fails, and so does any stage or type at or past the counts.
    if (stage >= D3DTSS_STAGE_COUNT || type == 0 || static_cast<DWORD>(type) >= D3DTSS_MAX_COUNT) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        m_recording->values.stageStates[stage][type] = value;
        m_recording->stageStates[stage].set(type);
    } else {
        ApplyStageState(stage, type, value);
    }
    if (m_log)
        Record("SetTextureStageState", hr, {stage, type, value});
    return hr;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    HRESULT hr = D3D_OK;
    if (!value || stage >= D3DTSS_STAGE_COUNT || type == 0 || static_cast<DWORD>(type) >= D3DTSS_MAX_COUNT)
        hr = D3DERR_INVALIDCALL;
    else
        *value = m_state.stageStates[stage][type];
    if (m_log)
        Record("GetTextureStageState", hr, {stage, type, P(value)});
    return hr;
}

// ---------------------------------------------------------------- bindings

void Device::BindTexture(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture)
{
    // Setting the same object again changes nothing. Otherwise the new object is bound before the
    // old one is unbound. AsResource is not null-checked, because textures arrive here only from
    // SetTexture's checks or from a state.
    if (slot == texture)
        return;
    if (texture)
        AsResource(texture)->Bind();
    IDirect3DBaseTexture8* old = slot;
    slot = texture;
    if (old)
        AsResource(old)->Unbind();
}

void Device::BindStream(IDirect3DVertexBuffer8*& slot, IDirect3DVertexBuffer8* buffer)
{
    if (slot == buffer)
        return;
    // static_cast is used because SetStreamSource already checked that the buffer is one of ours.
    if (buffer)
        static_cast<VertexBuffer*>(buffer)->Bind();
    IDirect3DVertexBuffer8* old = slot;
    slot = buffer;
    if (old)
        static_cast<VertexBuffer*>(old)->Unbind();
}

void Device::BindIndices(IDirect3DIndexBuffer8*& slot, IDirect3DIndexBuffer8* buffer)
{
    if (slot == buffer)
        return;
    if (buffer)
        static_cast<IndexBuffer*>(buffer)->Bind();
    IDirect3DIndexBuffer8* old = slot;
    slot = buffer;
    if (old)
        static_cast<IndexBuffer*>(old)->Unbind();
}

void Device::ReleaseStateBindings(DeviceState& state)
{
    // Clears each texture slot, the stream and the indices of the given state, unbinding each
    // object once.
    for (IDirect3DBaseTexture8*& t : state.textures)
        BindTexture(t, nullptr);
    BindStream(state.stream, nullptr);
    BindIndices(state.indices, nullptr);
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    HRESULT hr = D3D_OK;
    // A texture bound already was checked when it was bound.
    const bool bound = stage < D3DTSS_STAGE_COUNT && !m_recording && m_state.textures[stage] == texture;
    Resource* resource = bound ? nullptr : AsResource(texture);
    if (bound) {
        // Nothing changes.
    } else if (stage >= D3DTSS_STAGE_COUNT || (texture && (!resource || resource->OwnerDevice() != this))) {
        // A texture that is not ours, or that belongs to another device, fails.
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        BindTexture(m_recording->values.textures[stage], texture);
        m_recording->textures.set(stage);
    } else if (m_state.textures[stage] != texture) {
        BindTexture(m_state.textures[stage], texture);
        m_dirty.textures |= 1u << stage;
    }
    if (m_log)
        Record("SetTexture", hr, {stage, P(texture)});
    return hr;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    HRESULT hr = D3D_OK;
    if (!texture || stage >= D3DTSS_STAGE_COUNT) {
        hr = D3DERR_INVALIDCALL;
    } else {
        *texture = m_state.textures[stage];
        // The caller gets its own reference.
        if (*texture)
            (*texture)->AddRef();
    }
    if (m_log)
        Record("GetTexture", hr, {stage, P(texture)});
    return hr;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride)
{
    HRESULT hr = D3D_OK;
    auto* buffer = streamData ? dynamic_cast<VertexBuffer*>(streamData) : nullptr;
    // The device keeps a single stream slot, and streamNumber is only checked against MaxStreams.
    // The stride must not exceed MaxStreamStride.
    if (streamNumber >= m_caps.MaxStreams || (streamData && (!buffer || buffer->OwnerDevice() != this)) ||
        stride > m_caps.MaxStreamStride) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        BindStream(m_recording->values.stream, streamData);
        m_recording->values.streamStride = stride;
        m_recording->stream = true;
    } else {
        BindStream(m_state.stream, streamData);
        m_state.streamStride = stride;
    }
    if (m_log)
        Record("SetStreamSource", hr, {streamNumber, P(streamData), stride});
    return hr;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride)
{
    HRESULT hr = D3D_OK;
    if (!streamData || !stride || streamNumber >= m_caps.MaxStreams) {
        hr = D3DERR_INVALIDCALL;
    } else {
        *streamData = m_state.stream;
        *stride = m_state.streamStride;
        if (*streamData)
            (*streamData)->AddRef();
    }
    if (m_log)
        Record("GetStreamSource", hr, {streamNumber, P(streamData), P(stride)});
    return hr;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex)
{
    HRESULT hr = D3D_OK;
    auto* buffer = indexData ? dynamic_cast<IndexBuffer*>(indexData) : nullptr;
    // A null index buffer unbinds the current one and is accepted.
    if (indexData && (!buffer || buffer->OwnerDevice() != this)) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        BindIndices(m_recording->values.indices, indexData);
        m_recording->values.baseVertexIndex = baseVertexIndex;
        m_recording->indices = true;
    } else {
        BindIndices(m_state.indices, indexData);
        m_state.baseVertexIndex = baseVertexIndex;
    }
    if (m_log)
        Record("SetIndices", hr, {P(indexData), baseVertexIndex});
    return hr;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex)
{
    HRESULT hr = D3D_OK;
    if (!indexData || !baseVertexIndex) {
        hr = D3DERR_INVALIDCALL;
    } else {
        *indexData = m_state.indices;
        *baseVertexIndex = m_state.baseVertexIndex;
        if (*indexData)
            (*indexData)->AddRef();
    }
    if (m_log)
        Record("GetIndices", hr, {P(indexData), P(baseVertexIndex)});
    return hr;
}

// ---------------------------------------------------------------- shaders

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage)
{
    // Programmable shaders are reported once per usage value and refused, with a handle of 0.
    ReportUnsupported("CreateVertexShader (programmable vertex shaders)", usage);
    if (handle)
        *handle = 0;
    if (m_log)
        Record("CreateVertexShader", D3DERR_NOTAVAILABLE, {P(declaration), P(function), P(handle), usage});
    return D3DERR_NOTAVAILABLE;
}

HRESULT Device::SetVertexShader(DWORD handle)
{
    HRESULT hr = D3D_OK;
    // Only FVF codes: a created shader's handle has bit 0 set.
    if (handle & D3DFVF_RESERVED0) {
        // Handles with that bit clear are stored as FVF codes without further checks. Draws later
        // fail if the code has no position or size.
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        m_recording->values.vertexShader = handle;
        m_recording->vertexShader = true;
    } else {
        m_state.vertexShader = handle;
    }
    if (m_log)
        Record("SetVertexShader", hr, {handle});
    return hr;
}

HRESULT Device::GetVertexShader(DWORD* handle)
{
    const HRESULT hr = handle ? D3D_OK : D3DERR_INVALIDCALL;
    if (handle)
        *handle = m_state.vertexShader;
    if (m_log)
        Record("GetVertexShader", hr, {P(handle)});
    return hr;
}

HRESULT Device::DeleteVertexShader(DWORD handle)
{
    if (m_log)
        Record("DeleteVertexShader", D3DERR_INVALIDCALL, {handle});
    // No shader can ever be created, so every delete fails.
    return D3DERR_INVALIDCALL;
}

HRESULT Device::SetVertexShaderConstant(DWORD registerIndex, const void* constantData, DWORD constantCount)
{
    ReportUnsupported("SetVertexShaderConstant (programmable vertex shaders)", registerIndex);
    if (m_log)
        Record("SetVertexShaderConstant", D3DERR_INVALIDCALL, {registerIndex, P(constantData), constantCount});
    return D3DERR_INVALIDCALL;
}

HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    ReportUnsupported("CreatePixelShader (pixel shaders)", 0);
    if (handle)
        *handle = 0;
    if (m_log)
        Record("CreatePixelShader", D3DERR_NOTAVAILABLE, {P(function), P(handle)});
    return D3DERR_NOTAVAILABLE;
}

HRESULT Device::SetPixelShader(DWORD handle)
{
    HRESULT hr = D3D_OK;
    // Only 0, meaning no pixel shader, is accepted.
    if (handle != 0) {
        hr = D3DERR_INVALIDCALL;
    } else if (m_recording) {
        m_recording->values.pixelShader = 0;
        m_recording->pixelShader = true;
    } else {
        m_state.pixelShader = 0;
    }
    if (m_log)
        Record("SetPixelShader", hr, {handle});
    return hr;
}

HRESULT Device::GetPixelShader(DWORD* handle)
{
    const HRESULT hr = handle ? D3D_OK : D3DERR_INVALIDCALL;
    if (handle)
        *handle = m_state.pixelShader;
    if (m_log)
        Record("GetPixelShader", hr, {P(handle)});
    return hr;
}

HRESULT Device::DeletePixelShader(DWORD handle)
{
    if (m_log)
        Record("DeletePixelShader", D3DERR_INVALIDCALL, {handle});
    return D3DERR_INVALIDCALL;
}

HRESULT Device::ValidateDevice(DWORD* numPasses)
{
    const HRESULT hr = numPasses ? D3D_OK : D3DERR_INVALIDCALL;
    // Every state passes validation in a single pass.
    if (numPasses)
        *numPasses = 1;
    if (m_log)
        Record("ValidateDevice", hr, {P(numPasses)});
    return hr;
}

// ---------------------------------------------------------------- state blocks

void Device::CaptureInto(StateBlock& block)
{
    // Copies the live values of only the items marked in the block, so a block made for pixel
    // states captures no vertex states. Textures, stream and indices go through the bind helpers,
    // which bind the new object and unbind the one the block held.
    for (DWORD s = 0; s < D3DRS_MAX_COUNT; ++s)
        if (block.renderStates[s])
            block.values.renderStates[s] = m_state.renderStates[s];
    for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) {
        for (DWORD t = 0; t < D3DTSS_MAX_COUNT; ++t)
            if (block.stageStates[stage][t])
                block.values.stageStates[stage][t] = m_state.stageStates[stage][t];
        if (block.textures[stage])
            BindTexture(block.values.textures[stage], m_state.textures[stage]);
    }
    for (std::size_t slot = 0; slot < kTransformSlotCount; ++slot)
        if (block.transforms[slot])
            *block.values.Transform(TransformOfSlot(slot)) = *m_state.Transform(TransformOfSlot(slot));
    for (auto& [index, flags] : block.lights) {
        const auto current = m_state.lights.find(index);
        // A light marked in the block but absent from the live state keeps the value the block
        // already had.
        if (current == m_state.lights.end())
            continue;
        auto& slot = block.values.lights[index];
        if (flags.light)
            slot.light = current->second.light;
        if (flags.enable)
            slot.enabled = current->second.enabled;
    }
    if (block.material)
        block.values.material = m_state.material;
    if (block.stream) {
        BindStream(block.values.stream, m_state.stream);
        block.values.streamStride = m_state.streamStride;
    }
    if (block.indices) {
        BindIndices(block.values.indices, m_state.indices);
        block.values.baseVertexIndex = m_state.baseVertexIndex;
    }
    if (block.vertexShader)
        block.values.vertexShader = m_state.vertexShader;
    if (block.pixelShader)
        block.values.pixelShader = m_state.pixelShader;
    if (block.viewport)
        block.values.viewport = m_state.viewport;
    for (DWORD i = 0; i < kClipPlaneCount; ++i)
        if (block.clipPlanes[i])
            std::memcpy(block.values.clipPlanes[i], m_state.clipPlanes[i], sizeof(float) * 4);
}

void Device::ApplyFrom(const StateBlock& block)
{
    // Goes through the same Apply helpers as the setters, so render and stage states mark dirty
    // only when they change. A texture marks its stage only when it differs from the bound one.
    for (DWORD s = 0; s < D3DRS_MAX_COUNT; ++s)
        if (block.renderStates[s])
            ApplyRenderState(s, block.values.renderStates[s]);
    for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) {
        for (DWORD t = 0; t < D3DTSS_MAX_COUNT; ++t)
            if (block.stageStates[stage][t])
                ApplyStageState(stage, t, block.values.stageStates[stage][t]);
        if (block.textures[stage] && m_state.textures[stage] != block.values.textures[stage]) {
            BindTexture(m_state.textures[stage], block.values.textures[stage]);
            m_dirty.textures |= 1u << stage;
        }
    }
    for (std::size_t slot = 0; slot < kTransformSlotCount; ++slot)
        if (block.transforms[slot])
            ApplyTransform(TransformOfSlot(slot), *block.values.Transform(TransformOfSlot(slot)));
    for (const auto& [index, flags] : block.lights) {
        const auto value = block.values.lights.find(index);
        // A marked light with no stored value is skipped.
        if (value == block.values.lights.end())
            continue;
        if (flags.light)
            ApplyLight(index, value->second.light);
        if (flags.enable)
            ApplyLightEnable(index, value->second.enabled);
    }
    if (block.material) {
        m_state.material = block.values.material;
        m_dirty.material = true;
    }
    if (block.stream) {
        // BindStream and BindIndices do nothing when the object is the same, so applying an
        // unchanged stream or index buffer costs only the stride and base copies.
        BindStream(m_state.stream, block.values.stream);
        m_state.streamStride = block.values.streamStride;
    }
    if (block.indices) {
        BindIndices(m_state.indices, block.values.indices);
        m_state.baseVertexIndex = block.values.baseVertexIndex;
    }
    if (block.vertexShader)
        m_state.vertexShader = block.values.vertexShader;
    if (block.pixelShader)
        m_state.pixelShader = block.values.pixelShader;
    if (block.viewport) {
        m_state.viewport = block.values.viewport;
        m_dirty.viewport = true;
    }
    for (DWORD i = 0; i < kClipPlaneCount; ++i) {
        if (block.clipPlanes[i]) {
            std::memcpy(m_state.clipPlanes[i], block.values.clipPlanes[i], sizeof(float) * 4);
            m_dirty.clipPlanes = true;
        }
    }
}

HRESULT Device::BeginStateBlock()
{
    HRESULT hr = D3D_OK;
    // Recordings do not nest: a second BeginStateBlock fails while one is open.
    if (m_recording)
        hr = D3DERR_INVALIDCALL;
    else
        m_recording = std::make_unique<StateBlock>();
    if (m_log)
        Record("BeginStateBlock", hr, {});
    return hr;
}

HRESULT Device::EndStateBlock(DWORD* token)
{
    HRESULT hr = D3D_OK;
    if (!token || !m_recording) {
        hr = D3DERR_INVALIDCALL;
    } else {
        *token = m_nextStateBlock++;
        m_stateBlocks.emplace(*token, std::move(m_recording));
    }
    if (m_log)
        Record("EndStateBlock", hr, {token ? static_cast<std::int64_t>(*token) : 0});
    return hr;
}

HRESULT Device::ApplyStateBlock(DWORD token)
{
    HRESULT hr = D3D_OK;
    const auto it = m_stateBlocks.find(token);
    // Applying, capturing and deleting are refused while a recording is open.
    if (m_recording || it == m_stateBlocks.end())
        hr = D3DERR_INVALIDCALL;
    else
        ApplyFrom(*it->second);
    if (m_log)
        Record("ApplyStateBlock", hr, {token});
    return hr;
}

HRESULT Device::CaptureStateBlock(DWORD token)
{
    HRESULT hr = D3D_OK;
    const auto it = m_stateBlocks.find(token);
    if (m_recording || it == m_stateBlocks.end())
        hr = D3DERR_INVALIDCALL;
    else
        CaptureInto(*it->second);
    if (m_log)
        Record("CaptureStateBlock", hr, {token});
    return hr;
}

HRESULT Device::DeleteStateBlock(DWORD token)
{
    HRESULT hr = D3D_OK;
    const auto it = m_stateBlocks.find(token);
    if (m_recording || it == m_stateBlocks.end()) {
        hr = D3DERR_INVALIDCALL;
    } else {
        // The block's bindings are released before it is erased, so none of its textures or
        // buffers stays bound.
        ReleaseStateBindings(it->second->values);
        m_stateBlocks.erase(it);
    }
    if (m_log)
        Record("DeleteStateBlock", hr, {token});
    return hr;
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token)
{
    HRESULT hr = D3D_OK;
    if (!token || m_recording || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) {
        hr = D3DERR_INVALIDCALL;
    } else {
        auto block = std::make_unique<StateBlock>();
        // ALL covers every pixel and vertex render and stage state, plus transforms, textures,
        // clip planes, material, stream, indices and viewport. PIXELSTATE covers the pixel states
        // and the pixel shader. VERTEXSTATE covers the vertex states, lights and the vertex
        // shader.
        const bool all = type == D3DSBT_ALL;
        const bool pixel = type == D3DSBT_PIXELSTATE;
        const bool vertex = type == D3DSBT_VERTEXSTATE;
        for (DWORD s = 0; s < D3DRS_MAX_COUNT; ++s)
            if (all ? (IsPixelRenderState(s) || IsVertexRenderState(s))
                    : (pixel ? IsPixelRenderState(s) : IsVertexRenderState(s)))
                block->renderStates.set(s);
        for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage)
            for (DWORD t = 1; t < D3DTSS_MAX_COUNT; ++t)
                if ((all || pixel) ? (IsPixelStageState(t) || (all && IsVertexStageState(t))) : IsVertexStageState(t))
                    block->stageStates[stage].set(t);
        if (all || vertex) {
            // Only lights that exist now are covered. A light first set later is not part of the
            // block.
            for (const auto& [index, slot] : m_state.lights)
                block->lights[index] = {true, true};
            block->vertexShader = true;
        }
        if (all || pixel)
            block->pixelShader = true;
        if (all) {
            block->transforms.set();
            block->textures.set();
            block->clipPlanes.set();
            block->material = block->stream = block->indices = block->viewport = true;
        }
        // The new block is filled with the current values before its token is given out.
        CaptureInto(*block);
        *token = m_nextStateBlock++;
        m_stateBlocks.emplace(*token, std::move(block));
    }
    if (m_log)
        Record("CreateStateBlock", hr, {type, token ? static_cast<std::int64_t>(*token) : 0});
    return hr;
}

// ---------------------------------------------------------------- draws

namespace {

// The smallest and largest of `count` indices, four at a time in separate
// registers (one chain of compares per index was the cost of large draws).
template <class Index>
void IndexRange(const Index* p, UINT count, UINT& lo, UINT& hi)
{
    // lo and hi come in as starting bounds; CheckIndices passes UINT max and 0. A count of 0
    // leaves them as they were.
    UINT lo0 = lo, lo1 = lo, lo2 = lo, lo3 = lo;
    UINT hi0 = hi, hi1 = hi, hi2 = hi, hi3 = hi;
    UINT i = 0;
    for (; i + 4 <= count; i += 4) {
        const UINT a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
        lo0 = std::min(lo0, a);
        lo1 = std::min(lo1, b);
        lo2 = std::min(lo2, c);
        lo3 = std::min(lo3, d);
        hi0 = std::max(hi0, a);
        hi1 = std::max(hi1, b);
        hi2 = std::max(hi2, c);
        hi3 = std::max(hi3, d);
    }
    // The 0 to 3 leftover indices fold into the first pair of bounds.
    for (; i < count; ++i) {
        lo0 = std::min<UINT>(lo0, p[i]);
        hi0 = std::max<UINT>(hi0, p[i]);
    }
    lo = std::min(std::min(lo0, lo1), std::min(lo2, lo3));
    hi = std::max(std::max(hi0, hi1), std::max(hi2, hi3));
}

} // namespace

HRESULT Device::CheckIndices(const void* indices, UINT indexSize, UINT count, UINT base, UINT limit, UINT* minIndex,
                             UINT* maxIndex) const
{
    // Accepts only when every index lies in [base, limit). For example, indices from 2 to 9 with
    // base 0 pass at limit 10, giving 2 and 9, and fail at limit 9. A count of 0 fails. The
    // outputs are written only on success.
    UINT lo = std::numeric_limits<UINT>::max();
    UINT hi = 0;
    if (indexSize == 2)
        IndexRange(static_cast<const WORD*>(indices), count, lo, hi);
    else
        IndexRange(static_cast<const std::uint32_t*>(indices), count, lo, hi);
    if (count == 0 || lo < base || hi >= limit)
        return D3DERR_INVALIDCALL;
    *minIndex = lo;
    *maxIndex = hi;
    return D3D_OK;
}

HRESULT Device::SubmitDraw(DrawCall& draw)
{
    // The FVF must include a position, and the stride must hold a whole vertex. A lost device
    // skips the backend draw but still succeeds.
    const DWORD position = draw.fvf & D3DFVF_POSITION_MASK;
    const UINT size = D3DFvfVertexSize(draw.fvf);
    if (position == 0 || size == 0 || draw.stride < size)
        return D3DERR_INVALIDCALL;
    if (m_loss == Loss::None)
        BackendDraw(draw);
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount)
{
    HRESULT hr = D3D_OK;
    DrawCall draw{};
    const UINT vertexCount = VerticesFor(primitiveType, primitiveCount);
    auto* vb = static_cast<VertexBuffer*>(m_state.stream);
    const UINT stride = m_state.streamStride;
    // The vertex shader value is an FVF code here, and its vertex size is what each vertex needs.
    const UINT size = D3DFvfVertexSize(m_state.vertexShader);
    if (primitiveCount == 0) {
        // A zero primitive count succeeds for a known type and fails for an unknown one. Either
        // way no vertex data is logged.
        hr = VerticesFor(primitiveType, 1) == 0 ? D3DERR_INVALIDCALL : D3D_OK;
    } else if (vertexCount == 0 || !vb || stride == 0 || size == 0 ||
               (static_cast<std::uint64_t>(startVertex) + vertexCount - 1) * stride + size > vb->Length()) {
        hr = D3DERR_INVALIDCALL;
    } else {
        draw = MakeDraw(primitiveType, primitiveCount, m_state.vertexShader, vb->Data(), stride, startVertex,
                        vertexCount, nullptr, 0, 0, 0);
        draw.vertexBuffer = vb->View();
        hr = SubmitDraw(draw);
    }
    if (m_log)
        RecordDraw("DrawPrimitive", hr, {primitiveType, startVertex, primitiveCount},
                   SUCCEEDED(hr) && primitiveCount ? &draw : nullptr);
    return hr;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount)
{
    HRESULT hr = D3D_OK;
    DrawCall draw{};
    const UINT indexCount = VerticesFor(primitiveType, primitiveCount);
    auto* vb = static_cast<VertexBuffer*>(m_state.stream);
    auto* ib = static_cast<IndexBuffer*>(m_state.indices);
    const UINT stride = m_state.streamStride;
    const UINT size = D3DFvfVertexSize(m_state.vertexShader);
    if (primitiveCount == 0) {
        hr = VerticesFor(primitiveType, 1) == 0 ? D3DERR_INVALIDCALL : D3D_OK;
    } else if (indexCount == 0 || !vb || !ib || stride == 0 || size == 0 || vb->Length() < size ||
               static_cast<std::uint64_t>(startIndex) + indexCount > ib->Length() / ib->IndexSize() ||
               m_state.baseVertexIndex >= (vb->Length() - size) / stride + 1) {
        hr = D3DERR_INVALIDCALL;
    } else {
        const UINT base = m_state.baseVertexIndex;
        // With base 5 in that buffer, 26 vertices remain, so valid indices are 0..25.
        const UINT reachable = (vb->Length() - size) / stride + 1 - base; // vertices from the base on
        const void* indices = ib->Data() + static_cast<std::size_t>(startIndex) * ib->IndexSize();
        const BufferView vertexView = vb->View();
        // Every index of the buffer in reach needs no look at this draw's
        // indices; else they are checked. Vertices in memory are read by the
        // backend over the range, which must then hold every index.
        const bool needScan = ib->MaxIndexBound() >= reachable || !vertexView.resource;
        UINT lo = 0;
        UINT hi = 0;
        if (needScan && FAILED(CheckIndices(indices, ib->IndexSize(), indexCount, 0, reachable, &lo, &hi))) {
            hr = D3DERR_INVALIDCALL;
        } else {
            // The caller's minIndex and numVertices are used only when they fit in the reachable
            // vertices. Without a scan or a fitting range, the whole reachable range is passed.
            const bool callerRange =
                numVertices > 0 && static_cast<std::uint64_t>(minIndex) + numVertices <= reachable;
            UINT first = 0;
            UINT count = reachable;
            if (needScan) {
                first = lo;
                // A scan gives the exact range used: for example, indices from 4 to 9 give first 4
                // and count 6.
                count = hi - lo + 1;
            } else if (callerRange) {
                first = minIndex;
                count = numVertices;
            }
            // Vertex data starts at the base vertex, so index values and first count from it. The
            // draw's vertexOffset keeps the same shift in bytes.
            draw = MakeDraw(primitiveType, primitiveCount, m_state.vertexShader,
                            vb->Data() + static_cast<std::size_t>(base) * stride, stride, 0, count, indices,
                            ib->IndexSize(), indexCount, first);
            // rangeExact tells RecordDraw whether first and count are known to cover every index.
            // The caller's range is never taken as exact.
            draw.rangeExact = needScan || !callerRange;
            draw.vertexBuffer = vertexView;
            draw.vertexOffset = static_cast<std::size_t>(base) * stride;
            draw.indexBuffer = ib->View();
            draw.indexOffset = static_cast<std::size_t>(startIndex) * ib->IndexSize();
            hr = SubmitDraw(draw);
        }
    }
    if (m_log)
        RecordDraw("DrawIndexedPrimitive", hr, {primitiveType, minIndex, numVertices, startIndex, primitiveCount},
                   SUCCEEDED(hr) && primitiveCount ? &draw : nullptr);
    return hr;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                                UINT vertexStreamZeroStride)
{
    HRESULT hr = D3D_OK;
    DrawCall draw{};
    const UINT vertexCount = VerticesFor(primitiveType, primitiveCount);
    // Pointer, stride and primitive type are checked even for a zero count. A zero count then
    // succeeds without drawing.
    if (!vertexStreamZeroData || vertexStreamZeroStride == 0 || VerticesFor(primitiveType, 1) == 0) {
        hr = D3DERR_INVALIDCALL;
    } else if (primitiveCount > 0) {
        if (vertexCount == 0) {
            hr = D3DERR_INVALIDCALL;
        } else {
            draw = MakeDraw(primitiveType, primitiveCount, m_state.vertexShader,
                            static_cast<const BYTE*>(vertexStreamZeroData), vertexStreamZeroStride, 0, vertexCount,
                            nullptr, 0, 0, 0);
            hr = SubmitDraw(draw);
        }
    }
    // As in D3D8, stream 0 is unset afterwards.
    BindStream(m_state.stream, nullptr);
    // The stride goes back to 0 whether or not the draw succeeded.
    m_state.streamStride = 0;
    if (m_log)
        RecordDraw("DrawPrimitiveUP", hr, {primitiveType, primitiveCount, P(vertexStreamZeroData), vertexStreamZeroStride},
                   SUCCEEDED(hr) && primitiveCount ? &draw : nullptr);
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                       const void* vertexStreamZeroData, UINT vertexStreamZeroStride)
{
    HRESULT hr = D3D_OK;
    DrawCall draw{};
    const UINT indexCount = VerticesFor(primitiveType, primitiveCount);
    // Any format other than INDEX32 is read as 16-bit indices. Formats other than the two index
    // formats are refused just below.
    const UINT indexSize = indexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    if (!vertexStreamZeroData || !indexData || vertexStreamZeroStride == 0 || VerticesFor(primitiveType, 1) == 0 ||
        (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32)) {
        hr = D3DERR_INVALIDCALL;
    } else if (primitiveCount > 0) {
        UINT lo = 0;
        UINT hi = 0;
        // The accepted indices are [minVertexIndex, minVertexIndex + numVertexIndices), capped at
        // UINT max. For example, min 10 and count 20 allow 10..29.
        const std::uint64_t limit = static_cast<std::uint64_t>(minVertexIndex) + numVertexIndices;
        if (indexCount == 0 || numVertexIndices == 0 ||
            FAILED(CheckIndices(indexData, indexSize, indexCount, minVertexIndex,
                                static_cast<UINT>(std::min<std::uint64_t>(limit, std::numeric_limits<UINT>::max())),
                                &lo, &hi))) {
            // Indices outside the vertices the caller declared would read
            // past its array.
            hr = D3DERR_INVALIDCALL;
        } else {
            // The vertex pointer is the caller's array start, and first is the lowest index used.
            // rangeExact stays false, so RecordDraw works out the same range again from the
            // indices.
            draw = MakeDraw(primitiveType, primitiveCount, m_state.vertexShader,
                            static_cast<const BYTE*>(vertexStreamZeroData), vertexStreamZeroStride, 0, hi - lo + 1,
                            indexData, indexSize, indexCount, lo);
            hr = SubmitDraw(draw);
        }
    }
    BindStream(m_state.stream, nullptr);
    m_state.streamStride = 0;
    // Besides the stream, the indices and the base vertex index are also cleared, whether or not
    // the draw succeeded.
    BindIndices(m_state.indices, nullptr);
    m_state.baseVertexIndex = 0;
    if (m_log)
        RecordDraw("DrawIndexedPrimitiveUP", hr,
                   {primitiveType, minVertexIndex, numVertexIndices, primitiveCount, P(indexData), indexDataFormat,
                    P(vertexStreamZeroData), vertexStreamZeroStride},
                   SUCCEEDED(hr) && primitiveCount ? &draw : nullptr);
    return hr;
}

} // namespace d3d
