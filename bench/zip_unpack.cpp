// Items of an encrypted, deflated archive of about 20 MB of real pictures of
// at most 256 KB each (openarena-data textures repacked with Info-ZIP
// `zip -P`: some 500 items) looked up by name
// the way the game's texture manager does (FindZipItem ignoring case with the
// item's description, then UnzipItemToMemory until it ends), every item once
// in a shuffled order, against libzip doing the same with its hashed name
// lookup (zip_name_locate, zip_stat_index, the local header's time stamps,
// zip_fopen_index, zip_fread). Each
// run opens and closes the archive. A second pair only finds and describes
// the items, so that the lookups are not hidden behind the inflating. The
// ratios compare the median CPU times of eight interleaved repetitions.
#include "core/Settings.h"
#include "media/Zip.h"

#include "BenchSupport.h"
#ifdef TORVIK_WITH_LIBZIP
#include "anchors/LibzipAnchor.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const SOURCE_PK3 = "/usr/share/games/openarena/baseoa/pak4-textures.pk3";
constexpr DWORD PICTURE_BYTES = 20u * 1024 * 1024;
constexpr DWORD LARGEST_PICTURE = 256u * 1024;   // many items, as in the game's archive

fs::path g_dir;
fs::path g_archive;
std::vector<std::string> g_names;   // every item, shuffled
DWORD g_largest = 0;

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

// Copies about 20 MB of pictures of at most 256 KB out of the pk3, packs them with zip -P and
// lists the archive's items.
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
        if (GetZipItem(pk3, i, &info) != ZR_OK || (info.attributes & ZIP_ATTR_DIRECTORY) || !IsPicture(info.name) ||
            info.uncompressedSize > LARGEST_PICTURE)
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

    ZipHandle* archive = OpenZipFile(g_archive.c_str(), ArchivePassword());
    if (!archive)
        return false;
    GetZipItem(archive, -1, &all);
    for (int i = 0; i < all.index; ++i) {
        ZipItemInfo info{};
        if (GetZipItem(archive, i, &info) == ZR_OK && !(info.attributes & ZIP_ATTR_DIRECTORY)) {
            g_names.push_back(info.name);
            g_largest = std::max(g_largest, info.uncompressedSize);
        }
    }
    CloseZip(archive);
    std::shuffle(g_names.begin(), g_names.end(), std::mt19937(29));
    std::printf("archive: %d pictures, %zu items, %.1f MB unpacked, %.1f MB packed\n", pictures, g_names.size(),
                total / 1048576.0, static_cast<double>(fs::file_size(g_archive)) / 1048576.0);
    return !g_names.empty();
}

void BM_ZipLayerByName(benchmark::State& state, bool unpack)
{
    // As the texture manager: one buffer at least as large as every item.
    std::vector<BYTE> buffer(std::max<DWORD>(g_largest, 1u << 20));
    for (auto _ : state) {
        ZipHandle* zip = OpenZipFile(g_archive.c_str(), ArchivePassword());
        if (!zip) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        for (const std::string& name : g_names) {
            int index = -1;
            ZipItemInfo info{};
            if (FindZipItem(zip, name.c_str(), true, &index, &info) != ZR_OK) {
                state.SkipWithError("item not found");
                CloseZip(zip);
                return;
            }
            benchmark::DoNotOptimize(info.uncompressedSize);
            if (!unpack)
                continue;
            const DWORD length = static_cast<DWORD>(buffer.size());
            if (UnzipItemToMemory(zip, index, buffer.data(), length) != ZR_MORE ||
                UnzipItemToMemory(zip, index, buffer.data(), length) != ZR_OK) {
                state.SkipWithError("unpack failed");
                CloseZip(zip);
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
        CloseZip(zip);
    }
}

#ifdef TORVIK_WITH_LIBZIP
void BM_LibzipByName(benchmark::State& state, bool unpack)
{
    std::vector<BYTE> buffer(std::max<DWORD>(g_largest, 1u << 20));
    for (auto _ : state) {
        if (!bench::LibzipFindAll(g_archive.c_str(), ArchivePassword(), g_names, unpack, buffer)) {
            state.SkipWithError("libzip lookup or unpack failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
#endif

} // namespace

int main(int argc, char** argv)
{
    bench::InitializeInterleaved(argc, argv);
    if (!SetUpArchive()) {
        fs::remove_all(g_dir);
        return 1;
    }
    for (const bool unpack : {true, false}) {
        const std::string what = unpack ? "Unpack" : "Find";
        benchmark::RegisterBenchmark(("ZipLayer" + what).c_str(), BM_ZipLayerByName, unpack)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.3)
            ->Repetitions(8);
#ifdef TORVIK_WITH_LIBZIP
        benchmark::RegisterBenchmark(("Libzip" + what).c_str(), BM_LibzipByName, unpack)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.3)
            ->Repetitions(8);
#endif
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fs::remove_all(g_dir);

    const bench::Goal goal{bench::Goal::kAtMost, 1.0};
    for (const char* what : {"Unpack", "Find"}) {
        const std::string verdict = std::string("zip layer / libzip, ") +
                                    (what[0] == 'U' ? "find and unpack" : "find and describe") + " every item by name";
#ifdef TORVIK_WITH_LIBZIP
        // CPU time (both run in this process): a busy machine stretches the
        // wall-clock time of whichever run it hits.
        const std::string suffix = "/min_time:0.300/repeats:8/real_time";
        bench::PrintVerdict(verdict, reporter.MedianTime(std::string("ZipLayer") + what + suffix, true),
                            reporter.MedianTime(std::string("Libzip") + what + suffix, true), goal);
#else
        bench::PrintUnjudged(verdict, goal, "built without libzip (package libzip-dev)");
#endif
    }
    return 0;
}
