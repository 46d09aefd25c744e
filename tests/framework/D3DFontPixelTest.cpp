// The texture font on the OpenGL device (SDL offscreen driver): pixels read
// back from the back buffer.
#include "framework/D3DFont.h"

#include "platform/gdi/gdi.h"

#include "support/GlTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr UINT kWidth = 256;
constexpr UINT kHeight = 128;

class D3DFontPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gpu.Open(kWidth, kHeight));
        device = gpu.device;
        gl = gpu.gl;
        font = std::make_unique<CD3DFont>("arial", 16, 0);
        ASSERT_EQ(font->InitDeviceObjects(device), S_OK);
        ASSERT_EQ(font->RestoreDeviceObjects(), S_OK);
    }
    void TearDown() override
    {
        if (font) {
            font->InvalidateDeviceObjects();
            font->DeleteDeviceObjects();
        }
        if (device)
            device->SetStreamSource(0, nullptr, 0);
        gpu.Close();
    }

    // Draws inside one scene on black and reads the frame back.
    template <class Draw>
    std::vector<DWORD> Frame(Draw draw)
    {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        draw();
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<DWORD> pixels;
        UINT w = 0, h = 0;
        EXPECT_TRUE(gl->ReadBackBuffer(pixels, &w, &h));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        return pixels;
    }
    static int Red(DWORD p) { return (p >> 16) & 0xFF; }

    // The text as GDI rasterises it directly at (x, y), each pixel's
    // coverage cut to the texture's four bits: what the font should show.
    static std::vector<int> Reference(const char* text, int x, int y)
    {
        std::vector<int> out(kWidth * kHeight, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(kWidth), -LONG(kHeight), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HFONT gdiFont = CreateFontA(-MulDiv(16, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                                    "arial");
        SelectObject(dc, bitmap);
        SelectObject(dc, gdiFont);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, 0);
        SetBkMode(dc, TRANSPARENT);
        // Glyph by glyph, as the texture holds them.
        int pen = x;
        for (const char* p = text; *p; ++p) {
            SIZE size{};
            GetTextExtentPoint32A(dc, p, 1, &size);
            TextOutA(dc, pen, y, p, 1);
            pen += size.cx;
        }
        const auto* pixels = static_cast<const DWORD*>(bits);
        for (UINT i = 0; i < kWidth * kHeight; ++i)
            out[i] = ((pixels[i] & 0xFF) >> 4) * 17;
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(gdiFont);
        return out;
    }

    GlTestDevice gpu;
    IDirect3DDevice8* device = nullptr;
    GlDevice* gl = nullptr;
    std::unique_ptr<CD3DFont> font;
};

TEST_F(D3DFontPixelTest, ScreenTextMatchesTheGlyphsGdiDraws)
{
    const char* text = "Torvik 1.0";
    const auto pixels = Frame([&] { EXPECT_EQ(font->DrawText(12, 30, 0xFFFFFFFF, text), S_OK); });
    const auto reference = Reference(text, 12, 30);
    int lit = 0, mismatched = 0;
    for (UINT i = 0; i < kWidth * kHeight; ++i) {
        const DWORD p = pixels[i];
        EXPECT_EQ(Red(p), int(p & 0xFF)); // white text: grey only
        lit += reference[i] > 0;
        mismatched += std::abs(Red(p) - reference[i]) > 18;
    }
    EXPECT_GT(lit, 150);
    // Ink that spilled past a glyph's cell is all that may differ.
    EXPECT_LE(mismatched, lit / 50) << "of " << lit;
}

TEST_F(D3DFontPixelTest, ColourLinesAndFilteringShowOnScreen)
{
    SIZE extent{};
    font->GetTextExtent("TT\nT", &extent);
    const auto pixels = Frame([&] {
        EXPECT_EQ(font->DrawText(100, 20, 0xFFFF0000, "TT\nT", D3DFONT_FILTERED), S_OK);
    });
    int rows[kHeight] = {};
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x) {
            const DWORD p = pixels[y * kWidth + x];
            EXPECT_EQ(p & 0x0000FFFF, 0u) << x << "," << y; // red only
            if (Red(p) > 0) {
                EXPECT_GE(int(x), 99);
                EXPECT_LT(int(x), 100 + extent.cx + 1);
                EXPECT_GE(int(y), 19);
                EXPECT_LT(int(y), 20 + extent.cy + 1);
                ++rows[y];
            }
        }
    // Two lines, each with a T whose bar is at its top, one cell apart.
    const int line = extent.cy / 2;
    const int bar1 = int(std::max_element(rows, rows + 20 + line) - rows);
    const int bar2 = int(std::max_element(rows + 20 + line, rows + kHeight) - rows);
    EXPECT_LT(bar1 - 20, line / 3);
    EXPECT_EQ(bar2 - bar1, line);
    EXPECT_GT(rows[bar1], rows[bar2]); // two Ts on the first line, one on the second
}

TEST_F(D3DFontPixelTest, TextIn3DFacesTheCameraUpright)
{
    // World units to pixels: 10 texels a unit, 10 pixels a unit; z 0.5.
    D3DMATRIX world{}, view{}, projection{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    world._43 = 0.5f;
    view._11 = view._22 = view._33 = view._44 = 1.0f;
    projection._11 = 20.0f / kWidth;
    projection._22 = 20.0f / kHeight;
    projection._33 = projection._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    SIZE extent{};
    font->GetTextExtent("T", &extent);
    const auto pixels = Frame([&] { EXPECT_EQ(font->Render3DText("T", D3DFONT_CENTERED), S_OK); });
    int rows[kHeight] = {};
    int lit = 0;
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            if (Red(pixels[y * kWidth + x]) > 0) {
                EXPECT_NEAR(int(x), int(kWidth / 2), extent.cx / 2 + 1);
                EXPECT_NEAR(int(y), int(kHeight / 2), extent.cy / 2 + 1);
                ++rows[y];
                ++lit;
            }
    EXPECT_GT(lit, 20);
    // The bar of the T is above its stem: the text is not mirrored upside down.
    const int bar = int(std::max_element(rows, rows + kHeight) - rows);
    EXPECT_LT(bar, int(kHeight / 2));
    // The back face is culled; two-sided text shows from behind too.
    world._11 = -1.0f; // mirrored: now seen from behind
    device->SetTransform(D3DTS_WORLD, &world);
    auto back = Frame([&] { font->Render3DText("T", D3DFONT_CENTERED); });
    EXPECT_EQ(std::count_if(back.begin(), back.end(), [](DWORD p) { return Red(p) > 0; }), 0);
    back = Frame([&] { font->Render3DText("T", D3DFONT_CENTERED | D3DFONT_TWOSIDED); });
    EXPECT_GT(std::count_if(back.begin(), back.end(), [](DWORD p) { return Red(p) > 0; }), 20);
}

} // namespace
