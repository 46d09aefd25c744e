/*
 * Tests the framework application's device lifecycle through TestApp: creation from a saved mode,
 * full screen, creation failures and their message boxes, frame timing and statistics, lost-device
 * reset, toggling full screen, forcing a window and the Run loop's exit paths. Each test drives
 * the app against the recording script and the manual clock, which Wait advances. Callback order
 * is checked with app->Take(), which returns the callbacks recorded since its last call, so a bare
 * Take() discards earlier ones. Shown message boxes collect in `boxes`.
 */
#include "FrameworkTestSupport.h"

namespace device_test {

namespace {

using namespace fwtest;
using Calls = std::vector<std::string>;

class DeviceTest : public FrameworkTest {
protected:
    // Create with a saved mode (no dialog): windowed 640 x 480 X8R8G8B8, or
    // full screen.
    HRESULT CreateApp(bool windowedMode = true)
    {
        // The saved config is written after MakeApp and before Create, so Create finds a mode and
        // shows no dialog.
        MakeApp();
        WriteConfig(windowedMode ? "0\n640\n480\n1\n22\n\n" : "0\n640\n480\n0\n23\n\n");
        const HRESULT hr = app->Create(nullptr, "Torvik");
        return hr;
    }
    // Returns 0 when the app has no recording device.
    UINT Presents() const { return app->Recording() ? app->Recording()->PresentCount() : 0; }
};

TEST_F(DeviceTest, CreateRunsItsStepsAndTheCreationPair)
{
    ASSERT_EQ(CreateApp(), S_OK);
    // Creation runs one-time init followed by the Init/Restore pair, in that order.
    EXPECT_EQ(app->Take(), (Calls{"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_TRUE(app->active);
    EXPECT_TRUE(app->ready);
    EXPECT_TRUE(app->windowed);
    ASSERT_NE(app->hWnd, nullptr);
    EXPECT_EQ(app->hWndFocus, app->hWnd);
    EXPECT_EQ(app->classCursor, LoadCursorA(nullptr, IDC_ARROW));
    // Windowed: the back buffer is the client area in the desktop format.
    EXPECT_EQ(app->presentParams.BackBufferWidth, static_cast<UINT>(app->clientRect.right));
    EXPECT_EQ(app->presentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(app->presentParams.BackBufferCount, 1u);
    EXPECT_EQ(app->presentParams.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(app->presentParams.EnableAutoDepthStencil);
    EXPECT_EQ(app->presentParams.AutoDepthStencilFormat, D3DFMT_D24X8);
    EXPECT_EQ(app->presentParams.hDeviceWindow, app->hWnd);
    EXPECT_EQ(app->backBufferDesc.Width, app->presentParams.BackBufferWidth);
    EXPECT_EQ(app->createFlags, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    // The statistics name the device type, the vertex processing and the adapter's name.
    EXPECT_STREQ(app->deviceStats, "Hardware (hw vp): Recording adapter");
    // The window: 80 % of the 1024-pixel offscreen desktop at 4:3, client size.
    EXPECT_EQ(app->creationWidth, 819u);
    EXPECT_EQ(app->creationHeight, 614u);
    EXPECT_EQ(app->clientRect.right, 819);
    EXPECT_EQ(app->clientRect.bottom, 614);
    // The windowed style is checked again after toggling back from full screen.
    EXPECT_EQ(app->windowStyle, 0x10CA0000u);
    // A successful creation shows no message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceTest, FullScreenUsesTheSavedModeWithTheDeviceModesFlags)
{
    ASSERT_EQ(CreateApp(false), S_OK);
    EXPECT_FALSE(app->windowed);
    // Full screen runs on the saved mode itself, taking its back-buffer size and format from the
    // config.
    EXPECT_EQ(app->currentMode, &app->savedMode);
    EXPECT_EQ(app->presentParams.BackBufferWidth, 640u);
    EXPECT_EQ(app->presentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_FALSE(app->presentParams.Windowed);
    EXPECT_EQ(app->savedMode.behavior, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    EXPECT_EQ(app->savedMode.depthStencilFormat, D3DFMT_D24X8);
    // This full-screen style is checked again after toggling to full screen.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app->hWnd, GWL_STYLE)), 0x90080000u);
}

TEST_F(DeviceTest, FailedRestoreReleasesTheDeviceAndCreateFailsWithAFatalBox)
{
    MakeApp();
    WriteConfig("0\n640\n480\n1\n22\n\n");
    // Only RestoreDeviceObjects fails. The teardown then undoes each earlier step in reverse
    // order.
    app->failures["RestoreDeviceObjects"] = E_OUTOFMEMORY;
    EXPECT_EQ(app->Create(nullptr, "Torvik"), E_OUTOFMEMORY);
    EXPECT_EQ(app->Take(), (Calls{"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects",
                                  "InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}));
    EXPECT_EQ(app->device, nullptr);
    EXPECT_EQ(app->d3d, nullptr);
    EXPECT_EQ(app->hWnd, nullptr); // the fatal box closed the window
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is chosen from the returned E_OUTOFMEMORY.
    EXPECT_EQ(boxes[0].text, "Not enough memory.\n\nThe game will now exit.");
    EXPECT_EQ(boxes[0].caption, "Torvik");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR | MB_OK));
    // Closing on the fatal box leaves WM_QUIT in the queue.
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

// A factory that yields no Direct3D object makes Create fail at its first step, before any
// callback or window.
TEST_F(DeviceTest, CreateFailuresBeforeTheWindowSendNothing)
{
    SetDirect3DFactory([](UINT) -> IDirect3D8* { return nullptr; });
    MakeApp();
    EXPECT_EQ(app->Create(nullptr, "Torvik"), D3DAPPERR_NODIRECT3D);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 checks the text as a prefix, because the box text goes on past this
    // line.
    EXPECT_EQ(boxes[0].text.rfind("Could not initialize Direct3D.", 0), 0u);

    SetDirect3DFactory([this](UINT) { return Direct3DCreate8Recording(script); });
    // Only a 320 x 240 mode is offered, so the 640 x 480 requirement leaves no usable device.
    script->adapters[0].modes = {{320, 240, 60, D3DFMT_X8R8G8B8}};
    MakeApp();
    EXPECT_EQ(app->Create(nullptr, "Torvik"), D3DAPPERR_NOCOMPATIBLEDEVICES);
    EXPECT_EQ(app->d3d, nullptr);
    EXPECT_EQ(app->hWnd, nullptr);
    EXPECT_TRUE(app->Take().empty());
}

TEST_F(DeviceTest, CreateDeviceFailureIsFatal)
{
    // OneTimeSceneInit has already run when CreateDevice fails, so only FinalCleanup follows.
    // Init/Restore never run.
    script->createDeviceResults = {D3DERR_NOTAVAILABLE};
    EXPECT_EQ(CreateApp(), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Generic application error.", 0), 0u);
    EXPECT_EQ(app->Take(), (Calls{"OneTimeSceneInit", "FinalCleanup"}));
}

TEST_F(DeviceTest, NullReferenceDeviceWarnsAndGoesOn)
{
    // A null reference device shows a warning box only, and creation still succeeds.
    script->adapters[0].caps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
    ASSERT_EQ(CreateApp(), S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
    EXPECT_EQ(boxes[0].text.rfind("Warning: Nothing will be rendered.", 0), 0u);
    EXPECT_NE(app->device, nullptr);
}

TEST_F(DeviceTest, FrameTimingCapAndZeroSkip)
{
    ASSERT_EQ(CreateApp(), S_OK);
    app->Take();
    Wait(0.02);
    ASSERT_EQ(app->Render3DEnvironment(), S_OK);
    EXPECT_EQ(app->Take(), (Calls{"FrameMove", "Render"}));
    EXPECT_EQ(Presents(), 1u);
    EXPECT_FLOAT_EQ(app->elapsedTime, 0.02f);

    // Within the timer's resolution: nothing at all.
    ASSERT_EQ(app->Render3DEnvironment(), S_OK);
    EXPECT_TRUE(app->Take().empty());
    EXPECT_EQ(Presents(), 1u);

    // A stall of several seconds.
    Wait(4.0);
    ASSERT_EQ(app->Render3DEnvironment(), S_OK);
    // A 4-second stall is capped at 0.5 s of elapsed time, while app->time still advances the full
    // 4 s to 4.02.
    EXPECT_EQ(app->elapsedTime, 0.5f);
    EXPECT_NEAR(app->time, 4.02, 1e-4);

    // Frozen time still renders (single steps only move once).
    app->frameMoving = FALSE;
    app->singleStep = TRUE;
    app->Take();
    ASSERT_EQ(app->Render3DEnvironment(), S_OK);
    ASSERT_EQ(app->Render3DEnvironment(), S_OK);
    EXPECT_EQ(app->Take(), (Calls{"FrameMove", "Render", "Render"}));
}

TEST_F(DeviceTest, FrameStatisticsOncePerSecond)
{
    ASSERT_EQ(CreateApp(), S_OK);
    // Far past any earlier update: this frame refreshes the text.
    Wait(1000.0);
    app->Render3DEnvironment();
    const std::string first = app->frameStats;
    // The statistics show the back-buffer size and bit depth followed by the depth format.
    EXPECT_NE(first.find(" fps (819x614x32) (D24X8)"), std::string::npos) << first;
    Wait(0.5);
    app->Render3DEnvironment();
    Wait(0.25);
    app->Render3DEnvironment();
    // Less than a second has passed since the last update, so the text is unchanged.
    EXPECT_EQ(app->frameStats, first);
    Wait(0.5);
    app->Render3DEnvironment();
    // Three frames in 1.25 s.
    EXPECT_STREQ(app->frameStats, "2.40 fps (819x614x32) (D24X8)");
    EXPECT_FLOAT_EQ(app->fps, 2.4f);
}

TEST_F(DeviceTest, LostDeviceSkipsFramesThenResetsOnce)
{
    ASSERT_EQ(CreateApp(), S_OK);
    app->Take();
    // One answer is consumed per frame: two lost frames, then a frame ready to reset.
    script->cooperativeLevelAnswers = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    script->adapters[0].desktop.Format = D3DFMT_R5G6B5; // the desktop changed meanwhile
    // Frames on a lost device skip every callback and present nothing.
    for (int i = 0; i < 2; ++i) {
        Wait(0.1);
        EXPECT_EQ(app->Render3DEnvironment(), S_OK);
    }
    EXPECT_TRUE(app->Take().empty());
    EXPECT_EQ(Presents(), 0u);
    Wait(0.1);
    // The device is reset exactly once, wrapped in Invalidate/Restore, and picks up the changed
    // desktop format.
    EXPECT_EQ(app->Render3DEnvironment(), S_OK);
    EXPECT_EQ(app->Take(), (Calls{"InvalidateDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_EQ(script->log->Count("Reset"), 1u);
    EXPECT_EQ(app->presentParams.BackBufferFormat, D3DFMT_R5G6B5);
    Wait(0.1);
    EXPECT_EQ(app->Render3DEnvironment(), S_OK);
    EXPECT_EQ(app->Take(), (Calls{"FrameMove", "Render"}));

    // A reset that fails is handed back; any other answer too.
    script->cooperativeLevelAnswers = {D3DERR_DEVICENOTRESET, D3DERR_DRIVERINTERNALERROR};
    script->resetResults = {D3DERR_INVALIDCALL};
    EXPECT_EQ(app->Render3DEnvironment(), D3DERR_INVALIDCALL);
    EXPECT_EQ(app->Render3DEnvironment(), D3DERR_DRIVERINTERNALERROR);
}

// Both toggles reset the same device rather than recreating it, each wrapped in one
// Invalidate/Restore pair.
TEST_F(DeviceTest, ToggleFullscreenAndBackOnTheSameDevice)
{
    ASSERT_EQ(CreateApp(), S_OK);
    app->Take();
    IDirect3DDevice8* before = app->device;
    ASSERT_EQ(app->ToggleFullscreen(), S_OK);
    EXPECT_FALSE(app->windowed);
    EXPECT_EQ(app->device, before);
    EXPECT_EQ(app->presentParams.BackBufferWidth, 640u);
    EXPECT_EQ(app->presentParams.BackBufferFormat, D3DFMT_R5G6B5); // the device's default mode
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app->hWnd, GWL_STYLE)), 0x90080000u);
    ASSERT_EQ(app->ToggleFullscreen(), S_OK);
    EXPECT_TRUE(app->windowed);
    // Back in a window, the back buffer again matches the 819-pixel client width.
    EXPECT_EQ(app->presentParams.BackBufferWidth, 819u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app->hWnd, GWL_STYLE)), 0x10CA0000u);
    EXPECT_TRUE(app->ready);
    EXPECT_EQ(app->Take(), (Calls{"InvalidateDeviceObjects", "RestoreDeviceObjects", "InvalidateDeviceObjects",
                                  "RestoreDeviceObjects"}));
}

// Leaving full screen this way destroys and recreates the device, so Delete/Init sit between
// Invalidate and Restore.
TEST_F(DeviceTest, ForceWindowedRecreatesTheDeviceInAWindow)
{
    ASSERT_EQ(CreateApp(false), S_OK);
    app->Take();
    ASSERT_EQ(app->ForceWindowed(), S_OK);
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(app->ready);
    EXPECT_TRUE(app->presentParams.Windowed);
    EXPECT_EQ(app->Take(), (Calls{"InvalidateDeviceObjects", "DeleteDeviceObjects", "InitDeviceObjects",
                                  "RestoreDeviceObjects"}));
}

TEST_F(DeviceTest, RunClosesAfterAnExitRequestWithThatFramePresented)
{
    ASSERT_EQ(CreateApp(), S_OK);
    app->Take();
    int frames = 0;
    // The hook asks to exit on the third FrameMove, and that frame is still rendered and
    // presented.
    app->frameMoveHook = [&](TestApp& a) {
        if (++frames == 3)
            a.exitRequested = 1;
    };
    // The clock moves on by itself between passes.
    SetManualClock(nullptr);
    AppTimerForget();
    app->frameMoving = TRUE;
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(frames, 3);
    const Calls calls = app->Take();
    ASSERT_GE(calls.size(), 4u);
    // After the last Render comes teardown: Invalidate, Delete, then FinalCleanup.
    EXPECT_EQ(Calls(calls.end() - 4, calls.end()),
              (Calls{"Render", "InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}));
    EXPECT_EQ(script->log->Count("Present"), 3u);
    EXPECT_EQ(app->hWnd, nullptr);
    EXPECT_EQ(app->device, nullptr);
    EXPECT_EQ(app->d3d, nullptr);
}

TEST_F(DeviceTest, RunClosesAfterAFailedFrameMoveOrRenderWithoutPresenting)
{
    // Whichever callback fails, Run returns kExitFailure, presents nothing, shows no box and still
    // tears down.
    for (const char* failing : {"FrameMove", "Render"}) {
        SCOPED_TRACE(failing);
        ASSERT_EQ(CreateApp(), S_OK);
        app->Take();
        // Clearing the log makes the Present count cover only this Run.
        script->log->Clear();
        app->failures[failing] = E_FAIL;
        SetManualClock(nullptr);
        AppTimerForget();
        EXPECT_EQ(app->Run(), kExitFailure);
        const Calls calls = app->Take();
        const Calls expected = std::string(failing) == "FrameMove"
                                   ? Calls{"FrameMove", "InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}
                                   : Calls{"FrameMove", "Render", "InvalidateDeviceObjects", "DeleteDeviceObjects",
                                           "FinalCleanup"};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(script->log->Count("Present"), 0u);
        EXPECT_TRUE(boxes.empty());
        // The manual clock is restored so the next iteration's CreateApp runs against it.
        SetManualClock(&clock);
    }
}

TEST_F(DeviceTest, RunEndedByAFatalErrorBoxFails)
{
    // A resize whose reset fails shows its box, which closes the window.
    ASSERT_EQ(CreateApp(), S_OK);
    // A stored 1 x 1 client rectangle differs from the window's, so the posted WM_EXITSIZEMOVE is
    // handled as a resize, whose reset then fails in InvalidateDeviceObjects.
    app->clientRect = {0, 0, 1, 1};
    app->failures["InvalidateDeviceObjects"] = E_FAIL;
    ASSERT_TRUE(PostMessageA(app->hWnd, WM_EXITSIZEMOVE, 0, 0));
    SetManualClock(nullptr);
    AppTimerForget();
    EXPECT_EQ(app->Run(), kExitFailure);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(app->hWnd, nullptr);
}

} // namespace

}  // namespace device_test
