// The texture manager on a real encrypted archive (Info-ZIP `zip -P`, made
// here from openarena-data textures, Debian PNGs and DDS files written by the
// test) and on the same files on disk.
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "media/Zip.h"

#include "core/Settings.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include <sys/stat.h>

namespace texture_manager_test {

using namespace texture_test;

namespace {

// One picture of the test archive: whether zip stores or deflates it, and what loading it must
// give.
struct Picture {
    const char* name;    // as stored in the archive and on disk
    bool stored;         // zip -0, else deflated
    UINT width, height;
    // What HasAlpha must report; the DXT5 picture reports false even though its blocks carry
    // alpha.
    bool hasAlpha;
    // Format of the loaded texture's top level; the pictures without alpha come out as X8R8G8B8.
    D3DFORMAT format;
};

// Every picture of the test archive, with what loading it must give.
const Picture kPictures[] = {
    {"bonus/particule.tga", true, 128, 128, true, D3DFMT_A8R8G8B8},       // TGA 32-bit
    {"bonus/Etoile2.TGA", false, 128, 128, true, D3DFMT_A8R8G8B8},          // TGA RLE 32-bit, mixed-case name
    {"textures/base/floor.tga", false, 64, 64, false, D3DFMT_X8R8G8B8},   // TGA RLE 24-bit
    {"textures/base/wall.jpg", false, 256, 256, false, D3DFMT_X8R8G8B8},  // JPEG
    {"textures/base/tile.jpg", true, 64, 64, false, D3DFMT_X8R8G8B8},     // JPEG, tiny
    {"persos/pied2.png", true, 256, 256, true, D3DFMT_A8R8G8B8},          // PNG RGBA
    {"persos/pied.png", false, 512, 512, false, D3DFMT_X8R8G8B8},         // PNG RGB
    {"font.s3d", true, 256, 256, true, D3DFMT_A8R8G8B8},                  // a TGA under another ending
    {"bonus/particule.dds", false, 16, 16, false, D3DFMT_DXT5},           // DXT5 with alpha: still "no alpha"
    {"intro/power.dds", true, 32, 8, false, D3DFMT_DXT1},
};

// Builds one game folder per suite. It copies installed sample pictures in under the game's names,
// writes two DDS files and a non-picture, and packs data.tex from them with zip. Each test runs
// with that folder as the current directory, so archive and file names are relative to it.
class TextureManagerTest : public RecordingDeviceFixture {
protected:
    static void SetUpTestSuite()
    {
        s_root = ScratchDir("texture_manager");
        s_game = s_root / "game";
        const fs::path oa = s_root / "openarena";
        // Pulls the listed items out of pak0.pk3 into oa; they are the sources for the TGA and
        // JPEG pictures below.
        ExtractOpenArena("pak0.pk3",
                         {"gfx/2d/crosshaira.tga", "icons/iconr_shard.tga", "icons/iconf_blu1.tga",
                          "models/powerups/armor/shard.jpg", "gfx/2d/backtile.jpg", "gfx/2d/bigchars.tga",
                          "models/weapons2/grenadel/grenadel.tga"},
                         oa);
        // Maps each name in the game folder to the file it is copied from. bad/wrong.tga and
        // bad/corrupt.tga are good pictures that the archive spoils, one by password and one by
        // damage.
        const std::map<std::string, fs::path> sources = {
            {"bonus/particule.tga", oa / "gfx/2d/crosshaira.tga"},
            {"bonus/Etoile2.TGA", oa / "icons/iconr_shard.tga"},
            {"textures/base/floor.tga", oa / "icons/iconf_blu1.tga"},
            {"textures/base/wall.jpg", oa / "models/powerups/armor/shard.jpg"},
            {"textures/base/tile.jpg", oa / "gfx/2d/backtile.jpg"},
            {"persos/pied2.png", "/usr/share/assimp/models/glTF2/ClearCoat-glTF/PartialCoating_Alpha.png"},
            {"persos/pied.png", "/usr/share/assimp/models/LWO/LWO2/boxuv.png"},
            {"font.s3d", oa / "gfx/2d/bigchars.tga"},
            {"menu/big.tga", oa / "models/weapons2/grenadel/grenadel.tga"},  // 1 049 115 bytes
            {"bad/wrong.tga", oa / "gfx/2d/crosshaira.tga"},
            {"bad/corrupt.tga", oa / "icons/iconf_blu1.tga"},
        };
        // An ASSERT in a static set-up only returns from it, so building stops at the first
        // missing source.
        for (const auto& [name, from] : sources) {
            ASSERT_TRUE(fs::exists(from)) << from << " is missing";
            fs::create_directories((s_game / name).parent_path());
            fs::copy_file(from, s_game / name, fs::copy_options::overwrite_existing);
        }
        // A 16 by 16 DXT5 DDS and a 32 by 8 DXT1 one, both made by the test.
        WriteFileBytes(s_game / "bonus/particule.dds",
                       MakeDxtDds(true, 16, 16, {0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FFFFFF, 0x80000000}));
        WriteFileBytes(s_game / "intro/power.dds", MakeDxtDds(false, 32, 8, {0xFF00FF00}));
        // 300 bytes of a single value: the archive holds it like any item, but it is not a
        // picture.
        WriteFileBytes(s_game / "bad/notpicture.tga", std::vector<BYTE>(300, 0x41));

        // The archive: stored and deflated items with the game's password, one
        // item under another password, one damaged after packing.
        std::string stored, deflated;
        // Each name is quoted and added to the stored or the deflated list, as its table entry
        // says.
        for (const Picture& p : kPictures)
            (p.stored ? stored : deflated) += std::string(" '") + p.name + "'";
        const std::string password(ArchivePassword());
        // -q keeps zip quiet and -X leaves out extra file attributes; all four runs add to the
        // same data.tex.
        const std::string zip = "cd '" + s_game.string() + "' && zip -q -X ";
        // -0 stores the items and -9 deflates them. menu/big.tga goes in with the game's password
        // but is larger than the 1 MiB unpack buffer.
        ASSERT_EQ(std::system((zip + "-0 -P '" + password + "' data.tex" + stored).c_str()), 0);
        ASSERT_EQ(std::system((zip + "-9 -P '" + password + "' data.tex" + deflated + " menu/big.tga").c_str()), 0);
        // The only item under another password.
        ASSERT_EQ(std::system((zip + "-9 -P 'other.' data.tex bad/wrong.tga").c_str()), 0);
        ASSERT_EQ(std::system((zip + "-9 -P '" + password + "' data.tex bad/corrupt.tga bad/notpicture.tga").c_str()), 0);
        std::vector<BYTE> archive = ReadFileBytes(s_game / "data.tex");
        const std::string bytes(archive.begin(), archive.end());
        // The first occurrence of the name is in its local header, as the signature 30 bytes
        // before it confirms. That header is 30 bytes long and ends with the 16-bit lengths of the
        // name and of the extra field.
        const std::size_t name = bytes.find("bad/corrupt.tga");
        ASSERT_NE(name, std::string::npos);
        ASSERT_EQ(bytes.compare(name - 30, 4, "PK\x03\x04"), 0);
        // The item's data starts after the 15-byte name and the extra field, whose little-endian
        // length is in the two bytes before the name. Flipping 20 bytes from 40 past that start
        // damages the data while the headers and the directory still list the item.
        const std::size_t data = name + 15 + (archive[name - 2] | (archive[name - 1] << 8));
        for (std::size_t i = data + 40; i < data + 60; ++i)
            archive[i] ^= 0x5A;
        WriteFileBytes(s_game / "data.tex", archive);
    }
    static void TearDownTestSuite() { fs::remove_all(s_root); }

