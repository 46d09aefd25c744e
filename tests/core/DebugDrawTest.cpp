/*
 * Checks DrawDebugLine and CBrush::DrawNormals against a recording device. That device logs each
 * call with its arguments, the vertex bytes passed and a snapshot of the device state at that
 * moment. The tests read back the two position-plus-colour vertices of a line strip, the states
 * set for the draw, the order of device calls and what is restored afterwards. A last test checks
 * that a line call with no device returns quietly.
 */
#include "core/Brush.h"
#include "core/VectorMath.h"
#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class DebugDrawTest : public RecordingDeviceFixture {};

// Matches the XYZ|DIFFUSE vertex layout: three floats and a packed colour, 16 bytes, so two
// vertices make the 32 recorded bytes.
struct LineVertex {
    float x, y, z;
    DWORD colour;
};

TEST_F(DebugDrawTest, LineColoursStatesAndVertices)
{
    struct Case {
        float r, g, b;
        DWORD colour;
    };
    // Each channel is scaled by 255, truncated and masked to 8 bits with no clamping, so 2.0 gives
    // 510 & 0xFF = 0xFE; alpha is 0xFF in every case.
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 0xFFFF7F00},  // 0.5 truncates to 127
        {1.0f, 1.0f, 1.0f, 0xFFFFFFFF},
        {0.0f, 0.0f, 0.25f, 0xFF00003F},
        {2.0f, -1.0f, 0.0f, 0xFFFE0100},  // (510 & 0xFF), (-255 & 0xFF)
    };
    for (const Case& c : cases) {
        script->log->Clear();
        DrawDebugLine(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(-4, 5, 6), c.r, c.g, c.b);
        const d3d::RecordedCall* draw = script->log->Last("DrawPrimitiveUP");
        ASSERT_NE(draw, nullptr);
        ASSERT_EQ(draw->args.size(), 4u);
        EXPECT_EQ(draw->args[0], D3DPT_LINESTRIP);
        // One primitive from a two-vertex line strip, with a stride of 16 bytes.
        EXPECT_EQ(draw->args[1], 1);
        EXPECT_EQ(draw->args[3], 16);
        ASSERT_EQ(draw->vertices.size(), 32u);
        LineVertex v[2];
        std::memcpy(v, draw->vertices.data(), sizeof v);
        EXPECT_EQ(v[0].x, 1.0f);
        EXPECT_EQ(v[0].z, 3.0f);
        EXPECT_EQ(v[1].x, -4.0f);
        EXPECT_EQ(v[1].y, 5.0f);
        EXPECT_EQ(v[0].colour, c.colour);
        EXPECT_EQ(v[1].colour, c.colour);

        // During the draw: unlit, vertex colour, no texture, identity world.
        ASSERT_NE(draw->state, nullptr);
        const d3d::DeviceState& s = *draw->state;
        EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
        EXPECT_EQ(s.renderStates[D3DRS_DIFFUSEMATERIALSOURCE], static_cast<DWORD>(D3DMCS_COLOR1));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
        EXPECT_EQ(s.vertexShader, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
        const D3DMATRIX identity = d3d::IdentityMatrix();
        EXPECT_EQ(std::memcmp(&s.world[0], &identity, sizeof identity), 0);
        // Only one call follows the draw: the SetRenderState that turns lighting back on.
        const std::vector<std::string> expected = {"SetTransform",    "SetTextureStageState", "SetRenderState",
                                                   "SetRenderState",  "SetVertexShader",      "DrawPrimitiveUP",
                                                   "SetRenderState"};
        EXPECT_EQ(script->log->Names(), expected);
    }
    // Lighting comes back on; the other states stay as set.
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_DIFFUSEMATERIALSOURCE), static_cast<DWORD>(D3DMCS_COLOR1));
}

// Only the second plane's line is read: its normal points down y, so the line runs 64 units from
// the given point down to y = 20 - 64, in white.
TEST_F(DebugDrawTest, BrushNormalsAreWhiteLinesOf64)
{
    CBrush brush;
    brush.Init(2);
    brush.SetPlane(0, D3DXVECTOR4(1, 0, 0, 5), 0x800);
    brush.SetPlane(1, D3DXVECTOR4(0, -1, 0, 5), 0x800);
    brush.DrawNormals(D3DXVECTOR3(10, 20, 30));
    const auto draws = script->log->All("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    LineVertex v[2];
    std::memcpy(v, draws[1]->vertices.data(), sizeof v);
    EXPECT_EQ(v[0].y, 20.0f);
    EXPECT_EQ(v[1].y, 20.0f - 64.0f);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
}

// Runs without the fixture, so no device exists; the test passes if the call returns without a
// crash.
TEST(DebugDraw, NothingWithoutADevice)
{
    ASSERT_EQ(g_pd3dDevice, nullptr);
    DrawDebugLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1, 1, 1);
}

}  // namespace
