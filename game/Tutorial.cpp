// The tutorial: which page a level start, a frame or a pickup raises, when a
// page counts as seen, and the drawing of the window of the get-ready and
// tutorial-page states, the window panel, the inactive notice and the
// one-line hints of play (the drawing only reads).
#include "game/GameApp.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "media/TextureManager.h"
#include "world/Item.h"
#include "world/Level.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;

constexpr int kTextPiece = 23;           // characters per line of the window texts
constexpr int kItemPicturesFirst = 7;    // pictures of the pages the window raises for items
constexpr int kItemPicturesLast = 12;
constexpr float kHintSeconds = 3.0f;

// Pickups that raise a tutorial window page instead of a hint line.
bool RaisesPage(DWORD type)
{
    switch (type) {
    case kItemTeleporter:
    case kItemExit:
    case kItemRocket:
    case kItemCart:
    case kItemSkate:
    case kItemUfo:
        return true;
    default:
        return false;
    }
}

// The picture slot of tutorial page p, or -1 for a page the window has no
// picture for (only the teleporter, exit and vehicle pages have one).
int TutorialPicture(int page)
{
    const int slot = page <= 11 ? page - 3 : page - 14;
    return slot >= kItemPicturesFirst && slot <= kItemPicturesLast ? slot : -1;
}

} // namespace

const int g_BonusPageTheme[kLastBonusPage + 1] = {0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 0, 0, 0, 1, 0, 0, 2, 3};

void CMyD3DApplication::ResetTutorialFlags()
{
    m_tutorialPage = kNoTutorialPage;
    std::memset(m_tutorialUnseen, 1, sizeof(m_tutorialUnseen));
    std::memset(m_tutorialUnseenNext, 1, sizeof(m_tutorialUnseenNext));
    std::memset(m_introPending, 1, sizeof(m_introPending));
    std::memset(m_bonusUnseen, 1, sizeof(m_bonusUnseen));
    std::memset(m_bonusUnseenNext, 1, sizeof(m_bonusUnseenNext));
}

void CMyD3DApplication::StartLevelTutorial(bool newLevel)
{
    if (newLevel) {
        // Levels 1 to 5 give the introduction pages 0, 1, 2, 4 and 5; the
        // frozen monster's page 3 is the frame's to raise.
        m_introIndex = g_CurrentLevel - 1;
        if (m_introIndex >= kIntroFrozenMonster)
            m_introIndex += 1;
        if (m_introIndex >= 0 && m_introIndex < kIntroPageCount && m_introIndex != kIntroFrozenMonster)
            m_tutorialPage = kIntroductionPage;
    }

    // Pages seen so far are committed; without tutorials nothing is shown.
    for (int i = 0; i < kTutorialPageCount; ++i)
        m_tutorialUnseen[i] = m_save.tutorial ? m_tutorialUnseenNext[i] : 0;
    if (!m_save.tutorial)
        std::fill(std::begin(m_tutorialUnseenNext), std::end(m_tutorialUnseenNext), std::uint8_t{0});
    for (int k = 1; k <= kLastBonusPage; ++k) {
        m_bonusUnseen[k] = m_save.tutorial ? m_bonusUnseenNext[k] : 0;
        if (!m_save.tutorial)
            m_bonusUnseenNext[k] = 0;
    }

    const CLevel* level = m_pMazeWorld ? m_pMazeWorld->m_pLevel : nullptr;
    if (!level)
        return;
    // The lowest monster kind of the level with an unseen page of this theme
    // (kind + 1; the spiked ball has no page).
    int lowestMonster = -1;
    for (int i = 0; i < level->m_monsterStartCount && i < kMonsterStartCapacity; ++i) {
        const int kind = PlayedMonsterKind(level->m_monsterStarts[i].kind);
        if (!MonsterTraitsOf(kind).hasBonusPage)
            continue;
        const int m = kind + 1;
        const int k = kind + kFirstMonsterBonusPage;
        if (g_BonusPageTheme[k] == m_theme && m_introIndex >= kIntroPageCount &&
            (lowestMonster < 0 || lowestMonster > m) && m_bonusUnseenNext[k])
            lowestMonster = m;
    }

    // The bonus description page: the lowest monster kind with an unseen
    // page first, then the highest brush-entity kind.
    if (!m_save.tutorial || g_CurrentLevel < kFirstBonusPageLevel)
        return;
    for (int k = kLastBonusPage; k >= 1; --k) {
        if (!m_bonusUnseen[k] || g_BonusPageTheme[k] != m_theme)
            continue;
        const bool qualifies = k >= kFirstMonsterBonusPage
                                   ? lowestMonster != -1 && lowestMonster == k - kFirstMonsterBonusPage + 1
                                   : level->FindEntityOfType(static_cast<WORD>(k));
        if (qualifies) {
            m_tutorialPage = -k;
            return;
        }
    }
}