    // Each test runs in the game folder because the manager opens archives and loose files by
    // relative name. Reports are forgotten so each test sees its own. The live resource count is
    // taken after the device exists, so LiveTextures counts only the test's textures.
    void SetUp() override
    {
        m_oldDir = fs::current_path();
        fs::current_path(s_game);
        CTextureManager::ForgetReports();
        ASSERT_NO_FATAL_FAILURE(RecordingDeviceFixture::SetUp());
        m_baseResources = recording()->LiveResourceCount();
    }
    void TearDown() override
    {
        // Some tests hand a manager to g_pTextureManager; it is deleted before the device fixture
        // tears down.
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        RecordingDeviceFixture::TearDown();
        fs::current_path(m_oldDir);
    }
    // Textures alive now, minus those alive at set-up.
    std::size_t LiveTextures() const { return recording()->LiveResourceCount() - m_baseResources; }

    static void WriteList(const char* path, const std::string& text)
    {
        // Binary and truncating, so the list holds exactly the given bytes, CR included.
        std::ofstream(s_game / path, std::ios::binary | std::ios::trunc) << text;
    }

    static fs::path s_root;
    static fs::path s_game;
    fs::path m_oldDir;
    std::size_t m_baseResources = 0;
};

fs::path TextureManagerTest::s_root;
fs::path TextureManagerTest::s_game;

TEST_F(TextureManagerTest, SharedNamesAndPassword)
{
    // The archive names, text file name and password shared with the game code.
    EXPECT_STREQ(g_szDataArchive, "data.tex");
    EXPECT_STREQ(g_szVersionArchive, "version.tex");
    EXPECT_STREQ(g_szTextFile, "e.txt");
    EXPECT_STREQ(g_szArchivePassword, ArchivePassword());
}

TEST_F(TextureManagerTest, ArchiveAndDiskLoadsGiveTheSamePictures)
{
    // One manager reads data.tex and the other reads the same files from disk. Both hand out ids
    // from 1 in order, and their top levels must match in size, format and bytes. More than one
    // level shows that mipmaps are made.
    CTextureManager archived(255);
    CTextureManager onDisk(255);
    UINT id = 0;
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        ++id;
        ASSERT_EQ(archived.AddTexture(p.name, g_szDataArchive), id);
        ASSERT_EQ(onDisk.AddTexture(p.name, nullptr), id);
        IDirect3DTexture8* a = archived.GetTexture(id);
        IDirect3DTexture8* d = onDisk.GetTexture(id);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(d, nullptr);
        const D3DSURFACE_DESC desc = LevelDesc(a);
        EXPECT_EQ(desc.Width, p.width);
        EXPECT_EQ(desc.Height, p.height);
        EXPECT_EQ(desc.Format, p.format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(a->GetLevelCount(), d->GetLevelCount());
        EXPECT_GT(a->GetLevelCount(), 1u);
        EXPECT_EQ(archived.HasAlpha(id), p.hasAlpha);
        EXPECT_EQ(onDisk.HasAlpha(id), p.hasAlpha);
        EXPECT_STREQ(archived.GetName(id), p.name);
        EXPECT_TRUE(LevelBytes(a, 0) == LevelBytes(d, 0));
    }
    EXPECT_EQ(archived.Count(), id);
}

TEST_F(TextureManagerTest, IdsAreHandedOutInOrderAndFailedAddsGiveTheirIdBack)
{
    CTextureManager manager(255);
    // A failed add returns 0 and does not use up an id, so the next good add gets 2. A null name,
    // "notex" and an archive that cannot be opened all fail this way.
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 1u);
    EXPECT_EQ(manager.AddTexture("no/such.tga", g_szDataArchive), 0u);
    EXPECT_EQ(manager.AddTexture("no/such.tga", nullptr), 0u);
    EXPECT_EQ(manager.AddTexture("notex", nullptr), 0u);
    EXPECT_EQ(manager.AddTexture(nullptr, g_szDataArchive), 0u);
    EXPECT_EQ(manager.AddTexture("font.s3d", "missing.tex"), 0u);
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_EQ(manager.AddTexture("bonus/particule.tga", g_szDataArchive), 2u);

