// The framework's error boxes.
#include "framework/D3DApplication.h"

#include "platform/win32/messagebox.h"

#include <cstdio>

namespace {

// Maps an HRESULT to its message by comparing the code's bits as an unsigned DWORD. Any code not
// listed gets the generic text.
const char* ErrorText(HRESULT code)
{
    switch (static_cast<DWORD>(code)) {
    case 0x82000001u:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
               "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
               "files that match\nthe installed DirectX DLLs.";
    case 0x82000003u: return "Could not find any compatible Direct3D\ndevices.";
    case 0x82000004u:
        return "Glimmet cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
               "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case 0x82000005u: return "No hardware-accelerated Direct3D devices\nwere found.";
    case 0x82000006u:
        return "The game requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case 0x82000007u:
        return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
               "to see a\nlist of available devices and modes.";
    case 0x82000008u:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
               "settings.\n";
    case 0x82000009u:
        return "The game requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
               "the current desktop display\nsettings.\n";
    case 0x8200000Au:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case 0x8200000Bu: return "Could not load required media.";
    case 0x8200000Cu: return "Could not reset the Direct3D device.";
    case 0x8200000Du:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
               "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
               "full\nreference device.\n";
    case 0x8007000Eu: return "Not enough memory.";
    case 0x8876017Cu: return "Not enough video memory.";
    default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

} // namespace

// Builds the code's message followed by a suffix chosen by type: the exit notice for
// MSGERR_APPMUSTEXIT, the reference-rasterizer notice for MSGWARN_SWITCHEDTOREF, and nothing for
// any other type. std::snprintf cuts the result to size - 1 characters and ends it with a NUL
// whenever size is above zero.
void CD3DApplication::ErrorMessageText(HRESULT code, DWORD type, char* text, size_t size)
{
    const char* suffix = "";
    if (type == MSGERR_APPMUSTEXIT)
        suffix = "\n\nThe game will now exit.";
    else if (type == MSGWARN_SWITCHEDTOREF)
        suffix = "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                 "Direct3D feature set, but runs very slowly.";
    std::snprintf(text, size, "%s%s", ErrorText(code), suffix);
}

// Shows the message in a box with no owner, titled windowTitle, and returns code unchanged so
// callers can write return DisplayErrorMsg(hr, ...). For MSGERR_APPMUSTEXIT it sets runFailed
// before the box appears, and after the user dismisses it sends WM_CLOSE to the main window if
// there is one. Any other type only warns.
HRESULT CD3DApplication::DisplayErrorMsg(HRESULT code, DWORD type)
{
    char text[512];
    ErrorMessageText(code, type, text, sizeof text);
    if (type == MSGERR_APPMUSTEXIT) {
        runFailed = TRUE;
        MessageBoxA(nullptr, text, windowTitle, MB_ICONERROR | MB_OK);
        // SendMessageA runs WM_CLOSE synchronously, so MsgProc has already cleaned up and cleared
        // hWnd when this returns.
        if (hWnd)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
    } else {
        MessageBoxA(nullptr, text, windowTitle, MB_ICONWARNING | MB_OK);
    }
    return code;
}
