// What the conversion writes: the level file, its texture list and the
// lightmap images, all or nothing; and the import hook of the game world.
#include "tools/bspconv/BspConverter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "media/TextureManager.h"
#include "platform/win32/path.h"
#include "world/BrushEntity.h"

namespace {

// Byte size of the TGA header that LightmapTga writes; pixel data starts right after it.
constexpr int kTgaHeaderSize = 18;
// Whole image size: the header plus three bytes per texel, so a 128 x 128 lightmap gives 18 + 128
// x 128 x 3 = 49170 bytes.
constexpr int kTgaSize = kTgaHeaderSize + kBspLightmapSize * kBspLightmapSize * 3;

// A file written in full under a temporary name, renamed at the end.
struct PendingFile {
    // The name the file must finally have; temporary is this path plus ".converting", and nothing
    // lands here until the rename in WriteFiles.
    std::filesystem::path final;
    std::filesystem::path temporary;
};

// Writes the buffer into a truncated binary file and reports the stream state after close, so a
// failed open, write or final flush all return false.
bool WriteWhole(const std::filesystem::path& path, const char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// Deletes the temporary of every pending file; the error_code overload keeps a missing temporary
// from throwing, and such errors are ignored.
void RemoveAll(const std::vector<PendingFile>& files)
{
    std::error_code ec;
    for (const PendingFile& f : files)
        std::filesystem::remove(f.temporary, ec);
}

// An entry of the texture list: one word the game's list reader takes whole.
bool ListWord(const std::string& name)
{
    // Rejects empty names, names longer than kMaxTextureName, and any byte at or below space
    // (control characters and space itself) or DEL; bytes 0x80 and above pass.
    if (name.empty() || name.size() > kMaxTextureName)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    return true;
}

bool PlainName(const std::string& name)
{
    // Refuses empty, ".", ".." and anything holding a slash or backslash, so m_mapName joined into
    // a path names exactly one entry inside the levels folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

} // namespace

// Collects non-fatal messages; unlike Fail it leaves m_error and the caller's result alone.
void CBspConverter::Warn(const std::string& message) { m_warnings.push_back(message); }

void CBspConverter::BrightenTexel(std::uint8_t texel[3])
{
    // Every step is rounded to a float, as the images were always made: the
    // scaled byte c x 2.5 / 255 and its inverse come from tables.
    static const auto tables = [] {
        struct {
            float f[256];
            float inverse[256];
        } t{};
        // Built once, on the first call. For c = 0 the inverse is infinite, but it is only read
        // when f[c] exceeds 1.
        for (int c = 0; c < 256; ++c) {
            const float scaled = static_cast<float>(c) * 2.5f;
            t.f[c] = scaled / 255.0f;
            t.inverse[c] = 1.0f / t.f[c];
        }
        return t;
    }();
    // s becomes the scale that brings the brightest channel with f above 1 back to exactly 1; a
    // channel of 102 or less gives f <= 1 (102 x 2.5 = 255) and leaves s at 1.
    float s = 1.0f;
    for (int i = 0; i < 3; ++i)
        if (tables.f[texel[i]] > 1.0f && tables.inverse[texel[i]] < s)
            s = tables.inverse[texel[i]];
    // Example: texel (200, 100, 50) gives f about 1.961, 0.980 and 0.490, s about 0.51 and k about
    // 130.05, so the result is about (255, 127, 63); texel (40, 80, 20) keeps s = 1 and becomes
    // (100, 200, 50).
    const float k = s * 255.0f;
    for (int i = 0; i < 3; ++i) {
        const float product = tables.f[texel[i]] * k;
        // The cast to int truncates toward zero, so 127.5 becomes 127.
        texel[i] = static_cast<std::uint8_t>(static_cast<int>(product));
    }
}

void CBspConverter::LightmapTga(const BspLightmap& lightmap, std::vector<std::uint8_t>& bytes)
{
    // Zero-filling leaves the ID length, colour-map and origin fields of the header at 0.
    bytes.assign(kTgaSize, 0);
    bytes[2] = 2;  // uncompressed true colour
    // Width and height are 16-bit little-endian values in bytes 12-13 and 14-15.
    bytes[12] = kBspLightmapSize & 0xFF;
    bytes[13] = kBspLightmapSize >> 8;
    bytes[14] = kBspLightmapSize & 0xFF;
    bytes[15] = kBspLightmapSize >> 8;
    // 24 bits per pixel with no alpha; a descriptor byte of 0 puts the image origin at the bottom
    // left.
    bytes[16] = 24;
    bytes[17] = 0;  // rows bottom-up: the lightmap's row 127 comes first
    std::size_t at = kTgaHeaderSize;
    // Rows go out from last to first, so the bottom-up image shows lightmap row 0 at the top.
    for (int row = kBspLightmapSize - 1; row >= 0; --row) {
        for (int column = 0; column < kBspLightmapSize; ++column) {
            std::uint8_t texel[3] = {lightmap.texels[row][column][0], lightmap.texels[row][column][1],
                                     lightmap.texels[row][column][2]};
            BrightenTexel(texel);
            // TGA stores each pixel as blue, green, red, so the channels are written in reverse.
            bytes[at++] = texel[2];
            bytes[at++] = texel[1];
            bytes[at++] = texel[0];
        }
    }
}

// Example: folder "levels\\", map "q1" and index 3 give "levels\\q1\\lightmap3.tga"; the folder
// must already end in a separator, as Convert ensures.
std::string CBspConverter::LightmapPath(const std::string& levelsFolder, int index) const
{
    return levelsFolder + m_mapName + "\\lightmap" + std::to_string(index) + ".tga";
}

std::string CBspConverter::TextureListText(const std::string& levelsFolder) const
{
    // The first line is the entry count: with 3 texture names and 2 lightmaps it reads "5",
    // followed by the names and then the lightmap paths in index order.
    std::string text = std::to_string(m_textureNames.size() + m_lightmaps.size()) + "\n";
    for (const std::string& name : m_textureNames)
        text += name + "\n";
    for (std::size_t i = 0; i < m_lightmaps.size(); ++i)
        text += LightmapPath(levelsFolder, static_cast<int>(i)) + "\n";
    return text;
}

bool CBspConverter::WriteLightmapTga(int index, const char* path) const
{
    // An out-of-range index or a null path returns false before anything is built; the file is
    // written straight to path, not through a temporary.
    if (index < 0 || static_cast<std::size_t>(index) >= m_lightmaps.size() || !path)
        return false;
    std::vector<std::uint8_t> bytes;
    LightmapTga(m_lightmaps[static_cast<std::size_t>(index)], bytes);
    std::ofstream out;
    if (!OpenGameStream(out, path, std::ios::out | std::ios::binary | std::ios::trunc))
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

bool CBspConverter::WriteFiles(const std::string& levelsFolder, const std::string& levelPath,
                               const std::string& levelText)
{
    std::vector<PendingFile> files;
    // Resolves a game path, creates its parent folders and records a pending entry; the returned
    // pointer is used only before the next push_back could move the vector.
    const auto pending = [&](const std::string& gamePath) -> const PendingFile* {
        const std::filesystem::path final = ResolveGamePath(gamePath);
        std::error_code ec;
        if (final.has_parent_path())
            std::filesystem::create_directories(final.parent_path(), ec);
        if (ec) {
            Fail("cannot create the folder " + final.parent_path().string() + ": " + ec.message());
            return nullptr;
        }
        files.push_back({final, final.string() + ".converting"});
        return &files.back();
    };
    const auto write = [&](const std::string& gamePath, const char* data, std::size_t size) {
        const PendingFile* file = pending(gamePath);
        if (!file)
            return false;
        if (!WriteWhole(file->temporary, data, size))
            return Fail("cannot write " + file->final.string());
        return true;
    };

    // Each write runs only if the one before succeeded: the level text, then "<levelPath>.tex",
    // then each lightmap TGA in index order.
    bool ok = write(levelPath, levelText.data(), levelText.size());
    if (ok) {
        const std::string list = TextureListText(levelsFolder);
        ok = write(levelPath + ".tex", list.data(), list.size());
    }
    std::vector<std::uint8_t> image;
    for (std::size_t i = 0; ok && i < m_lightmaps.size(); ++i) {
        LightmapTga(m_lightmaps[i], image);
        ok = write(LightmapPath(levelsFolder, static_cast<int>(i)), reinterpret_cast<const char*>(image.data()),
                   image.size());
    }
    // Renames start only after every temporary was written; Fail returns false, so the first
    // failed rename ends the loop.
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
        std::error_code ec;
        std::filesystem::rename(files[i].temporary, files[i].final, ec);
        if (ec)
            ok = Fail("cannot write " + files[i].final.string() + ": " + ec.message());
    }
    // On failure the temporaries still present are deleted, and the reason stays in m_error.
    if (!ok)
        RemoveAll(files);
    return ok;
}

bool CBspConverter::Convert(const char* levelsFolder, const char* levelPath)
{
    if (!levelsFolder || !levelPath || !*levelPath)
        return Fail("no levels folder or level path");
    if (!PlainName(m_mapName))
        return Fail("map name \"" + m_mapName + "\" is not a plain file name");
    std::string folder = levelsFolder;
    // Appends a backslash unless the folder is empty or already ends in a separator, so
    // LightmapPath can join directly.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    std::string text;
    if (!BuildLevelText(text))
        return false;
    for (const std::string& name : m_textureNames)
        if (!ListWord(name))
            return Fail("texture name \"" + name + "\" cannot stand in the texture list");
    // Only the last lightmap path needs checking: all paths share the folder and map name, and the
    // highest index has the most digits, so its path is the longest.
    if (!m_lightmaps.empty() && !ListWord(LightmapPath(folder, static_cast<int>(m_lightmaps.size()) - 1)))
        return Fail("lightmap path " + LightmapPath(folder, 0) +
                    " cannot stand in the texture list (white space, or longer than " +
                    std::to_string(kMaxTextureName) + " characters)");
    return WriteFiles(folder, levelPath, text);
}

bool ImportLevel(const char* dir, const char* name, const char* levelPath)
{
    CBspConverter converter(nullptr);
    bool ok = converter.OpenBsp(name) && converter.Convert(dir, levelPath);
    // A null name makes OpenBsp return false without setting an error, so nothing is printed in
    // that case.
    if (!ok && name)
        std::cerr << "level converter: " << converter.LastError() << "\n";
    // Close runs whether the import succeeded or not.
    converter.Close();
    return ok;
}
