// Small PNG files made with libpng, for tests of the readers of pictures.
#pragma once

#include "platform/win32/base.h"

#include <png.h>

#include <vector>

namespace testsupport {

// A PNG of width x height from 0xAARRGGBB pixels, row after row, repeated
// when fewer are given; without alpha the file has no alpha channel. Empty
// when libpng refuses.
inline std::vector<BYTE> PngBytes(UINT width, UINT height, const std::vector<DWORD>& argb, bool alpha = true)
{
    const UINT channels = alpha ? 4 : 3;
    std::vector<BYTE> rows;
    rows.reserve(std::size_t{width} * height * channels);
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        const DWORD p = argb[i % argb.size()];
        rows.push_back(static_cast<BYTE>(p >> 16));
        rows.push_back(static_cast<BYTE>(p >> 8));
        rows.push_back(static_cast<BYTE>(p));
        if (alpha)
            rows.push_back(static_cast<BYTE>(p >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(width * channels);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), stride, nullptr))
        return {};
    std::vector<BYTE> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, rows.data(), stride, nullptr))
        return {};
    file.resize(size);
    return file;
}

} // namespace testsupport
