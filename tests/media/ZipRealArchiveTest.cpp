// A real archive made by others: a .pk3 (a plain zip) of Debian's openarena-data.
#include "core/Settings.h"

#include "ZipTestSupport.h"

#include <cstdio>

namespace zip_real_archive_test {

using namespace ziptest;

namespace {

const char* const PK3 = "/usr/share/games/openarena/baseoa/pak0.pk3";

// Runs unzip -p on the item and gathers its standard output; if the pipe cannot be opened the
// result is empty, so the size check that uses it fails.
std::string InfoZipUnpack(const std::string& archive, const std::string& item)
{
    std::string out;
    std::FILE* pipe = ::popen(("unzip -p " + Quote(archive) + " " + Quote(item)).c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

} // namespace

TEST(ZipRealArchive, OpenArenaPk3ReadsLikeInfoZip)
{
    ASSERT_TRUE(fs::exists(PK3)) << PK3 << " is missing (package openarena-data)";
    // The game opens every archive with its password; plain items ignore it.
    ZipHandle* zip = OpenZipFile(PK3, ArchivePassword());
    ASSERT_NE(zip, nullptr);
    ZipItemInfo all{};
    // Index -1 describes the whole archive; its index field holds the item count, 1042 for this
    // pk3, which bounds the loop below.
    ASSERT_EQ(GetZipItem(zip, -1, &all), ZR_OK);
    EXPECT_EQ(all.index, 1042);

    // Every item can be described, walking forwards.
    int folders = 0;
    for (int i = 0; i < all.index; ++i) {
        ZipItemInfo info{};
        ASSERT_EQ(GetZipItem(zip, i, &info), ZR_OK) << i;
        ASSERT_EQ(info.index, i);
        if (info.attributes & ZIP_ATTR_DIRECTORY)
            ++folders;
    }
    // Directory entries are recognised by ZIP_ATTR_DIRECTORY in the attributes; this pk3 holds
    // more than ten.
    EXPECT_GT(folders, 10);

    ScratchDir out("real-pk3");
    ASSERT_EQ(SetZipBaseDir(zip, out.str().c_str()), ZR_OK);
    const char* names[] = {"gfx/2d/bigchars.tga", "gfx/2d/backtile.jpg", "default.cfg", "gfx/2d/crosshaira.tga"};
    std::vector<char> buffer(0x100000);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int index = -1;
        ZipItemInfo info{};
        // The name is looked up upper-cased with the true flag, and the stored name must come back
        // in its own case.
        ASSERT_EQ(FindZipItem(zip, upper.c_str(), true, &index, &info), ZR_OK);
        EXPECT_STREQ(info.name, name);
        EXPECT_EQ(info.attributes & ZIP_ATTR_DIRECTORY, 0u);

        const std::string expected = InfoZipUnpack(PK3, name);
        ASSERT_EQ(info.uncompressedSize, expected.size());
        // Into the texture manager's 1 MiB buffer: all of it at once, then the end.
        ASSERT_EQ(UnzipItemToMemory(zip, index, buffer.data(), 0x100000), ZR_MORE);
        EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), expected.size()), 0);
        if (std::strstr(name, ".jpg")) {
            EXPECT_EQ(std::memcmp(buffer.data(), "\xFF\xD8\xFF", 3), 0);
        }
        EXPECT_EQ(UnzipItemToMemory(zip, index, buffer.data(), 0x100000), ZR_OK);

        // The name is relative to the base folder set above, so the file lands in the scratch
        // folder where ReadBytes looks.
        ASSERT_EQ(UnzipItemToFile(zip, index, name), ZR_OK);
        EXPECT_TRUE(ReadBytes(out.path() / name) == expected);
    }
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

}  // namespace zip_real_archive_test
