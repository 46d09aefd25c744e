/*
 * Checks CD3DFont against a recording device that logs each call with its arguments, its vertex
 * bytes and the device state at draw time. The fixture opens that device with default HAL caps.
 * Ready creates and restores a font, then clears the log, so a test sees only its own calls.
 * Vertices2D and Vertices3D turn a logged draw's bytes back into the font's vertex structs. Texels
 * converts a glyph's texture-coordinate width back into texels.
 */
#include "framework/D3DFont.h"

#include "platform/d3d8/common/Caps.h"
#include "support/RecordingTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quad2D = CD3DFont::Vertex2D[6];

class D3DFontTest : public ::testing::Test, public RecordingTestDevice {
protected:
    // Every test starts on the default HAL caps. Tests that need other texture limits Close and
    // re-Open with edited caps.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(d3d::DefaultHalCaps(0))); }
    void TearDown() override { Close(); }

    // A font with its device objects, ready to draw.
    std::unique_ptr<CD3DFont> Ready(DWORD height = 16, DWORD flags = 0)
    {
        auto font = std::make_unique<CD3DFont>("arial", height, flags);
        EXPECT_EQ(font->InitDeviceObjects(device), S_OK);
        EXPECT_EQ(font->RestoreDeviceObjects(), S_OK);
        // Clearing hides texture, buffer and state-block creation, so Draws and Count see only
        // what the test itself caused.
        log().Clear();
        return font;
    }
    std::vector<const d3d::RecordedCall*> Draws() const { return script->log->All("DrawPrimitive"); }
    static std::vector<CD3DFont::Vertex2D> Vertices2D(const d3d::RecordedCall& call)
    {
        // Only whole vertices are copied: integer division drops any trailing partial vertex.
        std::vector<CD3DFont::Vertex2D> v(call.vertices.size() / sizeof(CD3DFont::Vertex2D));
        std::memcpy(v.data(), call.vertices.data(), v.size() * sizeof v[0]);
        return v;
    }
    static std::vector<CD3DFont::Vertex3D> Vertices3D(const d3d::RecordedCall& call)
    {
        std::vector<CD3DFont::Vertex3D> v(call.vertices.size() / sizeof(CD3DFont::Vertex3D));
        std::memcpy(v.data(), call.vertices.data(), v.size() * sizeof v[0]);
        return v;
    }
    // Width of a glyph in texels.
    static float Texels(const CD3DFont& font, int code)
    {
        const float* g = font.GlyphCoords(code);
        // Coordinates are left, top, right and bottom as fractions of the texture. For example, a
        // width of 0.05 on a 256 texture is 12.8 texels.
        return (g[2] - g[0]) * static_cast<float>(font.TextureWidth());
    }
};

TEST_F(D3DFontTest, TextureSizeFollowsTheFontHeightAndTheDeviceLimit)
{
    // The side grows from 256 to 512 above height 20, and to 1024 above 40. When the device limit
    // is lower, the side is capped at the limit and TextScale becomes 0.5, as with 41 on 512 or 16
    // on 128.
    struct {
        DWORD height;
        DWORD maxTexture;
        DWORD size;
        float scale;
    } cases[] = {
        {16, 4096, 256, 1.0f},  {20, 4096, 256, 1.0f},  {21, 4096, 512, 1.0f}, {30, 4096, 512, 1.0f},
        {40, 4096, 512, 1.0f},  {41, 4096, 1024, 1.0f}, {41, 512, 512, 0.5f},  {16, 128, 128, 0.5f},
    };
    for (const auto& c : cases) {
        // Each case reopens the device so that its MaxTexture caps take effect.
        Close();
        D3DCAPS8 caps = d3d::DefaultHalCaps(0);
        caps.MaxTextureWidth = caps.MaxTextureHeight = c.maxTexture;
        Open(caps);
        CD3DFont font("arial", c.height, 0);
        ASSERT_EQ(font.InitDeviceObjects(device), S_OK) << c.height;
        EXPECT_EQ(font.TextureWidth(), c.size) << c.height;
        EXPECT_EQ(font.TextureHeight(), c.size) << c.height;
        EXPECT_EQ(font.TextScale(), c.scale) << c.height;
        const auto* create = log().Last("CreateTexture");
        ASSERT_NE(create, nullptr);
        // The request must be square, one level, no usage, A4R4G4B4 and managed.
        const std::vector<std::int64_t> expected = {c.size, c.size, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED};
        EXPECT_EQ(std::vector<std::int64_t>(create->args.begin(), create->args.begin() + 6), expected);
    }
}

