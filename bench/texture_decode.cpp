// Creating textures from real PNG and JPEG files through
// D3DXCreateTextureFromFileInMemoryEx (one level, no mip generation) on the
// recording device, against libpng / libjpeg decoding the same bytes directly
// into RGBA. Prints the time ratio (goal: within 10%), and that of the
// decoder alone, so that the cost of making the texture shows apart.
#include "platform/d3d8/recording/RecordingDirect3D.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/d3dx8/image/PictureDecoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kFiles[] = {
    "/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png",            // palette 211 x 211
    "/usr/share/assimp/models/glTF2/ClearCoat-glTF/PartialCoating_Alpha.png",        // RGBA 256 x 256
    "/usr/share/assimp/models/LWO/LWO2/boxuv.png",                                   // RGB 512 x 512
    "/usr/share/assimp/models/IRRMesh/1.png",                                        // RGBA 512 x 512
    "/usr/share/assimp/models/ReferenceImages/UVTransform/UVTransform_Normal.png",   // RGBA 640 x 480
    "/usr/share/assimp/models/3DS/IMAGE1.jpg",                                       // 400 x 300
    "/usr/share/assimp/models/IRRMesh/brownground_1-1.jpg",                          // 400 x 400
    "/usr/share/assimp/models/IQM/Head.jpg",                                         // 512 x 512
    "/usr/share/assimp/models/OBJ/engineflare1.jpg",                                 // progressive 128 x 128
    "/usr/share/assimp/models/Collada/Collada_Sample.jpg",                           // 1024 x 1024
};

std::vector<std::vector<BYTE>> g_files;
IDirect3DDevice8* g_device = nullptr;

// ---- the anchor: the libraries' own calls, straight into RGBA ----

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<std::pair<const BYTE*, std::size_t>*>(png_get_io_ptr(png));
    if (length > src->second)
        png_error(png, "short");
    std::memcpy(out, src->first, length);
    src->first += length;
    src->second -= length;
}

bool LibpngToRgba(const std::vector<BYTE>& file, std::vector<BYTE>& rgba)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    std::pair<const BYTE*, std::size_t> source(file.data(), file.size());
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    rgba.resize(std::size_t{w} * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = rgba.data() + std::size_t{y} * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

bool LibjpegToRgba(const std::vector<BYTE>& file, std::vector<BYTE>& rgba)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    rgba.resize(std::size_t{cinfo.output_width} * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgba.data() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void BM_LibrariesToRgba(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::vector<BYTE>& file : g_files) {
            std::vector<BYTE> rgba;
            const bool ok = file[0] == 0x89 ? LibpngToRgba(file, rgba) : LibjpegToRgba(file, rgba);
            if (!ok)
                state.SkipWithError("library decode failed");
            benchmark::DoNotOptimize(rgba.data());
        }
    }
}

void BM_CreateTextureFromFileInMemory(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::vector<BYTE>& file : g_files) {
            IDirect3DTexture8* texture = nullptr;
            if (FAILED(D3DXCreateTextureFromFileInMemoryEx(g_device, file.data(), static_cast<UINT>(file.size()),
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                           nullptr, &texture)))
                state.SkipWithError("texture creation failed");
            benchmark::DoNotOptimize(texture);
            if (texture)
                texture->Release();
        }
    }
}

void BM_DecodePicture(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::vector<BYTE>& file : g_files) {
            DecodedPicture picture;
            if (!DecodePicture(file.data(), file.size(), picture))
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(picture.levels.data());
        }
    }
}
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12);

// Short repetitions, interleaved at random, so that load from elsewhere on
// the machine falls on both sides; the ratio compares the best of each.
BENCHMARK(BM_LibrariesToRgba)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12);
BENCHMARK(BM_CreateTextureFromFileInMemory)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(12);

class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            const double t = run.GetAdjustedRealTime();
            auto it = best.find(name);
            if (it == best.end() || t < it->second)
                best[name] = t;
        }
    }
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv)
{
    for (const char* path : kFiles) {
        std::ifstream in(path, std::ios::binary);
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            std::cerr << "missing picture " << path << "\n";
            return 1;
        }
        g_files.push_back(std::move(bytes));
    }
    IDirect3D8* d3d = Direct3DCreate8Recording(RecordingScript::Default());
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &g_device) != D3D_OK) {
        std::cerr << "no recording device\n";
        return 1;
    }

    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto anchor = reporter.best.find("BM_LibrariesToRgba");
    const auto measured = reporter.best.find("BM_CreateTextureFromFileInMemory");
    if (anchor != reporter.best.end() && measured != reporter.best.end())
        std::printf("texture_decode: D3DXCreateTextureFromFileInMemory / libpng+libjpeg to RGBA = %.3f "
                    "(goal <= 1.10)\n",
                    measured->second / anchor->second);
    const auto decode = reporter.best.find("BM_DecodePicture");
    if (anchor != reporter.best.end() && decode != reporter.best.end())
        std::printf("texture_decode: DecodePicture alone / libpng+libjpeg to RGBA = %.3f\n",
                    decode->second / anchor->second);
    benchmark::Shutdown();
    g_device->Release();
    d3d->Release();
    return 0;
}
