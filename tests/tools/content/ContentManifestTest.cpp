// The data folder made by the content build, read back entry by entry
// through the game's own loaders: pictures through the texture manager (from
// the archives or from disk), animated models with their tables, static
// models, sounds and music through SDL_mixer, and "e.txt" through the
// game's text reader.
#include "framework/Resources.h"
#include "game/TextTables.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "media/Zip.h"
#include "models/TexturedModel.h"
#include "models/XModelSet.h"
#include "platform/win32/icon.h"
#include "platform/win32/path.h"
#include "tools/content/Manifest.h"
#include "tools/content/Models.h"
#include "tools/content/Texts.h"

#include "ContentTestSupport.h"
#include "support/RecordingDeviceFixture.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using content::ManifestEntry;

// Reads the manifest afresh on each call; a failed read is recorded as a non-fatal failure
// carrying the reader's error text, and the entries come back as the reader left them.
std::vector<ManifestEntry> Manifest()
{
    std::vector<ManifestEntry> entries;
    std::string error;
    EXPECT_TRUE(content::ReadManifest(TORVIK_CONTENT_MANIFEST, entries, error)) << error;
    return entries;
}

// Keeps only entries whose kind matches exactly, in manifest order; each call reads the manifest
// again through Manifest().
std::vector<ManifestEntry> OfKind(const std::string& kind)
{
    std::vector<ManifestEntry> out;
    for (const ManifestEntry& e : Manifest())
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

std::string Where(const ManifestEntry& e)
{
    // Names an entry as its archive, a colon and its path, or the path alone when it has no
    // archive. For example, "data.tex" and "bonus/boule.tga" give "data.tex:bonus/boule.tga",
    // while an unarchived "tutorial/fenetre.tga" stays as it is.
    return (e.archive.empty() ? "" : e.archive + ":") + e.path;
}

// Every test runs in the data folder, as the game does.
class ContentTest : public DataFolderFixture {
protected:
    // Each texture a .x file names loads from "data.tex".
    void ExpectTexturesLoad(const std::string& xFile)
    {
        // The whole .x file is read as text, and each quoted name after "TextureFilename {" is
        // captured.
        std::ifstream in(ResolveGamePath(xFile));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::regex name("TextureFilename \\{\\s*\"([^\"]*)\"");
        for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
            std::string texture = (*it)[1];
            // The pattern matches two backslashes in a row and writes one, so a name written
            // "a\\b" in the file is looked up as "a\b".
            texture = std::regex_replace(texture, std::regex("\\\\\\\\"), "\\");
            // A texture the manager already holds is not added again, so a name used by several
            // models loads once. A zero id from AddTexture means that texture failed to load from
            // "data.tex".
            if (g_pTextureManager->Find(texture.c_str()) == 0) {
                EXPECT_NE(g_pTextureManager->AddTexture(texture.c_str(), g_szDataArchive), 0u)
                    << xFile << " names " << texture;
            }
        }
    }

private:
    fs::path m_previous;
};