TEST_F(D3DFontTest, ReducedTexturesRasteriseSmallerAndDrawAsLarge)
{
    // Full-size reference: height 41 gets a 1024 texture under the default caps.
    CD3DFont full("arial", 41, 0);
    ASSERT_EQ(full.InitDeviceObjects(device), S_OK);
    SIZE fullSize{};
    full.GetTextExtent("Torvik\nmaze", &fullSize);
    const float fullW = Texels(full, 'W');
    full.DeleteDeviceObjects();

    Close();
    D3DCAPS8 caps = d3d::DefaultHalCaps(0);
    caps.MaxTextureWidth = caps.MaxTextureHeight = 512;
    // With a 512 limit the same height gets a 512 texture and scale 0.5.
    Open(caps);
    CD3DFont half("arial", 41, 0);
    ASSERT_EQ(half.InitDeviceObjects(device), S_OK);
    ASSERT_EQ(half.RestoreDeviceObjects(), S_OK);
    log().Clear();
    // Half-size glyphs in the texture ...
    EXPECT_NEAR(Texels(half, 'W'), fullW / 2, 1.5f);
    // ... drawn twice as large, lines and extents included.
    ASSERT_EQ(half.DrawText(0, 0, 0xFFFFFFFF, "W\nW"), S_OK);
    // Two glyphs give 12 vertices. v[2] minus v[0] is the drawn width of the first W, which should
    // be near the full-size texel width.
    const auto v = Vertices2D(*Draws().at(0));
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[2].x - v[0].x, fullW, 3.0f);
    EXPECT_FLOAT_EQ(v[6 + 1].y, v[0].y); // the second line starts where the first one's cell ends
    SIZE halfSize{};
    half.GetTextExtent("Torvik\nmaze", &halfSize);
    // Extents are reported at full size too, within the given tolerances.
    EXPECT_NEAR(halfSize.cx, fullSize.cx, 12);
    EXPECT_NEAR(halfSize.cy, fullSize.cy, 4);
    half.InvalidateDeviceObjects();
}

TEST_F(D3DFontTest, GlyphTableHoldsEveryPrintableCharacterOnceAndApart)
{
    CD3DFont font("arial", 16, 0);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    // Texture side for height 16 on the default caps, as the sizing table shows.
    const float size = 256.0f;
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (int code = 32; code < 127; ++code) {
        const float* g = font.GlyphCoords(code);
        ASSERT_NE(g, nullptr);
        // Each coordinate is rounded to the nearest texel so the box checks use integers.
        Box b{int(g[0] * size + 0.5f), int(g[1] * size + 0.5f), int(g[2] * size + 0.5f), int(g[3] * size + 0.5f)};
        EXPECT_GT(b.right, b.left) << code;
        EXPECT_EQ(b.bottom - b.top, 25) << code; // one cell height for every glyph
        EXPECT_LE(b.right, 256) << code;
        EXPECT_LE(b.bottom, 256) << code;
        if (!boxes.empty()) {
            const Box& p = boxes.back();
            // Next in the row one texel on, or the first of the next row.
            if (b.top == p.top)
                EXPECT_EQ(b.left, p.right + 1) << code;
            else
                EXPECT_TRUE(b.left == 0 && b.top == p.bottom + 1) << code;
        }
        boxes.push_back(b);
    }
    EXPECT_EQ(boxes.back().top, 4 * 26); // five rows, as 21-pixel Arial needs
    // Code 127 has an entry, but all four of its coordinates are zero. Codes outside 32 to 127
    // answer null.
    const float* del = font.GlyphCoords(127);
    EXPECT_EQ(del[0] + del[1] + del[2] + del[3], 0.0f);
    EXPECT_EQ(font.GlyphCoords(31), nullptr);
    EXPECT_EQ(font.GlyphCoords(128), nullptr);

    // Texels: white with 4-bit alpha inside glyphs, transparent black elsewhere.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(font.Texture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto texel = [&](int x, int y) {
        // Pitch is in bytes, so the row is stepped by bytes before indexing its 16-bit texels.
        return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
    };
    // Answers the code whose box holds (x, y), or 0. Boxes are half-open, so each right column and
    // bottom row falls in the one-texel gap.
    auto owner = [&](int x, int y) {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (x >= boxes[i].left && x < boxes[i].right && y >= boxes[i].top && y < boxes[i].bottom)
                return static_cast<int>(i) + 32;
        return 0;
    };
    std::vector<int> inked(128, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const WORD t = texel(x, y);
            if (t == 0)
                continue;
            // The low 12 bits are the red, green and blue nibbles of A4R4G4B4. Inked texels must
            // be full white, with only the alpha nibble varying.
            EXPECT_EQ(t & 0x0FFF, 0x0FFF);
            int code = owner(x, y);
            if (code == 0) {
                // Ink past a glyph's advance (the underscore, a j's hook) may
                // reach the one-texel gap, no further.
                EXPECT_TRUE(owner(x - 1, y) || owner(x + 1, y)) << "ink outside every glyph at " << x << "," << y;
                continue;
            }
            ++inked[code];
        }
    font.Texture()->UnlockRect(0);
    // A space has a box but no ink. Every other printable character has some, and W has more than
    // a period.
    EXPECT_EQ(inked[' '], 0);
    for (int code = 33; code < 127; ++code)
        EXPECT_GT(inked[code], 0) << static_cast<char>(code);
    EXPECT_GT(inked['W'], inked['.']);
}

