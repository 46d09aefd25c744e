/*
 * Turns float RGBA images into file bytes in memory: run-length TGA, DDS with DXT1 or DXT5 blocks
 * and an optional mip chain, JPEG through libjpeg and PNG through libpng. Every channel goes
 * through Byte, which clamps to 0..1 and rounds to 0..255. The DDS path builds its mip levels with
 * HalfSize, cuts each level into 4 x 4 blocks and hands them to the block compressors, and both
 * block formats share one colour encoder. Encoder failures, empty pictures and sizes TGA cannot
 * hold are reported by throwing std::runtime_error.
 */
#include "tools/content/PictureFiles.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <png.h>

namespace content {

namespace {

std::uint8_t Byte(float v)
{
    // Values outside 0..1 are clamped first, and 0.5 rounds to 128.
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// Little-endian, the byte order the TGA and DDS headers use.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool PowerOfTwo(int v)
{
    // Zero and negative values are rejected. v & (v - 1) clears the lowest set bit, which leaves 0
    // only when a single bit was set.
    return v > 0 && (v & (v - 1)) == 0;
}

// One mip level down: 2 x 2 premultiplied average (a side of 1 stays 1).
Image HalfSize(const Image& src)
{
    // Colours are weighted by alpha, so fully transparent texels add nothing to the colour. Where
    // a side is 1, the clamp reads that texel twice, so n is always 4.
    const int w = std::max(1, src.Width() / 2);
    const int h = std::max(1, src.Height() / 2);
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour sum{0, 0, 0, 0};
            int n = 0;
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const int sx = std::min(x * 2 + i, src.Width() - 1);
                    const int sy = std::min(y * 2 + j, src.Height() - 1);
                    const Colour& c = src.At(sx, sy);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                    ++n;
                }
            }
            Colour& o = out.At(x, y);
            o.a = sum.a / static_cast<float>(n);
            // With zero total alpha the colour channels are not set here.
            if (sum.a > 0.0f) {
                o.r = sum.r / sum.a;
                o.g = sum.g / sum.a;
                o.b = sum.b / sum.a;
            }
        }
    }
    return out;
}

struct Rgb565 {
    std::uint16_t packed;
    int r, g, b; // expanded to 8 bits
};

// The inputs are on the 0..255 scale. Red and blue are quantized to 5 bits and green to 6. The
// expanded copies repeat the top bits in the low ones, so the extremes map back to 0 and 255, and
// r5 = 16 expands to 128 | 4 = 132.
Rgb565 To565(float r, float g, float b)
{
    const int r5 = std::clamp(static_cast<int>(std::lround(r * 31.0f / 255.0f)), 0, 31);
    const int g6 = std::clamp(static_cast<int>(std::lround(g * 63.0f / 255.0f)), 0, 63);
    const int b5 = std::clamp(static_cast<int>(std::lround(b * 31.0f / 255.0f)), 0, 31);
    return {static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5), (r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4),
            (b5 << 3) | (b5 >> 2)};
}

