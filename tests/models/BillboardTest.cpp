/*
 * Checks the device calls a camera makes to draw billboards, through the recording-device fixture;
 * Sent() turns the log since the last Clear into comparable text. The camera owns one vertex
 * buffer holding a four-vertex quad of 24-byte vertices, made by CreateBillboardBuffer and
 * released before a device Reset can succeed. BeginLitBillboards or BeginBillboards opens a batch
 * and sends its states, DrawBillboardBatched or DrawBillboard places the quad with a world matrix
 * and draws it, and EndBillboards restores some states; Update closes an open batch. The quad's
 * corners follow the camera's orientation as of its last Update.
 */
#include "models/Camera.h"

#include "BillboardCameraFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the text the recording log holds for each kind of call, so expected lists can be written
// with enum names.
std::string RS(D3DRENDERSTATETYPE state, DWORD value)
{
    return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}
std::string TSS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    return "SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " +
           std::to_string(value) + ")";
}
std::string VS(DWORD fvf) { return "SetVertexShader(" + std::to_string(fvf) + ")"; }

const std::string kMaterial = "SetMaterial";
// Stream 0, the camera's own buffer and a 24-byte stride; "vb" is what Sent() writes when the
// pointer matches GetBillboardBuffer().
const std::string kStream = "SetStreamSource(0, vb, 24)";
const std::string kWorld = "SetTransform(" + std::to_string(D3DTS_WORLD) + ")";
// One strip of two triangles from vertex 0, covering the four quad corners.
const std::string kDraw = "DrawPrimitive(" + std::to_string(D3DPT_TRIANGLESTRIP) + ", 0, 2)";

class BillboardTest : public BillboardCameraFixture {
protected:
    // The calls since the last Clear, pointers replaced by what they point at.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& c : script->log->calls) {
            if (c.name == "SetMaterial") {
                out.push_back(kMaterial);
            } else if (c.name == "SetTransform") {
                out.push_back("SetTransform(" + std::to_string(c.args[0]) + ")");
            } else if (c.name == "SetStreamSource") {
                // Compares the logged pointer with the camera's buffer, so expected lists need no
                // real address.
                const bool ours = c.args[1] == reinterpret_cast<std::intptr_t>(camera->GetBillboardBuffer());
                out.push_back("SetStreamSource(" + std::to_string(c.args[0]) + ", " + (ours ? "vb" : "other") +
                              ", " + std::to_string(c.args[2]) + ")");
            } else {
                out.push_back(c.name + "(" + c.text + ")");
            }
        }
        return out;
    }

    std::vector<BillboardVertex> LastDrawnQuad()
    {
        std::vector<BillboardVertex> quad(4);
        // Reads the vertex data the recording device captured at the most recent draw.
        const d3d::RecordedCall* draw = log().Last("DrawPrimitive");
        EXPECT_NE(draw, nullptr);
        if (!draw)
            return {};
        EXPECT_EQ(draw->vertexStride, 24u);
        // Four vertices of 24 bytes each: x, y, z, a diffuse colour and u, v.
        EXPECT_EQ(draw->vertices.size(), 96u);
        // Copies only when the size is right; otherwise the quad stays zeroed and the failed
        // expectation above reports it.
        if (draw->vertices.size() == 96u)
            std::memcpy(quad.data(), draw->vertices.data(), 96);
        return quad;
    }
};

// What BeginLitBillboards sends when no lit batch is open: stage 0 wraps and multiplies texture by
// diffuse, stage 1 is off, lighting on, specular off, blending on, z-writes off, then the shader,
// the stream and the material.
const std::vector<std::string> kLitBatchStates = {
    TSS(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP),
    TSS(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP),
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE),
    RS(D3DRS_LIGHTING, TRUE),
    RS(D3DRS_SPECULARENABLE, FALSE),
    RS(D3DRS_ALPHABLENDENABLE, TRUE),
    RS(D3DRS_ZWRITEENABLE, FALSE),
    VS(0x142),
    kStream,
    kMaterial,
};

const std::vector<std::string> kUnlitBatchStates = {
    TSS(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP),
    TSS(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP),
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE),
    RS(D3DRS_LIGHTING, FALSE),
    RS(D3DRS_ALPHABLENDENABLE, TRUE),
    VS(0x142),
};

