// Files for tests: Debian's assimp test models, scratch folders under
// TORVIK_TEST_TMP (set by ctest; else the system's temporary folder), one
// fixture folder per test program, and whole-file reads and writes.
#pragma once

#include "platform/win32/base.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_files {

namespace fs = std::filesystem;

// The .x files of the assimp-testmodels package.
inline const std::string kXModels = "/usr/share/assimp/models/X/";

inline fs::path TempRoot()
{
    const char* base = std::getenv("TORVIK_TEST_TMP");
    return base && *base ? fs::path(base) : fs::temp_directory_path();
}

// A fresh, empty folder `name`_<process id> under TempRoot().
inline fs::path ScratchDir(const std::string& name)
{
    const fs::path dir = TempRoot() / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// This test program's folder for the fixtures it writes, made at first use.
inline fs::path TempDir()
{
    static const fs::path dir = ScratchDir("fixtures");
    return dir;
}

// Writes `text` to a file in TempDir() and answers its path.
inline std::string WriteFixture(const std::string& name, const std::string& text)
{
    const fs::path path = TempDir() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A real file copied into TempDir() under another name; answers the copy's path.
inline std::string CopyFixture(const std::string& from, const std::string& name)
{
    const fs::path path = TempDir() / name;
    fs::copy_file(from, path, fs::copy_options::overwrite_existing);
    return path.string();
}

// The whole file (empty when it cannot be read).
inline std::vector<BYTE> ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with `bytes`, making its folder first.
inline void WriteFileBytes(const fs::path& path, const std::vector<BYTE>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace test_files
