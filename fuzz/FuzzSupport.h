// What the fuzz targets share: a scratch folder of the process's own (every
// file a target writes goes there), and a recording Direct3D device.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz {

// A fresh folder under $TORVIK_FUZZ_SCRATCH (else the system's temporary
// folder), removed when the process ends normally.
inline const std::filesystem::path& Scratch()
{
    static const std::filesystem::path path = [] {
        const char* root = std::getenv("TORVIK_FUZZ_SCRATCH");
        std::filesystem::path base = root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "torvik-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Scratch(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return path;
}

// Writes the bytes to `name` in the scratch folder; answers its path.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Scratch() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
    return path.string();
}

// Points XDG_DATA_HOME at the scratch folder (the registry store and
// "configmode.cfg" live below it); answers the game's folder there.
inline std::filesystem::path UseScratchDataHome()
{
    static const std::filesystem::path folder = [] {
        setenv("XDG_DATA_HOME", Scratch().c_str(), 1);
        std::filesystem::create_directories(Scratch() / "Torvik");
        return Scratch() / "Torvik";
    }();
    return folder;
}

// A windowed recording device, made once and kept.
inline IDirect3DDevice8* Device()
{
    static IDirect3DDevice8* device = [] {
        IDirect3D8* d3d = Direct3DCreate8Recording(RecordingScript::Default());
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        IDirect3DDevice8* made = nullptr;
        if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                             &made)))
            std::abort();
        return made;
    }();
    return device;
}

} // namespace fuzz
