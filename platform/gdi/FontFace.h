// One GDI font realised with FreeType: the face fontconfig picks for a name,
// weight and slant, sized as GDI sizes it, with cell metrics, whole-pixel
// advances and anti-aliased glyph coverage. Not thread-safe: the GDI layer
// serialises every call.
#pragma once

#include "platform/win32/base.h"

#include <array>
#include <memory>
#include <string>

namespace gdi {

struct FontRequest {
    int height = 0; // < 0 em height, > 0 cell height, 0 default
    int width = 0;  // average character width, 0 = from the height
    int weight = 400;
    bool italic = false;
    std::string faceName;
};

// Coverage of one glyph: rows of `width` bytes, 0..255, top row first.
struct GlyphCoverage {
    int width = 0;
    int rows = 0;
    int left = 0; // from the pen to the first column
    int top = 0;  // from the baseline up to the first row
    const BYTE* pixels = nullptr;
    int pitch = 0;
};

class FontFace {
public:
    // Null when no face can be loaded for the request.
    static std::unique_ptr<FontFace> Create(const FontRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int CellHeight() const { return m_ascent + m_descent; }
    // Advance of a Windows-1252 byte in whole pixels.
    int Advance(BYTE code) const { return m_advances[code]; }
    // Renders a byte's glyph; valid until the next call. False when the face
    // has no outline to render (the glyph is then blank).
    bool Render(BYTE code, GlyphCoverage& out);
    // The font file fontconfig chose.
    const std::string& FilePath() const { return m_path; }

private:
    FontFace() = default;
    bool Load(const FontRequest& request);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
    int m_ascent = 0;
    int m_descent = 0;
    std::array<int, 256> m_advances{};
};

// The Unicode code point of a Windows-1252 byte.
std::uint32_t Cp1252ToUnicode(BYTE code);

} // namespace gdi
