// Helpers of the texture tests (which draw on RecordingTestDevice): small
// picture files written by the test (TGA, DDS), real textures unpacked from
// Debian's openarena-data archives, and reading texture levels back.
#pragma once

#include "support/RecordingTestDevice.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace texture_test {

namespace fs = std::filesystem;

using test_files::ReadFileBytes;
using test_files::ScratchDir;
using test_files::WriteFileBytes;

inline void Put16(std::vector<BYTE>& v, std::size_t at, DWORD x)
{
    v[at] = static_cast<BYTE>(x);
    v[at + 1] = static_cast<BYTE>(x >> 8);
}
inline void Put32(std::vector<BYTE>& v, std::size_t at, DWORD x)
{
    Put16(v, at, x & 0xFFFF);
    Put16(v, at + 2, x >> 16);
}

// An uncompressed true-colour TGA, top row first; texels are 0xAARRGGBB
// (alpha written only with 32 bits).
inline std::vector<BYTE> MakeTga(UINT width, UINT height, const std::vector<DWORD>& argb, bool alpha)
{
    std::vector<BYTE> file(18, 0);
    file[2] = 2;
    Put16(file, 12, width);
    Put16(file, 14, height);
    file[16] = alpha ? 32 : 24;
    file[17] = static_cast<BYTE>(0x20 | (alpha ? 8 : 0));
    for (DWORD c : argb) {
        file.push_back(static_cast<BYTE>(c));
        file.push_back(static_cast<BYTE>(c >> 8));
        file.push_back(static_cast<BYTE>(c >> 16));
        if (alpha)
            file.push_back(static_cast<BYTE>(c >> 24));
    }
    return file;
}

inline WORD To565(DWORD c)
{
    return static_cast<WORD>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// A DXT1 or DXT5 DDS of the given levels, every block one solid colour per level.
inline std::vector<BYTE> MakeDxtDds(bool dxt5, UINT width, UINT height, const std::vector<DWORD>& levelColours)
{
    const auto levels = static_cast<DWORD>(levelColours.size());
    std::vector<BYTE> file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put32(file, 4, 124);
    Put32(file, 8, 0x1007 | 0x20000 | 0x80000);
    Put32(file, 12, height);
    Put32(file, 16, width);
    Put32(file, 28, levels);
    Put32(file, 76, 32);
    Put32(file, 80, 0x4);
    std::memcpy(file.data() + 84, dxt5 ? "DXT5" : "DXT1", 4);
    Put32(file, 108, 0x1000 | 0x400008);
    UINT w = width, h = height;
    for (DWORD colour : levelColours) {
        const UINT blocks = ((w + 3) / 4) * ((h + 3) / 4);
        for (UINT b = 0; b < blocks; ++b) {
            if (dxt5) {
                const BYTE a = static_cast<BYTE>(colour >> 24);
                const BYTE alphaBlock[8] = {a, a, 0, 0, 0, 0, 0, 0};
                file.insert(file.end(), alphaBlock, alphaBlock + 8);
            }
            const WORD c = To565(colour);
            const BYTE colourBlock[8] = {BYTE(c), BYTE(c >> 8), BYTE(c), BYTE(c >> 8), 0, 0, 0, 0};
            file.insert(file.end(), colourBlock, colourBlock + 8);
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return file;
}

// Unpacks items of an openarena-data archive into dir (fails the test when
// the package or an item is missing).
inline void ExtractOpenArena(const char* archive, const std::vector<std::string>& items, const fs::path& dir)
{
    const std::string path = std::string("/usr/share/games/openarena/baseoa/") + archive;
    ASSERT_TRUE(fs::exists(path)) << path << " is missing (package openarena-data)";
    std::string command = "unzip -o -qq '" + path + "'";
    for (const std::string& item : items)
        command += " '" + item + "'";
    command += " -d '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::string& item : items)
        ASSERT_TRUE(fs::exists(dir / item)) << item;
}

// Level `level` of a texture as bytes, rows packed (blocks rows for DXT).
inline std::vector<BYTE> LevelBytes(IDirect3DTexture8* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "level " << level << " cannot be locked";
        return {};
    }
    const bool dxt = D3DFormatIsDxt(desc.Format);
    const UINT rows = dxt ? (desc.Height + 3) / 4 : desc.Height;
    const UINT rowBytes = dxt ? ((desc.Width + 3) / 4) * (desc.Format == D3DFMT_DXT1 ? 8 : 16)
                              : desc.Width * D3DFormatBytesPerPixel(desc.Format);
    std::vector<BYTE> bytes;
    for (UINT y = 0; y < rows; ++y) {
        const auto* row = static_cast<const BYTE*>(locked.pBits) + std::size_t{y} * static_cast<UINT>(locked.Pitch);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    texture->UnlockRect(level);
    return bytes;
}

// One texel of a 32-bit level.
inline DWORD Texel32(IDirect3DTexture8* texture, UINT level, UINT x, UINT y)
{
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return 0xDEADBEEF;
    DWORD texel = 0;
    std::memcpy(&texel,
                static_cast<const BYTE*>(locked.pBits) + std::size_t{y} * static_cast<UINT>(locked.Pitch) + 4 * x,
                4);
    texture->UnlockRect(level);
    return texel;
}

inline D3DSURFACE_DESC LevelDesc(IDirect3DTexture8* texture, UINT level = 0)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    return desc;
}

} // namespace texture_test
