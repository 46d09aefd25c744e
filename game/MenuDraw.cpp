// Menu drawing: background, title, the page's pictures and texts, and the
// mouse cursor drawn over every state.
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"
#include "platform/win32/cursor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Draws the front-end menu pages and the mouse cursor with the shared sprite and the texture
// manager, scaling pictures and positions to the back-buffer size. RenderMenu clears the target,
// opens the scene and draws the background and the two-part title. It then calls DrawMenuPage,
// which picks the page by m_menuPage; the level-select, options and keys pages have their own
// methods. Layout uses g_MenuOriginX and g_MenuOriginY from SetMenuLayout, so the rows drawn here
// line up with the rows the mouse handlers pick. Each picture draw stores its result in
// m_lastDraw, which the page methods return. DrawMouseCursor opens its own scene.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;
constexpr D3DCOLOR kGrey = 0xFF808080;
constexpr float kPi = 3.14159265358979323846f;

// Front-end pictures (m_pictures).
constexpr int kPicCursor = 1;
constexpr int kPicMainBackground = 2;
constexpr int kPicTitle = 3;
constexpr int kPicPanel = 4;
constexpr int kPicMenuItems = 5;
constexpr int kPicPreview = 8;
constexpr int kPicFrame = 9;
constexpr int kPicVolumeBar = 10;
constexpr int kPicPageBackground = 13;

// Screen units for one frame: the back-buffer size and the text cell scaled from a 640 by 480
// reference. A 16-pixel cell at 800 by 600 gives 20 by 20.
struct Units {
    float w, h;   // back buffer
    float cw, ch; // text column and line
    int cwi, chi; // the same cut to whole pixels
};

Units UnitsOf(const CMyD3DApplication& app)
{
    Units u{};
    u.w = static_cast<float>(app.backBufferDesc.Width);
    u.h = static_cast<float>(app.backBufferDesc.Height);
    const float cell = static_cast<float>(app.m_spriteText.m_cellSize);
    u.cw = cell * u.w / 640.0f;
    u.ch = cell * u.h / 480.0f;
    u.cwi = static_cast<int>(u.cw);
    u.chi = static_cast<int>(u.ch);
    return u;
}

RECT Region(LONG left, LONG top, LONG right, LONG bottom)
{
    return RECT{left, top, right, bottom};
}

} // namespace

// Draws `region` of a picture. With no sprite object it fails with E_FAIL; a missing texture is
// skipped with S_OK.
HRESULT CMyD3DApplication::DrawPicture(std::uint32_t id, const RECT& region, float scaleX, float scaleY, float x,
                                       float y, D3DCOLOR colour, float rotation)
{
    if (!g_pSprite)
        return E_FAIL;
    // A picture that did not load is left out, not a failure of the frame.
    IDirect3DTexture8* texture = g_pTextureManager ? g_pTextureManager->GetTexture(id) : nullptr;
    if (!texture)
        return S_OK;
    const D3DXVECTOR2 scale(scaleX, scaleY);
    const D3DXVECTOR2 at(x, y);
    // Rotation pivot at 16,16, the centre of a 32-pixel cell; it is passed only when there is a
    // rotation.
    const D3DXVECTOR2 centre(16.0f, 16.0f);
    return g_pSprite->Draw(texture, &region, &scale, rotation != 0.0f ? &centre : nullptr, rotation, &at, colour);
}

void CMyD3DApplication::DrawScreenBackground(int index, float x, float y, int right, int bottom,
                                             const D3DCOLOR* colour)
{
    const Units u = UnitsOf(*this);
    // The y scale stretches the region's `bottom` rows to the full height, and x uses w / 1024. A
    // 1024 by 768 region at 800 by 600 scales by 0.78125 both ways. A `bottom` of 0 gives a y
    // scale of 0 instead of a division by zero.
    const float sy = bottom != 0 ? u.h / static_cast<float>(bottom) : 0.0f;
    m_lastDraw = DrawPicture(m_pictures[index], Region(0, 0, right, bottom), (u.w / 512.0f) / 2.0f, sy, x, y, *colour);
}

void CMyD3DApplication::DrawMenuItem(float x, float y, float top, const D3DCOLOR* colour)
{
    const Units u = UnitsOf(*this);
    const LONG t = static_cast<LONG>(top);
    // A 64-row strip of the menu-items picture starting at `top`, at half scale against a 512 by
    // 392 reference.
    m_lastDraw = DrawPicture(m_pictures[kPicMenuItems], Region(0, t, 512, static_cast<LONG>(top + 64.0f)),
                             0.5f * u.w / 512.0f, 0.5f * u.h / 392.0f, x, y, *colour);
}

