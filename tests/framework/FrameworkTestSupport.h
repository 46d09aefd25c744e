// A recording application and a fixture around it: a scripted recording
// Direct3D object, a manual clock, captured message boxes, a temporary
// common documents folder (and registry) and a dialog driver.
#pragma once

#include "support/KeepGlLoaded.h"
#include "support/SavedEnvironmentVariable.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/XdgDataHome.h"
#include "framework/AppTimer.h"
#include "framework/D3DApplication.h"
#include "platform/d3d8/common/Caps.h"
#include "platform/d3d8/recording/RecordingDevice.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/win32/cursor.h"
#include "platform/win32/dialog.h"
#include "platform/win32/messagebox.h"
#include "platform/win32/timer.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fwtest {

// Every callback appends its name; failures are set per callback name.
class TestApp : public CD3DApplication {
public:
    // The title is set after the base constructor, so every TestApp gets it whatever the base
    // sets.
    explicit TestApp(BOOL windowedArg = FALSE)
        : CD3DApplication(windowedArg)
    {
        windowTitle = "Torvik";
    }

    // Records every call before deciding; with no hook, only devices with alpha texture caps are
    // accepted, whatever the behaviour or format.
    HRESULT ConfirmDevice(const D3DCAPS8* c, DWORD behavior, D3DFORMAT format) override
    {
        confirms.push_back({behavior, format});
        if (confirmHook)
            return confirmHook(c, behavior, format);
        return (c->TextureCaps & D3DPTEXTURECAPS_ALPHA) ? S_OK : E_FAIL;
    }
    HRESULT OneTimeSceneInit() override { return Call("OneTimeSceneInit"); }
    HRESULT InitDeviceObjects() override { return Call("InitDeviceObjects"); }
    HRESULT RestoreDeviceObjects() override { return Call("RestoreDeviceObjects"); }
    // The time and elapsed time are recorded before the hook runs, so a hook's changes show only
    // from the next frame.
    HRESULT FrameMove() override
    {
        frameTimes.push_back({time, elapsedTime});
        if (frameMoveHook)
            frameMoveHook(*this);
        return Call("FrameMove");
    }
    HRESULT Render() override { return Call("Render"); }
    HRESULT InvalidateDeviceObjects() override { return Call("InvalidateDeviceObjects"); }
    HRESULT DeleteDeviceObjects() override { return Call("DeleteDeviceObjects"); }
    HRESULT FinalCleanup() override { return Call("FinalCleanup"); }
    // Records its name like the others but returns void, so it cannot be made to fail through
    // failures.
    void UpdateScreenMetrics() override { calls.push_back("UpdateScreenMetrics"); }

    // Returns the HRESULT mapped to the name, else S_OK; the entry stays in the map, so each later
    // call by that name fails too.
    HRESULT Call(const std::string& name)
    {
        calls.push_back(name);
        const auto it = failures.find(name);
        return it == failures.end() ? S_OK : it->second;
    }
    // The calls since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    // dynamic_cast yields null when the device is not a RecordingDevice.
    RecordingDevice* Recording() const { return dynamic_cast<RecordingDevice*>(static_cast<d3d::Device*>(device)); }

    struct Confirm {
        DWORD behavior;
        D3DFORMAT format;
    };
    // In call order, across every adapter, behaviour and format tried.
    std::vector<Confirm> confirms;
    std::function<HRESULT(const D3DCAPS8*, DWORD, D3DFORMAT)> confirmHook;
    std::function<void(TestApp&)> frameMoveHook;
    std::vector<std::string> calls;
    std::map<std::string, HRESULT> failures;
    std::vector<std::pair<FLOAT, FLOAT>> frameTimes;
};

struct Box {
    std::string text;
    std::string caption;
    UINT type;
};

inline D3DCAPS8 HalCaps() { return d3d::DefaultHalCaps(0); }

