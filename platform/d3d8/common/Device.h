// The part of IDirect3DDevice8 both backends share: argument checks, the
// current state and its D3D8 defaults, resources in memory, state blocks,
// scenes, the cursor record, device loss and the Reset protocol, reference
// counts and the optional call log. A backend draws, clears and presents
// through the hooks at the end, reading the state and its dirty marks.
//
// Device loss: LoseDevice() makes TestCooperativeLevel answer DEVICELOST,
// RegainDevice() then DEVICENOTRESET; Reset succeeds only from the latter
// state (or when not lost) and only when no D3DPOOL_DEFAULT resource has a
// reference left; it sets every state back to its default.
#pragma once

#include "platform/d3d8/common/CallLog.h"
#include "platform/d3d8/common/DeviceState.h"
#include "platform/d3d8/common/PixelLevel.h"
#include "platform/d3d8/common/StateBlock.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_set>

namespace d3d {

class Resource;
class Surface;
struct WrittenRange;

// A vertex or index buffer as backends see it: `resource` is null for
// system-memory buffers and for the caller's memory of the UP draws.
struct BufferView {
    Resource* resource = nullptr;
    const BYTE* data = nullptr;
    UINT length = 0;
    DWORD usage = 0;
};

// One draw after the checks: vertices in memory and, when indexed, indices.
struct DrawCall {
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    DWORD fvf;
    const BYTE* vertices;  // vertex 0 of the draw's index space
    UINT stride;
    UINT firstVertex;      // non-indexed: the first vertex drawn
    UINT vertexCount;      // non-indexed: vertices drawn; indexed: the range used
    const void* indices;   // null when not indexed
    UINT indexSize;        // 2 or 4
    UINT indexCount;
    UINT minIndex;         // indexed: the lowest index of the range
    // Indexed: true when every index is known to lie in [minIndex, minIndex +
    // vertexCount); else they are only known to lie in the vertex buffer
    // (the range is then the caller's). Always true for vertices in memory.
    bool rangeExact = true;
    BufferView vertexBuffer; // where `vertices` lives
    std::size_t vertexOffset = 0; // byte offset of `vertices` in it
    BufferView indexBuffer;       // where `indices` live
    std::size_t indexOffset = 0;  // byte offset of `indices` in it
};

// Which parts of the state changed since the backend last looked.
struct DirtyState {
    bool renderStateFlag[D3DRS_MAX_COUNT] = {};
    DWORD renderStateList[D3DRS_MAX_COUNT] = {};
    DWORD renderStateCount = 0;
    DWORD stageStates = 0;       // bit per stage
    DWORD textures = 0;          // bit per stage
    DWORD textureTransforms = 0; // bit per stage
    bool world = true;
    bool view = true;
    bool projection = true;
    bool lights = true;
    bool material = true;
    bool viewport = true;
    bool clipPlanes = true;

    void MarkRenderState(DWORD state)
    {
        if (!renderStateFlag[state]) {
            renderStateFlag[state] = true;
            renderStateList[renderStateCount++] = state;
        }
    }
    void MarkAll();
};

// The device's cursor as last set.
struct CursorState {
    PixelLevel image; // A8R8G8B8, empty until SetCursorProperties
    UINT hotSpotX = 0;
    UINT hotSpotY = 0;
    int x = 0;
    int y = 0;
    bool visible = false;
    std::uint64_t version = 0; // bumped with every new image
};

class Device : public IDirect3DDevice8 {
public:
    enum class Loss { None, Lost, NotReset };

    // ---- IUnknown ----
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IDirect3DDevice8 ----
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override;
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(D3DGAMMARAMP* ramp) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** indexBuffer) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               BOOL lockable, IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                      IDirect3DSurface8* destinationSurface, const POINT* destPoints) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override;
    HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* token) override;
    HRESULT ApplyStateBlock(DWORD token) override;
    HRESULT CaptureStateBlock(DWORD token) override;
    HRESULT DeleteStateBlock(DWORD token) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* numPasses) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                            UINT vertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                   UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                   const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                               DWORD usage) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT DeleteVertexShader(DWORD handle) override;
    HRESULT SetVertexShaderConstant(DWORD registerIndex, const void* constantData, DWORD constantCount) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
    HRESULT SetPixelShader(DWORD handle) override;
    HRESULT GetPixelShader(DWORD* handle) override;
    HRESULT DeletePixelShader(DWORD handle) override;

    // ---- For D3DX, backends and tests ----
    // CreateTexture, checked and recorded alike, whose levels take over the
    // buffers in `contents` instead of zeroed memory (see Texture::Create);
    // empty `contents` is plain CreateTexture.
    HRESULT CreateTextureFrom(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              std::span<std::vector<BYTE>* const> contents, IDirect3DTexture8** texture);
    ULONG RefCount() const { return m_refs; }
    const DeviceState& State() const { return m_state; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_present; }
    const CursorState& Cursor() const { return m_cursor; }
    bool InScene() const { return m_inScene; }
    Loss LossState() const { return m_loss; }
    // Device loss as the system would cause it (minimised full-screen window,
    // switch away) and the end of it.
    void LoseDevice();
    void RegainDevice();
    // Every call from now on is appended to `log` (null stops recording).
    void SetCallLog(std::shared_ptr<CallLog> log) { m_log = std::move(log); }
    CallLog* Log() const { return m_log.get(); }
    std::size_t LiveResourceCount() const { return m_resources.size(); }
    std::size_t StateBlockCount() const { return m_stateBlocks.size(); }

    // Called by Resource.
    void RegisterResource(Resource* resource) { m_resources.insert(resource); }
    void UnregisterResource(Resource* resource) { m_resources.erase(resource); }
    // Called by buffers when a write lock ends.
    void BufferWritten(const BufferView& buffer, const WrittenRange& written);
    // Called by the back buffer around its locks: fills its memory with the
    // picture, and puts back what a write lock changed.
    void BackBufferLocked(PixelLevel& pixels);
    void BackBufferUnlocked(const PixelLevel& pixels);

