/*
 * Resets a DeviceState to the values a newly created or reset Direct3D 8 device reports, and finds
 * the matrix behind a transform state type. SetDefaults zeroes the render-state and stage-state
 * arrays first, then writes each default that differs or is worth listing, so any state not named
 * reads as 0. Float-valued states go in as their bit patterns through FloatToDword. Both Transform
 * overloads share one template, so const and non-const lookups resolve every type the same way.
 */
#include "platform/d3d8/common/DeviceState.h"

namespace d3d {

D3DMATRIX IdentityMatrix()
{
    // Value-initialization zeroes all sixteen entries, so only the diagonal needs setting.
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

void DeviceState::SetDefaults(DeviceState& s, UINT width, UINT height)
{
    // Render states not assigned below, such as the wrap states, keep this zero.
    std::memset(s.renderStates, 0, sizeof s.renderStates);
    DWORD* rs = s.renderStates;
    rs[D3DRS_ZENABLE] = D3DZB_TRUE; // with an automatic depth buffer; the device corrects it otherwise
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_LINEPATTERN] = 0;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_ZVISIBLE] = 0;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    // The slot holds the float's bits, so 1.0f is stored as its bit pattern and not as the integer
    // 1; readers must go through DwordToFloat.
    rs[D3DRS_FOGSTART] = FloatToDword(0.0f);
    rs[D3DRS_FOGEND] = FloatToDword(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatToDword(1.0f);
    rs[D3DRS_EDGEANTIALIAS] = FALSE;
    rs[D3DRS_ZBIAS] = 0;
    rs[D3DRS_RANGEFOGENABLE] = FALSE;
    rs[D3DRS_STENCILENABLE] = FALSE;
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILREF] = 0;
    // All bits set in both masks lets every stencil bit take part in the test and in writes.
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_VERTEXBLEND] = D3DVBF_DISABLE;
    rs[D3DRS_CLIPPLANEENABLE] = 0;
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = FALSE;
    rs[D3DRS_POINTSIZE] = FloatToDword(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatToDword(0.0f);
    rs[D3DRS_POINTSPRITEENABLE] = FALSE;
    rs[D3DRS_POINTSCALEENABLE] = FALSE;
    rs[D3DRS_POINTSCALE_A] = FloatToDword(1.0f);
    rs[D3DRS_POINTSCALE_B] = FloatToDword(0.0f);
    rs[D3DRS_POINTSCALE_C] = FloatToDword(0.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_PATCHEDGESTYLE] = 0;
    rs[D3DRS_PATCHSEGMENTS] = FloatToDword(1.0f);
    rs[D3DRS_DEBUGMONITORTOKEN] = 0;
    rs[D3DRS_POINTSIZE_MAX] = FloatToDword(64.0f);
    rs[D3DRS_INDEXEDVERTEXBLENDENABLE] = FALSE;
    // The low four bits are D3D8's D3DCOLORWRITEENABLE flags for red, green, blue and alpha, so
    // every channel is written.
    rs[D3DRS_COLORWRITEENABLE] = 0x0000000Fu;
    rs[D3DRS_TWEENFACTOR] = FloatToDword(0.0f);
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 5; // D3DORDER_CUBIC
    rs[D3DRS_NORMALORDER] = 1;   // D3DORDER_LINEAR

    // Only stage 0 combines anything: color is texture times current and alpha is the texture's.
    // Every later stage starts disabled, so the cascade ends after stage 0. Stage n reads
    // texture-coordinate set n, so stage 3 uses set 3.
    for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) {
        DWORD* ts = s.stageStates[stage];
        std::memset(ts, 0, sizeof(DWORD) * D3DTSS_MAX_COUNT);
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_BORDERCOLOR] = 0;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MIPMAPLODBIAS] = 0;
        ts[D3DTSS_MAXMIPLEVEL] = 0;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // The pointer is only cleared; no Unbind is called here, so bindings the state held are
        // not released by this function.
        s.textures[stage] = nullptr;
        s.texture[stage] = IdentityMatrix();
    }

    // The texture matrices were reset in the stage loop; view, projection and all
    // kWorldMatrixCount world matrices become identity here.
    s.view = IdentityMatrix();
    s.projection = IdentityMatrix();
    for (D3DMATRIX& m : s.world)
        m = IdentityMatrix();
    s.material = D3DMATERIAL8{};
    // With the map empty, every light index reads as never set again.
    s.lights.clear();
    s.stream = nullptr;
    s.streamStride = 0;
    s.indices = nullptr;
    s.baseVertexIndex = 0;
    s.vertexShader = 0;
    s.pixelShader = 0;
    // The viewport spans the whole back buffer from the origin with depth 0 to 1; for 640 x 480
    // that is X 0, Y 0, Width 640, Height 480.
    s.viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
    std::memset(s.clipPlanes, 0, sizeof s.clipPlanes);
}

namespace {
// decltype(&s.view) follows the constness of State, so a const DeviceState yields const D3DMATRIX*
// and a mutable one D3DMATRIX*. Types other than view, projection, the eight texture types and the
// first kWorldMatrixCount world indices return null. For example, D3DTS_WORLD + 3 gives world[3],
// while D3DTS_WORLD + 256 lies past the array and gives null.
template <class State>
auto* TransformOf(State& s, D3DTRANSFORMSTATETYPE type)
{
    const DWORD t = type;
    decltype(&s.view) m = nullptr;
    if (t == D3DTS_VIEW)
        m = &s.view;
    else if (t == D3DTS_PROJECTION)
        m = &s.projection;
    else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7)
        m = &s.texture[t - D3DTS_TEXTURE0];
    else if (t >= D3DTS_WORLD && t < D3DTS_WORLD + kWorldMatrixCount)
        m = &s.world[t - D3DTS_WORLD];
    return m;
}
} // namespace

D3DMATRIX* DeviceState::Transform(D3DTRANSFORMSTATETYPE type) { return TransformOf(*this, type); }

const D3DMATRIX* DeviceState::Transform(D3DTRANSFORMSTATETYPE type) const { return TransformOf(*this, type); }

} // namespace d3d
