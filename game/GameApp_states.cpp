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

LRESULT CMyD3DApplication::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window closes: options, keys and scores are kept, also when a
    // failure ends the run. Not after the quit page (it saved), or before the
    // set-up read the record.
    if (message == WM_CLOSE && window == hWnd && !exitRequested && m_saveRead)
        SaveProgress();
    return CD3DGameApp::MsgProc(window, message, wParam, lParam);
}

HRESULT CMyD3DApplication::EndGame(int state)
{
    Pause(TRUE);
    m_pGameState->SetState(state);
    g_CurrentLevel -= 1;
    const HRESULT hr = InitGame();
    Pause(FALSE);
    return hr;
}

HRESULT CMyD3DApplication::ReturnToMenusAfterLevelError()
{
    // The load error's box re-created the device, which already brought the
    // menus back; the game is ended here in any case, as after a game over.
    m_levelLoadFailed = 0;
    return EndGame(kStateLoading);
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
    case kStateMenus:
        return RunFrontEnd(state, dt);
    case kStateLoading:
        return RunLoading();
    case kStateGetReady:
    case kStateTutorial:
        return RunPageWait(state, dt);
    case kStatePlaying:
        return RunPlay(dt);
    case kStateLevelDone:
    case kStateLifeLost:
        return RunLevelEnd(state, dt);
    case kStateGameOver:
    case kStateAllLevelsDone:
        return RunGameEnd(state, dt);
    case kStatePause:
        return RunPause(dt);
    case kStateNameEntry:
        return RunNameEntry(dt);
    default:
        return S_OK;
    }
}

HRESULT CMyD3DApplication::RunFrontEnd(int state, float dt)
{
    ReadMenuKeys(&m_input);
    if (state == kStateSplash)
        UpdateSplash(dt);
    else
        UpdateMenu(dt);  // its answer is not the frame's
    return S_OK;
}

HRESULT CMyD3DApplication::RunLoading()
{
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
    // The game's first frame: the player settles, the game waits on a key.
    CGameSession& session = Session();
    session.FirstFrame();
    m_inputCooldown.Start(kInputCooldown);
    return S_OK;
}

HRESULT CMyD3DApplication::RunPageWait(int state, float dt)
{
    ReadGameKeys(&m_input);
    if (!AnyKeyOrClick(dt))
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
    Session().EnterPlay(state == kStateGetReady);
    return S_OK;
}

HRESULT CMyD3DApplication::RunPlay(float dt)
{
    ReadGameKeys(&m_input);
    if (TutorialPagePending())
        m_pGameState->SetState(kStateTutorial);  // the rest of the frame still runs
    m_menuItem = 0;
    SteerPlayer(dt);
    return UpdateGame(dt);
}

HRESULT CMyD3DApplication::RunLevelEnd(int state, float dt)
{
    ReadGameKeys(&m_input);
    if (m_pMusic && m_pMusic->music)
        Mix_FadeOutMusic(kMusicFadeMs);
    HRESULT r = UpdateGame(dt);
    if (!AnyKeyOrClick(dt))
        return r;
    // The next level, or this one again; play resumes at once.
    Pause(TRUE);
    r = LoadLevel(state == kStateLevelDone);
    if (FAILED(r)) {
        Pause(FALSE);
        return m_levelLoadFailed ? ReturnToMenusAfterLevelError() : r;
    }
    m_pGameState->SetState(kStatePlaying);
    Pause(FALSE);
    SaveProgress();
    return r;
}

HRESULT CMyD3DApplication::RunGameEnd(int state, float dt)
{
    ReadGameKeys(&m_input);
    const HRESULT r = UpdateGame(dt);
    if (!AnyKeyOrClick(dt))
        return r;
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
        return r;
    }
    const HRESULT ended = EndGame(kStateLoading);
    if (state == kStateAllLevelsDone)
        m_menuPage = kPageMain;
    return ended;
}

HRESULT CMyD3DApplication::RunPause(float dt)
{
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
    if (m_menuItem == 1) {
        // Quit: the highest level reached is kept.
        if (g_CurrentLevel - 1 > static_cast<int>(m_save.highestLevel))
            m_save.highestLevel = static_cast<std::uint8_t>(g_CurrentLevel - 1);
        SaveProgress();
        return EndGame(kStateMenus);
    }
    Pause(TRUE);
    m_inputCooldown.Advance(dt);
    m_pGameState->SetState(kStatePlaying);
    Pause(FALSE);
    return S_OK;
}

HRESULT CMyD3DApplication::RunNameEntry(float dt)
{
    ReadGameKeys(&m_input);
    const HRESULT r = UpdateGame(dt);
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
    if (!m_input.enter)
        return r;
    m_playerName[m_nameLength] = '\0';  // cuts the cursor off
    m_save.SetHighScoreName(m_playerName, m_highScoreRank);
    SaveProgress();
    m_mouse.click[kMouseLeft] = 0;
    m_input.enter = 0;
    const HRESULT ended = EndGame(kStateLoading);
    m_menuPage = kPageHighScores;
    SetMenuKeyDelay(0.07f);
    return ended;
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
