/*
 * Tests the D3DUtilOther helpers: light setup, per-format texture colour keys, loading textures
 * and vertex shaders from files, cube-map face views and the trackball rotation. The fixture
 * creates a windowed HAL device through the recording Direct3D in SetUp and releases it in
 * TearDown. Its helpers build a 4 x 2 single-level managed texture and write or read its texels
 * through LockRect. SmallBmp builds a bitmap in memory, which MediaFileLoaders writes into a
 * scratch folder before loading it.
 */
#include "framework/D3DUtilOther.h"

#include "platform/d3d8/recording/RecordingDevice.h"
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/d3dx8/d3dx8err.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace d3dutil_other_test {

using namespace testsupport;

namespace {

class D3DUtilOtherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Device creation is asserted, so if it fails the test stops and m_device stays null,
        // which TearDown has to tolerate.
        auto script = std::make_shared<RecordingScript>(RecordingScript::Default());
        m_d3d = Direct3DCreate8Recording(script);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_device),
                  D3D_OK);
    }
    void TearDown() override
    {
        // This check is needed because SetUp can abort before m_device is filled in.
        if (m_device)
            m_device->Release();
        m_d3d->Release();
    }

    // A 4 x 2 texture of `format` holding `texels` (2 or 4 bytes each, row by row).
    IDirect3DTexture8* Texture(D3DFORMAT format, const std::vector<DWORD>& texels)
    {
        IDirect3DTexture8* texture = nullptr;
        // The texture is 4 wide, 2 high, with one level in the managed pool. If fewer than 8
        // texels are given, the rest keep whatever the texture was created with.
        EXPECT_EQ(m_device->CreateTexture(4, 2, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        WriteTexels(texture, texels);
        return texture;
    }
    static UINT Bytes(IDirect3DTexture8* texture)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        // Any format other than A8R8G8B8 counts as 2 bytes, so the fixture only handles the 16-bit
        // formats and A8R8G8B8.
        return desc.Format == D3DFMT_A8R8G8B8 ? 4 : 2;
    }
    static void WriteTexels(IDirect3DTexture8* texture, const std::vector<DWORD>& texels)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const UINT bytes = Bytes(texture);
        for (size_t i = 0; i < texels.size(); ++i)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + (i / 4) * locked.Pitch + (i % 4) * bytes, &texels[i], bytes);
        texture->UnlockRect(0);
    }
    static std::vector<DWORD> ReadTexels(IDirect3DTexture8* texture)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const UINT bytes = Bytes(texture);
        // All 8 texels are always read back. Each DWORD starts at 0 and only `bytes` bytes are
        // overwritten, so 16-bit texels come back zero-extended.
        std::vector<DWORD> out(8, 0);
        for (size_t i = 0; i < 8; ++i)
            std::memcpy(&out[i], static_cast<BYTE*>(locked.pBits) + (i / 4) * locked.Pitch + (i % 4) * bytes, bytes);
        texture->UnlockRect(0);
        return out;
    }

    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
};

// A 2 x 2 24-bit BMP written by hand.
std::vector<std::uint8_t> SmallBmp()
{
    std::vector<std::uint8_t> b;
    const std::uint32_t rowBytes = 8;  // 6 bytes of texels, padded to 4
    b.push_back('B');
    b.push_back('M');
    // The total file size is the 54-byte headers plus 2 rows of 8 bytes, which is 70.
    PutU32(b, 54 + 2 * rowBytes);
    PutU32(b, 0);
    // Pixel data starts right after the 14-byte file header and the 40-byte info header.
    PutU32(b, 54);
    // The info header size is 40, followed by a width and height of 2.
    PutU32(b, 40);
    PutU32(b, 2);
    PutU32(b, 2);
    // One plane at 24 bits per pixel.
    PutU16(b, 1);
    PutU16(b, 24);
    // No compression, 16 bytes of image data, then the same pixels-per-metre value for both axes.
    PutU32(b, 0);
    PutU32(b, 2 * rowBytes);
    PutU32(b, 2835);
    PutU32(b, 2835);
    // The colours-used and important-colours counts are both zero.
    PutU32(b, 0);
    PutU32(b, 0);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 6; ++i)
            b.push_back(static_cast<std::uint8_t>(40 * row + i));
        // Two padding bytes bring each 6-byte row up to 8.
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

}  // namespace

TEST(D3DUtilOther, InitLight)
{
    // Filling with 0x7F means every field checked below must have been written by InitLight rather
    // than left zero by chance.
    D3DLIGHT8 light;
    std::memset(&light, 0x7F, sizeof(light));
    InitLight(light, D3DLIGHT_DIRECTIONAL, 0.0f, -3.0f, 4.0f);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.b, 1.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_EQ(light.Position.y, -3.0f);
    // The direction (0, -3, 4) has length 5, so it is normalised to (0, -0.6, 0.8), while Position
    // keeps the raw -3.
    EXPECT_FLOAT_EQ(light.Direction.y, -0.6f);
    EXPECT_FLOAT_EQ(light.Direction.z, 0.8f);
    EXPECT_EQ(light.Range, 1000.0f);
    EXPECT_EQ(light.Specular.r, 0.0f);
    EXPECT_EQ(light.Ambient.g, 0.0f);
    EXPECT_EQ(light.Falloff, 0.0f);
    EXPECT_EQ(light.Attenuation2, 0.0f);
    EXPECT_EQ(light.Phi, 0.0f);
}

