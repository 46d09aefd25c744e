/*
 * Provides the shell's folder lookup, path appending and directory creation on top of POSIX calls.
 * SHGetFolderPathA knows only the common documents folder, which it takes from
 * CommonDocumentsFolder. It trims that folder's trailing slashes, then checks the folder or
 * creates it with MakeDirectories, leaving errno set on each failure. PathAppendA joins with '\'
 * as game paths do, while CreateDirectoryA resolves its game path before calling mkdir.
 */
#include "platform/win32/shell.h"

#include "platform/win32/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// errno says why not.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return true;
    // Something that exists but is not a folder fails with ENOTDIR instead of stat's errno.
    errno = ENOTDIR;
    return false;
}

// mkdir -p; errno says why it failed.
bool MakeDirectories(const std::string& path)
{
    if (IsDirectory(path))
        return true;
    // Starting at 1 skips an empty prefix for a leading '/'. Each prefix, "/a" and then "/a/b", is
    // made in turn; EEXIST is tolerated, so a prefix that is a file is caught only by the final
    // IsDirectory.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string prefix = path.substr(0, pos);
            if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    return IsDirectory(path);
}

} // namespace

std::string CommonDocumentsFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as is a relative HOME below.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + "/.local/share";
}

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path)
{
    // The low byte selects the folder; flags such as CSIDL_FLAG_CREATE sit above it.
    if (!path || (csidl & CSIDL_FOLDER_MASK) != CSIDL_COMMON_DOCUMENTS)
        return E_FAIL;
    std::string folder = CommonDocumentsFolder();
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The name plus its terminator must fit in MAX_PATH characters.
    if (folder.empty() || folder.size() >= MAX_PATH) {
        errno = folder.empty() ? ENOENT : ENAMETOOLONG;
        return E_FAIL;
    }
    const bool exists = (csidl & CSIDL_FLAG_CREATE) ? MakeDirectories(folder) : IsDirectory(folder);
    if (!exists)
        return E_FAIL;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

BOOL PathAppendA(LPSTR path, LPCSTR more)
{
    if (!path || !more)
        return FALSE;
    // Leading separators of `more` are skipped, so "\save" appends as "save".
    while (*more == '\\' || *more == '/')
        ++more;
    std::string result = path;
    // Example: "C:\Games" and "\save" give "C:\Games\save"; no '\' is added to an empty path or
    // for an empty `more`.
    if (!result.empty() && *more && result.back() != '\\' && result.back() != '/')
        result += '\\';
    result += more;
    if (result.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    if (!path || !*path)
        return FALSE;
    // mkdir fails when the directory already exists, so an existing folder gives FALSE.
    return ::mkdir(ResolveGamePath(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}
