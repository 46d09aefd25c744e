/*
 * Stands in for a drawing device: the shared Device does the work, and the backend hooks only
 * count presents or report results. Reset results and cooperative-level answers come from the
 * shared script's queues, each answer popped once in order. When a queue is empty,
 * TestCooperativeLevel falls back to the base device and a reset succeeds. Create builds the
 * device, fills in a windowed back-buffer size from the script when the caller asks for zero, and
 * then initialises it.
 */
#include "platform/d3d8/recording/RecordingDevice.h"

RecordingDevice::RecordingDevice(IDirect3D8* d3d, std::shared_ptr<RecordingScript> script, UINT adapter,
                                 HWND focusWindow, DWORD behavior, const D3DCAPS8& caps,
                                 const D3DDISPLAYMODE& desktop)
    : Device(d3d, adapter, D3DDEVTYPE_HAL, focusWindow, behavior, caps, desktop)
    , m_script(std::move(script))
{
    // Hands the script's log, which may be null, to the base device.
    SetCallLog(m_script->log);
}

RecordingDevice::~RecordingDevice() { ReleaseBindings(); }

RecordingDevice* RecordingDevice::Create(IDirect3D8* d3d, std::shared_ptr<RecordingScript> script, UINT adapter,
                                         HWND focusWindow, DWORD behavior, const D3DCAPS8& caps,
                                         const D3DDISPLAYMODE& desktop, D3DPRESENT_PARAMETERS& parameters,
                                         HRESULT* result)
{
    auto* device = new RecordingDevice(d3d, std::move(script), adapter, focusWindow, behavior, caps, desktop);
    HRESULT hr = device->CheckPresentParameters(parameters);
    if (SUCCEEDED(hr))
        hr = device->Initialize(parameters);
    *result = hr;
    if (FAILED(hr)) {
        // The destructor is private, so a refused device is dropped through its reference count.
        device->Release();
        return nullptr;
    }
    return device;
}

HRESULT RecordingDevice::TestCooperativeLevel()
{
    if (!m_script->cooperativeLevelAnswers.empty()) {
        const HRESULT hr = m_script->cooperativeLevelAnswers.front();
        m_script->cooperativeLevelAnswers.pop_front();
        if (Log())
            Log()->calls.push_back(d3d::RecordedCall{"TestCooperativeLevel", {}, "", hr, nullptr, {}, 0, {}});
        return hr;
    }
    return Device::TestCooperativeLevel();
}

HRESULT RecordingDevice::CheckPresentParameters(D3DPRESENT_PARAMETERS& pp)
{
    // Both sizes are replaced even if only one is zero. For example, a windowed request for 0 x
    // 480 becomes 640 x 480 with the default script.
    if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) {
        pp.BackBufferWidth = m_script->windowWidth;
        pp.BackBufferHeight = m_script->windowHeight;
    }
    return Device::CheckPresentParameters(pp);
}

HRESULT RecordingDevice::BackendReset(const D3DPRESENT_PARAMETERS&)
{
    // An empty queue makes the reset succeed.
    if (!m_script->resetResults.empty()) {
        const HRESULT hr = m_script->resetResults.front();
        m_script->resetResults.pop_front();
        return hr;
    }
    return D3D_OK;
}

HRESULT RecordingDevice::BackendPresent()
{
    ++m_presents;
    return D3D_OK;
}
