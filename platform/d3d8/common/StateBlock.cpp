/*
 * Gives transform state types a dense slot number and back, and sorts render and stage states into
 * pixel and vertex groups. Slots run 0 for view, 1 for projection, 2 to 9 for the eight texture
 * transforms and 10 onward for world matrices. kTransformSlotCount means the type has no slot.
 */
#include "platform/d3d8/common/StateBlock.h"

namespace d3d {

// For example, D3DTS_TEXTURE3 maps to 5 and D3DTS_WORLDMATRIX(2) maps to 12; a type outside these
// ranges maps to kTransformSlotCount.
std::size_t TransformSlot(D3DTRANSFORMSTATETYPE type)
{
    const DWORD t = type;
    if (t == D3DTS_VIEW)
        return 0;
    if (t == D3DTS_PROJECTION)
        return 1;
    if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7)
        return 2 + (t - D3DTS_TEXTURE0);
    if (t >= D3DTS_WORLD && t < D3DTS_WORLD + kWorldMatrixCount)
        return 10 + (t - D3DTS_WORLD);
    return kTransformSlotCount;
}

// There is no range check: every slot from 10 up maps to a world matrix, so callers should pass
// only slots TransformSlot returns. For example, slot 5 gives D3DTS_TEXTURE3.
D3DTRANSFORMSTATETYPE TransformOfSlot(std::size_t slot)
{
    if (slot == 0)
        return D3DTS_VIEW;
    if (slot == 1)
        return D3DTS_PROJECTION;
    if (slot < 10)
        return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + (slot - 2));
    return D3DTS_WORLDMATRIX(slot - 10);
}

// The pixel and vertex lists overlap: shade mode and fog start, end and density appear in both.
// States in neither list, such as D3DRS_ZVISIBLE and D3DRS_DEBUGMONITORTOKEN, return false from
// both functions.
bool IsPixelRenderState(DWORD s)
{
    switch (s) {
    case D3DRS_ZENABLE:
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE:
    case D3DRS_LINEPATTERN:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_EDGEANTIALIAS:
    case D3DRS_ZBIAS:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_WRAP0:
    case D3DRS_WRAP1:
    case D3DRS_WRAP2:
    case D3DRS_WRAP3:
    case D3DRS_WRAP4:
    case D3DRS_WRAP5:
    case D3DRS_WRAP6:
    case D3DRS_WRAP7:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_BLENDOP:
        return true;
    default:
        return false;
    }
}

bool IsVertexRenderState(DWORD s)
{
    switch (s) {
    case D3DRS_SHADEMODE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_CULLMODE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_AMBIENT:
    case D3DRS_COLORVERTEX:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_LOCALVIEWER:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_PATCHEDGESTYLE:
    case D3DRS_PATCHSEGMENTS:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_TWEENFACTOR:
    case D3DRS_POSITIONORDER:
    case D3DRS_NORMALORDER:
        return true;
    default:
        return false;
    }
}

// Every stage state from 1 to D3DTSS_MAX_COUNT - 1 counts as pixel state except the
// texture-coordinate index, the texture transform flags and the value 12. Zero and values at or
// past the end are rejected.
bool IsPixelStageState(DWORD s)
{
    return s != D3DTSS_TEXCOORDINDEX && s != D3DTSS_TEXTURETRANSFORMFLAGS && s != 12 && s > 0 &&
           s < D3DTSS_MAX_COUNT;
}

// These are exactly the two states excluded above, so apart from 12, each stage state in range
// falls in exactly one group.
bool IsVertexStageState(DWORD s) { return s == D3DTSS_TEXCOORDINDEX || s == D3DTSS_TEXTURETRANSFORMFLAGS; }

} // namespace d3d