// Takes the first list by value and appends the second, leaving both arguments unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(BillboardTest, BufferFollowsTheDeviceResetProtocol)
{
    // Created in the default pool, dynamic and write-only, with the billboard format.
    camera->ReleaseBillboardBuffer();
    EXPECT_EQ(camera->GetBillboardBuffer(), nullptr);
    // A second release finds no buffer and makes no device call.
    camera->ReleaseBillboardBuffer();  // nothing to release
    log().Clear();
    ASSERT_EQ(camera->CreateBillboardBuffer(), D3D_OK);
    // Creation makes exactly one device call.
    ASSERT_EQ(log().calls.size(), 1u);
    const d3d::RecordedCall& create = log().calls[0];
    EXPECT_EQ(create.name, "CreateVertexBuffer");
    // 96 bytes is four vertices of 24; pool and the other arguments are checked as logged.
    EXPECT_EQ(create.args[0], 96);
    EXPECT_EQ(create.args[1], 0x208);
    EXPECT_EQ(create.args[2], 0x142);
    EXPECT_EQ(create.args[3], D3DPOOL_DEFAULT);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(camera->GetBillboardBuffer()->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 96u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);

    // Creating again replaces the buffer (the first one is released).
    ASSERT_EQ(camera->CreateBillboardBuffer(), D3D_OK);

    // Reset refuses while the buffer lives: the owner invalidates first, then restores.
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // The recording device refuses Reset while the default-pool buffer is alive.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    camera->ReleaseBillboardBuffer();
    pp = WindowedParameters();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(camera->CreateBillboardBuffer(), D3D_OK);

    // Destroying a camera gives its buffer back.
    camera.reset();
    pp = WindowedParameters();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
}

TEST_F(BillboardTest, CreateWithoutDeviceFails)
{
    // With no global device the buffer cannot be made and stays null; the global is put back for
    // the rest of the fixture.
    g_pd3dDevice = nullptr;
    EXPECT_TRUE(FAILED(camera->CreateBillboardBuffer()));
    EXPECT_EQ(camera->GetBillboardBuffer(), nullptr);
    g_pd3dDevice = device;
}

TEST_F(BillboardTest, LitBatchSendsItsStatesOnce)
{
    const D3DXCOLOR red(1.0f, 0.0f, 0.0f, 0.5f);
    const D3DXCOLOR blue(0.0f, 0.0f, 1.0f, 1.0f);
    camera->BeginLitBillboards(red);
    EXPECT_EQ(Sent(), kLitBatchStates);
    EXPECT_TRUE(camera->IsLitBatchOpen());
    EXPECT_FALSE(camera->IsUnlitBatchOpen());

    log().Clear();
    // A lit Begin on an already open lit batch sends only the material, the first kMaterial of the
    // list below; the draw adds its own material, world and draw, and End its restores, leaving
    // lighting on.
    camera->BeginLitBillboards(blue);
    camera->DrawBillboardBatched(D3DXVECTOR3(1.0f, 2.0f, 3.0f), 4.0f, red);
    camera->EndBillboards();
    EXPECT_EQ(Sent(), (std::vector<std::string>{kMaterial, kMaterial, kWorld, kDraw, VS(0x42),
                                                RS(D3DRS_ALPHABLENDENABLE, FALSE), RS(D3DRS_ZWRITEENABLE, TRUE),
                                                RS(D3DRS_SPECULARENABLE, TRUE)}));
    EXPECT_FALSE(camera->IsLitBatchOpen());

    // The draw's material is the billboard's colour; specular and power are never written.
    const d3d::RecordedCall* draw = log().Last("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    const D3DMATERIAL8& m = draw->state->material;
    // Diffuse, ambient and emissive take the billboard's colour, red, not the blue given to the
    // second Begin.
    for (const D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Emissive})
        EXPECT_EQ(D3DXCOLOR(*c), red);
    EXPECT_EQ(D3DXCOLOR(m.Specular), D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m.Power, 0.0f);
    const D3DMATRIX& world = draw->state->world[0];
    D3DXMATRIX expected;
    // The world matrix is a uniform scale by the size with the centre as translation: size 4 at
    // (1, 2, 3).
    D3DXMatrixScaling(&expected, 4.0f, 4.0f, 4.0f);
    expected._41 = 1.0f;
    expected._42 = 2.0f;
    expected._43 = 3.0f;
    EXPECT_EQ(D3DXMATRIX(world), expected);
    EXPECT_EQ(draw->state->renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    EXPECT_EQ(draw->state->renderStates[D3DRS_ZWRITEENABLE], DWORD(FALSE));
    EXPECT_EQ(draw->state->vertexShader, 0x142u);
}

TEST_F(BillboardTest, UnlitBatchRefreshesTheColourOperationOnEveryBegin)
{
    camera->BeginBillboards(false);
    // A fresh unlit Begin first sets the stage-0 colour operation to SELECTARG1.
    EXPECT_EQ(Sent(), Join({TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1)}, kUnlitBatchStates));
    EXPECT_TRUE(camera->IsUnlitBatchOpen());

    log().Clear();
    // Begin(true) on an open unlit batch sends only the tint, texture factor as ARG2 and MODULATE,
    // not the whole list.
    camera->BeginBillboards(true);
    camera->DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 5.0f), 2.0f, D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    camera->EndBillboards();
    EXPECT_EQ(Sent(), (std::vector<std::string>{TSS(0, D3DTSS_COLORARG2, D3DTA_TFACTOR),
                                                TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE), kStream, kWorld, kDraw,
                                                VS(0x42), RS(D3DRS_ALPHABLENDENABLE, FALSE),
                                                RS(D3DRS_ZWRITEENABLE, TRUE), RS(D3DRS_LIGHTING, TRUE)}));
    // The colour of an unlit billboard is not used.
    EXPECT_EQ(log().Count("SetMaterial"), 0u);
    // End leaves the stage-0 operations as the batch left them.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D3DTA_TFACTOR);
}

