// Pictures in memory: straight-alpha float colours, shapes drawn from signed
// distance functions with anti-aliased edges, noise, blur and resampling.
// Every generator paints into an Image and hands it to a writer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace content {

struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// 0xRRGGBB, opaque.
Colour Hex(std::uint32_t rgb, float alpha = 1.0f);
Colour Mix(const Colour& a, const Colour& b, float t);
Colour Scaled(const Colour& c, float k); // colour channels only
Colour WithAlpha(const Colour& c, float alpha);
// Linear ramp through evenly spaced stops, t in 0..1.
Colour Ramp(const std::vector<Colour>& stops, float t);

float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

class Image {
public:
    Image() = default;
    Image(int width, int height, const Colour& fill = {0, 0, 0, 0});

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width == 0 || m_height == 0; }
    Colour& At(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    const Colour& At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    // Bilinear, coordinates in pixels (centres at +0.5), clamped or wrapped.
    Colour Sample(float x, float y, bool wrap = false) const;

    void Fill(const Colour& c);
    // Source-over of colour c with the given coverage.
    void Blend(int x, int y, const Colour& c, float coverage = 1.0f);
    // Paints every pixel with paint(x, y) (pixel centres) over what is there.
    void Paint(const std::function<Colour(float, float)>& paint);
    // Shape: sdf(x, y) < 0 inside (pixels); edge softened over `soft` pixels.
    // Only the box [x0, x1) x [y0, y1) is visited.
    void FillShape(const std::function<float(float, float)>& sdf, const std::function<Colour(float, float)>& paint,
                   float x0, float y0, float x1, float y1, float soft = 1.0f);
    void FillShape(const std::function<float(float, float)>& sdf, const Colour& colour, float x0, float y0, float x1,
                   float y1, float soft = 1.0f);
    // src over this image with its top-left corner at (x, y).
    void Composite(const Image& src, int x, int y, float opacity = 1.0f);
    // Multiplies every alpha by mask(x, y).
    void MaskAlpha(const std::function<float(float, float)>& mask);

    Image Downsampled(int factor) const; // box filter, premultiplied
    Image Resized(int width, int height) const;
    Image Blurred(float radius) const; // three box passes, premultiplied
    Image Cropped(int x, int y, int width, int height) const;
    // A copy whose alpha is grown by `radius` pixels (for outlines and glows),
    // coloured `colour`.
    Image Grown(float radius, const Colour& colour) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Colour> m_pixels;
};

// Signed distances (negative inside), in pixels.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdEllipse(float x, float y, float cx, float cy, float rx, float ry);
float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float radius);
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float width);
struct Point {
    float x = 0.0f, y = 0.0f;
};
float SdPolygon(float x, float y, const std::vector<Point>& polygon);
std::vector<Point> StarPolygon(float cx, float cy, float outer, float inner, int points, float turn = 0.0f);
std::vector<Point> RegularPolygon(float cx, float cy, float r, int sides, float turn = 0.0f);

// Noise in -1..1: value noise with a seed; the periodic form repeats every
// `period` units on both axes (tileable textures).
float Noise(float x, float y, std::uint32_t seed);
float PeriodicNoise(float x, float y, int period, std::uint32_t seed);
float Fbm(float x, float y, int octaves, std::uint32_t seed);
float PeriodicFbm(float x, float y, int period, int octaves, std::uint32_t seed);
// Distance to the nearest of a jittered grid of points (0 at a point, about
// 1 at a cell's edge), periodic over `period` cells.
float Cells(float x, float y, int period, std::uint32_t seed);

// Small deterministic generator for the content (never the game's).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint32_t Next();
    float Uniform(); // 0..1
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    int Int(int lo, int hi); // inclusive

private:
    std::uint64_t m_state;
};

std::uint32_t HashString(const char* text);

} // namespace content
