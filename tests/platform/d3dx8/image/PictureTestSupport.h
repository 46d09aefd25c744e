// Shared helpers of the picture tests: real files from Debian packages,
// textures extracted from openarena-data's archives, and reference decodes
// made directly with libpng / libjpeg.
#pragma once

#include "platform/d3dx8/image/DecodedPicture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace picture_test {

using test_files::ReadFileBytes;
using test_files::TempDir;

// Real pictures from the Debian packages the project installs.
struct RealFile {
    std::string path;
    const char* what;
};
std::vector<RealFile> RealPngFiles();
std::vector<RealFile> RealJpegFiles();
std::vector<RealFile> RealBmpFiles();
std::vector<RealFile> RealTgaFiles();       // assimp-testmodels
// Textures unpacked from openarena-data's .pk3 archives (once per run).
std::vector<RealFile> OpenArenaFiles();

// Reference decodes into 0xAARRGGBB texels; false when the library refuses.
bool ReferencePng(const std::vector<BYTE>& file, UINT& width, UINT& height, std::vector<DWORD>& argb);
bool ReferenceJpeg(const std::vector<BYTE>& file, UINT& width, UINT& height, std::vector<DWORD>& argb);

DWORD TexelAt(const DecodedPicture& picture, UINT x, UINT y, UINT level = 0);
// Level 0 as texels (32-bit formats only).
std::vector<DWORD> Texels(const DecodedPicture& picture);

} // namespace picture_test