void CMyD3DApplication::RaiseTutorialFromFrame(const SessionFrameReport& frame)
{
    if (!frame.playerMoved || g_CurrentLevel > kLastTutorialLevel || !m_save.tutorial)
        return;
    if (frame.firstMonsterFrozen && m_introIndex == kIntroFrozenMonster)
        m_tutorialPage = kIntroductionPage;
    if (frame.lastItemType == kItemStars && m_introIndex <= kIntroShooting)
        m_tutorialPage = kIntroductionPage;
}

bool CMyD3DApplication::TutorialPagePending() const
{
    if (m_tutorialPage >= 0)
        return m_tutorialPage < kNoTutorialPage;
    return m_tutorialPage >= -kLastBonusPage && m_bonusUnseen[-m_tutorialPage];
}

void CMyD3DApplication::DismissTutorialPage()
{
    std::memcpy(m_tutorialUnseen, m_tutorialUnseenNext, sizeof(m_tutorialUnseen));
    std::memcpy(m_bonusUnseen + 1, m_bonusUnseenNext + 1, kLastBonusPage);
    if (m_introIndex >= 0 && m_introIndex < kIntroPageCount)
        m_introPending[m_introIndex] = 0;
    m_introIndex += 1;
    m_tutorialPage = kNoTutorialPage;
}

void CMyD3DApplication::UpdateTutorialWindow()
{
    if (!m_save.tutorial)
        return;
    if (g_CurrentLevel < kFirstBonusPageLevel && m_tutorialPage < 0)
        m_tutorialPage = kIntroductionPage;
    if (m_tutorialPage == kIntroductionPage && m_introIndex >= 0 && m_introIndex < kIntroPageCount && m_introPending[m_introIndex] == 1)
        return;  // the introduction page: marked when dismissed
    if (m_tutorialPage >= kNoTutorialPage)
        return;
    if (m_tutorialPage > 0) {
        if (m_tutorialUnseen[m_tutorialPage])
            m_tutorialUnseenNext[m_tutorialPage] = 0;
        return;
    }
    const int k = -m_tutorialPage;
    if (k >= 1 && k <= kLastBonusPage && m_bonusUnseen[k])
        m_bonusUnseenNext[k] = 0;
}

void CMyD3DApplication::UpdateItemHint()
{
    const CPlayer* player = Player0();
    if (!player || !m_pGameState)
        return;
    const int page = player->m_infoIndex;
    if (player->m_showInfo) {
        if (RaisesPage(player->m_lastItemType)) {
            // The page instead of a hint: the hint's time is over at once.
            if (page >= 0 && page < kTutorialPageCount && m_tutorialUnseen[page]) {
                m_tutorialPage = page;
                m_pGameState->SetTimer(0.0f, kTimerBonusInfo);
            }
            return;
        }
        m_tutorialPage = kNoTutorialPage;
        m_pGameState->SetTimer(kHintSeconds, kTimerBonusInfo);
    }
    // Once its hint has had its time, the page counts as seen by the hints.
    if (page >= 0 && page < kTutorialPageCount && m_pGameState->m_timers[kTimerBonusInfo].remaining <= 0.0f)
        m_tutorialUnseen[page] = 0;
}

bool CMyD3DApplication::ItemHintVisible() const
{
    const CPlayer* player = Player0();
    if (!player || !m_pGameState)
        return false;
    const int page = player->m_infoIndex;
    if (player->m_showInfo && RaisesPage(player->m_lastItemType))
        return false;
    return page >= 0 && page < kTutorialPageCount && m_pGameState->m_timers[kTimerBonusInfo].remaining > 0.0f;
}

HRESULT CMyD3DApplication::DrawWindowPanel(float line)
{
    const float w = static_cast<float>(backBufferDesc.Width);
    const float h = static_cast<float>(backBufferDesc.Height);
    const float x0 = (w - 512.0f * w / 640.0f) / 2.0f;
    const float lineHeight = static_cast<float>(m_spriteText.LineHeight());
    const RECT region{0, 0, 64, 64};
    const HRESULT hr = DrawPicture(m_tutorialPictures[0], region, 512.0f * w / 640.0f / 64.0f,
                                   200.0f * h / 480.0f / 64.0f, x0, lineHeight * line, kWhite);
    return FAILED(hr) ? hr : 0;
}

