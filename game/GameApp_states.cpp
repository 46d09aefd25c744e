// The per-frame callbacks: FrameMove dispatches on the game state (splash,
// menus, loading, get ready, play, level done, life lost, game over, all
// levels done, pause, name entry, tutorial page) and runs its transitions;
// Render draws the state's picture and the mouse cursor.
//
// Long operations (the game's resources, a level start, the return to the
// menus) are bracketed by Pause so that their time is not a frame's time.
// "data.sav" is written after every level start, when a game ends, after the
// name entry and when the game is left from the pause menu.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "game/Menu.h"
#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"

#include <cstring>

namespace {

constexpr D3DCOLOR kSplashBackground = 0x00ABC2D3;
constexpr float kSplashWidth = 512.0f;
constexpr int kPictureSplash = 12;
constexpr float kInputCooldown = 0.5f;
constexpr int kMusicFadeMs = 200;
constexpr int kNameLength = 8;
constexpr std::uint8_t kDownBit = 0x80;

bool NewlyPressed(const InputState& input, int code)
{
    return (input.keys[code] & kDownBit) != 0 && (input.previousKeys[code] & kDownBit) == 0;
}

// Keys that never type a character into a name.
bool SkippedInName(int code)
{
    return code == DIK_BACK || code == DIK_TAB || code == DIK_RETURN || code == DIK_LCONTROL || code == DIK_GRAVE ||
           code == DIK_LSHIFT || code == DIK_BACKSLASH;
}

}  // namespace

void CMyD3DApplication::SaveProgress()
{
    m_save.Write("data.sav");
}

HRESULT CMyD3DApplication::ReturnToMenusAfterLevelError()
{
    // The load error's box re-created the device, which already brought the
    // menus back; the game is ended here in any case, as after a game over.
    m_levelLoadFailed = 0;
    Pause(TRUE);
    m_pGameState->SetState(kStateLoading);
    g_CurrentLevel -= 1;
    const HRESULT hr = InitGame();
    Pause(FALSE);
    return hr;
}

HRESULT CMyD3DApplication::FrameMove()
{
    if (!m_mouseWanted) {
        ClearMouseButtons();
        return S_OK;
    }
    ReadMouseEvents();

    // The frame time enters here, once, and goes to every step as a value.
    const float dt = elapsedTime;
    const HRESULT hr = RunGameState(dt);
    // The HUD's part of a frame that draws it, after the state's transitions.
    if (SUCCEEDED(hr) && HudDrawn())
        UpdateHud(dt);
    return hr;
}

