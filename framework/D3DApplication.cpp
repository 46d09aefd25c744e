/*
 * Keeps the application shell's shared state and default behaviour: the global object pointer that
 * WndProc forwards every message to, a replaceable factory for the Direct3D object, a nesting
 * pause counter that stops and restarts the application timer, the user-data path lookup with its
 * once-per-run warning, and the window-size rule. The constructor gives every field a fixed
 * starting value and registers the object as g_pD3DApp. The destructor releases the device, then
 * the Direct3D object, then the window. Every default callback succeeds without work, so a derived
 * application overrides only the ones it needs.
 */
#include "framework/D3DApplication.h"

#include "framework/AppTimer.h"
#include "framework/Resources.h"
#include "platform/win32/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>

// Each constructor sets this pointer. Only the destructor of the object it points to clears it, so
// destroying an older object never unhooks a newer one.
CD3DApplication* g_pD3DApp = nullptr;

namespace {

// Nesting depth of Pause(true) calls.
DWORD g_pauseCount = 0;

// A function-local static is built on first use, so it exists whatever order static objects across
// files are initialised in.
Direct3DFactory& Factory()
{
    static Direct3DFactory factory;
    return factory;
}

// The full folder names already reported in this run. ForgetUserDataReports clears it.
std::set<std::string>& SaidFolders()
{
    static std::set<std::string> said;
    return said;
}

// Says once in a run that the application folder `folder` cannot be had and
// that its files go to the working folder instead.
void ReportNoUserDataFolder(const char* folder, int error)
{
    // Trailing slashes are stripped but a lone "/" is kept, so "/data//" with folder "Game" gives
    // "/data/Game".
    std::string common = CommonDocumentsFolder();
    while (common.size() > 1 && common.back() == '/')
        common.pop_back();
    const std::string name = (common.empty() ? std::string("$XDG_DATA_HOME") : common) + "/" + (folder ? folder : "");
    // The set's insert returns false in .second when the name is already present, so each folder
    // is reported only once.
    if (!SaidFolders().insert(name).second)
        return;
    // An empty common folder gets a fixed reason. Otherwise the errno text passed in is used.
    const std::string why = common.empty() ? "neither XDG_DATA_HOME nor HOME is set" : std::strerror(error);
    char working[4096] = {};
    // If getcwd fails, for example when the path is longer than the 4096-byte buffer, the message
    // names "." instead.
    if (!::getcwd(working, sizeof working))
        std::strcpy(working, ".");
    std::fprintf(stderr, "player folder %s cannot be made (%s): the player's files go to the working folder %s\n",
                 name.c_str(), why.c_str(), working);
}

} // namespace

void SetDirect3DFactory(Direct3DFactory factory) { Factory() = std::move(factory); }

IDirect3D8* CD3DApplication::CreateDirect3D()
{
    // A std::function converts to true only when it holds a callable. An empty one falls back to
    // Direct3DCreate8.
    return Factory() ? Factory()(D3D_SDK_VERSION) : Direct3DCreate8(D3D_SDK_VERSION);
}

// The defaults are a 640 x 480 creation size and a depth buffer of at least 24 bits with no
// stencil. The adapter table is zeroed bytewise because its structs are plain data.
CD3DApplication::CD3DApplication(BOOL windowedArg)
{
    std::memset(&savedMode, 0, sizeof savedMode);
    currentMode = nullptr;
    std::memset(static_cast<void*>(adapters), 0, sizeof adapters);
    adapterCount = 0;
    currentAdapter = 0;
    windowed = windowedArg;
    active = FALSE;
    ready = FALSE;
    hasFocus = FALSE;
    startWindowed = windowedArg;
    frameMoving = TRUE;
    singleStep = FALSE;
    exitRequested = 0;
    runFailed = FALSE;
    writeConfig = 1;
    classCursor = nullptr;
    std::memset(&presentParams, 0, sizeof presentParams);
    hWnd = nullptr;
    hWndFocus = nullptr;
    d3d = nullptr;
    device = nullptr;
    std::memset(&caps, 0, sizeof caps);
    std::memset(&backBufferDesc, 0, sizeof backBufferDesc);
    createFlags = 0;
    windowStyle = 0;
    windowBounds = {};
    clientRect = {};
    time = 0.0f;
    elapsedTime = 0.0f;
    fps = 0.0f;
    statsFrames = 0;
    lastStatsTime = 0.0f;
    deviceStats[0] = '\0';
    frameStats[0] = '\0';
    windowTitle = "D3D8 Application";
    useDepthBuffer = TRUE;
    minDepthBits = 24;
    minStencilBits = 0;
    creationWidth = 640;
    creationHeight = 480;
    showCursorWhenFullscreen = FALSE;
    clipCursorWhenFullscreen = TRUE;

    RegisterFrameworkResources();
    g_pD3DApp = this;
}

