// The level file: the bytes become a level file with an empty texture list
// beside it, loaded on a recording device. A level that loads must pass the
// index check, write out, and answer collision queries.
#include "media/TextureManager.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "tests/support/WindowedParameters.h"
#include "world/Level.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct Setup {
    Setup()
    {
        d3d = Direct3DCreate8Recording(std::make_shared<RecordingScript>(RecordingScript::Default()));
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                             &g_pd3dDevice)))
            std::abort();
        g_pTextureManager = new CTextureManager(255);
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("fuzz_level_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "level.s3d").string();
        std::ofstream(path + ".tex");
    }

    IDirect3D8* d3d = nullptr;
    std::string path;
};

void Query(CLevel& level)
{
    const D3DXVECTOR3 a(96, 20, 96);
    D3DXVECTOR3 end(300, 5, -40);
    level.TraceMove(a, end, 16, 8, 0.6f, kMaskBody);
    level.TestPathStep(a, D3DXVECTOR3(96, 20, 400), 0, kMaskNavigation);
    D3DXVECTOR3 p = a;
    level.ProbeFloor(p, 64, 64, 12, kMaskNavigation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    std::ofstream(setup.path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                      static_cast<std::streamsize>(size));
    CLevel level;
    if (!level.LoadWithTextureList(setup.path.c_str(), nullptr)) {
        if (level.GetMesh() || level.m_nodeCount || level.m_waypointCount || !level.m_items.empty())
            std::abort();  // a refused file leaves nothing behind
        return 0;
    }
    if (!level.CheckBspIndices())
        std::abort();
    std::ostringstream out;
    CLevel::Write(out, level);
    Query(level);
    return 0;
}
