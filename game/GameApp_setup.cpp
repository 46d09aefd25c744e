// The game set-up: the front end of every return to the menus (InitGame),
// the resources of a new game (LoadGameResources), the tutorial flags and
// the display mode written on quitting.
//
// A picture, sound, music or text that cannot be loaded is left empty
// without a message. The bonus pictures, the item models, the player's and
// the monsters' models are needed: without them LoadGameResources shows the
// load error (standard error names the file and why) and answers its
// failure, and the state machine ends the run, which then fails.
//
// The texts come from the copy of "e.txt" in the player's folder, or straight
// from the archive when that copy cannot be written or read.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "game/Menu.h"
#include "game/TextTables.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "media/Zip.h"
#include "models/ParticleSystem.h"
#include "models/XModelSet.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

const char* const g_MonsterModelNames[kMonsterModelCount] = {
    "3d_datas\\monstre", "3d_datas\\indestructible", "3d_datas\\fou",         "3d_datas\\proche",
    "3d_datas\\simplet", "3d_datas\\bouledepics",    "3d_datas\\fantomas", "3d_datas\\robot",
};

const D3DXVECTOR3 g_MonsterScales[kMonsterModelCount] = {
    D3DXVECTOR3(1.3f, 1.5f, 1.3f), D3DXVECTOR3(0.8f, 1.0f, 0.8f), D3DXVECTOR3(0.8f, 1.0f, 0.8f),
    D3DXVECTOR3(1.7f, 1.5f, 1.7f), D3DXVECTOR3(1.7f, 1.5f, 1.7f), D3DXVECTOR3(1.0f, 1.0f, 1.0f),
    D3DXVECTOR3(1.2f, 1.5f, 1.2f), D3DXVECTOR3(1.7f, 1.5f, 1.7f),
};

namespace {

constexpr UINT kTextureCapacity = 255;
constexpr float kSplashSeconds = 4.0f;
constexpr int kPictureFont = 0;
constexpr DWORD kModelCapacity = 60;
constexpr WORD kMeshSlotCount = 50;
constexpr int kStartingLives = 4;

// Tutorial pictures 7 to 30 ("tutorial\" + name + ".jpg").
constexpr const char* kTutorialPictureNames[] = {
    "teleport", "endteleport", "fusee", "waggon", "skate", "fusee",
    "fence", "trappe", "dalle", "plateform", "pic", "pic_glace", "glisse", "canon", "laser", "tourelle",
    "red", "inv", "crazy", "proche", "simplet", "boulepic", "ghost", "robot",
};

// Sound-effect slots, in slot order; null-terminated.
constexpr const char* kSoundEffectFiles[] = {
    "sons\\bonus.ogg",    "sons\\explosion2.ogg", "sons\\teleport.ogg", "sons\\boing.ogg",
    "sons\\speed.ogg",    "sons\\saut.ogg",       "sons\\tir.ogg",      "sons\\finish.ogg",
    "sons\\crunch.ogg",   "sons\\artifice.ogg",   "sons\\xpoint.ogg",   "sons\\vie.ogg",
    "sons\\dying.ogg",    "sons\\shoot.ogg",      "sons\\gobe.ogg",     nullptr,
};

// Bonus pictures by sprite index ("bonus\" + name, from the data archive).
constexpr const char* kBonusPictures[] = {
    nullptr, "pion.dds", "explosion1.dds", "explosion2.dds", "explosion3.dds",
    "100pts.dds", "200pts.dds", "300pts.dds", "freeze.dds",
};

// Item models 1 to 20 ("3d_datas\" + name + ".x").
constexpr const char* kItemModels[] = {
    nullptr,  "fantome", "speed", "teleport", "endteleport", "vie",     "etoile3d", "etoile3",
    "shield", "pomme",   "poire", "banane",   "ananas",      "diamant", "tresor",   "lampe",
    "fusee",  "chariot", "skate", "fusee",    "cado",
};

// The player on foot, then on its vehicles (the fifth repeats the rocket).
constexpr const char* kPlayerModels[] = {
    "3d_datas\\greedys", "3d_datas\\greedy_fusee", "3d_datas\\greedy_chariot", "3d_datas\\greedy_skate",
    "3d_datas\\greedy_fusee",
};

// "<file>: <why>" for a game file a loader refused with hr: the system's
// reason when the file cannot be opened, else the loader's code.
std::string FileProblem(const std::string& gamePath, HRESULT hr)
{
    const std::string path = ResolveGamePath(gamePath);
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const int openError = errno;
    if (!file)
        return path + ": " + std::strerror(openError);
    std::fclose(file);
    char why[64];
    std::snprintf(why, sizeof why, "cannot be loaded (0x%08X)", static_cast<unsigned>(hr));
    return path + ": " + why;
}

// "<archive>: <item>: <why>" for a picture of an archive that did not load.
std::string ArchivePictureProblem(const char* archive, std::string item)
{
    std::replace(item.begin(), item.end(), '\\', '/');
    const std::string path = ResolveGamePath(archive ? archive : "");
    ZipHandle* zip = OpenZipFile(archive, g_szArchivePassword);
    if (!zip) {
        errno = 0;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const int openError = errno;
        if (file)
            std::fclose(file);
        return path + ": " + (file ? "not an archive that can be read" : std::strerror(openError));
    }
    int index = -1;
    FindZipItem(zip, item.c_str(), true, &index, nullptr);
    CloseZip(zip);
    return path + ": " + item + (index < 0 ? ": not in the archive" : ": not a picture that can be read");
}

void FreeMusic(MusicTrack* track)
{
    if (track && track->music) {
        Mix_FreeMusic(track->music);
        track->music = nullptr;
    }
}

}  // namespace

