// CD3DApplication: the Direct3D 8 application shell the game derives from.
//
// The one application object is built once, then driven by Create (window,
// Direct3D object, adapter list, display settings, device) and Run (the
// message loop, one frame whenever no message waits). It calls the
// application's callbacks in fixed pairs:
//   creation:  InitDeviceObjects, then RestoreDeviceObjects
//   reset:     InvalidateDeviceObjects, device Reset, RestoreDeviceObjects
//   release:   InvalidateDeviceObjects, then DeleteDeviceObjects
//   frame:     FrameMove, then Render (elapsed time capped at 0.5 s; a frame
//              of exactly 0 s is skipped)
// InvalidateDeviceObjects and DeleteDeviceObjects must be harmless when
// nothing was created. A failed FrameMove or Render, or exitRequested set to
// 1, closes the window, which releases everything and ends Run. Run answers
// the program's exit code: the quit message's, or kExitFailure when the run
// ended on a failure (a failed frame or a fatal error box).
//
// The object is large (10 adapters of 5 devices of 150 modes) and is never
// copied. The last constructed object is g_pD3DApp, which the window
// procedure calls. Everything runs on the window's thread.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/win32/base.h"
#include "platform/win32/window.h"

#include <functional>
#include <iosfwd>

// One display mode of a device.
struct ModeInfo {
    UINT width;
    UINT height;
    D3DFORMAT format;
    DWORD behavior;               // vertex-processing flags for CreateDevice
    D3DFORMAT depthStencilFormat; // 0 without a depth buffer
    BOOL windowed;                // set only for the mode in use and the saved one
};

constexpr UINT kMaxDeviceModes = 150;
constexpr UINT kMaxAdapterDevices = 5;
constexpr UINT kMaxAdapters = 10;
constexpr UINT kMaxAdapterDisplayModes = 100; // distinct (width, height, format) per adapter
constexpr UINT kMaxAdapterFormats = 20;

// One Direct3D device of an adapter.
struct DeviceInfo {
    D3DDEVTYPE deviceType;
    D3DCAPS8 caps;
    const char* description; // "3D Hardware"
    BOOL canDoWindowed;      // renders in a window in the desktop format
    UINT modeCount;
    ModeInfo modes[kMaxDeviceModes]; // full-screen modes, sorted
    UINT currentModeIndex;
    BOOL windowed;           // the user's choice on this device
    D3DMULTISAMPLE_TYPE multiSampleWindowed;
    D3DMULTISAMPLE_TYPE multiSampleFullscreen;
};

// One display adapter. `ordinal` is the Direct3D adapter number; the index
// in the adapter list differs when an earlier adapter offered no device.
struct AdapterInfo {
    D3DADAPTER_IDENTIFIER8 identifier;
    D3DDISPLAYMODE desktopMode;
    UINT deviceCount;
    DeviceInfo devices[kMaxAdapterDevices];
    UINT currentDevice;
    UINT ordinal;
};

// Framework error codes shown by DisplayErrorMsg.
constexpr HRESULT D3DAPPERR_NODIRECT3D = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT D3DAPPERR_NOWINDOW = static_cast<HRESULT>(0x82000002u);
constexpr HRESULT D3DAPPERR_NOCOMPATIBLEDEVICES = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT D3DAPPERR_NOWINDOWABLEDEVICES = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT D3DAPPERR_NOHARDWAREDEVICE = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT D3DAPPERR_HALNOTCOMPATIBLE = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT D3DAPPERR_NOWINDOWEDHAL = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT D3DAPPERR_NODESKTOPHAL = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT D3DAPPERR_NOHALTHISMODE = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT D3DAPPERR_NONZEROREFCOUNT = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT D3DAPPERR_MEDIANOTFOUND = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT D3DAPPERR_RESIZEFAILED = static_cast<HRESULT>(0x8200000Cu);
constexpr HRESULT D3DAPPERR_NULLREFDEVICE = static_cast<HRESULT>(0x8200000Du);

// The exit code of a run that ended on a failure.
constexpr INT kExitFailure = 1;

// Message types of DisplayErrorMsg (any other value acts as MSGWARN_CONTINUE).
constexpr DWORD MSG_NONE = 0;
constexpr DWORD MSGERR_APPMUSTEXIT = 1;
constexpr DWORD MSGWARN_SWITCHEDTOREF = 2;

// The window size for a screen: 80 % of its width at 4:3, or 90 % of its
// height at 4:3 when that is too high (integer arithmetic).
void CreationSizeForScreen(int screenWidth, int screenHeight, UINT* width, UINT* height);

// Tests: makes Create build its Direct3D object with `factory` instead of
// Direct3DCreate8; an empty factory restores Direct3DCreate8.
using Direct3DFactory = std::function<IDirect3D8*(UINT sdkVersion)>;
void SetDirect3DFactory(Direct3DFactory factory);

