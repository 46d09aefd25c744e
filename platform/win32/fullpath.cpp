/*
 * Builds an absolute host path by hand from the name, and checks that a game path opens for
 * reading. GetFullPathNameA puts the current folder before any name that does not start with a
 * separator. It then splits on both separators, drops empty names and ".", and lets ".." remove
 * the previous name. The names are joined again with '/'.
 */
#include "platform/win32/fullpath.h"

#include "platform/win32/path.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName || !*fileName)
        return 0;
    std::string joined;
    if (fileName[0] != '\\' && fileName[0] != '/') {
        std::error_code ec;
        joined = fs::current_path(ec).string();
        if (ec)
            return 0;
        joined += '/';
    }
    joined += fileName;

    std::vector<std::string> names;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string name = joined.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    // joined is never empty here, since fileName has at least one character. Example:
    // "/a/./b/../c/" gives names a and c, so the result is "/a/c/". "/.." gives "/".
    const char last = joined.back();
    const bool endsWithSeparator = last == '\\' || last == '/';
    std::string full;
    for (const std::string& name : names)
        full += "/" + name;
    if (full.empty() || endsWithSeparator)
        full += '/';

    // A failed copy answers the size including the terminator; a successful one answers the length
    // without it.
    const size_t needed = full.size() + 1;
    if (needed > bufferLength || !buffer)
        return static_cast<DWORD>(needed);
    std::memcpy(buffer, full.c_str(), needed);
    if (filePart)
        *filePart = full.back() == '/' ? nullptr : buffer + full.rfind('/') + 1;
    return static_cast<DWORD>(full.size());
}

bool GameFileOpensForReading(std::string_view gamePath)
{
    std::error_code ec;
    if (!fs::is_regular_file(ResolveGamePath(gamePath), ec))
        return false;
    std::FILE* f = OpenGameFile(gamePath, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}
