/*
 * Realises a GDI font request with fontconfig and FreeType. MatchFont picks a scalable file and
 * face index for the name, weight and slant. Load opens that face on one process-wide FreeType
 * library, derives the pixel size and the cell ascent and descent the way GDI sizes fonts, and
 * caches whole-pixel advances for all 256 Windows-1252 bytes. Render reloads one glyph on the same
 * face and converts its bitmap into a scratch buffer that the returned coverage points into, so
 * each Render overwrites the last result. Bytes reach FreeType through Cp1252ToUnicode.
 */
#include "platform/gdi/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gdi {

namespace {

// Bounds both the vertical and the horizontal pixels-per-em handed to FT_Set_Pixel_Sizes; sizes
// below one pixel are raised to 1.
constexpr int kMaxPixelSize = 2048; // larger requests are clamped
// Cell height used when the request's height is 0.
constexpr int kDefaultCellHeight = 16;

FT_Library Library()
{
    // Lives for the whole process; callers hold the GDI lock.
    static FT_Library library = [] {
        // Runs once; when FT_Init_FreeType fails the null result is kept, so every later Load
        // fails at its first check.
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return library;
}

// Fontconfig's choice for a face name, weight and slant: file and face index.
bool MatchFont(const FontRequest& request, std::string& path, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    const std::string family = request.faceName.empty() ? "sans-serif" : request.faceName;
    // Weights at or below 0 mean the regular 400, and larger ones are capped at 1000 before
    // FcWeightFromOpenType maps them to fontconfig's scale.
    const int weight = request.weight <= 0 ? 400 : std::min(request.weight, 1000);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only outline fonts are wanted, since Load refuses a face that FreeType does not report as
    // scalable.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configured aliases and defaults are filled into the pattern here; both substitutions
    // must run before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    // A match without a file name counts as failure; a missing face index falls back to the first
    // face.
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

// Rounds up for non-negative a and positive b: CeilDiv(7000, 2048) is 4.
int CeilDiv(long long a, long long b) { return static_cast<int>((a + b - 1) / b); }

} // namespace

// Keeps FreeType types out of the header; scratch holds the coverage the last Render handed out.
struct FontFace::Impl {
    FT_Face face = nullptr;
    std::vector<BYTE> scratch;
};

std::uint32_t Cp1252ToUnicode(BYTE code)
{
    static constexpr std::uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Only bytes 0x80..0x9F are looked up in kHigh; every other byte is already its own code
    // point.
    if (code >= 0x80 && code < 0xA0)
        return kHigh[code - 0x80];
    return code;
}

std::unique_ptr<FontFace> FontFace::Create(const FontRequest& request)
{
    // Load attaches the face to m_impl, so after a failed Load the destructor still releases it
    // when font goes out of scope.
    std::unique_ptr<FontFace> font(new FontFace());
    font->m_impl = std::make_unique<Impl>();
    if (!font->Load(request))
        return nullptr;
    return font;
}

FontFace::~FontFace()
{
    if (m_impl && m_impl->face)
        FT_Done_Face(m_impl->face);
}

bool FontFace::Load(const FontRequest& request)
{
    FT_Library library = Library();
    int index = 0;
    if (!library || !MatchFont(request, m_path, index))
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, m_path.c_str(), index, &face) != 0)
        return false;
    // Stored before any later check can fail, so the destructor frees it either way.
    m_impl->face = face;
    // A zero units-per-em would divide by zero in the sizing below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return false;

