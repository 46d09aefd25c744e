// Front-end pictures, item and particle pictures, model and level textures.
#include "tools/content/Pictures.h"

#include "tools/content/LevelLooks.h"
#include "tools/content/Manifest.h"
#include "tools/content/TextRender.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace content {

namespace palette {
// Hex colours shared by the drawing code below; the using-directive after the namespace lets every
// function name them without qualification.
const Colour kSand = Hex(0xE8D3A2);
const Colour kSandLight = Hex(0xF7EBCB);
const Colour kSandstone = Hex(0xD9A86C);
const Colour kStoneDark = Hex(0x6E5A44);
const Colour kLeaf = Hex(0x49A83E);
const Colour kLeafDark = Hex(0x1F6B35);
const Colour kJungle = Hex(0x0F3D2A);
const Colour kSea = Hex(0x33C6C9);
const Colour kSeaDeep = Hex(0x137A9A);
const Colour kSky = Hex(0x1E88C8);
const Colour kSkyPale = Hex(0xC4F1F4);
const Colour kSun = Hex(0xFFE7A0);
const Colour kSunset = Hex(0xF39C34);
const Colour kCoral = Hex(0xFF6F61);
const Colour kWood = Hex(0x8B5A2B);
const Colour kInk = Hex(0x2A1A0E);
const Colour kCream = Hex(0xFFF6E0);
} // namespace palette

using namespace palette;

namespace {

// Single-precision pi, used for the arcs, the angles and the sine falloffs below.
constexpr float kPi = 3.14159265f;

// Turns an integer pixel index into a float; most loops add 0.5 to it so that they sample the
// pixel's centre rather than its corner.
float Fw(int v)
{
    return static_cast<float>(v);
}

// Each row gets one colour, taken from the stops at the row centre's fraction between y0 and y1,
// and is blended over the whole width. For example, with y0 = 0 and y1 = 380, row 189 asks Ramp
// for (189.5 - 0) / 380 ≈ 0.499. Rows outside y0..y1 pass Ramp a value outside 0..1 unchanged.
void VerticalGradient(Image& image, const std::vector<Colour>& stops, float y0, float y1)
{
    for (int y = 0; y < image.Height(); ++y) {
        const Colour c = Ramp(stops, (Fw(y) + 0.5f - y0) / (y1 - y0));
        for (int x = 0; x < image.Width(); ++x)
            image.Blend(x, y, c);
    }
}

// The alpha falls off as (1 - d)^power, where d is the distance from the centre measured in radii.
// With power 2, a texel halfway out gets a quarter of the colour's alpha, and the rim gets none.
// The fill is limited to the circle's bounding square.
void Glow(Image& image, float cx, float cy, float radius, const Colour& colour, float power = 2.0f)
{
    image.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, radius); },
                    [&](float x, float y) {
                        const float d = std::hypot(x - cx, y - cy) / radius;
                        return WithAlpha(colour, colour.a * std::pow(Clamp01(1.0f - d), power));
                    },
                    cx - radius, cy - radius, cx + radius, cy + radius, 1.0f);
}

// A leaf along a quadratic curve from a over control c to b, widest in the middle.
void Leaf(Image& image, Point a, Point c, Point b, float width, const Colour& fill, const Colour& rib, bool fronds)
{
    // Quadratic Bezier from a (t = 0) to b (t = 1), pulled towards c. At t = 0.5 it gives 0.25a +
    // 0.5c + 0.25b.
    auto at = [&](float t) {
        const float u = 1.0f - t;
        return Point{u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
    };
    std::vector<Point> left, right;
    // Twenty-four segments, so each side of the outline gets 25 points.
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / n;
        const Point p = at(t);
        // The tangent is a central difference over ±0.01 in t. The clamps make it one-sided at the
        // two ends, and the 1e-4 floor on its length keeps the division finite when the three
        // control points meet.
        const Point q = at(std::min(1.0f, t + 0.01f));
        const Point r = at(std::max(0.0f, t - 0.01f));
        float dx = q.x - r.x, dy = q.y - r.y;
        const float len = std::max(std::hypot(dx, dy), 1e-4f);
        dx /= len;
        dy /= len;
        // The half-width is zero at the base and peaks near t ≈ 0.45. Once 1.1t reaches 1 (t ≥
        // 0.909) the sine's argument is pinned at pi, so the last samples have almost no width and
        // the leaf ends in a point. Leaves without fronds are 20 % thinner. Example: t = 0.5 gives
        // sin(0.55 pi) ≈ 0.99 of the width.
        const float w = width * std::sin(kPi * std::min(1.0f, t * 1.1f)) * (fronds ? 1.0f : 0.8f);
        // (-dy, dx) is the tangent turned by a quarter, so the left and right points sit the same
        // distance out on either side of the curve.
        left.push_back({p.x - dy * w, p.y + dx * w});
        right.push_back({p.x + dy * w, p.y - dx * w});
    }
    // The outline walks the left edge forward and then the right edge backwards, so the polygon
    // closes at the tip and at the base without crossing itself.
    std::vector<Point> outline = left;
    outline.insert(outline.end(), right.rbegin(), right.rend());
    // The outline's bounding box limits the area that FillShape scans.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Point& p : outline) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    image.FillShape([&](float x, float y) { return SdPolygon(x, y, outline); }, fill, x0, y0, x1, y1);
    if (fronds) {
        // Cuts between leaflets: thin darker strokes from the rib outward.
        for (int i = 2; i < n - 1; i += 2) {
            const Point p = at(static_cast<float>(i) / n);
            for (const auto* side : {&left, &right}) {
                const Point e = (*side)[static_cast<std::size_t>(i + 1)];
                image.FillShape([&](float x, float y) { return SdSegment(x, y, p.x, p.y, e.x, e.y, 0.9f); },
                                Scaled(fill, 0.7f), std::min(p.x, e.x) - 2, std::min(p.y, e.y) - 2,
                                std::max(p.x, e.x) + 2, std::max(p.y, e.y) + 2);
            }
        }
    }
    // The rib is drawn last so that it lies over both the fill and the cuts. It is made of 24
    // short segments 0.12 w + 0.6 thick, and each segment's box is padded by the full width.
    for (int i = 0; i < n; ++i) {
        const Point p = at(static_cast<float>(i) / n), q = at(static_cast<float>(i + 1) / n);
        image.FillShape([&](float x, float y) { return SdSegment(x, y, p.x, p.y, q.x, q.y, width * 0.12f + 0.6f); },
                        rib, std::min(p.x, q.x) - width, std::min(p.y, q.y) - width, std::max(p.x, q.x) + width,
                        std::max(p.y, q.y) + width);
    }
}

// The trunk is drawn first and the fronds are hung from its last ring. The Rng is seeded per tree,
// so a tree is the same on every run. Each frond draws Range, Range and Uniform in that order, so
// reordering those calls changes every frond that comes after.
void PalmTree(Image& image, float baseX, float baseY, float height, float lean, float scale, std::uint32_t seed,
              const Colour& trunk, const Colour& leaf)
{
    Rng rng(seed);
    // Trunk: a bending column of rings.
    const int rings = 18;
    Point top{baseX, baseY};
    for (int i = 0; i < rings; ++i) {
        const float t0 = static_cast<float>(i) / rings, t1 = static_cast<float>(i + 1) / rings;
        // The sideways offset grows with t squared, so the trunk stands nearly upright at the foot
        // and bends most near the crown. y decreases as the trunk climbs.
        const Point a{baseX + lean * height * t0 * t0, baseY - height * t0};
        const Point b{baseX + lean * height * t1 * t1, baseY - height * t1};
        // The ring half-width tapers from 14 at the foot to about 8.3 on the top ring (t0 =
        // 17/18), times the scale.
        const float w = (14.0f - 6.0f * t0) * scale;
        // Even rings are mixed 60 % towards a darker trunk colour and odd rings are left plain,
        // which gives the bands.
        const Colour c = Mix(trunk, Scaled(trunk, 0.7f), (i % 2) ? 0.0f : 0.6f);
        // b lies above a, so the box runs from b.y - w down to a.y + w.
        image.FillShape([&](float x, float y) { return SdSegment(x, y, a.x, a.y, b.x, b.y, w); }, c,
                        std::min(a.x, b.x) - w, b.y - w, std::max(a.x, b.x) + w, a.y + w);
        // After the loop, top holds the upper end of the last ring: the crown from which the
        // fronds and the coconuts start.
        top = b;
    }
    // Fronds arching out of the crown and drooping at their tips.
    const int fronds = 11;
    for (int i = 0; i < fronds; ++i) {
        // Spreads the 11 fronds evenly over -1..1 without reaching either end. For example, i = 0
        // gives -0.909 and i = 5 gives 0.
        const float side = (static_cast<float>(i) + 0.5f) / fronds * 2.0f - 1.0f; // -1 left .. 1 right
        const float len = rng.Range(0.75f, 1.05f) * 100.0f * scale;
        // Fronds near the middle rise more: side 0 gives 0.65 and side ±0.909 gives about 0.15.
        const float rise = (1.0f - std::fabs(side)) * 0.55f + 0.1f;
        // The tip drops below the crown by len × (0.55 - rise / 2): about 0.23 len for the middle
        // frond and 0.47 len for the outer ones, plus a jitter of up to 6 scaled pixels.
        const Point end{top.x + side * len, top.y + len * (0.55f - rise * 0.5f) + rng.Range(-6, 6) * scale};
        // The control point sits above the crown, so each frond arches up before it falls towards
        // its tip.
        const Point mid{top.x + side * len * 0.55f, top.y - len * rise};
        const Colour shade = Mix(leaf, Scaled(leaf, 0.6f), rng.Uniform() * 0.7f);
        Leaf(image, top, mid, end, 9.0f * scale, shade, Scaled(shade, 0.7f), true);
    }
    // Coconuts.
    for (int i = 0; i < 3; ++i)
        image.FillShape(
            [&](float x, float y) {
                // Three coconuts in a row under the crown, at -6, 0 and +6 scaled pixels from its
                // centre.
                return SdCircle(x, y, top.x - 6 * scale + 6 * scale * static_cast<float>(i), top.y + 8 * scale,
                                5.5f * scale);
            },
            Hex(0x5A3A1E), top.x - 20 * scale, top.y - 5 * scale, top.x + 20 * scale, top.y + 20 * scale);
}

