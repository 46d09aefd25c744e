#include "platform/win32/path.h"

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
