// Pictures (DDS, PNG, JPEG, TGA, BMP) through D3DX texture creation, which
// decodes them with DecodePicture.
#include "fuzz/FuzzSupport.h"
#include "platform/d3dx8/d3dx8tex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO info{};
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(fuzz::Device(), data, static_cast<UINT>(size), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture)))
        texture->Release();
    return 0;
}