// Every adapter built here reports a 1024x768 desktop at 60 Hz in the given format and the default
// HAL caps.
inline RecordingAdapter Adapter(std::vector<D3DDISPLAYMODE> modes, D3DFORMAT desktop = D3DFMT_X8R8G8B8,
                                const char* description = "Recording adapter")
{
    RecordingAdapter a;
    a.description = description;
    a.desktop = {1024, 768, 60, desktop};
    a.modes = std::move(modes);
    a.caps = HalCaps();
    return a;
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepGlLoaded();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The scratch folder is named after suite and test, so tests do not share config files;
        // the data-home override points at it.
        m_scratch.emplace(std::string("framework-") + info->test_suite_name() + "-" + info->name());
        m_root = m_scratch->Path();
        m_xdg.emplace(m_root.string());

        script = std::make_shared<RecordingScript>(RecordingScript::Default());
        script->log = std::make_shared<d3d::CallLog>();
        // Counts every creation and returns null for any version other than D3D_SDK_VERSION.
        SetDirect3DFactory([this](UINT version) -> IDirect3D8* {
            ++direct3DCreated;
            return version == D3D_SDK_VERSION ? Direct3DCreate8Recording(script) : nullptr;
        });
        // Each box is recorded and answered with IDOK, so nothing waits on input.
        SetMessageBoxHook([this](HWND, const char* text, const char* caption, UINT type) {
            boxes.push_back({text, caption, type});
            return IDOK;
        });
        // With a frequency of one million, counter ticks are microseconds; counter and
        // milliseconds both start at one second and move together.
        clock.frequency = 1000000;
        clock.counter = 1000000;
        clock.milliseconds = 1000;
        SetManualClock(&clock);
        AppTimerForget();
        ClearMessageQueue();
    }

    void TearDown() override
    {
        // The app is released first, so anything its destruction does still runs against the
        // test's factory, hooks and clock.
        app.reset();
        SetDirect3DFactory(nullptr);
        SetMessageBoxHook(nullptr);
        SetDialogDriver(nullptr);
        SetManualClock(nullptr);
        AppTimerForget();
        ClearMessageQueue();
        // Reset in reverse order of creation, the data-home override before the folder it points
        // at.
        m_xdg.reset();
        m_scratch.reset();
    }

    void Wait(double seconds)
    {
        // Both counters are rounded to the nearest unit: Wait(0.5) adds 500000 counts and 500 ms.
        clock.counter += static_cast<LONGLONG>(seconds * 1e6 + 0.5);
        clock.milliseconds += static_cast<DWORD>(seconds * 1e3 + 0.5);
    }

    TestApp& MakeApp(BOOL windowedArg = FALSE)
    {
        app = std::make_unique<TestApp>(windowedArg);
        return *app;
    }

    // Gives the application its Direct3D object and adapter list without a
    // window.
    HRESULT Enumerate()
    {
        // A new recording object is made from the current script on each call, so script edits
        // made before it take effect.
        app->d3d = Direct3DCreate8Recording(script);
        return app->BuildDeviceList();
    }

    std::filesystem::path ConfigPath() const { return m_root / "Torvik" / "configmode.cfg"; }
    void WriteConfig(const std::string& text) const
    {
        std::filesystem::create_directories(m_root / "Torvik");
        // The temporary stream is flushed and closed at the end of the statement, before any
        // reader opens the file.
        std::ofstream(ConfigPath()) << text;
    }
    std::string ReadConfig() const
    {
        // Yields an empty string when the file cannot be read.
        std::ifstream file(ConfigPath());
        std::stringstream s;
        s << file.rdbuf();
        return s.str();
    }

    std::shared_ptr<RecordingScript> script;
    std::unique_ptr<TestApp> app;
    std::vector<Box> boxes;
    ManualClock clock;
    int direct3DCreated = 0;
    std::filesystem::path m_root;

private:
    std::optional<testsupport::ScratchFolder> m_scratch;
    std::optional<testsupport::XdgDataHome> m_xdg;
};

} // namespace fwtest