// Stone blocks: answers a tone for the block under (x, y) and sets `joint`
// to how close the point is to a mortar joint (1 on the joint).
float StoneBlock(float x, float y, float bw, float bh, std::uint32_t seed, float& joint)
{
    // A running bond: odd rows are shifted by half a block. Trace with bw = 38, bh = 19 at (10,
    // 25): the row is 1, the shift 19, the column floor(29 / 38) = 0, fx ≈ 0.763 and fy ≈ 0.316.
    // The nearest edge is min(29, 9, 6, 13) = 6 pixels away, so joint = 0. joint only rises within
    // 2.5 pixels of an edge.
    const float row = std::floor(y / bh);
    const float shift = (static_cast<int>(row) % 2) ? bw * 0.5f : 0.0f;
    const float col = std::floor((x + shift) / bw);
    const float fx = (x + shift) / bw - col;
    const float fy = y / bh - row;
    const float edge = std::min({fx * bw, (1 - fx) * bw, fy * bh, (1 - fy) * bh});
    joint = Clamp01(1.0f - edge / 2.5f);
    // Noise is sampled only at the block's column and row, so every texel of a block shares one
    // tone.
    return Noise(col * 3.1f, row * 5.7f, seed) * 0.5f + 0.5f;
}

// ---- Front end ----

// Bounds of the pixels whose alpha is above `threshold`; false when none is.
bool InkBounds(const Image& image, float threshold, int& left, int& top, int& right, int& bottom)
{
    // left and top start past the far edges and right and bottom at -1, so the first pixel that
    // passes overwrites all four. right ≥ 0 holds exactly when some pixel passed. The test is
    // strict, so a threshold of 0 counts any alpha above zero.
    left = image.Width();
    top = image.Height();
    right = bottom = -1;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.At(x, y).a > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right >= 0;
}

// The sprite text's glyph sheet: cells of 20 x 20 in rows of 12 from code 32
// on; the game draws a whole cell per character, 15 pixels apart, modulated by
// the text colour. Each glyph is white with a dark outline and a drop shadow,
// so that a text of any colour reads on any background. A ring of one clear
// texel inside every cell keeps the filtered edge of a scaled cell from
// picking up the neighbouring glyph.
Image GlyphSheet(int width, int height)
{
    // The cell size and the 12 cells per row set where each code lands on the sheet. kAdvance and
    // kBaseline are the glyph's drawing origin inside the work area.
    constexpr int kCell = 20, kPerRow = 12, kAdvance = 15, kBaseline = 15;
    constexpr int kPad = 1;              // clear ring inside each cell
    constexpr int kMargin = 8;           // room around the cell while a glyph is made
    constexpr float kOutline = 1.6f;     // one pixel round the glyph, a faint second one
    constexpr int kShadowOffset = 1;     // right and down
    constexpr float kMaxBody = 15.0f;    // widest glyph body: outline and shadow fit the ring
    constexpr float kVisible = 0.12f;    // alpha below this may be cut by the ring
    const Colour kEdge{0.05f, 0.035f, 0.02f, 1.0f};
    Image sheet(width, height, {1, 1, 1, 0});
    // Codes 32..159 take 11 rows of 12 cells. The cells are visited row by row, and the first one
    // that does not fit in width × height ends the loop for all the codes after it.
    for (int index = 0; index < 128; ++index) {
        const int code = 32 + index;
        // For example, index 13 (code 45) goes to column 1, row 1: cx = 20, cy = 20.
        const int cx = (index % kPerRow) * kCell, cy = (index / kPerRow) * kCell;
        if (cx + kCell > width || cy + kCell > height)
            break;
        // Space, delete and the codes Windows-1252 leaves undefined stay clear.
        if (code == 32 || code == 127 || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D)
            continue;
        // Cells reached only through their lower-case code: the sprite text
        // draws capitals, except the 'e' cell, which stands for an e acute.
        unsigned char glyph = static_cast<unsigned char>(code);
        // Glyphs start at em 18. The 'e' cell starts at 15, and the loop below shrinks any glyph
        // whose ink is still too tall.
        int em = 18;
        if (code == 'e') {
            glyph = 0xC9;
            em = 15;
        } else if (code >= 'a' && code <= 'z') {
            glyph = static_cast<unsigned char>(code - 32);
        } else if (code == '\'') {
            glyph = 0x92; // a slanted quote serves as apostrophe and acute accent
        }
        // The work area is 36 pixels square: the 20-pixel cell plus 8 on each side, so that the
        // outline, the shadow and the later shift never cut the ink.
        const int room = kCell + 2 * kMargin;
        Image out;
        int left = 0, top = 0, right = -1, bottom = -1;
        // A glyph too tall for the cell is drawn smaller; one too wide is
        // narrowed, so that all letters keep the height of the capitals.
        for (;; --em) {
            Image body(room, room, {1, 1, 1, 0});
            DrawGlyphCoverage(body, glyph, em, true, kMargin, kMargin, kAdvance, kBaseline);
            int l, t, r, b;
            if (!InkBounds(body, 0.0f, l, t, r, b))
                break;
            const float inkWidth = static_cast<float>(r - l + 1);
            // A glyph wider than 15 pixels is squeezed horizontally about its ink centre. Each
            // output pixel reads from 1/k as far from the centre. Example: ink 18 wide gives k ≈
            // 0.833, so a pixel 5 right of the centre reads the texel 6 right of it, and the ink
            // comes out 15 wide. Heights are unchanged.
            if (inkWidth > kMaxBody) {
                const float k = kMaxBody / inkWidth;
                const float centre = static_cast<float>(l + r + 1) * 0.5f;
                Image narrowed(room, room, {1, 1, 1, 0});
                for (int y = 0; y < room; ++y)
                    for (int x = 0; x < room; ++x)
                        narrowed.At(x, y) = body.Sample(centre + (Fw(x) + 0.5f - centre) / k, Fw(y) + 0.5f);
                body = narrowed;
            }
            for (int y = 0; y < room; ++y)
                for (int x = 0; x < room; ++x) {
                    // White with a slightly darker foot.
                    const float k = 1.0f - 0.18f * Clamp01((Fw(y - kMargin) - 4.0f) / 12.0f);
                    body.At(x, y) = {k, k, k, body.At(x, y).a};
                }
            // The edge follows even the faint rim of a thin stroke.
            Image solid = body;
            // The alpha is tripled before the outline is grown, so any texel above about 0.34
            // alpha counts as solid. The dark edge therefore reaches out from anti-aliased rims
            // too, not only from full ink.
            for (int y = 0; y < room; ++y)
                for (int x = 0; x < room; ++x)
                    solid.At(x, y).a = Clamp01(body.At(x, y).a * 3.0f);
            const Image edge = solid.Grown(kOutline, kEdge);
            out = Image(room, room, {1, 1, 1, 0});
            // The order sets the stacking: the shadow copy of the outline, offset right and down
            // at 0.6, then the outline in place, then the white glyph on top.
            out.Composite(edge, kShadowOffset, kShadowOffset, 0.6f);
            out.Composite(edge, 0, 0);
            out.Composite(body, 0, 0);
            // The fit is measured on the finished glyph, outline and shadow included, but texels
            // under kVisible are ignored; those may be clipped by the ring.
            InkBounds(out, kVisible, left, top, right, bottom);
            if (bottom - top + 1 <= kCell - 2 * kPad || em <= 10)
                break;
        }
        if (right < 0)
            continue;
        // Moved as little as possible to keep clear of the ring.
        auto shift = [&](int low, int high) {
            const int first = kMargin + kPad, last = kMargin + kCell - kPad - 1;
            if (low < first)
                return first - low;
            if (high > last)
                return std::max(last - high, first - low);
            return 0;
        };
        const int dx = shift(left, right), dy = shift(top, bottom);
        // Only the cell's interior is written. The ring keeps the sheet's clear ground, whatever
        // the glyph covers. Reading at x - dx moves the ink by +dx.
        for (int y = kPad; y < kCell - kPad; ++y)
            for (int x = kPad; x < kCell - kPad; ++x)
                sheet.At(cx + x, cy + y) = out.At(kMargin + x - dx, kMargin + y - dy);
    }
    return sheet;
}

