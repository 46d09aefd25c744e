// .x files through the skinned-model loader, then one animation step.
#include "fuzz/FuzzSupport.h"
#include "models/SkinnedXModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("skinned.x", data, size);
    g_pd3dDevice = fuzz::Device();
    // No texture manager: names in the file are not opened.
    CSkinnedXModel model;
    if (SUCCEEDED(model.LoadXFile(path.c_str())))
        model.Animate(0.5f);
    return 0;
}
