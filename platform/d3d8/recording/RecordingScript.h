// What a recording IDirect3D8 answers: adapters with their modes and caps,
// the formats its checks accept, and queues of results for CreateDevice,
// Reset and TestCooperativeLevel (each answer is used once, in order; an
// empty queue means the normal behaviour). Tests may change a shared script
// while devices run.
#pragma once

#include "platform/d3d8/common/CallLog.h"
#include "platform/d3d8/d3d8.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct RecordingAdapter {
    std::string description = "Recording adapter";
    std::string driver = "recording";
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes; // in EnumAdapterModes order
    D3DCAPS8 caps{};                   // the HAL device's caps
};

struct RecordingScript {
    std::vector<RecordingAdapter> adapters;
    // CheckDeviceType: display formats accepted (the back buffer must match,
    // or be its alpha variant).
    std::vector<D3DFORMAT> displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    // CheckDeviceFormat with D3DUSAGE_DEPTHSTENCIL and CheckDepthStencilMatch.
    std::vector<D3DFORMAT> depthFormats = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8};
    // CheckDeviceFormat for textures and surfaces.
    std::vector<D3DFORMAT> textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                             D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,       D3DFMT_L8,
                                             D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5};
    std::deque<HRESULT> createDeviceResults;
    std::deque<HRESULT> resetResults;
    std::deque<HRESULT> cooperativeLevelAnswers;
    // Back-buffer size of a windowed device asked for 0 x 0.
    UINT windowWidth = 640;
    UINT windowHeight = 480;
    // When set, the IDirect3D8 object and every device it creates append
    // their calls here.
    std::shared_ptr<d3d::CallLog> log;

    // One adapter, desktop 1024 x 768 X8R8G8B8, modes 640 x 480, 800 x 600
    // and 1024 x 768 in X8R8G8B8 and R5G6B5, the default HAL caps.
    static RecordingScript Default();
};
