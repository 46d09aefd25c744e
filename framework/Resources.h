// The framework's resources: the main icon and the "Settings" dialog with
// the ids of its controls.
#pragma once

#include "platform/win32/dialog.h"

constexpr WORD IDI_MAIN_ICON = 101;
constexpr WORD IDD_SELECTDEVICE = 144;
constexpr int IDC_ADAPTER_COMBO = 1002;
constexpr int IDC_FULLSCREENMODES_COMBO = 1003;
constexpr int IDC_WINDOW = 1016;
constexpr int IDC_FULLSCREEN = 1018;

// Resource 144, "Settings".
const DialogTemplate& SettingsDialogTemplate();
// Registers every dialog above with the dialog manager (once).
void RegisterFrameworkResources();