// In each case every texel equal to the converted key becomes 0 and every other texel stays as it
// was. 0x7C1F has the same colour as the key but the alpha bit clear, and 0xFC1E differs only in
// blue, so both survive.
TEST_F(D3DUtilOtherTest, ColorKeyPerFormat)
{
    struct Case {
        D3DFORMAT format;
        DWORD key;
        std::vector<DWORD> before;
        std::vector<DWORD> after;
    } cases[] = {
        // 0x00FF00FF in A1R5G5B5 is 0xFC1F, alpha bit set.
        {D3DFMT_A1R5G5B5, 0x00FF00FF, {0xFC1F, 0x7C1F, 0xFC1F, 0x1234, 0, 0xFC1F, 0xFC1E, 0xFFFF},
         {0, 0x7C1F, 0, 0x1234, 0, 0, 0xFC1E, 0xFFFF}},
        {D3DFMT_A4R4G4B4, 0x00FF00FF, {0xFF0F, 0x0F0F, 0xFF0F, 1, 2, 3, 4, 0xFF0F}, {0, 0x0F0F, 0, 1, 2, 3, 4, 0}},
        // A8R8G8B8 compares the alpha byte too.
        {D3DFMT_A8R8G8B8, 0x00FF00FF, {0x00FF00FF, 0xFFFF00FF, 0x00FF00FF, 7, 8, 9, 10, 11},
         {0, 0xFFFF00FF, 0, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        IDirect3DTexture8* texture = Texture(c.format, c.before);
        // The format is streamed into the failure message so the failing case can be identified.
        EXPECT_EQ(SetTextureColorKey(texture, c.key), S_OK) << c.format;
        EXPECT_EQ(ReadTexels(texture), c.after) << c.format;
        texture->Release();
    }
    // R5G6B5 is refused with E_FAIL, and the read-back shows that none of its texels were touched.
    IDirect3DTexture8* r5g6b5 = Texture(D3DFMT_R5G6B5, {0xF81F, 0xF81F, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(SetTextureColorKey(r5g6b5, 0x00FF00FF), E_FAIL);
    EXPECT_EQ(ReadTexels(r5g6b5), (std::vector<DWORD>{0xF81F, 0xF81F, 1, 2, 3, 4, 5, 6}));
    r5g6b5->Release();
    // A null texture is rejected with E_INVALIDARG before any locking happens.
    EXPECT_EQ(SetTextureColorKey(nullptr, 0), E_INVALIDARG);
}

TEST_F(D3DUtilOtherTest, MediaFileLoaders)
{
    ScratchFolder dir("d3dutil");
    WriteFileBytes(dir.Path() / "tile.bmp", SmallBmp());
    IDirect3DTexture8* texture = nullptr;
    // With no format argument the 2 x 2 bitmap loads at its own size into the managed pool.
    ASSERT_EQ(CreateTextureFromMediaFile(m_device, dir.File("tile.bmp").c_str(), &texture), S_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    texture->Release();
    texture = nullptr;
    // The optional format argument forces the texture's format.
    ASSERT_EQ(CreateTextureFromMediaFile(m_device, dir.File("tile.bmp").c_str(), &texture, D3DFMT_A4R4G4B4), S_OK);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    texture->Release();

    texture = nullptr;
    // A missing file fails and leaves the output pointer null.
    EXPECT_TRUE(FAILED(CreateTextureFromMediaFile(m_device, dir.File("missing.bmp").c_str(), &texture)));
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(CreateTextureFromMediaFile(m_device, nullptr, &texture), E_INVALIDARG);
    // A name that fits no path buffer: nothing is loaded, nothing overruns.
    EXPECT_EQ(CreateTextureFromMediaFile(m_device, std::string(400, 'x').c_str(), &texture), E_FAIL);

    // The shader file holds only a version line. An existing file yields E_NOTIMPL, a missing one
    // D3DXERR_INVALIDDATA, and an oversized name E_FAIL.
    WriteFileBytes(dir.Path() / "shader.vsh", {'v', 's', '.', '1', '.', '1', '\n'});
    // The declaration consists of nothing but its end token.
    const DWORD declaration[] = {0xFFFFFFFF};
    DWORD handle = 0;
    EXPECT_EQ(CreateVertexShaderFromFile(m_device, dir.File("shader.vsh").c_str(), declaration, &handle), E_NOTIMPL);
    EXPECT_EQ(CreateVertexShaderFromFile(m_device, dir.File("none.vsh").c_str(), declaration, &handle),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(CreateVertexShaderFromFile(m_device, std::string(2000, 'v').c_str(), declaration, &handle), E_FAIL);
}

// Each face's view turns its looked-at direction into +Z and its up into +Y.
TEST(D3DUtilOther, CubeMapViews)
{
    // Faces are in the order +X, -X, +Y, -Y, +Z, -Z. The +Y and -Y faces use -Z and +Z as up,
    // because +Y cannot serve as up when looking along the Y axis.
    const D3DXVECTOR3 looks[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const D3DXVECTOR3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (DWORD face = 0; face < 6; ++face) {
        const D3DXMATRIX view = GetCubeMapViewMatrix(face);
        D3DXVECTOR3 look, up;
        D3DXVec3TransformNormal(&look, &looks[face], &view);
        D3DXVec3TransformNormal(&up, &ups[face], &view);
        EXPECT_NEAR(look.z, 1.0f, 1e-6f) << face;
        EXPECT_NEAR(up.y, 1.0f, 1e-6f) << face;
        // A zero _41 means the view has no X translation, consistent with the eye at the origin.
        EXPECT_EQ(view._41, 0.0f);
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // An out-of-range face index falls back to identity.
    EXPECT_EQ(GetCubeMapViewMatrix(6), identity);
}

TEST(D3DUtilOther, TrackballRotation)
{
    const RECT client{0, 0, 640, 480};
    // This applies the quaternion as a rotation matrix to a direction, without translation.
    auto rotate = [](const D3DXQUATERNION& q, const D3DXVECTOR3& v) {
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXVECTOR3 out;
        D3DXVec3TransformNormal(&out, &v, &m);
        return out;
    };
    // The client centre of an even-sized window: no rotation.
    const D3DXQUATERNION centre = GetRotationFromClientPoint(POINT{320, 240}, client, 1.0f);
    EXPECT_EQ(centre, D3DXQUATERNION(0, 0, 0, 1));

    // Inside the sphere the point under the cursor turns onto (0, 0, r).
    struct Case {
        POINT point;
        float radius;
    } inside[] = {{{400, 240}, 1.0f}, {{320, 300}, 1.0f}, {{100, 50}, 2.0f}, {{350, 200}, 0.8f}};
    for (const Case& c : inside) {
        // Pixels are mapped to [-1, 1]. For example, (400, 240) gives sx = 0.25 and sy = 0.
        const float sx = 2.0f * c.point.x / 640 - 1;
        const float sy = 2.0f * c.point.y / 480 - 1;
        const float d = std::sqrt(sx * sx + sy * sy);
        // The assertion keeps each case inside the sphere part, where z = sqrt(r² - d²).
        ASSERT_LT(d, c.radius * 0.7071f);
        const D3DXVECTOR3 p1(sx, sy, std::sqrt(c.radius * c.radius - d * d));
        const D3DXVECTOR3 turned = rotate(GetRotationFromClientPoint(c.point, client, c.radius), p1);
        EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
        EXPECT_NEAR(turned.y, 0.0f, 1e-5f);
        EXPECT_NEAR(turned.z, c.radius, 1e-5f);
    }
    // y grows downwards: a point below the centre turns about +X.
    EXPECT_GT(GetRotationFromClientPoint(POINT{320, 300}, client, 1.0f).x, 0.0f);

    // Outside, on the hyperbolic sheet: the two surfaces meet, so the
    // rotation changes smoothly across the border.
    const float border = 0.7071067811865476f * 480 / 2;  // pixels from the centre along y
    const D3DXQUATERNION justInside = GetRotationFromClientPoint(POINT{320, 240 + int(border) - 1}, client, 1.0f);
    const D3DXQUATERNION justOutside = GetRotationFromClientPoint(POINT{320, 240 + int(border) + 1}, client, 1.0f);
    EXPECT_NEAR(justInside.x, justOutside.x, 0.01f);
    // The corner gives sx = sy = 1 and d = sqrt(2), which lies on the hyperbolic sheet, yet the
    // quaternion stays unit length.
    const D3DXQUATERNION far = GetRotationFromClientPoint(POINT{640, 480}, client, 1.0f);
    EXPECT_NEAR(D3DXQuaternionLength(&far), 1.0f, 1e-5f);
    // d = sqrt(2), sz = 1 / (2 sqrt(2)); t = |p2 - p1| / 2.
    const float sz = 1.0f / (2.0f * std::sqrt(2.0f));
    // The value works out to t ≈ 0.78, so the clamp to 1 does not take effect here.
    const float t = std::sqrt(2.0f + (1.0f - sz) * (1.0f - sz)) / 2.0f;
    EXPECT_NEAR(std::acos(far.w) * 2.0f, 2.0f * std::asin(std::min(t, 1.0f)), 1e-5f);

    // An empty client rectangle, a zero radius and a null cursor each give the identity
    // quaternion.
    EXPECT_EQ(GetRotationFromClientPoint(POINT{1, 1}, RECT{0, 0, 0, 0}, 1.0f), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(GetRotationFromClientPoint(POINT{1, 1}, client, 0.0f), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(GetRotationFromCursor(nullptr), D3DXQUATERNION(0, 0, 0, 1));
}

}  // namespace d3dutil_other_test