HRESULT CMyD3DApplication::DrawMenuPanel(float top, float height)
{
    const Units u = UnitsOf(*this);
    // A 64 by 64 tile stretched across the width less two columns on each side; top and height are
    // in text lines.
    const HRESULT hr = DrawPicture(m_pictures[kPicPanel], Region(0, 0, 64, 64), (u.w - 4.0f * u.cw) / 64.0f,
                                   height * u.ch / 64.0f, 2.0f * u.cw, top * u.ch, kWhite);
    m_lastDraw = hr;
    // Returns 0 for any success code, or else the failure.
    return FAILED(hr) ? hr : 0;
}

void CMyD3DApplication::DrawSprite(int index, float x, float y, const D3DCOLOR* colour)
{
    if (!g_pSprite)
        return;
    const Units u = UnitsOf(*this);
    IDirect3DTexture8* texture = g_pTextureManager ? g_pTextureManager->GetTexture(m_pictures[index]) : nullptr;
    if (!texture)
        return;
    // The whole texture at w / 512 by h / 512, with no region or rotation.
    const D3DXVECTOR2 scale(u.w / 512.0f, u.h / 512.0f);
    const D3DXVECTOR2 at(x, y);
    m_lastDraw = g_pSprite->Draw(texture, nullptr, &scale, nullptr, 0.0f, &at, *colour);
}

void CMyD3DApplication::DrawSpriteRegion(int index, float x, float y, int right, int bottom, const D3DCOLOR* colour)
{
    const Units u = UnitsOf(*this);
    // Unlike DrawSprite, the y scale uses a 392-pixel reference.
    m_lastDraw = DrawPicture(m_pictures[index], Region(0, 0, right, bottom), u.w / 512.0f, u.h / 392.0f, x, y,
                             *colour);
}

HRESULT CMyD3DApplication::RenderMenu()
{
    IDirect3DDevice8* dev = g_pd3dDevice;
    if (!dev)
        return 0;
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The depth buffer is cleared with the target; a failed BeginScene draws nothing and still
    // returns 0.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
    if (FAILED(dev->BeginScene()))
        return 0;
    // Reset so that only this frame's draws set the returned result; each later draw overwrites
    // it, so only the last draw's result is returned.
    m_lastDraw = 0;
    const Units u = UnitsOf(*this);
    DrawScreenBackground(m_menuPage == kPageMain ? kPicMainBackground : kPicPageBackground, 0.0f, 0.0f, 1024, 768,
                         &kWhite);
    const float titleX = 0.5f * u.w / 512.0f;
    const float titleY = 0.5f * u.h / 512.0f;
    // Rows 0 to 255 of the title picture go at the left edge and rows 256 to 511 from mid-screen,
    // side by side at the same height.
    m_lastDraw = DrawPicture(m_pictures[kPicTitle], Region(0, 0, 512, 256), titleX, titleY, 0.0f, 0.0f, kWhite);
    m_lastDraw = DrawPicture(m_pictures[kPicTitle], Region(0, 256, 512, 512), titleX, titleY, u.w / 2.0f, 0.0f,
                             kWhite);
    DrawMenuPage();
    dev->EndScene();
    return m_lastDraw;
}