    // The archive lookup ignores case and takes '\' for '/'; the entry keeps
    // the caller's spelling.
    EXPECT_EQ(manager.AddTexture("BONUS\\ETOILE2.tga", g_szDataArchive), 3u);
    EXPECT_STREQ(manager.GetName(3), "BONUS\\ETOILE2.tga");
    // Find compares bytes with the stored spelling, so '/' does not match the stored '\'.
    EXPECT_EQ(manager.Find("BONUS/ETOILE2.tga"), 0u);
    EXPECT_EQ(manager.Find("BONUS\\"), 3u);
    // Disk paths use '\' too.
    EXPECT_EQ(manager.AddTexture("textures\\base\\wall.jpg", nullptr), 4u);

    // Loading into a held id that then fails leaves it empty.
    EXPECT_FALSE(manager.LoadTexture("no/such.tga", 2, g_szDataArchive, nullptr));
    EXPECT_EQ(manager.GetTexture(2), nullptr);
    EXPECT_EQ(manager.GetName(2), nullptr);
    // Id 0 is never a table entry.
    EXPECT_FALSE(manager.LoadTexture("font.s3d", 0, g_szDataArchive, nullptr));
    // Replacing a picture in place (the level preview).
    EXPECT_TRUE(manager.LoadTexture("persos/pied.png", 1, nullptr, nullptr));
    EXPECT_STREQ(manager.GetName(1), "persos/pied.png");
    // Reloading in place keeps the count.
    EXPECT_EQ(manager.Count(), 4u);
    // A picture loaded beyond the count is freed with the rest.
    ASSERT_TRUE(manager.LoadTexture("persos/pied.png", 9, nullptr, nullptr));
    // TruncateTo frees ids above the new count even if they were never counted, here id 9.
    manager.TruncateTo(4);
    EXPECT_EQ(manager.GetTexture(9), nullptr);

