// Picture files as bytes: TGA (32-bit, alpha, run-length packed), DDS (DXT1
// or DXT5 with a mip chain), JPEG and PNG (8-bit RGBA). Colours are clamped to 0..1 and
// rounded to 8 bits.
#pragma once

#include "tools/content/Image.h"

#include <cstdint>
#include <vector>

namespace content {

using Bytes = std::vector<std::uint8_t>;

Bytes EncodeTga(const Image& image);
// DXT5 keeps 8-bit alpha; DXT1 is opaque. Mip levels down to 1 x 1 when
// `mips` is set (both sides powers of two).
enum class Dxt { Dxt1, Dxt5 };
Bytes EncodeDds(const Image& image, Dxt format, bool mips);
// Opaque: transparent parts are laid over black.
Bytes EncodeJpeg(const Image& image, int quality);
Bytes EncodePng(const Image& image);

// Block compressors, 16 texels in row order (RGBA 8-bit each).
void CompressDxt1Block(const std::uint8_t rgba[64], std::uint8_t out[8]);
void CompressDxt5Block(const std::uint8_t rgba[64], std::uint8_t out[16]);

} // namespace content
