// "data.sav" from the application folder. Whatever lies there: a record that
// reads is sound (volumes 0..100, tutorial 0 or 1, six different bindable
// keys) and writes and reads again unchanged (apart from the level cap); a
// file that does not read is kept byte for byte beside the new record.
#include "game/Menu.h"
#include "game/SaveData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A scratch common documents folder with the application folder in it,
// also the working directory (so no stray "data.sav" is read).
const std::string& ScratchAppFolder()
{
    static const std::string folder = [] {
        char root[] = "/tmp/torvik-fuzz-savedata-XXXXXX";
        if (!mkdtemp(root))
            std::abort();
        setenv("XDG_DATA_HOME", root, 1);
        const std::filesystem::path app = std::filesystem::path(root) / "Torvik";
        std::filesystem::create_directories(app);
        std::filesystem::current_path(root);
        return app.string();
    }();
    return folder;
}

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckSound(const SaveData& record)
{
    if (record.musicVolume < 0 || record.musicVolume > 100 || record.soundVolume < 0 || record.soundVolume > 100 ||
        record.tutorial > 1)
        std::abort();
    char name[kKeyNameSize];
    for (int i = 0; i < kKeyBindingCount; ++i) {
        if (!KeyDisplayName(record.keyBindings[i], name, sizeof name))
            std::abort();
        for (int j = 0; j < i; ++j)
            if (record.keyBindings[j] == record.keyBindings[i])
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ScratchAppFolder() + "/data.sav";
    const std::string kept = path + ".unreadable";
    std::filesystem::remove(kept);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    SaveData record{};
    const bool read = record.Read("data.sav", g_szSaveIdentity);
    if (read) {
        CheckSound(record);
        char name[kHighScoreNameSize + 1];
        for (int rank = 0; rank < kHighScoreCount; ++rank) {
            record.GetHighScoreName(rank, name);
            if (std::strlen(name) > kHighScoreNameSize)
                std::abort();
        }
    } else {
        record.MakeSound();
    }
    if (!record.Write("data.sav"))
        std::abort();
    // Nothing the file held is lost: a record that did not read is kept.
    if (!read && size > 0) {
        const std::vector<char> keptBytes = FileBytes(kept);
        if (keptBytes.size() != size || std::memcmp(keptBytes.data(), data, size) != 0)
            std::abort();
    }
    if (read && std::filesystem::exists(kept))
        std::abort();
    SaveData again{};
    if (!again.Read("data.sav", g_szSaveIdentity) || std::memcmp(&record, &again, sizeof record) != 0)
        std::abort();
    return 0;
}
