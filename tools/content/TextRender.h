// Text for pictures, drawn with Liberation Sans through the platform's
// FreeType faces. Texts are Windows-1252 bytes, as the game's own texts.
// Calls are serialised: the faces are shared by all generator threads.
#pragma once

#include "tools/content/Image.h"

#include <functional>
#include <string>

namespace content {

struct TextStyle {
    int em = 16; // em height in pixels
    bool bold = true;
    std::function<Colour(float, float)> fill; // default white; coordinates of the target picture
    Colour outline{0, 0, 0, 0};               // drawn when outlineWidth > 0
    float outlineWidth = 0.0f;
    Colour shadow{0, 0, 0, 0}; // drawn when shadow.a > 0
    float shadowX = 0.0f, shadowY = 0.0f, shadowBlur = 0.0f;
    float tracking = 0.0f; // extra pixels between letters
};

// Coverage of a text as white with alpha, the baseline at row `baseline`
// of the returned picture and the pen starting at column `left`.
struct TextMask {
    Image image;
    int left = 0;
    int baseline = 0;
    int advance = 0; // pen movement of the whole text
};

TextMask RenderText(const std::string& text, int em, bool bold, float tracking = 0.0f);
int TextAdvance(const std::string& text, int em, bool bold, float tracking = 0.0f);
int FontAscent(int em, bool bold);

// Draws the text with its pen at (x, baseline); align 0 left, 1 centre,
// 2 right of x. Answers the left edge of the pen.
float DrawText(Image& target, const std::string& text, float x, float baseline, const TextStyle& style, int align = 0);

// One glyph of the Windows-1252 code into a cell: coverage only (white),
// centred horizontally in `advance` pixels from the cell's left, baseline at
// `baseline`.
void DrawGlyphCoverage(Image& target, unsigned char code, int em, bool bold, int cellX, int cellY, int advance,
                       int baseline);

// The font file the faces come from (for the build's log).
std::string FontFile(bool bold);

} // namespace content
