/*
 * Draws text as sprites cut from a font texture of square cells. DrawChars does the work: it maps
 * each character to one or two glyphs, finds each glyph's cell and draws it through DrawGlyph,
 * moving the pen by AdvancePixels. DrawAt, DrawAligned and the number helpers only work out a
 * start point and a length before calling it. Every measure is read from the public settings at
 * each call, so a change applies to the next draw.
 */
#include "framework/SpriteText.h"

#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kApostrophe = 39;
constexpr char kDoubleQuote = 34;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

float CSpriteText::Advance() const
{
    // Example: a 16-pixel cell at x scale 2 with spacing 0.75 advances 24 pixels.
    const float scaledCell = static_cast<float>(m_cellSize) * m_scaleX;
    return scaledCell * m_spacing;
}

int CSpriteText::AdvancePixels() const { return static_cast<int>(Advance()); }

int CSpriteText::LineHeight() const { return static_cast<int>(static_cast<float>(m_cellSize) * m_scaleY); }

float CSpriteText::Raise() const
{
    const float scaledCell = static_cast<float>(m_cellSize) * m_scaleY;
    // Example: a 16-pixel cell at y scale 1 lifts accents by 4 pixels.
    return scaledCell * 0.25f;
}

void CSpriteText::GetGlyphCell(char c, int& column, int& row) const
{
    // The signed char cast makes codes from 160 up negative (200 gives -88), and DrawGlyph then
    // skips them.
    const int index = static_cast<signed char>(static_cast<unsigned char>(c) - 32);
    if (m_glyphsPerRow <= 0) {
        column = row = 0;
        return;
    }
    // Example: 'A' is cell 33, which with 16 glyphs per row is column 1, row 2.
    column = index % m_glyphsPerRow;
    row = index / m_glyphsPerRow;
}

void CSpriteText::MapAccentedChar(char c, char glyphs[3])
{
    char accent = 0;
    char base = c;
    switch (static_cast<unsigned char>(c)) {
    case 0x24: accent = kApostrophe; base = 'S'; break;
    case 0xB5: accent = kApostrophe; base = 'N'; break;
    case 0xD3: accent = kApostrophe; base = 'O'; break;
    case 0xE7: accent = kApostrophe; base = 'C'; break;
    case 0xE9: base = 'e'; break;
    case 0xF9: accent = kApostrophe; base = 'Z'; break;
    case 0xFC: accent = kDoubleQuote; base = 'Z'; break;
    default: break;
    }
    if (accent) {
        glyphs[0] = accent;
        glyphs[1] = base;
        glyphs[2] = '\0';
    } else {
        glyphs[0] = base;
        glyphs[1] = '\0';
        glyphs[2] = '\0';
    }
}

HRESULT CSpriteText::DrawGlyph(char glyph, float x, float y, const D3DCOLOR& colour, bool& drawn) const
{
    const int index = static_cast<signed char>(static_cast<unsigned char>(glyph) - 32);
    // Bytes below 32 or from 160 up, and any glyph drawn without a sprite, draw nothing and leave
    // drawn false.
    if (index < 0 || !g_pSprite)
        return S_OK; // no cell for it
    int column = 0;
    int row = 0;
    GetGlyphCell(glyph, column, row);
    RECT cell;
    cell.left = column * m_cellSize;
    cell.top = row * m_cellSize;
    cell.right = cell.left + m_cellSize;
    cell.bottom = cell.top + m_cellSize;
    IDirect3DTexture8* texture = g_pTextureManager ? g_pTextureManager->GetTexture(m_textureId) : nullptr;
    const D3DXVECTOR2 scaling(m_scaleX, m_scaleY);
    const D3DXVECTOR2 translation(x, y);
    // Set before the draw, so a failing Draw still becomes the caller's result.
    drawn = true;
    return g_pSprite->Draw(texture, &cell, &scaling, nullptr, 0.0f, &translation, colour);
}

