// .x files through the static model loader (CMeshModel::LoadX).
#include "fuzz/FuzzSupport.h"
#include "models/TexturedModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("model.x", data, size);
    g_pd3dDevice = fuzz::Device();
    // No texture manager: names in the file are not opened.
    CTexturedModel model;
    model.LoadX(path.c_str(), size > 0 ? data[0] % 3 : 0);
    return 0;
}
