// The framework's resources: the main icon and the "Settings" dialog with
// the ids of its controls. The icon is not built into the program: it is
// read from kMainIconFile in the working folder (the game's data folder).
#pragma once

#include "platform/win32/dialog.h"

constexpr WORD IDI_MAIN_ICON = 101;
constexpr const char* kMainIconFile = "torvik.png";
constexpr WORD IDD_SELECTDEVICE = 144;
constexpr int IDC_ADAPTER_COMBO = 1002;
constexpr int IDC_FULLSCREENMODES_COMBO = 1003;
constexpr int IDC_WINDOW = 1016;
constexpr int IDC_FULLSCREEN = 1018;

// Resource 144, "Settings".
const DialogTemplate& SettingsDialogTemplate();
// Registers the icon and every dialog above (once). Without a usable icon
// file the window gets none; standard error says so.
void RegisterFrameworkResources();
// Adds the picture in `file` as the program's icon resource `id`. False when
// the file cannot be read or is not an icon's picture: the resource is left
// as it was and one line on standard error names the file and the reason.
bool RegisterIconFile(WORD id, const char* file);
