// The "Settings" dialog and "configmode.cfg".
#include "framework/D3DApplication.h"

#include "framework/AppTimer.h"
#include "framework/Resources.h"
#include "platform/win32/dialog.h"
#include "platform/win32/path.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <istream>
#include <locale>
#include <ostream>

namespace {

// The file holds the adapter number, then width, height, windowed flag (0 or 1) and the numeric
// D3DFORMAT, one per line, all written in the classic locale.
constexpr const char* kConfigFile = "configmode.cfg";

// The dialog's working state, kept between openings.
struct DialogChoice {
    UINT adapter = 0;
    UINT device = 0;
    UINT mode = 0;
    BOOL windowed = FALSE;
    D3DMULTISAMPLE_TYPE multiSampleWindowed = D3DMULTISAMPLE_NONE;
    D3DMULTISAMPLE_TYPE multiSampleFullscreen = D3DMULTISAMPLE_NONE;

    bool operator==(const DialogChoice&) const = default;
};

// A single shared instance, so only one settings dialog can work at a time. oldChoice is the state
// at WM_INITDIALOG and newChoice is what the controls show now.
struct DialogState {
    CD3DApplication* app = nullptr;
    DialogChoice oldChoice;
    DialogChoice newChoice;
};

DialogState g_dialog;

// A decimal number within [low, high]; anything else fails the stream.
template <class T>
std::istream& ReadNumber(std::istream& stream, T& value, long long low, long long high)
{
    // Reads as long long so an out-of-range value is caught before narrowing. For example, "-1"
    // for a UINT field with low 0 sets failbit and leaves value untouched. A stream that has
    // already failed skips everything.
    long long number = 0;
    if (stream >> number) {
        if (number < low || number > high)
            stream.setstate(std::ios::failbit);
        else
            value = static_cast<T>(number);
    }
    return stream;
}

const char* ColorText(D3DFORMAT format)
{
    // Only the two 32-bit formats and the 24-bit one get the first label; every other format gets
    // the second.
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R8G8B8 ? "16 Millions colors"
                                                                                            : "65000 colors";
}

// Rebuilds the controls from the new choice.
void RefreshDialog(HWND dialog)
{
    CD3DApplication* app = g_dialog.app;
    DialogChoice& choice = g_dialog.newChoice;
    HWND adapterList = GetDlgItem(dialog, IDC_ADAPTER_COMBO);
    HWND modeList = GetDlgItem(dialog, IDC_FULLSCREENMODES_COMBO);
    SendMessageA(adapterList, CB_RESETCONTENT, 0, 0);
    SendMessageA(modeList, CB_RESETCONTENT, 0, 0);

    for (UINT a = 0; a < app->adapterCount; ++a) {
        const LRESULT line = SendMessageA(adapterList, CB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(app->adapters[a].identifier.Description));
        SendMessageA(adapterList, CB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(a));
        if (a == choice.adapter)
            SendMessageA(adapterList, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
    }

    // With an out-of-range adapter or device, the mode list stays empty and the buttons keep their
    // previous state.
    if (choice.adapter >= app->adapterCount || choice.device >= app->adapters[choice.adapter].deviceCount)
        return;
    DeviceInfo& device = app->adapters[choice.adapter].devices[choice.device];
    for (UINT m = 0; m < device.modeCount; ++m) {
        const ModeInfo& mode = device.modes[m];
        char text[80];
        std::snprintf(text, sizeof text, "%ld x %ld - %s", static_cast<long>(mode.width),
                      static_cast<long>(mode.height), ColorText(mode.format));
        const LRESULT line = SendMessageA(modeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageA(modeList, CB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(m));
        if (m == choice.mode)
            SendMessageA(modeList, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
    }

    // Every refresh resets the multisample type of the current windowed or fullscreen setting to
    // none, so OK always copies none back for that setting.
    if (choice.windowed)
        choice.multiSampleWindowed = D3DMULTISAMPLE_NONE;
    else
        choice.multiSampleFullscreen = D3DMULTISAMPLE_NONE;

    // The Window button is enabled only when the device can render windowed, and the mode list is
    // disabled while windowed is chosen.
    EnableWindow(GetDlgItem(dialog, IDC_WINDOW), device.canDoWindowed);
    if (choice.windowed) {
        CheckDlgButton(dialog, IDC_WINDOW, BST_CHECKED);
        CheckDlgButton(dialog, IDC_FULLSCREEN, BST_UNCHECKED);
        EnableWindow(modeList, FALSE);
    } else {
        CheckDlgButton(dialog, IDC_WINDOW, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_FULLSCREEN, BST_CHECKED);
        EnableWindow(modeList, TRUE);
    }
}

} // namespace

// Reads width, height, windowed and format in file order, skipping whitespace after each. The
// first value that fails stops the rest, but fields already read stay in record. Any nonzero int
// counts as windowed. Callers check fail() to see whether the record was complete.
std::istream& CD3DApplication::ReadModeRecord(std::istream& stream, ModeInfo& record)
{
    ReadNumber(stream, record.width, 0, UINT_MAX) >> std::ws;
    ReadNumber(stream, record.height, 0, UINT_MAX) >> std::ws;
    INT windowedValue = 0;
    if (ReadNumber(stream, windowedValue, INT_MIN, INT_MAX))
        record.windowed = windowedValue != 0 ? TRUE : FALSE;
    stream >> std::ws;
    DWORD format = 0;
    if (ReadNumber(stream, format, 0, UINT_MAX))
        record.format = static_cast<D3DFORMAT>(format);
    stream >> std::ws;
    return stream;
}

// Writes the four fields one per line in the order ReadModeRecord expects: windowed as 0 or 1, and
// format as its number.
std::ostream& CD3DApplication::WriteModeRecord(std::ostream& stream, const ModeInfo& record)
{
    stream << record.width << std::endl;
    stream << record.height << std::endl;
    stream << (record.windowed ? "1" : "0") << std::endl;
    stream << static_cast<DWORD>(record.format) << std::endl;
    return stream;
}

// Writes the adapter number and savedMode, with width forced to 0 and windowed taken from the
// current state. LoadModeSettings treats width 0 as no usable mode, so a file written here makes
// the next load open the dialog.
void CD3DApplication::WriteModeSettings(const char* folder)
{
    char path[MAX_PATH] = {};
    GetUserDataPath(kConfigFile, folder, path);
    std::ofstream file;
    if (!OpenGameStream(file, path))
        return; // not reported: the start goes on
    // The classic locale keeps digit grouping out of the numbers so ReadNumber can parse them
    // back.
    file.imbue(std::locale::classic());
    ModeInfo record = savedMode;
    record.width = 0;
    record.windowed = windowed;
    file << currentAdapter << std::endl;
    WriteModeRecord(file, record);
    file << std::endl;
}

// Ends in one of two ways. A saved mode with nonzero width becomes currentMode and sets the start
// windowed state, returning S_OK. Any other outcome resets currentAdapter to 0 and returns
// UserSelectNewDevice(true).
HRESULT CD3DApplication::LoadModeSettings(const char* folder)
{
    char path[MAX_PATH] = {};
    GetUserDataPath(kConfigFile, folder, path);
    std::ifstream file;
    const bool opened = OpenGameStream(file, path);
    UINT adapter = 0;
    if (opened) {
        file.imbue(std::locale::classic());
        ReadNumber(file, adapter, 0, UINT_MAX) >> std::ws;
    }
    // A missing file, no adapter number, nothing after it, or an adapter
    // that is not in the list: ask.
    if (!opened || file.fail() || file.eof() || adapter >= adapterCount) {
        currentAdapter = 0;
        return UserSelectNewDevice(true);
    }
    currentAdapter = adapter;
    file >> std::ws;
    // Starting from savedMode keeps its other fields; only the four record fields are replaced.
    ModeInfo record = savedMode;
    ReadModeRecord(file, record);
    const bool complete = !file.fail();
    file.close();
    // A record that breaks off leaves nothing usable: ask.
    if (!complete) {
        currentAdapter = 0;
        return UserSelectNewDevice(true);
    }
    savedMode = record;

    // The file is rewritten only when writeConfig was already 1 on entry, and writeConfig is 1
    // afterwards on every path that gets here.
    if (writeConfig == 1)
        WriteModeSettings(folder);
    writeConfig = 1;

    if (savedMode.width != 0) {
        startWindowed = savedMode.windowed;
        windowed = savedMode.windowed;
        // savedMode is a member, so this pointer stays valid as long as the application object.
        currentMode = &savedMode;
        return S_OK;
    }
    currentAdapter = 0;
    return UserSelectNewDevice(true);
}

// Shows the dialog modally, then reads the adapter, device and mode back from the stored lists
// whether or not the user pressed OK, because the dialog writes to them only on a changed OK. It
// then releases the device, so the caller must build the 3D environment again.
HRESULT CD3DApplication::UserSelectNewDevice(bool atStart)
{
    // When called at run time in fullscreen, it first toggles out of fullscreen; if that fails,
    // the error is fatal.
    if (!atStart && !windowed) {
        if (FAILED(ToggleFullscreen())) {
            DisplayErrorMsg(D3DAPPERR_RESIZEFAILED, MSGERR_APPMUSTEXIT);
            return E_FAIL;
        }
    }

    // this reaches SelectDeviceProc as the lParam of WM_INITDIALOG.
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_SELECTDEVICE), hWnd, SelectDeviceProc,
                    reinterpret_cast<LPARAM>(this));

    AdapterInfo& adapter = adapters[currentAdapter];
    DeviceInfo& dev = adapter.devices[adapter.currentDevice];
    startWindowed = dev.windowed;
    windowed = dev.windowed;
    savedMode.windowed = dev.windowed;
    // From here, currentMode points into the device's mode list rather than at savedMode.
    currentMode = &dev.modes[dev.currentModeIndex];
    currentMode->windowed = dev.windowed;

    if (const HRESULT released = ReleaseDevice(); FAILED(released))
        return released;
    return S_OK;
}

// Runs the dialog, then rebuilds the environment in the chosen windowed state; a failed rebuild is
// fatal. When frames are not moving it sets singleStep and starts, then stops, the timer, as
// Create does.
HRESULT CD3DApplication::ChangeSettings()
{
    HRESULT hr = UserSelectNewDevice(false);
    if (FAILED(hr))
        return hr;
    hr = Initialize3DEnvironment(windowed);
    if (FAILED(hr))
        return DisplayErrorMsg(hr, MSGERR_APPMUSTEXIT);
    if (!frameMoving) {
        singleStep = TRUE;
        AppTimer(AppTimerCommand::Start);
        AppTimer(AppTimerCommand::Stop);
    }
    return S_OK;
}

// WM_INITDIALOG seeds both choices from the application's current selection. Each WM_COMMAND
// updates newChoice and rebuilds the controls. OK copies newChoice back only if it differs from
// oldChoice.
INT_PTR CD3DApplication::SelectDeviceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        CD3DApplication* app = reinterpret_cast<CD3DApplication*>(lParam);
        g_dialog.app = app;
        DialogChoice choice;
        choice.adapter = app->currentAdapter;
        const AdapterInfo& adapter = app->adapters[choice.adapter];
        choice.device = adapter.currentDevice;
        const DeviceInfo& device = adapter.devices[choice.device];
        choice.mode = device.currentModeIndex;
        choice.windowed = device.windowed;
        choice.multiSampleWindowed = device.multiSampleWindowed;
        choice.multiSampleFullscreen = device.multiSampleFullscreen;
        g_dialog.oldChoice = choice;
        g_dialog.newChoice = choice;
        RefreshDialog(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        CD3DApplication* app = g_dialog.app;
        DialogChoice& choice = g_dialog.newChoice;
        // The windowed button is read on every command, so a click on either button is picked up
        // before the refresh.
        choice.windowed = IsDlgButtonChecked(dialog, IDC_WINDOW) == BST_CHECKED ? TRUE : FALSE;
        const WORD id = LOWORD(wParam);
        const WORD notification = HIWORD(wParam);
        if (id == IDOK) {
            if (choice == g_dialog.oldChoice) {
                // An OK with no change ends as IDCANCEL and writes nothing back.
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            app->currentAdapter = choice.adapter;
            AdapterInfo& adapter = app->adapters[choice.adapter];
            adapter.currentDevice = choice.device;
            DeviceInfo& device = adapter.devices[choice.device];
            device.currentModeIndex = choice.mode;
            device.windowed = choice.windowed;
            device.multiSampleWindowed = choice.multiSampleWindowed;
            device.multiSampleFullscreen = choice.multiSampleFullscreen;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (notification == CBN_SELENDOK && id == IDC_ADAPTER_COMBO) {
            const LRESULT line = SendDlgItemMessageA(dialog, IDC_ADAPTER_COMBO, CB_GETCURSEL, 0, 0);
            if (line >= 0 && static_cast<UINT>(line) < app->adapterCount) {
                // The selected line is used as the adapter index, which matches because
                // RefreshDialog adds adapters in index order. Device, mode and windowed come from
                // that adapter's stored selection.
                choice.adapter = static_cast<UINT>(line);
                const AdapterInfo& adapter = app->adapters[choice.adapter];
                choice.device = adapter.currentDevice;
                choice.mode = adapter.devices[choice.device].currentModeIndex;
                choice.windowed = adapter.devices[choice.device].windowed;
            }
        } else if (notification == CBN_SELENDOK && id == IDC_FULLSCREENMODES_COMBO) {
            const LRESULT line = SendDlgItemMessageA(dialog, IDC_FULLSCREENMODES_COMBO, CB_GETCURSEL, 0, 0);
            const DeviceInfo& device = app->adapters[choice.adapter].devices[choice.device];
            if (line >= 0 && static_cast<UINT>(line) < device.modeCount)
                choice.mode = static_cast<UINT>(line);
        }
        RefreshDialog(dialog);
        return TRUE;
    }
    default: return FALSE;
    }
}