TEST_F(ContentTest, ManifestListsEveryFileTheGameReads)
{
    const std::vector<ManifestEntry> entries = Manifest();
    // A kind that never appears reads as zero here, because operator[] creates the missing key
    // with a count of zero.
    std::map<std::string, int> kinds;
    for (const ManifestEntry& e : entries)
        ++kinds[e.kind];
    EXPECT_EQ(kinds["skinned"], 12); // the player on foot and on 3 vehicles, 8 monster kinds
    EXPECT_EQ(kinds["model"], 19);   // the item models ("fusee" serves twice)
    EXPECT_EQ(kinds["sound"], 15);
    EXPECT_EQ(kinds["music"], 2);
    EXPECT_EQ(kinds["text"], 1);
    EXPECT_EQ(kinds["level"], 120); // tropic_1 .. tropic_60, file and texture list
    // The pictures the set-up loads by name must all be there.
    std::set<std::string> pictures;
    // Keys are built with Where(), so the expected names below carry an archive prefix exactly
    // when the entry lives in an archive.
    for (const ManifestEntry& e : entries)
        if (e.kind == "picture")
            pictures.insert(Where(e));
    for (const char* name :
         {"version.tex:font.s3d", "version.tex:logos.s3d", "version.tex:titre.s3d", "version.tex:menus.s3d",
          "version.tex:tor_1.jpg", "version.tex:tor_2.jpg", "data.tex:intro/cursor.tga", "data.tex:intro/cadre.s3d",
          "data.tex:intro/power.dds", "data.tex:bonus/particule.dds", "data.tex:bonus/particule_alpha.tga",
          "data.tex:bonus/etoile2.tga", "data.tex:bonus/tir_etoile.tga", "data.tex:bonus/boule.tga",
          "data.tex:bonus/shoes.dds", "data.tex:persos/pied2.dds", "tutorial/fenetre.tga", "screenshots/level_60.jpg",
          kMainIconFile})
        EXPECT_TRUE(pictures.count(name)) << name;
    for (const char* bonus : {"pion", "explosion1", "explosion2", "explosion3", "100pts", "200pts", "300pts", "freeze"})
        EXPECT_TRUE(pictures.count(std::string("data.tex:bonus/") + bonus + ".dds")) << bonus;
    int tutorial = 0;
    // This is a prefix test. Only unarchived entries can start with "tutorial/", since archived
    // ones begin with their archive name and a colon.
    for (const std::string& p : pictures)
        tutorial += p.rfind("tutorial/", 0) == 0;
    EXPECT_EQ(tutorial, 30); // the window and 29 distinct pages
}

TEST_F(ContentTest, EveryPictureLoadsAtItsSizeAndFormat)
{
    // Each picture is loaded by its game name from its archive, or from disk when the archive is
    // empty and a null archive is passed. Its top level is checked against the size the manifest
    // gives.
    for (const ManifestEntry& e : OfKind("picture")) {
        SCOPED_TRACE(Where(e));
        int w = 0, h = 0;
        ASSERT_TRUE(e.Size(w, h));
        const UINT id =
            g_pTextureManager->AddTexture(e.GameName().c_str(), e.archive.empty() ? nullptr : e.archive.c_str());
        ASSERT_NE(id, 0u);
        IDirect3DTexture8* texture = g_pTextureManager->GetTexture(id);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, static_cast<UINT>(w));
        EXPECT_EQ(desc.Height, static_cast<UINT>(h));
        std::string ext = e.Extension();
        // An .s3d picture is checked as the format its "as" option names. For example, as=jpg
        // becomes ".jpg" and falls to the X8R8G8B8 branch; .dds checks the DXT format from the
        // "format" option, which defaults to dxt5.
        if (ext == ".s3d")
            ext = "." + e.Option("as");
        if (ext == ".dds")
            EXPECT_EQ(desc.Format, e.Option("format", "dxt5") == "dxt1" ? D3DFMT_DXT1 : D3DFMT_DXT5);
        else if (ext == ".tga" || ext == ".png")
            EXPECT_TRUE(g_pTextureManager->HasAlpha(id));
        else
            EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        // The slot is released after each picture, so the loop does not fill the 255 slots the
        // fixture's texture manager has.
        g_pTextureManager->Free(id);
    }
}

// The framework reads the icon from the data folder as the game starts there.
TEST_F(ContentTest, TheWindowIconIsARoundPictureTheFrameworkTakes)
{
    // Registered program resources are cleared before and after, so the icon registered here does
    // not carry into other tests.
    ClearProgramResources();
    ASSERT_TRUE(RegisterIconFile(IDI_MAIN_ICON, kMainIconFile));
    const HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_MAIN_ICON));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->width, 64);
    ASSERT_EQ(icon->height, 64);
    // Pixels are 64 wide, row by row, with alpha in the top byte. For example, (63, 63) is index
    // 63 * 64 + 63 = 4095. The four corners must be clear and the centre opaque.
    auto alpha = [&](int x, int y) { return icon->pixels[static_cast<std::size_t>(y * 64 + x)] >> 24; };
    for (const int corner : {0, 63}) {
        EXPECT_EQ(alpha(corner, 0), 0u);
        EXPECT_EQ(alpha(corner, 63), 0u);
    }
    EXPECT_EQ(alpha(32, 32), 255u);
    ClearProgramResources();
}

