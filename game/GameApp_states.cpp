// The per-frame callbacks, the splash screen and the game set-up.
//
// FrameMove and Render dispatch on the game state; only the states the
// front end reaches so far have their full behaviour (splash, menus, play and
// the game update of the states around it). A new game (loading, level
// start) is refused with E_NOTIMPL, which closes the window cleanly.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "game/TextTables.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"
#include "platform/win32/path.h"

#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr UINT kTextureCapacity = 255;
constexpr float kSplashSeconds = 4.0f;
constexpr D3DCOLOR kSplashBackground = 0x00ABC2D3;
constexpr float kSplashWidth = 512.0f;
constexpr int kPictureFont = 0;
constexpr int kPictureSplash = 12;

}  // namespace

HRESULT CMyD3DApplication::FrameMove()
{
    if (!m_mouseWanted) {
        ClearMouseButtons();
        return S_OK;
    }
    ReadMouseEvents();

    const float dt = elapsedTime;
    switch (CurrentState()) {
    case kStateSplash:
        ReadMenuKeys(&m_input);
        UpdateSplash(dt);
        return S_OK;
    case kStateMenus:
        ReadMenuKeys(&m_input);
        UpdateMenu(dt);
        return S_OK;
    case kStateLoading: {
        Pause(TRUE);
        const HRESULT hr = LoadGameResources();
        Pause(FALSE);
        return hr;
    }
    case kStatePlaying:
        ReadGameKeys(&m_input);
        m_menuItem = 0;
        SteerPlayer();
        return UpdateGame(dt);
    case kStateGetReady:
    case kStateLevelDone:
    case kStateLifeLost:
    case kStateGameOver:
    case kStateAllLevelsDone:
    case kStateNameEntry:
    case kStateTutorial:
        ReadGameKeys(&m_input);
        return UpdateGame(dt);
    case kStatePause:
        ReadGameKeys(&m_input);
        return S_OK;
    default:
        return S_OK;
    }
}

HRESULT CMyD3DApplication::Render()
{
    if (exitRequested)
        return S_OK;
    HRESULT hr = S_OK;
    switch (CurrentState()) {
    case kStateSplash:
        hr = RenderSplash();
        break;
    case kStateMenus:
        hr = RenderMenu();
        break;
    case kStateLoading:
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        break;
    default:
        hr = RenderGame();
        break;
    }
    // After a load error the device was re-created under the box: nothing more is drawn.
    if (SUCCEEDED(hr))
        DrawMouseCursor();
    return hr;
}

void CMyD3DApplication::UpdateSplash(float dt)
{
    m_splashTimer.Advance(dt);
    // Enter or Escape skips the rest of the picture.
    if (m_splashTimer.remaining <= 0.0f || m_input.enter || m_input.escape) {
        m_firstStart = 0;
        m_pGameState->SetState(kStateMenus);
    }
}

HRESULT CMyD3DApplication::RenderSplash()
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSplashBackground, 1.0f, 0);
    if (FAILED(device->BeginScene()))
        return S_OK;
    IDirect3DTexture8* picture = g_pTextureManager ? g_pTextureManager->GetTexture(m_pictures[kPictureSplash]) : nullptr;
    if (picture && g_pSprite) {
        // The 512 x 480 picture at the full screen height, centred across.
        const D3DXVECTOR2 scale(g_UiScale[4], g_UiScale[4]);
        const float width = kSplashWidth * g_UiScale[4];
        const D3DXVECTOR2 at((static_cast<float>(backBufferDesc.Width) - width) / 2.0f, 0.0f);
        g_pSprite->Draw(picture, nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFF);
    }
    device->EndScene();
    return S_OK;
}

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
    m_save.Read("data.sav", g_szSaveIdentity);

    // Intro music at the saved volume.
    if (m_pMusic) {
        if (m_pMusic->music)
            Mix_FreeMusic(m_pMusic->music);
        delete m_pMusic;
    }
    m_pMusic = new MusicTrack{nullptr, 64};
    m_pMusic->music = Mix_LoadMUS(ResolveGamePath("sons\\intro.ogg").c_str());
    int volume = m_save.musicVolume;
    m_pMusic->volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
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
    ResetTutorialFlags();
    ReadTextTables(m_textFilePath);
    m_pGameState->m_levelsPlayed = g_CurrentLevel;

    m_theme = 0;
    g_Score = 0;
    elapsedTime = 0.0f;
    m_tutorialPage = 28;
    m_introIndex = 0;
    showCursorWhenFullscreen = FALSE;
    m_input.cameraMode = 1;
    m_cameraMode = 1;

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
        m_menuPage = -1;
    }

    m_inputCooldown.Start(0.0f);
    m_cursorTimer.Start(10.0f);
    return S_OK;
}

void CMyD3DApplication::LoadFrontEndTextures()
{
    m_pictures[0] = g_pTextureManager->AddTexture("font.s3d", g_szVersionArchive);
    m_pictures[12] = g_pTextureManager->AddTexture("logos.s3d", g_szVersionArchive);
    m_pictures[3] = g_pTextureManager->AddTexture("titre.s3d", g_szVersionArchive);
    m_pictures[5] = g_pTextureManager->AddTexture("menus.s3d", g_szVersionArchive);
    ExtractTextFile(m_textFilePath);
}

void CMyD3DApplication::ResetTutorialFlags()
{
    m_tutorialPage = 28;
    std::memset(m_tutorialUnseen, 1, sizeof(m_tutorialUnseen));
    std::memset(m_tutorialUnseenNext, 1, sizeof(m_tutorialUnseenNext));
    std::memset(m_introPending, 1, sizeof(m_introPending));
    std::memset(m_bonusUnseen, 1, sizeof(m_bonusUnseen));
    std::memset(m_bonusUnseenNext, 1, sizeof(m_bonusUnseenNext));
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
    return E_NOTIMPL;
}

HRESULT CMyD3DApplication::LoadLevel(bool)
{
    return E_NOTIMPL;
}