TEST_F(D3DFontTest, DeviceObjectsFollowTheFrameworkOrder)
{
    CD3DFont font("arial", 16, 0);
    // Nothing to release before anything exists.
    EXPECT_EQ(font.InvalidateDeviceObjects(), S_OK);
    EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
    EXPECT_EQ(font.RestoreDeviceObjects(), E_FAIL); // no device yet
    EXPECT_EQ(font.DrawText(0, 0, 0, "A"), E_FAIL);
    // None of the failing calls above reached the device.
    EXPECT_EQ(log().calls.size(), 0u);
    // Resources the fixture already holds. Each round must end back at this count.
    const std::size_t baseline = recording()->LiveResourceCount();

    // A second round shows that a fully released font can be set up again.
    for (int round = 0; round < 2; ++round) {
        // Create: the managed texture only.
        ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
        EXPECT_EQ(log().Count("CreateTexture"), 1u);
        EXPECT_EQ(log().Count("CreateVertexBuffer"), 0u);
        EXPECT_EQ(font.DrawText(0, 0, 0, "A"), E_FAIL); // not restored yet
        // Restore: the dynamic buffer and two recorded blocks.
        ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
        const auto* vb = log().Last("CreateVertexBuffer");
        ASSERT_NE(vb, nullptr);
        // 8400 bytes is 50 glyphs × 6 vertices × 28 bytes. It is write-only and dynamic, has FVF 0
        // and lives in the default pool.
        const std::vector<std::int64_t> vbArgs = {8400, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT};
        EXPECT_EQ(std::vector<std::int64_t>(vb->args.begin(), vb->args.begin() + 4), vbArgs);
        EXPECT_EQ(log().Count("BeginStateBlock"), 2u);
        EXPECT_EQ(log().Count("EndStateBlock"), 2u);
        // The blocks are recorded, not applied, so the device's current states stay untouched.
        EXPECT_EQ(recording()->StateBlockCount(), 2u);
        // Recording sets nothing on the device.
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE);

        // A reset needs the default-pool buffer gone first.
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        // The reset is refused while the font still holds its default-pool buffer.
        EXPECT_NE(device->Reset(&pp), D3D_OK);
        EXPECT_EQ(font.InvalidateDeviceObjects(), S_OK);
        // Invalidate deletes both state blocks but leaves the managed texture in place.
        EXPECT_EQ(log().Count("DeleteStateBlock"), 2u);
        EXPECT_EQ(recording()->StateBlockCount(), 0u);
        pp = WindowedParameters();
        EXPECT_EQ(device->Reset(&pp), D3D_OK);
        ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
        EXPECT_EQ(font.DrawText(0, 0, 0, "A"), S_OK);

        // Release: invalidate, then delete.
        EXPECT_EQ(font.InvalidateDeviceObjects(), S_OK);
        EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
        // Delete releases the texture, so Texture() answers null.
        EXPECT_EQ(font.Texture(), nullptr);
        // Only the device's stream binding still holds the buffer; a reset drops it.
        pp = WindowedParameters();
        EXPECT_EQ(device->Reset(&pp), D3D_OK);
        EXPECT_EQ(recording()->LiveResourceCount(), baseline);
        // With its device objects gone, DrawText fails as it did before Init.
        EXPECT_EQ(font.DrawText(0, 0, 0, "A"), E_FAIL);
        log().Clear();
    }
}