    // Without a device nothing loads.
    g_pd3dDevice = nullptr;
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 0u);
    g_pd3dDevice = device;
}

TEST_F(TextureManagerTest, FailedUnpackNeverGivesATexture)
{
    // Each of these follows a good archive load, whose bytes are still in the
    // unpack buffer: none may become a texture.
    const char* const failing[] = {
        "bad/wrong.tga",    // another password
        "bad/corrupt.tga",  // damaged data: inflate or CRC fails
        "menu/big.tga",     // larger than the 1 MiB buffer
    };
    CTextureManager manager(255);
    // A handle opened here and passed to LoadTexture: the manager unpacks from it instead of
    // opening the archive by name.
    ZipHandle* archive = OpenZipFile(g_szDataArchive, g_szArchivePassword);
    ASSERT_NE(archive, nullptr);
    for (const char* name : failing) {
        SCOPED_TRACE(name);
        // Each pass first loads a good picture, so the unpack buffer holds readable bytes when the
        // failing item comes.
        ASSERT_EQ(manager.AddTexture("bonus/particule.tga", g_szDataArchive), 1u);
        EXPECT_EQ(manager.AddTexture(name, g_szDataArchive), 0u);
        EXPECT_EQ(manager.Count(), 1u);
        // The same check through the handle, into id 2 right after a good load there.
        ASSERT_TRUE(manager.LoadTexture("font.s3d", 2, nullptr, archive));
        EXPECT_FALSE(manager.LoadTexture(name, 2, nullptr, archive));
        EXPECT_EQ(manager.GetTexture(2), nullptr);
        // Frees everything so the next pass starts again at id 1; at the end no texture may be
        // left alive.
        manager.TruncateTo(0);
    }
    CloseZip(archive);
    EXPECT_EQ(LiveTextures(), 0u);
}