// Sandstone lettering, centred, on a transparent ground; the baseline by
// default sets the capitals in the middle of the height.
Image StoneLettering(const std::string& text, int width, int height, int em, float outline, std::uint32_t seed,
                     float baseline = -1.0f)
{
    Image out(width, height, {0, 0, 0, 0});
    // With no baseline given, the baseline sits 0.36 of the font's ascent below the middle of the
    // height, which puts the capitals about centred.
    if (baseline < 0.0f)
        baseline = static_cast<float>(height) * 0.5f + static_cast<float>(FontAscent(em, true)) * 0.36f;
    TextStyle style;
    style.em = em;
    style.tracking = static_cast<float>(em) * 0.02f;
    style.outline = Hex(0x3B2412);
    style.outlineWidth = outline;
    style.shadow = {0, 0, 0, 0.55f};
    style.shadowX = outline * 0.8f;
    style.shadowY = outline * 1.2f;
    style.shadowBlur = outline;
    // The capitals are taken to rise 0.75 em above the baseline. The fill ramp runs from t = 0 at
    // that top to t = 1 at the baseline, so its four stops cover the letters from top to foot.
    const float top = baseline - static_cast<float>(em) * 0.75f;
    // The lambda captures top, em and seed by reference. It stays valid because DrawText uses it
    // before this function returns.
    style.fill = [&](float x, float y) {
        const float t = Clamp01((y - top) / (static_cast<float>(em) * 0.75f));
        Colour c = Ramp({kSandLight, kSand, kSandstone, Hex(0xB86E2E)}, t);
        // Two grain octaves, a coarse one at 1/9 scale and a fine one at 1/2.5, with different
        // seeds so that they do not line up.
        const float grain = Fbm(x / 9.0f, y / 9.0f, 4, seed) * 0.5f + Fbm(x / 2.5f, y / 2.5f, 2, seed + 9) * 0.25f;
        c = Scaled(c, 0.92f + grain * 0.35f);
        // Carved cracks.
        const float crack = Cells(x / 28.0f, y / 28.0f, 0, seed + 3);
        // Only a narrow band of the Cells value, 0.62..0.66, is darkened, which leaves thin crack
        // lines.
        if (crack > 0.62f && crack < 0.66f)
            c = Scaled(c, 0.72f);
        return c;
    };
    DrawText(out, text, static_cast<float>(width) * 0.5f, baseline, style, 1);
    return out;
}

// The logo over every menu page. The game draws it over the top quarter of
// the screen and the pages start their panels and titles from a sixth of the
// screen's height down (text line 4), so the lettering, its shadow and the
// vine keep to the upper 60 % of the picture's height.
constexpr float kTitleInkHeight = 0.6f;

// Example: 512 × 256 gives a 1024 × 128 banner. Output rows 0..127 take banner columns 0..511, and
// rows 128..255 take columns 512..1023. With an odd height, h / 2 truncates and the output's last
// row stays clear.
Image Title(int width, int height)
{
    // Drawn as one banner twice as wide and half as high, then folded: the
    // left half on top, the right half below.
    const int bw = width * 2, bh = height / 2;
    const float h = static_cast<float>(bh);
    const float outline = 5.0f;
    const float baseline = h * 0.52f;
    // The em is 64 % of the banner height in integer arithmetic: 128 gives 81.
    Image banner = StoneLettering("TORVIK", bw, bh, bh * 64 / 100, outline, 4242, baseline);
    // A vine with leaves across the foot of the letters.
    Rng rng(17);
    // The vine runs at 0.45 of the banner height, just above the 0.52 baseline, so it crosses the
    // foot of the letters. It sways up and down by 3 % of that height.
    const float vineY = h * 0.45f, sway = h * 0.03f;
    Point previous{static_cast<float>(bw) * 0.12f, vineY};
    // Twenty segments span 12 % to 88 % of the banner width, each one joined to the end of the
    // last through previous.
    for (int i = 1; i <= 20; ++i) {
        const float x = static_cast<float>(bw) * (0.12f + 0.76f * static_cast<float>(i) / 20.0f);
        const float y = vineY + sway * std::sin(static_cast<float>(i) * 0.9f);
        banner.FillShape([&](float px, float py) { return SdSegment(px, py, previous.x, previous.y, x, y, 3.0f); },
                         kLeafDark, std::min(previous.x, x) - 4, std::min(previous.y, y) - 4,
                         std::max(previous.x, x) + 4, std::max(previous.y, y) + 4);
        // Leaves grow on the even joints. Those where i is a multiple of 4 point upwards (dir =
        // -1, since y grows downwards); the others point down. Each leaf draws three values from
        // the Rng, in a fixed order.
        if (i % 2 == 0) {
            const float dir = (i % 4 == 0) ? -1.0f : 1.0f;
            Leaf(banner, {x, y}, {x + 8, y + dir * 10}, {x + rng.Range(14, 20), y + dir * rng.Range(14, 18)}, 6.0f,
                 Mix(kLeaf, kLeafDark, rng.Uniform() * 0.4f), kLeafDark, false);
        }
        previous = {x, y};
    }
    // Nothing below the line that the pages keep free.
    banner.MaskAlpha([&](float, float y) { return Clamp01((h * kTitleInkHeight - y) / 4.0f); });
    Image out(width, height, {0, 0, 0, 0});
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < width; ++x) {
            out.At(x, y) = banner.At(x, y);
            out.At(x, y + bh) = banner.At(x + width, y);
        }
    return out;
}

Image MenuStrips(int width, int height)
{
    static const char* const kItems[] = {"PLAY", "HIGH SCORES", "HELP", "OPTIONS", "QUIT"};
    Image out(width, height, {0, 0, 0, 0});
    // Each of the 5 items gets height / 5 rows. Rows left over by the division stay clear at the
    // bottom. Example: height 320 gives strips of 64, an em of 44 and a baseline at 48.6.
    const int strip = height / 5;
    for (int i = 0; i < 5; ++i) {
        // Each item is drawn on its own strip image and then composited at i × strip, so a shadow
        // or leaf that runs past its strip is cut off rather than spilling into the next item.
        Image s(width, strip, {0, 0, 0, 0});
        // A leaf bullet, then the word.
        Leaf(s, {10.0f, static_cast<float>(strip) * 0.62f}, {22.0f, static_cast<float>(strip) * 0.2f},
             {40.0f, static_cast<float>(strip) * 0.5f}, 7.0f, kLeaf, kLeafDark, false);
        TextStyle style;
        style.em = strip * 70 / 100;
        style.outline = Hex(0x2A1A0E);
        style.outlineWidth = 3.0f;
        style.shadow = {0, 0, 0, 0.6f};
        style.shadowX = 3.0f;
        style.shadowY = 4.0f;
        style.shadowBlur = 2.0f;
        style.fill = [&](float, float y) {
            return Ramp({Hex(0xFFFFFF), kCream, kSandLight}, y / static_cast<float>(strip));
        };
        // The word starts at x = 50, just right of the leaf bullet, whose points reach x = 40.
        DrawText(s, kItems[i], 50.0f, static_cast<float>(strip) * 0.76f, style);
        out.Composite(s, 0, i * strip);
    }
    return out;
}

// Fills the rows from the horizon down to the shore. t runs from 0 at the horizon to 1 at the
// shore and drives both the colour ramp and the wave spacing.
void Sea(Image& image, float horizon, float shore, std::uint32_t seed)
{
    for (int y = static_cast<int>(horizon); y < static_cast<int>(shore) && y < image.Height(); ++y) {
        const float t = (Fw(y) - horizon) / (shore - horizon);
        for (int x = 0; x < image.Width(); ++x) {
            Colour c = Ramp({Hex(0x2E9FC0), kSea, Hex(0x5FE0D8)}, t);
            // The wave frequency is 0.05 / (0.3 + t): about 0.17 at the horizon and 0.038 at the
            // shore, so the crests spread out as they come nearer. Noise bends the crests, and
            // only the tops of the sine (above 0.92) turn foamy.
            const float wave = std::sin(Fw(x) * 0.05f / (0.3f + t) + Noise(Fw(x) / 60.0f, Fw(y) / 8.0f, seed) * 4.0f);
            if (wave > 0.92f)
                c = Mix(c, Hex(0xFFFFFF), 0.35f * (0.4f + t));
            c = Scaled(c, 0.95f + 0.08f * Noise(Fw(x) / 30.0f, Fw(y) / 4.0f, seed + 1));
            image.Blend(x, y, c);
        }
    }
}

void Clouds(Image& image, float top, float bottom, std::uint32_t seed)
{
    // The sine fade is zero at the top and bottom rows of the band and peaks halfway, so the
    // clouds thin out at both edges.
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const float n = Fbm(Fw(x) / 180.0f, Fw(y) / 60.0f, 5, seed);
            const float fade = std::sin(kPi * (Fw(y) - top) / (bottom - top));
            // The Fbm value is thresholded: at 0.05 or below a texel gets no cloud, and at 0.45 or
            // above full cover, before the fade. Texels left at zero alpha are skipped.
            const float a = Clamp01((n - 0.05f) * 2.5f) * fade;
            if (a > 0.0f)
                image.Blend(x, y, {1.0f, 0.99f, 0.96f, a * 0.85f});
        }
}

void Beach(Image& image, float shore, std::uint32_t seed)
{
    for (int y = static_cast<int>(shore); y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            // The waterline is wobbled by Noise × 6 pixels along x. Texels above it are skipped
            // and keep the sea.
            const float edge = shore + 6.0f * Noise(Fw(x) / 40.0f, 0.5f, seed);
            if (Fw(y) < edge)
                continue;
            // wet is 1 at the waterline and 0 from 18 pixels below it; it darkens the sand by up
            // to 70 % of a mix towards the second colour.
            const float wet = Clamp01(1.0f - (Fw(y) - edge) / 18.0f);
            Colour c = Mix(kSand, Hex(0xC9B07E), wet * 0.7f);
            c = Scaled(c, 0.9f + 0.12f * Fbm(Fw(x) / 7.0f, Fw(y) / 7.0f, 3, seed + 2) +
                              0.05f * Noise(Fw(x) / 1.5f, Fw(y) / 1.5f, seed + 3));
            image.Blend(x, y, c);
            // A white band 2 pixels deep at the waterline forms the surf edge.
            if (Fw(y) < edge + 2.0f)
                image.Blend(x, y, {1, 1, 1, 0.55f});
        }
}