HRESULT CMyD3DApplication::DrawInactiveNotice()
{
    const HRESULT hr = DrawWindowPanel(7.0f);
    m_spriteText.DrawCentered(10, g_szMessages[kMsgInactive], kWhite);
    m_spriteText.DrawCentered(13, g_szMessages[kMsgInactiveHint], kYellow);
    return hr;
}

HRESULT CMyD3DApplication::DrawTutorialHint(int page)
{
    if (!m_save.tutorial || page < 0 || page >= kTutorialPageCount)
        return 0;
    if (m_tutorialUnseen[page])
        m_spriteText.DrawCentered(4, g_szTutorialTexts[page], kRed);
    else if (page > 0)
        m_spriteText.DrawCentered(4, g_szTutorialTitles[page], kRed);
    return 0;
}

HRESULT CMyD3DApplication::DrawPointsHint(int points)
{
    if (!m_save.tutorial)
        return 0;
    char text[64];
    FormatTextWithNumber(text, sizeof text, g_szTutorialTexts[kPointsHintText], points);
    m_spriteText.DrawCentered(4, text, kRed);
    return 0;
}

HRESULT CMyD3DApplication::DrawTutorialWindow()
{
    if (!m_save.tutorial) {
        m_spriteText.DrawCentered(16, g_szPressKey, kWhite);
        return 0;
    }
    // A bonus page raised before level 6 shows as the introduction.
    const int shownPage = g_CurrentLevel < kFirstBonusPageLevel && m_tutorialPage < 0 ? 0 : m_tutorialPage;

    const float w = static_cast<float>(backBufferDesc.Width);
    const float h = static_cast<float>(backBufferDesc.Height);
    const float cell = static_cast<float>(m_spriteText.m_cellSize);
    const float cw = cell * w / 640.0f;
    const float ch = cell * h / 480.0f;
    const float cwi = static_cast<float>(static_cast<int>(cw));
    const float chi = static_cast<float>(static_cast<int>(ch));
    const float x0 = (w - 512.0f * w / 640.0f) / 2.0f;
    const float y0 = 7.0f * ch;
    const float sx = w / 640.0f;
    const float sy = h / 480.0f;

    if (shownPage == 0 && m_introIndex >= 0 && m_introIndex < kIntroPageCount && m_introPending[m_introIndex] == 1) {
        DrawWindowPanel(7.0f);
        const RECT region{0, 0, 128, 128};
        HRESULT hr = DrawPicture(m_tutorialPictures[1 + m_introIndex], region, sx, sy, x0 + cwi, y0 + chi, kWhite);
        if (FAILED(hr))
            return hr;
        const float textY = y0 + chi + (m_introIndex > 0 ? chi : 0.0f);
        DrawTextLines(11.0f * cw, textY, g_szIntroTexts[m_introIndex], kTextPiece, kYellow);
        return m_spriteText.DrawCentered(15, g_szPressKey, kWhite);
    }

    HRESULT hr = DrawWindowPanel(7.0f);
    if (shownPage >= kNoTutorialPage)
        return m_spriteText.DrawCentered(12, g_szPressKey, kWhite);
    hr = m_spriteText.DrawCentered(15, g_szPressKey, kWhite);
    const float pictureX = x0 + 2.0f * cwi;
    const float pictureY = y0 + 3.0f * chi;
    const float textX = pictureX + 80.0f * w / 640.0f;
    const RECT region{0, 0, 64, 64};

    if (shownPage > 0) {
        const int page = shownPage;
        if (!m_tutorialUnseen[page])
            return hr;
        const int picture = TutorialPicture(page);
        if (picture >= 0) {
            hr = DrawPicture(m_tutorialPictures[picture], region, sx, sy, pictureX, pictureY, kWhite);
            if (FAILED(hr))
                return hr;
        }
        m_spriteText.DrawCentered(8, g_szTutorialTitles[page], kYellow);
        DrawTextLines(textX, pictureY, g_szTutorialTexts[page], kTextPiece, kYellow);
        return hr;
    }

    // Bonus pages; page 0 here is an introduction already shown: panel and prompt only.
    const int k = -shownPage;
    if (k < 1 || k > kLastBonusPage || !m_bonusUnseen[k])
        return hr;
    m_spriteText.DrawCentered(8, g_szBonusNames[k], kYellow);
    DrawTextLines(textX, pictureY, g_szBonusTexts[k], kTextPiece, kYellow);
    return DrawPicture(m_tutorialPictures[12 + k], region, sx, sy, pictureX, pictureY, kWhite);
}
