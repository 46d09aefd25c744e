// torvik-bspconv: converts a Quake III map into a level and checks that the
// game reads the level back.
//   torvik-bspconv MAP_NAME LEVELS_DIR [--maps DIR]
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "tools/bspconv/BspConverter.h"
#include "world/Level.h"

namespace {

void Usage(std::ostream& out)
{
    out << "usage: torvik-bspconv MAP_NAME LEVELS_DIR [--maps DIR]\n"
           "Converts the Quake III map DIR/MAP_NAME.bsp (IBSP version 46) into the level\n"
           "LEVELS_DIR/MAP_NAME/MAP_NAME.s3d, its texture list MAP_NAME.s3d.tex and one\n"
           "lightmapN.tga per lightmap beside it, then reads the level back as the game does.\n"
           "DIR defaults to the setting TORVIK_MAPS_DIR (now \""
        << MapsDir() << "\").\n";
}

// Reads the level on a recording device; prints what it holds.
bool ReadBack(const std::string& levelPath)
{
    IDirect3D8* d3d = Direct3DCreate8Recording(std::make_shared<RecordingScript>(RecordingScript::Default()));
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                         &g_pd3dDevice))) {
        std::cerr << "torvik-bspconv: no recording device to read the level back\n";
        if (d3d)
            d3d->Release();
        return false;
    }
    bool ok = false;
    {
        CLevel level;
        ok = level.Load(levelPath.c_str(), 0);
        if (ok)
            std::cout << "read back: " << level.GetSubsetCount() << " subsets, " << level.m_nodeCount << " nodes, "
                      << level.m_leafCount << " leaves, " << level.m_brushCount << " brushes, "
                      << level.m_entityCount << " brush entities, " << level.m_playerStartCount
                      << " player starts, " << level.m_monsterStartCount << " monsters, " << level.m_items.size()
                      << " items, " << level.m_waypointCount << " waypoints, " << level.m_cameraCount
                      << " cameras\n";
    }
    g_pd3dDevice->Release();
    g_pd3dDevice = nullptr;
    d3d->Release();
    if (!ok)
        std::cerr << "torvik-bspconv: " << levelPath << ": the game does not read the level written\n";
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::string name, levels, maps;
    bool mapsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            return 0;
        }
        if (arg == "--maps" && i + 1 < argc) {
            maps = argv[++i];
            mapsGiven = true;
        } else if (name.empty() && arg.rfind("--", 0) != 0) {
            name = arg;
        } else if (levels.empty() && arg.rfind("--", 0) != 0) {
            levels = arg;
        } else {
            Usage(std::cerr);
            return 2;
        }
    }
    if (name.empty() || levels.empty()) {
        Usage(std::cerr);
        return 2;
    }
    if (levels.back() != '/' && levels.back() != '\\')
        levels += '/';
    const std::string levelPath = levels + name + "/" + name + ".s3d";

    CBspConverter converter(nullptr);
    if (mapsGiven)
        converter.SetMapsFolder(maps);
    if (!converter.OpenBsp(name.c_str())) {
        std::cerr << "torvik-bspconv: cannot read the map: " << converter.LastError() << "\n";
        return 1;
    }
    const bool converted = converter.Convert(levels.c_str(), levelPath.c_str());
    for (const std::string& warning : converter.Warnings())
        std::cerr << "torvik-bspconv: warning: " << warning << "\n";
    converter.Close();
    if (!converted) {
        std::cerr << "torvik-bspconv: cannot write the level: " << converter.LastError() << "\n";
        return 1;
    }
    std::cout << "wrote " << levelPath << ", " << levelPath << ".tex and " << converter.Lightmaps().size()
              << " lightmaps\n";
    return ReadBack(levelPath) ? 0 : 1;
}