// A stepped sandstone temple with a dark door: the maze's way in.
void Temple(Image& image, float cx, float base, float width, float height, std::uint32_t seed)
{
    // Five tiers, each height / 5 tall. Tier s has the half-width width × (1 - 0.16 s) / 2, so the
    // top tier is 36 % of the full width.
    const int steps = 5;
    for (int s = 0; s < steps; ++s) {
        const float w = width * (1.0f - 0.16f * static_cast<float>(s)) * 0.5f;
        const float y1 = base - height * static_cast<float>(s) / steps;
        const float y0 = base - height * static_cast<float>(s + 1) / steps;
        image.FillShape(
            [&](float x, float y) { return SdRoundBox(x, y, cx, (y0 + y1) * 0.5f, w, (y1 - y0) * 0.5f, 2.0f); },
            [&](float x, float y) {
                float joint = 0.0f;
                const float tone = StoneBlock(x, y, 38.0f, 19.0f, seed, joint);
                Colour c = Mix(kSandstone, Hex(0xC08850), tone * 0.5f);
                // Texels left of the centre are lit at 1.05 and the right side at 0.82, as if lit
                // from the left. Mortar joints darken by up to 35 %.
                const float light = x < cx ? 1.05f : 0.82f;
                c = Scaled(c, light * (1.0f - 0.35f * joint) * (0.93f + 0.1f * Fbm(x / 6.0f, y / 6.0f, 3, seed + 5)));
                // The top 3 pixels of each tier are brightened, so every step has a lit edge.
                if (y < y0 + 3.0f)
                    c = Scaled(c, 1.15f);
                return c;
            },
            cx - w, y0, cx + w, y1);
    }
    // The door is 18 % of the width across and 34 % of the height tall. Its corner radius is
    // almost its half-width, which rounds the top into an arch. Its colour is mixed from the first
    // colour at the foot to the second at the door's top.
    const float dw = width * 0.09f, dh = height * 0.34f;
    image.FillShape([&](float x, float y) { return SdRoundBox(x, y, cx, base - dh * 0.5f, dw, dh * 0.5f, dw * 0.9f); },
                    [&](float, float y) { return Mix(Hex(0x1A120C), Hex(0x3A2A1C), (base - y) / dh); }, cx - dw,
                    base - dh, cx + dw, base);
    // Vines hanging down the front.
    Rng rng(seed);
    // Each vine starts on the top edge of tier 1, 2 or 3, at a random x scaled to that tier's
    // narrower width. It then walks down in 6-pixel steps, swaying by a sine.
    for (int v = 0; v < 6; ++v) {
        const float step = static_cast<float>(rng.Int(1, 3));
        float x = cx + rng.Range(-width * 0.38f, width * 0.38f) * (1.0f - 0.16f * step);
        float y = base - height * step / 5.0f;
        const float len = rng.Range(30, 70);
        for (float d = 0; d < len; d += 6.0f) {
            const float nx = x + std::sin(d * 0.1f + static_cast<float>(v)) * 2.0f;
            image.FillShape([&](float px, float py) { return SdSegment(px, py, x, y, nx, y + 6.0f, 2.2f); }, kLeafDark,
                            x - 4, y - 2, x + 4, y + 9);
            // d takes the values 0, 6, 12, 18 …, so a leaf hangs at d = 0, 18, 36 and 54.
            if (static_cast<int>(d) % 18 == 0)
                Leaf(image, {nx, y + 6}, {nx + 5, y + 2}, {nx + 10, y + 8}, 4.0f, kLeaf, kLeafDark, false);
            x = nx;
            y += 6.0f;
        }
    }
}

Image MainBackground(int width, int height)
{
    Image img(width, height, {0, 0, 0, 1});
    // The layout is set out on a 1024 × 768 grid and scaled per axis. Example: 512 × 384 gives sx
    // = sy = 0.5, a horizon at 190 and a shore at 260. The sun's radii use sx alone.
    const float sx = static_cast<float>(width) / 1024.0f, sy = static_cast<float>(height) / 768.0f;
    const float horizon = 380.0f * sy, shore = 520.0f * sy;
    // The order is back to front: sky, sun glow, sun, clouds, far island, sea, far palms, beach,
    // temple, near palms, then the vignette over everything.
    VerticalGradient(img, {Hex(0x1670B8), kSky, Hex(0x7ED3E8), kSkyPale}, 0.0f, horizon);
    Glow(img, 790.0f * sx, 150.0f * sy, 220.0f * sx, WithAlpha(kSun, 0.55f), 1.6f);
    img.FillShape([&](float x, float y) { return SdCircle(x, y, 790.0f * sx, 150.0f * sy, 48.0f * sx); }, Hex(0xFFF8D8),
                  700 * sx, 60 * sy, 880 * sx, 240 * sy);
    Clouds(img, 40.0f * sy, 300.0f * sy, 55);
    // Far island on the horizon.
    img.FillShape(
        [&](float x, float y) { return SdEllipse(x, y, 230.0f * sx, horizon + 8 * sy, 150.0f * sx, 34.0f * sy); },
        Hex(0x2E6B52), 60 * sx, horizon - 40 * sy, 400 * sx, horizon + 10 * sy);
    // The sea runs 10 scaled pixels past the shore, so the wobbled beach edge always has water
    // behind it.
    Sea(img, horizon, shore + 10 * sy, 7);
    for (int i = 0; i < 3; ++i)
        PalmTree(img, (170.0f + 50.0f * static_cast<float>(i)) * sx, horizon - 12 * sy,
                 (50.0f + 12.0f * static_cast<float>(i)) * sy, 0.4f - 0.3f * static_cast<float>(i), 0.28f * sx,
                 300u + static_cast<std::uint32_t>(i), Hex(0x355040), Hex(0x2E5A40));
    // Three small dark palms stand just above the horizon, on the far island; each later palm
    // leans less than the one before.
    Beach(img, shore, 9);
    Temple(img, 300.0f * sx, 690.0f * sy, 420.0f * sx, 300.0f * sy, 31);
    // Palms framing both sides.
    PalmTree(img, 40.0f * sx, 800.0f * sy, 560.0f * sy, 0.35f, 1.25f * sx, 11, Hex(0x7A5230), Hex(0x2F8A3A));
    PalmTree(img, 980.0f * sx, 800.0f * sy, 520.0f * sy, -0.45f, 1.15f * sx, 12, Hex(0x7A5230), Hex(0x3A9A40));
    // Soft vignette.
    img.Paint([&](float x, float y) {
        const float dx = x / static_cast<float>(width) - 0.5f, dy = y / static_cast<float>(height) - 0.5f;
        // Darkness grows with the squared distance from the centre. It is zero inside a radius of
        // about 0.35 (dx² + dy² < 0.12) and reaches (0.5 - 0.12) × 1.3 ≈ 0.49 alpha in the
        // corners.
        return Colour{0, 0, 0, Clamp01((dx * dx + dy * dy - 0.12f) * 1.3f)};
    });
    return img;
}

Image JungleBackground(int width, int height)
{
    Image img(width, height, {0, 0, 0, 1});
    VerticalGradient(img, {Hex(0x0C2E22), Hex(0x14503A), Hex(0x1E6B45), Hex(0x0E3426)}, 0.0f,
                     static_cast<float>(height));
    Rng rng(91);
    // Layers of leaves, the far ones blurred and dark, the near ones bright.
    for (int layer = 0; layer < 3; ++layer) {
        Image leaves(width, height, {0, 0, 0, 0});
        // 60, 46 and 32 leaves for the far, middle and near layers. Positions reach 60 pixels past
        // the sides and 40 past the top and bottom, so leaves cross the edges.
        const int count = 60 - layer * 14;
        for (int i = 0; i < count; ++i) {
            const float x = rng.Range(-60, static_cast<float>(width) + 60);
            const float y = rng.Range(-40, static_cast<float>(height) + 40);
            const float a = rng.Range(0, 2 * kPi);
            const float len = rng.Range(140, 260) * (1.0f + 0.25f * static_cast<float>(layer));
            const Point end{x + std::cos(a) * len, y + std::sin(a) * len};
            const Point mid{x + std::cos(a + 0.4f) * len * 0.5f, y + std::sin(a + 0.4f) * len * 0.5f};
            // Nearer layers mix further from the jungle colour towards the leaf colours. The
            // random share of the bright leaf colour is zero on layer 0.
            const Colour c = Mix(Mix(kJungle, kLeafDark, 0.3f + 0.3f * static_cast<float>(layer)), kLeaf,
                                 rng.Uniform() * 0.25f * static_cast<float>(layer));
            Leaf(leaves, {x, y}, mid, end, rng.Range(28, 46), c, Scaled(c, 0.7f), layer > 0);
        }
        // The far layer is blurred by 6, the middle by 2 and the near one not at all. The far
        // layer is also composited at 70 %.
        if (layer < 2)
            leaves = leaves.Blurred(layer == 0 ? 6.0f : 2.0f);
        img.Composite(leaves, 0, 0, layer == 0 ? 0.7f : 1.0f);
    }
    // A carved stone band along the bottom.
    const float top = static_cast<float>(height) * 0.86f;
    img.FillShape(
        [&](float x, float y) {
            return SdRoundBox(x, y, static_cast<float>(width) * 0.5f, (top + static_cast<float>(height)) * 0.5f + 4,
                              static_cast<float>(width), (static_cast<float>(height) - top) * 0.5f + 4, 0);
        },
        [&](float x, float y) {
            float joint = 0.0f;
            // Rows of blocks are counted from the band's top (y - top), so the first mortar line
            // lies on that edge.
            const float tone = StoneBlock(x, y - top, 96.0f, 36.0f, 5, joint);
            return Scaled(Mix(Hex(0xA88C64), Hex(0x8C7350), tone),
                          (1.0f - 0.4f * joint) * (0.9f + 0.15f * Fbm(x / 8, y / 8, 3, 6)));
        },
        0, top, static_cast<float>(width), static_cast<float>(height));
    img.Paint([&](float x, float y) {
        const float dx = x / static_cast<float>(width) - 0.5f, dy = y / static_cast<float>(height) - 0.5f;
        return Colour{0, 0, 0, Clamp01((dx * dx + dy * dy - 0.1f) * 1.5f)};
    });
    return img;
}

