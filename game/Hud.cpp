// The HUD: counters around the screen edges, the warnings of play, the
// message windows of the level-end states, the pause prompt and the hints.
// UpdateHud is its part of the frame's update (the warning's timer, the
// level shown, queued points counted into the score, the tutorial pages and
// hints, the count-up timer); RenderHud only reads.
#include "game/GameApp.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "actors/GameWorld.h"
#include "actors/Player.h"
#include "world/Item.h"
#include "world/Level.h"

#include <cstdio>
#include <cstring>

namespace {

// Draws the in-play HUD over the 3D frame and advances its few timed parts. Each frame UpdateHud
// caps the level number, counts queued points into the score while playing, steps the tutorial
// window before play, and restarts and advances the count-up timer in the level-end states.
// RenderHud draws the fixed counters on the screen edges, then one layer chosen by the game state.
// DrawScoreLine turns the count-up timer's progress into the score shown on the level-end windows.
// DrawTwoChoicePrompt lays out the pause question and its choices.
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;
constexpr D3DCOLOR kOrange = 0xFFFFC83C;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// Length of the level-end count-up in seconds; DrawScoreLine scales the score by this timer's
// progress.
constexpr float kCountUpSeconds = 1.0f;

// Character count as a float, for multiplying by the per-character advance.
float Length(const char* text)
{
    return static_cast<float>(std::strlen(text));
}

} // namespace

bool CMyD3DApplication::HudDrawn() const
{
    // No HUD while exiting, without a world or device, or in any state numbered below get-ready;
    // the check relies on the order of the state numbers.
    if (exitRequested || !m_pGameWorld || !device || CurrentState() < kStateGetReady)
        return false;
    const CPlayer* player = Player0();
    // A player whose model index is -1 has nothing to show yet, so there is no HUD either.
    return player && player->m_currentModel != -1;
}

void CMyD3DApplication::UpdateHud(float dt)
{
    if (!m_pGameState)
        return;
    CGameSession& session = Session();
    session.UpdateShotsWarning();
    // Caps the level number at kLevelCount so the level line never shows a higher value.
    if (g_CurrentLevel >= kLevelCount)
        g_CurrentLevel = kLevelCount;
    switch (m_pGameState->m_state) {
    case kStateGetReady:
    case kStateTutorial:
        UpdateTutorialWindow();
        break;
    case kStatePlaying:
        session.CountQueuedScore();
        UpdateItemHint();
        break;
    case kStateLevelDone:
    case kStateLifeLost:
    case kStateGameOver:
    case kStateAllLevelsDone:
    case kStateNameEntry:
        // While m_hudTimerRestart is nonzero the count-up starts over once and the flag is
        // cleared; later frames only advance it.
        if (m_hudTimerRestart) {
            m_hudTimer.Start(kCountUpSeconds);
            m_hudTimerRestart = 0;
        }
        m_hudTimer.Advance(dt);
        break;
    default:
        break;
    }
}

