/*
 * Draws one world-space line through the global Direct3D 8 device as an unlit, untextured
 * two-vertex strip, with the three float channels packed into an opaque colour.
 */
#include "core/VectorMath.h"

#include "platform/d3d8/d3d8.h"

namespace {
struct LineVertex {
    D3DXVECTOR3 position;
    D3DCOLOR colour;
};
static_assert(sizeof(LineVertex) == 16);

constexpr DWORD kLineFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// (integer part of c * 255) & 0xFF; out-of-range products give 0, as the
// truncating conversion of the x86 does.
DWORD ChannelByte(float c)
{
    const float scaled = c * 255.0f;
    // NaN fails both comparisons and so also gives 0.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    // Example: 0.5 gives 127 (127.5 truncated); 2.0 gives 510 & 0xFF = 254, so channels above 1
    // wrap.
    return static_cast<DWORD>(static_cast<int>(scaled)) & 0xFFu;
}
}  // namespace

void DrawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float r, float g, float b)
{
    IDirect3DDevice8* device = g_pd3dDevice;
    if (!device)
        return;
    const D3DCOLOR colour = 0xFF000000u | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
    const LineVertex vertices[2] = {{from, colour}, {to, colour}};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    device->SetVertexShader(kLineFVF);
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, vertices, sizeof(LineVertex));
    // Only lighting is restored; the other states set above stay as they were left.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
