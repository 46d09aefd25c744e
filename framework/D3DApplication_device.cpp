// Device creation, loss, reset, the message loop and the frame.
#include "framework/D3DApplication.h"

#include "framework/AppTimer.h"
#include "framework/D3DUtil.h"
#include "platform/win32/cursor.h"

#include <cstdio>
#include <cstring>

namespace {

// Appends as much of `more` as fits, keeping the text terminated.
void Append(char* text, size_t size, const char* more)
{
    // Copying stops at size - 1 to leave room for the terminator, and `text` must already be
    // terminated. For example, size 5, "ab" and "cdef" give "abcd".
    size_t used = std::strlen(text);
    while (used + 1 < size && *more)
        text[used++] = *more++;
    text[used] = '\0';
}

const char* DepthText(D3DFORMAT format)
{
    // Each text starts with a space so it appends directly to the fps line. Unknown formats add
    // nothing.
    switch (format) {
    case D3DFMT_D16: return " (D16)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D32: return " (D32)";
    default: return "";
    }
}

} // namespace

void CD3DApplication::SetPresentParametersFor(const DeviceInfo& dev, const ModeInfo& mode, BOOL windowedMode)
{
    // Multisampling follows dev.windowed rather than `windowedMode`, so callers set dev.windowed
    // first. Fields not set here keep their old values, which is why Initialize3DEnvironment
    // zeroes presentParams before calling. A windowed back buffer takes the client size and the
    // desktop format. Full screen takes the mode's size and format.
    const AdapterInfo& adapter = adapters[currentAdapter];
    presentParams.Windowed = windowedMode;
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = dev.windowed ? dev.multiSampleWindowed : dev.multiSampleFullscreen;
    presentParams.SwapEffect = (dev.caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) ? D3DSWAPEFFECT_DISCARD
                                                                                        : D3DSWAPEFFECT_COPY_VSYNC;
    presentParams.EnableAutoDepthStencil = useDepthBuffer;
    presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
    presentParams.hDeviceWindow = hWnd;
    if (windowedMode) {
        presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
        presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
        presentParams.BackBufferFormat = adapter.desktopMode.Format;
    } else {
        presentParams.BackBufferWidth = mode.width;
        presentParams.BackBufferHeight = mode.height;
        presentParams.BackBufferFormat = mode.format;
    }
}

// After a creation or a reset: the back buffer's description, the device
// cursor and the cursor confinement for the mode.
void CD3DApplication::AfterResetOrCreate(BOOL windowedMode)
{
    IDirect3DSurface8* backBuffer = nullptr;
    // The description is stored for the fps text. Release balances the reference GetBackBuffer
    // added.
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        backBuffer->GetDesc(&backBufferDesc);
        backBuffer->Release();
    }
    if (showCursorWhenFullscreen && !windowedMode) {
        HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hWnd, GCLP_HCURSOR));
        SetDeviceCursor(device, cursor, TRUE);
        device->ShowCursor(TRUE);
    }
    // Full screen confines the cursor to the window rectangle, and windowed mode lifts the
    // confinement. Neither happens unless clipCursorWhenFullscreen is set.
    if (clipCursorWhenFullscreen) {
        if (!windowedMode) {
            RECT window{};
            GetWindowRect(hWnd, &window);
            ClipCursor(&window);
        } else {
            ClipCursor(nullptr);
        }
    }
}

HRESULT CD3DApplication::Initialize3DEnvironment(BOOL windowedArg)
{
    AdapterInfo& adapter = adapters[currentAdapter];
    DeviceInfo& dev = adapter.devices[adapter.currentDevice];
    ModeInfo& mode = dev.modes[dev.currentModeIndex];

    startWindowed = windowedArg;
    dev.windowed = windowedArg;
    // currentMode may already point at savedMode from the configuration file. Full screen keeps
    // that mode's size and format but copies behaviour and depth format from the enumerated mode,
    // so the device uses flags the enumeration confirmed. Windowed mode always switches to the
    // enumerated entry.
    if (!currentMode)
        currentMode = &mode;
    currentMode->windowed = windowedArg;

    if (!windowedArg) {
        currentMode->behavior = mode.behavior;
        currentMode->depthStencilFormat = mode.depthStencilFormat;
        SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    } else {
        currentMode = &mode;
        SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(windowStyle));
    }

    std::memset(&presentParams, 0, sizeof presentParams);
    SetPresentParametersFor(dev, *currentMode, windowedArg);

    // The warning box is shown, but creation continues.
    if (dev.caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        DisplayErrorMsg(D3DAPPERR_NULLREFDEVICE, MSG_NONE);

    HRESULT hr = d3d->CreateDevice(adapter.ordinal, dev.deviceType, hWndFocus, currentMode->behavior, &presentParams,
                                   &device);
    if (FAILED(hr)) {
        // Nulling the pointer lets later cleanup see that there is no device.
        device = nullptr;
        return hr;
    }

    if (windowedArg)
        SetWindowPos(hWnd, HWND_NOTOPMOST, windowBounds.left, windowBounds.top, windowBounds.right - windowBounds.left,
                     windowBounds.bottom - windowBounds.top, SWP_SHOWWINDOW);

    device->GetDeviceCaps(&caps);
    createFlags = currentMode->behavior;

    // "Hardware", the vertex processing, then the adapter's description,
    // cut to the field's size.
    const DWORD behavior = currentMode->behavior;
    const char* processing = "";
    if ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (behavior & D3DCREATE_PUREDEVICE))
        processing = " (pure hw vp)";
    else if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        processing = " (hw vp)";
    else if (behavior & D3DCREATE_MIXED_VERTEXPROCESSING)
        processing = " (mixed vp)";
    else if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        processing = " (sw vp)";
    // Example: "Hardware (hw vp): " followed by the adapter description, cut to 89 characters.
    deviceStats[0] = '\0';
    Append(deviceStats, sizeof deviceStats, "Hardware");
    Append(deviceStats, sizeof deviceStats, processing);
    Append(deviceStats, sizeof deviceStats, ": ");
    Append(deviceStats, sizeof deviceStats, adapter.identifier.Description);

    AfterResetOrCreate(windowedArg);

    // RestoreDeviceObjects runs only after InitDeviceObjects succeeds. On any failure both
    // teardown callbacks run and the device is released, leaving device null and active unchanged.
    hr = InitDeviceObjects();
    if (SUCCEEDED(hr))
        hr = RestoreDeviceObjects();
    if (SUCCEEDED(hr)) {
        active = TRUE;
        return S_OK;
    }
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    SAFE_RELEASE(device);
    return hr;
}

