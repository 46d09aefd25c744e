// A headless game application for the menu, tutorial and HUD tests: the
// recording device, a recording sprite, a texture manager whose front-end and
// tutorial pictures are distinct small textures, and text tables of short
// recognisable lines. Texts() reads the glyph draws back into strings.
#pragma once

#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"
#include "game/GameFilesFixture.h"
#include "support/RecordingSprite.h"
#include "support/RecordingTestDevice.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace menu_test {

// The sprite of these tests: draws without a texture (or of `failing`) fail.
using ::RecordingSprite;

// One run of glyph draws that Texts() merged: the characters, where the first glyph was drawn, and
// the colour all of them share.
struct DrawnText {
    std::string text;
    float x, y;
    D3DCOLOR colour;
};

// One sprite draw not made with the font texture, with its source rectangle, scale, position,
// rotation and colour as recorded.
struct DrawnPicture {
    int picture;     // index into m_pictures, or 100 + index into m_tutorialPictures; -1 none
    RECT rect;
    float scaleX, scaleY;
    float x, y;
    float rotation;
    D3DCOLOR colour;
};

// ARGB values as the sprite records them, to compare with DrawnText and DrawnPicture colours.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kOrange = 0xFFFFC83C;
constexpr D3DCOLOR kGrey = 0xFF808080;

// Id of the font texture, the last of the 60 loaded in SetUp; the picture tables use ids 1 to 51,
// so it never matches a picture.
constexpr UINT kFontId = 60;
// Used both to set up the font and by Texts() to decode glyph rectangles; the two must agree.
constexpr int kGlyphsPerRow = 16;
// Added to a tutorial picture's index so PictureOf keeps it apart from the 20 indices of
// m_pictures.
constexpr int kTutorialBase = 100;

// The text tables filled with short lines that name their entry.
inline void FillTextTables()
{
    // Each entry names its table and index, so a string from Texts() shows which entry was drawn.
    for (int i = 0; i < kMessageCount; ++i)
        std::snprintf(g_szMessages[i], kShortTextSize, "M%d", i);
    for (int i = 0; i < kOptionLineCount; ++i)
        std::snprintf(g_szOptionLines[i], kLongTextSize, "OPTION%d", i);
    for (int i = 0; i < kTutorialPageCount; ++i) {
        std::snprintf(g_szTutorialTitles[i], kLongTextSize, "TITLE%d", i);
        std::snprintf(g_szTutorialTexts[i], kLongTextSize, "TEXT%d", i);
    }
    // Copied through "%s" so the entry keeps a literal %d as a format directive.
    std::snprintf(g_szTutorialTexts[kPointsHintText], kLongTextSize, "%s", "%d POINTS");
    for (int i = 0; i < kIntroTextCount; ++i)
        std::snprintf(g_szIntroTexts[i], kLongTextSize, "INTRO%d", i);
    for (int i = 0; i < kHelpRowCount; ++i) {
        std::snprintf(g_szHelpLeft[i], kLongTextSize, "HL%d", i);
        std::snprintf(g_szHelpRight[i], kLongTextSize, "HR%d", i);
    }
    for (int i = 0; i < kBonusPageCount; ++i) {
        std::snprintf(g_szBonusNames[i], kShortTextSize, "BONUS%d", i);
        std::snprintf(g_szBonusTexts[i], kLongTextSize, "BTEXT%d", i);
    }
    std::snprintf(g_szQuitQuestion, kShortTextSize, "QUIT?");
    std::snprintf(g_szPauseQuestion, kShortTextSize, "PAUSED?");
    std::snprintf(g_szPressKey, kShortTextSize, "PRESS");
    // Index 0 reads "NO" and index 1 "YES".
    std::snprintf(g_szChoices[0], kChoiceTextSize, "NO");
    std::snprintf(g_szChoices[1], kChoiceTextSize, "YES");
}

