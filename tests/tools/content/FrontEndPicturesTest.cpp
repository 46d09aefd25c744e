// The front-end pictures against the places the game draws them: the glyph
// sheet of the sprite text (clear cell edges, a dark edge round every glyph),
// the logo (clear of the panels and titles below it) and the panel picture
// (its rim off every text line of the menu pages, the tutorial window and the
// message window) at 640 x 480, 800 x 600 and 1024 x 768.
#include "tools/content/Image.h"
#include "tools/content/Manifest.h"
#include "tools/content/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using content::Colour;
using content::Image;

// The picture of the manifest entry with this recipe, at the manifest's size.
Image Picture(const std::string& recipe)
{
    std::vector<content::ManifestEntry> entries;
    std::string error;
    EXPECT_TRUE(content::ReadManifest(TORVIK_CONTENT_MANIFEST, entries, error)) << error;
    for (const content::ManifestEntry& e : entries) {
        int w = 0, h = 0;
        if (e.kind == "picture" && e.recipe == recipe && e.Size(w, h))
            return content::MakePicture(e, w, h);
    }
    ADD_FAILURE() << "no picture made by " << recipe;
    return {};
}

float Luminance(const Colour& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// The sprite text's layout: cells of 20 in rows of 12 from code 32, a pen
// step of 15.
constexpr int kCell = 20, kPerRow = 12;

TEST(FrontEndPictures, GlyphCellsKeepAClearRingSoThatNeighboursDoNotBleed)
{
    const Image sheet = Picture("glyphs");
    ASSERT_EQ(sheet.Width(), kCell * kPerRow);
    ASSERT_GE(sheet.Height(), kCell * ((127 - 32) / kPerRow + 1)) << "every ASCII code has a cell";
    for (int cy = 0; cy + kCell <= sheet.Height(); cy += kCell)
        for (int cx = 0; cx + kCell <= sheet.Width(); cx += kCell)
            for (int i = 0; i < kCell; ++i)
                for (const auto& [x, y] : {std::pair{cx + i, cy}, std::pair{cx + i, cy + kCell - 1},
                                           std::pair{cx, cy + i}, std::pair{cx + kCell - 1, cy + i}}) {
                    ASSERT_EQ(sheet.At(x, y).a, 0.0f)
                        << "cell of code " << 32 + (cy / kCell) * kPerRow + cx / kCell << " inked at its edge ("
                        << x - cx << ", " << y - cy << ")";
                }
}

// Over a bright floor (white) the light body of every glyph must be walled
// in by dark pixels: no 4-connected path of light pixels leads from the
// cell's edge to the body. Over black the body must stay bright.
TEST(FrontEndPictures, EveryGlyphHasADarkEdgeThatSeparatesItFromABrightFloor)
{
    const Image sheet = Picture("glyphs");
    std::string glyphs;
    for (char c = '!'; c <= '~'; ++c)
        if (c < 'a' || c > 'z')
            glyphs += c;
    glyphs += 'e'; // the e acute
    for (char c : glyphs) {
        SCOPED_TRACE(std::string("glyph ") + c);
        const int index = c - 32;
        const int cx = (index % kPerRow) * kCell, cy = (index / kPerRow) * kCell;
        std::vector<float> onWhite(kCell * kCell);
        float brightestOnBlack = 0.0f;
        int body = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const Colour p = sheet.At(cx + x, cy + y);
                onWhite[y * kCell + x] = Luminance(p) * p.a + (1.0f - p.a);
                brightestOnBlack = std::max(brightestOnBlack, Luminance(p) * p.a);
                body += (p.a > 0.9f && Luminance(p) > 0.7f) ? 1 : 0;
            }
        EXPECT_GT(body, 0) << "a glyph body";
        EXPECT_GT(brightestOnBlack, 0.75f);
        // Flood the light pixels from the edge.
        std::vector<bool> reached(kCell * kCell, false);
        std::vector<int> open;
        for (int i = 0; i < kCell; ++i)
            for (int at : {i, (kCell - 1) * kCell + i, i * kCell, i * kCell + kCell - 1})
                if (!reached[at]) {
                    reached[at] = true;
                    open.push_back(at);
                }
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % kCell, y = at / kCell;
            const Colour p = sheet.At(cx + x, cy + y);
            ASSERT_FALSE(p.a > 0.9f && Luminance(p) > 0.7f)
                << "the body meets the bright floor at (" << x << ", " << y << ")";
            for (const auto& [nx, ny] : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1},
                                         std::pair{x, y - 1}}) {
                if (nx < 0 || ny < 0 || nx >= kCell || ny >= kCell || reached[ny * kCell + nx])
                    continue;
                if (onWhite[ny * kCell + nx] > 0.45f) {
                    reached[ny * kCell + nx] = true;
                    open.push_back(ny * kCell + nx);
                }
            }
        }
    }
}