HRESULT CMyD3DApplication::RunGameState(float dt)
{
    const int state = CurrentState();
    switch (state) {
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
        if (FAILED(hr)) {
            Pause(FALSE);
            return m_levelLoadFailed ? ReturnToMenusAfterLevelError() : hr;
        }
        m_hudTimer.Start(0.0f);
        Pause(FALSE);
        m_menuItem = 0;
        if (const CPlayer* player = Player0())
            g_Score = player->m_score;
        const HRESULT update = UpdateGame(0.0f);
        m_pGameState->SetState(kStateGetReady);
        m_inputCooldown.Start(kInputCooldown);
        m_pMazeWorld->AttachPlayer(0);
        return update;
    }

    case kStateGetReady:
    case kStateTutorial: {
        ReadGameKeys(&m_input);
        if (!AnyKeyOrClick())
            return UpdateGame(dt);
        DismissTutorialPage();
        ClearMouseButtons();
        m_mouse.x = m_mouse.centreX = m_mouse.width / 2;
        m_mouse.y = m_mouse.centreY * 80 / 100;
        // Play: the left button steers while held, the others fire once per press.
        if (!m_mouse.continuous[kMouseLeft]) {
            m_mouse.held[kMouseLeft] = 0;
            m_mouse.click[kMouseLeft] = 0;
            m_mouse.continuous[kMouseLeft] = 1;
        }
        for (int b : {kMouseRight, kMouseMiddle}) {
            if (m_mouse.continuous[b]) {
                m_mouse.held[b] = 0;
                m_mouse.click[b] = 0;
                m_mouse.continuous[b] = 0;
            }
        }
        if (state == kStateGetReady && m_pMazeWorld) {
            m_pMazeWorld->AttachPlayer(0);
            if (CPlayer* player = Player0())
                player->LeaveVehicle();
        }
        m_pGameState->SetState(kStatePlaying);
        return S_OK;
    }

    case kStatePlaying:
        ReadGameKeys(&m_input);
        if (TutorialPagePending())
            m_pGameState->SetState(kStateTutorial);
        m_menuItem = 0;
        SteerPlayer(dt);
        return UpdateGame(dt);

    case kStateLevelDone:
    case kStateLifeLost: {
        ReadGameKeys(&m_input);
        if (m_pMusic && m_pMusic->music)
            Mix_FadeOutMusic(kMusicFadeMs);
        HRESULT r = UpdateGame(dt);
        if (AnyKeyOrClick()) {
            Pause(TRUE);
            r = LoadLevel(state == kStateLevelDone);
            if (FAILED(r)) {
                Pause(FALSE);
                return m_levelLoadFailed ? ReturnToMenusAfterLevelError() : r;
            }
            m_pGameState->SetState(kStatePlaying);
            Pause(FALSE);
            SaveProgress();
        }
        return r;
    }

    case kStateGameOver:
    case kStateAllLevelsDone: {
        ReadGameKeys(&m_input);
        HRESULT r = UpdateGame(dt);
        if (AnyKeyOrClick()) {
            if (state == kStateAllLevelsDone)
                SaveProgress();
            m_highScoreRank = m_save.GetHighScoreRank(g_Score);
            if (state == kStateGameOver)
                SaveProgress();
            if (m_highScoreRank >= 0) {
                m_pGameState->SetState(kStateNameEntry);
                // Eight blanks, and zeros behind them: the cursor may stand on the ninth place.
                std::memset(m_playerName, 0, sizeof(m_playerName));
                std::memset(m_playerName, ' ', kNameLength);
                m_nameLength = 0;
            } else {
                Pause(TRUE);
                m_pGameState->SetState(kStateLoading);
                g_CurrentLevel -= 1;
                r = InitGame();
                if (state == kStateAllLevelsDone)
                    m_menuPage = kPageMain;
                Pause(FALSE);
            }
        }
        return r;
    }

    case kStatePause: {
        ReadGameKeys(&m_input);
        const int row = static_cast<int>(static_cast<float>(m_spriteText.m_cellSize) * m_spriteText.m_scaleY) * 2;
        g_MenuOriginX = g_UiScale[0] * 160.0f;
        g_MenuItemUnderMouse = row > 0 ? m_mouse.y / row - 5 : 0;
        g_MenuOriginY = static_cast<float>(5 * row);
        bool chosen = SelectMenuItem(&m_menuItem, 1, true);
        if (m_input.escape)
            chosen = false;
        if (!chosen)
            return S_OK;
        HRESULT r = S_OK;
        Pause(TRUE);
        if (m_menuItem == 1) {
            if (g_CurrentLevel - 1 > static_cast<int>(m_save.highestLevel))
                m_save.highestLevel = static_cast<std::uint8_t>(g_CurrentLevel - 1);
            SaveProgress();
            m_pGameState->SetState(kStateMenus);
            g_CurrentLevel -= 1;
            r = InitGame();
        } else {
            m_inputCooldown.Advance(dt);
            m_pGameState->SetState(kStatePlaying);
        }
        Pause(FALSE);
        return r;
    }

    case kStateNameEntry: {
        ReadGameKeys(&m_input);
        HRESULT r = UpdateGame(dt);
        m_playerName[m_nameLength] = '-';
        if (NewlyPressed(m_input, DIK_BACK)) {
            m_playerName[m_nameLength] = ' ';
            if (m_nameLength > 0)
                m_nameLength -= 1;
            m_playerName[m_nameLength] = '-';
        } else {
            for (int code = 2; code <= 51; ++code) {
                if (SkippedInName(code) || !NewlyPressed(m_input, code))
                    continue;
                if (m_nameLength < kNameLength) {
                    m_playerName[m_nameLength] = g_KeyCharMap[code];
                    m_nameLength += 1;
                } else {
                    m_nameLength = kNameLength;
                    m_playerName[kNameLength] = '-';
                }
                break;
            }
        }
        if (m_input.enter) {
            m_playerName[m_nameLength] = '\0';
            m_save.SetHighScoreName(m_playerName, m_highScoreRank);
            SaveProgress();
            Pause(TRUE);
            m_mouse.click[kMouseLeft] = 0;
            m_input.enter = 0;
            m_pGameState->SetState(kStateLoading);
            g_CurrentLevel -= 1;
            r = InitGame();
            m_menuPage = kPageHighScores;
            SetMenuKeyDelay(0.07f);
            Pause(FALSE);
        }
        return r;
    }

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