Image Splash(int width, int height)
{
    Image img(width, height, {0, 0, 0, 1});
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The sky fills the top 62 %. The sun is drawn after it: a glow, then a disc shaded from the
    // first colour near 0.42 h downwards.
    VerticalGradient(img, {Hex(0x14305A), Hex(0x7A3F6A), kSunset, Hex(0xFFD27A)}, 0.0f, h * 0.62f);
    Glow(img, w * 0.5f, h * 0.58f, w * 0.45f, WithAlpha(kSun, 0.6f), 1.4f);
    img.FillShape([&](float x, float y) { return SdCircle(x, y, w * 0.5f, h * 0.58f, w * 0.16f); },
                  [&](float, float y) { return Mix(Hex(0xFFF2B0), Hex(0xFF9A3A), (y - h * 0.42f) / (h * 0.32f)); }, 0,
                  0, w, h);
    // The sea and the sun's path on it.
    for (int y = static_cast<int>(h * 0.62f); y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = (Fw(y) - h * 0.62f) / (h * 0.38f);
            Colour c = Mix(Hex(0x3A6E8A), Hex(0x123A5A), t);
            // A Gaussian path under the sun. Its width, w × (0.05 + 0.12 t), widens towards the
            // bottom. Example: at the centre path = 1, and one width away exp(-1) ≈ 0.37. Only
            // ripple crests above 0.3 take the sun's colour.
            const float path = std::exp(-std::pow((Fw(x) - w * 0.5f) / (w * (0.05f + 0.12f * t)), 2.0f));
            const float ripple = std::sin(Fw(y) * 0.9f + Noise(Fw(x) / 14.0f, Fw(y) / 3.0f, 3) * 5.0f);
            if (ripple > 0.3f)
                c = Mix(c, Hex(0xFFC870), path * 0.8f);
            img.Blend(x, y, c);
        }
    // Island silhouette with palms.
    img.FillShape([&](float x, float y) { return SdEllipse(x, y, w * 0.3f, h * 0.64f, w * 0.22f, h * 0.05f); },
                  Hex(0x1A1420), 0, h * 0.55f, w * 0.6f, h * 0.7f);
    // Both palms use one colour for trunk and leaves, so they read as silhouettes against the
    // sunset.
    PalmTree(img, w * 0.24f, h * 0.62f, h * 0.3f, 0.5f, 0.55f, 81, Hex(0x1A1420), Hex(0x1A1420));
    PalmTree(img, w * 0.34f, h * 0.62f, h * 0.22f, -0.4f, 0.45f, 82, Hex(0x1A1420), Hex(0x1A1420));
    // The name is drawn on its own strip 36 % of the height tall and placed 4 % down. Its em is 20
    // % of the height.
    Image name = StoneLettering("TORVIK", width, static_cast<int>(h * 0.36f), static_cast<int>(h * 0.2f), 4.0f, 77);
    img.Composite(name, 0, static_cast<int>(h * 0.04f));
    TextStyle small;
    small.em = static_cast<int>(h * 0.045f);
    small.outline = Hex(0x2A1A0E);
    small.outlineWidth = 2.0f;
    small.fill = [](float, float) { return kCream; };
    DrawText(img, "A TROPICAL MAZE ADVENTURE", w * 0.5f, h * 0.84f, small, 1);
    small.em = static_cast<int>(h * 0.032f);
    small.fill = [](float, float) { return Hex(0xBFE8F0); };
    DrawText(img, "MADE WITH SDL, OPENGL, FREETYPE AND OGG VORBIS", w * 0.5f, h * 0.94f, small, 1);
    return img;
}

Image Cursor(int width, int height)
{
    Image img(width, height, {0, 0, 0, 0});
    // All points are set out on a 32-unit grid scaled by width / 32; height only bounds the fills
    // and the shading.
    const float k = static_cast<float>(width) / 32.0f;
    const std::vector<Point> arrow{{1.5f * k, 1.5f * k},   {1.5f * k, 23.0f * k},  {7.0f * k, 17.5f * k},
                                   {11.5f * k, 27.0f * k}, {15.5f * k, 25.0f * k}, {11.0f * k, 16.0f * k},
                                   {18.5f * k, 16.0f * k}};
    // The shadow is the same arrow moved 2 units right and down, at 0.45 alpha, blurred, and laid
    // under the arrow.
    Image shadow(width, height, {0, 0, 0, 0});
    std::vector<Point> moved = arrow;
    for (Point& p : moved) {
        p.x += 2.0f * k;
        p.y += 2.0f * k;
    }
    shadow.FillShape([&](float x, float y) { return SdPolygon(x, y, moved); }, {0, 0, 0, 0.45f}, 0, 0,
                     static_cast<float>(width), static_cast<float>(height));
    img.Composite(shadow.Blurred(1.2f), 0, 0);
    // Subtracting 1.4k from the distance grows the arrow by 1.4 units. This dark shape, drawn
    // first, shows as an outline around the light fill drawn on top.
    img.FillShape([&](float x, float y) { return SdPolygon(x, y, arrow) - 1.4f * k; }, Hex(0x2A1A0E), 0, 0,
                  static_cast<float>(width), static_cast<float>(height));
    img.FillShape([&](float x, float y) { return SdPolygon(x, y, arrow); },
                  [&](float, float y) { return Mix(kCream, kSandstone, y / static_cast<float>(height)); }, 0, 0,
                  static_cast<float>(width), static_cast<float>(height));
    return img;
}

// The preview frame (0, 0, 256, 200) and the two arrows below it.
Image PreviewFrame(int width, int height)
{
    Image img(width, height, {0, 0, 0, 0});
    // The frame and the arrows are drawn at fixed pixel positions. width and height only size the
    // canvas, and the arrows reach to 256 on both axes.
    const float fw = 256.0f, fh = 200.0f;
    auto frame = [&](float x, float y) {
        const float outer = SdRoundBox(x, y, fw * 0.5f, fh * 0.5f, fw * 0.5f - 2.0f, fh * 0.5f - 2.0f, 10.0f);
        const float inner = SdRoundBox(x, y, (16.0f + 241.0f) * 0.5f, (16.0f + 179.0f) * 0.5f, (241.0f - 16.0f) * 0.5f,
                                       (179.0f - 16.0f) * 0.5f, 3.0f);
        // max(outer, -inner) is inside the outer box and outside the hole spanning 16..241 by
        // 16..179, which leaves a ring.
        return std::max(outer, -inner);
    };
    img.FillShape(
        frame,
        [&](float x, float y) {
            float joint = 0.0f;
            const float tone = StoneBlock(x, y, 42.0f, 14.0f, 21, joint);
            Colour c = Mix(kSandstone, Hex(0xB98450), tone * 0.6f);
            c = Scaled(c, (1.0f - 0.3f * joint) * (0.92f + 0.12f * Fbm(x / 5, y / 5, 3, 22)));
            // Bevel: light from the top left.
            const float e = 0.5f;
            // The distance's gradient is taken by central differences over one pixel. Edges whose
            // outward direction points up and left get a positive lightness: the outer top edge
            // gives gy ≈ -1, so lightness 0.45, clamped to 0.4. The hole's lower right rim faces
            // the same way, and its upper left rim turns dark.
            const float gx = frame(x + e, y) - frame(x - e, y);
            const float gy = frame(x, y + e) - frame(x, y - e);
            const float lightness = std::clamp(-(gx + gy) * 0.45f, -0.4f, 0.4f);
            const float depth = -frame(x, y);
            // Only texels within 3.5 pixels of an edge get the bevel; deeper inside, the stone
            // keeps its plain shading.
            if (depth < 3.5f)
                c = Scaled(c, 1.0f + lightness);
            return c;
        },
        0, 0, fw, fh);
    // Leaves on the corners.
    for (int i = 0; i < 4; ++i) {
        // Per corner, dx and dy point inwards, and two leaves fan out from the corner point, one
        // along each edge.
        const float x = (i % 2 == 0) ? 10.0f : fw - 10.0f;
        const float y = (i < 2) ? 10.0f : fh - 10.0f;
        const float dx = (i % 2 == 0) ? 1.0f : -1.0f;
        const float dy = (i < 2) ? 1.0f : -1.0f;
        Leaf(img, {x, y}, {x + dx * 22.0f, y - dy * 2.0f}, {x + dx * 34.0f, y + dy * 6.0f}, 6.0f, kLeaf, kLeafDark,
             false);
        Leaf(img, {x, y}, {x - dx * 2.0f, y + dy * 22.0f}, {x + dx * 6.0f, y + dy * 34.0f}, 6.0f,
             Mix(kLeaf, kLeafDark, 0.3f), kLeafDark, false);
    }
    // Arrows: white, so that the game can colour them.
    for (int side = 0; side < 2; ++side) {
        // Two 32 × 32 cells on the row y = 224..256: at x = 0 an arrow whose tip points left, and
        // at x = 32 one whose tip points right.
        const float ox = side == 0 ? 0.0f : 32.0f;
        const float oy = 224.0f;
        std::vector<Point> tri = side == 0
                                     ? std::vector<Point>{{ox + 6, oy + 16}, {ox + 25, oy + 5}, {ox + 25, oy + 27}}
                                     : std::vector<Point>{{ox + 26, oy + 16}, {ox + 7, oy + 5}, {ox + 7, oy + 27}};
        img.FillShape([&](float x, float y) { return SdPolygon(x, y, tri) - 2.2f; }, Hex(0x2A1A0E), ox, oy, ox + 32,
                      oy + 32);
        img.FillShape([&](float x, float y) { return SdPolygon(x, y, tri); },
                      [&](float, float y) { return Mix(Hex(0xFFFFFF), Hex(0xE8E0D0), (y - oy) / 32.0f); }, ox, oy,
                      ox + 32, oy + 32);
    }
    return img;
}

