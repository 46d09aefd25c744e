// torvik-bspconv: converts a Quake III map into a level through the game
// world's level load with its import branch, headless on the recording
// device, so the level is read back as the game reads it.
//   torvik-bspconv MAP_NAME LEVELS_DIR [--maps DIR]
#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "actors/GameWorld.h"
#include "core/Settings.h"
#include "media/TextureManager.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "tools/bspconv/BspConverter.h"
#include "world/Level.h"

namespace {

// Slot count for the texture manager that exists only during the read-back load.
constexpr UINT kTextureCapacity = 255;

// Set from main to the c_str() of a string that lives until main returns. While it is null, the
// converter keeps its own folder.
const char* g_mapsFolder = nullptr; // --maps, else the setting
// Set only after a successful write. ConvertAndLoad uses it to tell a conversion that failed and
// already reported itself from a level that was written but then not accepted by the load.
bool g_converted = false;           // the import branch wrote the level

// The import branch: converts with messages for the user.
bool ConvertMap(const char* dir, const char* name, const char* levelPath)
{
    CBspConverter converter(nullptr);
    if (g_mapsFolder)
        converter.SetMapsFolder(g_mapsFolder);
    if (!converter.OpenBsp(name)) {
        std::cerr << "torvik-bspconv: cannot read the map: " << converter.LastError() << "\n";
        return false;
    }
    // Warnings are printed whether or not Convert succeeded, and before Close, because they are
    // read from the converter.
    const bool converted = converter.Convert(dir, levelPath);
    for (const std::string& warning : converter.Warnings())
        std::cerr << "torvik-bspconv: warning: " << warning << "\n";
    converter.Close();
    if (!converted) {
        std::cerr << "torvik-bspconv: cannot write the level: " << converter.LastError() << "\n";
        return false;
    }
    // Only the printed copy gets forward slashes; levelPath itself is untouched. For example,
    // "levels\tropic\tropic.s3d" is shown as "levels/tropic/tropic.s3d".
    std::string shown(levelPath);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    // The texture list is named by appending ".tex" to the level path.
    std::cout << "wrote " << shown << ", " << shown << ".tex and " << converter.Lightmaps().size() << " lightmaps\n";
    g_converted = true;
    return true;
}

// Goes to std::cout for --help and to std::cerr for argument errors.
void Usage(std::ostream& out)
{
    out << "usage: torvik-bspconv MAP_NAME LEVELS_DIR [--maps DIR]\n"
           "Converts the Quake III map DIR/MAP_NAME.bsp (IBSP version 46) into the level\n"
           "LEVELS_DIR/MAP_NAME/MAP_NAME.s3d, its texture list MAP_NAME.s3d.tex and one\n"
           "lightmapN.tga per lightmap beside it, then reads the level back as the game does.\n"
           "DIR defaults to the setting TORVIK_MAPS_DIR (now \""
        << MapsDir() << "\").\n";
}

// Loads the level with the import flag on a recording device, as the game's
// world does; prints what it holds.
bool ConvertAndLoad(const std::string& levels, const std::string& name)
{
    // The device is created straight into g_pd3dDevice, so the level load below uses it through
    // the global. On failure, only the factory is released.
    IDirect3D8* d3d = Direct3DCreate8Recording(std::make_shared<RecordingScript>(RecordingScript::Default()));
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                         &g_pd3dDevice))) {
        std::cerr << "torvik-bspconv: no recording device to load the level on\n";
        if (d3d)
            d3d->Release();
        return false;
    }
    // The texture manager must exist before the world loads. It is deleted only after the world's
    // scope ends and before the device is released.
    g_pTextureManager = new CTextureManager(kTextureCapacity);
    bool ok = false;
    {
        // The importer is installed only around this one LoadLevel call and is cleared right after
        // it.
        CGameWorld::SetLevelImporter(&ConvertMap);
        CGameWorld world(0, 0, 0);
        // The third argument is the import flag.
        ok = world.LoadLevel(levels.c_str(), name.c_str(), true);
        CGameWorld::SetLevelImporter(nullptr);
        const CLevel* level = world.m_pLevel;
        // If the conversion itself failed, ConvertMap has already reported it, so the extra
        // message is printed only for a level that was written but could not be loaded.
        if (ok && level)
            std::cout << "read back: " << level->GetSubsetCount() << " subsets, " << level->m_nodeCount
                      << " nodes, " << level->m_leafCount << " leaves, " << level->m_brushCount << " brushes, "
                      << level->m_entityCount << " brush entities, " << level->m_playerStartCount
                      << " player starts, " << level->m_monsterStartCount << " monsters, " << level->m_items.size()
                      << " items, " << level->m_waypointCount << " waypoints, " << level->m_cameraCount
                      << " cameras\n";
        else if (g_converted)
            std::cerr << "torvik-bspconv: " << levels << name << "/" << name
                      << ".s3d: the game does not read the level written\n";
    }
    delete g_pTextureManager;
    g_pTextureManager = nullptr;
    g_pd3dDevice->Release();
    g_pd3dDevice = nullptr;
    d3d->Release();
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
        // A trailing "--maps" with no value falls through to the rejection below, because it
        // starts with "--".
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
    // A separator is added so that levels + name forms a path. For example, "out" becomes "out/",
    // and the message reads "out/tropic/tropic.s3d".
    if (levels.back() != '/' && levels.back() != '\\')
        levels += '/';
    if (mapsGiven)
        g_mapsFolder = maps.c_str();
    // Exit codes: 0 when the level was converted and read back, 1 when either step failed, 2 for
    // bad arguments.
    return ConvertAndLoad(levels, name) ? 0 : 1;
}
