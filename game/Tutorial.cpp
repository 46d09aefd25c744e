// The tutorial window of the get-ready and tutorial-page states, the window
// panel, the inactive notice and the one-line hints of play: what each frame
// decides about them, and their drawing (which only reads).
#include "game/GameApp.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "actors/Player.h"
#include "media/TextureManager.h"
#include "world/Item.h"

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;

constexpr int kNoPage = 28;
constexpr int kIntroPages = 6;
constexpr int kBonusPages = 18;
constexpr int kTextPiece = 23;           // characters per line of the window texts
constexpr int kItemPicturesFirst = 7;    // pictures of the pages the window raises for items
constexpr int kItemPicturesLast = 12;
constexpr int kFirstBonusPageLevel = 6;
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

void CMyD3DApplication::UpdateTutorialWindow()
{
    if (!m_save.tutorial)
        return;
    if (g_CurrentLevel < kFirstBonusPageLevel && m_tutorialPage < 0)
        m_tutorialPage = 0;
    if (m_tutorialPage == 0 && m_introIndex >= 0 && m_introIndex < kIntroPages && m_introPending[m_introIndex] == 1)
        return;  // the introduction page: marked when dismissed
    if (m_tutorialPage >= kNoPage)
        return;
    if (m_tutorialPage > 0) {
        if (m_tutorialUnseen[m_tutorialPage])
            m_tutorialUnseenNext[m_tutorialPage] = 0;
        return;
    }
    const int k = -m_tutorialPage;
    if (k >= 1 && k <= kBonusPages && m_bonusUnseen[k])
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
        m_tutorialPage = kNoPage;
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
    m_spriteText.DrawCentered(10, g_szMessages[27], kWhite);
    m_spriteText.DrawCentered(13, g_szMessages[28], kYellow);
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

    if (shownPage == 0 && m_introIndex >= 0 && m_introIndex < kIntroPages && m_introPending[m_introIndex] == 1) {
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
    if (shownPage >= kNoPage)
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
    if (k < 1 || k > kBonusPages || !m_bonusUnseen[k])
        return hr;
    m_spriteText.DrawCentered(8, g_szBonusNames[k], kYellow);
    DrawTextLines(textX, pictureY, g_szBonusTexts[k], kTextPiece, kYellow);
    return DrawPicture(m_tutorialPictures[12 + k], region, sx, sy, pictureX, pictureY, kWhite);
}
