/*
 * Owns a DirectInput object and a growing array of devices that suit one action format. Initialize
 * creates DirectInput, then SetActionFormat with re-enumeration clears the array and enumerates by
 * semantics. Each found device goes through OnDeviceFound to AddDevice, which sets its cooperative
 * level, stores it with a reference, runs the caller's callback and applies the action map. The
 * destructor releases devices, then DirectInput, then COM.
 */
#include "framework/InputDeviceManager.h"

#include "platform/win32/com.h"
#include "platform/win32/module.h"

#include <algorithm>
#include <new>

namespace {

constexpr DWORD kGrowth = 10;

}  // namespace

CInputDeviceManager::CInputDeviceManager()
{
    // S_FALSE also counts as success, so the destructor balances every successful CoInitialize.
    m_bCleanupCOM = SUCCEEDED(CoInitialize(nullptr));
    // The records are value-initialised with a null device and param 0. On allocation failure
    // capacity stays 0, and AddDevice grows the array from there.
    m_pDevices.reset(new (std::nothrow) InputDeviceRecord[kGrowth]());
    m_dwMaxDevices = m_pDevices ? kGrowth : 0;
}

CInputDeviceManager::~CInputDeviceManager()
{
    // Devices are released before the DirectInput object that made them, and both before COM is
    // uninitialised.
    ReleaseDevices();
    m_pDevices.reset();
    SAFE_RELEASE(m_pDI);
    if (m_bCleanupCOM)
        CoUninitialize();
}

void CInputDeviceManager::ReleaseDevices()
{
    for (DWORD i = 0; i < m_dwNumDevices; ++i) {
        m_pDevices[i].pdidDevice->Unacquire();
        m_pDevices[i].pdidDevice->Release();
        // Released records are cleared, so no released pointer is left behind in the array.
        m_pDevices[i] = InputDeviceRecord{};
    }
    m_dwNumDevices = 0;
}

