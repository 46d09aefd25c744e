// The program entry: one game application object for the whole run. The
// exit code is 0 after a quit, kExitFailure when the start failed (the box
// said why) or the run ended on a failure.
#include "game/GameApp.h"

#include "platform/win32/module.h"
#include "platform/win32/window.h"

#include <cstdio>

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CMyD3DApplication app(kUserDataFolder);
    if (FAILED(app.Create(instance, kUserDataFolder)))
        return kExitFailure;
    return app.Run();
}

int main()
{
    // Without a display the window cannot open: the video start says so;
    // stop at once instead of failing later inside the device set-up.
    if (!CanOpenWindows())
        return kExitFailure;
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, 0);
}
