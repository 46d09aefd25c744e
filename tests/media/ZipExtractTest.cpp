// Unpacking into files under the base directory and into descriptors.
#include "core/Settings.h"
#include "media/ZipReader.h"

#include "ZipTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip_extract_test {

using namespace ziptest;

namespace {

// Reads the base directory from the handle's reader object, which no public call returns.
std::string BaseDirOf(ZipHandle* zip)
{
    return zip->reader->BaseDir();
}

// Runs `body` with the working directory set to `dir`.
template <class Body>
void InDirectory(const fs::path& dir, Body body)
{
    // Restores the previous working directory after body, so later code sees the directory it
    // started in.
    const fs::path saved = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(saved);
}

} // namespace

TEST(ZipExtract, TheGameUnpacksItsTextFileIntoTheApplicationFolder)
{
    UseTimeZone("UTC");
    ScratchDir dir("extract-game");
    const fs::path src = dir.path() / "src";
    const std::string text = "Jouer\nOptions\nQuitter\n";
    WriteBytes(src / "E.TXT", text);
    WriteBytes(src / "font.s3d", MakeData(20000, 5));
    // Builds the archive with the external zip tool, password-protected. Before that, touch gives
    // E.TXT the modification time MTIME and access time ATIME that the unpacked file must carry.
    ASSERT_EQ(RunCommand("cd " + Quote(src.string()) + " && touch -m -d @" + std::to_string(MTIME) +
                         " E.TXT && touch -a -d @" + std::to_string(ATIME) + " E.TXT && zip -q -P " +
                         Quote(ArchivePassword()) + " ../version.tex font.s3d E.TXT"),
              0);
    const fs::path appFolder = dir.path() / "Torvik";
    fs::create_directories(appFolder);
    // An older, read-only copy is replaced.
    WriteBytes(appFolder / "e.txt", "old text");
    // The existing copy is read-only, yet extraction must replace it rather than fail.
    fs::permissions(appFolder / "e.txt", fs::perms::owner_read);

    ZipHandle* zip = OpenZipFile((dir.path() / "version.tex").c_str(), ArchivePassword());
    ASSERT_NE(zip, nullptr);
    int index = -1;
    // ignoreCase lets "e.txt" find the stored "E.TXT".
    ASSERT_EQ(FindZipItem(zip, "e.txt", true, &index, nullptr), ZR_OK);
    ASSERT_EQ(SetZipBaseDir(zip, appFolder.c_str()), ZR_OK);
    // A base without a trailing separator gets '\\' appended.
    EXPECT_EQ(BaseDirOf(zip), appFolder.string() + "\\");
    ASSERT_EQ(UnzipItemToFile(zip, index, "e.txt"), ZR_OK);
    // g_zipLastResult holds the result of the last call.
    EXPECT_EQ(g_zipLastResult, ZR_OK);
    EXPECT_EQ(CloseZip(zip), ZR_OK);

    struct stat st {};
    ASSERT_EQ(::stat((appFolder / "e.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, MTIME);
    EXPECT_EQ(st.st_atime, ATIME);
    // Mode 0644 in the archive grants owner write, so the new file must not inherit the old copy's
    // read-only mode.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);   // a writable item gives a writable file
    EXPECT_EQ(ReadBytes(appFolder / "e.txt"), text);
    // Exactly one entry: the old copy was replaced under its own name, with no second file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(appFolder), fs::directory_iterator()), 1);
}

TEST(ZipExtract, BaseDirectoryKeepsOrGetsItsSeparator)
{
    ScratchDir dir("extract-base");
    Writer w;
    w.Add(Entry{"e.txt", "text"});
    const std::string bytes = w.Finish();
    ZipHandle* zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
    ASSERT_NE(zip, nullptr);
    const std::string cwd = fs::current_path().string();
    // Until it is set, the base is the working directory at open time plus '\\'.
    EXPECT_EQ(BaseDirOf(zip), cwd + "\\");   // the working directory at open time

    // A missing separator is added, a trailing '/' or '\\' is kept as given, and nullptr is
    // refused with ZR_ARGS, leaving the previous base in place.
    EXPECT_EQ(SetZipBaseDir(zip, "/some/where"), ZR_OK);
    EXPECT_EQ(BaseDirOf(zip), "/some/where\\");
    EXPECT_EQ(SetZipBaseDir(zip, "/some/where/"), ZR_OK);
    EXPECT_EQ(BaseDirOf(zip), "/some/where/");
    EXPECT_EQ(SetZipBaseDir(zip, "C:\\games\\"), ZR_OK);
    EXPECT_EQ(BaseDirOf(zip), "C:\\games\\");
    EXPECT_EQ(SetZipBaseDir(zip, nullptr), ZR_ARGS);
    EXPECT_EQ(BaseDirOf(zip), "C:\\games\\");

    // "" is the working directory, never the root.
    InDirectory(dir.path(), [&] {
        // The empty base is resolved at this call, while the working directory is dir.
        EXPECT_EQ(SetZipBaseDir(zip, ""), ZR_OK);
        EXPECT_EQ(BaseDirOf(zip), fs::current_path().string() + "\\");
        EXPECT_EQ(UnzipItemToFile(zip, 0, "e.txt"), ZR_OK);
    });
    EXPECT_EQ(ReadBytes(dir.path() / "e.txt"), "text");
    // Nothing was written at the filesystem root.
    EXPECT_FALSE(fs::exists("/e.txt"));
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

TEST(ZipExtract, FoldersOfTheTargetNameAreMadeUnderTheBase)
{
    ScratchDir dir("extract-nested");
    Writer w;
    w.Add(Entry{"pic.tga", MakeData(50000, 6), true});
    const std::string bytes = w.Finish();
    ZipHandle* zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(SetZipBaseDir(zip, dir.str().c_str()), ZR_OK);

    // Backslashes, doubled separators and a leading "./" all become folders under the base:
    // "c\\d\\name.tga" lands in c/d and "e//f" in e/f.
    for (const char* name : {"a/b/name.tga", "c\\d\\name.tga", "e//f/name.tga", "./g/name.tga", "plain.tga"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(UnzipItemToFile(zip, 0, name), ZR_OK);
    }
    const std::string data = MakeData(50000, 6);
    for (const char* path : {"a/b/name.tga", "c/d/name.tga", "e/f/name.tga", "g/name.tga", "plain.tga"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(ReadBytes(dir.path() / path) == data);
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));

    // A target that cannot be created.
    EXPECT_EQ(UnzipItemToFile(zip, 0, "plain.tga/inside"), ZR_NOFILE);
    // "a/b" is an existing folder, and plain.tga above is a file that cannot hold "inside".
    EXPECT_EQ(UnzipItemToFile(zip, 0, "a/b"), ZR_NOFILE);
    EXPECT_EQ(UnzipItemToFile(zip, 0, ""), ZR_NOFILE);
    EXPECT_EQ(UnzipItemToFile(zip, 0, nullptr), ZR_ARGS);
    // The archive has one item, so index 1 and index -1 are bad arguments, not missing files.
    EXPECT_EQ(UnzipItemToFile(zip, 1, "x.tga"), ZR_ARGS);
    EXPECT_EQ(UnzipItemToFile(zip, -1, "x.tga"), ZR_ARGS);
    // A base that does not exist is not created, so writing under it fails.
    ASSERT_EQ(SetZipBaseDir(zip, (dir.path() / "missing").c_str()), ZR_OK);
    EXPECT_EQ(UnzipItemToFile(zip, 0, "x.tga"), ZR_NOFILE);
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

TEST(ZipExtract, NamesNeverReachOutsideTheBase)
{
    ScratchDir dir("extract-escape");
    const fs::path base = dir.path() / "base";
    fs::create_directories(base);
    const fs::path outside = dir.path() / "outside.txt";

    Writer w;
    w.Add(Entry{"file.txt", "payload"});
    Entry folder{"dir1/dir2/", ""};
    folder.externalAttr = (040755u << 16) | 0x10;
    w.Add(folder);
    const char* evilFolders[] = {"../evil/", "dir1/../../evil2/", "/tmp/torvik-evil-abs/", "..\\evil3\\",
                                 "C:evil4/"};
    for (const char* name : evilFolders) {
        Entry e{name, ""};
        e.externalAttr = (040755u << 16) | 0x10;
        w.Add(e);
    }
    const std::string bytes = w.Finish();
    ZipHandle* zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(SetZipBaseDir(zip, base.c_str()), ZR_OK);

    const std::string absolute = outside.string();
    // Every target climbs out with "..", is absolute, starts at a backslash root, or carries a
    // drive prefix. Each is refused with ZR_NOFILE.
    const char* targets[] = {"../outside.txt", "sub/../../outside.txt", "..\\outside.txt", "sub\\..\\..\\outside.txt",
                             "..", absolute.c_str(), "\\outside.txt", "C:outside.txt", "sub/.."};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(UnzipItemToFile(zip, 0, target), ZR_NOFILE);
    }
    EXPECT_FALSE(fs::exists(outside));
    // The refusal comes before any folder is made, so "sub" never appears.
    EXPECT_FALSE(fs::exists(base / "sub"));

    // Folder items: their own stored names are made, escaping ones are not.
    EXPECT_EQ(UnzipItemToFile(zip, 1, "ignored"), ZR_OK);
    // A folder item makes its own stored path and ignores the target name.
    EXPECT_TRUE(fs::is_directory(base / "dir1" / "dir2"));
    EXPECT_FALSE(fs::exists(base / "ignored"));
    // Items 2 to 6 are the five escaping folders. Each answers ZR_OK but makes nothing, as the
    // checks below and the single "dir1" in base confirm.
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(UnzipItemToFile(zip, i, "ignored"), ZR_OK);
    EXPECT_FALSE(fs::exists(dir.path() / "evil"));
    EXPECT_FALSE(fs::exists(dir.path() / "evil2"));
    EXPECT_FALSE(fs::exists("/tmp/torvik-evil-abs"));
    EXPECT_FALSE(fs::exists(dir.path() / "evil3"));
    // A backslash name must not become one folder literally named "evil3\\".
    EXPECT_FALSE(fs::exists(dir.path() / "evil3\\"));
    std::vector<std::string> inBase;
    for (const auto& entry : fs::directory_iterator(base))
        inBase.push_back(entry.path().filename().string());
    EXPECT_EQ(inBase, std::vector<std::string>{"dir1"});

    // A link in the base is replaced by a file, not written through.
    WriteBytes(outside, "keep");
    fs::create_symlink(outside, base / "link.txt");
    // link.txt points at outside. Afterwards outside still holds "keep", and link.txt is a regular
    // file with the payload.
    EXPECT_EQ(UnzipItemToFile(zip, 0, "link.txt"), ZR_OK);
    EXPECT_EQ(ReadBytes(outside), "keep");
    EXPECT_FALSE(fs::is_symlink(base / "link.txt"));
    EXPECT_EQ(ReadBytes(base / "link.txt"), "payload");
    EXPECT_EQ(CloseZip(zip), ZR_OK);

    // Only a whole ".." component is refused: "..b", "...c" and "b.." pass, and a colon inside a
    // name passes this check.
    EXPECT_FALSE(CZipReader::IsSafeRelativeName("a/../b"));
    EXPECT_FALSE(CZipReader::IsSafeRelativeName("a/.."));
    EXPECT_TRUE(CZipReader::IsSafeRelativeName("a/..b/...c/b.."));
    EXPECT_TRUE(CZipReader::IsSafeRelativeName("ab:c"));
}

TEST(ZipExtract, ReadOnlyItemsAndReplacingThem)
{
    ScratchDir dir("extract-readonly");
    Writer w;
    Entry ro{"ro.txt", "first"};
    ro.versionMadeBy = 20;   // DOS host
    // Host 0 with 0x21 sets the archive and read-only DOS bits.
    ro.externalAttr = 0x21;
    w.Add(ro);
    w.Add(Entry{"rw.txt", "second"});
    const std::string bytes = w.Finish();
    ZipHandle* zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(SetZipBaseDir(zip, dir.str().c_str()), ZR_OK);

    ASSERT_EQ(UnzipItemToFile(zip, 0, "out.txt"), ZR_OK);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "out.txt").c_str(), &st), 0);
    // No write bit is set for owner, group or others.
    EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
    // Unpacking over the read-only file still replaces it.
    ASSERT_EQ(UnzipItemToFile(zip, 1, "out.txt"), ZR_OK);
    // Unpacking works in both directions over the same name, whatever the mode of the file already
    // there.
    EXPECT_EQ(ReadBytes(dir.path() / "out.txt"), "second");
    ASSERT_EQ(UnzipItemToFile(zip, 0, "out.txt"), ZR_OK);
    EXPECT_EQ(ReadBytes(dir.path() / "out.txt"), "first");
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

TEST(ZipExtract, DescriptorTargetsAndWriteFailures)
{
    ScratchDir dir("extract-fd");
    const std::string data = MakeData(100000, 7);   // more than one 16384-byte chunk
    Writer w;
    Entry e{"data.bin", data, true};
    e.password = "mbt..r";
    w.Add(e);
    Entry folder{"folder/", ""};
    folder.externalAttr = (040755u << 16) | 0x10;
    w.Add(folder);
    const std::string bytes = w.Finish();
    ZipHandle* zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), "mbt..r");
    ASSERT_NE(zip, nullptr);

    const fs::path target = dir.path() / "target.bin";
    // The file already holds "HEAD", and the unpacked data must follow it.
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "HEAD", 4), 4);
    EXPECT_EQ(UnzipItemToHandle(zip, 0, fd), ZR_OK);
    EXPECT_EQ(UnzipItemToHandle(zip, 1, fd), ZR_OK);   // a folder writes nothing
    EXPECT_EQ(::write(fd, "TAIL", 4), 4);              // still open, at the end
    ::close(fd);
    // The data sits between HEAD and TAIL, so the call writes at the descriptor's current position
    // and leaves it open.
    EXPECT_TRUE(ReadBytes(target) == "HEAD" + data + "TAIL");

    const int readOnly = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // A descriptor opened only for reading gives ZR_WRITE.
    EXPECT_EQ(UnzipItemToHandle(zip, 0, readOnly), ZR_WRITE);
    ::close(readOnly);
    EXPECT_EQ(CloseZip(zip), ZR_OK);

    // A wrong password stops the copy; the file that was begun stays.
    std::string wrong = "w";
    // Tries "w", "w0", and so on until a password fails the check byte of data.bin.
    for (int i = 0; PassesCheckByte(bytes, "data.bin", wrong.c_str()); ++i)
        wrong = "w" + std::to_string(i);
    zip = OpenZipMemory(bytes.data(), static_cast<DWORD>(bytes.size()), wrong.c_str());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(SetZipBaseDir(zip, dir.str().c_str()), ZR_OK);
    EXPECT_EQ(UnzipItemToFile(zip, 0, "bad.bin"), ZR_PASSWORD);
    // The target file was created before the password check failed, and it is not removed.
    EXPECT_TRUE(fs::exists(dir.path() / "bad.bin"));
    EXPECT_EQ(CloseZip(zip), ZR_OK);
}

}  // namespace zip_extract_test
