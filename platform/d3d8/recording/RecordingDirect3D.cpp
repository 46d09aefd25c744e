/*
 * Answers every IDirect3D8 query from a shared RecordingScript. Adapter counts, identifiers,
 * modes, desktop modes and caps come from the script's adapters, and the format checks test
 * membership in its format lists. Each method works out its result and passes it through Log,
 * which appends a record to the script's log when one is set and returns the result unchanged.
 * CreateDevice checks its arguments, takes the next queued result if there is one, and on success
 * hands the same script to a RecordingDevice. The object and its devices therefore share one set
 * of queues and one log. Only D3DDEVTYPE_HAL is ever accepted.
 */
#include "platform/d3d8/recording/RecordingDirect3D.h"

#include "platform/d3d8/common/Caps.h"
#include "platform/d3d8/recording/RecordingDevice.h"

#include <algorithm>
#include <cstdio>

RecordingScript RecordingScript::Default()
{
    RecordingScript script;
    RecordingAdapter adapter;
    // The format loop is the outer one, so the six modes run 640 x 480, 800 x 600 and 1024 x 768
    // in X8R8G8B8, then the same three sizes in R5G6B5, all at 60 Hz.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
            adapter.modes.push_back({w, h, 60, format});
    adapter.caps = d3d::DefaultHalCaps(0);
    script.adapters.push_back(adapter);
    return script;
}

namespace {

constexpr auto P = d3d::PointerArg;

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

class RecordingDirect3D final : public RefCounted<IDirect3D8> {
public:
    explicit RecordingDirect3D(std::shared_ptr<RecordingScript> script)
        : m_script(std::move(script))
    {
    }

    HRESULT RegisterSoftwareDevice(void* initializeFunction) override
    {
        // Software devices are never available; the call is only recorded.
        return Log("RegisterSoftwareDevice", D3DERR_NOTAVAILABLE, {P(initializeFunction)});
    }