TEST_F(ContentTest, AnimatedModelsLoadWithTheirTablesAndFitTheCorridors)
{
    for (const ManifestEntry& e : OfKind("skinned")) {
        SCOPED_TRACE(Where(e));
        float scale[3] = {1, 1, 1};
        // The scale option is "x,y,z". Any component sscanf fails to read keeps its starting 1, so
        // "2,2" gives (2, 2, 1).
        std::sscanf(e.Option("scale", "1,1,1").c_str(), "%f,%f,%f", &scale[0], &scale[1], &scale[2]);
        const D3DXVECTOR3 boxScale(scale[0], scale[1], scale[2]);
        CXModelSet set(1);
        ASSERT_EQ(set.LoadModel(e.GameName().c_str(), 0, &boxScale), S_OK);
        CSkinnedXModel& model = *set.m_models[0];
        const std::string names = e.Option("anims");
        // The animation count is one more than the commas in the "anims" option. For example,
        // "walk,run,die" gives 3.
        const auto anims = static_cast<std::size_t>(std::count(names.begin(), names.end(), ',') + 1);
        EXPECT_EQ(model.m_animationCount, anims);
        ASSERT_NE(model.m_pAnimatedFrames, nullptr);
        for (WORD a = 0; a < model.m_animationCount; ++a)
            EXPECT_LT(model.m_pAnimations[a].start, model.m_pAnimations[a].end) << a;
        // Every animation poses the model; the last one too.
        model.SetAnimation(static_cast<WORD>(model.m_animationCount - 1));
        // Only the last animation is posed and drawn. A nonzero drawn-container count shows that
        // its frames reach the renderer.
        model.Animate(12.0f);
        model.Render(nullptr, false);
        EXPECT_GT(model.m_containersDrawn, 0u);
        // The collision box keeps well inside a 64-unit corridor.
        const CBoundingBox* box = model.ModelBox();
        ASSERT_NE(box, nullptr);
        const D3DXVECTOR3 size = box->max - box->min;
        EXPECT_LT(size.x, 56.0f);
        EXPECT_LT(size.z, 56.0f);
        EXPECT_GT(size.y, 20.0f);
        EXPECT_LT(size.y, 70.0f);
        // Skinned entries name the model without its extension, so ".x" is added before the
        // texture names are read.
        ExpectTexturesLoad(e.GameName() + ".x");
    }
}

// The bone poses the file gives match the generator's: the file's key
// rotations come out as the rotations meant.
TEST_F(ContentTest, PlayerWalkPoseMatchesTheGenerator)
{
    CXModelSet set(1);
    // This is the same character the generator's "greedy" recipe makes. Its three animations are
    // each posed at one tick and compared bone by bone.
    ASSERT_EQ(set.LoadModel("3d_datas\\greedys", 0, nullptr), S_OK);
    CSkinnedXModel& model = *set.m_models[0];
    const content::SkinnedModel made = content::MakeCharacter("greedy");
    const std::vector<content::TimelineRange> ranges = content::Timeline(made);
    for (int animation = 0; animation < 3; ++animation) {
        const float tick = 6.0f; // on a key
        model.SetAnimation(static_cast<WORD>(animation));
        model.Animate(tick);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The root's local matrix is set to identity so the combined matrices hold only the bone
        // chain. Comparing each bone with "body" also cancels any shared offset.
        model.m_pFrameRoot->matLocal = identity;
        ASSERT_EQ(model.UpdateFrames(model.m_pFrameRoot, &identity), S_OK);
        const std::vector<D3DXMATRIX> frames = made.BoneFrames(made.PoseAt(animation, tick));
        auto origin = [&](const char* bone) {
            SkinFrame* f = model.m_pFrameRoot->FindFrame(bone);
            EXPECT_NE(f, nullptr) << bone;
            return f ? D3DXVECTOR3(f->matCombined._41, f->matCombined._42, f->matCombined._43) : D3DXVECTOR3();
        };
        for (const char* bone : {"armL", "armR", "legL", "head"}) {
            SCOPED_TRACE(std::string(bone) + " in " + made.animations[static_cast<std::size_t>(animation)].name);
            const D3DXMATRIX meant = content::ToFileSpace(frames[static_cast<std::size_t>(made.FindBone(bone))]);
            const D3DXMATRIX body = content::ToFileSpace(frames[static_cast<std::size_t>(made.FindBone("body"))]);
            const D3DXVECTOR3 got = origin(bone) - origin("body");
            EXPECT_NEAR(got.x, meant._41 - body._41, 0.01f);
            EXPECT_NEAR(got.y, meant._42 - body._42, 0.01f);
            EXPECT_NEAR(got.z, meant._43 - body._43, 0.01f);
        }
    }
    // The generator's timeline is expected to hold three ranges, matching the three animations
    // posed in the loop above.
    EXPECT_EQ(ranges.size(), 3u);
}

