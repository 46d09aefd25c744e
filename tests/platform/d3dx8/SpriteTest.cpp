// ID3DXSprite on the recording device: the states it draws with and gives
// back, the quad it sends (corners, texture coordinates, colour).
#include "platform/d3dx8/d3dx8sprite.h"

#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Must match the XYZRHW | DIFFUSE | TEX1 layout checked at the end of ExpectSpriteStates. LastQuad
// copies the recorded bytes straight into this struct, and the stride is checked against its size.
struct Vertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

// Two textures: the 64 x 32 one is drawn, and the 8 x 8 one is bound by the caller's states, so a
// restored binding can be told apart from a stale one.
class SpriteTest : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RecordingDeviceFixture::SetUp());
        ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture), D3D_OK);
        ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_other), D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(device, &m_sprite), D3D_OK);
        // The log is cleared so that creation calls do not count in the tests.
        log().Clear();
    }
    void TearDown() override
    {
        // The sprite pointer is null when a test has already released it.
        if (m_sprite) {
            EXPECT_EQ(m_sprite->Release(), 0u);
        }
        // Stage 0 may still hold m_other from SetCallerStates, so it is unbound before the
        // textures are released.
        device->SetTexture(0, nullptr);
        m_texture->Release();
        m_other->Release();
        RecordingDeviceFixture::TearDown();
    }
    // The four vertices of the last draw.
    std::vector<Vertex> LastQuad() const
    {
        const d3d::RecordedCall* draw = log().Last("DrawPrimitiveUP");
        if (!draw) {
            ADD_FAILURE() << "nothing drawn";
            return {};
        }
        // The quad is drawn as a strip of two triangles from four vertices.
        EXPECT_EQ(draw->args[0], D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(draw->args[1], 2);
        EXPECT_EQ(draw->vertexStride, sizeof(Vertex));
        // The vertex count comes from the byte count. A short buffer yields fewer vertices, which
        // callers catch with their size assertions.
        std::vector<Vertex> quad(draw->vertices.size() / sizeof(Vertex));
        std::memcpy(quad.data(), draw->vertices.data(), quad.size() * sizeof(Vertex));
        return quad;
    }
    // The caller's states, all unlike the sprite's.
    void SetCallerStates()
    {
        // Each value differs from what the sprite draws with, so a state that is not put back
        // shows up in ExpectCallerStates.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTexture(0, m_other);
        device->SetVertexShader(0x112);
    }
    void ExpectCallerStates() const
    {
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
        EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(TRUE));
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
        EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
        EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
        EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
        EXPECT_EQ(StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
        IDirect3DBaseTexture8* bound = nullptr;
        device->GetTexture(0, &bound);
        EXPECT_EQ(bound, m_other);
        if (bound)
            bound->Release();
        DWORD shader = 0;
        device->GetVertexShader(&shader);
        EXPECT_EQ(shader, 0x112u);
    }
    // The device state the last draw ran with.
    void ExpectSpriteStates() const
    {
        // The recorded state is a snapshot taken at draw time, so it shows the sprite's states
        // even after they have been restored.
        const d3d::RecordedCall* draw = log().Last("DrawPrimitiveUP");
        ASSERT_NE(draw, nullptr);
        const d3d::DeviceState& s = *draw->state;
        EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
        EXPECT_EQ(s.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(s.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
        EXPECT_EQ(s.renderStates[D3DRS_ZENABLE], DWORD(D3DZB_FALSE));
        EXPECT_EQ(s.renderStates[D3DRS_ZWRITEENABLE], DWORD(FALSE));
        EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], DWORD(FALSE));
        EXPECT_EQ(s.renderStates[D3DRS_FOGENABLE], DWORD(FALSE));
        EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
        // The texture is multiplied by the vertex diffuse colour in both colour and alpha, which
        // is how the tint and the half-transparent draws work.
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG2], DWORD(D3DTA_DIFFUSE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAOP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAARG2], DWORD(D3DTA_DIFFUSE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_ADDRESSU], DWORD(D3DTADDRESS_WRAP));
        EXPECT_EQ(s.stageStates[0][D3DTSS_ADDRESSV], DWORD(D3DTADDRESS_WRAP));
        // Stage 1 is disabled so that the caller's stage-1 modulate does not alter the result.
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(s.textures[0], m_texture);
        EXPECT_EQ(s.vertexShader, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    }

    IDirect3DTexture8* m_texture = nullptr;  // 64 x 32
    IDirect3DTexture8* m_other = nullptr;
    ID3DXSprite* m_sprite = nullptr;
};