TEST_F(TextureManagerTest, ArchiveItemsThatDoNotLoadAreNamedOnce)
{
    // A level's list: a wall, a damaged lightmap, a missing one, none.
    WriteList("lit.s3d.tex", "4\ntextures\\base\\floor.tga\nbad\\corrupt.tga\nlevels\\lit\\lightmap1.tga\nnotex\n");
    // Items of a list that fail are reported with the list's spelling, and "notex" is not a
    // failure.
    CTextureManager manager(255);
    ::testing::internal::CaptureStderr();
    // Three frames repeat every failing load. Each cause is printed once, on the first frame, and
    // missing.tex only once although both AddTexture and AppendFromList try it.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(manager.AddTexture("no/such.tga", g_szDataArchive), 0u);
        EXPECT_EQ(manager.AddTexture("menu/big.tga", g_szDataArchive), 0u);
        EXPECT_EQ(manager.AddTexture("bad/wrong.tga", g_szDataArchive), 0u);
        EXPECT_EQ(manager.AddTexture("bad/notpicture.tga", g_szDataArchive), 0u);
        EXPECT_EQ(manager.AddTexture("font.s3d", "missing.tex"), 0u);
        manager.AppendFromList("lit.s3d.tex", g_szDataArchive);
        manager.AppendFromList("lit.s3d.tex", "missing.tex");
    }
    // The list's good picture still loads despite the failures around it.
    EXPECT_NE(manager.GetTexture(manager.Find("textures\\base\\floor.tga")), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const struct {
        const char* line;
    } expected[] = {
        {"textures: \"no/such.tga\" of data.tex is missing\n"},
        {"textures: \"menu/big.tga\" of data.tex is larger than 1 MiB\n"},
        {"textures: \"bad/wrong.tga\" of data.tex cannot be unpacked (damaged, or another password)\n"},
        {"textures: \"bad/notpicture.tga\" of data.tex is not a picture that can be read\n"},
        {"textures: archive missing.tex cannot be opened: its pictures are not drawn\n"},
        {"textures: \"bad\\corrupt.tga\" of data.tex cannot be unpacked (damaged, or another password)\n"},
        {"textures: \"levels\\lit\\lightmap1.tga\" of data.tex is missing\n"},
    };
    std::string all;
    for (const auto& e : expected)
        all += e.line;
    // Exactly these lines, in the order of first failure.
    EXPECT_EQ(err, all);

    // The next set-up's manager says nothing more; the next run says it again.
    ::testing::internal::CaptureStderr();
    // Init clears the table, but reports are remembered across managers until ForgetReports, so
    // the same missing item stays silent until then.
    manager.Init(255);
    EXPECT_EQ(manager.AddTexture("no/such.tga", g_szDataArchive), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    CTextureManager::ForgetReports();
    EXPECT_EQ(manager.AddTexture("no/such.tga", g_szDataArchive), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected[0].line);
}

TEST_F(TextureManagerTest, FilesOnDiskThatDoNotLoadAreNamedOnce)
{
    const fs::path loose = s_game / "loose";
    fs::remove_all(loose);
    // A folder named like a picture.
    fs::create_directories(loose / "folder.jpg");
    const std::vector<BYTE> jpeg = ReadFileBytes(s_game / "textures/base/wall.jpg");
    // The first 300 bytes of a good JPEG, as a cut-off file.
    WriteFileBytes(loose / "cut.jpg", std::vector<BYTE>(jpeg.begin(), jpeg.begin() + 300));
    WriteFileBytes(loose / "empty.jpg", {});
    // A named pipe and a link to /dev/zero are both reported as not regular files.
    ASSERT_EQ(::mkfifo((loose / "pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", loose / "zero.jpg");
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"loose\\missing.tga", "textures: loose/missing.tga: No such file or directory\n"},
        {"loose\\cut.jpg", "textures: loose/cut.jpg: not a picture that can be read\n"},
        {"loose\\empty.jpg", "textures: loose/empty.jpg: empty file\n"},
        {"loose\\pipe.jpg", "textures: loose/pipe.jpg: not a regular file\n"},
        {"loose\\zero.jpg", "textures: loose/zero.jpg: not a regular file\n"},
        {"loose\\folder.jpg", "textures: loose/folder.jpg: Is a directory\n"},
    };
    // Each return to the menus makes a new manager: the run says each file once.
    ::testing::internal::CaptureStderr();
    // Two managers, three frames each: every bad file is reported once in the whole run, and the
    // good load into id 2 reports nothing.
    for (int setUp = 0; setUp < 2; ++setUp) {
        CTextureManager manager(255);
        for (int frame = 0; frame < 3; ++frame) {
            for (const auto& c : cases)
                EXPECT_FALSE(manager.LoadTexture(c.name, 1, nullptr, nullptr)) << c.name;
            EXPECT_TRUE(manager.LoadTexture("textures\\base\\wall.jpg", 2, nullptr, nullptr));
        }
    }
    std::string all;
    for (const auto& c : cases)
        all += c.line;
    // The missing-file and folder cases carry the system's error text, and each name is shown with
    // '/' in place of '\'.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), all);
    fs::remove_all(loose);
}

TEST_F(TextureManagerTest, ListsKeepTheirNumbering)
{
    // A list is a count followed by names. "notex" keeps its id empty, here even with a CR before
    // its line end.
    WriteList("level.s3d.tex", "3\nbonus/particule.tga\nnotex\r\ntextures\\base\\floor.tga\n");
    CTextureManager manager(255);
    ASSERT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 1u);
    ASSERT_EQ(manager.AddTexture("persos/pied2.png", g_szDataArchive), 2u);

    // AppendFromList returns the count before appending; the list's ids follow it, base + 1 to
    // base + 3.
    const UINT base = manager.AppendFromList("level.s3d.tex", g_szDataArchive);
    EXPECT_EQ(base, 2u);
    EXPECT_EQ(manager.Count(), 5u);
    EXPECT_NE(manager.GetTexture(base + 1), nullptr);
    EXPECT_EQ(manager.GetTexture(base + 2), nullptr);
    EXPECT_EQ(manager.GetName(base + 2), nullptr);
    EXPECT_NE(manager.GetTexture(base + 3), nullptr);
    // floor.tga is a 24-bit TGA, so it has no alpha.
    EXPECT_FALSE(manager.HasAlpha(base + 3));

    // The same list from disk (a path with '\').
    fs::create_directories(s_game / "levels/one");
    fs::copy_file(s_game / "level.s3d.tex", s_game / "levels/one/one.s3d.tex", fs::copy_options::overwrite_existing);
    // From disk, the list path's '\' separators reach the file levels/one/one.s3d.tex.
    EXPECT_EQ(manager.AppendFromList("levels\\one\\one.s3d.tex", nullptr), 5u);
    EXPECT_EQ(manager.Count(), 8u);
    EXPECT_NE(manager.GetTexture(8), nullptr);

    // A list that cannot be read appends nothing.
    EXPECT_EQ(manager.AppendFromList("no_such_list.tex", g_szDataArchive), 8u);
    EXPECT_EQ(manager.Count(), 8u);
    // An archive that cannot be opened: the ids are kept, empty.
    EXPECT_EQ(manager.AppendFromList("level.s3d.tex", "missing.tex"), 8u);
    // Three ids are added, all of them empty.
    EXPECT_EQ(manager.Count(), 11u);
    EXPECT_EQ(manager.GetTexture(9), nullptr);

    // Save and load back: every name keeps its id, empty ids included.
    ASSERT_TRUE(manager.SaveList("saved.tex"));
    // LoadList's capacity replaces the one given to the constructor.
    CTextureManager reloaded(2);
    reloaded.LoadList("saved.tex", 255, g_szDataArchive);
    EXPECT_EQ(reloaded.Capacity(), 255u);
    EXPECT_EQ(reloaded.Count(), 11u);
    for (UINT id = 1; id <= 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(reloaded.GetTexture(id) != nullptr, manager.GetTexture(id) != nullptr);
        if (manager.GetName(id)) {
            EXPECT_STREQ(reloaded.GetName(id), manager.GetName(id));
        }
    }
    // "textures\base\floor.tga" from the archive.
    EXPECT_NE(reloaded.GetTexture(8), nullptr);
}

