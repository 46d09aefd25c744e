// The program entry: one game application object for the whole run.
#include "game/GameApp.h"

#include "platform/win32/module.h"
#include "platform/win32/window.h"

#include <cstdio>

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CMyD3DApplication app(kUserDataFolder);
    if (FAILED(app.Create(instance, kUserDataFolder)))
        return 1;
    return app.Run();
}

int main()
{
    // Without a display the window cannot open: the video start says so;
    // stop at once instead of failing later inside the device set-up.
    if (!CanOpenWindows())
        return 1;
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, 0);
}