// The logo covers the top quarter of the screen from its two 512 x 256
// halves; the key page's title and the high-score panel start at text line 4,
// a sixth of the screen down, which is two thirds of the way down each half.
TEST(FrontEndPictures, LogoKeepsClearOfTheLinesBelowIt)
{
    const Image title = Picture("title");
    ASSERT_EQ(title.Width(), 512);
    ASSERT_EQ(title.Height(), 512);
    const int clearFrom = 256 * 2 / 3 - 8; // a few pixels above line 4 at any size
    int lowestInk = 0;
    for (int half = 0; half < 2; ++half)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                if (title.At(x, half * 256 + y).a > 0.02f)
                    lowestInk = std::max(lowestInk, y);
    EXPECT_LT(lowestInk, clearFrom);
    EXPECT_GT(lowestInk, 256 / 3) << "the logo still fills its place";
}

// The screen layout of the menus for a back buffer of height h (width 4/3 h):
// text lines of trunc(20 h / 480) pixels, menu rows of trunc(32 h / 392).
struct Screen {
    int h;
    float W() const { return static_cast<float>(h) * 4.0f / 3.0f; }
    float Ch() const { return 20.0f * static_cast<float>(h) / 480.0f; }
    float Cw() const { return 20.0f * W() / 640.0f; }
    int Line() const { return static_cast<int>(Ch()); }
    int Row() const { return static_cast<int>(32.0f * static_cast<float>(h) / 392.0f); }
    // Top of row r of a page whose origin before snapping is `origin` lines.
    float RowTop(float originLines, int r) const
    {
        const int k = static_cast<int>(originLines * Ch()) / Row();
        return static_cast<float>(k * Row()) + static_cast<float>((r + 1) * Row());
    }
};

// What the panel picture shows at texel row v, sampled bilinearly as the
// game's sampler does, along the middle column: 0 clear, 1 inside, 2 the
// rim (enough of it to be seen behind a letter).
// A quarter of the rim's colour may blur in under a letter's dark edge.
int PanelRowKind(const Image& panel, float v)
{
    const Colour c = panel.Sample(32.0f, v);
    if (c.a < 0.3f)
        return 0;
    return c.a < 0.9f && Luminance(c) < 0.42f ? 1 : 2;
}

// The capitals and their dark edge ink rows 2 to 16 of a text line's 20 (at
// 640 x 480), scaled with the line.
void ExpectTextRows(const Image& panel, float panelTop, float panelHeight, float textTop, float lineHeight,
                    int expected, const char* what)
{
    for (float row = 2.0f; row < 16.0f; row += 0.5f) {
        const float y = textTop + row * lineHeight / 20.0f;
        const float v = (y - panelTop) / panelHeight * 64.0f;
        const int kind = v < 0.0f || v >= 64.0f ? 0 : PanelRowKind(panel, v);
        EXPECT_EQ(kind, expected) << what << ": text row " << row << " at y " << y << " (texel " << v
                                  << ") falls on " << (kind == 0 ? "no panel" : kind == 1 ? "the panel" : "the rim");
    }
}