TEST_F(TextureManagerTest, ListCountsAndNamesAreBounded)
{
    // Longer than any name the manager keeps.
    const std::string longName(300, 'a');
    struct Case {
        const char* what;
        std::string text;
        UINT capacity;
        UINT count;                  // after the load
        std::vector<UINT> loaded;    // ids with a texture
    } cases[] = {
        {"count beyond the table", "4000000000\nfont.s3d font.s3d font.s3d font.s3d font.s3d font.s3d font.s3d "
                                   "font.s3d font.s3d",
         8, 7, {1, 2, 3, 4, 5, 6, 7}},
        {"count past 32 bits", "99999999999999999999 font.s3d", 4, 3, {1}},
        {"fewer names than the count", "5 font.s3d\n\n", 255, 5, {1}},
        {"overlong name keeps its id", "3 font.s3d " + longName + " bonus/particule.tga", 255, 3, {1, 3}},
        {"negative count", "-2 font.s3d", 255, 0, {}},
        {"not a number", "three font.s3d", 255, 0, {}},
        {"empty file", "", 255, 0, {}},
        {"same name twice", "2 bonus/particule.dds bonus/particule.dds", 255, 2, {1, 2}},
        {"capacity 0", "1 font.s3d", 0, 0, {}},
    };
    // Capacity 8 holds ids 1 to 7, so a count of 4000000000 is cut to 7, and the names are read
    // along one line since any whitespace separates them. A count past 32 bits also comes out as
    // the most the table holds: 3 for capacity 4, with only id 1 named. Too few names and an
    // overlong name leave their ids empty. A negative count, a word or an empty file give nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteList("bounded.tex", c.text);
        CTextureManager manager(255);
        manager.LoadList("bounded.tex", c.capacity, g_szDataArchive);
        EXPECT_EQ(manager.Count(), c.count);
        for (UINT id = 1; id <= c.count; ++id) {
            const bool expected = std::find(c.loaded.begin(), c.loaded.end(), id) != c.loaded.end();
            EXPECT_EQ(manager.GetTexture(id) != nullptr, expected) << "id " << id;
        }
        // Appending to a full table adds nothing.
        const UINT before = manager.Count();
        EXPECT_EQ(manager.AppendFromList("bounded.tex", g_szDataArchive), before);
        // A full table holds capacity - 1 ids; capacity 0 is left out because capacity - 1 would
        // wrap around.
        if (c.capacity > 0 && before == c.capacity - 1) {
            EXPECT_EQ(manager.Count(), before);
        }
    }
}

TEST_F(TextureManagerTest, TheTableHoldsCapacityLessOneIds)
{
    // Capacity 4 gives ids 1 to 3, so the fourth add fails with 0.
    CTextureManager manager(4);
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 1u);
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 2u);
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 3u);
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 0u);
    EXPECT_EQ(manager.Count(), 3u);
    // Ids at or past the capacity, and id 0, are refused or give nothing; freeing them, or
    // truncating above the count, changes nothing.
    EXPECT_FALSE(manager.LoadTexture("font.s3d", 4, g_szDataArchive, nullptr));
    EXPECT_FALSE(manager.LoadTexture("font.s3d", 0xFFFFFFFFu, g_szDataArchive, nullptr));
    EXPECT_EQ(manager.GetTexture(4), nullptr);
    EXPECT_EQ(manager.GetTexture(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(manager.GetTexture(0), nullptr);
    manager.Free(4);
    manager.Free(0xFFFFFFFFu);
    manager.TruncateTo(100);
    EXPECT_EQ(manager.Count(), 3u);

    // After Clear nothing is usable, and nothing breaks.
    manager.Clear();
    // Clear leaves capacity 0: every add fails, every lookup gives nothing, and every texture has
    // been released.
    EXPECT_EQ(manager.Capacity(), 0u);
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 0u);
    EXPECT_EQ(manager.GetTexture(1), nullptr);
    EXPECT_EQ(manager.Find(""), 0u);
    EXPECT_EQ(LiveTextures(), 0u);
}