HRESULT CMyD3DApplication::InitGame()
{
    if (exitRequested)
        return S_OK;
    g_pd3dDevice = device;
    ReleaseGameObjects();
    m_waitingForKey = 0;
    if (g_CurrentLevel < 0)
        g_CurrentLevel = 0;
    if (g_CurrentLevel >= kLevelCount)
        g_CurrentLevel = kLevelCount - 1;
    // Read at the first start only: the game is the only writer of the
    // file, so the record in memory stays the newest, also when a save failed.
    if (!m_saveRead)
        ReadSaveRecord();

    // Intro music at the saved volume.
    FreeMusic(m_pMusic);
    delete m_pMusic;
    m_pMusic = new MusicTrack{nullptr, 64};
    m_pMusic->music = Mix_LoadMUS(ResolveGamePath("sons\\intro.ogg").c_str());
    m_pMusic->volume = std::clamp(static_cast<int>(m_save.musicVolume), 0, 100);
    if (m_pMusic->music) {
        Mix_VolumeMusic(m_pMusic->volume);
        Mix_FadeInMusic(m_pMusic->music, -1, 1000);
    }

    g_pTextureManager = new CTextureManager(kTextureCapacity);
    LoadFrontEndTextures();
    m_pictures[2] = g_pTextureManager->AddTexture("tor_1.jpg", g_szVersionArchive);
    m_pictures[13] = g_pTextureManager->AddTexture("tor_2.jpg", g_szVersionArchive);
    m_pictures[1] = g_pTextureManager->AddTexture("intro/cursor.tga", g_szDataArchive);
    m_pictures[9] = g_pTextureManager->AddTexture("intro/cadre.s3d", g_szDataArchive);
    m_pictures[10] = g_pTextureManager->AddTexture("intro/power.dds", g_szDataArchive);
    m_pictures[4] = g_pTextureManager->AddTexture("tutorial\\fenetre.tga", nullptr);
    g_texParticle = g_pTextureManager->AddTexture("bonus/particule.dds", g_szDataArchive);
    g_texParticleAlpha = g_pTextureManager->AddTexture("bonus/particule_alpha.tga", g_szDataArchive);
    g_texStar = g_pTextureManager->AddTexture("bonus/etoile2.tga", g_szDataArchive);
    g_texStarShot = g_pTextureManager->AddTexture("bonus/tir_etoile.tga", g_szDataArchive);
    g_texBall = g_pTextureManager->AddTexture("bonus/boule.tga", g_szDataArchive);
    g_pTextureManager->AddTexture("bonus/shoes.dds", g_szDataArchive);
    m_pictures[8] = g_pTextureManager->AddTexture("screenshots\\level_1.jpg", nullptr);

    m_menuItem = 0;
    m_menuRow = 0;
    ResetTutorialFlags();
    // Without a readable copy in the player's folder, straight from the archive.
    if (!ReadTextTables(m_textFilePath))
        ReadTextTablesFromArchive();
    m_pGameState->m_levelsPlayed = g_CurrentLevel;

    m_theme = 0;
    m_levelStep = 0;
    g_Score = 0;
    elapsedTime = 0.0f;
    m_tutorialPage = kNoTutorialPage;
    m_introIndex = 0;
    m_lastMouseRow = 0;
    showCursorWhenFullscreen = FALSE;
    m_input.cameraMode = 1;
    m_session.SetCameraMode(1);

    m_spriteText.m_textureId = m_pictures[kPictureFont];
    m_spriteText.m_cellSize = 20;
    m_spriteText.m_glyphsPerRow = 12;
    m_spriteText.m_spacing = 0.75f;
    UpdateScreenMetrics();

    if (m_mouse.continuous[kMouseLeft]) {
        m_mouse.click[kMouseLeft] = 0;
        m_mouse.held[kMouseLeft] = 0;
        m_mouse.continuous[kMouseLeft] = 0;
    }

    if (m_firstStart) {
        m_splashTimer.Start(kSplashSeconds);
        m_pGameState->SetState(kStateSplash);
        g_CurrentLevel = m_save.highestLevel;
    } else {
        m_pGameState->SetState(kStateMenus);
        m_menuPage = kPageMain;
    }
    ReturnToMainMenu(0);

    m_inputCooldown.Start(0.0f);
    m_cursorTimer.Start(10.0f);
    return S_OK;
}