TEST(FrontEndPictures, PanelRimStaysOffTheTextLinesOfEveryPage)
{
    const Image panel = Picture("window");
    ASSERT_EQ(panel.Width(), 64);
    ASSERT_EQ(panel.Height(), 64);
    constexpr int kOut = 0, kIn = 1;
    for (int h : {480, 600, 768}) {
        const Screen s{h};
        SCOPED_TRACE("height " + std::to_string(h));
        const float line = static_cast<float>(s.Line());
        const float ch = s.Ch();
        struct Page {
            const char* name;
            float top, lines; // panel, in text lines
            std::vector<float> inside, outside; // text tops in pixels
        };
        std::vector<Page> pages;
        auto lines = [&](std::initializer_list<int> l) {
            std::vector<float> out;
            for (int n : l)
                out.push_back(static_cast<float>(n) * line);
            return out;
        };
        std::vector<float> keyRows, optionRows;
        for (int r = 1; r <= 8; ++r)
            keyRows.push_back(s.RowTop(2.0f, r));
        for (int r = 0; r <= 4; ++r)
            optionRows.push_back(s.RowTop(6.0f, r));
        optionRows.push_back(static_cast<float>(static_cast<int>(s.RowTop(6.0f, 5) / line + 1)) * line);
        pages.push_back({"key page", 4, 18, keyRows, lines({4})});
        pages.push_back({"high scores", 4, 16, lines({5, 7, 16, 18}), {}});
        pages.push_back({"help", 6, 14, lines({7, 9, 16, 18}), {}});
        pages.push_back({"options", 5, 15, lines({6}), {}});
        pages.back().inside.insert(pages.back().inside.end(), optionRows.begin(), optionRows.end());
        pages.push_back({"level select", 6, 13, lines({7, 12, 17}), {}});
        const float quitOrigin = static_cast<float>(static_cast<int>(10.0f * ch) / s.Row() * s.Row());
        const int quitLine = static_cast<int>(quitOrigin) / s.Line();
        pages.push_back({"quit", static_cast<float>(quitLine - 2), 8,
                         {static_cast<float>(quitLine) * line, quitOrigin + static_cast<float>(s.Row()),
                          quitOrigin + 2.0f * static_cast<float>(s.Row())},
                         {}});
        // The tutorial and message window: 200 of 480 units from line 7.
        pages.push_back({"window", 7, 200.0f / 20.0f, lines({8, 9, 10, 11, 12, 13, 14, 15}), {}});
        for (const Page& p : pages) {
            const float top = p.top * line, height = p.lines * ch;
            for (float y : p.inside)
                ExpectTextRows(panel, top, height, y, line, kIn, p.name);
            for (float y : p.outside)
                ExpectTextRows(panel, top, height, y, line, kOut, p.name);
        }
    }
}

// Across, the panel spans the screen less two text columns each side (the
// window 512 of 640 units, centred); the widest texts end at the help page's
// right column (12 pen steps from step 26), the window's text (22 steps from
// column 11) and the options' ">" (8 columns right of the value column).
TEST(FrontEndPictures, PanelRimStaysRightOfTheWidestTexts)
{
    const Image panel = Picture("window");
    const auto insideAt = [&](float u) {
        const int x = std::clamp(static_cast<int>(std::floor(u - 0.5f)), 0, 62);
        const auto in = [&](int col) {
            const Colour& c = panel.At(col, 32);
            return std::fabs(c.a - 0.8f) < 0.02f && Luminance(c) < 0.4f;
        };
        return in(x) && in(x + 1);
    };
    // At 640 x 480 units (the layout scales with the screen). A text's last
    // glyph inks up to 19 of its cell.
    struct Case {
        const char* what;
        float left, width; // panel
        float textStart, textEnd;
    };
    const Case cases[] = {
        {"help, left column", 40.0f, 560.0f, 9 * 15.0f, 9 * 15.0f + 15 * 15.0f + 19.0f},
        {"help, right column", 40.0f, 560.0f, 26 * 15.0f, 26 * 15.0f + 11 * 15.0f + 19.0f},
        {"options, '<' to '>'", 40.0f, 560.0f, 7 * 20.0f, 7 * 20.0f + 12 * 20.0f + 8 * 20.0f + 19.0f},
        {"window, picture to text", 64.0f, 512.0f, 64.0f + 20.0f, 11 * 20.0f + 21 * 15.0f + 19.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(insideAt((c.textStart - c.left) / c.width * 64.0f));
        EXPECT_TRUE(insideAt((c.textEnd - c.left) / c.width * 64.0f));
    }
}

} // namespace