    // The Windows ascent and descent in font units.
    long long unitsAscent = face->ascender;
    // FreeType gives the descender as a negative value; it is negated so both extents are positive
    // distances.
    long long unitsDescent = -static_cast<long long>(face->descender);
    long long averageWidth = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        // The OS/2 usWinAscent and usWinDescent replace the face's ascender and descender unless
        // both are zero.
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            unitsAscent = os2->usWinAscent;
            unitsDescent = os2->usWinDescent;
        }
        averageWidth = os2->xAvgCharWidth;
    }
    if (unitsAscent < 0)
        unitsAscent = 0;
    if (unitsDescent < 0)
        unitsDescent = 0;
    const long long cellUnits = std::max(1LL, unitsAscent + unitsDescent);
    const long long em = face->units_per_EM;

    int cellHeight = 0; // when the request fixes the cell
    long long ppem = 0;
    // A negative height fixes the em size directly; a positive one is the whole cell, so the em is
    // scaled from cell units. Example: height 16, em 2048, usWinAscent 1900 and usWinDescent 500
    // give ppem (16 * 2048 + 1200) / 2400 = 14.
    if (request.height < 0) {
        ppem = -static_cast<long long>(request.height);
    } else {
        cellHeight = request.height == 0 ? kDefaultCellHeight : request.height;
        ppem = (cellHeight * em + cellUnits / 2) / cellUnits;
    }
    ppem = std::clamp<long long>(ppem, 1, kMaxPixelSize);
    long long xppem = ppem;
    if (request.width != 0) {
        const long long w = std::llabs(request.width);
        // A width request scales the em so the average character width lands on it: width 8 with
        // em 2048 and xAvgCharWidth 1024 gives xppem 16. Without an average width the requested
        // width is used as the horizontal size itself.
        xppem = averageWidth > 0 ? (w * em + averageWidth / 2) / averageWidth : w;
        xppem = std::clamp<long long>(xppem, 1, kMaxPixelSize);
    }
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem)) != 0)
        return false;

    // Extents are rounded up; with a fixed cell the ascent is capped to the cell and the descent
    // takes the rest. In the example above, ascent 13 and descent 4 become 13 and 3, keeping the
    // cell at 16 pixels.
    m_ascent = CeilDiv(unitsAscent * ppem, em);
    m_descent = CeilDiv(unitsDescent * ppem, em);
    if (cellHeight > 0) {
        m_ascent = std::min(m_ascent, cellHeight);
        m_descent = cellHeight - m_ascent;
    }

    // Advances of bytes whose glyph fails to load stay 0; FreeType's 26.6 advance is rounded to
    // the nearest pixel by adding 32 before the shift.
    for (int code = 0; code < 256; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face, Cp1252ToUnicode(static_cast<BYTE>(code)));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
            m_advances[code] = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    return true;
}

bool FontFace::Render(BYTE code, GlyphCoverage& out)
{
    // The coverage is reset first, so on every false return out is blank.
    out = GlyphCoverage{};
    FT_Face face = m_impl->face;
    const FT_UInt glyph = FT_Get_Char_Index(face, Cp1252ToUnicode(code));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    // An empty glyph such as a space succeeds with no pixels but keeps its bearings.
    if (width <= 0 || rows <= 0 || !bitmap.buffer)
        return true;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;

    // Copy into top-down 8-bit coverage.
    m_impl->scratch.assign(static_cast<std::size_t>(width) * rows, 0);
    const int pitch = bitmap.pitch;
    // Gray levels are rescaled to 0..255 from the bitmap's own maximum, with 255 assumed when
    // num_grays gives none.
    const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    for (int r = 0; r < rows; ++r) {
        // With a negative pitch rows are read from the far end, so the row stored last comes out
        // on top.
        const BYTE* src = pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(r) * pitch
                                     : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - r) * -pitch;
        BYTE* dst = m_impl->scratch.data() + static_cast<std::size_t>(r) * width;
        for (int c = 0; c < width; ++c) {
            // Mono bitmaps pack eight pixels per byte, most significant bit first, and each set
            // bit becomes full coverage.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            else
                dst[c] = static_cast<BYTE>(std::min(255, src[c] * 255 / grays));
        }
    }
    out.width = width;
    out.rows = rows;
    out.pixels = m_impl->scratch.data();
    out.pitch = width;
    return true;
}

} // namespace gdi