HRESULT CInputDeviceManager::Initialize(HWND window, LPCSTR userName, LPDIACTIONFORMATA actionFormat,
                                        AddDeviceCallback callback, DWORD_PTR callbackParam)
{
    if (!actionFormat)
        return E_INVALIDARG;
    m_hWnd = window;
    // Only the pointer is kept, so the name must stay alive.
    m_strUserName = userName;
    m_AddDeviceCallback = callback;
    m_AddDeviceCallbackParam = callbackParam;

    // A second start replaces the first DirectInput object and its devices.
    ReleaseDevices();
    SAFE_RELEASE(m_pDI);
    HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                    reinterpret_cast<LPVOID*>(&m_pDI), nullptr);
    if (FAILED(hr))
        return hr;
    // Any success code, including S_FALSE-style results, is reported as S_OK.
    hr = SetActionFormat(actionFormat, TRUE);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CInputDeviceManager::SetActionFormat(LPDIACTIONFORMATA actionFormat, BOOL reenumerate)
{
    if (!actionFormat)
        return E_INVALIDARG;
    if (!m_pDI)
        return DIERR_NOTINITIALIZED;
    // Configure passes m_diaf itself, and copying a struct onto itself is skipped.
    if (actionFormat != &m_diaf)
        m_diaf = *actionFormat;

    if (reenumerate) {
        ReleaseDevices();
        // The enumeration's own result is returned. A device that AddDevice refuses is simply left
        // out, because OnDeviceFound always continues.
        return m_pDI->EnumDevicesBySemantics(m_strUserName, &m_diaf, OnDeviceFound, this, DIEDBSL_ATTACHEDONLY);
    }
    // Maps are rebuilt on unacquired devices. The first failure stops the loop and leaves later
    // devices with their old map.
    UnacquireDevices();
    for (DWORD i = 0; i < m_dwNumDevices; ++i) {
        HRESULT hr = m_pDevices[i].pdidDevice->BuildActionMap(&m_diaf, m_strUserName, 0);
        if (FAILED(hr))
            return hr;
        hr = m_pDevices[i].pdidDevice->SetActionMap(&m_diaf, m_strUserName, 0);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

BOOL CInputDeviceManager::OnDeviceFound(LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device,
                                        DWORD /*flags*/, DWORD /*remaining*/, LPVOID reference)
{
    // AddDevice's result is dropped, so one bad device does not end the enumeration.
    static_cast<CInputDeviceManager*>(reference)->AddDevice(instance, device);
    return DIENUM_CONTINUE;
}

HRESULT CInputDeviceManager::AddDevice(LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device)
{
    if (!device)
        return E_INVALIDARG;
    // DirectInput changes the cooperative level only on an unacquired device.
    device->Unacquire();
    HRESULT hr = device->SetCooperativeLevel(m_hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr))
        return hr;

    // Room first, so that the count never runs past the array.
    if (m_dwNumDevices == m_dwMaxDevices) {
        // A full array of 10 grows to 20. Existing records, with the references they hold, move
        // over unchanged, and the old array is freed by the move assignment.
        const DWORD capacity = m_dwMaxDevices + kGrowth;
        std::unique_ptr<InputDeviceRecord[]> grown(new (std::nothrow) InputDeviceRecord[capacity]());
        if (!grown)
            return E_OUTOFMEMORY;
        std::copy_n(m_pDevices.get(), m_dwNumDevices, grown.get());
        m_pDevices = std::move(grown);
        m_dwMaxDevices = capacity;
    }
    // The device is counted and referenced before the callback and the maps run. A later failure
    // still leaves it in the array, where ReleaseDevices frees it.
    InputDeviceRecord& record = m_pDevices[m_dwNumDevices++];
    record.pdidDevice = device;
    record.dwParam = 0;
    device->AddRef();

    if (m_AddDeviceCallback) {
        // A failing callback returns before the action map is built for this device.
        hr = m_AddDeviceCallback(&record, instance, m_AddDeviceCallbackParam);
        if (FAILED(hr))
            return hr;
    }
    hr = device->BuildActionMap(&m_diaf, m_strUserName, 0);
    if (FAILED(hr))
        return hr;
    hr = device->SetActionMap(&m_diaf, m_strUserName, 0);
    if (FAILED(hr))
        return hr;
    return S_OK;
}

HRESULT CInputDeviceManager::GetDevices(InputDeviceRecord** devices, DWORD* count)
{
    if (!devices || !count)
        return E_INVALIDARG;
    *devices = m_pDevices.get();
    *count = m_dwNumDevices;
    return S_OK;
}

void CInputDeviceManager::UnacquireDevices()
{
    for (DWORD i = 0; i < m_dwNumDevices; ++i)
        m_pDevices[i].pdidDevice->Unacquire();
}

void CInputDeviceManager::AttachToWindow(HWND window)
{
    m_hWnd = window;
    UnacquireDevices();
    // Per-device failures are ignored here.
    for (DWORD i = 0; i < m_dwNumDevices; ++i)
        m_pDevices[i].pdidDevice->SetCooperativeLevel(m_hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
}

HRESULT CInputDeviceManager::Configure(HWND window, IUnknown* target, LPDICONFIGUREDEVICESCALLBACK callback,
                                       DWORD flags, LPVOID reference)
{
    if (!m_pDI)
        return DIERR_NOTINITIALIZED;
    DICONFIGUREDEVICESPARAMSA params{};
    params.dwSize = sizeof(params);
    // A null user name means no users in the dialog.
    params.dwcUsers = m_strUserName ? 1 : 0;
    params.lptszUserNames = m_strUserName;
    params.dwcFormats = 1;
    params.lprgFormats = &m_diaf;
    params.hwnd = window;
    params.lpUnkDDSTarget = target;
    params.dics.dwSize = sizeof(DICOLORSET);
    params.dics.cTextFore = 0xFFC8C8C8;
    params.dics.cTextHighlight = 0xFFFFFF00;
    params.dics.cCalloutLine = 0xFF0000FF;
    params.dics.cCalloutHighlight = 0xFFFF00FF;
    params.dics.cBorder = 0xFF808080;
    params.dics.cControlFill = 0xFFB4B4B4;
    params.dics.cHighlightFill = 0xFFFFFFFF;
    params.dics.cAreaFill = 0xFF000000;

    // Devices are unacquired so the dialog can use them.
    UnacquireDevices();
    HRESULT hr = m_pDI->ConfigureDevices(callback, &params, flags, reference);
    if (FAILED(hr))
        return hr;
    if (flags & DICD_EDIT) {
        // After an editing session, the devices are enumerated again and the maps rebuilt from
        // m_diaf.
        hr = SetActionFormat(&m_diaf, TRUE);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
