// A device that draws nothing: the shared device with scripted answers for
// TestCooperativeLevel and Reset. Tests reach it through
// dynamic_cast<RecordingDevice*>(device) to read its state, log and cursor,
// or to lose the device.
#pragma once

#include "platform/d3d8/common/Device.h"
#include "platform/d3d8/recording/RecordingScript.h"

#include <memory>

class RecordingDevice final : public d3d::Device {
public:
    // Null with *result set when the present parameters are refused.
    static RecordingDevice* Create(IDirect3D8* d3d, std::shared_ptr<RecordingScript> script, UINT adapter,
                                   HWND focusWindow, DWORD behavior, const D3DCAPS8& caps,
                                   const D3DDISPLAYMODE& desktop, D3DPRESENT_PARAMETERS& parameters,
                                   HRESULT* result);

    HRESULT TestCooperativeLevel() override;

    // Counts of the frames presented and scenes begun.
    UINT PresentCount() const { return m_presents; }

protected:
    HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS& parameters) override;
    HRESULT BackendReset(const D3DPRESENT_PARAMETERS& parameters) override;
    HRESULT BackendPresent() override;

private:
    RecordingDevice(IDirect3D8* d3d, std::shared_ptr<RecordingScript> script, UINT adapter, HWND focusWindow,
                    DWORD behavior, const D3DCAPS8& caps, const D3DDISPLAYMODE& desktop);
    ~RecordingDevice() override;

    std::shared_ptr<RecordingScript> m_script;
    UINT m_presents = 0;
};
