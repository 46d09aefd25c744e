/*
 * Floating-point RGBA images with straight, not premultiplied, alpha, plus the tools used to paint
 * textures: colour helpers, source-over blending, shapes drawn from signed distance functions,
 * resampling, blur and glow. FillShape samples a distance function at each pixel centre, turns
 * distance into coverage, and hands that to Blend. Paint, Composite and FillShape all draw through
 * Blend, so they all share its bounds check and its blending rule. The averaging filters
 * (Downsampled, Resized and Blurred) weight colour by alpha, so transparent pixels do not darken
 * edges. Hash-based value and cell noise, and a seeded generator, give textures that repeat
 * exactly for a given seed.
 */
#include "tools/content/Image.h"

#include <algorithm>
#include <cmath>

namespace content {

Colour Hex(std::uint32_t rgb, float alpha)
{
    // Reads 0xRRGGBB, and any bits above the low 24 are ignored. For example, 0xFF8000 gives (1,
    // 0.502, 0, alpha).
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Colour Mix(const Colour& a, const Colour& b, float t)
{
    // The value of t is not clamped, so values outside 0..1 extrapolate past a or b.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour Scaled(const Colour& c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Colour WithAlpha(const Colour& c, float alpha)
{
    return {c.r, c.g, c.b, alpha};
}

Colour Ramp(const std::vector<Colour>& stops, float t)
{
    if (stops.empty())
        return {};
    if (stops.size() == 1)
        return stops[0];
    // Spreads t over the gaps between stops. With 3 stops and t = 0.75, t becomes 1.5, so stops 1
    // and 2 are mixed half and half. At t = 1 the min keeps i at 1 with a fraction of 1, which
    // lands exactly on the last stop.
    t = Clamp01(t) * static_cast<float>(stops.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(t), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float SmoothStep(float e0, float e1, float x)
{
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Negative sizes become 0, which gives an empty image.
Image::Image(int width, int height, const Colour& fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * m_height, fill)
{
}

Colour Image::Sample(float x, float y, bool wrap) const
{
    if (Empty())
        return {};
    // Pixel centres sit at i + 0.5, and shifting by half a pixel lines them up with integer
    // indices. For example, x = 2.5 reads pixel 2 alone, while x = 3.0 mixes pixels 2 and 3
    // equally.
    x -= 0.5f;
    y -= 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float tx = x - fx;
    const float ty = y - fy;
    auto fetch = [&](int px, int py) -> const Colour& {
        if (wrap) {
            // The double modulo wraps negative indices too, so -1 maps to m_width - 1. Without
            // wrapping, the edge pixel is repeated.
            px = ((px % m_width) + m_width) % m_width;
            py = ((py % m_height) + m_height) % m_height;
        } else {
            px = std::clamp(px, 0, m_width - 1);
            py = std::clamp(py, 0, m_height - 1);
        }
        return At(px, py);
    };
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const Colour top = Mix(fetch(ix, iy), fetch(ix + 1, iy), tx);
    const Colour bottom = Mix(fetch(ix, iy + 1), fetch(ix + 1, iy + 1), tx);
    return Mix(top, bottom, ty);
}

void Image::Fill(const Colour& c)
{
    std::fill(m_pixels.begin(), m_pixels.end(), c);
}

// Source-over blend with straight alpha. Coverage scales the source alpha, and writes outside the
// image are ignored. For example, red at sa = 0.5 over opaque blue gives outA = 1, k = 0.5 and an
// even purple. Colour is divided by outA so that it stays non-premultiplied.
void Image::Blend(int x, int y, const Colour& c, float coverage)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const float sa = Clamp01(c.a * coverage);
    if (sa <= 0.0f)
        return;
    Colour& d = At(x, y);
    const float outA = sa + d.a * (1.0f - sa);
    if (outA <= 0.0f) {
        d = {0, 0, 0, 0};
        return;
    }
    const float k = d.a * (1.0f - sa);
    d.r = (c.r * sa + d.r * k) / outA;
    d.g = (c.g * sa + d.g * k) / outA;
    d.b = (c.b * sa + d.b * k) / outA;
    d.a = outA;
}

void Image::Paint(const std::function<Colour(float, float)>& paint)
{
    // Each pixel is painted at its centre (x + 0.5, y + 0.5) and blended over the current content.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            Blend(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

void Image::FillShape(const std::function<float(float, float)>& sdf, const std::function<Colour(float, float)>& paint,
                      float x0, float y0, float x1, float y1, float soft)
{
    // The box is padded by the softness, so the blurred rim outside the shape is still visited,
    // and it is clipped to the image.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - soft)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - soft)));
    const int ix1 = std::min(m_width, static_cast<int>(std::ceil(x1 + soft)));
    const int iy1 = std::min(m_height, static_cast<int>(std::ceil(y1 + soft)));
    // A softness of 0 is floored at 1e-3, which gives an almost hard edge instead of a division by
    // zero.
    const float half = std::max(soft, 1e-3f) * 0.5f;
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const float d = sdf(px, py);
            // Coverage ramps linearly across a band soft pixels wide, centred on the edge. With
            // soft = 1, d = -0.5 gives 1, d = 0 gives 0.5 and d = 0.5 gives 0.
            const float coverage = Clamp01(0.5f - d / (2.0f * half));
            if (coverage > 0.0f)
                Blend(x, y, paint(px, py), coverage);
        }
    }
}

void Image::FillShape(const std::function<float(float, float)>& sdf, const Colour& colour, float x0, float y0, float x1,
                      float y1, float soft)
{
    FillShape(
        sdf, [&](float, float) { return colour; }, x0, y0, x1, y1, soft);
}

void Image::Composite(const Image& src, int x, int y, float opacity)
{
    // The source is drawn with its top-left corner at (x, y). Pixels landing outside this image
    // are dropped by Blend, and opacity scales every source alpha.
    for (int sy = 0; sy < src.m_height; ++sy)
        for (int sx = 0; sx < src.m_width; ++sx)
            Blend(x + sx, y + sy, src.At(sx, sy), opacity);
}

void Image::MaskAlpha(const std::function<float(float, float)>& mask)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            At(x, y).a *= Clamp01(mask(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

// Box-averages factor by factor blocks. The output size is truncated, so any leftover rows and
// columns are dropped. A factor of 1 or less returns a copy.
Image Image::Downsampled(int factor) const
{
    if (factor <= 1)
        return *this;
    Image out(m_width / factor, m_height / factor);
    const float n = static_cast<float>(factor * factor);
    for (int y = 0; y < out.m_height; ++y) {
        for (int x = 0; x < out.m_width; ++x) {
            Colour sum{0, 0, 0, 0};
            for (int j = 0; j < factor; ++j) {
                for (int i = 0; i < factor; ++i) {
                    const Colour& c = At(x * factor + i, y * factor + j);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            Colour& o = out.At(x, y);
            // Alpha is the plain mean, and colour is alpha-weighted. A fully transparent block
            // keeps the colour the output was created with.
            o.a = sum.a / n;
            if (sum.a > 0.0f) {
                o.r = sum.r / sum.a;
                o.g = sum.g / sum.a;
                o.b = sum.b / sum.a;
            }
        }
    }
    return out;
}

Image Image::Resized(int width, int height) const
{
    Image out(width, height);
    if (Empty())
        return out;
    // Larger steps average several bilinear taps so that shrinking does not alias.
    const float sx = static_cast<float>(m_width) / static_cast<float>(width);
    const float sy = static_cast<float>(m_height) / static_cast<float>(height);
    // Enough taps per axis are used to cover one output pixel's footprint in the source. For
    // example, shrinking 64 to 16 gives sx = 4 and a 4 x 4 grid of 16 samples, while enlarging
    // uses 1 tap.
    const int taps = std::max(1, static_cast<int>(std::ceil(std::max(sx, sy))));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour sum{0, 0, 0, 0};
            for (int j = 0; j < taps; ++j) {
                for (int i = 0; i < taps; ++i) {
                    const float fx = (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / taps) * sx;
                    const float fy = (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / taps) * sy;
                    const Colour c = Sample(fx, fy);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            Colour& o = out.At(x, y);
            o.a = sum.a / static_cast<float>(taps * taps);
            if (sum.a > 0.0f) {
                o.r = sum.r / sum.a;
                o.g = sum.g / sum.a;
                o.b = sum.b / sum.a;
            }
        }
    }
    return out;
}

namespace {

// One box pass along rows (horizontal) or columns over premultiplied data.
void BoxPass(std::vector<Colour>& data, int width, int height, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<Colour> line(static_cast<std::size_t>(length));
    const float n = static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> Colour& {
            i = std::clamp(i, 0, length - 1);
            return horizontal ? data[static_cast<std::size_t>(l) * width + i]
                              : data[static_cast<std::size_t>(i) * width + l];
        };
        Colour sum{0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const Colour& c = at(i);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            sum.a += c.a;
        }
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
            const Colour& out = at(i - radius);
            const Colour& in = at(i + radius + 1);
            sum.r += in.r - out.r;
            sum.g += in.g - out.g;
            sum.b += in.b - out.b;
            sum.a += in.a - out.a;
        }
        for (int i = 0; i < length; ++i)
            at(i) = line[static_cast<std::size_t>(i)];
    }
}

} // namespace

// Premultiplies, blurs, then divides back out, so transparent pixels contribute no colour. Three
// box passes on each axis approximate a Gaussian. The box radius is radius / 1.7 rounded, and at
// least 1, so radius 5 gives a box radius of 3.
Image Image::Blurred(float radius) const
{
    Image out = *this;
    for (Colour& c : out.m_pixels) {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
    }
    const int r = std::max(1, static_cast<int>(std::lround(radius / 1.7f)));
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(out.m_pixels, m_width, m_height, r, true);
        BoxPass(out.m_pixels, m_width, m_height, r, false);
    }
    for (Colour& c : out.m_pixels) {
        // Pixels whose alpha is effectively zero become fully transparent black, which avoids
        // dividing by almost nothing.
        if (c.a > 1e-6f) {
            c.r /= c.a;
            c.g /= c.a;
            c.b /= c.a;
        } else {
            c = {0, 0, 0, 0};
        }
    }
    return out;
}

Image Image::Cropped(int x, int y, int width, int height) const
{
    // The region may extend past the source. Those pixels keep the output's initial value.
    Image out(width, height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < m_width && y + j < m_height)
                out.At(i, j) = At(x + i, y + j);
    return out;
}

// Dilates alpha into a halo in a single colour, as used for outlines and glows. The source colour
// is ignored. Each output alpha is the largest neighbour alpha times a falloff of clamp(radius +
// 0.5 - distance). With radius 2, a neighbour 1 pixel away counts fully and one 2 pixels away
// counts half. The row loop stops early once full alpha is found.
Image Image::Grown(float radius, const Colour& colour) const
{
    Image out(m_width, m_height, WithAlpha(colour, 0.0f));
    const int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            float best = 0.0f;
            for (int j = -r; j <= r && best < 1.0f; ++j) {
                for (int i = -r; i <= r; ++i) {
                    const int sx = x + i;
                    const int sy = y + j;
                    if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height)
                        continue;
                    const float d = std::sqrt(static_cast<float>(i * i + j * j));
                    const float reach = Clamp01(radius + 0.5f - d);
                    best = std::max(best, At(sx, sy).a * reach);
                }
            }
            out.At(x, y).a = best * colour.a;
        }
    }
    return out;
}

float SdCircle(float x, float y, float cx, float cy, float r)
{
    // The result is negative inside, zero on the circle and positive outside.
    return std::hypot(x - cx, y - cy) - r;
}

float SdEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    // Scaled distance, corrected by the gradient length: good near the edge.
    const float dx = (x - cx) / rx;
    const float dy = (y - cy) / ry;
    // k is the radius in ellipse units, so k = 1 on the boundary. Dividing (k - 1) by the length
    // of its gradient approximates a distance in pixels. At the exact centre the gradient is
    // undefined, so minus the smaller radius is returned instead.
    const float k = std::sqrt(dx * dx + dy * dy);
    if (k < 1e-6f)
        return -std::min(rx, ry);
    const float gx = dx / (rx * k);
    const float gy = dy / (ry * k);
    return (k - 1.0f) / std::max(std::sqrt(gx * gx + gy * gy), 1e-6f);
}

float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float radius)
{
    // hw and hh are half extents, and radius rounds the corners. The box is shrunk by radius, and
    // radius is then subtracted from the distance.
    const float qx = std::fabs(x - cx) - hw + radius;
    const float qy = std::fabs(y - cy) - hh + radius;
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by, float width)
{
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len = dx * dx + dy * dy;
    // h is the projection of the point onto the segment, clamped to its ends, which makes a
    // capsule of the given width. A zero-length segment becomes a circle of diameter width.
    const float h = len > 0.0f ? Clamp01((px * dx + py * dy) / len) : 0.0f;
    return std::hypot(px - dx * h, py - dy * h) - width * 0.5f;
}