TEST_F(BillboardTest, CameraUpdateClosesTheBatch)
{
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    // Update closes the lit batch, so End afterwards sends only the restores both modes share.
    camera->Update();
    EXPECT_FALSE(camera->IsLitBatchOpen());
    log().Clear();
    camera->EndBillboards();
    // Neither specular nor lighting is restored.
    EXPECT_EQ(Sent(), (std::vector<std::string>{VS(0x42), RS(D3DRS_ALPHABLENDENABLE, FALSE),
                                                RS(D3DRS_ZWRITEENABLE, TRUE)}));

    camera->BeginBillboards(false);
    camera->Update();
    log().Clear();
    // Update closed the unlit batch, so this Begin sends the full unlit list again instead of the
    // short tint change.
    camera->BeginBillboards(false);
    EXPECT_EQ(Sent(), Join({TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1)}, kUnlitBatchStates));
}

TEST_F(BillboardTest, SwitchingModesWithinABatch)
{
    // Lit then unlit then one End: lighting back on, specular left off.
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    // An unlit Begin while a lit batch is open switches mode and closes the lit batch.
    camera->BeginBillboards(false);
    EXPECT_FALSE(camera->IsLitBatchOpen());
    camera->EndBillboards();
    // Ending as the unlit batch turns lighting back on, but the specular the lit Begin turned off
    // stays off.
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), DWORD(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));

    // Unlit then lit: the lit Begin sends all its states again.
    camera->BeginBillboards(false);
    log().Clear();
    // An open unlit batch is not a lit one, so the lit Begin sends every lit state.
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Sent(), kLitBatchStates);
    log().Clear();
    camera->EndBillboards();
    // Closing as lit restores specular as well, and lighting is left as the lit Begin set it.
    EXPECT_EQ(Sent(), (std::vector<std::string>{VS(0x42), RS(D3DRS_ALPHABLENDENABLE, FALSE),
                                                RS(D3DRS_ZWRITEENABLE, TRUE), RS(D3DRS_SPECULARENABLE, TRUE)}));
}

