// Text drawn from a picture of fixed-size glyph cells, one draw of the shared
// sprite g_pSprite per glyph (no Begin/End around them). The cell of
// character code c is number c - 32, laid out in rows of m_glyphsPerRow.
//
// - Text is drawn in capitals (ASCII a-z only); a few 8-bit letters become a
//   base capital with an accent glyph a quarter of a cell higher, at the
//   same x (see MapAccentedChar); the pen moves once per character.
// - The pen moves by the advance cut to whole pixels; DrawAligned places the
//   start with the uncut advance. All arithmetic is single precision.
// - Bytes without a cell in the picture (codes below 32, and from 160 up
//   unless mapped) draw nothing but still move the pen.
// - Nothing is drawn while the cell size or the glyphs per row is 0 or less.
// - The answer is the last sprite draw's result, 0 when nothing was drawn.
#pragma once

#include "platform/d3d8/d3d8.h"

class CSpriteText {
public:
    // Settings the game fills in.
    UINT m_textureId = 0;      // font picture in the texture manager
    int m_glyphsPerRow = 0;    // cells in one row of the picture
    int m_cellSize = 0;        // width and height of a cell, in picture pixels
    float m_spacing = 1.0f;    // advance as a fraction of the scaled cell width
    float m_scaleX = 1.0f;     // horizontal scale of glyphs and advance
    float m_scaleY = 1.0f;     // vertical scale of glyphs and lines
    int m_screenWidth = 0;     // width DrawCentered centres on

    // Derived measures.
    float Advance() const;     // cell size x scale x spacing
    int AdvancePixels() const; // the advance cut toward zero
    int LineHeight() const;    // cell size x y scale cut toward zero
    float Raise() const;       // lift of an accent glyph

    void GetGlyphCell(char c, int& column, int& row) const;
    // One glyph, or an accent glyph then a base glyph; NUL-terminated.
    static void MapAccentedChar(char c, char glyphs[3]);

    // At most maxChars characters, stopping at the NUL, the first cell's
    // top-left corner at pixel (x, y).
    HRESULT DrawChars(float x, float y, const char* text, int maxChars, const D3DCOLOR& colour) const;
    HRESULT DrawAt(float x, float y, const char* text, const D3DCOLOR& colour) const;
    // Top at line x line height; the left edge by mode: 1 the text ends at the
    // right edge of scaled cell column x; 2 centred on a width of x pixels;
    // 3 at pixel x; otherwise at x advances.
    HRESULT DrawAligned(int x, int line, const char* text, int mode, const D3DCOLOR& colour) const;
    HRESULT DrawCentered(int line, const char* text, const D3DCOLOR& colour) const;
    // The decimal value centred in a field of fieldChars whole-pixel advances
    // starting at pixel x (a longer number reaches left of x).
    HRESULT DrawNumberCentered(float x, float y, int value, int fieldChars, const D3DCOLOR& colour) const;
    // The value's last `digits` decimal digits with leading zeros (at most
    // kMaxPaddedDigits; a negative value shows its magnitude's digits), drawn
    // with DrawAligned at (x, y) cut to integers.
    HRESULT DrawNumberPadded(float x, float y, int value, int digits, int mode, const D3DCOLOR& colour) const;

    static constexpr int kMaxPaddedDigits = 11;

private:
    HRESULT DrawGlyph(char glyph, float x, float y, const D3DCOLOR& colour, bool& drawn) const;
};