TEST_F(TextureManagerTest, FindIsAByteExactPrefixMatch)
{
    CTextureManager manager(255);
    manager.AddTexture("persos/pied2.png", g_szDataArchive);     // 1
    manager.AddTexture("notex", nullptr);                         // fails: no id
    manager.AddTexture("persos/pied.png", g_szDataArchive);      // 2
    manager.AddTexture("bonus/Etoile2.TGA", g_szDataArchive);    // 3
    manager.LoadTexture("no/such.tga", 4, nullptr, nullptr);      // id beyond count: nothing
    manager.TruncateTo(4);                                        // id 4 in use, empty
    manager.AddTexture("bonus/particule.tga", g_szDataArchive);  // 5
    ASSERT_EQ(manager.Count(), 5u);

    const struct {
        const char* prefix;
        UINT id;
    } cases[] = {
        {"persos/pied", 1},           // two matches: the lower id
        {"persos/pied.png", 2},
        {"persos/pied2.png", 1},
        {"persos/pied2.png.", 0},     // longer than every name
        {"bonus/Etoile2", 3},
        {"bonus/etoile2", 0},         // case counts
        {"BONUS/ETOILE2.TGA", 0},
        {"bonus/", 3},
        {"", 1},                      // the first id with a name
        {"no/such", 0},
    };
    // Each prefix is compared byte for byte with the stored names in id order, and the first name
    // that starts with it wins. An empty prefix matches the first id that has a name.
    for (const auto& c : cases)
        EXPECT_EQ(manager.Find(c.prefix), c.id) << '"' << c.prefix << '"';
    EXPECT_EQ(manager.Find(nullptr), 0u);

    // A freed id has no name, so the search moves on to id 2.
    manager.Free(1);
    EXPECT_EQ(manager.Find(""), 2u);
    EXPECT_EQ(manager.Find("persos/pied"), 2u);
}

TEST_F(TextureManagerTest, AliasesFollowTheirSourceId)
{
    CTextureManager manager(255);
    const UINT feet = manager.AddTexture("persos/pied.png", g_szDataArchive);
    const UINT speed = manager.AddTexture("bonus/particule.tga", g_szDataArchive);
    const UINT star = manager.AddTexture("bonus/Etoile2.TGA", g_szDataArchive);
    IDirect3DTexture8* own = manager.GetTexture(feet);
    ASSERT_NE(own, nullptr);

    // SetAlias takes the target's prefix, then the source's, and returns the target's id.
    // GetTexture on the target then gives the source's texture while the target keeps its own.
    EXPECT_EQ(manager.SetAlias("persos/pied", "bonus/particule"), feet);
    EXPECT_EQ(manager.GetTexture(feet), manager.GetTexture(speed));
    // A source that is not found changes nothing.
    EXPECT_EQ(manager.SetAlias("persos/pied", "bonus/none"), 0u);
    EXPECT_EQ(manager.SetAlias("persos/none", "bonus/particule"), 0u);
    EXPECT_EQ(manager.GetTexture(feet), manager.GetTexture(speed));

    // ClearAlias gives back the id's own texture, which stayed loaded under the alias.
    manager.SetAliasById(feet, star);
    EXPECT_EQ(manager.GetTexture(feet), manager.GetTexture(star));
    manager.ClearAlias(feet);
    EXPECT_EQ(manager.GetTexture(feet), own);
    // Ids outside the table change nothing.
    manager.SetAliasById(feet, 255);
    manager.SetAliasById(0, star);
    manager.SetAliasById(300, star);
    EXPECT_EQ(manager.GetTexture(feet), own);

    // A reloaded source shows its new texture; a freed one shows none.
    manager.SetAliasById(feet, speed);
    // The alias is followed at lookup, so the source's new texture shows through it.
    ASSERT_TRUE(manager.LoadTexture("font.s3d", speed, g_szDataArchive, nullptr));
    EXPECT_EQ(manager.GetTexture(feet), manager.GetTexture(speed));
    manager.Free(speed);
    EXPECT_EQ(manager.GetTexture(feet), nullptr);
    // Freeing every id releases every texture, the aliased id's own one included.
    manager.TruncateTo(0);
    EXPECT_EQ(LiveTextures(), 0u);

    // Freeing or reloading the aliasing id clears its alias.
    ASSERT_EQ(manager.AddTexture("persos/pied.png", g_szDataArchive), 1u);
    ASSERT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 2u);
    manager.SetAliasById(1, 2);
    // Reloading the aliasing id drops its alias, so it shows its own new texture again.
    ASSERT_TRUE(manager.LoadTexture("persos/pied.png", 1, g_szDataArchive, nullptr));
    EXPECT_NE(manager.GetTexture(1), manager.GetTexture(2));
    manager.SetAliasById(1, 2);
    // Freeing it also drops the alias, leaving nothing.
    manager.Free(1);
    EXPECT_EQ(manager.GetTexture(1), nullptr);
}

