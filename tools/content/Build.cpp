/*
 * Builds the game's content from a manifest. Every non-level entry passes through MakeEntry on a
 * pool of threads, and failures are reported with their manifest line before anything is written.
 * Files not bound for an archive go to disk first. Levels are built next, and their lightmaps join
 * data.tex. Archive items are then either zipped per archive with the archive password or, when a
 * filter is given, written loose under ".loose". A stamp file is written last, and only after a
 * full, unfiltered build.
 */
#include "tools/content/Build.h"

#include "core/Settings.h"
#include "tools/content/Archive.h"
#include "tools/content/Audio.h"
#include "tools/content/Levels.h"
#include "tools/content/Models.h"
#include "tools/content/Pictures.h"
#include "tools/content/Texts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace content {

namespace fs = std::filesystem;

namespace {

// The bytes of the text, with no terminator.
Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The extension picks the encoder, and a ".s3d" picture takes its format from the "as" option,
// which defaults to tga. DDS uses dxt5 unless the format is "dxt1", with mips unless "mips" is set
// to something other than "1". JPEG quality defaults to 90.
Bytes EncodePicture(const ManifestEntry& entry, const Image& image)
{
    std::string ext = entry.Extension();
    if (ext == ".s3d")
        ext = "." + entry.Option("as", "tga");
    if (ext == ".dds") {
        const Dxt format = entry.Option("format", "dxt5") == "dxt1" ? Dxt::Dxt1 : Dxt::Dxt5;
        return EncodeDds(image, format, entry.Option("mips", "1") == "1");
    }
    if (ext == ".tga")
        return EncodeTga(image);
    if (ext == ".jpg")
        return EncodeJpeg(image, entry.IntOption("quality", 90));
    if (ext == ".png")
        return EncodePng(image);
    throw std::runtime_error("no picture format for '" + ext + "'");
}

// The comma-separated "anims" option must match the model's animation names exactly and in the
// same order; for example, "idle,walk" against idle, run throws. An empty option skips the check.
void CheckAnimations(const ManifestEntry& entry, const SkinnedModel& model)
{
    const std::string wanted = entry.Option("anims");
    if (wanted.empty())
        return;
    std::vector<std::string> names;
    std::stringstream list(wanted);
    std::string name;
    while (std::getline(list, name, ','))
        names.push_back(name);
    std::vector<std::string> made;
    for (const Animation& a : model.animations)
        made.push_back(a.name);
    if (names != made)
        throw std::runtime_error("the model's animations are not the ones the manifest lists");
}

bool WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::error_code ec;
    // Errors creating the folder are ignored here; they surface as a failed write below.
    fs::create_directories(path.parent_path(), ec);
    // Written beside and renamed, so that a broken build leaves no half file.
    const fs::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    fs::rename(partial, path, ec);
    return !ec;
}

} // namespace

// Produces the output files of one entry, each tagged with the entry's archive (empty means a file
// on disk). Level entries and unknown kinds yield an empty list.
std::vector<OutputFile> MakeEntry(const ManifestEntry& entry)
{
    std::vector<OutputFile> out;
    const auto add = [&](const std::string& path, Bytes bytes) {
        out.push_back({entry.archive, path, std::move(bytes)});
    };
    if (entry.kind == "picture") {
        int w = 0, h = 0;
        entry.Size(w, h);
        const Image image = MakePicture(entry, w, h);
        // The recipe must honour the size the manifest gives. The size limit applies only to
        // pictures that go into an archive.
        if (image.Width() != w || image.Height() != h)
            throw std::runtime_error("the picture came out at another size");
        Bytes bytes = EncodePicture(entry, image);
        if (!entry.archive.empty() && bytes.size() > kMaxArchivePicture)
            throw std::runtime_error("picture of " + std::to_string(bytes.size()) +
                                     " bytes does not fit the game's 1 MiB unpack buffer");
        add(entry.path, std::move(bytes));
    } else if (entry.kind == "skinned") {
        const SkinnedModel model = MakeCharacter(entry.recipe);
        CheckAnimations(entry, model);
        add(entry.path + ".x", ToBytes(WriteSkinnedX(model)));
        add(entry.path + ".dsc", ToBytes(WriteDsc(model)));
    } else if (entry.kind == "model") {
        add(entry.path, ToBytes(WriteStaticX(MakeItemModel(entry.recipe))));
    } else if (entry.kind == "sound" || entry.kind == "music") {
        const Sound sound = entry.kind == "sound" ? MakeEffect(entry.recipe) : MakeMusic(entry.recipe);
        if (sound.samples.empty())
            throw std::runtime_error("unknown sound recipe '" + entry.recipe + "'");
        // The stream serial is a hash of the path, so the same entry always encodes the same way.
        // Default quality is 0.3 for music and 0.4 for effects.
        add(entry.path, EncodeOgg(sound, entry.FloatOption("quality", entry.kind == "music" ? 0.3f : 0.4f),
                                  HashString(entry.path.c_str())));
    } else if (entry.kind == "text") {
        add(entry.path, ToBytes(MakeGameText(entry.recipe)));
    }
    return out;
}