TEST_F(D3DFontTest, RepeatedStepsDoNotLeakDeviceObjects)
{
    const std::size_t baseline = recording()->LiveResourceCount();
    {
        CD3DFont font("arial", 16, 0);
        ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
        // Repeating Init and Restore must release what the first calls made. The counts stay at
        // one texture and one buffer (baseline + 2) and two state blocks.
        ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
        ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
        ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
        EXPECT_EQ(recording()->StateBlockCount(), 2u);
        EXPECT_EQ(recording()->LiveResourceCount(), baseline + 2);
    } // the destructor invalidates and deletes
    EXPECT_EQ(recording()->LiveResourceCount(), baseline);
    EXPECT_EQ(recording()->StateBlockCount(), 0u);
}

TEST_F(D3DFontTest, TextureFailureIsTheDevicesAnswer)
{
    Close();
    D3DCAPS8 caps = d3d::DefaultHalCaps(0);
    // The default width limit fits the 256 texture that height 16 needs, but a 64 height limit
    // does not.
    caps.MaxTextureHeight = 64; // the width fits, the height does not
    Open(caps);
    CD3DFont font("arial", 16, 0);
    // Init passes on the device's CreateTexture error unchanged and keeps no texture.
    EXPECT_EQ(font.InitDeviceObjects(device), D3DERR_INVALIDCALL);
    EXPECT_EQ(font.Texture(), nullptr);
    // Delete after a failed Init has nothing to release and still succeeds.
    EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
}

TEST_F(D3DFontTest, DrawTextEmitsTwoTrianglesPerVisibleGlyph)
{
    auto font = Ready();
    const D3DCOLOR colour = 0xFF336699;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(font->DrawText(10, 20, colour, "AB"), S_OK);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // One triangle-list draw from vertex 0 with 4 triangles: two per glyph.
    EXPECT_EQ(draws[0]->args, (std::vector<std::int64_t>{D3DPT_TRIANGLELIST, 0, 4}));
    // Each 2D vertex is 28 bytes: x, y, z and rhw, then a colour, u and v.
    EXPECT_EQ(draws[0]->vertexStride, 28u);
    const auto v = Vertices2D(*draws[0]);
    ASSERT_EQ(v.size(), 12u);
    const float* a = font->GlyphCoords('A');
    const float wA = Texels(*font, 'A');
    // Cell height in pixels for height 16, the same 25 texels as a glyph row.
    const float h = 25.0f;
    const struct {
        // Each quad starts half a pixel up and left of the pen. Its vertices run bottom-left,
        // top-left, bottom-right, top-right, bottom-right, top-left, making two triangles.
        float x, y, u, v;
    } expected[6] = {
        {9.5f, 19.5f + h, a[0], a[3]},      {9.5f, 19.5f, a[0], a[1]},      {9.5f + wA, 19.5f + h, a[2], a[3]},
        {9.5f + wA, 19.5f, a[2], a[1]},     {9.5f + wA, 19.5f + h, a[2], a[3]}, {9.5f, 19.5f, a[0], a[1]},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << i;
        // Screen text is pre-transformed, at depth 0.9 with rhw 1.
        EXPECT_FLOAT_EQ(v[i].z, 0.9f);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].colour, colour);
        EXPECT_FLOAT_EQ(v[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i].v) << i;
    }
    EXPECT_FLOAT_EQ(v[7].x, 9.5f + wA); // B starts where A ends
    EXPECT_FLOAT_EQ(v[7].u, font->GlyphCoords('B')[0]);

    // The draw sees the text states and the glyph texture.
    const d3d::DeviceState& s = *draws[0]->state;
    EXPECT_EQ(s.vertexShader, CD3DFont::kFvf2D);
    EXPECT_EQ(s.pixelShader, 0u);
    EXPECT_EQ(s.streamStride, 28u);
    EXPECT_EQ(s.textures[0], font->Texture());
    // The state at draw time: no depth test, blending by source alpha, an alpha test that keeps
    // alpha 8 and up, counter-clockwise culling, and fog, vertex blending and stencil off.
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {
        {D3DRS_ZENABLE, FALSE},          {D3DRS_ALPHABLENDENABLE, TRUE},   {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAREF, 8},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},  {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_FOGENABLE, FALSE},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},     {D3DRS_CLIPPING, TRUE},        {D3DRS_STENCILENABLE, FALSE},
    };
    for (const auto& c : states)
        EXPECT_EQ(s.renderStates[c.state], c.value) << c.state;
    // Stage 0 multiplies the texture by the vertex colour and takes alpha from texture and
    // diffuse, with point filtering unless asked otherwise. Stage 1 is disabled.
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
    EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAARG2], D3DTA_DIFFUSE);
    EXPECT_EQ(s.stageStates[0][D3DTSS_MINFILTER], DWORD(D3DTEXF_POINT));
    EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(D3DFontTest, DepthFlagTurnsTheDepthTestOn)
{
    auto font = Ready(16, D3DFONT_ZENABLE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_EQ(font->DrawText(0, 0, 0xFFFFFFFF, "z"), S_OK);
    EXPECT_EQ(Draws().at(0)->state->renderStates[D3DRS_ZENABLE], DWORD(TRUE));
    // The flag turns the depth test on for the draw only; the caller's FALSE is back afterwards.
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), DWORD(FALSE));
}

