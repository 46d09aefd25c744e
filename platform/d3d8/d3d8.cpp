/*
 * Provides the Direct3D 8 entry point and the helpers that give byte sizes for vertex formats and
 * pixel formats. Direct3DCreate8 picks the recording backend when an environment variable reads
 * "recording", and the OpenGL backend in every other case. The size helpers return 0 for anything
 * they cannot size, so a caller can treat 0 as unsupported.
 */
#include "platform/d3d8/d3d8.h"

#include "platform/d3d8/gl/GlDirect3D.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"

#include <cstdlib>
#include <cstring>

IDirect3DDevice8* g_pd3dDevice = nullptr;
ID3DXSprite* g_pSprite = nullptr;

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    // A mismatched SDK version gets null, before any backend is created.
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    const char* backend = std::getenv("TORVIK_D3D8");
    if (backend && std::strcmp(backend, "recording") == 0)
        return Direct3DCreate8Recording(RecordingScript::Default());
    return Direct3DCreate8OpenGL();
}

UINT D3DFvfVertexSize(DWORD fvf)
{
    // Reserved bits make the whole format unsizable.
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2))
        return 0;
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    // Position sizes count floats: 12 bytes for xyz, plus 4 bytes for the rhw or for each blend
    // weight. XYZB3, for example, is 12 + 3 * 4 = 24 bytes.
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
    }
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_PSIZE)
        size += 4;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    // More than eight texture coordinate sets is refused. Each set adds 4 bytes per float, so one
    // 2D set and one 3D set add 8 + 12 = 20 bytes.
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8)
        return 0;
    for (UINT i = 0; i < texCount; ++i)
        size += 4 * D3DFvfTexCoordSize(fvf, i);
    return size;
}

UINT D3DFvfTexCoordSize(DWORD fvf, UINT index)
{
    if (index >= 8)
        return 0;
    // Each coordinate set has a 2-bit format field starting at bit 16. The code not matched by the
    // three cases counts as four floats.
    switch ((fvf >> (16 + 2 * index)) & 3u) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT2: return 2;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    default: return 4;
    }
}

// Bytes per pixel for uncompressed formats. DXT formats and unknown formats give 0; D3DFormatIsDxt
// picks out the DXT ones.
UINT D3DFormatBytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_INDEX16:
    case D3DFMT_UYVY:
    case D3DFMT_YUY2: return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4: return 1;
    default: return 0;
    }
}

bool D3DFormatIsDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}