TEST_F(SpriteTest, DrawOutsideBeginSetsAndRestoresItsStates)
{
    SetCallerStates();
    const D3DXVECTOR2 at(10, 20);
    // Outside Begin, a single Draw sets its states, draws and restores the caller's states.
    ASSERT_EQ(m_sprite->Draw(m_texture, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF), D3D_OK);
    ExpectSpriteStates();
    ExpectCallerStates();
    EXPECT_EQ(log().Count("DrawPrimitiveUP"), 1u);

    // Only the states that differ are set and put back: a second draw with
    // the caller's lighting already off sets it neither way.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    log().Clear();
    ASSERT_EQ(m_sprite->Draw(m_texture, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF), D3D_OK);
    for (const d3d::RecordedCall* call : log().All("SetRenderState"))
        EXPECT_NE(call->args[0], D3DRS_LIGHTING);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    // Worked: nine render states still differ, each set once before the draw and once after,
    // giving 18 calls.
    EXPECT_EQ(log().Count("SetRenderState"), 2u * 9); // nine differ: set, then put back
    // The vertex shader and the texture are each set once and then put back once.
    EXPECT_EQ(log().Count("SetVertexShader"), 2u);
    EXPECT_EQ(log().Count("SetTexture"), 2u);

    // A null texture draws nothing and changes nothing.
    log().Clear();
    EXPECT_EQ(m_sprite->Draw(nullptr, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(log().Count("DrawPrimitiveUP"), 0u);
    // The null texture is rejected before any state is touched.
    EXPECT_EQ(log().Count("SetRenderState"), 0u);
}

TEST_F(SpriteTest, BeginAndEndBracketManyDraws)
{
    SetCallerStates();
    // End without Begin fails, and a second Begin while one is open fails.
    EXPECT_EQ(m_sprite->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_sprite->Begin(), D3D_OK);
    EXPECT_EQ(m_sprite->Begin(), D3DERR_INVALIDCALL);
    log().Clear();
    ASSERT_EQ(m_sprite->Draw(m_texture, nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(m_sprite->Draw(m_texture, nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(log().Count("DrawPrimitiveUP"), 2u);
    // The log was cleared after Begin, so draws inside a Begin/End pair set no render states of
    // their own; Begin already did.
    EXPECT_EQ(log().Count("SetRenderState"), 0u);
    ExpectSpriteStates();
    ASSERT_EQ(m_sprite->End(), D3D_OK);
    ExpectCallerStates();

    // A lost device ends an open Begin.
    ASSERT_EQ(m_sprite->Begin(), D3D_OK);
    // OnLostDevice must restore the caller's states. The Begin that follows the reset succeeds,
    // which shows the open Begin was closed.
    EXPECT_EQ(m_sprite->OnLostDevice(), D3D_OK);
    ExpectCallerStates();
    EXPECT_EQ(m_sprite->OnResetDevice(), D3D_OK);
    EXPECT_EQ(m_sprite->Begin(), D3D_OK);
    EXPECT_EQ(m_sprite->End(), D3D_OK);
}

TEST_F(SpriteTest, QuadCornersFollowScaleRotationCentreAndTranslation)
{
    const float pi = 3.14159265f;
    struct Case {
        const char* what;
        RECT rect;
        bool useRect;
        D3DXVECTOR2 scale, centre;
        float rotation;
        D3DXVECTOR2 move;
        // The corners are in triangle-strip order.
        float corners[4][2];  // top-left, top-right, bottom-left, bottom-right (before the half-pixel shift)
        float uv[2][2];       // top-left and bottom-right
    } cases[] = {
        {"whole texture", {}, false, {1, 1}, {0, 0}, 0, {10, 20},
         {{10, 20}, {74, 20}, {10, 52}, {74, 52}}, {{0, 0}, {1, 1}}},
        {"region, scaled", {16, 8, 48, 24}, true, {2, 0.5f}, {0, 0}, 0, {100, 50},
         {{100, 50}, {164, 50}, {100, 58}, {164, 58}}, {{0.25f, 0.25f}, {0.75f, 0.75f}}},
        {"quarter turn about (16, 16)", {0, 0, 32, 32}, true, {1, 1}, {16, 16}, pi / 2, {0, 0},
         {{32, 0}, {32, 32}, {0, 0}, {0, 32}}, {{0, 0}, {0.5f, 1}}},
        {"half turn about the centre of the scaled quad", {0, 0, 32, 32}, true, {2, 2}, {32, 32}, pi, {5, 5},
         {{69, 69}, {5, 69}, {69, 5}, {5, 5}}, {{0, 0}, {0.5f, 1}}},
        {"region larger than the texture", {0, 0, 128, 64}, true, {1, 1}, {0, 0}, 0, {0, 0},
         {{0, 0}, {128, 0}, {0, 64}, {128, 64}}, {{0, 0}, {2, 2}}},
        {"mirrored", {0, 0, 64, 32}, true, {-1, 1}, {0, 0}, 0, {64, 0},
         {{64, 0}, {0, 0}, {64, 32}, {0, 32}}, {{0, 0}, {1, 1}}},
    };
    // Quarter turn: the top-left corner lies at (-16, -16) from the centre. A clockwise quarter
    // turn with y pointing down moves it to (16, -16), and adding the centre gives (32, 0). In the
    // half turn, the centre (32, 32) is the middle of the quad after scaling. A region of 128 x 64
    // gives UVs up to 2, which rely on the wrap address mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m_sprite->Draw(m_texture, c.useRect ? &c.rect : nullptr, &c.scale, &c.centre, c.rotation, &c.move,
                                 0x80FF8040),
                  D3D_OK);
        const std::vector<Vertex> quad = LastQuad();
        ASSERT_EQ(quad.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            // Each corner is shifted by -0.5 so that texel centres line up with pixel centres.
            EXPECT_NEAR(quad[i].x, c.corners[i][0] - 0.5f, 1e-4) << "corner " << i;
            EXPECT_NEAR(quad[i].y, c.corners[i][1] - 0.5f, 1e-4) << "corner " << i;
            EXPECT_EQ(quad[i].rhw, 1.0f);
            // Every vertex carries the draw colour unchanged.
            EXPECT_EQ(quad[i].color, 0x80FF8040u);
        }
        EXPECT_FLOAT_EQ(quad[0].u, c.uv[0][0]);
        EXPECT_FLOAT_EQ(quad[0].v, c.uv[0][1]);
        EXPECT_FLOAT_EQ(quad[3].u, c.uv[1][0]);
        EXPECT_FLOAT_EQ(quad[3].v, c.uv[1][1]);
    }

    // DrawTransform takes the matrix as given.
    D3DXMATRIX m;
    // Worked: the 64 x 32 texture scaled by (0.5, 2) is 32 x 64. With the translation (7, 9), the
    // bottom-right corner lands at (39, 73) before the half-pixel shift.
    D3DXMatrixScaling(&m, 0.5f, 2.0f, 1.0f);
    m._41 = 7;
    m._42 = 9;
    ASSERT_EQ(m_sprite->DrawTransform(m_texture, nullptr, &m, 0xFFFFFFFF), D3D_OK);
    const std::vector<Vertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[3].x, 7 + 32 - 0.5f);
    EXPECT_FLOAT_EQ(quad[3].y, 9 + 64 - 0.5f);
}

TEST_F(SpriteTest, HoldsItsDeviceWhileItLives)
{
    IDirect3DDevice8* got = nullptr;
    ASSERT_EQ(m_sprite->GetDevice(&got), D3D_OK);
    EXPECT_EQ(got, device);
    // GetDevice added a reference, so releasing it returns the count held while the sprite is
    // alive.
    const ULONG withSprite = got->Release();
    EXPECT_EQ(m_sprite->Release(), 0u);
    m_sprite = nullptr;
    // After the sprite is released, AddRef returns that same count again, which means the sprite
    // held exactly one reference.
    EXPECT_EQ(device->AddRef(), withSprite);
    device->Release();
    ID3DXSprite* none = nullptr;
    // A null device and a null out pointer are both rejected.
    EXPECT_EQ(D3DXCreateSprite(nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSprite(device, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