TEST_F(ContentTest, ItemModelsLoad)
{
    for (const ManifestEntry& e : OfKind("model")) {
        SCOPED_TRACE(Where(e));
        CTexturedModel model;
        ASSERT_EQ(model.LoadX(e.GameName().c_str()), S_OK);
        EXPECT_GT(model.GetFaceCount(), 0u);
        EXPECT_GT(model.GetSubsetCount(), 0u);
        ExpectTexturesLoad(e.GameName());
    }
}

// This is a plain test rather than a ContentTest, so it does not run in the data folder. Paths are
// joined to TORVIK_DATA_DIR instead.
TEST(ContentSound, EffectsAndMusicPlayThroughTheMixer)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096), 0) << Mix_GetError();
    const fs::path data(TORVIK_DATA_DIR);
    for (const ManifestEntry& e : OfKind("sound")) {
        SCOPED_TRACE(Where(e));
        Mix_Chunk* chunk = Mix_LoadWAV((data / e.path).string().c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        // At 22050 Hz, 16-bit stereo, one second is 22050 * 2 channels * 2 bytes = 88200 bytes. So
        // an alen of 44100 is 0.5 s.
        const double seconds = chunk->alen / (22050.0 * 2 * 2);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 3.0);
        Mix_FreeChunk(chunk);
    }
    for (const ManifestEntry& e : OfKind("music")) {
        SCOPED_TRACE(Where(e));
        Mix_Music* music = Mix_LoadMUS((data / e.path).string().c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        EXPECT_GT(Mix_MusicDuration(music), 20.0);
        // A loop count of -1 repeats the music without end, so it is halted at once after
        // starting.
        EXPECT_EQ(Mix_PlayMusic(music, -1), 0);
        Mix_HaltMusic();
        Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Every entry of the text tables emptied, so that what the reading fills shows.
void ClearTextTables()
{
    // Each memset uses sizeof of the whole table, zeroing every entry and not only the first.
    std::memset(g_szIntroTexts, 0, sizeof g_szIntroTexts);
    std::memset(g_szHelpLeft, 0, sizeof g_szHelpLeft);
    std::memset(g_szHelpRight, 0, sizeof g_szHelpRight);
    std::memset(g_szOptionLines, 0, sizeof g_szOptionLines);
    std::memset(g_szTutorialTitles, 0, sizeof g_szTutorialTitles);
    std::memset(g_szTutorialTexts, 0, sizeof g_szTutorialTexts);
    std::memset(g_szQuitQuestion, 0, sizeof g_szQuitQuestion);
    std::memset(g_szPauseQuestion, 0, sizeof g_szPauseQuestion);
    std::memset(g_szPressKey, 0, sizeof g_szPressKey);
    std::memset(g_szChoices, 0, sizeof g_szChoices);
    std::memset(g_szMessages, 0, sizeof g_szMessages);
    std::memset(g_szBonusNames, 0, sizeof g_szBonusNames);
    std::memset(g_szBonusTexts, 0, sizeof g_szBonusTexts);
}

TEST_F(ContentTest, TextFileHasEverySectionWithinItsLimits)
{
    ZipHandle* archive = OpenZipFile(g_szVersionArchive, g_szArchivePassword);
    ASSERT_NE(archive, nullptr);
    int index = -1;
    ZipItemInfo info{};
    ASSERT_EQ(FindZipItem(archive, g_szTextFile, true, &index, &info), ZR_OK);
    std::string text(info.uncompressedSize, '\0');
    // The whole item is unpacked into a buffer of exactly its uncompressed size; this call's
    // expected return is ZR_MORE.
    ASSERT_EQ(UnzipItemToMemory(archive, index, text.data(), info.uncompressedSize), ZR_MORE);
    CloseZip(archive);

    ClearTextTables();
    std::istringstream in(text);
    ReadTextTables(in);
    // A line over its limit or a missing count stops the reading where it is:
    // read to the end, the file holds nothing the game leaves unread.
    in >> std::ws;
    EXPECT_TRUE(in.eof()) << "the reading stopped at byte " << in.tellg() << " of " << text.size();
    // The sections' counts: 6 intro texts, 9 help rows, 19 option lines, 28
    // tutorial pages, 3 questions, 2 choices, 33 messages, 18 bonus pages.
    // A table with room to spare shows where its section ends; full tables
    // show every line, and the file's line total pins their counts.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              1 + 6 + 1 + 9 * 2 + 1 + 19 + 28 * 2 + 3 + 2 + 1 + 33 + 1 + 18 * 2);
    std::vector<std::string> window; // texts the tutorial window draws in pieces
    for (int i = 0; i < kIntroTextCount; ++i) {
        EXPECT_NE(g_szIntroTexts[i][0], '\0') << "intro text " << i;
        window.push_back(g_szIntroTexts[i]);
    }
    for (int i = 0; i < kHelpRowCount; ++i) {
        // Only the first 9 help rows may hold text, on both sides; any later row of the table must
        // stay empty.
        EXPECT_EQ(g_szHelpLeft[i][0] != '\0', i < 9) << "help row " << i;
        EXPECT_EQ(g_szHelpRight[i][0] != '\0', i < 9) << "help row " << i;
    }
    for (int i = 0; i < kOptionLineCount; ++i)
        EXPECT_NE(g_szOptionLines[i][0], '\0') << "option line " << i;
    // These tutorial pages are the ones added to the window texts checked for word breaks below.
    for (int p : {10, 11, 23, 24, 25, 26})
        window.push_back(g_szTutorialTexts[p]);
    EXPECT_NE(g_szQuitQuestion[0], '\0');
    EXPECT_NE(g_szPauseQuestion[0], '\0');
    EXPECT_NE(g_szPressKey[0], '\0');
    EXPECT_STREQ(g_szChoices[0], "No");
    EXPECT_STREQ(g_szChoices[1], "Yes");
    for (int i = 0; i < kMessageCount; ++i)
        EXPECT_NE(g_szMessages[i][0], '\0') << "message " << i;
    for (int k = 1; k < kBonusPageCount; ++k) {
        // Bonus pages are checked from 1. Pages 1 to 18 must have a name and the rest none; page 0
        // is not checked.
        EXPECT_EQ(g_szBonusNames[k][0] != '\0', k <= 18) << "bonus page " << k;
        if (k <= 18)
            window.push_back(g_szBonusTexts[k]);
    }

    // The points hint takes one number; no other text has a '%'.
    char formatted[kLongTextSize];
    // The hint is formatted with 300, and the result must show "300". This is the one text
    // expected to hold a number slot.
    FormatTextWithNumber(formatted, sizeof formatted, g_szTutorialTexts[kPointsHintText], 300);
    EXPECT_NE(std::string(formatted).find("300"), std::string::npos) << g_szTutorialTexts[kPointsHintText];
    // The file holds a single '%' in all, so no other text can take a number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '%'), 1);
    // Window texts break between words at every 23rd character.
    for (const std::string& t : window) {
        SCOPED_TRACE(t);
        // Cuts fall at each multiple of kWindowPiece below the text's length, and a space must sit
        // just before or at each cut. For example, with a piece of 23, a 50-character text is
        // checked at t[22] or t[23], then at t[45] or t[46].
        for (std::size_t cut = content::kWindowPiece; cut < t.size(); cut += content::kWindowPiece)
            EXPECT_TRUE(t[cut - 1] == ' ' || t[cut] == ' ') << "a word is cut at " << cut;
    }
}

} // namespace