protected:
    // `d3d` gets a reference; `caps` are the device's caps.
    Device(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior, const D3DCAPS8& caps,
           const D3DDISPLAYMODE& displayMode);
    ~Device() override;

    // Second step of creation, after the backend is ready: sets the present
    // parameters (already checked) and creates the back buffer and the
    // automatic depth buffer records.
    HRESULT Initialize(const D3DPRESENT_PARAMETERS& parameters);
    // The backend's destructor calls this first: drops every binding, so
    // resources that only bindings kept alive go while the backend still is.
    void ReleaseBindings();

    // ---- Backend hooks ----
    // Checks present parameters for CreateDevice and Reset and fills in the
    // back-buffer size when 0.
    virtual HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS& parameters);
    virtual HRESULT BackendReset(const D3DPRESENT_PARAMETERS& parameters);
    virtual void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                              DWORD stencil);
    virtual void BackendDraw(const DrawCall& draw);
    virtual HRESULT BackendPresent();
    virtual void BackendCursorChanged();
    // Fills `pixels` (the back buffer's size and format) with the picture.
    virtual void BackendReadBackBuffer(PixelLevel& pixels);
    // Draws `pixels` (the back buffer's size and format) over the picture.
    virtual void BackendWriteBackBuffer(const PixelLevel& pixels);
    // A vertex or index buffer outside system memory has new contents.
    virtual void BackendBufferWritten(const BufferView& buffer, const WrittenRange& written);
    // A state or value the backend does not carry out: reported once on
    // standard error per key.
    void ReportUnsupported(std::string_view what, DWORD value);

    DeviceState m_state;
    DirtyState m_dirty;
    D3DCAPS8 m_caps;

private:
    void Record(const char* name, HRESULT result, std::initializer_list<std::int64_t> args, const char* text = nullptr);
    void RecordDraw(const char* name, HRESULT result, std::initializer_list<std::int64_t> args, const DrawCall* draw);
    HRESULT SubmitDraw(DrawCall& draw);
    HRESULT CheckIndices(const void* indices, UINT indexSize, UINT count, UINT base, UINT limit, UINT* minIndex,
                         UINT* maxIndex) const;

    // Bindings keep resources alive while set.
    void BindTexture(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture);
    void BindStream(IDirect3DVertexBuffer8*& slot, IDirect3DVertexBuffer8* buffer);
    void BindIndices(IDirect3DIndexBuffer8*& slot, IDirect3DIndexBuffer8* buffer);
    void ReleaseStateBindings(DeviceState& state);
    // State setters without logging or recording checks, for Apply and Reset.
    void ApplyRenderState(DWORD state, DWORD value);
    void ApplyStageState(DWORD stage, DWORD type, DWORD value);
    void ApplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix);
    // Into the block being recorded, or applied.
    void StoreTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix);
    void ApplyLight(DWORD index, const D3DLIGHT8& light);
    void ApplyLightEnable(DWORD index, bool enable);
    void CaptureInto(StateBlock& block);
    void ApplyFrom(const StateBlock& block);
    void ResetState();

    IDirect3D8* m_d3d;
    D3DDEVICE_CREATION_PARAMETERS m_creation;
    D3DDISPLAYMODE m_displayMode;
    D3DPRESENT_PARAMETERS m_present{};
    ULONG m_refs = 1;
    bool m_inScene = false;
    Loss m_loss = Loss::None;
    CursorState m_cursor;
    D3DGAMMARAMP m_gamma{};
    Surface* m_backBuffer = nullptr;   // bound while the device lives
    Surface* m_depthStencil = nullptr; // bound while the device lives; null without one
    std::unordered_set<Resource*> m_resources;
    std::map<DWORD, std::unique_ptr<StateBlock>> m_stateBlocks;
    std::unique_ptr<StateBlock> m_recording;
    DWORD m_nextStateBlock = 1;
    std::shared_ptr<CallLog> m_log;
    std::unordered_set<std::uint64_t> m_reported;
};

} // namespace d3d
