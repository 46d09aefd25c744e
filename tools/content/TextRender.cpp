/*
 * Measures and draws Latin text in one font family through a gdi::FontFace wrapper: ascent,
 * advances, coverage masks, styled drawing and cells of a glyph sheet. Faces are created on first
 * use for each (em, bold) pair and cached for the life of the process. Every function that touches
 * a face holds g_fontLock while it does, so calls from several threads take turns. RenderText
 * builds a padded alpha mask that records where its baseline and left edge lie; DrawText aligns
 * that mask, lays optional shadow and outline layers grown from it, then blends the fill per
 * pixel. DrawGlyphCoverage writes one glyph's coverage straight into a sheet cell.
 */
#include "tools/content/TextRender.h"

#include "platform/gdi/FontFace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace content {

namespace {

// Guards the face cache and the faces themselves, whose rendering is not assumed to be
// thread-safe.
std::mutex g_fontLock;

// Faces by (em, bold); callers hold g_fontLock.
gdi::FontFace& Face(int em, bool bold)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<gdi::FontFace>> faces;
    // The first lookup inserts an empty entry. If creation throws, the entry stays empty, so a
    // later call tries again.
    auto& face = faces[{em, bold}];
    if (!face) {
        gdi::FontRequest request;
        request.height = -em;
        request.weight = bold ? 700 : 400;
        request.faceName = "Liberation Sans";
        face = gdi::FontFace::Create(request);
        if (!face)
            throw std::runtime_error("Liberation Sans cannot be loaded (package fonts-liberation)");
        // A path without "Liberation" means another font was substituted; this throws rather than
        // letting metrics and looks change silently.
        if (face->FilePath().find("Liberation") == std::string::npos)
            throw std::runtime_error("fontconfig gives " + face->FilePath() + " for Liberation Sans");
    }
    return *face;
}

} // namespace

std::string FontFile(bool bold)
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    // The size is fixed at 16 because only the file path is wanted.
    return Face(16, bold).FilePath();
}

int FontAscent(int em, bool bold)
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    return Face(em, bold).Ascent();
}

int TextAdvance(const std::string& text, int em, bool bold, float tracking)
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    gdi::FontFace& face = Face(em, bold);
    float pen = 0.0f;
    for (unsigned char c : text)
        pen += static_cast<float>(face.Advance(c)) + tracking;
    // Tracking is added after every character and once taken back, so it lands only between
    // characters. Advances 10 and 12 with tracking 1 give 23; empty text gives 0.
    return static_cast<int>(std::lround(pen - (text.empty() ? 0.0f : tracking)));
}

TextMask RenderText(const std::string& text, int em, bool bold, float tracking)
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    gdi::FontFace& face = Face(em, bold);
    // Room on every side for glyph overhang and later outline growth: em 20 gives 12 pixels.
    const int pad = em / 2 + 2;
    float width = 0.0f;
    for (unsigned char c : text)
        width += static_cast<float>(face.Advance(c)) + tracking;
    TextMask mask;
    mask.left = pad;
    mask.baseline = face.Ascent() + pad;
    mask.advance = static_cast<int>(std::lround(width - (text.empty() ? 0.0f : tracking)));
    // The width includes the trailing tracking plus both pads. Pixels start white with zero alpha,
    // and coverage goes only into alpha.
    mask.image = Image(static_cast<int>(width) + 2 * pad, face.CellHeight() + 2 * pad, {1, 1, 1, 0});
    float pen = static_cast<float>(pad);
    for (unsigned char c : text) {
        gdi::GlyphCoverage glyph;
        if (face.Render(c, glyph)) {
            const int ox = static_cast<int>(std::lround(pen)) + glyph.left;
            // glyph.top is measured upwards from the baseline, so the first row lies that far
            // above it.
            const int oy = mask.baseline - glyph.top;
            for (int y = 0; y < glyph.rows; ++y) {
                for (int x = 0; x < glyph.width; ++x) {
                    const int tx = ox + x, ty = oy + y;
                    if (tx < 0 || ty < 0 || tx >= mask.image.Width() || ty >= mask.image.Height())
                        continue;
                    Colour& t = mask.image.At(tx, ty);
                    // Max rather than sum, so overlapping glyphs (for example with negative
                    // tracking) never exceed full coverage.
                    t.a = std::max(t.a, glyph.pixels[y * glyph.pitch + x] / 255.0f);
                }
            }
        }
        pen += static_cast<float>(face.Advance(c)) + tracking;
    }
    return mask;
}

float DrawText(Image& target, const std::string& text, float x, float baseline, const TextStyle& style, int align)
{
    const TextMask mask = RenderText(text, style.em, style.bold, style.tracking);
    float penX = x;
    // align 1 centres and align 2 right-aligns on the advance, not on the inked extent; any other
    // value aligns left.
    if (align == 1)
        penX = x - static_cast<float>(mask.advance) / 2.0f;
    else if (align == 2)
        penX = x - static_cast<float>(mask.advance);
    // Shifts the mask so its left pad sits at the pen and its stored baseline sits on the
    // requested baseline.
    const int ox = static_cast<int>(std::lround(penX)) - mask.left;
    const int oy = static_cast<int>(std::lround(baseline)) - mask.baseline;
    if (style.shadow.a > 0.0f) {
        // The shadow is grown by the outline width so it follows the outlined silhouette. It is
        // composited first, so outline and fill lie above it.
        Image shadow = mask.image.Grown(style.outlineWidth, style.shadow);
        if (style.shadowBlur > 0.0f)
            shadow = shadow.Blurred(style.shadowBlur);
        target.Composite(shadow, ox + static_cast<int>(std::lround(style.shadowX)),
                         oy + static_cast<int>(std::lround(style.shadowY)));
    }
    if (style.outlineWidth > 0.0f && style.outline.a > 0.0f)
        target.Composite(mask.image.Grown(style.outlineWidth, style.outline), ox, oy);
    for (int y = 0; y < mask.image.Height(); ++y) {
        for (int x2 = 0; x2 < mask.image.Width(); ++x2) {
            const float a = mask.image.At(x2, y).a;
            if (a <= 0.0f)
                continue;
            const float px = static_cast<float>(ox + x2) + 0.5f;
            const float py = static_cast<float>(oy + y) + 0.5f;
            // The fill sees target pixel-centre coordinates, so a gradient spans the target, not
            // the mask; without a fill the text is white.
            const Colour c = style.fill ? style.fill(px, py) : Colour{1, 1, 1, 1};
            target.Blend(ox + x2, oy + y, c, a);
        }
    }
    // Returns the aligned left pen position, not the end of the text.
    return penX;
}

void DrawGlyphCoverage(Image& target, unsigned char code, int em, bool bold, int cellX, int cellY, int advance,
                       int baseline)
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    gdi::FontFace& face = Face(em, bold);
    gdi::GlyphCoverage glyph;
    if (!face.Render(code, glyph))
        return;
    // Centre the inked columns in the advance.
    const int ox = cellX + (advance - glyph.width) / 2;
    // The row offset puts the glyph's top that far above the cell's baseline; integer division
    // centres it, so advance 12 and width 7 shift it by 2.
    const int oy = cellY + baseline - glyph.top;
    for (int y = 0; y < glyph.rows; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int tx = ox + x, ty = oy + y;
            if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height())
                continue;
            Colour& t = target.At(tx, ty);
            // The pixel becomes white whatever it held, and alpha keeps the larger coverage, so
            // glyphs overlapping in one cell merge.
            t = {1, 1, 1, std::max(t.a, glyph.pixels[y * glyph.pitch + x] / 255.0f)};
        }
    }
}

} // namespace content
