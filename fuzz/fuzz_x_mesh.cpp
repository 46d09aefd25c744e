// .x files (text, binary, compressed) through D3DXLoadMeshFromX.
#include "fuzz/FuzzSupport.h"
#include "platform/d3dx8/d3dx8mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("mesh.x", data, size);
    LPD3DXMESH mesh = nullptr;
    LPD3DXBUFFER adjacency = nullptr;
    LPD3DXBUFFER materials = nullptr;
    DWORD materialCount = 0;
    // Loaded into system memory with 32-bit indices; adjacency and materials are asked for so
    // those outputs are built too.
    if (SUCCEEDED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, fuzz::Device(), &adjacency,
                                    &materials, &materialCount, &mesh))) {
        // The mesh and adjacency are released without a check, materials only when the loader set
        // it.
        mesh->Release();
        adjacency->Release();
        if (materials)
            materials->Release();
    }
    return 0;
}
