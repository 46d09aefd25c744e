#include "framework/Resources.h"

const DialogTemplate& SettingsDialogTemplate()
{
    static const DialogTemplate dialog = [] {
        DialogTemplate t;
        t.title = "Settings";
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
        t.font = "MS Shell Dlg";
        t.pointSize = 8;
        t.cx = 320;
        t.cy = 129;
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
    registered = true;
    RegisterDialogResource(IDD_SELECTDEVICE, SettingsDialogTemplate());
}
