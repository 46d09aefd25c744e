// "configmode.cfg" read at start by the application framework. The settings
// dialog a bad file brings up is answered with Enter, without a window.
#include "framework/D3DApplication.h"
#include "fuzz/FuzzSupport.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/win32/dialog.h"
#include "platform/win32/messagebox.h"

namespace {

class FuzzApp : public CD3DApplication {
public:
    FuzzApp() : CD3DApplication(FALSE) { windowTitle = "Torvik"; }
    void UpdateScreenMetrics() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        SetDialogDriver([](HWND dialog) { DialogPressEnter(dialog); });
        SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
        return fuzz::UseScratchDataHome();
    }();
    fuzz::WriteScratchFile("Torvik/configmode.cfg", data, size);
    FuzzApp app;
    app.d3d = Direct3DCreate8Recording(RecordingScript::Default());
    if (SUCCEEDED(app.BuildDeviceList()))
        app.LoadModeSettings("Torvik");
    return 0;
}
