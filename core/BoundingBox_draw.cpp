// The shared unit box and the wireframe drawing of bounding boxes.
#include "core/BoundingBox.h"

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8mesh.h"

// Owned by this file. The create and release functions below are the only writers.
ID3DXMesh* g_pBoxMesh = nullptr;

void CreateDebugBoxMesh()
{
    // Releasing first means a repeated call replaces the mesh instead of leaking the old one.
    ReleaseDebugBoxMesh();
    // The pointer is reset explicitly on failure, so DrawWire's null check skips drawing.
    if (FAILED(D3DXCreateBox(g_pd3dDevice, 1.0f, 1.0f, 1.0f, &g_pBoxMesh, nullptr)))
        g_pBoxMesh = nullptr;
}

void ReleaseDebugBoxMesh()
{
    SAFE_RELEASE(g_pBoxMesh);
}

void CBoundingBox::DrawWire(float r, float g, float b) const
{
    IDirect3DDevice8* device = g_pd3dDevice;
    if (!g_pBoxMesh || !device)
        return;
    D3DXMATRIX scale, move, world;
    // The unit box is scaled by the extents, then translated to centre. A box from (0,0,0) to
    // (2,4,2) gets scale (2,4,2) and is moved to (1,2,1).
    D3DXMatrixScaling(&scale, max.x - min.x, max.y - min.y, max.z - min.z);
    D3DXMatrixTranslation(&move, centre.x, centre.y, centre.z);
    D3DXMatrixMultiply(&world, &scale, &move);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    D3DMATERIAL8 material{};
    material.Diffuse = {r, g, b, 1.0f};
    device->SetMaterial(&material);
    g_pBoxMesh->DrawSubset(0);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The world transform is reset so that later draws are not placed in this box's frame.
    device->SetTransform(D3DTS_WORLD, &identity);
}