HRESULT CSpriteText::DrawChars(float x, float y, const char* text, int maxChars, const D3DCOLOR& colour) const
{
    if (m_cellSize <= 0 || m_glyphsPerRow <= 0 || !text)
        return S_OK;
    const auto step = static_cast<float>(AdvancePixels());
    const float raise = Raise();
    HRESULT last = S_OK;
    float penX = x;
    // One setting of the sprite's states for the whole line instead of one
    // per glyph; a sprite already begun (or without Begin) draws as it is.
    const bool begun = g_pSprite && maxChars > 0 && text[0] && SUCCEEDED(g_pSprite->Begin());
    for (int i = 0; i < maxChars && text[i]; ++i) {
        char glyphs[3];
        MapAccentedChar(Upper(text[i]), glyphs);
        const bool accented = glyphs[1] != '\0';
        for (int j = 0; glyphs[j]; ++j) {
            // Only the accent, which is the first of two glyphs, is raised.
            const float glyphY = (accented && j == 0) ? y - raise : y;
            bool drawn = false;
            const HRESULT hr = DrawGlyph(glyphs[j], penX, glyphY, colour, drawn);
            if (drawn)
                last = hr;
        }
        penX += step;
    }
    if (begun)
        g_pSprite->End();
    return last;
}

HRESULT CSpriteText::DrawAt(float x, float y, const char* text, const D3DCOLOR& colour) const
{
    if (!text)
        return S_OK;
    const std::size_t length = std::strlen(text);
    return DrawChars(x, y, text, length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length), colour);
}

HRESULT CSpriteText::DrawAligned(int x, int line, const char* text, int mode, const D3DCOLOR& colour) const
{
    if (!text)
        return S_OK;
    const std::size_t length = std::strlen(text);
    const int n = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    const float advance = Advance();
    const float textWidth = static_cast<float>(n) * advance;
    float left;
    switch (mode) {
    case 1: {
        // Example: column 40 with 16-pixel cells at x scale 1 ends the text at pixel 640, so 5
        // characters of advance 16 start at 560.
        const float columnEdge = static_cast<float>(x * m_cellSize) * m_scaleX;
        left = columnEdge - textWidth;
        break;
    }
    case 2:
        // Example: for a width of 640 and five characters at advance 16, (640 - 80) / 2 = 280.
        left = (static_cast<float>(x) - textWidth) / 2.0f;
        break;
    case 3:
        left = static_cast<float>(x);
        break;
    default:
        left = static_cast<float>(x) * advance;
        break;
    }
    const float top = static_cast<float>(line * LineHeight());
    return DrawChars(left, top, text, n, colour);
}

HRESULT CSpriteText::DrawCentered(int line, const char* text, const D3DCOLOR& colour) const
{
    return DrawAligned(m_screenWidth, line, text, 2, colour);
}

HRESULT CSpriteText::DrawNumberCentered(float x, float y, int value, int fieldChars, const D3DCOLOR& colour) const
{
    char text[12];
    std::snprintf(text, sizeof text, "%d", value);
    // spare can be negative, which moves a long number left of x. A field of 5 holding "42" with a
    // 16-pixel step gives an offset of 24.
    const long long spare = static_cast<long long>(fieldChars) - static_cast<long long>(std::strlen(text));
    const float offset = static_cast<float>(spare * AdvancePixels()) / 2.0f;
    return DrawAt(x + offset, y, text, colour);
}

HRESULT CSpriteText::DrawNumberPadded(float x, float y, int value, int digits, int mode,
                                      const D3DCOLOR& colour) const
{
    char text[kMaxPaddedDigits + 1];
    if (digits < 0)
        digits = 0;
    if (digits > kMaxPaddedDigits)
        digits = kMaxPaddedDigits;
    // Negated as long long so that even the smallest int has a magnitude.
    long long rest = value < 0 ? -static_cast<long long>(value) : value;
    // Digits fill from the right: 1234 with 6 digits gives "001234", with 2 digits "34", and 0
    // digits draws an empty string.
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    text[digits] = '\0';
    // y goes in as DrawAligned's line, so it is multiplied by the line height rather than used as
    // a pixel.
    return DrawAligned(static_cast<int>(x), static_cast<int>(y), text, mode, colour);
}
