// PNG through libpng. Errors inside libpng longjmp back here; nothing with a
// destructor lives in the frames between setjmp and the libpng calls.
#include "platform/d3dx8/image/PictureReaders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct PngSource {
    const BYTE* data;
    std::size_t size;
    std::size_t pos;
};

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    char message[128] = {};
};

void PngRead(png_structp png, png_bytep dest, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->pos)
        png_error(png, "PNG data truncated");
    std::memcpy(dest, source->data + source->pos, length);
    source->pos += length;
}

void PngError(png_structp png, png_const_charp message)
{
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message ? message : "PNG error", sizeof(state->message) - 1);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Sum of the IDAT chunk lengths present in the data (stops at IEND or at the
// first chunk that does not fit).
UINT64 CompressedImageBytes(const BYTE* data, std::size_t size)
{
    UINT64 total = 0;
    std::size_t pos = 8;
    while (size - pos >= 12) {
        const DWORD length = ReadBE32(data + pos);
        const BYTE* type = data + pos + 4;
        if (length > size - pos - 12) {
            if (std::memcmp(type, "IDAT", 4) == 0)
                total += size - pos - 12;
            break;
        }
        if (std::memcmp(type, "IDAT", 4) == 0)
            total += length;
        else if (std::memcmp(type, "IEND", 4) == 0)
            break;
        pos += std::size_t{length} + 12;
    }
    return total;
}

// True when every chunk before the image data fits in the data: libpng sizes
// its buffer for a chunk from the length the chunk claims, before it reads it.
bool ChunksBeforeImageFit(const BYTE* data, std::size_t size)
{
    std::size_t pos = 8;
    while (size > pos && size - pos >= 8) {
        const DWORD length = ReadBE32(data + pos);
        const BYTE* type = data + pos + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return true;
        if (length > size - pos - 8 || size - pos - 8 - length < 4)
            return false;
        pos += std::size_t{length} + 12;
    }
    return true;
}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    bool hasAlpha;
};

// Reads the header and sets up the transforms to R, G, B, A/X bytes (red and
// blue are swapped afterwards: faster than libpng's own swap).
bool ReadHeader(PngState& state, PngHeader& header)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_read_fn(state.png, &state.source, PngRead);
    png_set_user_limits(state.png, kMaxPictureDimension, kMaxPictureDimension);
    png_read_info(state.png, state.info);
    png_get_IHDR(state.png, state.info, &header.width, &header.height, &header.bitDepth, &header.colorType,
                 nullptr, nullptr, nullptr);
    header.hasAlpha = (header.colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                      png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    png_set_expand(state.png);
    if (header.bitDepth == 16)
        png_set_scale_16(state.png);
    if ((header.colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(state.png);
    if (!header.hasAlpha)
        png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != png_size_t{header.width} * 4)
        png_error(state.png, "unexpected PNG row size");
    return true;
}

// R, G, B, A bytes to B, G, R, A; four texels at a time.
void SwapRedBlue(BYTE* bytes, std::size_t texels)
{
    using Quad = DWORD __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 4 <= texels; i += 4) {
        Quad v;
        std::memcpy(&v, bytes + i * 4, 16);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(bytes + i * 4, &v, 16);
    }
    for (; i < texels; ++i) {
        DWORD v;
        std::memcpy(&v, bytes + i * 4, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(bytes + i * 4, &v, 4);
    }
}

bool ReadRows(PngState& state, png_bytepp rows, png_uint_32 width, png_uint_32 height, bool interlaced)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    if (interlaced) {
        png_read_image(state.png, rows);
        for (png_uint_32 y = 0; y < height; ++y)
            SwapRedBlue(rows[y], width);
    } else {
        // Row by row, so each is swapped while it is still in the cache.
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(state.png, rows[y], nullptr);
            SwapRedBlue(rows[y], width);
        }
    }
    return true;
}

} // namespace

bool ReadPngPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide)
{
    PngState state;
    state.source = {data, size, 0};
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!state.png) {
        error = "out of memory";
        return false;
    }
    state.info = png_create_info_struct(state.png);
    struct Cleanup {
        PngState& s;
        ~Cleanup() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
    } cleanup{state};
    if (!state.info) {
        error = "out of memory";
        return false;
    }

    if (!ChunksBeforeImageFit(data, size)) {
        error = "PNG chunk runs past the data";
        return false;
    }
    PngHeader header{};
    if (!ReadHeader(state, header)) {
        error = state.message;
        return false;
    }
    if (!CheckPictureSize(header.width, header.height, maxSide, error))
        return false;
    // Deflate packs at most about 1032 bytes into one: refuse sizes the data cannot hold.
    const int channels = (header.colorType == PNG_COLOR_TYPE_PALETTE) ? 1
                         : ((header.colorType & PNG_COLOR_MASK_COLOR) ? 3 : 1) +
                               ((header.colorType & PNG_COLOR_MASK_ALPHA) ? 1 : 0);
    const UINT64 rawBytes = UINT64{header.height} *
                            (1 + (UINT64{header.width} * channels * header.bitDepth + 7) / 8);
    if (CompressedImageBytes(data, size) * 1100 + 4096 < rawBytes) {
        error = "PNG data truncated";
        return false;
    }

    const D3DFORMAT source = header.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    StartPicture(out, header.width, header.height, source, source, PictureFileFormat::Png);
    PictureLevel& level = out.levels[0];
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = level.bits.data() + std::size_t{y} * level.pitch;
    const bool interlaced = png_get_interlace_type(state.png, state.info) != PNG_INTERLACE_NONE;
    if (!ReadRows(state, rows.data(), header.width, header.height, interlaced)) {
        error = state.message;
        return false;
    }
    return true;
}