// Colour part shared by DXT1 and DXT5: endpoints along the block's main
// axis, four-colour mode, indices of the nearest palette entry.
void CompressColour(const std::uint8_t rgba[64], std::uint8_t out[8])
{
    float mean[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            mean[c] += rgba[i * 4 + c] / 16.0f;
    // The six distinct entries of the symmetric 3 x 3 covariance: xx, xy, xz, yy, yz and zz.
    float cov[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const float d[3] = {rgba[i * 4] - mean[0], rgba[i * 4 + 1] - mean[1], rgba[i * 4 + 2] - mean[2]};
        cov[0] += d[0] * d[0];
        cov[1] += d[0] * d[1];
        cov[2] += d[0] * d[2];
        cov[3] += d[1] * d[1];
        cov[4] += d[1] * d[2];
        cov[5] += d[2] * d[2];
    }
    // Eight rounds of power iteration from (1, 1, 1) turn the axis toward the direction of
    // greatest colour spread. A block of one flat colour has zero covariance and keeps the
    // starting axis.
    float axis[3] = {1.0f, 1.0f, 1.0f};
    for (int it = 0; it < 8; ++it) {
        const float x = cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2];
        const float y = cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2];
        const float z = cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2];
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len < 1e-6f)
            break;
        axis[0] = x / len;
        axis[1] = y / len;
        axis[2] = z / len;
    }
    // Projecting every texel onto the axis gives the two extremes, which become the endpoints.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 16; ++i) {
        const float t = (rgba[i * 4] - mean[0]) * axis[0] + (rgba[i * 4 + 1] - mean[1]) * axis[1] +
                        (rgba[i * 4 + 2] - mean[2]) * axis[2];
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    Rgb565 a = To565(mean[0] + axis[0] * hi, mean[1] + axis[1] * hi, mean[2] + axis[2] * hi);
    Rgb565 b = To565(mean[0] + axis[0] * lo, mean[1] + axis[1] * lo, mean[2] + axis[2] * lo);
    // Keeping the first endpoint's packed value at least as large as the second's selects the
    // four-colour mode. When the two are equal, every index stays 0 and every texel takes the
    // first endpoint.
    if (a.packed < b.packed)
        std::swap(a, b);
    out[0] = static_cast<std::uint8_t>(a.packed);
    out[1] = static_cast<std::uint8_t>(a.packed >> 8);
    out[2] = static_cast<std::uint8_t>(b.packed);
    out[3] = static_cast<std::uint8_t>(b.packed >> 8);
    std::uint32_t indices = 0;
    if (a.packed != b.packed) {
        // Entries 2 and 3 lie a third and two thirds of the way from a to b.
        const int palette[4][3] = {{a.r, a.g, a.b},
                                   {b.r, b.g, b.b},
                                   {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3},
                                   {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3}};
        for (int i = 0; i < 16; ++i) {
            int best = 0, bestDistance = 1 << 30;
            for (int p = 0; p < 4; ++p) {
                const int dr = rgba[i * 4] - palette[p][0];
                const int dg = rgba[i * 4 + 1] - palette[p][1];
                const int db = rgba[i * 4 + 2] - palette[p][2];
                // The squared distance is weighted 3, 4 and 2 for red, green and blue, so green
                // errors count most.
                const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
            // Two bits per texel, with texel i (row-major within the block) at bits 2i.
            indices |= static_cast<std::uint32_t>(best) << (2 * i);
        }
    }
    out[4] = static_cast<std::uint8_t>(indices);
    out[5] = static_cast<std::uint8_t>(indices >> 8);
    out[6] = static_cast<std::uint8_t>(indices >> 16);
    out[7] = static_cast<std::uint8_t>(indices >> 24);
}

} // namespace

void CompressDxt1Block(const std::uint8_t rgba[64], std::uint8_t out[8])
{
    CompressColour(rgba, out);
}