// The volume bar: the game draws its 128 x 32 region from the top of an
// option's text row, 32 texels over 1.22 text lines, so the bar keeps to the
// upper half, level with the letters.
Image VolumeBar(int width, int height)
{
    Image img(width, height, {0, 0, 0, 0});
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The bar spans 0.10..0.44 of the height. Example: h = 32 gives a centre at 8.6 and a
    // half-height of 5.4, so rows 3.2..14.1. A corner radius of 0.95 of the half-height makes the
    // ends nearly round.
    const float cy = h * 0.27f, hh = h * 0.17f;
    auto bar = [&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, cy, w * 0.5f - 1.5f, hh, hh * 0.95f); };
    img.FillShape([&](float x, float y) { return bar(x, y) - 1.5f; }, Hex(0x2A1A0E), 0, 0, w, h);
    img.FillShape(
        bar,
        [&](float x, float y) {
            Colour c = Ramp({Hex(0x3CC84A), Hex(0xB8E03A), Hex(0xFFD23A), kSunset, Hex(0xE8402E)}, x / w);
            // The gloss is 1 on the bar's top edge and falls to 0 at 0.8 of the half-height below
            // it, mixing in up to 45 % white.
            const float gloss = Clamp01(1.0f - (y - (cy - hh)) / (hh * 0.8f));
            return Mix(c, Hex(0xFFFFFF), gloss * 0.45f);
        },
        0, 0, w, h);
    return img;
}

// The panel behind the menu pages, the tutorial window and the message
// window, 64 x 64. The game stretches it over a box up to 9 times across and
// 6 times down, sampled bilinearly; the first text line is at the box's very
// top on the key page (its title, which must stay off the panel) and one
// line down on the others (which must stay off the rim), so the rim is one
// texel row 3 texels down: sampled, it spreads over rows 2.5 to 4.5, between
// the two. At the foot the last lines end above row 60.5; across, the texts
// end left of column 61.5.
Image WindowPanel(int width, int height)
{
    // Example: height 64 puts the rim rows at 3 and 61. Rows 0..2 and 62..63 stay clear, and so do
    // the four pixels where rim rows meet rim columns.
    constexpr int kRimTop = 3, kRimBottomFromFoot = 3; // rows of the rim
    Image img(width, height, {0, 0, 0, 0});
    const Colour rim = Hex(0xE8C070);
    const int top = kRimTop, bottom = height - kRimBottomFromFoot;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edgeRow = y == top || y == bottom, edgeColumn = x == 0 || x == width - 1;
            if (edgeRow && edgeColumn)
                continue; // rounded corners
            if (edgeRow || edgeColumn)
                img.At(x, y) = rim;
            else
                img.At(x, y) = WithAlpha(Mix(Hex(0x155868), Hex(0x0A2E3A), Fw(y) / Fw(height)), 0.8f);
        }
    return img;
}

// ---- Item and particle pictures ----

void Shine(Image& img, float cx, float cy, float r)
{
    // The highlight is an ellipse up and left of the centre, limited to the upper left quadrant of
    // the ball's box.
    img.FillShape([&](float x, float y) { return SdEllipse(x, y, cx - r * 0.35f, cy - r * 0.4f, r * 0.32f, r * 0.2f); },
                  {1, 1, 1, 0.75f}, cx - r, cy - r, cx, cy);
}

void Ball(Image& img, float cx, float cy, float r, const Colour& base, const Colour& dark)
{
    // The dark disc, grown by 1.5 pixels, shows only as a rim once the ball is drawn over it.
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r) - 1.5f; }, Hex(0x1A120C), cx - r - 2,
                  cy - r - 2, cx + r + 2, cy + r + 2);
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r); },
                  [&](float x, float y) {
                      // Shading comes from the distance to a point up and left of the centre,
                      // measured in units of 1.6 r, so the far lower right side comes closest to
                      // the dark colour.
                      const float d = std::hypot(x - (cx - r * 0.35f), y - (cy - r * 0.35f)) / (r * 1.6f);
                      return Mix(base, dark, Clamp01(d));
                  },
                  cx - r, cy - r, cx + r, cy + r);
    Shine(img, cx, cy, r);
}

void Spark(Image& img, float cx, float cy, float r)
{
    // A glow 1.6 times the star's radius, and then a six-pointed star on top.
    Glow(img, cx, cy, r * 1.6f, {1.0f, 0.8f, 0.3f, 0.8f});
    const auto star = StarPolygon(cx, cy, r, r * 0.35f, 6, 0.2f);
    img.FillShape([&](float x, float y) { return SdPolygon(x, y, star); }, Hex(0xFFF2A0), cx - r, cy - r, cx + r,
                  cy + r);
}

Image Pellet(int w, int h)
{
    Image img(w, h, {1, 1, 1, 0});
    // The ball's radius is 0.17 w; its glow of 2.6 r = 0.44 w stays inside the half-width.
    const float c = static_cast<float>(w) * 0.5f, r = static_cast<float>(w) * 0.17f;
    Glow(img, c, c, r * 2.6f, {1.0f, 0.9f, 0.5f, 0.55f});
    Ball(img, c, c, r, Hex(0xFFF3B0), Hex(0xE0A020));
    return img;
}

Image Bomb(int w, int h, int power)
{
    Image img(w, h, {1, 1, 1, 0});
    // The pictures are set out on a 64-unit grid scaled by w / 64. Any power below 2 takes this
    // branch, and only power 0 gets the smaller, grey ball; any other value below 2 gets the
    // larger one.
    const float s = static_cast<float>(w) / 64.0f;
    if (power < 2) {
        const float r = (power == 0 ? 17.0f : 20.0f) * s;
        const float cx = 30.0f * s, cy = 38.0f * s;
        // Fuse and its spark.
        const Point a{cx + r * 0.45f, cy - r * 0.85f}, b{cx + r * 0.9f, cy - r * 1.35f},
            c{cx + r * 1.2f, cy - r * 1.2f};
        img.FillShape(
            [&](float x, float y) {
                return std::min(SdSegment(x, y, a.x, a.y, b.x, b.y, 3.0f * s),
                                SdSegment(x, y, b.x, b.y, c.x, c.y, 3.0f * s));
            },
            Hex(0x8B6B3A), 0, 0, static_cast<float>(w), static_cast<float>(h));
        Ball(img, cx, cy, r, power == 0 ? Hex(0x50505A) : Hex(0x6A4A2A), power == 0 ? Hex(0x101014) : Hex(0x24140A));
        // The abs of a circle's distance, less 2.5s, gives a ring 5s wide around a larger circle
        // centred below the ball. Its colour is clear outside the ball, so only an arc across the
        // ball shows.
        if (power == 1)
            img.FillShape(
                [&](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy + r * 1.6f, r * 1.75f)) - 2.5f * s; },
                [&](float x, float y) {
                    return SdCircle(x, y, cx, cy, r) < 0 ? kCoral : Colour{0, 0, 0, 0};
                },
                cx - r, cy - r, cx + r, cy + r);
        // The cap where the fuse enters the ball, drawn over the ball's top.
        img.FillShape(
            [&](float x, float y) { return SdRoundBox(x, y, cx + r * 0.45f, cy - r * 0.85f, 4 * s, 3 * s, 1 * s); },
            Hex(0x8890A0), 0, 0, static_cast<float>(w), static_cast<float>(h));
        Spark(img, c.x, c.y, 7.0f * s);
    } else {
        // Value 2: a firework rocket on its stick.
        const float cx = 32.0f * s;
        img.FillShape([&](float x, float y) { return SdSegment(x, y, cx, 40 * s, cx, 62 * s, 2.5f * s); },
                      Hex(0xC89858), 0, 0, static_cast<float>(w), static_cast<float>(h));
        img.FillShape([&](float x, float y) { return SdRoundBox(x, y, cx, 28 * s, 8 * s, 15 * s, 2 * s) - 1.5f * s; },
                      Hex(0x1A120C), 0, 0, static_cast<float>(w), static_cast<float>(h));
        img.FillShape([&](float x, float y) { return SdRoundBox(x, y, cx, 28 * s, 8 * s, 15 * s, 2 * s); },
                      [&](float x, float y) {
                          // Diagonal bands 5 units wide, slanted by 0.4 x, alternate between two
                          // colours. The shading is brightest 3 units left of the body's centre
                          // line.
                          const bool band = static_cast<int>((y + x * 0.4f) / (5 * s)) % 2 == 0;
                          Colour c = band ? Hex(0xE8302A) : Hex(0xFFD23A);
                          return Scaled(c, 0.8f + 0.3f * (1.0f - std::fabs(x - cx + 3 * s) / (8 * s)));
                      },
                      0, 0, static_cast<float>(w), static_cast<float>(h));
        const std::vector<Point> cone{{cx - 9 * s, 14 * s}, {cx + 9 * s, 14 * s}, {cx, 2 * s}};
        img.FillShape([&](float x, float y) { return SdPolygon(x, y, cone); }, Hex(0x3A8AE0), 0, 0,
                      static_cast<float>(w), static_cast<float>(h));
        Spark(img, cx, 44 * s, 6 * s);
    }
    return img;
}