// Menu, tutorial and HUD draws go to a RecordingSprite instead of a screen, and the helpers turn
// its recorded calls back into texts and pictures. A test sets one frame's input with MenuFrame,
// MoveMouse, Click or PressKey, then reads what was drawn.
class MenuAppTest : public GameFilesTest, public RecordingTestDevice {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        // The application clears the shared sprite and texture manager.
        app = std::make_unique<CMyD3DApplication>("Torvik");
        g_pd3dDevice = device;
        // Set before the sprite is shared, so every draw the application makes without a texture
        // fails.
        sprite = new RecordingSprite();
        sprite->failsWithoutTexture = true;
        g_pSprite = sprite;
        manager = std::make_unique<CTextureManager>(64);
        g_pTextureManager = manager.get();
        texture_test::WriteFileBytes((WorkDir() / "pic.tga").string(), texture_test::MakeTga(4, 4, std::vector<DWORD>(16, 0xFFFFFFFF), true));
        // All 60 ids come from one file, yet each is its own texture object, so PictureOf can tell
        // draws apart by pointer; the assertion also pins the ids to 1..60 in order.
        for (UINT id = 1; id <= kFontId; ++id)
            ASSERT_EQ(manager->AddTexture("pic.tga", nullptr), id);
        // m_pictures[i] gets id i + 1 (1 to 20) and m_tutorialPictures[i] id 21 + i (21 to 51).
        for (int i = 0; i < 20; ++i)
            app->m_pictures[i] = static_cast<std::uint32_t>(1 + i);
        for (int i = 0; i < 31; ++i)
            app->m_tutorialPictures[i] = static_cast<std::uint32_t>(21 + i);
        FillTextTables();
        CSpriteText& text = app->m_spriteText;
        text.m_textureId = kFontId;
        text.m_glyphsPerRow = kGlyphsPerRow;
        text.m_cellSize = 20;
        text.m_spacing = 0.75f;
        SetScreen(640, 480);
        // Saved settings start known: half volume, tutorial on and the default keys.
        app->m_mouseWanted = 1;
        app->m_save.musicVolume = 50;
        app->m_save.soundVolume = 50;
        app->m_save.tutorial = 1;
        for (int i = 0; i < 6; ++i)
            app->m_save.keyBindings[i] = g_DefaultKeys[i];
        // A fixed frame time of 0.02 s, the same step MenuFrame passes to UpdateMenu.
        app->elapsedTime = 0.02f;
        g_CurrentLevel = 0;
        g_Score = 0;
    }
    void TearDown() override
    {
        app.reset();
        g_pTextureManager = nullptr;
        manager.reset();
        // The global is cleared before the sprite is released, so nothing reaches the released
        // object through it.
        g_pSprite = nullptr;
        if (sprite)
            sprite->Release();
        g_pd3dDevice = nullptr;
        Close();
    }

    // Keeps back buffer, text scale and mouse area in step: the scale is the size over 640 x 480,
    // so SetScreen(1280, 960) gives 2.0 on each axis and a mouse centre of (640, 480).
    void SetScreen(int w, int h)
    {
        app->backBufferDesc.Width = static_cast<UINT>(w);
        app->backBufferDesc.Height = static_cast<UINT>(h);
        app->m_spriteText.m_scaleX = static_cast<float>(w) / 640.0f;
        app->m_spriteText.m_scaleY = static_cast<float>(h) / 480.0f;
        app->m_spriteText.m_screenWidth = w;
        app->m_mouse.width = w;
        app->m_mouse.height = h;
        app->m_mouse.centreX = w / 2;
        app->m_mouse.centreY = h / 2;
    }

    // ---- input of one frame ----
    void ClearCommands()
    {
        // Zeroes the commands so none carries over from the previous frame.
        app->m_input.vertical = 0;
        app->m_input.horizontal = 0;
        app->m_input.enter = 0;
        app->m_input.escape = 0;
    }
    void MoveMouse(int x, int y)
    {
        app->m_mouse.x = x;
        app->m_mouse.y = y;
    }
    void Click() { app->m_mouse.click[kMouseLeft] = 1; }
    // A key down this frame and up in the previous one.
    void PressKey(int code)
    {
        // The current keys become the previous ones before being cleared, so calling PressKey
        // twice with the same code gives a held key, not a fresh press; 0x80 is DirectInput's down
        // bit.
        std::memcpy(app->m_input.previousKeys, app->m_input.keys, 256);
        std::memset(app->m_input.keys, 0, 256);
        app->m_input.keys[code] = 0x80;
    }
    void ReleaseKeys()
    {
        std::memcpy(app->m_input.previousKeys, app->m_input.keys, 256);
        std::memset(app->m_input.keys, 0, 256);
    }
    // One menu frame with these commands.
    void MenuFrame(int vertical = 0, int horizontal = 0, bool enter = false, bool escape = false)
    {
        // Cleared first so any command not passed is zero for this frame.
        ClearCommands();
        app->m_input.vertical = vertical;
        app->m_input.horizontal = horizontal;
        app->m_input.enter = enter ? 1 : 0;
        app->m_input.escape = escape ? 1 : 0;
        app->UpdateMenu(0.02f);
    }

    // ---- reading the draws back ----
    int PictureOf(IDirect3DTexture8* texture) const
    {
        // A null texture and one found in neither table both give -1; m_pictures is searched
        // before the tutorial table.
        if (!texture)
            return -1;
        for (int i = 0; i < 20; ++i)
            if (manager->GetTexture(app->m_pictures[i]) == texture)
                return i;
        for (int i = 0; i < 31; ++i)
            if (manager->GetTexture(app->m_tutorialPictures[i]) == texture)
                return kTutorialBase + i;
        return -1;
    }
    bool IsGlyph(const RecordingSprite::Call& c) const { return c.texture == manager->GetTexture(kFontId); }

    std::vector<DrawnText> Texts() const
    {
        std::vector<DrawnText> out;
        // Glyphs join one DrawnText only when each starts exactly one advance after the last, on
        // the same y and in the same colour; any gap, line change or colour change starts a new
        // entry.
        const float advance = static_cast<float>(app->m_spriteText.AdvancePixels());
        float nextX = 0.0f;
        for (const auto& c : sprite->calls) {
            if (!IsGlyph(c))
                continue;
            const int cell = app->m_spriteText.m_cellSize;
            // Cell column plus 16 per row, counted from the space character: rect left 20, top 40
            // with 20-pixel cells is column 1, row 2, so 32 + 1 + 32 = 65, 'A'.
            const char ch = static_cast<char>(32 + c.rect.left / cell + (c.rect.top / cell) * kGlyphsPerRow);
            if (!out.empty() && out.back().y == c.y && out.back().colour == c.colour && std::fabs(c.x - nextX) < 0.01f)
                out.back().text += ch;
            else
                out.push_back({std::string(1, ch), c.x, c.y, c.colour});
            // Updated after every glyph, one that began a new entry too, so the next glyph is
            // measured from it.
            nextX = c.x + advance;
        }
        return out;
    }
    // The first text drawn that reads `text`; fails the test when none.
    DrawnText FindText(const std::string& text) const
    {
        for (const auto& t : Texts())
            if (t.text == text)
                return t;
        // A non-fatal failure listing every text drawn; the test goes on with a zeroed DrawnText.
        ADD_FAILURE() << "text not drawn: " << text << "\n" << Describe();
        return {};
    }
    bool HasText(const std::string& text) const
    {
        for (const auto& t : Texts())
            if (t.text == text)
                return true;
        return false;
    }
    std::string Describe() const
    {
        std::string s;
        for (const auto& t : Texts()) {
            char line[160];
            // Each text in quotes with its position and its colour as eight hex digits.
            std::snprintf(line, sizeof line, "  '%s' at (%g, %g) %08X\n", t.text.c_str(), t.x, t.y, t.colour);
            s += line;
        }
        return s;
    }
    // Every draw not made with the font texture, in call order, its texture turned into a picture
    // index by PictureOf.
    std::vector<DrawnPicture> Pictures() const
    {
        std::vector<DrawnPicture> out;
        for (const auto& c : sprite->calls) {
            if (IsGlyph(c))
                continue;
            out.push_back({PictureOf(c.texture), c.rect, c.scaleX, c.scaleY, c.x, c.y, c.rotation, c.colour});
        }
        return out;
    }
    // Only draws of one picture index; a tutorial picture is kTutorialBase + i.
    std::vector<DrawnPicture> PicturesOf(int picture) const
    {
        std::vector<DrawnPicture> out;
        for (const auto& p : Pictures())
            if (p.picture == picture)
                out.push_back(p);
        return out;
    }

    // Released in TearDown, after g_pSprite stops pointing at it.
    RecordingSprite* sprite = nullptr;
    std::unique_ptr<CMyD3DApplication> app;
    std::unique_ptr<CTextureManager> manager;
};

// True only when all four edges match exactly.
inline bool SameRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

} // namespace menu_test