void CompressDxt5Block(const std::uint8_t rgba[64], std::uint8_t out[16])
{
    // The alpha half uses the block's highest and lowest alpha as its two endpoints, with
    // three-bit indices for all sixteen texels in bytes 2..7. The colour half from CompressColour
    // fills bytes 8..15.
    int lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        lo = std::min<int>(lo, rgba[i * 4 + 3]);
        hi = std::max<int>(hi, rgba[i * 4 + 3]);
    }
    out[0] = static_cast<std::uint8_t>(hi);
    out[1] = static_cast<std::uint8_t>(lo);
    std::uint64_t bits = 0;
    // When every alpha is equal, the indices stay 0 and every texel decodes to hi.
    if (hi > lo) {
        // Eight-value mode: entry 0 = hi, 1 = lo, 2..7 in between.
        int palette[8];
        palette[0] = hi;
        palette[1] = lo;
        for (int k = 1; k <= 6; ++k)
            palette[k + 1] = ((7 - k) * hi + k * lo) / 7;
        for (int i = 0; i < 16; ++i) {
            int best = 0, bestDistance = 1 << 30;
            for (int p = 0; p < 8; ++p) {
                const int d = std::abs(rgba[i * 4 + 3] - palette[p]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
            // Three bits per texel, 48 bits in all, written below as six little-endian bytes.
            bits |= static_cast<std::uint64_t>(best) << (3 * i);
        }
    }
    for (int k = 0; k < 6; ++k)
        out[2 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    CompressColour(rgba, out + 8);
}

Bytes EncodeTga(const Image& image)
{
    const int w = image.Width();
    const int h = image.Height();
    // TGA stores each side in 16 bits.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        throw std::runtime_error("picture size out of range for TGA");
    Bytes out;
    out.push_back(0);  // no id
    out.push_back(0);  // no colour map
    out.push_back(10); // run-length true colour
    // Five zero bytes of colour-map description, followed by the x and y origin.
    for (int i = 0; i < 5; ++i)
        out.push_back(0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(w));
    Put16(out, static_cast<std::uint32_t>(h));
    out.push_back(32);
    out.push_back(0x28); // 8 alpha bits, top-left origin
    // TGA stores the channels as blue, green, red, alpha.
    auto texel = [&](int x, int y) {
        const Colour& c = image.At(x, y);
        return std::array<std::uint8_t, 4>{Byte(c.b), Byte(c.g), Byte(c.r), Byte(c.a)};
    };
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w) {
            // A run of equal texels, or a raw stretch up to the next run.
            int run = 1;
            // A packet holds at most 128 texels. The high bit of its header marks a run, and the
            // low seven bits hold the count minus one.
            while (x + run < w && run < 128 && texel(x + run, y) == texel(x, y))
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
                const auto t = texel(x, y);
                out.insert(out.end(), t.begin(), t.end());
                x += run;
                continue;
            }
            int raw = 1;
            // A raw stretch stops before two equal neighbours, so that they can start the next
            // run. For example, the row A A B C C becomes a run of two A (0x81), a raw B (0x00)
            // and a run of two C (0x81).
            while (x + raw < w && raw < 128 && !(x + raw + 1 < w && texel(x + raw, y) == texel(x + raw + 1, y)))
                ++raw;
            out.push_back(static_cast<std::uint8_t>(raw - 1));
            for (int i = 0; i < raw; ++i) {
                const auto t = texel(x + i, y);
                out.insert(out.end(), t.begin(), t.end());
            }
            x += raw;
        }
    }
    return out;
}

Bytes EncodeDds(const Image& image, Dxt format, bool mips)
{
    const int w = image.Width();
    const int h = image.Height();
    if (w <= 0 || h <= 0)
        throw std::runtime_error("empty picture for DDS");
    std::vector<Image> levels{image};
    // Mip levels are built only when both sides are powers of two, halving until 1 x 1. A 256 x 64
    // picture gives 9 levels, ending with 4 x 1, 2 x 1 and 1 x 1.
    if (mips && PowerOfTwo(w) && PowerOfTwo(h)) {
        while (levels.back().Width() > 1 || levels.back().Height() > 1)
            levels.push_back(HalfSize(levels.back()));
    }
    const int blockBytes = format == Dxt::Dxt1 ? 8 : 16;
    // Bytes of the top level, counted in blocks rounded up: 256 x 64 in DXT1 is 64 * 16 * 8 =
    // 8192.
    const std::uint32_t topSize = static_cast<std::uint32_t>(((w + 3) / 4) * ((h + 3) / 4) * blockBytes);

    // The magic, followed by a 124-byte header of little-endian 32-bit fields.
    Bytes out{'D', 'D', 'S', ' '};
    Put32(out, 124);
    std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000; // caps, height, width, pixel format, linear size
    // The flag added here and the extra caps bits below are set only when there is more than one
    // level.
    if (levels.size() > 1)
        flags |= 0x20000;
    Put32(out, flags);
    Put32(out, static_cast<std::uint32_t>(h));
    Put32(out, static_cast<std::uint32_t>(w));
    Put32(out, topSize);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(levels.size()));
    // Reserved fields.
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    // The 32-byte pixel-format block starts here.
    Put32(out, 32);
    Put32(out, 0x4); // four-cc
    const char* fourCC = format == Dxt::Dxt1 ? "DXT1" : "DXT5";
    out.insert(out.end(), fourCC, fourCC + 4);
    for (int i = 0; i < 5; ++i)
        Put32(out, 0);
    std::uint32_t caps = 0x1000;
    if (levels.size() > 1)
        caps |= 0x8 | 0x400000;
    Put32(out, caps);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);

    for (const Image& level : levels) {
        const int lw = level.Width();
        const int lh = level.Height();
        for (int by = 0; by < (lh + 3) / 4; ++by) {
            for (int bx = 0; bx < (lw + 3) / 4; ++bx) {
                std::uint8_t block[64];
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        // In levels whose sides are not a multiple of 4, edge blocks repeat the
                        // last column and row.
                        const Colour& c = level.At(std::min(bx * 4 + i, lw - 1), std::min(by * 4 + j, lh - 1));
                        std::uint8_t* t = block + (j * 4 + i) * 4;
                        t[0] = Byte(c.r);
                        t[1] = Byte(c.g);
                        t[2] = Byte(c.b);
                        // DXT1 treats every texel as opaque.
                        t[3] = format == Dxt::Dxt1 ? 255 : Byte(c.a);
                    }
                }
                // Big enough for either block size, but only blockBytes of it are written out.
                std::uint8_t packed[16];
                if (format == Dxt::Dxt1)
                    CompressDxt1Block(block, packed);
                else
                    CompressDxt5Block(block, packed);
                out.insert(out.end(), packed, packed + blockBytes);
            }
        }
    }
    return out;
}

