// "data.sav" from the application folder. A record that reads back must
// write and read again unchanged (apart from the level cap).
#include "game/SaveData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ScratchAppFolder() + "/data.sav";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    SaveData record{};
    if (!record.Read("data.sav", g_szSaveIdentity))
        return 0;
    char name[kHighScoreNameSize + 1];
    for (int rank = 0; rank < kHighScoreCount; ++rank) {
        record.GetHighScoreName(rank, name);
        if (std::strlen(name) > kHighScoreNameSize)
            std::abort();
    }
    record.Write("data.sav");
    SaveData again{};
    if (!again.Read("data.sav", g_szSaveIdentity) || std::memcmp(&record, &again, sizeof record) != 0)
        std::abort();
    return 0;
}