HRESULT CD3DApplication::Resize3DEnvironment()
{
    // Reset needs the device-dependent objects invalidated first. It uses presentParams exactly as
    // the caller left them.
    HRESULT hr = InvalidateDeviceObjects();
    if (FAILED(hr))
        return hr;
    hr = device->Reset(&presentParams);
    if (FAILED(hr))
        return hr;
    AfterResetOrCreate(windowed);
    hr = RestoreDeviceObjects();
    if (FAILED(hr))
        return hr;
    if (!frameMoving) {
        // With frame moving off, singleStep lets the next frame run FrameMove once so the scene
        // reflects the reset.
        singleStep = TRUE;
        AppTimer(AppTimerCommand::Start);
        AppTimer(AppTimerCommand::Stop);
    }
    return S_OK;
}

HRESULT CD3DApplication::ToggleFullscreen()
{
    AdapterInfo& adapter = adapters[currentAdapter];
    DeviceInfo& dev = adapter.devices[adapter.currentDevice];
    ModeInfo& mode = dev.modes[dev.currentModeIndex];

    // Leaving full screen on a device that cannot render windowed goes through ForceWindowed,
    // which may pick another device.
    if (!windowed && !dev.canDoWindowed)
        return ForceWindowed();

    // While ready is FALSE, Run renders no frame during the change.
    ready = FALSE;
    windowed = !windowed;
    dev.windowed = windowed;
    AdjustWindowForChange();

    SetPresentParametersFor(dev, mode, dev.windowed);
    mode.windowed = presentParams.Windowed;

    // If the reset into windowed mode fails, the device is rebuilt from scratch. A failed reset
    // into full screen answers E_FAIL.
    if (FAILED(Resize3DEnvironment())) {
        if (windowed)
            return ForceWindowed();
        return E_FAIL;
    }
    if (windowed)
        SetWindowPos(hWnd, HWND_NOTOPMOST, windowBounds.left, windowBounds.top, windowBounds.right - windowBounds.left,
                     windowBounds.bottom - windowBounds.top, SWP_SHOWWINDOW);
    ready = TRUE;
    return S_OK;
}

HRESULT CD3DApplication::ForceWindowed()
{
    // The search takes the first adapter and device, in list order, that can render windowed.
    if (!adapters[currentAdapter].devices[adapters[currentAdapter].currentDevice].canDoWindowed) {
        bool found = false;
        for (UINT a = 0; a < adapterCount && !found; ++a) {
            for (UINT d = 0; d < adapters[a].deviceCount && !found; ++d) {
                if (adapters[a].devices[d].canDoWindowed) {
                    currentAdapter = a;
                    adapters[a].currentDevice = d;
                    found = true;
                }
            }
        }
        if (!found)
            return E_FAIL;
    }
    AdapterInfo& adapter = adapters[currentAdapter];
    adapter.devices[adapter.currentDevice].windowed = TRUE;
    windowed = TRUE;
    ready = FALSE;

    // ready stays FALSE on every failure path, so no frames follow. A failed re-creation shows the
    // fatal box and answers its result.
    if (const HRESULT released = ReleaseDevice(); FAILED(released))
        return released;
    const HRESULT hr = Initialize3DEnvironment(TRUE);
    if (FAILED(hr))
        return DisplayErrorMsg(hr, MSGERR_APPMUSTEXIT);
    ready = TRUE;
    return S_OK;
}

