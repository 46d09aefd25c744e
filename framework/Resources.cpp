/*
 * Describes the framework's Settings dialog as a template built once on first use, and registers
 * it as a program resource together with the main icon. RegisterFrameworkResources is the entry
 * point: it runs once per process, registering the icon from its file and then the dialog under
 * IDD_SELECTDEVICE.
 */
#include "framework/Resources.h"

#include "platform/win32/icon.h"
#include "platform/win32/module.h"
#include "platform/win32/path.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Far more than any picture of kMaxIconSide on a side takes.
constexpr std::size_t kMaxIconFileBytes = std::size_t{4} << 20;

} // namespace

const DialogTemplate& SettingsDialogTemplate()
{
    // The lambda runs on the first call only; every later call returns a reference to the same
    // object.
    static const DialogTemplate dialog = [] {
        DialogTemplate t;
        t.title = "Settings";
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
        t.font = "MS Shell Dlg";
        t.pointSize = 8;
        t.cx = 320;
        t.cy = 129;
        // The items with id -1 are the two group boxes and the label, which no IDC_ constant
        // names.
        t.items = {
            {"BUTTON", "Display Device", -1, BS_GROUPBOX, 13, 7, 293, 35},
            {"COMBOBOX", "", IDC_ADAPTER_COMBO, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 123, 23, 177, 100},
            {"BUTTON", "Rendering mode", -1, BS_GROUPBOX, 14, 47, 292, 50},
            {"BUTTON", "Use desktop &window", IDC_WINDOW, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 27, 61, 85, 15},
            {"BUTTON", "&Fullscreen mode:", IDC_FULLSCREEN, BS_AUTORADIOBUTTON, 27, 76, 75, 15},
            {"COMBOBOX", "", IDC_FULLSCREENMODES_COMBO, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP, 125, 75,
             175, 204},
            {"BUTTON", "Play !", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 135, 106, 50, 14},
            {"STATIC", "Graphic Card :", -1, SS_LEFT | WS_GROUP, 30, 26, 46, 8},
        };
        return t;
    }();
    return dialog;
}

void RegisterFrameworkResources()
{
    static bool registered = false;
    if (registered)
        return;
    // The flag is set before registering, so a second call does not retry a failed icon load.
    registered = true;
    RegisterIconFile(IDI_MAIN_ICON, kMainIconFile);
    RegisterDialogResource(IDD_SELECTDEVICE, SettingsDialogTemplate());
}

bool RegisterIconFile(WORD id, const char* file)
{
    std::vector<BYTE> bytes;
    std::string reason;
    HICON__ icon;
    // The file is read with a 4 MiB cap and parsed as an icon picture only as a check; the
    // resource that gets registered is the file's raw bytes.
    if (!ReadGameFile(file, kMaxIconFileBytes, bytes, &reason) || !ReadIconPicture(bytes.data(), bytes.size(), icon, &reason)) {
        std::fprintf(stderr, "window icon %s not loaded: %s\n", file, reason.c_str());
        return false;
    }
    // Type RT_GROUP_ICON; the one picture stands for the group.
    AddProgramResource("#" + std::to_string(id), "#14", bytes.data(), static_cast<DWORD>(bytes.size()));
    return true;
}
