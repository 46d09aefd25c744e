// Shared by the picture benchmarks: real PNG and JPEG files of Debian's
// assimp-testmodels, DecodePicture over them, and the anchor it is measured
// against: libpng and libjpeg decoding the same bytes directly into RGBA.
#pragma once

#include "platform/d3dx8/image/PictureDecoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The pictures both benchmarks decode.
inline const std::vector<std::string> kPictureFiles = {
    "/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png",       // palette 211 x 211
    "/usr/share/assimp/models/glTF2/ClearCoat-glTF/PartialCoating_Alpha.png",   // RGBA 256 x 256
    "/usr/share/assimp/models/LWO/LWO2/boxuv.png",                              // RGB 512 x 512
    "/usr/share/assimp/models/IRRMesh/1.png",                                   // RGBA 512 x 512
    "/usr/share/assimp/models/ReferenceImages/UVTransform/UVTransform_Normal.png",  // RGBA 640 x 480
    "/usr/share/assimp/models/3DS/IMAGE1.jpg",                                  // 400 x 300
    "/usr/share/assimp/models/IRRMesh/brownground_1-1.jpg",                     // 400 x 400
    "/usr/share/assimp/models/IQM/Head.jpg",                                    // 512 x 512
    "/usr/share/assimp/models/OBJ/engineflare1.jpg",                            // progressive 128 x 128
    "/usr/share/assimp/models/Collada/Collada_Sample.jpg",                      // 1024 x 1024
};

// ---- the anchor: the libraries' own calls, straight into RGBA ----

inline void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    // libpng's read callback: the io pointer is the (next byte, bytes left) pair LibpngToRgba
    // hands to png_set_read_fn, and each call copies `length` bytes and moves the pair on.
    auto* src = static_cast<std::pair<const BYTE*, std::size_t>*>(png_get_io_ptr(png));
    // A read past the end goes to png_error, which jumps back to LibpngToRgba's setjmp, so a
    // truncated file gives false instead of reading beyond the vector.
    if (length > src->second)
        png_error(png, "short");
    std::memcpy(out, src->first, length);
    src->first += length;
    src->second -= length;
}

inline bool LibpngToRgba(const std::vector<BYTE>& file, std::vector<BYTE>& rgba)
{
    // The error callback is empty, so libpng prints nothing; when it returns, libpng still jumps
    // to png_jmpbuf.
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    std::pair<const BYTE*, std::size_t> source(file.data(), file.size());
    std::vector<png_bytep> rows;
    // Every libpng error from here through png_read_image lands here; the structs are freed and
    // `rgba` may be left sized but partly filled.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    // Together these make any input 8-bit RGBA: palettes and low-bit gray expanded, 16-bit
    // channels scaled down, gray copied into RGB, opaque 0xFF alpha added where none exists,
    // interlaced passes merged. The 211 x 211 palette file comes out as 211 * 211 * 4 = 178,084
    // bytes.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the transforms so that the sizes read next describe the output.
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    rgba.resize(std::size_t{w} * h * 4);
    rows.resize(h);
    // Each row pointer aims into `rgba` at y * w * 4; for the 640-wide file, row 2 starts at byte
    // 5,120.
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = rgba.data() + std::size_t{y} * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// `base` comes first so the jpeg_error_mgr pointer in cinfo.err can be cast back to JpegErrors to
// reach `jump`.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

inline bool LibjpegToRgba(const std::vector<BYTE>& file, std::vector<BYTE>& rgba)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    // The replacement error_exit jumps to the setjmp below instead of ending the process.
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header and starting the decompression; four bytes per pixel, which
    // matches the resize below.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    rgba.resize(std::size_t{cinfo.output_width} * cinfo.output_height * 4);
    // jpeg_read_scanlines advances output_scanline, so each pass writes the next row at its own
    // offset.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgba.data() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The anchor benchmark: every file decoded by its library.
inline void LibrariesToRgba(benchmark::State& state, const std::vector<std::vector<BYTE>>& files)
{
    for (auto _ : state) {
        for (const std::vector<BYTE>& file : files) {
            std::vector<BYTE> rgba;
            // A PNG file starts with byte 0x89; anything else goes to libjpeg.
            const bool ok = file[0] == 0x89 ? LibpngToRgba(file, rgba) : LibjpegToRgba(file, rgba);
            // The remaining files of this pass still decode, since the loop does not break.
            if (!ok)
                state.SkipWithError("library decode failed");
            benchmark::DoNotOptimize(rgba.data());
        }
    }
}

// Every file through DecodePicture (no mip levels).
inline void DecodePictures(benchmark::State& state, const std::vector<std::vector<BYTE>>& files)
{
    for (auto _ : state) {
        for (const std::vector<BYTE>& file : files) {
            // A fresh picture for each file, so allocation is timed just as the anchor's fresh
            // `rgba` vector is.
            DecodedPicture picture;
            if (!DecodePicture(file.data(), file.size(), picture))
                state.SkipWithError("DecodePicture failed");
            benchmark::DoNotOptimize(picture.levels.data());
        }
    }
}

} // namespace bench
