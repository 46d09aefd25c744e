#include "platform/win32/path.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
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
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

std::string ResolveGamePath(std::string_view gamePath)
{
    std::string path(gamePath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || Exists(path))
        return path;

    // Walk the components, repairing the case of each one that is missing.
    std::string resolved;
    size_t pos = 0;
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string component = path.substr(pos, next - pos);
        if (!component.empty()) {
            const std::string dir = resolved.empty() ? std::string() : resolved;
            std::string candidate = dir + component;
            if (!Exists(candidate) && component != "." && component != "..") {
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
    if (std::FILE* file = OpenGameFile(gamePath, "rb")) {
        // A regular file over the limit is refused unread; the rest is read
        // to its end, so that folders and pipes fail as reads do.
        struct stat st {};
        const bool regular = ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
        const bool tooLarge = regular && static_cast<std::size_t>(st.st_size) > maxBytes;
        if (!tooLarge) {
            if (regular)
                bytes.reserve(static_cast<std::size_t>(st.st_size));
            unsigned char chunk[65536];
            std::size_t got = 0;
            while (bytes.size() <= maxBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (tooLarge || bytes.size() > maxBytes)
            why = "file over " + std::to_string(maxBytes >> 20) + " MB";
        else if (std::ferror(file))
            why = std::strerror(errno);
        std::fclose(file);
    } else {
        why = std::strerror(errno);
    }
    if (why.empty())
        return true;
    bytes.clear();
    if (reason)
        *reason = why;
    return false;
}