class CD3DApplication {
public:
    explicit CD3DApplication(BOOL windowed);
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;
    // Releases what a run left behind (a run that ended through WM_CLOSE
    // left nothing).
    virtual ~CD3DApplication();

    // ---- overridable operations, in slot order ----
    virtual HRESULT AdjustWindowForChange();
    virtual HRESULT ConfirmDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format);
    virtual HRESULT OneTimeSceneInit();
    virtual HRESULT InitDeviceObjects();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT FrameMove();
    virtual HRESULT Render();
    virtual HRESULT InvalidateDeviceObjects();
    virtual HRESULT DeleteDeviceObjects();
    virtual HRESULT FinalCleanup();
    virtual HRESULT Create(HINSTANCE instance, const char* folder);
    virtual INT Run();
    virtual LRESULT MsgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Pause(BOOL pause);
    virtual void UpdateScreenMetrics() = 0;

    // ---- enumeration ----
    HRESULT BuildDeviceList();
    BOOL FindDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT target, D3DFORMAT* out);
    static int SortModesCallback(const void* a, const void* b);

    // ---- display settings ----
    HRESULT LoadModeSettings(const char* folder);
    static std::istream& ReadModeRecord(std::istream& stream, ModeInfo& record);
    static std::ostream& WriteModeRecord(std::ostream& stream, const ModeInfo& record);
    HRESULT UserSelectNewDevice(bool atStart);
    HRESULT ChangeSettings();
    static INT_PTR SelectDeviceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- device and frames ----
    HRESULT Initialize3DEnvironment(BOOL windowed);
    HRESULT Resize3DEnvironment();
    HRESULT ToggleFullscreen();
    HRESULT ForceWindowed();
    HRESULT Render3DEnvironment();
    void Cleanup3DEnvironment();

    // ---- errors ----
    HRESULT DisplayErrorMsg(HRESULT code, DWORD type);
    // The text DisplayErrorMsg shows for `code` and `type`.
    static void ErrorMessageText(HRESULT code, DWORD type, char* text, size_t size);

    // The path of `file` in the application folder `folder` under the common
    // documents folder (created when missing) into `path`, a cleared buffer
    // of MAX_PATH characters. Without that folder: the bare file name (in
    // the working folder), said once in a run on standard error.
    // Answers the last path append's result.
    static BOOL GetUserDataPath(const char* file, const char* folder, char* path);
    // Tests: a new run, in which a missing application folder is said again.
    static void ForgetUserDataReports();

    // ---- state (read and set by the game) ----
    ModeInfo savedMode;          // the mode read from "configmode.cfg"
    ModeInfo* currentMode;       // savedMode or an entry of the current device's modes
    AdapterInfo adapters[kMaxAdapters];
    UINT adapterCount;
    UINT currentAdapter;         // index into adapters
    BOOL windowed;
    BOOL active;                 // window not minimised and a device is up
    BOOL ready;                  // not paused and not inside a device change
    BOOL hasFocus;
    BOOL startWindowed;
    BOOL frameMoving;
    BOOL singleStep;
    BYTE exitRequested;          // 1: close the window after this frame
    BOOL runFailed;              // a frame failed or a fatal box was shown: Run answers kExitFailure
    BYTE writeConfig;            // 1: "configmode.cfg" may be written
    HCURSOR classCursor;
    D3DPRESENT_PARAMETERS presentParams;
    HWND hWnd;
    HWND hWndFocus;
    IDirect3D8* d3d;
    IDirect3DDevice8* device;
    D3DCAPS8 caps;
    D3DSURFACE_DESC backBufferDesc;
    DWORD createFlags;
    DWORD windowStyle;
    RECT windowBounds;
    RECT clientRect;
    FLOAT time;                  // application time of this frame, seconds
    FLOAT elapsedTime;           // seconds since the previous frame, at most 0.5
    FLOAT fps;
    DWORD statsFrames;           // frames since lastStatsTime
    FLOAT lastStatsTime;         // absolute time of the last fps update
    char deviceStats[90];
    char frameStats[90];
    const char* windowTitle;
    BOOL useDepthBuffer;
    DWORD minDepthBits;
    DWORD minStencilBits;
    DWORD creationWidth;
    DWORD creationHeight;
    BOOL showCursorWhenFullscreen;
    BOOL clipCursorWhenFullscreen;

private:
    // Direct3DCreate8, or the factory tests installed.
    static IDirect3D8* CreateDirect3D();
    void SetPresentParametersFor(const DeviceInfo& device, const ModeInfo& mode, BOOL windowedMode);
    void AfterResetOrCreate(BOOL windowedMode);
    // Invalidates and deletes the device objects and releases the device;
    // references left on it are reported as an error that ends the program.
    HRESULT ReleaseDevice();
    void WriteModeSettings(const char* folder);
    HRESULT FailCreate(HRESULT code);
};

// The application object, set by the constructor; the window procedure
// hands every message of the main window to its MsgProc.
extern CD3DApplication* g_pD3DApp;

LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
