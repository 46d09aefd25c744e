// A recording device installed as g_pd3dDevice for the duration of a test,
// with its call log.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/recording/RecordingDevice.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Each test gets a recording Direct3D object and a windowed HAL device installed as g_pd3dDevice.
// TearDown expects the device's last reference to drop to zero.
class RecordingDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = std::make_shared<RecordingScript>(RecordingScript::Default());
        // A new call log for each test, shared through the script, so log() reads what this device
        // records.
        script->log = std::make_shared<d3d::CallLog>();
        d3d = Direct3DCreate8Recording(script);
        ASSERT_NE(d3d, nullptr);
        present = WindowedParameters();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &present,
                                    &device),
                  D3D_OK);
        g_pd3dDevice = device;
        // Drops the calls made while creating the device, so a test sees only its own calls.
        log().Clear();
    }
    void TearDown() override
    {
        // Cleared before the release so the global no longer points at the device.
        g_pd3dDevice = nullptr;
        if (device) {
            // A count of 0 after Release means nothing else still holds the device.
            EXPECT_EQ(device->Release(), 0u) << "a device object was leaked";
        }
        if (d3d)
            d3d->Release();
    }

    static D3DPRESENT_PARAMETERS WindowedParameters()
    {
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        return pp;
    }

    d3d::CallLog& log() { return *script->log; }

    // The logged calls as "Name(args)" lines, for comparing whole sequences.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const auto& c : script->log->calls)
            out.push_back(c.name + "(" + c.text + ")");
        return out;
    }

    DWORD RenderState(D3DRENDERSTATETYPE s)
    {
        // The device's current state is read back directly rather than from the log; v keeps its
        // starting value if the call writes nothing.
        DWORD v = 0xDEADBEEF;
        device->GetRenderState(s, &v);
        return v;
    }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t)
    {
        DWORD v = 0xDEADBEEF;
        device->GetTextureStageState(stage, t, &v);
        return v;
    }

    std::shared_ptr<RecordingScript> script;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS present{};
};