Image PointsBadge(int w, int h, int points)
{
    Image img(w, h, {1, 1, 1, 0});
    const float c = static_cast<float>(w) * 0.5f, r = static_cast<float>(w) * 0.45f;
    // Light greys: the game colours the picture.
    img.FillShape([&](float x, float y) { return SdCircle(x, y, c, c, r) - 1.5f; }, Hex(0x303030), 0, 0,
                  static_cast<float>(w), static_cast<float>(h));
    img.FillShape(
        [&](float x, float y) { return SdCircle(x, y, c, c, r); },
        [&](float x, float y) { return Mix(Hex(0xFFFFFF), Hex(0xB8B8B8), (x + y) / static_cast<float>(2 * w)); }, 0, 0,
        static_cast<float>(w), static_cast<float>(h));
    img.FillShape([&](float x, float y) { return std::fabs(SdCircle(x, y, c, c, r * 0.82f)) - 1.0f; }, Hex(0x909090), 0,
                  0, static_cast<float>(w), static_cast<float>(h));
    TextStyle style;
    style.em = static_cast<int>(static_cast<float>(w) * 0.36f);
    style.outline = Hex(0x202020);
    style.outlineWidth = 1.5f;
    style.fill = [](float, float) { return Hex(0xFFFFFF); };
    // The number is centred at x = c, with its baseline 0.13 w below the centre.
    DrawText(img, std::to_string(points), c, c + static_cast<float>(w) * 0.13f, style, 1);
    return img;
}

Image Snowflake(int w, int h)
{
    Image img(w, h, {1, 1, 1, 0});
    const float c = static_cast<float>(w) * 0.5f, r = static_cast<float>(w) * 0.44f;
    Glow(img, c, c, r, {0.7f, 0.9f, 1.0f, 0.6f});
    // The distance to the flake is the minimum over all its strokes, which joins them into one
    // shape: six arms 60° apart, each with a pair of branches at 45 % and 70 % of the radius,
    // turned ±0.8 radians and 0.25 r long. That is 30 segments for each texel.
    auto flake = [&](float x, float y) {
        float d = 1e9f;
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * kPi / 3.0f;
            const float ex = c + std::cos(a) * r * 0.9f, ey = c + std::sin(a) * r * 0.9f;
            d = std::min(d, SdSegment(x, y, c, c, ex, ey, 3.0f));
            for (float k : {0.45f, 0.7f}) {
                const float bx = c + std::cos(a) * r * k, by = c + std::sin(a) * r * k;
                for (int side = -1; side <= 1; side += 2) {
                    const float b = a + static_cast<float>(side) * 0.8f;
                    d = std::min(
                        d, SdSegment(x, y, bx, by, bx + std::cos(b) * r * 0.25f, by + std::sin(b) * r * 0.25f, 2.2f));
                }
            }
        }
        return d;
    };
    // Drawn in the same way as the ball: the flake grown by 1.2 in the dark colour first, then the
    // flake itself on top.
    img.FillShape([&](float x, float y) { return flake(x, y) - 1.2f; }, Hex(0x1A4A8A), 0, 0, static_cast<float>(w),
                  static_cast<float>(h));
    img.FillShape(
        flake, [&](float x, float y) { return Mix(Hex(0xFFFFFF), Hex(0x9FE0FF), std::hypot(x - c, y - c) / r); }, 0, 0,
        static_cast<float>(w), static_cast<float>(h));
    return img;
}

// Soft round spot; `colourFalls` also darkens the colour towards the rim
// (for additive use).
Image Particle(int w, int h, bool colourFalls, float hardness)
{
    Image img(w, h, {1, 1, 1, 0});
    const float c = static_cast<float>(w) * 0.5f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // d is the distance of the texel's centre from the middle, in half-widths. At d = 0.5
            // with hardness 2, a = 0.25, and from d = 1 on, a = 0.
            const float d = std::hypot(Fw(x) + 0.5f - c, Fw(y) + 0.5f - c) / c;
            const float a = std::pow(Clamp01(1.0f - d), hardness);
            // With colourFalls, the colour is set equal to the alpha, so it darkens towards the
            // rim; otherwise the colour stays white and only the alpha falls.
            const float k = colourFalls ? a : 1.0f;
            img.At(x, y) = {k, k, k, a};
        }
    return img;
}

Image Sparkle(int w, int h, int points, float inner, const Colour& core)
{
    Image img(w, h, {1, 1, 1, 0});
    const float c = static_cast<float>(w) * 0.5f;
    Glow(img, c, c, c, WithAlpha(core, 0.45f), 2.0f);
    // The star's points reach 0.95 of the half-width and its valleys reach inner × the half-width;
    // its colour goes from white at the centre to core at the tips.
    const auto star = StarPolygon(c, c, c * 0.95f, c * inner, points);
    img.FillShape([&](float x, float y) { return SdPolygon(x, y, star); },
                  [&](float x, float y) { return Mix(Hex(0xFFFFFF), core, std::hypot(x - c, y - c) / c); }, 0, 0,
                  static_cast<float>(w), static_cast<float>(h));
    return img;
}

Image Fireball(int w, int h)
{
    Image img(w, h, {1, 1, 1, 0});
    const float c = static_cast<float>(w) * 0.5f;
    Glow(img, c, c, c, {1.0f, 0.5f, 0.1f, 0.7f}, 1.5f);
    // The core is a disc of 0.55 of the half-width, ramped by distance through three colours; the
    // glow drawn first reaches the full half-width.
    img.FillShape(
        [&](float x, float y) { return SdCircle(x, y, c, c, c * 0.55f); },
        [&](float x, float y) {
            return Ramp({Hex(0xFFFBE0), Hex(0xFFC040), Hex(0xE8501E)}, std::hypot(x - c, y - c) / (c * 0.55f));
        },
        0, 0, static_cast<float>(w), static_cast<float>(h));
    return img;
}

// Feet: a sandal on the player's skin (u around the foot, v from its top down
// to the sole); the speed shoes keep the same layout.
Image FeetTexture(int w, int h, bool shoes)
{
    Image img(w, h, {0, 0, 0, 1});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // u runs around the foot and v down from its top, both sampled at texel centres.
            const float u = (Fw(x) + 0.5f) / static_cast<float>(w), v = (Fw(y) + 0.5f) / static_cast<float>(h);
            Colour c;
            if (!shoes) {
                c = Hex(0xFFC21A); // skin on top
                // |sin(6 pi u)| repeats every 1/6 in u, giving 6 straps around the foot, but only
                // below v = 0.2.
                if (std::fabs(std::sin(u * kPi * 6.0f)) > 0.8f && v > 0.2f)
                    c = Hex(0x8B5A2B); // straps
                // The sole covers v above 0.62 and reaches its darkest colour a quarter further
                // down.
                if (v > 0.62f)
                    c = Mix(Hex(0x6B4423), Hex(0x3E2712), Clamp01((v - 0.62f) * 4.0f)); // sole
            } else {
                c = Hex(0xE23B2E);
                // The stripe is a triangle wave with period 2 in 8u + 3v, so 4 slanted white
                // stripes go around the shoe. It is limited to v between 0.15 and 0.62.
                const float stripe = std::fabs(std::fmod(u * 8.0f + v * 3.0f, 2.0f) - 1.0f);
                if (stripe < 0.22f && v > 0.15f && v < 0.62f)
                    c = Hex(0xFFFFFF);
                if (v < 0.12f)
                    c = Hex(0xFFE040); // flash on top
                if (v > 0.62f)
                    c = Mix(Hex(0xF8F8F0), Hex(0xB0B0B0), Clamp01((v - 0.62f) * 3.0f));
            }
            // The same noise scale and seed shade both variants.
            c = Scaled(c, 0.92f + 0.1f * Noise(u * 20.0f, v * 20.0f, 5));
            img.At(x, y) = c;
        }
    return img;
}

// ---- Textures of the models (near white, tinted by the materials) ----

