// Create, the window it opens, and the framework's message handling.
#include "framework/D3DApplication.h"

#include "framework/AppTimer.h"
#include "framework/Resources.h"
#include "platform/win32/cursor.h"

namespace {
constexpr const char* kWindowClass = "D3D Window";
}

// Releases the Direct3D object and shows a fatal error, returning code. Each Create failure after
// d3d exists goes through here.
HRESULT CD3DApplication::FailCreate(HRESULT code)
{
    SAFE_RELEASE(d3d);
    return DisplayErrorMsg(code, MSGERR_APPMUSTEXIT);
}

// The order matters. The device list must exist before LoadModeSettings can run its dialog under
// hWnd, and LoadModeSettings sets the startWindowed value that Initialize3DEnvironment uses. ready
// is set only once every step has succeeded. A caller-supplied hWnd skips window creation.
HRESULT CD3DApplication::Create(HINSTANCE instance, const char* folder)
{
    d3d = CreateDirect3D();
    if (!d3d)
        return DisplayErrorMsg(D3DAPPERR_NODIRECT3D, MSGERR_APPMUSTEXIT);

    HRESULT hr = BuildDeviceList();
    if (FAILED(hr))
        return FailCreate(hr);

    if (!hWnd) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WndProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr; // the device paints the whole client area
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);

        windowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        UINT width = 0, height = 0;
        CreationSizeForScreen(screenWidth, screenHeight, &width, &height);
        creationWidth = width;
        creationHeight = height;
        // Centres the window. For example, a 1024 x 768 screen with a 640 x 480 size puts the
        // top-left corner at 192, 144.
        hWnd = CreateWindowA(kWindowClass, windowTitle, windowStyle, (screenWidth - static_cast<int>(width)) / 2,
                             (screenHeight - static_cast<int>(height)) / 2, static_cast<int>(width),
                             static_cast<int>(height), nullptr, nullptr, instance, nullptr);
    }
    if (!hWndFocus)
        hWndFocus = hWnd;

    // Style and rectangles are read back from the real window, which also covers a window the
    // caller supplied.
    windowStyle = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
    GetWindowRect(hWnd, &windowBounds);
    GetClientRect(hWnd, &clientRect);

    AppTimer(AppTimerCommand::Start);

    hr = OneTimeSceneInit();
    if (FAILED(hr))
        return FailCreate(hr);

    // The result is not checked; the environment is built from whatever the lists and savedMode
    // hold.
    LoadModeSettings(folder);

    hr = Initialize3DEnvironment(startWindowed);
    if (FAILED(hr))
        return FailCreate(hr);

    if (!frameMoving) {
        singleStep = TRUE;
        AppTimer(AppTimerCommand::Start);
        AppTimer(AppTimerCommand::Stop);
    }
    classCursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hWnd, GCLP_HCURSOR));
    ready = TRUE;
    return S_OK;
}

LRESULT CD3DApplication::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // Draws a frame directly only while ready is FALSE in windowed mode, as during a resize
        // rebuild.
        if (device && !ready && windowed) {
            Render();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        break;

    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
            if (clipCursorWhenFullscreen && !windowed)
                ClipCursor(nullptr);
            active = FALSE;
        } else {
            active = TRUE;
        }
        break;

    // Returns without DefWindowProcA because the window is already destroyed. Clearing hWnd keeps
    // later code from using the dead handle.
    case WM_CLOSE:
        Cleanup3DEnvironment();
        DestroyMenu(GetMenu(window));
        DestroyWindow(window);
        if (window == hWnd) {
            hWnd = nullptr;
            hWndFocus = nullptr;
        }
        PostQuitMessage(0);
        return 0;

    case WM_ACTIVATEAPP: hasFocus = static_cast<BOOL>(wParam); break;

    case WM_GETMINMAXINFO:
        // Keeps the window at least 512 by 384 pixels while resizing.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {512, 384};
        break;

    case WM_CONTEXTMENU: return 1;

    case WM_NCHITTEST:
        // In fullscreen every point counts as client area. In a window, caption hits become client
        // hits, so the caption cannot be dragged.
        if (!windowed)
            return HTCLIENT;
        {
            const LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
            return hit == HTCAPTION ? HTCLIENT : hit;
        }

    case WM_SYSCOMMAND:
        switch (wParam) {
        // Moving and Alt-key menus are always swallowed. Maximize, sizing and monitor power-off
        // are swallowed only in fullscreen.
        case SC_MOVE:
        case SC_KEYMENU: return 1;
        case SC_MAXIMIZE:
        case SC_SIZE:
        case SC_MONITORPOWER:
            if (!windowed)
                return 1;
            break;
        default: break;
        }
        break;

    case WM_POWERBROADCAST:
        // Returning TRUE grants the suspend query and acknowledges the resume.
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND)
            return TRUE;
        break;

    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE: Pause(TRUE); break;

    case WM_EXITMENULOOP: Pause(FALSE); break;

    case WM_EXITSIZEMOVE:
        Pause(FALSE);
        if (active && windowed) {
            const RECT old = clientRect;
            GetWindowRect(window, &windowBounds);
            GetClientRect(window, &clientRect);
            // Only a change in client size rebuilds the back buffer, which is sized to the new
            // client area. ready is FALSE during the rebuild, and a failure is fatal.
            if (old.right - old.left != clientRect.right - clientRect.left ||
                old.bottom - old.top != clientRect.bottom - clientRect.top) {
                ready = FALSE;
                presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
                presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
                if (FAILED(Resize3DEnvironment())) {
                    DisplayErrorMsg(D3DAPPERR_RESIZEFAILED, MSGERR_APPMUSTEXIT);
                    return 0;
                }
                ready = TRUE;
            }
        }
        UpdateScreenMetrics();
        break;

    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