void CMyD3DApplication::ReadSaveRecord()
{
    // A first start (no record anywhere) plays on the default keys.
    if (!m_save.Read("data.sav", g_szSaveIdentity) &&
        std::all_of(std::begin(m_save.keyBindings), std::end(m_save.keyBindings), [](std::uint8_t k) { return k == 0; })) {
        for (int i = 0; i < kKeyBindingCount; ++i)
            m_save.SetKeyBinding(static_cast<std::uint8_t>(i), g_DefaultKeys[i]);
    }
    m_saveRead = true;
}

void CMyD3DApplication::LoadFrontEndTextures()
{
    m_pictures[0] = g_pTextureManager->AddTexture("font.s3d", g_szVersionArchive);
    m_pictures[12] = g_pTextureManager->AddTexture("logos.s3d", g_szVersionArchive);
    m_pictures[3] = g_pTextureManager->AddTexture("titre.s3d", g_szVersionArchive);
    m_pictures[5] = g_pTextureManager->AddTexture("menus.s3d", g_szVersionArchive);
    ExtractTextFile(m_textFilePath);
}

void CMyD3DApplication::WriteDisplayConfig(ModeInfo* mode, const char* folder, BYTE writeAgain)
{
    if (writeConfig != 1 || !mode)
        return;
    mode->windowed = windowed;
    char path[MAX_PATH] = {};
    GetUserDataPath("configmode.cfg", folder, path);
    std::ofstream out;
    if (OpenGameStream(out, path)) {
        out << currentAdapter << '\n';
        WriteModeRecord(out, *mode);
        out << '\n';
    }
    writeConfig = writeAgain;
}

