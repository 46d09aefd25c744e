// A recording Direct3D device with a call log for headless tests. Open makes
// a device with WindowedParameters() and clears the log; Close (and the
// destructor) releases it and fails the test when references are left.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/recording/RecordingDevice.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "support/WindowedParameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class RecordingTestDevice {
public:
    RecordingTestDevice() = default;
    RecordingTestDevice(const RecordingTestDevice&) = delete;
    RecordingTestDevice& operator=(const RecordingTestDevice&) = delete;
    ~RecordingTestDevice() { Close(); }

    // Opens on `withScript` (the default script when null), giving the script
    // a call log when it has none; check with ASSERT_NO_FATAL_FAILURE.
    void Open(std::shared_ptr<RecordingScript> withScript = nullptr)
    {
        script = withScript ? std::move(withScript) : std::make_shared<RecordingScript>(RecordingScript::Default());
        if (!script->log)
            script->log = std::make_shared<d3d::CallLog>();
        d3d = Direct3DCreate8Recording(script);
        ASSERT_NE(d3d, nullptr);
        present = WindowedParameters();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &device),
                  D3D_OK);
        log().Clear();
    }
    // Opens on the default script with these adapter caps.
    void Open(const D3DCAPS8& caps)
    {
        auto withCaps = std::make_shared<RecordingScript>(RecordingScript::Default());
        withCaps->adapters[0].caps = caps;
        Open(std::move(withCaps));
    }

    void Close()
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u) << "device references left";
            device = nullptr;
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u) << "Direct3D references left";
            d3d = nullptr;
        }
    }

    RecordingDevice* recording() const { return dynamic_cast<RecordingDevice*>(device); }
    d3d::CallLog& log() const { return *script->log; }

    // The logged calls as "Name(args)" lines, for comparing whole sequences.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const auto& c : script->log->calls)
            out.push_back(c.name + "(" + c.text + ")");
        return out;
    }

    // Current states (0xDEADBEEF, and a failure, when the device refuses).
    DWORD RenderState(D3DRENDERSTATETYPE s) const
    {
        DWORD v = 0xDEADBEEF;
        EXPECT_EQ(device->GetRenderState(s, &v), D3D_OK) << "render state " << s;
        return v;
    }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t) const
    {
        DWORD v = 0xDEADBEEF;
        EXPECT_EQ(device->GetTextureStageState(stage, t, &v), D3D_OK) << "stage " << stage << " state " << t;
        return v;
    }

    std::shared_ptr<RecordingScript> script;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS present{}; // as CreateDevice filled them in
};