TEST_F(D3DFontTest, SpacesControlBytesAndLineFeedsPlaceGlyphs)
{
    auto font = Ready();
    const float wA = Texels(*font, 'A');
    const float wSpace = Texels(*font, ' ');
    struct Case {
        const char* text;
        std::vector<std::pair<float, float>> corners; // top-left of each quad, before the -0.5 shift
    };
    // Corners are pen offsets from (100, 50). A space advances by its own width but emits no quad.
    // A line feed returns to x 0 and moves down 25. Control bytes, bytes from 128 up, DEL, tab and
    // carriage return neither draw nor advance. Text with no visible glyph makes no draw call at
    // all.
    const Case cases[] = {
        {"A B", {{0, 0}, {wA + wSpace, 0}}},
        {"A\nB", {{0, 0}, {0, 25}}},
        {"A\n\nB", {{0, 0}, {0, 50}}},
        {"\x01\x80\xff\x7f\tA", {{0, 0}}},
        {"A\rB", {{0, 0}, {wA, 0}}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        log().Clear();
        ASSERT_EQ(font->DrawText(100, 50, 0xFFFFFFFF, c.text), S_OK);
        const auto draws = Draws();
        if (c.corners.empty()) {
            EXPECT_TRUE(draws.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.text;
        const auto v = Vertices2D(*draws[0]);
        ASSERT_EQ(v.size(), c.corners.size() * 6) << c.text;
        for (std::size_t q = 0; q < c.corners.size(); ++q) {
            // Vertex 1 of each quad is its top-left corner.
            EXPECT_FLOAT_EQ(v[q * 6 + 1].x, 99.5f + c.corners[q].first) << c.text << " quad " << q;
            EXPECT_FLOAT_EQ(v[q * 6 + 1].y, 49.5f + c.corners[q].second) << c.text << " quad " << q;
        }
    }
}

TEST_F(D3DFontTest, LongTextsDrawInBatchesOfFiftyGlyphs)
{
    auto font = Ready();
    // Each draw holds at most 50 glyphs, which fill the 8400-byte buffer. So 51 glyphs split into
    // 100 + 2 triangles, and 1000 glyphs make twenty full draws.
    struct {
        std::size_t glyphs;
        std::vector<std::int64_t> triangles;
    } cases[] = {
        {1, {2}}, {49, {98}}, {50, {100}}, {51, {100, 2}}, {100, {100, 100}}, {1000, std::vector<std::int64_t>(20, 100)},
    };
    for (const auto& c : cases) {
        log().Clear();
        ASSERT_EQ(font->DrawText(0, 0, 0xFFFFFFFF, std::string(c.glyphs, 'x').c_str()), S_OK);
        std::vector<std::int64_t> triangles;
        for (const auto* d : Draws()) {
            // Every batch's draw must succeed.
            EXPECT_EQ(d->result, D3D_OK);
            triangles.push_back(d->args[2]);
        }
        EXPECT_EQ(triangles, c.triangles) << c.glyphs;
    }
    // Spaces between glyphs do not count.
    log().Clear();
    std::string spaced;
    for (int i = 0; i < 51; ++i)
        spaced += "x ";
    font->DrawText(0, 0, 0xFFFFFFFF, spaced.c_str());
    // 51 x's and 51 spaces still make two draws, the second with a single glyph.
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1]->args[2], 2);
}

TEST_F(D3DFontTest, CallersStatesComeBackAfterDrawing)
{
    auto font = Ready();
    IDirect3DTexture8* other = nullptr;
    // A foreign texture and non-default states are set before drawing, to be checked afterwards.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3D_OK);
    device->SetTexture(0, other);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    const DWORD flags[] = {0, D3DFONT_FILTERED};
    for (DWORD f : flags) {
        log().Clear();
        ASSERT_EQ(font->DrawText(5, 5, 0xFFFFFFFF, "Hello", f), S_OK);
        const auto& s = *Draws().at(0)->state;
        // D3DFONT_FILTERED makes both filters linear for the draw; without it they are point.
        const DWORD filter = f ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        EXPECT_EQ(s.stageStates[0][D3DTSS_MINFILTER], filter);
        EXPECT_EQ(s.stageStates[0][D3DTSS_MAGFILTER], filter);
        EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));

        // After each draw the device again holds every caller value, including the bound texture.
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
        EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
        EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
        EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
        EXPECT_EQ(StageState(0, D3DTSS_MAGFILTER), DWORD(D3DTEXF_POINT));
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
        IDirect3DBaseTexture8* bound = nullptr;
        device->GetTexture(0, &bound);
        EXPECT_EQ(bound, other);
        // GetTexture added a reference, which is released here.
        SAFE_RELEASE(bound);
    }
    device->SetTexture(0, nullptr);
    other->Release();
}

