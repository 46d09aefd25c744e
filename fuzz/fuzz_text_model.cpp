// Text models read into both vertex layouts (one and two textures per subset).
#include "fuzz/FuzzSupport.h"
#include "media/TextureManager.h"
#include "models/TexturedModel.h"

#include <sstream>

namespace {

// A mesh model with two textures per subset in the level vertex layout; its render-state hooks do
// nothing, since only reading is exercised.
class CTwoTextureModel : public CMeshModel {
public:
    CTwoTextureModel() : CMeshModel(2, CLevelVertex::FVF) {}
    void SetupRenderStates() override {}
    void SetupTextureStages(DWORD) override {}
};

void Read(CMeshModel& model, const std::string& text)
{
    model.Load(nullptr, 0);
    std::istringstream in(text);
    in >> model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_pd3dDevice = fuzz::Device();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CTexturedModel textured;
    Read(textured, text);
    CTwoTextureModel level;
    // The same text goes into both layouts, so each subset is parsed once with one texture and
    // once with two.
    Read(level, text);
    return 0;
}