HRESULT CMyD3DApplication::RenderHud()
{
    if (g_pd3dDevice) {
        // Source-alpha over inverse-source-alpha blending for the text and panels drawn below.
        g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    // Without the mouse wanted, only the inactive notice is drawn and every counter is skipped.
    if (!m_mouseWanted) {
        DrawInactiveNotice();
        return 0;
    }
    CGameState* game = m_pGameState;
    CPlayer* player = Player0();
    CLevel* level = m_pGameWorld ? m_pGameWorld->GetLevel() : nullptr;
    if (!game)
        return 0;

    const CSpriteText& text = m_spriteText;
    const float w = static_cast<float>(backBufferDesc.Width);
    const float cell = static_cast<float>(text.m_cellSize);
    const float advance = static_cast<float>(text.AdvancePixels());
    const float lineHeight = static_cast<float>(text.LineHeight());
    // Top of the last text line: the back-buffer height less one scaled cell.
    const float bottom = static_cast<float>(backBufferDesc.Height) - cell * text.m_scaleY;
    const int shots = player ? player->m_shotCount : 0;
    // -1 marks no level. It draws the to-the-exit label but not the exit-open warning, because
    // that warning needs exactly 0.
    const int pellets = level ? level->m_pelletsLeft : -1;

    // Shots, with the warning once each time they run out.
    if (game->m_timers[kTimerNoShots].remaining > 0.0f)
        text.DrawCentered(1, g_szMessages[kMsgNoShots], kRed);
    // Right-aligned with half a character of margin: width 640, advance 16 and a 5-character label
    // give 640 - 16 * 5.5 = 552.
    const float shotsX = w - advance * (Length(g_szMessages[kMsgShots]) + 0.5f);
    text.DrawAt(shotsX, 0.0f, g_szMessages[kMsgShots], kGreen);
    // The count is centred under its label, across the label's width in characters.
    text.DrawNumberCentered(shotsX, lineHeight, shots, static_cast<int>(std::strlen(g_szMessages[kMsgShots])), kGreen);

    // Pellets, or on a bonus level the bonuses and the time left.
    if (pellets > 0) {
        text.DrawNumberCentered(0.0f, lineHeight, pellets, static_cast<int>(std::strlen(g_szMessages[kMsgPellets])), kYellow);
        if (game->m_bonusLevel) {
            text.DrawAligned(0, 0, g_szMessages[kMsgBonusLevel], 0, kYellow);
            // On a bonus level the power-mode timer is the level's clock; its whole seconds are
            // shown only while playing and only from 1 up.
            const int seconds = game->GetTimer(kTimerPowerMode);
            if (game->m_state == kStatePlaying && seconds >= 1) {
                char time[kShortTextSize + 16];
                std::snprintf(time, sizeof time, "%s %d", g_szMessages[kMsgTimeLeft], seconds);
                text.DrawCentered(2, time, kOrange);
            }
        } else {
            text.DrawAligned(0, 0, g_szMessages[kMsgPellets], 0, kYellow);
        }
    } else {
        text.DrawAligned(0, 0, g_szMessages[kMsgToTheExit], 0, kYellow);
    }

    // Level.
    char levelText[kShortTextSize + 16];
    std::snprintf(levelText, sizeof levelText, "%s %d", g_szMessages[kMsgLevel], g_CurrentLevel);
    text.DrawCentered(23, levelText, kWhite);

    // Score.
    const float scoreX = cell * text.m_scaleX / 3.0f;
    text.DrawAt(scoreX, bottom - lineHeight, g_szMessages[kMsgScore], kWhite);
    text.DrawNumberCentered(scoreX, bottom, g_Score, 5, kWhite);

    // Lives besides the one in play.
    const int lives = (player ? player->m_lives : 0) - 1;
    if (lives > 0) {
        const float livesX = w - advance * (Length(g_szMessages[kMsgLives]) + 0.5f);
        text.DrawAt(livesX, bottom - lineHeight, g_szMessages[kMsgLives], kYellow);
        text.DrawNumberCentered(livesX, bottom, lives, 5, kYellow);
    } else {
        text.DrawAt(w - advance * (Length(g_szMessages[kMsgLastLife]) + 0.5f), bottom, g_szMessages[kMsgLastLife], kYellow);
    }

    // The exit-open warning needs all pellets taken and the player not already leaving.
    if (pellets == 0 && !game->IsLeavingLevel())
        text.DrawCentered(5, g_szMessages[kMsgExitOpen], kRed);

    switch (game->m_state) {
    case kStateGetReady:
    case kStateTutorial:
        DrawTutorialWindow();
        break;
    case kStateUnused:
        DrawInactiveNotice();
        break;
    case kStatePause: {
        // The column is cut to whole pixels before the question's width is taken, as
        // DrawTwoChoicePrompt does, so the prompt is centred on the width it lays out.
        const float columnPx = static_cast<float>(static_cast<int>(cell * text.m_scaleX));
        const int width = static_cast<int>(Length(g_szPauseQuestion) * text.m_spacing * columnPx);
        DrawTwoChoicePrompt((w - static_cast<float>(width)) / 2.0f, 10.0f, g_szPauseQuestion);
        break;
    }
    case kStatePlaying:
        if (!player || !ItemHintVisible())
            break;
        // When the last item has the bonus flag, its points hint is shown; other items show the
        // tutorial hint at m_infoIndex.
        if (player->m_lastItemType & kItemBonusFlag)
            DrawPointsHint(player->m_lastBonusPoints);
        else
            DrawTutorialHint(player->m_infoIndex);
        break;
    case kStateLevelDone:
    case kStateLifeLost:
    case kStateGameOver:
    case kStateAllLevelsDone:
    case kStateNameEntry: {
        DrawWindowPanel(7.0f);
        const int state = game->m_state;
        if (state == kStateNameEntry) {
            // m_playerName is copied into a buffer one byte longer and terminated, so a name that
            // fills the whole field still prints as a string.
            char name[sizeof m_playerName + 1];
            std::memcpy(name, m_playerName, sizeof m_playerName);
            name[sizeof m_playerName] = '\0';
            text.DrawCentered(10, g_szMessages[kMsgNewHighScore], kWhite);
            text.DrawCentered(12, name, kYellow);
            text.DrawCentered(14, g_szMessages[kMsgTypeName], kWhite);
            break;
        }
        // Every level-end state except name entry shows the counted-up score line.
        DrawScoreLine(11);
        const char* message = g_szMessages[kMsgLevelDone];
        if (state == kStateLifeLost)
            message = g_szMessages[kMsgLifeLost];
        else if (state == kStateGameOver)
            message = g_szMessages[kMsgGameOver];
        else if (state == kStateAllLevelsDone)
            message = g_szMessages[kMsgAllLevelsDone];
        else if (game->m_bonusLevel && game->GetTimer(kTimerPowerMode) < 1)
            message = g_szMessages[kMsgTimeUp];
        text.DrawCentered(9, message, kWhite);
        text.DrawCentered(14, g_szPressKey, kWhite);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CMyD3DApplication::DrawScoreLine(int line)
{
    const CPlayer* player = Player0();
    const float score = player ? static_cast<float>(player->m_score) : 0.0f;
    // The score shown follows the count-up's progress: progress 0.5 of a 1200 score shows 600, and
    // negative results show 0.
    int shown = static_cast<int>(m_hudTimer.GetProgress() * score);
    if (shown <= 0)
        shown = 0;
    char text[2 * kShortTextSize + 16];
    std::snprintf(text, sizeof text, "%s %d %s", g_szMessages[kMsgScoreLineStart], shown, g_szMessages[kMsgScoreLineEnd]);
    m_spriteText.DrawCentered(line, text, kWhite);
}

void CMyD3DApplication::DrawTwoChoicePrompt(float x, float line, const char* question)
{
    const CSpriteText& text = m_spriteText;
    // The question sits two text lines above `line`; the choices go on `line`, `line` + 2 and so
    // on.
    text.DrawCentered(static_cast<int>(line - 2.0f), question, kWhite);
    const int columnPx = static_cast<int>(static_cast<float>(text.m_cellSize) * text.m_scaleX);
    const int width = static_cast<int>(static_cast<float>(std::strlen(question)) * text.m_spacing *
                                       static_cast<float>(columnPx));
    // Integer half of the question's width less one and a half columns: a 20-character question,
    // spacing 1 and 16-pixel columns give 320 / 2 - 24 = 136 pixels right of x.
    const float offset = static_cast<float>(width / 2) - static_cast<float>(columnPx) * 1.5f;
    for (int i = 0; i < kChoiceCount; ++i) {
        // The choice at m_menuItem is red and the rest are white.
        text.DrawAligned(static_cast<int>(x + offset), static_cast<int>(line + 2.0f * static_cast<float>(i)),
                         g_szChoices[i], 3, i == m_menuItem ? kRed : kWhite);
    }
}