Image DetailTexture(int size, const std::string& kind)
{
    // A kind not named below leaves every texel white.
    Image img(size, size, {0, 0, 0, 1});
    const float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (Fw(x) + 0.5f) / s, v = (Fw(y) + 0.5f) / s;
            float k = 1.0f;
            Colour c{1, 1, 1, 1};
            if (kind == "skin") {
                // Each Periodic call passes a period equal to its coordinate scale, for example u
                // × 6 with 6, and u × 32 with 32.
                k = 0.9f + 0.08f * PeriodicFbm(u * 6.0f, v * 6.0f, 6, 4, 11) +
                    0.04f * PeriodicNoise(u * 32, v * 32, 32, 12);
                c = {k, k, k, 1};
            } else if (kind == "stone") {
                const float cell = Cells(u * 5.0f, v * 5.0f, 5, 13);
                k = 0.78f + 0.16f * PeriodicFbm(u * 8.0f, v * 8.0f, 8, 4, 14);
                if (cell > 0.55f && cell < 0.6f)
                    k *= 0.75f;
                c = {k, k * 0.98f, k * 0.94f, 1};
            } else if (kind == "metal") {
                k = 0.82f + 0.1f * PeriodicNoise(u * 2.0f, v * 48.0f, 48, 15) +
                    0.05f * PeriodicNoise(u * 32, v * 32, 32, 16);
                c = {k, k, k * 1.02f, 1};
            } else if (kind == "wood") {
                // v is split into 4 planks. Each plank seeds its grain from its own index and
                // draws one tone from Noise at that index, so the tone is constant across the
                // plank.
                const float plank = std::floor(v * 4.0f);
                const float grain = std::sin(
                    (u * 30.0f + PeriodicFbm(u * 4, v * 16, 4, 3, 17 + static_cast<std::uint32_t>(plank)) * 6.0f) *
                    2.0f);
                c = Mix(Hex(0xA8703A), Hex(0x7A4A22), 0.5f + 0.3f * grain + 0.2f * Noise(plank, 0.5f, 18));
                // The top 4 % of each plank is a dark seam.
                if (std::fmod(v * 4.0f, 1.0f) < 0.04f)
                    c = Hex(0x3E2412);
            }
            img.At(x, y) = c;
        }
    return img;
}

// ---- Level textures (tileable) ----

Image LevelTexture(int size, const std::string& kind)
{
    Image img(size, size, {0, 0, 0, 1});
    const float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (Fw(x) + 0.5f) / s, v = (Fw(y) + 0.5f) / s;
            Colour c;
            // An unnamed kind leaves c as constructed.
            if (kind == "grass") {
                const float n = PeriodicFbm(u * 8, v * 8, 8, 5, 36);
                c = Mix(Hex(0x4E9A34), Hex(0x2E6B26), 0.5f + 0.5f * n);
                // Where the fine noise passes 0.6, the grass is brightened by 20 %.
                if (PeriodicNoise(u * 48, v * 48, 48, 37) > 0.6f)
                    c = Scaled(c, 1.2f);
            } else if (kind == "water") {
                const float n = PeriodicFbm(u * 4, v * 4, 4, 4, 38);
                const float caustic = Cells(u * 6, v * 6, 6, 39);
                c = Mix(kSea, kSeaDeep, 0.5f + 0.5f * n);
                // A narrow band of the Cells value, 0.50..0.58, is lightened half way, giving
                // caustic lines.
                if (caustic > 0.5f && caustic < 0.58f)
                    c = Mix(c, Hex(0xDFFCFA), 0.5f);
            } else if (kind == "cobble") {
                const float cell = Cells(u * 6, v * 6, 6, 40);
                // The cobbles are darkened to 0.55 where the Cells value passes 0.52, which makes
                // the gaps. Each cell of the 6 × 6 grid gets one tone from Noise at its floored
                // coordinates.
                c = Scaled(
                    Mix(Hex(0xA09480), Hex(0x7C7262), Noise(std::floor(u * 6), std::floor(v * 6), 41) * 0.5f + 0.5f),
                    cell > 0.52f ? 0.55f : 0.9f + 0.1f * PeriodicFbm(u * 16, v * 16, 16, 3, 42));
            } else if (kind == "planks") {
                // The planks run along v and are split into 4 across u, unlike the model wood,
                // which is split along v.
                const float plank = std::floor(u * 4.0f);
                const float grain = std::sin(
                    (v * 24.0f + PeriodicFbm(u * 16, v * 4, 4, 3, 43 + static_cast<std::uint32_t>(plank)) * 4.0f) *
                    2.0f);
                c = Mix(Hex(0xA8703A), Hex(0x7A4A22), 0.5f + 0.3f * grain + 0.2f * Noise(plank, 0.5f, 44));
                if (std::fmod(u * 4.0f, 1.0f) < 0.05f)
                    c = Hex(0x3E2412);
            } else if (kind == "ice") {
                const float n = PeriodicFbm(u * 4, v * 4, 4, 4, 45);
                c = Mix(Hex(0xDFF6FF), Hex(0x9FD8F0), 0.5f + 0.5f * n);
                const float crack = Cells(u * 4, v * 4, 4, 46);
                if (crack > 0.55f && crack < 0.58f)
                    c = Hex(0xFFFFFF);
            } else if (kind == "danger") {
                // The fractional part of (u + v) × 4 gives diagonal stripes, four pairs across the
                // tile, half yellow and half dark.
                const float stripe = std::fmod((u + v) * 4.0f, 1.0f);
                c = stripe < 0.5f ? Hex(0xF2C230) : Hex(0x2A2A2A);
                c = Scaled(c, 0.9f + 0.1f * PeriodicFbm(u * 8, v * 8, 8, 3, 47));
            } else if (kind == "slab") {
                // A cracked slab: the warning of a falling one.
                const float n = PeriodicFbm(u * 6, v * 6, 6, 4, 48);
                c = Scaled(Hex(0xB8A890), 0.85f + 0.15f * n);
                const float cell = Cells(u * 3, v * 3, 3, 49);
                if (cell > 0.5f && cell < 0.56f)
                    c = Hex(0x3A2E22);
                // The outer 4 % on every side is darkened, so that neighbouring slabs show a
                // joint.
                const float border = std::min({u, 1 - u, v, 1 - v});
                if (border < 0.04f)
                    c = Scaled(c, 0.6f);
            }
            img.At(x, y) = c;
        }
    return img;
}

} // namespace

void FramePicture(Image& picture, float width)
{
    const float w = static_cast<float>(picture.Width()), h = static_cast<float>(picture.Height());
    picture.FillShape(
        [&](float x, float y) {
            // Negating the rounded box's distance makes its outside the filled part. This leaves a
            // border width thick, with inner corners rounded by the same width, coloured along the
            // diagonal.
            return -SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.5f - width, h * 0.5f - width, width);
        },
        [&](float x, float y) { return Mix(kSandLight, kSandstone, (x + y) / (w + h)); }, 0, 0, w, h);
}

Image ModelTexture(const std::string& gameName, int size)
{
    // Maps the game's file names, given with backslashes, to the model recipes. The foot textures
    // are square here. Any other name throws.
    if (gameName == "persos\\peau.dds")
        return DetailTexture(size, "skin");
    if (gameName == "modeles\\pierre.dds")
        return DetailTexture(size, "stone");
    if (gameName == "modeles\\metal.dds")
        return DetailTexture(size, "metal");
    if (gameName == "modeles\\bois.dds")
        return DetailTexture(size, "wood");
    if (gameName == "persos\\pied2.dds")
        return FeetTexture(size, size, false);
    if (gameName == "bonus\\shoes.dds")
        return FeetTexture(size, size, true);
    throw std::runtime_error("no model texture " + gameName);
}

Image MakePicture(const ManifestEntry& entry, int w, int h)
{
    // Dispatches on the entry's recipe name. Recipes with a prefix pass the rest of the name on;
    // for example "level-grass" gives LevelTexture the kind "grass". The options fall back to
    // power 0, 100 points and level 1 when the entry leaves them out.
    const std::string& r = entry.recipe;
    if (r == "glyphs")
        return GlyphSheet(w, h);
    if (r == "title")
        return Title(w, h);
    if (r == "menu-strips")
        return MenuStrips(w, h);
    if (r == "splash")
        return Splash(w, h);
    if (r == "beach")
        return MainBackground(w, h);
    if (r == "jungle")
        return JungleBackground(w, h);
    if (r == "cursor")
        return Cursor(w, h);
    if (r == "preview-frame")
        return PreviewFrame(w, h);
    if (r == "volume-bar")
        return VolumeBar(w, h);
    if (r == "window")
        return WindowPanel(w, h);
    if (r == "pellet")
        return Pellet(w, h);
    if (r == "bomb")
        return Bomb(w, h, entry.IntOption("power", 0));
    if (r == "points")
        return PointsBadge(w, h, entry.IntOption("points", 100));
    if (r == "snowflake")
        return Snowflake(w, h);
    if (r == "particle")
        return Particle(w, h, true, 2.0f);
    if (r == "particle-alpha")
        return Particle(w, h, false, 1.5f);
    if (r == "sparkle")
        return Sparkle(w, h, 4, 0.18f, Hex(0xFFF0B0));
    if (r == "star-shot")
        return Sparkle(w, h, 5, 0.45f, Hex(0xFFE070));
    if (r == "fireball")
        return Fireball(w, h);
    if (r == "shoes")
        return FeetTexture(w, h, true);
    if (r == "feet")
        return FeetTexture(w, h, false);
    // Only w is passed, so a detail texture always comes out square.
    if (r == "skin" || r == "stone" || r == "metal" || r == "wood")
        return DetailTexture(w, r);
    // rfind(prefix, 0) == 0 tests whether the name starts with the prefix, and substr(6) removes
    // it.
    if (r.rfind("level-", 0) == 0)
        return LevelTexture(w, r.substr(6));
    if (r.rfind("look-", 0) == 0)
        return LookTexture(entry.Option("look"), r.substr(5), w);
    if (r.rfind("tutorial-", 0) == 0)
        return TutorialPicture(r.substr(9), w, h);
    if (r == "icon")
        return WindowIcon(w, h);
    if (r == "preview")
        return LevelPreview(entry.IntOption("level", 1), w, h);
    // An unknown recipe stops the build with its name in the message.
    throw std::runtime_error("unknown picture recipe '" + r + "'");
}

} // namespace content