TEST_F(D3DFontTest, TextExtentCountsLinesAndTheWidestLine)
{
    auto font = Ready();
    const auto width = [&](const char* text) {
        float w = 0;
        for (const char* p = text; *p; ++p)
            w += Texels(*font, *p);
        // The summed glyph widths are truncated, which is what GetTextExtent is expected to
        // report.
        return static_cast<LONG>(w);
    };
    struct {
        // Height is 25 per line, and the empty string counts as one line, so "\n\n" is three
        // lines, 75 tall. Width is the widest line, and unprintable bytes add nothing.
        const char* text;
        LONG cx, cy;
    } cases[] = {
        {"", 0, 25},
        {"A", width("A"), 25},
        {"Hello world", width("Hello world"), 25},
        {"ab\ncdefg\nh", width("cdefg"), 75},
        {"\n\n", 0, 75},
        {"A\x01\x80\xff", width("A"), 25},
    };
    for (const auto& c : cases) {
        SIZE size{-1, -1};
        ASSERT_EQ(font->GetTextExtent(c.text, &size), S_OK);
        EXPECT_EQ(size.cx, c.cx) << c.text;
        EXPECT_EQ(size.cy, c.cy) << c.text;
    }
    SIZE size{};
    // A null text or a null size fails with E_FAIL.
    EXPECT_EQ(font->GetTextExtent(nullptr, &size), E_FAIL);
    EXPECT_EQ(font->GetTextExtent("A", nullptr), E_FAIL);
}