void CMyD3DApplication::DrawMenuPage()
{
    const Units u = UnitsOf(*this);
    // Height of a menu row, the same formula as MenuRowHeight but not rounded.
    const float row = 32.0f * u.h / 392.0f;
    const CSpriteText& text = m_spriteText;
    switch (m_menuPage) {
    case kPageMain:
        text.DrawCentered(23, g_szMessages[kMsgMenuKeys], kWhite);
        // Five main items: item i uses the strip at 64 * i of the menu-items picture and is red
        // when selected.
        for (int i = 0; i < 5; ++i) {
            const D3DCOLOR colour = i == m_menuItem ? kRed : kWhite;
            DrawMenuItem(g_MenuOriginX, g_MenuOriginY + static_cast<float>(i) * row, 64.0f * static_cast<float>(i),
                         &colour);
        }
        break;
    case kPageLevelSelect:
        DrawLevelSelectPage();
        break;
    case kPageHighScores: {
        DrawMenuPanel(4.0f, 16.0f);
        text.DrawCentered(5, g_szMessages[kMsgHighScores], kWhite);
        for (int i = 0; i < kHighScoreCount; ++i) {
            char name[kHighScoreNameSize + 1];
            m_save.GetHighScoreName(i, name);
            char score[16];
            std::snprintf(score, sizeof score, "%d", static_cast<int>(m_save.scores[i]));
            text.DrawAligned(13, 7 + i, name, 0, kYellow);
            text.DrawAligned(23, 7 + i, score, 1, kYellow);
        }
        text.DrawCentered(18, g_szPressKey, kWhite);
        break;
    }
    case kPageHelp:
        DrawMenuPanel(6.0f, 14.0f);
        text.DrawCentered(7, g_szHelpLeft[0], kWhite);
        // Entry 0 of the left help table is the title; entries 1 to 8 of both tables fill two
        // columns.
        for (int i = 0; i < 8; ++i) {
            text.DrawAligned(9, 9 + i, g_szHelpLeft[i + 1], 0, kYellow);
            text.DrawAligned(26, 9 + i, g_szHelpRight[i + 1], 0, kYellow);
        }
        text.DrawCentered(18, g_szPressKey, kWhite);
        break;
    case kPageOptions:
        DrawOptionsPage();
        break;
    case kPageQuit: {
        const float line = static_cast<float>(u.chi);
        const float top = u.chi > 0 ? g_MenuOriginY / line : 0.0f;
        DrawMenuPanel(top - 2.0f, 8.0f);
        // m_quitChoice 0 highlights the first choice and 1 the second; they are drawn one and two
        // rows below the origin.
        const D3DCOLOR stay = m_quitChoice == 0 ? kRed : kWhite;
        const D3DCOLOR quit = m_quitChoice == 1 ? kRed : kWhite;
        text.DrawCentered(static_cast<int>(top), g_szQuitQuestion, kWhite);
        const float x = g_MenuOriginX + 4.0f * static_cast<float>(u.cwi);
        text.DrawAt(x, g_MenuOriginY + row, g_szChoices[0], stay);
        text.DrawAt(x, g_MenuOriginY + 2.0f * row, g_szChoices[1], quit);
        break;
    }
    case kPageKeys:
        DrawKeysPage();
        break;
    default:
        break;
    }
}

HRESULT CMyD3DApplication::DrawLevelSelectPage()
{
    const Units u = UnitsOf(*this);
    // A level past the highest one reached is locked, with a greyed preview and a red notice.
    const bool locked = g_CurrentLevel > m_save.highestLevel;
    DrawMenuPanel(6.0f, 13.0f);
    const float previewX = 13.0f * static_cast<float>(u.cwi);
    const float previewY = 9.0f * static_cast<float>(u.chi);
    m_lastDraw = DrawPicture(m_pictures[kPicPreview], Region(0, 0, 256, 192), 0.44f * u.w / 512.0f,
                             0.425f * u.h / 392.0f, previewX, previewY, locked ? kGrey : kWhite);
    const float sx = 0.5f * u.w / 512.0f;
    const float sy = 0.5f * u.h / 392.0f;
    // The frame sits 16 scaled pixels up and left of the preview so that it surrounds it.
    m_lastDraw = DrawPicture(m_pictures[kPicFrame], Region(0, 0, 256, 200), sx, sy, previewX - 16.0f * sx,
                             previewY - 16.0f * sy, kWhite);
    const float arrowY = 13.0f * static_cast<float>(u.chi);
    // The two arrows are 32-pixel cells from rows 224 to 255 of the frame picture, tinted by
    // m_leftArrowColour and m_rightArrowColour; DrawMouseCursor uses the same cells in play.
    m_lastDraw = DrawPicture(m_pictures[kPicFrame], Region(0, 224, 32, 256), sx, sy,
                             11.0f * static_cast<float>(u.cwi), arrowY, m_leftArrowColour);
    m_lastDraw = DrawPicture(m_pictures[kPicFrame], Region(32, 224, 64, 256), sx, sy,
                             21.0f * static_cast<float>(u.cwi), arrowY, m_rightArrowColour);
    m_spriteText.DrawCentered(7, g_szMessages[kMsgChooseLevel], kWhite);
    if (locked)
        m_spriteText.DrawCentered(12, g_szMessages[kMsgLocked], kRed);
    char level[kShortTextSize + 16];
    // The page shows g_CurrentLevel + 1.
    std::snprintf(level, sizeof level, "%s %d", g_szMessages[kMsgLevelSelect], g_CurrentLevel + 1);
    m_spriteText.DrawCentered(17, level, kYellow);
    return m_lastDraw;
}