HRESULT CMyD3DApplication::LoadGameResources()
{
    m_levelLoadFailed = 0;
    delete m_pMazeWorld;
    m_pMazeWorld = nullptr;
    m_pGameWorld = nullptr;
    m_pGameState->m_pWorld = nullptr;

    // The game's music; LoadLevel starts it.
    if (!m_pMusic)
        m_pMusic = new MusicTrack{nullptr, 64};
    FreeMusic(m_pMusic);
    m_pMusic->music = Mix_LoadMUS(ResolveGamePath("sons\\music.ogg").c_str());

    m_pMazeWorld = new CMazeWorld(kModelCapacity, kMeshSlotCount);
    m_pGameWorld = m_pMazeWorld;

    // Tutorial pictures: the window frame, the six introduction pages, then
    // the vehicle and bonus description pages.
    if (g_pTextureManager) {
        m_tutorialPictures[0] = g_pTextureManager->AddTexture("tutorial\\fenetre.tga", nullptr);
        m_tutorialPictures[3] = g_pTextureManager->AddTexture("tutorial\\shoot.jpg", nullptr);
        m_tutorialPictures[2] = g_pTextureManager->AddTexture("tutorial\\jump.jpg", nullptr);
        m_tutorialPictures[1] = g_pTextureManager->AddTexture("tutorial\\touches.jpg", nullptr);
        m_tutorialPictures[5] = g_pTextureManager->AddTexture("tutorial\\bloc.jpg", nullptr);
        m_tutorialPictures[6] = g_pTextureManager->AddTexture("tutorial\\bonus_level.jpg", nullptr);
        m_tutorialPictures[4] = g_pTextureManager->AddTexture("tutorial\\ko.jpg", nullptr);
        int index = 7;
        for (const char* name : kTutorialPictureNames) {
            const std::string path = std::string("tutorial\\") + name + ".jpg";
            m_tutorialPictures[index++] = g_pTextureManager->AddTexture(path.c_str(), nullptr);
        }
    }

    m_pMazeWorld->LoadSoundEffects(kSoundEffectFiles, m_save.soundVolume);

    const int bonusPictureCount = static_cast<int>(std::size(kBonusPictures));
    HRESULT hr = m_pMazeWorld->LoadBonusTexturesN(kBonusPictures, &bonusPictureCount);
    if (FAILED(hr)) {
        // The loading stopped at the first picture left without an id.
        const DWORD* ids = m_pMazeWorld->m_bonusTextures;
        int failed = 0;
        while (failed + 1 < bonusPictureCount && (!kBonusPictures[failed] || (ids && ids[failed] != 0)))
            ++failed;
        const std::string cause =
            ArchivePictureProblem(g_szDataArchive, std::string("bonus\\") + kBonusPictures[failed]);
        return ShowLoadError(" Can't load 2D Bonus !", hr, cause.c_str());
    }

    const DWORD itemModelCount = static_cast<DWORD>(std::size(kItemModels)) - 1;
    const DWORD firstItemModel = m_pMazeWorld->m_nextModel;
    hr = m_pMazeWorld->LoadDataModels(kItemModels, &itemModelCount);
    if (FAILED(hr)) {
        // Every model tried took a place, the failed one too.
        const DWORD failed = std::clamp<DWORD>(m_pMazeWorld->m_nextModel - firstItemModel, 1, itemModelCount);
        const std::string cause = FileProblem(std::string("3d_datas\\") + kItemModels[failed] + ".x", hr);
        return ShowLoadError(" Can't load 3D Bonus !", hr, cause.c_str());
    }

    const DWORD firstPlayerSlot = m_pMazeWorld->m_pMeshSlots ? m_pMazeWorld->m_pMeshSlots->m_count : 0;
    hr = m_pMazeWorld->CreatePlayerMesh(0, kPlayerModels, static_cast<WORD>(std::size(kPlayerModels)), 0);
    if (FAILED(hr)) {
        // The models before the failed one stay in their slots.
        const DWORD loaded = m_pMazeWorld->m_pMeshSlots ? m_pMazeWorld->m_pMeshSlots->m_count - firstPlayerSlot : 0;
        const size_t failed = std::min<size_t>(loaded, std::size(kPlayerModels) - 1);
        const std::string cause = FileProblem(std::string(kPlayerModels[failed]) + ".x", hr);
        return ShowLoadError("Player files not found!", hr, cause.c_str());
    }

    CPlayer* player = Player0();
    const DWORD effectTextures[kEffectSlotCount] = {g_texParticle, g_texParticle, g_texParticle, g_texParticleAlpha,
                                                    g_texStar};
    for (int i = 0; i < kEffectSlotCount; ++i) {
        if (player->m_effects[i])
            player->m_effects[i]->textureId = effectTextures[i];
    }
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    player->SetShotTemplate(static_cast<int>(g_texStarShot), yellow, 40.0f);

    for (int kind = 0; kind < kMonsterModelCount; ++kind) {
        m_monsterModels[kind] = m_pMazeWorld->AddMesh(g_MonsterModelNames[kind], 0, &g_MonsterScales[kind]);
        if (m_monsterModels[kind] == -1) {
            const std::string cause = FileProblem(std::string(g_MonsterModelNames[kind]) + ".x", E_FAIL);
            return ShowLoadError("Monster files not found !", E_FAIL, cause.c_str());
        }
    }

    ResetTutorialFlags();
    m_pGameState->m_lives[0] = kStartingLives;
    return LoadLevel(true);
}
