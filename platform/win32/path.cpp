/*
 * Maps the game's backslash, case-insensitive paths onto the host file system and opens or reads
 * files through the result. ResolveGamePath first tries the path as spelled. Only when that path
 * is missing does it walk it component by component, replacing each missing component with a
 * case-insensitive match from its parent folder. OpenGameFile, the two OpenGameStream overloads
 * and ReadGameFile each resolve once and then call fopen, fstream or POSIX functions on the host
 * path. ReadGameFile adds a size limit and refuses anything that is not a regular file.
 */
#include "platform/win32/path.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    // Any stat failure, not only a missing entry, counts as absent; symbolic links are followed.
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring ASCII case, or "".
std::string FindCaseInsensitive(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(d)) {
        // When several entries differ only in case, the first one readdir returns wins.
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// "4 MB", "64 KB", "1000 bytes": exact.
std::string SizeText(std::size_t bytes)
{
    // Examples: 4194304 gives "4 MB", 3072 gives "3 KB", 1536 gives "1536 bytes"; 0 is excluded
    // from the first two tests and gives "0 bytes".
    if (bytes != 0 && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes != 0 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace

std::string ResolveGamePath(std::string_view gamePath)
{
    std::string path(gamePath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // A path that exists as spelled, or an empty one, is returned with only its separators
    // changed.
    if (path.empty() || Exists(path))
        return path;

    // Walk the components, repairing the case of each one that is missing.
    std::string resolved;
    size_t pos = 0;
    // An absolute path keeps its leading '/', and the walk starts after it.
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    // The <= lets the last component, which has no '/' after it, be handled too.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string component = path.substr(pos, next - pos);
        if (!component.empty()) {
            const std::string dir = resolved.empty() ? std::string() : resolved;
            std::string candidate = dir + component;
            // "." and ".." are never replaced, since they always exist when their folder does.
            if (!Exists(candidate) && component != "." && component != "..") {
                // The search runs in the folder already repaired. Example: "Data\Maps\a.map" with
                // data/maps/A.MAP on disk gives "data/", then "data/maps/", then
                // "data/maps/A.MAP".
                const std::string match = FindCaseInsensitive(dir.empty() ? "." : dir, component);
                if (!match.empty())
                    candidate = dir + match;
            }
            resolved = candidate;
            if (next < path.size())
                resolved += '/';
        } else if (next < path.size() && !resolved.empty() && resolved.back() != '/') {
            resolved += '/';
        }
        pos = next + 1;
    }
    return resolved;
}

std::FILE* OpenGameFile(std::string_view gamePath, const char* mode)
{
    return std::fopen(ResolveGamePath(gamePath).c_str(), mode);
}

bool OpenGameStream(std::ifstream& stream, std::string_view gamePath, std::ios::openmode mode)
{
    stream.open(ResolveGamePath(gamePath), mode);
    return stream.is_open();
}

bool OpenGameStream(std::ofstream& stream, std::string_view gamePath, std::ios::openmode mode)
{
    stream.open(ResolveGamePath(gamePath), mode);
    return stream.is_open();
}

bool ReadGameFile(std::string_view gamePath, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                  std::string* reason)
{
    bytes.clear();
    std::string why;
    // Never blocks: a pipe or a device is refused before it is read.
    const int fd = ::open(ResolveGamePath(gamePath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        why = "file over " + SizeText(maxBytes);
    } else {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        unsigned char chunk[65536];
        ssize_t got = 0;
        // A file that grows meanwhile is still held to the limit.
        while (bytes.size() <= maxBytes && (got = ::read(fd, chunk, sizeof chunk)) != 0) {
            if (got < 0) {
                // A read interrupted by a signal is retried rather than failing.
                if (errno == EINTR)
                    continue;
                why = std::strerror(errno);
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (why.empty() && bytes.size() > maxBytes)
            why = "file over " + SizeText(maxBytes);
    }
    if (fd >= 0)
        ::close(fd);
    if (why.empty())
        return true;
    // On any failure the caller gets an empty vector, never part of the file.
    bytes.clear();
    if (reason)
        *reason = why;
    return false;
}