HRESULT CMyD3DApplication::DrawOptionsPage()
{
    const Units u = UnitsOf(*this);
    const CSpriteText& text = m_spriteText;
    const float row = 32.0f * u.h / 392.0f;
    const float col = static_cast<float>(u.cwi);
    DrawMenuPanel(5.0f, 15.0f);
    text.DrawCentered(6, g_szOptionLines[0], kWhite);
    const float vx = g_MenuOriginX + col * static_cast<float>(std::strlen(g_szOptionLines[2]));
    for (int r = 0; r <= 5; ++r) {
        const D3DCOLOR colour = r == m_menuRow ? kRed : kWhite;
        // Rows start one row below the origin, which matches the extra row SetMenuLayout takes off
        // the hovered row.
        const float y = g_MenuOriginY + static_cast<float>(r + 1) * row;
        if (r < 5) {
            text.DrawAt(g_MenuOriginX, y, g_szOptionLines[r + 1], colour);
        } else {
            const int line = u.chi > 0 ? static_cast<int>(y / static_cast<float>(u.chi) + 1.0f) : 0;
            text.DrawCentered(line, g_szOptionLines[6], colour);
        }
        if (r == 1 || r == 2) {
            const int volume = r == 1 ? m_save.musicVolume : m_save.soundVolume;
            text.DrawAt(vx - col, y, "<", colour);
            text.DrawAt(vx + 8.0f * col, y, ">", colour);
            if (volume == 0) {
                text.DrawAt(vx + 2.0f * col, y, g_szOptionLines[8], colour);
            } else {
                m_lastDraw = DrawPicture(m_pictures[kPicVolumeBar], Region(0, 0, 128, 32),
                                         static_cast<float>(volume) / 100.0f * u.w / 512.0f, u.h / 392.0f, vx, y,
                                         kWhite);
            }
        } else if (r == 3) {
            char value[kLongTextSize + 8];
            std::snprintf(value, sizeof value, "< %s >", g_szOptionLines[m_save.tutorial ? 7 : 8]);
            text.DrawAt(vx - col, y, value, colour);
        }
    }
    return m_lastDraw;
}

HRESULT CMyD3DApplication::DrawKeysPage()
{
    const Units u = UnitsOf(*this);
    const CSpriteText& text = m_spriteText;
    const float row = 32.0f * u.h / 392.0f;
    DrawMenuPanel(4.0f, 18.0f);
    text.DrawCentered(4, g_szOptionLines[9], kWhite);
    // Rows 1 to 8 match HandleKeysRow's rows; rows past kKeyBindingCount get a label but no key.
    for (int r = 1; r <= 8; ++r) {
        const D3DCOLOR colour = r == m_menuRow ? kRed : kWhite;
        const float y = g_MenuOriginY + static_cast<float>(r + 1) * row;
        text.DrawAt(g_MenuOriginX, y, g_szOptionLines[r + 9], colour);
        if (r > kKeyBindingCount)
            continue;
        const float x = g_MenuOriginX + 7.0f * u.cw;
        if (m_waitingForKey && r == m_menuRow) {
            text.DrawAt(x, y, g_szOptionLines[18], kRed);
        } else if (KeyDisplayName(m_save.keyBindings[r - 1], m_input.keyName, sizeof m_input.keyName)) {
            text.DrawAt(x, y, m_input.keyName, colour == kWhite ? kYellow : kRed);
        }
    }
    return m_lastDraw;
}

void CMyD3DApplication::DrawMouseCursor()
{
    // When the mouse is not wanted, the window's own cursor is restored in windowed mode and
    // nothing is drawn.
    if (!m_mouseWanted) {
        if (windowed)
            SetCursor(classCursor);
        return;
    }
    IDirect3DDevice8* dev = g_pd3dDevice;
    if (!dev)
        return;
    dev->ShowCursor(FALSE);
    const int state = CurrentState();
    // Outside states 0 and 1 the cursor hides after 10 seconds without mouse movement, and any
    // movement restarts that time.
    if (state != 0 && state != 1) {
        if (m_mouse.dx != 0 || m_mouse.dy != 0)
            m_cursorTimer.Start(10.0f);
        else
            m_cursorTimer.Advance(elapsedTime);
        if (m_cursorTimer.remaining <= 0.0f)
            return;
    }
    if (FAILED(dev->BeginScene()))
        return;
    const float x = static_cast<float>(m_mouse.x);
    const float y = static_cast<float>(m_mouse.y);
    if (state == kStatePlaying) {
        // In play the cursor is the arrow turned to the mouse heading. The angle 270 - heading is
        // wrapped into 0..360, and 180 or more switches to the second arrow cell with 180 taken
        // off. Heading 0 gives 270, which draws the second cell turned 90 degrees.
        float a = 270.0f - m_mouse.heading;
        if (a < 0.0f)
            a += 360.0f;
        else if (a >= 360.0f)
            a -= 360.0f;
        LONG left = 0;
        if (a >= 180.0f) {
            left = 32;
            a -= 180.0f;
        }
        DrawPicture(m_pictures[kPicFrame], Region(left, 224, left + 32, 256), 1.0f, 1.0f, x, y, kWhite,
                    a * kPi / 180.0f);
    } else {
        DrawPicture(m_pictures[kPicCursor], Region(0, 0, 32, 32), 1.0f, 1.0f, x, y, kWhite);
    }
    dev->EndScene();
}