TEST_F(D3DFontTest, Render3DTextLaysFlatQuadsTenTexelsAUnit)
{
    auto font = Ready();
    // The caller's cull mode. The draw uses CCW and then puts this value back.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(font->Render3DText("A\nA"), S_OK);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Each 3D vertex is 32 bytes: a position, a normal and u, v.
    EXPECT_EQ(draws[0]->vertexStride, 32u);
    EXPECT_EQ(draws[0]->state->vertexShader, CD3DFont::kFvf3D);
    EXPECT_EQ(draws[0]->state->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    auto v = Vertices3D(*draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // Ten texels make one world unit. The quad's width is the glyph's texel width over 10, and a
    // 25-texel cell is 2.5 units tall.
    const float w = Texels(*font, 'A') / 10.0f;
    const float* a = font->GlyphCoords('A');
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[0].v, a[3]);
    EXPECT_FLOAT_EQ(v[1].y, 2.5f);
    EXPECT_FLOAT_EQ(v[1].v, a[1]);
    EXPECT_FLOAT_EQ(v[2].x, w);
    for (const auto& vertex : v) {
        EXPECT_EQ(vertex.z, 0.0f);
        // Every vertex lies in the plane z = 0, with its normal pointing towards -z.
        EXPECT_EQ(vertex.nz, -1.0f);
    }
    EXPECT_FLOAT_EQ(v[6].y, -2.5f); // the second line goes down
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));

    // Centred and two-sided.
    log().Clear();
    ASSERT_EQ(font->Render3DText("AA", D3DFONT_CENTERED | D3DFONT_TWOSIDED), S_OK);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->state->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    v = Vertices3D(*draws[0]);
    SIZE extent{};
    font->GetTextExtent("AA", &extent);
    // Centring shifts the text by half its extent in units, so the first vertex is at minus half
    // the width and minus half the height. Two-sided drawing turns culling off for the draw.
    EXPECT_FLOAT_EQ(v[0].x, -(extent.cx / 10.0f) / 2.0f);
    EXPECT_FLOAT_EQ(v[0].y, -(extent.cy / 10.0f) / 2.0f);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
}

TEST_F(D3DFontTest, Render3DTextStaysInsideItsBuffer)
{
    auto font = Ready();
    // A buffer holds 8400 / 32 = 262 whole 3D vertices, which is 43 glyphs of 6. So 87 glyphs go
    // out in batches of 43, 43 and 1.
    ASSERT_EQ(font->Render3DText(std::string(87, 'x').c_str()), S_OK);
    std::vector<std::int64_t> triangles;
    for (const auto* d : Draws()) {
        EXPECT_EQ(d->result, D3D_OK);
        triangles.push_back(d->args[2]);
    }
    EXPECT_EQ(triangles, (std::vector<std::int64_t>{86, 86, 2})); // 43 glyphs fill 8256 of 8400 bytes
}

TEST_F(D3DFontTest, DrawTextScaledSizesLinesToTheViewport)
{
    auto font = Ready();
    // 640 x 480 viewport; one line a tenth of its height.
    ASSERT_EQ(font->DrawTextScaled(-1.0f, -1.0f, 0.25f, 0.1f, 0.1f, 0xFFFFFFFF, "A\nA"), S_OK);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto v = Vertices2D(*draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // (-1, -1) maps to the viewport's top-left pixel, less the half-pixel shift.
    EXPECT_FLOAT_EQ(v[1].x, -0.5f);
    EXPECT_FLOAT_EQ(v[1].y, -0.5f);
    // A line height of a tenth of 480 is 48 pixels. Glyph widths scale by 48/25 of their texel
    // widths, and z is the given 0.25.
    EXPECT_NEAR(v[0].y - v[1].y, 48.0f, 1e-3f);
    EXPECT_NEAR(v[2].x - v[0].x, Texels(*font, 'A') * 48.0f / 25.0f, 1e-3f);
    EXPECT_FLOAT_EQ(v[7].y, -0.5f + 48.0f);
    EXPECT_FLOAT_EQ(v[0].z, 0.25f);
    // The centre of the viewport is (0, 0).
    log().Clear();
    ASSERT_EQ(font->DrawTextScaled(0.0f, 0.0f, 0.5f, 0.1f, 0.1f, 0xFFFFFFFF, "A"), S_OK);
    const auto centre = Vertices2D(*Draws().at(0));
    // (0, 0) maps to pixel (320, 240), less the half-pixel shift.
    EXPECT_FLOAT_EQ(centre[1].x, 319.5f);
    EXPECT_FLOAT_EQ(centre[1].y, 239.5f);
}

} // namespace
