// A state block: which states it holds and their values. Textures, stream
// and index buffers it holds are bound (kept alive) by the device.
#pragma once

#include "platform/d3d8/common/DeviceState.h"

#include <bitset>

namespace d3d {

// Transform slots: 0 view, 1 projection, 2..9 texture 0..7, 10.. world 0..255.
constexpr std::size_t kTransformSlotCount = 10 + kWorldMatrixCount;
std::size_t TransformSlot(D3DTRANSFORMSTATETYPE type); // kTransformSlotCount when not a transform
D3DTRANSFORMSTATETYPE TransformOfSlot(std::size_t slot);

struct StateBlock {
    struct LightFlags {
        bool light = false;
        bool enable = false;
    };

    DeviceState values;
    std::bitset<D3DRS_MAX_COUNT> renderStates;
    std::bitset<D3DTSS_MAX_COUNT> stageStates[D3DTSS_STAGE_COUNT];
    std::bitset<kTransformSlotCount> transforms;
    std::map<DWORD, LightFlags> lights;
    std::bitset<D3DTSS_STAGE_COUNT> textures;
    std::bitset<kClipPlaneCount> clipPlanes;
    bool material = false;
    bool stream = false;
    bool indices = false;
    bool vertexShader = false;
    bool pixelShader = false;
    bool viewport = false;

    StateBlock() { DeviceState::SetDefaults(values, 0, 0); }
};

// The states D3D8 puts in a CreateStateBlock block of each type.
bool IsPixelRenderState(DWORD state);
bool IsVertexRenderState(DWORD state);
bool IsPixelStageState(DWORD state);
bool IsVertexStageState(DWORD state);

} // namespace d3d