// The device is released before the Direct3D object that made it. IsWindow skips a window the
// close path already destroyed.
CD3DApplication::~CD3DApplication()
{
    if (g_pD3DApp == this)
        g_pD3DApp = nullptr;
    SAFE_RELEASE(device);
    SAFE_RELEASE(d3d);
    if (IsWindow(hWnd))
        DestroyWindow(hWnd);
}

// Windowed mode restores the saved windowStyle, and full screen uses a bare popup style. Either
// way it answers S_OK.
HRESULT CD3DApplication::AdjustWindowForChange()
{
    if (windowed)
        SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(windowStyle));
    else
        SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    return S_OK;
}

// Because ConfirmDevice accepts everything by default, BuildDeviceList keeps the first
// vertex-processing behaviour it tries.
HRESULT CD3DApplication::ConfirmDevice(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CD3DApplication::OneTimeSceneInit() { return S_OK; }
HRESULT CD3DApplication::InitDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::RestoreDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::FrameMove() { return S_OK; }
HRESULT CD3DApplication::Render() { return S_OK; }
HRESULT CD3DApplication::InvalidateDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::DeleteDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::FinalCleanup() { return S_OK; }

void CD3DApplication::Pause(BOOL pause)
{
    // A resume without a pause leaves the count at 0 (it must not wrap and
    // stop rendering for good) and touches no clock.
    if (!pause && g_pauseCount == 0) {
        ready = TRUE;
        return;
    }
    // Adding (DWORD)-1 is an unsigned decrement by one. For example, a count of 2 with one resume
    // becomes 1, and ready stays FALSE.
    g_pauseCount += pause ? 1 : static_cast<DWORD>(-1);
    ready = g_pauseCount == 0 ? TRUE : FALSE;
    // The timer stops only on the outermost pause (0 to 1) and restarts only when the count
    // returns to 0. Both happen only while frameMoving is set.
    if (pause && g_pauseCount == 1 && frameMoving)
        AppTimer(AppTimerCommand::Stop);
    if (g_pauseCount == 0 && frameMoving)
        AppTimer(AppTimerCommand::Start);
}

// If the folder lookup fails, `path` stays as the caller cleared it, so appending `file` yields
// the bare file name.
BOOL CD3DApplication::GetUserDataPath(const char* file, const char* folder, char* path)
{
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                   path))) {
        PathAppendA(path, folder);
        // The result is ignored, so a folder that already exists is simply reused.
        CreateDirectoryA(path, nullptr);
    } else {
        ReportNoUserDataFolder(folder, errno);
    }
    return PathAppendA(path, file);
}

void CD3DApplication::ForgetUserDataReports() { SaidFolders().clear(); }

void CreationSizeForScreen(int screenWidth, int screenHeight, UINT* width, UINT* height)
{
    // Example for 1920 x 1080: w = 1536, h = 1152, limit = 972, so h becomes 972 and w becomes
    // 1296. For 1280 x 1024 the result stays 1024 x 768. Negative results are clamped to 0.
    int w = screenWidth * 80 / 100;
    int h = w * 3 / 4;
    const int limit = screenHeight * 90 / 100;
    if (h >= limit) {
        h = limit;
        w = h * 4 / 3;
    }
    *width = static_cast<UINT>(w < 0 ? 0 : w);
    *height = static_cast<UINT>(h < 0 ? 0 : h);
}

LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before any object is constructed, or after it is destroyed, messages get default handling.
    if (g_pD3DApp)
        return g_pD3DApp->MsgProc(hWnd, message, wParam, lParam);
    return DefWindowProcA(hWnd, message, wParam, lParam);
}
