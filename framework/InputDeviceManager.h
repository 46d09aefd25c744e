// Gathers every input device that suits an action map (DirectInput 8's
// semantic enumeration), builds and sets the map on each, and keeps them
// in an array that grows by 10 records; also opens DirectInput's
// device-configuration dialog.
//
// - The action format is copied, but its action array stays the caller's
//   and must outlive the manager; so must the user name.
// - Devices are acquired by their users, never here; the manager only
//   unacquires them. It holds one reference per device.
// - A device whose cooperative level cannot be set, or for which the array
//   cannot grow, is not added.
#pragma once

#include "platform/dinput/dinput.h"

#include <memory>

struct InputDeviceRecord {
    LPDIRECTINPUTDEVICE8A pdidDevice;  // one reference held
    DWORD_PTR dwParam;                 // the add-device callback's own value; 0 when added
};

// Called for every device added; may fill the record's value.
using AddDeviceCallback = HRESULT (*)(InputDeviceRecord* record, LPCDIDEVICEINSTANCEA instance, DWORD_PTR param);

class CInputDeviceManager {
public:
    CInputDeviceManager();
    ~CInputDeviceManager();
    CInputDeviceManager(const CInputDeviceManager&) = delete;
    CInputDeviceManager& operator=(const CInputDeviceManager&) = delete;

    HRESULT Initialize(HWND window, LPCSTR userName, LPDIACTIONFORMATA actionFormat, AddDeviceCallback callback,
                       DWORD_PTR callbackParam);
    HRESULT SetActionFormat(LPDIACTIONFORMATA actionFormat, BOOL reenumerate);
    HRESULT AddDevice(LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device);
    HRESULT GetDevices(InputDeviceRecord** devices, DWORD* count);
    void UnacquireDevices();
    void AttachToWindow(HWND window);
    HRESULT Configure(HWND window, IUnknown* target, LPDICONFIGUREDEVICESCALLBACK callback, DWORD flags,
                      LPVOID reference);

    static BOOL OnDeviceFound(LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device, DWORD flags,
                              DWORD remaining, LPVOID reference);

    DWORD GetCapacity() const { return m_dwMaxDevices; }

private:
    void ReleaseDevices();

    BOOL m_bCleanupCOM = FALSE;
    HWND m_hWnd = nullptr;
    LPCSTR m_strUserName = nullptr;
    LPDIRECTINPUT8A m_pDI = nullptr;
    std::unique_ptr<InputDeviceRecord[]> m_pDevices;
    DWORD m_dwMaxDevices = 0;
    DWORD m_dwNumDevices = 0;
    DIACTIONFORMATA m_diaf{};
    AddDeviceCallback m_AddDeviceCallback = nullptr;
    DWORD_PTR m_AddDeviceCallbackParam = 0;
};
