#include "game/SaveData.h"

#include "framework/D3DApplication.h"
#include "game/GameFolders.h"
#include "platform/win32/path.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "data.sav is stored as it lies in memory");
static_assert(std::is_trivially_copyable_v<SaveData> && std::is_standard_layout_v<SaveData>);

const char g_szSaveIdentity[] = "torvik maze save record";
static_assert(sizeof(g_szSaveIdentity) <= kSaveIdentitySize);

namespace {

constexpr std::uint8_t kHighestLevelRead = 60; // a larger level read from a file becomes 0

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Our record from the file at `path`: a whole record with our identity.
bool ReadRecordFile(const std::string& path, const char* expectedIdentity, SaveData& out)
{
    std::FILE* file = OpenGameFile(path, "rb");
    if (!file)
        return false;
    unsigned char bytes[kSaveDataSize];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != sizeof bytes)
        return false;
    SaveData record;
    std::memcpy(&record, bytes, sizeof record);
    if (!SaveData::CheckIdentity(record.identity, expectedIdentity))
        return false;
    out = record;
    return true;
}

// Writes `bytes` to a fresh file beside `target`, then renames it over
// `target`. Any failure leaves `target` as it was.
bool ReplaceFile(const std::string& target, const unsigned char* bytes, std::size_t size)
{
    const std::string temporary = target + ".tmp";
    ::unlink(temporary.c_str()); // a stale one from an interrupted write
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool written = done == size && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

bool SaveData::Read(const char* fileName, const char* expectedIdentity)
{
    char path[MAX_PATH] = {};
    const bool inAppFolder = CD3DApplication::GetUserDataPath(fileName, kUserDataFolder, path);
    if (!(inAppFolder && ReadRecordFile(path, expectedIdentity, *this)) &&
        !ReadRecordFile(fileName, expectedIdentity, *this)) {
        musicVolume = 75;
        soundVolume = 75;
        tutorial = 1;
        return false;
    }
    highestLevel ^= kSaveLevelKey;
    if (highestLevel > kHighestLevelRead)
        highestLevel = 0;
    return true;
}

void SaveData::Write(const char* fileName)
{
    char path[MAX_PATH] = {};
    if (!CD3DApplication::GetUserDataPath(fileName, kUserDataFolder, path))
        return;
    std::memset(identity, 0, sizeof identity);
    std::memcpy(identity, g_szSaveIdentity, sizeof g_szSaveIdentity);
    ScrambleIdentity(identity);
    if (highestLevel >= kLevelCount)
        highestLevel = kLevelCount - 1;
    unsigned char bytes[kSaveDataSize];
    std::memcpy(bytes, this, sizeof bytes);
    bytes[offsetof(SaveData, highestLevel)] ^= kSaveLevelKey;
    ReplaceFile(ResolveGamePath(path), bytes, sizeof bytes);
}

int SaveData::GetHighScoreRank(int score)
{
    for (int rank = 0; rank < kHighScoreCount; ++rank) {
        if (scores[rank] <= score) {
            // The entries from this rank down move one rank lower; the last drops out.
            for (int lower = kHighScoreCount - 1; lower > rank; --lower) {
                scores[lower] = scores[lower - 1];
                std::memcpy(names[lower], names[lower - 1], kHighScoreNameSize);
            }
            scores[rank] = score;
            std::memset(names[rank], 0, kHighScoreNameSize);
            return rank;
        }
    }
    return -1;
}

void SaveData::SetHighScoreName(const char* name, int rank)
{
    if (rank < 0 || rank >= kHighScoreCount)
        return;
    std::memcpy(names[rank], name, kHighScoreNameSize);
}

void SaveData::GetHighScoreName(int rank, char (&out)[kHighScoreNameSize + 1]) const
{
    out[0] = '\0';
    if (rank < 0 || rank >= kHighScoreCount)
        return;
    const std::size_t length = strnlen(names[rank], kHighScoreNameSize);
    std::memcpy(out, names[rank], length);
    out[length] = '\0';
}

void SaveData::SetKeyBinding(std::uint8_t action, std::uint8_t dikCode)
{
    if (action < kKeyBindingCount)
        keyBindings[action] = dikCode;
}

bool SaveData::CheckIdentity(const char* stored, const char* expected)
{
    for (std::size_t i = 0; expected[i] != '\0'; ++i) {
        if (i >= static_cast<std::size_t>(kSaveIdentitySize))
            return false; // longer than any stored identity
        const char plain = static_cast<char>(static_cast<std::uint8_t>(stored[i]) ^ kSaveIdentityKey);
        if (AsciiLower(plain) != AsciiLower(expected[i]))
            return false;
    }
    return true;
}

void SaveData::ScrambleIdentity(char* field)
{
    for (int i = 0; i < kSaveIdentitySize; ++i)
        field[i] = static_cast<char>(static_cast<std::uint8_t>(AsciiLower(field[i])) ^ kSaveIdentityKey);
}
