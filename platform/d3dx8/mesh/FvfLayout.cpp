/*
 * Derives the byte offset of each component in a flexible-vertex-format record. Offsets follow a
 * fixed order: position, normal, point size, diffuse, specular, then each texture set. Every field
 * keeps its absent default when the code has no position or a vertex size of 0.
 */
#include "platform/d3dx8/mesh/FvfLayout.h"

FvfLayout::FvfLayout(DWORD code) : fvf(code)
{
    const UINT size = D3DFvfVertexSize(code);
    const DWORD position = code & D3DFVF_POSITION_MASK;
    if (size == 0 || position == 0)
        return;
    UINT offset = 0;
    switch (position) {
    case D3DFVF_XYZ: positionSize = 12; break;
    case D3DFVF_XYZRHW: positionSize = 16; break;
    default: positionSize = 12 + 4 * ((position - D3DFVF_XYZRHW) / 2); break; // XYZB1..5
    }
    offset = positionSize;
    if (code & D3DFVF_NORMAL) {
        normal = static_cast<int>(offset);
        offset += 12;
    }
    if (code & D3DFVF_PSIZE) {
        psize = static_cast<int>(offset);
        offset += 4;
    }
    if (code & D3DFVF_DIFFUSE) {
        diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if (code & D3DFVF_SPECULAR) {
        specular = static_cast<int>(offset);
        offset += 4;
    }
    texCount = (code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT i = 0; i < texCount; ++i) {
        tex[i] = static_cast<int>(offset);
        texFloats[i] = D3DFvfTexCoordSize(code, i);
        offset += 4 * texFloats[i];
    }
    // The summed offsets must equal D3DFvfVertexSize; otherwise stride stays 0 and Valid() reports
    // the code as unusable.
    stride = offset == size ? size : 0;
}
