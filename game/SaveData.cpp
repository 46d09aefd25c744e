#include "game/SaveData.h"

#include "framework/D3DApplication.h"
#include "game/GameFolders.h"
#include "game/Menu.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "data.sav is stored as it lies in memory");
static_assert(std::is_trivially_copyable_v<SaveData> && std::is_standard_layout_v<SaveData>);

const char g_szSaveIdentity[] = "torvik maze save record";
static_assert(sizeof(g_szSaveIdentity) <= kSaveIdentitySize);

namespace {

constexpr std::uint8_t kHighestLevelRead = 60; // a larger level read from a file becomes 0
constexpr std::int32_t kMaxVolume = 100;
constexpr int kMaxKeptCopies = 1000;          // data.sav.unreadable.999 at most

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Our record from the file at `path`: a whole record with our identity.
// Only a plain file is opened (a pipe there would never end).
bool ReadRecordFile(const std::string& path, const char* expectedIdentity, SaveData& out)
{
    const std::string host = ResolveGamePath(path);
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::FILE* file = std::fopen(host.c_str(), "rb");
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

bool BindingsUsable(const std::uint8_t (&keys)[kKeyBindingCount])
{
    for (int i = 0; i < kKeyBindingCount; ++i) {
        if (!KeyCanBeBound(keys[i]) || std::find(keys, keys + i, keys[i]) != keys + i)
            return false;
    }
    return true;
}

// Writes `bytes` to a fresh file beside `target`, then renames it over
// `target`. Any failure leaves `target` as it was. Answers 0 or the errno.
int ReplaceFile(const std::string& target, const unsigned char* bytes, std::size_t size)
{
    const std::string temporary = target + ".tmp";
    ::unlink(temporary.c_str()); // a stale one from an interrupted write
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

// A new file `copy` with the bytes of `from`; false when `copy` exists (errno
// EEXIST) or anything fails (nothing of `copy` stays).
bool CopyToNewFile(const std::string& from, const std::string& copy)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t n = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
        if (!ok)
            break;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(copy.c_str());
        errno = EIO;
    }
    return ok;
}

// When a file lies at `target` that does not read as our record, keeps it
// under the first free name `target`.unreadable[.N] and says so. False when
// such a file could not be kept (it must not be written over).
bool KeepUnreadableFile(const std::string& target)
{
    // Only a plain file with bytes in it holds anything to keep; the rename
    // that saves never replaces a folder.
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return true;
    SaveData scratch{};
    if (ReadRecordFile(target, g_szSaveIdentity, scratch))
        return true;
    for (int n = 0; n < kMaxKeptCopies; ++n) {
        const std::string kept = target + ".unreadable" + (n == 0 ? std::string() : "." + std::to_string(n));
        // A second name for the same file, else a copy; neither replaces one kept earlier.
        if (::link(target.c_str(), kept.c_str()) == 0 || (errno != EEXIST && CopyToNewFile(target, kept))) {
            std::fprintf(stderr, "data.sav: %s is not a save record of this game; kept as %s\n", target.c_str(),
                         kept.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Says once per run and file that the record is not being saved.
void ReportUnsaved(const std::string& target, const char* reason)
{
    static std::set<std::string> reported;
    if (!reported.insert(target).second)
        return;
    std::fprintf(stderr, "data.sav: cannot save the scores and progress to %s (%s)\n", target.c_str(), reason);
}

} // namespace

void SaveData::MakeSound()
{
    musicVolume = std::clamp(musicVolume, 0, kMaxVolume);
    soundVolume = std::clamp(soundVolume, 0, kMaxVolume);
    tutorial = tutorial != 0 ? 1 : 0;
    if (!BindingsUsable(keyBindings))
        std::memcpy(keyBindings, g_DefaultKeys, sizeof keyBindings);
}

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
    MakeSound();
    return true;
}

bool SaveData::Write(const char* fileName)
{
    char path[MAX_PATH] = {};
    if (!CD3DApplication::GetUserDataPath(fileName, kUserDataFolder, path)) {
        ReportUnsaved(fileName, "the path of the application folder is too long");
        return false;
    }
    std::memset(identity, 0, sizeof identity);
    std::memcpy(identity, g_szSaveIdentity, sizeof g_szSaveIdentity);
    ScrambleIdentity(identity);
    if (highestLevel >= kLevelCount)
        highestLevel = kLevelCount - 1;
    unsigned char bytes[kSaveDataSize];
    std::memcpy(bytes, this, sizeof bytes);
    bytes[offsetof(SaveData, highestLevel)] ^= kSaveLevelKey;
    const std::string target = ResolveGamePath(path);
    if (!KeepUnreadableFile(target)) {
        const std::string reason = std::string("the file there is not a record of this game and cannot be kept: ") +
                                   std::strerror(errno);
        ReportUnsaved(target, reason.c_str());
        return false;
    }
    if (const int error = ReplaceFile(target, bytes, sizeof bytes); error != 0) {
        ReportUnsaved(target, std::strerror(error));
        return false;
    }
    return true;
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