TEST_F(TextureManagerTest, TruncateAndFreeReleaseOnlyTheManagersReference)
{
    CTextureManager manager(255);
    for (const Picture& p : kPictures)
        ASSERT_NE(manager.AddTexture(p.name, g_szDataArchive), 0u) << p.name;
    const UINT count = manager.Count();
    // Truncating to the current count frees nothing.
    manager.TruncateTo(count);
    EXPECT_EQ(manager.Count(), count);
    EXPECT_NE(manager.GetTexture(count), nullptr);

    // Someone else holds id 2's texture, the device has id 3's bound.
    IDirect3DTexture8* held = manager.GetTexture(2);
    // An extra reference, of the kind another holder would take.
    held->AddRef();
    // Binding to stage 0 gives the device its own reference to id 3's texture.
    ASSERT_EQ(g_pd3dDevice->SetTexture(0, manager.GetTexture(3)), D3D_OK);

    // The manager drops its references and names for ids 2 and up, so Find no longer sees them and
    // the next add reuses id 2.
    manager.TruncateTo(1);
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_EQ(manager.GetTexture(2), nullptr);
    EXPECT_EQ(manager.Find("bonus/Etoile2"), 0u);
    EXPECT_EQ(manager.AddTexture("intro/power.dds", g_szDataArchive), 2u);
    EXPECT_EQ(LiveTextures(), 4u);  // id 1, new id 2, the held one, the bound one

    EXPECT_EQ(LevelDesc(held).Width, kPictures[1].width);  // still alive
    // This reference was the last one.
    EXPECT_EQ(held->Release(), 0u);
    ASSERT_EQ(g_pd3dDevice->SetTexture(0, nullptr), D3D_OK);
    // Unbinding releases id 3's texture, leaving ids 1 and 2.
    EXPECT_EQ(LiveTextures(), 2u);

    manager.TruncateTo(0);
    EXPECT_EQ(manager.Count(), 0u);
    EXPECT_EQ(LiveTextures(), 0u);
    // After truncating to 0, ids start again at 1.
    EXPECT_EQ(manager.AddTexture("font.s3d", g_szDataArchive), 1u);
}

TEST_F(TextureManagerTest, ReleaseAllKeepsNamesAndTheGlobalPointerOwnsTheTable)
{
    // Owned through the global pointer and deleted by TearDown.
    g_pTextureManager = new CTextureManager(255);
    ASSERT_EQ(g_pTextureManager->AddTexture("font.s3d", g_szVersionArchive), 0u);  // no such archive here
    ASSERT_EQ(g_pTextureManager->AddTexture("font.s3d", g_szDataArchive), 1u);
    ASSERT_EQ(g_pTextureManager->AddTexture("persos/pied.png", g_szDataArchive), 2u);
    // Id 2 aliases id 1 before the release.
    g_pTextureManager->SetAliasById(2, 1);
    // ReleaseAll drops every texture but keeps names, alpha flags and the count, so Find still
    // works and an id can be loaded back in place.
    g_pTextureManager->ReleaseAll();
    EXPECT_EQ(LiveTextures(), 0u);
    EXPECT_EQ(g_pTextureManager->GetTexture(1), nullptr);
    EXPECT_EQ(g_pTextureManager->GetTexture(2), nullptr);
    EXPECT_STREQ(g_pTextureManager->GetName(2), "persos/pied.png");
    EXPECT_TRUE(g_pTextureManager->HasAlpha(1));
    EXPECT_EQ(g_pTextureManager->Find("persos/"), 2u);
    // Reloading id 2 brings back exactly one live texture; id 1 stays empty.
    EXPECT_TRUE(g_pTextureManager->LoadTexture("persos/pied.png", 2, g_szDataArchive, nullptr));
    EXPECT_EQ(LiveTextures(), 1u);
}

} // namespace

}  // namespace texture_manager_test
