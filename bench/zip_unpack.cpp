// Unpacking every item of an encrypted, deflated archive of about 20 MB of
// real pictures (openarena-data textures repacked with Info-ZIP `zip -P`)
// into memory through the zip layer, against Info-ZIP `unzip -P ... -p` of
// the same archive to /dev/null (one process, timed whole).
#include "core/Settings.h"
#include "media/Zip.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const SOURCE_PK3 = "/usr/share/games/openarena/baseoa/pak4-textures.pk3";
constexpr DWORD PICTURE_BYTES = 20u * 1024 * 1024;

fs::path g_dir;
fs::path g_archive;

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool IsPicture(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tga" || ext == ".jpg" || ext == ".png";
}

// Copies about 20 MB of pictures out of the pk3 and packs them with zip -P.
bool SetUpArchive()
{
    const char* tmp = std::getenv("TORVIK_TEST_TMP");
    g_dir = (tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("torvik-bench-zip-" + std::to_string(::getpid()));
    fs::remove_all(g_dir);
    fs::create_directories(g_dir / "src");

    ZipHandle* pk3 = OpenZipFile(SOURCE_PK3, nullptr);
    if (!pk3) {
        std::fprintf(stderr, "cannot open %s (package openarena-data)\n", SOURCE_PK3);
        return false;
    }
    SetZipBaseDir(pk3, (g_dir / "src").c_str());
    ZipItemInfo all{};
    GetZipItem(pk3, -1, &all);
    DWORD total = 0;
    int pictures = 0;
    for (int i = 0; i < all.index && total < PICTURE_BYTES; ++i) {
        ZipItemInfo info{};
        if (GetZipItem(pk3, i, &info) != ZR_OK || (info.attributes & ZIP_ATTR_DIRECTORY) || !IsPicture(info.name))
            continue;
        if (UnzipItemToFile(pk3, i, info.name) != ZR_OK)
            return false;
        total += info.uncompressedSize;
        ++pictures;
    }
    CloseZip(pk3);

    g_archive = g_dir / "data.tex";
    const std::string zip = "cd " + Quote((g_dir / "src").string()) + " && zip -q -r -P " +
                            Quote(ArchivePassword()) + " " + Quote(g_archive.string()) + " .";
    if (std::system(zip.c_str()) != 0)
        return false;
    std::printf("archive: %d pictures, %.1f MB unpacked, %.1f MB packed\n", pictures, total / 1048576.0,
                static_cast<double>(fs::file_size(g_archive)) / 1048576.0);
    return true;
}

void BM_ZipLayerToMemory(benchmark::State& state)
{
    std::vector<char> buffer;
    size_t bytes = 0;
    for (auto _ : state) {
        ZipHandle* zip = OpenZipFile(g_archive.c_str(), ArchivePassword());
        if (!zip) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        ZipItemInfo all{};
        GetZipItem(zip, -1, &all);
        for (int i = 0; i < all.index; ++i) {
            ZipItemInfo info{};
            GetZipItem(zip, i, &info);
            if (buffer.size() < info.uncompressedSize + 1)
                buffer.resize(info.uncompressedSize + 1);
            ZipResult r;
            while ((r = UnzipItemToMemory(zip, i, buffer.data(), static_cast<DWORD>(buffer.size()))) == ZR_MORE)
                ;
            if (r != ZR_OK) {
                state.SkipWithError("unpack failed");
                CloseZip(zip);
                return;
            }
            bytes += info.uncompressedSize;
            benchmark::DoNotOptimize(buffer.data());
        }
        CloseZip(zip);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_InfoZipUnzipToDevNull(benchmark::State& state)
{
    const std::string command =
        "unzip -qq -P " + Quote(ArchivePassword()) + " -p " + Quote(g_archive.string()) + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("unzip failed");
            return;
        }
    }
}

BENCHMARK(BM_ZipLayerToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_InfoZipUnzipToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!SetUpArchive()) {
        fs::remove_all(g_dir);
        return 1;
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fs::remove_all(g_dir);

    const double layer = reporter.BestRealTime("BM_ZipLayerToMemory");
    const double anchor = reporter.BestRealTime("BM_InfoZipUnzipToDevNull");
    if (layer > 0 && anchor > 0)
        bench::PrintRatio("zip layer / Info-ZIP unzip", layer / anchor, "at most 1.0", layer / anchor <= 1.0);
    return 0;
}
