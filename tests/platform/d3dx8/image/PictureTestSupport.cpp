/*
 * Lists real picture files of each format found at fixed host paths, each paired with a label
 * naming the variant it exercises, and extracts a fixed set of OpenArena textures into a temporary
 * directory the first time they are asked for. ReferencePng and ReferenceJpeg decode a file's
 * bytes with libpng and libjpeg directly into 0xAARRGGBB texels, so that the project's own decoder
 * can be checked against them. TexelAt and Texels read texels back out of a DecodedPicture through
 * each level's pitch and the format's texel size.
 */
#include "PictureTestSupport.h"

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace picture_test {

// Each entry is an absolute path plus a label of the variant it covers; nothing here checks that
// the file exists.
std::vector<RealFile> RealPngFiles()
{
    return {
        {"/usr/share/assimp/models/glTF/BoxTextured-glTF/CesiumLogoFlat.png", "RGB"},
        {"/usr/share/assimp/models/glTF2/ClearCoat-glTF/PartialCoating_Alpha.png", "RGBA"},
        {"/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png", "8-bit palette"},
        {"/usr/share/assimp/models/SIB/UV Mapping.png", "grey"},
        {"/usr/share/cmake-3.25/Templates/Windows/StoreLogo.png", "grey + alpha"},
        {"/usr/share/cmake-3.25/Templates/Windows/Logo.png", "8-bit palette + tRNS"},
        {"/usr/share/cmake-3.25/Templates/Windows/SplashScreen.png", "2-bit palette + tRNS"},
        {"/usr/share/gitweb/static/git-favicon.png", "2-bit palette"},
        {"/usr/share/doc/libpng-dev/examples/pngtest.png", "interlaced RGBA"},
    };
}

std::vector<RealFile> RealJpegFiles()
{
    return {
        {"/usr/share/assimp/models/3DS/IMAGE1.jpg", "baseline"},
        {"/usr/share/assimp/models/OBJ/SpiderTex.jpg", "baseline, odd width"},
        {"/usr/share/assimp/models/Ogre/TheThing/Reference.JPG", "Exif"},
        {"/usr/share/assimp/models/OBJ/engineflare1.jpg", "progressive"},
    };
}

std::vector<RealFile> RealBmpFiles()
{
    return {
        {"/usr/share/assimp/models/MD2/faerie2.bmp", "8-bit palette"},
        {"/usr/share/assimp/models/LWO/LWO2/white.bmp", "24-bit 1 x 1"},
    };
}

std::vector<RealFile> RealTgaFiles()
{
    return {
        {"/usr/share/assimp/models/X/top.tga", "24-bit"},
        {"/usr/share/assimp/models/SMD/holygrail.tga", "32-bit"},
    };
}

std::vector<RealFile> OpenArenaFiles()
{
    // Where each OpenArena file lives: the archive under the baseoa directory, the path inside it
    // and a label.
    struct Item {
        const char* archive;
        const char* name;
        const char* what;
    };
    static const Item items[] = {
        {"pak4-textures.pk3", "textures/dsi/dsiglass.tga", "TGA 24-bit"},
        {"pak4-textures.pk3", "env/plasky/plasky_bk.tga", "TGA 32-bit with alpha bits"},
        {"pak4-textures.pk3", "textures/dsi/cretetrimlight2_glow.tga", "TGA RLE 24-bit"},
        {"pak4-textures.pk3", "textures/mapobjects/leafs3.tga", "TGA RLE 32-bit"},
        {"pak0.pk3", "sprites/splash4.tga", "TGA top-down"},
        {"pak0.pk3", "icons/icona_red.tga", "TGA 32-bit without alpha bits"},
        {"pak4-textures.pk3", "textures/cosmo_sfx/stoerung.jpg", "JPEG grey"},
        {"pak4-textures.pk3", "textures/gothic_floor/largerblock3b3dim.jpg", "JPEG progressive"},
        {"pak4-textures.pk3", "env/space1_ft.jpg", "JPEG"},
    };
    // A function-local static initialised from a lambda, so the extraction runs only on the first
    // call in a process. unzip -o overwrites earlier copies, so a rerun works over a leftover
    // directory. A failed extraction is only recorded as a non-fatal test failure and the loop
    // goes on, so later files are still tried.
    static const fs::path dir = [] {
        const fs::path d = TempDir() / "openarena";
        fs::create_directories(d);
        for (const Item& item : items) {
            const std::string archive = std::string("/usr/share/games/openarena/baseoa/") + item.archive;
            const std::string command = "unzip -o -qq '" + archive + "' '" + item.name + "' -d '" + d.string() + "'";
            if (std::system(command.c_str()) != 0)
                ADD_FAILURE() << "cannot extract " << item.name << " from " << archive;
        }
        return d;
    }();
    // unzip keeps each member's path inside the archive, which is why dir / name is where the file
    // lands.
    std::vector<RealFile> files;
    for (const Item& item : items)
        files.push_back({(dir / item.name).string(), item.what});
    return files;
}

// Uses libpng's simplified API. The output format has to be set between begin_read and
// finish_read. BGRA byte order read as a little-endian DWORD gives 0xAARRGGBB, the same layout as
// ReferenceJpeg. If the header is refused, width, height and argb are left as they were.
bool ReferencePng(const std::vector<BYTE>& file, UINT& width, UINT& height, std::vector<DWORD>& argb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    width = image.width;
    height = image.height;
    // The multiply is done in size_t so that large dimensions cannot wrap in UINT arithmetic.
    argb.assign(std::size_t{width} * height, 0);
    // A row stride of 0 lets libpng use the natural stride, width * 4 bytes, which is exactly how
    // argb is laid out.
    const bool ok = png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

namespace {
// base must stay the first member: ReferenceJpegExit casts the jpeg_error_mgr pointer that libjpeg
// holds back to this whole struct to reach jump.
struct ReferenceJpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
// Stands in for libjpeg's default error_exit, which would end the process, and jumps back to the
// setjmp in ReferenceJpegRead.
[[noreturn]] void ReferenceJpegExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ReferenceJpegErrors*>(cinfo->err)->jump, 1);
}
bool ReferenceJpegRead(jpeg_decompress_struct& cinfo, ReferenceJpegErrors& errors, const std::vector<BYTE>& file,
                       std::vector<BYTE>& rgb)
{
    // setjmp returns nonzero only when ReferenceJpegExit jumps here after a libjpeg error, so the
    // function then reports failure.
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Forcing RGB output makes greyscale files expand to three bytes per pixel too, which is what
    // the buffer size and the packing loop in ReferenceJpeg assume.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    rgb.resize(std::size_t{cinfo.output_width} * cinfo.output_height * 3);
    // output_scanline counts the rows delivered so far, so each call writes the next row at its
    // own offset in rgb.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}
} // namespace

// cinfo lives here rather than in ReferenceJpegRead so that jpeg_destroy_decompress runs on both
// the success and the failure path.
bool ReferenceJpeg(const std::vector<BYTE>& file, UINT& width, UINT& height, std::vector<DWORD>& argb)
{
    jpeg_decompress_struct cinfo{};
    ReferenceJpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ReferenceJpegExit;
    std::vector<BYTE> rgb;
    const bool ok = ReferenceJpegRead(cinfo, errors, file, rgb);
    width = cinfo.output_width;
    height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return false;
    argb.resize(std::size_t{width} * height);
    // Each RGB triple becomes an opaque texel, for example bytes 12 34 56 give 0xFF123456.
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | (DWORD{rgb[i * 3]} << 16) | (DWORD{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    return true;
}

// The texel's bytes are copied into the low end of v, so a 2-byte format gives 0x0000XXXX on a
// little-endian host. levels.at throws for a level that does not exist.
DWORD TexelAt(const DecodedPicture& picture, UINT x, UINT y, UINT level)
{
    const PictureLevel& l = picture.levels.at(level);
    const UINT bytes = PictureTexelBytes(picture.format);
    DWORD v = 0;
    // Byte offset y * pitch + x * bytes; for example, with pitch 16 and 4-byte texels, (1, 2)
    // starts at byte 36.
    std::memcpy(&v, l.bits.data() + std::size_t{y} * l.pitch + std::size_t{x} * bytes, bytes);
    return v;
}

std::vector<DWORD> Texels(const DecodedPicture& picture)
{
    std::vector<DWORD> out;
    // Pictures without levels, and formats whose texels are not 4 bytes, give an empty vector.
    if (picture.levels.empty() || PictureTexelBytes(picture.format) != 4)
        return out;
    out.resize(std::size_t{picture.width} * picture.height);
    // Copies row by row because the pitch may be larger than width * 4; the output rows are packed
    // tightly.
    for (UINT y = 0; y < picture.height; ++y)
        std::memcpy(out.data() + std::size_t{y} * picture.width,
                    picture.levels[0].bits.data() + std::size_t{y} * picture.levels[0].pitch,
                    std::size_t{picture.width} * 4);
    return out;
}

} // namespace picture_test