int BuildContent(const BuildOptions& options, std::ostream& log)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<ManifestEntry> entries;
    std::string error;
    if (!ReadManifest(options.manifest, entries, error)) {
        log << "content: " << error << "\n";
        return 1;
    }
    std::vector<const ManifestEntry*> work;
    std::vector<int> levels;
    for (const ManifestEntry& e : entries) {
        // The filter matches anywhere in "archive:path". For a file on disk the archive part is
        // empty, so the key is ":path".
        if (!options.only.empty() && (e.archive + ":" + e.path).find(options.only) == std::string::npos)
            continue;
        if (e.kind == "level") {
            // The level file's entry names the level; its list comes with it.
            int number = 0;
            char tail = 0;
            const std::string file = fs::path(e.path).filename().string();
            if (std::sscanf(file.c_str(), "tropic_%d.s3%c", &number, &tail) == 2 && tail == 'd' &&
                file == LevelName(number) + ".s3d")
                levels.push_back(number);
        } else
            work.push_back(&e);
    }

    SetLevelMazeFolder((fs::path(options.manifest).parent_path() / "levels").string());
    // Each worker takes the next entry; results keep the manifest's order.
    std::vector<std::vector<OutputFile>> results(work.size());
    std::vector<std::string> failures(work.size());
    std::atomic<std::size_t> next{0};
    // Between 1 and work.size() threads. With no work, one thread still starts and finds nothing
    // to take.
    const int threads = std::max(1, std::min<int>(options.threads, static_cast<int>(work.size())));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The atomic counter hands each index to exactly one worker, and each worker writes
            // only its own slots in results and failures, so no lock is needed.
            for (std::size_t i = next++; i < work.size(); i = next++) {
                try {
                    results[i] = MakeEntry(*work[i]);
                } catch (const std::exception& e) {
                    failures[i] = e.what();
                }
            }
        });
    for (std::thread& t : pool)
        t.join();
    // Every failure is logged in manifest order, and nothing at all is written if any entry
    // failed.
    int failed = 0;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (!failures[i].empty()) {
            log << "content: " << options.manifest << ":" << work[i]->line << ": " << work[i]->kind << " "
                << (work[i]->archive.empty() ? "" : work[i]->archive + ":") << work[i]->path << ": " << failures[i]
                << "\n";
            ++failed;
        }
    if (failed)
        return 1;

    const fs::path out = fs::absolute(options.out);
    std::error_code ec;
    // The stamp is removed before writing, so a build that stops partway leaves no stamp behind.
    fs::remove(out / kStampName, ec);
    // Files on disk first: the level checks load the models from there.
    std::size_t files = 0;
    for (const auto& list : results)
        for (const OutputFile& f : list) {
            if (!f.archive.empty())
                continue;
            if (!WriteFile(out / f.path, f.bytes)) {
                log << "content: cannot write " << (out / f.path).string() << "\n";
                return 1;
            }
            ++files;
        }
    if (!levels.empty()) {
        // Names of the data.tex items made in this run. They are passed to BuildLevels only in an
        // unfiltered build; otherwise it gets null.
        std::set<std::string> dataItems;
        for (const auto& list : results)
            for (const OutputFile& f : list)
                if (f.archive == "data.tex")
                    dataItems.insert(ArchiveKey(f.path));
        std::vector<ArchiveItem> lightmaps;
        const std::string mazes = (fs::path(options.manifest).parent_path() / "levels").string();
        if (BuildLevels(levels, mazes, out.string(), options.threads,
                        options.only.empty() ? &dataItems : nullptr, lightmaps, log) != 0)
            return 1;
        // Lightmaps go into a new results list, so the archive pass below handles them like any
        // other data.tex item.
        results.emplace_back();
        for (ArchiveItem& item : lightmaps)
            results.back().push_back({"data.tex", item.name, std::move(item.data)});
    }
    // std::map keeps the archives in name order, so they are written and logged in a fixed order.
    std::map<std::string, std::vector<ArchiveItem>> archives;
    for (const auto& list : results)
        for (const OutputFile& f : list) {
            if (f.archive.empty())
                continue;
            // When filtered, no archive is written; each item lands at .loose/ARCHIVE/PATH
            // instead.
            if (!options.only.empty()) {
                const fs::path path = out / ".loose" / f.archive / f.path;
                if (!WriteFile(path, f.bytes)) {
                    log << "content: cannot write " << path.string() << "\n";
                    return 1;
                }
                ++files;
            } else {
                archives[f.archive].push_back({f.path, f.bytes});
            }
        }
    if (options.only.empty()) {
        for (const auto& [name, items] : archives) {
            if (!WriteFile(out / name, WriteZip(items, ArchivePassword()))) {
                log << "content: cannot write " << (out / name).string() << "\n";
                return 1;
            }
            log << "content: " << name << ": " << items.size() << " items\n";
        }
        // Written last, and only in full builds.
        if (!WriteFile(out / kStampName, ToBytes("made from " + options.manifest + "\n"))) {
            log << "content: cannot write the stamp\n";
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log << "content: " << files << " files on disk, " << work.size() << " entries made in " << seconds << " s into "
        << out.string() << "\n";
    return 0;
}

} // namespace content