namespace {

struct JpegErrors {
    // The manager comes first, so the error pointer libjpeg passes back can be cast to the whole
    // struct.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

// Takes the place of libjpeg's error exit. It formats the message while the library state is still
// intact, then jumps back to the setjmp in CompressJpeg instead of returning into the library.
void JpegFail(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Rows of 8-bit RGB, transparency laid over black.
std::vector<std::uint8_t> RgbRows(const Image& image)
{
    // Premultiplying by alpha lays each texel over black, since JPEG keeps no alpha.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.Width()) * image.Height() * 3);
    std::size_t at = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Colour& c = image.At(x, y);
            rgb[at++] = Byte(c.r * c.a);
            rgb[at++] = Byte(c.g * c.a);
            rgb[at++] = Byte(c.b * c.a);
        }
    }
    return rgb;
}

// The encoder's output memory; on the heap, so that it stays well defined
// across the library's error jump.
struct JpegOutput {
    // jpeg_mem_dest allocates and grows this buffer, and the destructor frees it on success and
    // failure alike.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~JpegOutput() { std::free(buffer); }
};

// False with the library's message on failure.
bool CompressJpeg(std::vector<std::uint8_t>& rgb, int w, int h, int quality, Bytes& out, std::string& error)
{
    // `rgb` is non-const because libjpeg's row pointers are non-const.
    jpeg_compress_struct cinfo{};
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    const auto output = std::make_unique<JpegOutput>();
    // Any libjpeg error lands here with setjmp returning nonzero. The compressor is destroyed and
    // the message handed back.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        error = errors.message;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &output->buffer, &output->size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantization tables baseline-compatible.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // One row at a time, each pointing into the contiguous RGB rows.
        JSAMPROW row[1] = {rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * w * 3};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied out before the destroy call and before JpegOutput frees the buffer.
    out.assign(output->buffer, output->buffer + output->size);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

Bytes EncodeJpeg(const Image& image, int quality)
{
    if (image.Empty())
        throw std::runtime_error("empty picture for JPEG");
    Bytes out;
    std::string error;
    std::vector<std::uint8_t> rgb = RgbRows(image);
    if (!CompressJpeg(rgb, image.Width(), image.Height(), quality, out, error))
        throw std::runtime_error("JPEG encoder: " + error);
    return out;
}

Bytes EncodePng(const Image& image)
{
    if (image.Empty())
        throw std::runtime_error("empty picture for PNG");
    // Straight (not premultiplied) RGBA bytes, row after row.
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(image.Width()) * image.Height() * 4);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Colour& c = image.At(x, y);
            for (const float v : {c.r, c.g, c.b, c.a})
                rgba.push_back(Byte(v));
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width());
    png.height = static_cast<png_uint_32>(image.Height());
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    Bytes out;
    // The first call has no buffer and only reports the size it needs. The second writes into a
    // buffer of that size and returns the actual size.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        out.resize(size);
        if (png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
            out.resize(size);
            return out;
        }
    }
    // Either failing call leaves its reason in png.message, which is copied before png_image_free.
    const std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error("PNG encoder: " + message);
}

} // namespace content
