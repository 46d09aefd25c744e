// JPEG through libjpeg(-turbo). Errors longjmp back here; nothing with a
// destructor lives in the frames between setjmp and the libjpeg calls.
// A stream that ends before the picture does is an error (libjpeg would
// only warn and fill the rest with grey).
#include "platform/d3dx8/image/PictureReaders.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

// Memory libjpeg may use for its own buffers (progressive coefficients ...).
constexpr long kJpegMemoryLimit = 256L * 1024 * 1024;

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->base.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegMessage(j_common_ptr cinfo, int level)
{
    // level -1 is a warning about corrupt data; a premature end is fatal here.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        JpegErrorExit(cinfo);
}

struct JpegHeader {
    JDIMENSION width;
    JDIMENSION height;
    bool cmyk;
    bool arithmetic;
    UINT64 fewestBlocks;  // 8 x 8 blocks of the smallest component
};

bool ReadHeader(jpeg_decompress_struct& cinfo, JpegErrors& errors, const BYTE* data, std::size_t size,
                JpegHeader& header)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        ERREXIT(&cinfo, JERR_NO_IMAGE);
    header.width = cinfo.image_width;
    header.height = cinfo.image_height;
    header.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    header.arithmetic = cinfo.arith_code != 0;
    header.fewestBlocks = ~UINT64{0};
    for (int i = 0; i < cinfo.num_components; ++i) {
        const UINT64 blocks = UINT64{cinfo.comp_info[i].width_in_blocks} * cinfo.comp_info[i].height_in_blocks;
        header.fewestBlocks = std::min(header.fewestBlocks, blocks);
    }
    cinfo.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.dct_method = JDCT_ISLOW;
    return true;
}

// The texel rows grow as they are decoded, so a stream that breaks off early
// has not made the whole picture's memory resident.
bool ReadRows(jpeg_decompress_struct& cinfo, JpegErrors& errors, std::vector<BYTE>& bits, UINT pitch, bool cmyk)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4)
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t offset = std::size_t{cinfo.output_scanline} * pitch;
        bits.resize(offset + pitch);
        JSAMPROW row = bits.data() + offset;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe's inverted CMYK: each stored value is 255 - ink.
            BYTE* p = row;
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x, p += 4) {
                const unsigned c = p[0], m = p[1], ye = p[2], k = p[3];
                p[0] = static_cast<BYTE>((ye * k + 127) / 255);
                p[1] = static_cast<BYTE>((m * k + 127) / 255);
                p[2] = static_cast<BYTE>((c * k + 127) / 255);
                p[3] = 0xFF;
            }
        }
    }
    // The rest of the stream (trailing markers, bytes after it) is not read.
    return true;
}

} // namespace

bool ReadJpegPicture(const BYTE* data, std::size_t size, DecodedPicture& out, std::string& error, UINT maxSide)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.emit_message = JpegMessage;
    struct Cleanup {
        jpeg_decompress_struct& c;
        ~Cleanup() { jpeg_destroy_decompress(&c); }
    } cleanup{cinfo};

    JpegHeader header{};
    if (!ReadHeader(cinfo, errors, data, size, header)) {
        error = errors.message;
        return false;
    }
    if (!CheckPictureSize(header.width, header.height, maxSide, error))
        return false;
    // A Huffman-coded block takes at least one bit in the scans.
    if (!header.arithmetic && header.fewestBlocks > UINT64{size} * 8) {
        error = "JPEG data truncated";
        return false;
    }
    StartPicture(out, header.width, header.height, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                 PictureFileFormat::Jpg, true);
    PictureLevel& level = out.levels[0];
    if (!ReadRows(cinfo, errors, level.bits, level.pitch, header.cmyk)) {
        error = errors.message;
        return false;
    }
    return true;
}