// Unsigned distance to the nearest edge, with its sign flipped by each edge the horizontal line
// through the point crosses on the tested side. An odd count means the point is inside, and the
// result is negative. This holds for non-convex outlines too. Fewer than 3 vertices returns 1e9,
// which is outside everything.
float SdPolygon(float x, float y, const std::vector<Point>& v)
{
    if (v.size() < 3)
        return 1e9f;
    float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const float wx = x - v[i].x, wy = y - v[i].y;
        const float h = Clamp01((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-12f));
        const float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = y >= v[i].y, c2 = y<v[j].y, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<Point> StarPolygon(float cx, float cy, float outer, float inner, int points, float turn)
{
    std::vector<Point> out;
    for (int i = 0; i < points * 2; ++i) {
        // Vertices alternate between the outer and inner radius, pi / points apart, so there are 2
        // * points vertices. The first vertex is at angle turn - pi / 2, which is straight above
        // the centre when y grows downward.
        const float a = turn + static_cast<float>(i) * 3.14159265f / static_cast<float>(points) - 1.5707963f;
        const float r = (i % 2 == 0) ? outer : inner;
        out.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return out;
}

std::vector<Point> RegularPolygon(float cx, float cy, float r, int sides, float turn)
{
    std::vector<Point> out;
    for (int i = 0; i < sides; ++i) {
        // The first vertex is at angle turn - pi / 2, so with turn = 0 one corner points straight
        // up when y grows downward.
        const float a = turn + static_cast<float>(i) * 6.2831853f / static_cast<float>(sides) - 1.5707963f;
        out.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return out;
}

namespace {

// Deterministic integer hash of a lattice cell and a seed, so the same arguments always give the
// same bits.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // Maps the low 24 bits of the hash evenly onto [-1, 1].
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2.0f - 1.0f;
}

float Fade(float t)
{
    // Quintic fade 6t^5 - 15t^4 + 10t^3. Its slope and curvature are zero at 0 and 1, so the noise
    // is smooth across cell borders.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Value noise: random values at the four corners of the cell are blended bilinearly with faded
// weights. When period > 0, corner indices wrap, so the pattern repeats every period units. For
// example, with period 4, x0 = 3 gives x1 = 0.
float NoiseWith(float x, float y, std::uint32_t seed, int period)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    int x1 = x0 + 1;
    int y1 = y0 + 1;
    if (period > 0) {
        auto wrap = [period](int v) { return ((v % period) + period) % period; };
        x0 = wrap(x0);
        y0 = wrap(y0);
        x1 = wrap(x1);
        y1 = wrap(y1);
    }
    const float tx = Fade(x - fx);
    const float ty = Fade(y - fy);
    const float a = HashUnit(x0, y0, seed);
    const float b = HashUnit(x1, y0, seed);
    const float c = HashUnit(x0, y1, seed);
    const float d = HashUnit(x1, y1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

} // namespace

float Noise(float x, float y, std::uint32_t seed)
{
    return NoiseWith(x, y, seed, 0);
}

float PeriodicNoise(float x, float y, int period, std::uint32_t seed)
{
    return NoiseWith(x, y, seed, period);
}

float Fbm(float x, float y, int octaves, std::uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave doubles the frequency, halves the amplitude and uses its own seed. The
        // constant shifts keep lattice points from lining up between octaves. Dividing by the
        // summed amplitudes keeps the result within [-1, 1].
        sum += Noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * amplitude;
        total += amplitude;
        x = x * 2.0f + 17.3f;
        y = y * 2.0f - 9.1f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

float PeriodicFbm(float x, float y, int period, int octaves, std::uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += PeriodicNoise(x, y, period, seed + static_cast<std::uint32_t>(i) * 101u) * amplitude;
        total += amplitude;
        x *= 2.0f;
        y *= 2.0f;
        // The period doubles with the frequency, so every octave still repeats over the same span
        // of the original coordinates.
        period *= 2;
        amplitude *= 0.5f;
    }
    return sum / total;
}

float Cells(float x, float y, int period, std::uint32_t seed)
{
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    float best = 9.0f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int hx = gx, hy = gy;
            if (period > 0) {
                hx = ((gx % period) + period) % period;
                hy = ((gy % period) + period) % period;
            }
            // Each cell holds one feature point, jittered by at most 0.45 around the cell centre,
            // so it stays inside its cell. Checking the 3 x 3 neighbourhood is therefore enough to
            // find the nearest point. The wrapped index picks the random offset, while the
            // unwrapped position keeps distances continuous across the tile edge.
            const float px = static_cast<float>(gx) + 0.5f + 0.45f * HashUnit(hx, hy, seed);
            const float py = static_cast<float>(gy) + 0.5f + 0.45f * HashUnit(hx, hy, seed + 7u);
            best = std::min(best, std::hypot(x - px, y - py));
        }
    }
    return best;
}

std::uint32_t Rng::Next()
{
    // The state advances by a fixed odd constant and is then bit-mixed. The top 32 bits of the
    // mixed value are returned, so equal seeds give equal sequences.
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

float Rng::Uniform()
{
    // The top 24 bits are divided by 2^24, which gives values in [0, 1) that never reach 1.
    return static_cast<float>(Next() >> 8) / static_cast<float>(1u << 24);
}

int Rng::Int(int lo, int hi)
{
    // Both bounds are inclusive. When hi is not above lo, lo is returned without using the
    // generator.
    if (hi <= lo)
        return lo;
    return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1));
}

std::uint32_t HashString(const char* text)
{
    std::uint32_t h = 2166136261u;
    // FNV-1a over the bytes. A null or empty string returns the starting value unchanged.
    for (; text && *text; ++text)
        h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
    return h;
}

} // namespace content