    UINT GetAdapterCount() override
    {
        const UINT n = static_cast<UINT>(m_script->adapters.size());
        // The count is also recorded as the call's result.
        Log("GetAdapterCount", static_cast<HRESULT>(n), {});
        return n;
    }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        HRESULT hr = D3D_OK;
        if (!identifier || adapter >= m_script->adapters.size()) {
            hr = D3DERR_INVALIDCALL;
        } else {
            const RecordingAdapter& a = m_script->adapters[adapter];
            *identifier = D3DADAPTER_IDENTIFIER8{};
            // snprintf cuts names that are too long for the fixed fields and still ends them with
            // a terminator.
            std::snprintf(identifier->Driver, sizeof identifier->Driver, "%s", a.driver.c_str());
            std::snprintf(identifier->Description, sizeof identifier->Description, "%s", a.description.c_str());
        }
        return Log("GetAdapterIdentifier", hr, {adapter, flags, P(identifier)});
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        // An adapter out of range reports zero modes rather than an error.
        const UINT n = adapter < m_script->adapters.size()
                           ? static_cast<UINT>(m_script->adapters[adapter].modes.size())
                           : 0;
        Log("GetAdapterModeCount", static_cast<HRESULT>(n), {adapter});
        return n;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override
    {
        HRESULT hr = D3D_OK;
        // The adapter index is tested before it is used to reach the mode list; short-circuit
        // evaluation keeps the indexing in range.
        if (!displayMode || adapter >= m_script->adapters.size() ||
            mode >= m_script->adapters[adapter].modes.size())
            hr = D3DERR_INVALIDCALL;
        else
            *displayMode = m_script->adapters[adapter].modes[mode];
        return Log("EnumAdapterModes", hr, {adapter, mode, P(displayMode)});
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override
    {
        HRESULT hr = D3D_OK;
        if (!displayMode || adapter >= m_script->adapters.size())
            hr = D3DERR_INVALIDCALL;
        else
            *displayMode = m_script->adapters[adapter].desktop;
        return Log("GetAdapterDisplayMode", hr, {adapter, P(displayMode)});
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        HRESULT hr = D3D_OK;
        // The back buffer must equal the display format or be its alpha variant. For example,
        // X8R8G8B8 with A8R8G8B8 passes, but R5G6B5 with X8R8G8B8 gives D3DERR_NOTAVAILABLE. The
        // windowed flag is only logged.
        if (adapter >= m_script->adapters.size())
            hr = D3DERR_INVALIDCALL;
        else if (checkType != D3DDEVTYPE_HAL || !Contains(m_script->displayFormats, displayFormat))
            hr = D3DERR_NOTAVAILABLE;
        else if (backBufferFormat != displayFormat &&
                 !(displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8) &&
                 !(displayFormat == D3DFMT_X1R5G5B5 && backBufferFormat == D3DFMT_A1R5G5B5))
            hr = D3DERR_NOTAVAILABLE;
        return Log("CheckDeviceType", hr, {adapter, checkType, displayFormat, backBufferFormat, windowed});
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        HRESULT hr = D3D_OK;
        // The usage bits choose the list. A depth-stencil bit is tested first, so a call carrying
        // both bits is judged only against depthFormats. Render targets accept the display formats
        // plus A8R8G8B8. Any other usage falls to textureFormats. adapterFormat and resourceType
        // are only logged.
        if (adapter >= m_script->adapters.size())
            hr = D3DERR_INVALIDCALL;
        else if (deviceType != D3DDEVTYPE_HAL)
            hr = D3DERR_NOTAVAILABLE;
        else if (usage & D3DUSAGE_DEPTHSTENCIL)
            hr = Contains(m_script->depthFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        else if (usage & D3DUSAGE_RENDERTARGET)
            hr = Contains(m_script->displayFormats, checkFormat) || checkFormat == D3DFMT_A8R8G8B8
                     ? D3D_OK
                     : D3DERR_NOTAVAILABLE;
        else
            hr = Contains(m_script->textureFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return Log("CheckDeviceFormat", hr, {adapter, deviceType, adapterFormat, usage, resourceType, checkFormat});
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType) override
    {
        HRESULT hr = D3D_OK;
        // Only D3DMULTISAMPLE_NONE succeeds, whatever the format or window mode.
        if (adapter >= m_script->adapters.size())
            hr = D3DERR_INVALIDCALL;
        else if (deviceType != D3DDEVTYPE_HAL || multiSampleType != D3DMULTISAMPLE_NONE)
            hr = D3DERR_NOTAVAILABLE;
        return Log("CheckDeviceMultiSampleType", hr, {adapter, deviceType, surfaceFormat, windowed, multiSampleType});
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override
    {
        HRESULT hr = D3D_OK;
        // Any listed depth format matches any render-target and adapter format.
        if (adapter >= m_script->adapters.size())
            hr = D3DERR_INVALIDCALL;
        else if (deviceType != D3DDEVTYPE_HAL || !Contains(m_script->depthFormats, depthStencilFormat))
            hr = D3DERR_NOTAVAILABLE;
        return Log("CheckDepthStencilMatch", hr,
                   {adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat});
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override
    {
        HRESULT hr = D3D_OK;
        if (!caps || adapter >= m_script->adapters.size())
            hr = D3DERR_INVALIDCALL;
        else if (deviceType != D3DDEVTYPE_HAL)
            hr = D3DERR_NOTAVAILABLE;
        else
            *caps = m_script->adapters[adapter].caps;
        return Log("GetDeviceCaps", hr, {adapter, deviceType, P(caps)});
    }

    HMONITOR GetAdapterMonitor(UINT adapter) override
    {
        // No monitor handle is ever given; the call is logged as D3D_OK.
        Log("GetAdapterMonitor", D3D_OK, {adapter});
        return nullptr;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** returnedDevice) override
    {
        HRESULT hr = D3D_OK;
        // vp keeps only the three vertex-processing bits, so zero bits or two bits fail all three
        // equality tests. Exactly one must be set, and a pure device also needs hardware
        // processing.
        const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
        // The out pointer is cleared first, so every failure leaves it null.
        if (returnedDevice)
            *returnedDevice = nullptr;
        if (!returnedDevice || !parameters || adapter >= m_script->adapters.size() ||
            (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
             vp != D3DCREATE_MIXED_VERTEXPROCESSING) ||
            ((behaviorFlags & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING)) {
            hr = D3DERR_INVALIDCALL;
        } else if (deviceType != D3DDEVTYPE_HAL) {
            hr = D3DERR_NOTAVAILABLE;
        } else if (!m_script->createDeviceResults.empty()) {
            hr = m_script->createDeviceResults.front();
            m_script->createDeviceResults.pop_front();
        }
        if (SUCCEEDED(hr)) {
            // Create can still refuse the present parameters. It then writes its failure into hr
            // and returns null, and that is what the log records.
            const RecordingAdapter& a = m_script->adapters[adapter];
            *returnedDevice = RecordingDevice::Create(this, m_script, adapter, focusWindow, behaviorFlags, a.caps,
                                                      a.desktop, *parameters, &hr);
        }
        // Logging comes after creation, so the record holds the new device pointer, or null.
        return Log("CreateDevice", hr,
                   {adapter, deviceType, P(focusWindow), behaviorFlags, P(parameters),
                    P(returnedDevice ? *returnedDevice : nullptr)});
    }

private:
    HRESULT Log(const char* name, HRESULT result, std::initializer_list<std::int64_t> args)
    {
        // With no log nothing is recorded, but the result is still returned. The text joins the
        // arguments in decimal with ", ", so {0, 1} gives "0, 1".
        if (m_script->log) {
            d3d::RecordedCall call;
            call.name = name;
            call.args = args;
            call.result = result;
            for (std::int64_t a : args) {
                if (!call.text.empty())
                    call.text += ", ";
                call.text += std::to_string(a);
            }
            m_script->log->calls.push_back(std::move(call));
        }
        return result;
    }

    std::shared_ptr<RecordingScript> m_script;
};

} // namespace

IDirect3D8* Direct3DCreate8Recording(const RecordingScript& script)
{
    // Works on a copy, so later changes to the caller's script are not seen.
    return new RecordingDirect3D(std::make_shared<RecordingScript>(script));
}

IDirect3D8* Direct3DCreate8Recording(std::shared_ptr<RecordingScript> script)
{
    // Shares the caller's script, so its queues and log are the ones the object and its devices
    // use.
    return new RecordingDirect3D(std::move(script));
}
