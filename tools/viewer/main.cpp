// torvik-viewer [model.x]: shows an animated .x model (see ViewerApp.h).
#include "tools/viewer/ViewerApp.h"

int main(int argc, char** argv)
{
    CViewerApp app(argc > 1 ? argv[1] : kViewerDefaultModel);
    if (FAILED(app.Create(nullptr, "Torvik")))
        return 1;
    return app.Run();
}
