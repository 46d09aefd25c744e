// The shared unit box and the wireframe box draw, on the recording device.
#include "core/BoundingBox.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class BoxDrawTest : public RecordingDeviceFixture {
protected:
    void TearDown() override
    {
        ReleaseDebugBoxMesh();
        RecordingDeviceFixture::TearDown();
    }
};

TEST_F(BoxDrawTest, WireframeThroughTheScaledUnitBox)
{
    const CBoundingBox box(D3DXVECTOR3(-1, 0, 2), D3DXVECTOR3(3, 8, 4));
    script->log->Clear();
    box.DrawWire(1, 1, 1); // no box mesh yet: nothing
    EXPECT_TRUE(script->log->calls.empty());

    CreateDebugBoxMesh();
    ASSERT_NE(g_pBoxMesh, nullptr);
    EXPECT_EQ(g_pBoxMesh->GetNumFaces(), 12u);
    script->log->Clear();
    box.DrawWire(0.5f, 0.25f, 1.0f);

    const auto draws = script->log->All("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    const d3d::DeviceState& state = *draws[0]->state;
    EXPECT_EQ(state.renderStates[D3DRS_FILLMODE], DWORD(D3DFILL_WIREFRAME));
    EXPECT_EQ(state.renderStates[D3DRS_LIGHTING], DWORD(FALSE));
    EXPECT_EQ(state.renderStates[D3DRS_DIFFUSEMATERIALSOURCE], DWORD(D3DMCS_MATERIAL));
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(state.material.Diffuse.r, 0.5f);
    EXPECT_EQ(state.material.Diffuse.b, 1.0f);
    EXPECT_EQ(state.material.Diffuse.a, 1.0f);
    EXPECT_EQ(state.material.Ambient.r, 0.0f);
    // The unit box scaled to 4 x 8 x 2 and moved to the centre (1, 4, 3).
    const D3DMATRIX& world = state.world[0];
    EXPECT_EQ(world._11, 4.0f);
    EXPECT_EQ(world._22, 8.0f);
    EXPECT_EQ(world._33, 2.0f);
    EXPECT_EQ(world._41, 1.0f);
    EXPECT_EQ(world._42, 4.0f);
    EXPECT_EQ(world._43, 3.0f);

    // Afterwards: solid, lit, identity world; stage 0 colour stays disabled.
    DWORD value = 0;
    g_pd3dDevice->GetRenderState(D3DRS_FILLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DFILL_SOLID));
    g_pd3dDevice->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    g_pd3dDevice->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    D3DMATRIX after;
    g_pd3dDevice->GetTransform(D3DTS_WORLD, &after);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(&after, &identity, sizeof after), 0);

    // Creating again replaces the box; releasing twice is harmless.
    CreateDebugBoxMesh();
    ASSERT_NE(g_pBoxMesh, nullptr);
    ReleaseDebugBoxMesh();
    ReleaseDebugBoxMesh();
    EXPECT_EQ(g_pBoxMesh, nullptr);
}

TEST(BoxDraw, NoDeviceNoBoxMesh)
{
    IDirect3DDevice8* saved = g_pd3dDevice;
    g_pd3dDevice = nullptr;
    CreateDebugBoxMesh();
    EXPECT_EQ(g_pBoxMesh, nullptr);
    g_pd3dDevice = saved;
}

} // namespace
