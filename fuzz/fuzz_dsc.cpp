// .dsc animation tables.
#include "fuzz/FuzzSupport.h"
#include "models/SkinnedXModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("model.dsc", data, size);
    CSkinnedXModel model;
    // Only crashes and sanitizer reports count here; nothing ReadDsc answers or leaves behind is
    // checked.
    model.ReadDsc(path.c_str());
    return 0;
}