TEST_F(BillboardTest, QuadFacesTheCameraUnmirrored)
{
    // Yaw 90 looks along +X: the camera's left is +Z, its up +Y.
    camera->SetAngleY(90.0f);
    camera->Update();
    camera->BeginBillboards(false);
    camera->DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->EndBillboards();
    const std::vector<BillboardVertex> quad = LastDrawnQuad();
    ASSERT_EQ(quad.size(), 4u);
    struct Corner {
        float y, z, u, v;
    } corners[] = {{0.5f, 0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {-0.5f, -0.5f, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(quad[i].x, 0.0f, 1e-6f);
        EXPECT_NEAR(quad[i].y, corners[i].y, 1e-6f);
        EXPECT_NEAR(quad[i].z, corners[i].z, 1e-6f);
        // The billboard colour is not written into the unlit quad's vertices.
        EXPECT_EQ(quad[i].diffuse, 0u);
        EXPECT_EQ(quad[i].u, corners[i].u);
        EXPECT_EQ(quad[i].v, corners[i].v);
    }
    // Seen from the camera the strip's first triangle (0, 1, 2) runs clockwise.
    D3DXVECTOR3 view[3];
    for (int i = 0; i < 3; ++i) {
        // Shifted 10 units along +X, the view direction, so the points lie in front of the camera
        // at the origin.
        const D3DXVECTOR3 p(quad[i].x + 10.0f, quad[i].y, quad[i].z);  // 10 units ahead
        D3DXVec3TransformCoord(&view[i], &p, camera->GetViewMatrix());
    }
    // The z part of the 2D cross product of two edges in view space; negative means the turn from
    // edge 0-1 to edge 0-2 is clockwise.
    const float cross = (view[1].x - view[0].x) * (view[2].y - view[0].y) -
                        (view[1].y - view[0].y) * (view[2].x - view[0].x);
    EXPECT_LT(cross, 0.0f);
}

TEST_F(BillboardTest, BuildBillboardSpansSizeAroundCentre)
{
    camera->SetAngleY(180.0f);  // left is +X
    camera->Update();
    BillboardVertex quad[4];
    camera->BuildBillboard(D3DXVECTOR3(10.0f, 20.0f, 30.0f), 8.0f, quad);
    // Size 8 gives a half-extent of 4: x is 10 plus 4 on the left (+X) corners and minus 4 on the
    // right, and y is 20 plus 4 on top and minus 4 below.
    const float x[4] = {14.0f, 6.0f, 14.0f, 6.0f};
    const float y[4] = {24.0f, 24.0f, 16.0f, 16.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad[i].x, x[i], 1e-5f);
        EXPECT_NEAR(quad[i].y, y[i], 1e-5f);
        EXPECT_NEAR(quad[i].z, 30.0f, 1e-5f);
    }
}

TEST_F(BillboardTest, StaleCameraDrawsTheQuadOfItsLastUpdate)
{
    camera->BeginBillboards(false);
    camera->DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->EndBillboards();
    const std::vector<BillboardVertex> before = LastDrawnQuad();
    ASSERT_EQ(before.size(), 4u);
    // At yaw 0 the first, upper-left corner of a unit quad sits at x -0.5.
    EXPECT_NEAR(before[0].x, -0.5f, 1e-6f);  // left is -X at yaw 0

    camera->SetAngleY(180.0f);  // stale: the buffer is not rewritten
    camera->BeginBillboards(false);
    camera->DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->EndBillboards();
    // Without Update the buffer still holds the yaw-0 quad.
    EXPECT_EQ(std::memcmp(LastDrawnQuad().data(), before.data(), 96), 0);

    camera->Update();
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->DrawBillboardBatched(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->EndBillboards();
    // After Update the lit path draws the yaw-180 quad, whose left corner is at x +0.5.
    EXPECT_NEAR(LastDrawnQuad()[0].x, 0.5f, 1e-6f);
}

TEST_F(BillboardTest, BeginWithoutBufferDoesNotCrash)
{
    camera->ReleaseBillboardBuffer();
    camera->BeginBillboards(false);
    camera->DrawBillboard(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->BeginLitBillboards(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->DrawBillboardBatched(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    camera->EndBillboards();
    // Any draw the camera sends without a buffer must fail; sending none passes too.
    for (const d3d::RecordedCall* draw : log().All("DrawPrimitive"))
        EXPECT_TRUE(FAILED(draw->result));
}

}  // namespace