INT CD3DApplication::Run()
{
    MSG msg{};
    msg.message = WM_NULL;
    // This fills msg before the loop tests msg.message.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (msg.message != WM_QUIT) {
        // While active, PeekMessage never blocks, so a frame renders whenever the queue is empty.
        // While inactive, GetMessage waits for a message. GetMessage answers -1 on error and 0 on
        // WM_QUIT, hence the test for a value above 0.
        const BOOL got = active ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) : GetMessageA(&msg, nullptr, 0, 0);
        if (got > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (msg.message != WM_QUIT && active && ready) {
            const bool frameFailed = FAILED(Render3DEnvironment());
            if (frameFailed)
                runFailed = TRUE;
            // SendMessage delivers WM_CLOSE immediately, before the loop looks for the next
            // message.
            if (frameFailed || exitRequested == 1)
                SendMessageA(hWnd, WM_CLOSE, 0, 0);
        }
    }
    // The close path posts 0 whatever ended the run.
    return runFailed ? kExitFailure : static_cast<INT>(msg.wParam);
}

HRESULT CD3DApplication::Render3DEnvironment()
{
    HRESULT hr = device->TestCooperativeLevel();
    if (FAILED(hr)) {
        // While the device is lost, the frame is skipped and reported as success, so Run keeps
        // looping until the device can be reset.
        if (hr == D3DERR_DEVICELOST)
            return S_OK;
        if (hr == D3DERR_DEVICENOTRESET) {
            // A windowed back buffer must match the desktop format, which may have changed while
            // the device was lost.
            if (windowed) {
                AdapterInfo& adapter = adapters[currentAdapter];
                d3d->GetAdapterDisplayMode(adapter.ordinal, &adapter.desktopMode);
                presentParams.BackBufferFormat = adapter.desktopMode.Format;
            }
            return Resize3DEnvironment();
        }
        return hr;
    }

    const FLOAT appTime = AppTimer(AppTimerCommand::ApplicationTime);
    FLOAT elapsed = AppTimer(AppTimerCommand::ElapsedTime);
    // After a 3 s stall, for example, FrameMove sees only 0.5 s.
    if (elapsed > 0.5f)
        elapsed = 0.5f;
    // When no time has passed, the frame is skipped. With frame moving off, the scene still
    // renders every loop.
    if (elapsed == 0.0f && frameMoving)
        return S_OK;

    if (frameMoving || singleStep) {
        time = appTime;
        elapsedTime = elapsed;
        hr = FrameMove();
        if (FAILED(hr))
            return hr;
        // singleStep is cleared only after FrameMove succeeds.
        singleStep = FALSE;
    }

    hr = Render();
    if (FAILED(hr))
        return hr;

    const FLOAT now = AppTimer(AppTimerCommand::AbsoluteTime);
    ++statsFrames;
    // The rate covers the whole interval since the last update. For example, 75 frames in 1.25 s
    // give 60 fps.
    if (now - lastStatsTime > 1.0f) {
        fps = static_cast<FLOAT>(statsFrames) / (now - lastStatsTime);
        statsFrames = 0;
        lastStatsTime = now;

        const AdapterInfo& adapter = adapters[currentAdapter];
        const DeviceInfo& dev = adapter.devices[adapter.currentDevice];
        std::snprintf(frameStats, sizeof frameStats, "%.02f fps (%dx%dx%d)", static_cast<double>(fps),
                      static_cast<int>(backBufferDesc.Width), static_cast<int>(backBufferDesc.Height),
                      adapter.desktopMode.Format == D3DFMT_X8R8G8B8 ? 32 : 16);
        if (useDepthBuffer)
            Append(frameStats, sizeof frameStats, DepthText(dev.modes[dev.currentModeIndex].depthStencilFormat));
        const D3DMULTISAMPLE_TYPE multiSample = windowed ? dev.multiSampleWindowed : dev.multiSampleFullscreen;
        // In Direct3D 8 the n-sample enum values equal n, so the value itself is printed as the
        // sample count.
        if (multiSample >= D3DMULTISAMPLE_2_SAMPLES && multiSample <= D3DMULTISAMPLE_16_SAMPLES) {
            char text[32];
            std::snprintf(text, sizeof text, " (%dx Multisample)", static_cast<int>(multiSample));
            Append(frameStats, sizeof frameStats, text);
        }
    }

    // The result is ignored. A lost device shows up at the next TestCooperativeLevel.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
}

HRESULT CD3DApplication::ReleaseDevice()
{
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    if (device) {
        // Release answers the remaining reference count. Anything above 0 means references are
        // still held and is reported as fatal.
        const ULONG remaining = device->Release();
        device = nullptr;
        if (remaining > 0)
            return DisplayErrorMsg(D3DAPPERR_NONZEROREFCOUNT, MSGERR_APPMUSTEXIT);
    }
    return S_OK;
}

void CD3DApplication::Cleanup3DEnvironment()
{
    // Clearing both flags first stops Run from rendering during teardown. FinalCleanup runs last,
    // even when no device exists.
    active = FALSE;
    ready = FALSE;
    if (device) {
        InvalidateDeviceObjects();
        DeleteDeviceObjects();
        SAFE_RELEASE(device);
    }
    SAFE_RELEASE(d3d);
    FinalCleanup();
}
