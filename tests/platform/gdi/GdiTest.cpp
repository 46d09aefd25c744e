/*
 * Exercises a GDI-style text layer through its Win32-shaped calls: integer scaling with MulDiv,
 * face lookup, device-context state, text extents, and glyph rasterising into DIB sections. Most
 * drawing tests use the GdiText fixture, whose Make must run at the start of each test: it builds
 * a memory DC, a 32-bit section and an antialiased arial font, selects them, and leaves the
 * handles for TearDown to delete. Extent, Pixel and LitPixels then read metrics and the section's
 * memory directly, so each check compares rendered bytes against the cell box the extent reports.
 * Standalone tests cover handle lifetimes, refused section formats and a padded 24-bit row layout.
 */
#include "platform/gdi/FontFace.h"
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A memory DC with a 32-bit DIB, white text on black as the texture font
// draws it.
class GdiText : public ::testing::Test {
protected:
    // Builds the DC, section and font in that order and stops at the first failed ASSERT; members
    // already set stay non-null, so TearDown still frees exactly what was created. A negative
    // biHeight makes the section top-down, so row 0 in memory is the picture's top row. White text
    // on a zero background makes every colour byte of a pixel equal to the glyph coverage.
    void Make(int width, int height, int fontHeight, int weight = FW_NORMAL, bool topDown = true)
    {
        m_width = width;
        m_height = height;
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // For example, height 64 top-down gives biHeight -64, and bottom-up gives +64.
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* memory = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        bits = static_cast<DWORD*>(memory);
        font = CreateFontA(fontHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "arial");
        ASSERT_NE(font, nullptr);
        ASSERT_NE(SelectObject(dc, bitmap), nullptr);
        ASSERT_NE(SelectObject(dc, font), nullptr);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, 0);
        SetTextAlign(dc, TA_TOP);
    }
    // Each handle is released only if Make got that far; the DC goes first, so the bitmap and font
    // are no longer selected when they are deleted.
    void TearDown() override
    {
        if (dc) {
            EXPECT_TRUE(DeleteDC(dc));
        }
        if (bitmap) {
            EXPECT_TRUE(DeleteObject(bitmap));
        }
        if (font) {
            EXPECT_TRUE(DeleteObject(font));
        }
    }
    SIZE Extent(const std::string& text)
    {
        // Starts at -1 so a call that fails without writing the size shows up as a -1 extent.
        SIZE size{-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size));
        return size;
    }
    // Pixel (x, y) in picture rows, top row first.
    DWORD Pixel(int x, int y, bool topDown = true) const
    {
        // In a bottom-up section picture row y sits at memory row height-1-y, e.g. y = 0 in a
        // 32-row section is memory row 31.
        const int row = topDown ? y : m_height - 1 - y;
        return bits[row * m_width + x];
    }
    int LitPixels() const
    {
        // Counts pixels whose low byte is non-zero; for white-on-black text that byte is the
        // coverage, so the opaque black background never counts.
        int lit = 0;
        for (int i = 0; i < m_width * m_height; ++i)
            lit += (bits[i] & 0xFF) != 0;
        return lit;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    DWORD* bits = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// Expected results round halves away from zero and return -1 on a zero denominator or a result
// outside int. For example 16*96/72 = 21.33 gives 21, 3/2 = 1.5 gives 2, -3/2 gives -2 and 5/-2 =
// -2.5 gives -3; 0x7FFFFFFF*2 does not fit and gives -1, while 0x7FFFFFFF squared over itself
// returns 0x7FFFFFFF, so the product must be held wider than 32 bits.
TEST(Gdi, MulDivRoundsToNearestAndFailsOnZeroOrOverflow)
{
    struct {
        int number, numerator, denominator, expected;
    } cases[] = {
        {16, 96, 72, 21},  {12, 96, 72, 16},   {41, 96, 72, 55},     {30, 48, 72, 20},  {3, 1, 2, 2},
        {-3, 1, 2, -2},    {5, 1, -2, -3},     {1, 1, 3, 0},         {2, 1, 3, 1},      {7, 0, 5, 0},
        {1, 1, 0, -1},     {0x7FFFFFFF, 2, 1, -1}, {0x40000000, 4, 2, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Gdi, ArialResolvesToLiberationSansInEveryStyle)
{
    struct {
        int weight;
        bool italic;
        const char* file;
    } cases[] = {
        {FW_NORMAL, false, "LiberationSans-Regular"},
        {FW_BOLD, false, "LiberationSans-Bold"},
        {FW_NORMAL, true, "LiberationSans-Italic"},
        {FW_BOLD, true, "LiberationSans-BoldItalic"},
    };
    for (const auto& c : cases) {
        // A negative height asks for the em size, here 21 pixels, the 16-point size at 96 dpi.
        gdi::FontRequest request;
        request.height = -21;
        request.weight = c.weight;
        request.italic = c.italic;
        request.faceName = "arial";
        auto face = gdi::FontFace::Create(request);
        ASSERT_TRUE(face) << c.file;
        // Only a substring of the path is checked, so any folder or extension holding the named
        // file passes.
        EXPECT_NE(face->FilePath().find(c.file), std::string::npos) << face->FilePath();
    }
}

TEST(Gdi, MemoryDcReportsNinetySixDpiAndRefusesOtherMappingModes)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // Both axes report 96, which is what makes MulDiv(points, 96, 72) the pixel conversion used by
    // the other tests.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    // Only MM_TEXT is accepted; any other mode returns 0 and leaves the DC as it was.
    EXPECT_EQ(SetMapMode(dc, 2), 0);
    // Each setter returns the previous value, so these pairs also show the defaults: black text,
    // white background, top-left alignment.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, 0), RGB(255, 255, 255));
    EXPECT_EQ(SetTextAlign(dc, TA_BASELINE), TA_TOP | TA_LEFT);
    // Text on the stock bitmap draws nothing and does not fail.
    EXPECT_TRUE(TextOutA(dc, 0, 0, "abc", 3));
    EXPECT_TRUE(DeleteDC(dc));
    // A second delete of the same handle fails, and afterwards queries on it return 0 or
    // CLR_INVALID rather than the old state.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

TEST_F(GdiText, ExtentsFollowArialMetrics)
{
    // MulDiv(16, 96, 72) is 21, so the font has a 21-pixel em.
    Make(64, 64, -MulDiv(16, 96, 72));
    const SIZE a = Extent("A");
    // Arial's advance of A is 1366 of 2048 units; cell = ceil(1854 + 434 units).
    EXPECT_NEAR(a.cx, 1366.0 * 21 / 2048, 1.0);
    EXPECT_EQ(a.cy, 25);
    EXPECT_EQ(Extent("").cx, 0);
    // An empty string still reports the full cell height with zero width.
    EXPECT_EQ(Extent("").cy, 25);

    const char* texts[] = {"i", "il", "Hello", "Hello, world", "WWWWWWWWWW"};
    LONG previous = 0;
    for (const char* t : texts) {
        const SIZE s = Extent(t);
        // Each text in the list is chosen to be wider than the one before, so the strict increase
        // checks that widths accumulate rather than saturate.
        EXPECT_GT(s.cx, previous) << t;
        EXPECT_EQ(s.cy, a.cy) << t;
        previous = s.cx;
    }
    // The extent of a string is the sum of its characters' extents.
    LONG sum = 0;
    // Summing single-character extents only matches the whole string if no kerning or sub-pixel
    // carry is applied between characters.
    for (char c : std::string("Torvik 42!"))
        sum += Extent(std::string(1, c)).cx;
    EXPECT_EQ(Extent("Torvik 42!").cx, sum);
    // The printable ASCII set spans about 1064 pixels at 21 pixels to the em.
    std::string ascii;
    // Characters 32 through 126, the 95 printable ASCII codes.
    for (int c = 32; c < 127; ++c)
        ascii += static_cast<char>(c);
    EXPECT_NEAR(Extent(ascii).cx, 1064, 20);
}

TEST_F(GdiText, HeightsFollowGdiSigns)
{
    // Positive 30 requests a 30-pixel cell, which Extent reports back exactly.
    Make(8, 8, 30); // a positive height is the cell height
    EXPECT_EQ(Extent("x").cy, 30);
    HFONT em = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                           VARIABLE_PITCH, "arial");
    ASSERT_NE(em, nullptr);
    HGDIOBJ old = SelectObject(dc, em);
    // SelectObject hands back the previously selected font, which the test restores before
    // deleting the new one.
    EXPECT_EQ(old, AsGdiObject(font));
    // With -30 the em is 30 pixels, so the ascent-plus-descent cell comes out taller than 30.
    EXPECT_GT(Extent("x").cy, 30); // a negative one is the em, smaller than the cell
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(em));
}

TEST_F(GdiText, BoldIsWiderThanRegular)
{
    Make(8, 8, -21, FW_BOLD);
    const LONG bold = Extent("Hello world").cx;
    HFONT regular = CreateFontA(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                                VARIABLE_PITCH, "arial");
    HGDIOBJ old = SelectObject(dc, regular);
    // Same text and em height, so the only difference is the weight passed to CreateFontA.
    EXPECT_LT(Extent("Hello world").cx, bold);
    SelectObject(dc, old);
    DeleteObject(regular);
}

TEST_F(GdiText, GlyphsLandInsideTheirCellAsGreyCoverage)
{
    Make(128, 64, -21);
    const SIZE box = Extent("Ag");
    // ETO_OPAQUE with no rectangle still paints the background over the text cell; with a black
    // background that leaves the section bytes at 0 outside glyphs.
    ASSERT_TRUE(ExtTextOutA(dc, 10, 20, ETO_OPAQUE, nullptr, "Ag", 2, nullptr));
    int inside = 0, grey = 0, partial = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const DWORD p = Pixel(x, y);
            if (p == 0)
                continue;
            // The cell is the Extent box placed at the reference point (10, 20), since Make set
            // TA_TOP and left alignment is the default.
            const bool inBox = x >= 10 && x < 10 + box.cx && y >= 20 && y < 20 + box.cy;
            EXPECT_TRUE(inBox) << x << "," << y;
            inside += inBox;
            const BYTE b = p & 0xFF;
            // A pixel counts as grey when blue, green and red bytes are equal and the top byte
            // stays 0.
            grey += ((p >> 8) & 0xFF) == b && ((p >> 16) & 0xFF) == b && (p >> 24) == 0;
            partial += b > 0 && b < 255;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(grey, inside); // white on black: every colour byte is the coverage
    EXPECT_GT(partial, 0);   // anti-aliased edges
    // The descender of g reaches below the baseline; the A does not.
    bool below = false;
    // Rows 20 and further below the cell top; at 21 pixels to the em the ascent is 1854 * 21 /
    // 2048, about 19 pixels, so these rows lie under the baseline where only the tail of g
    // reaches.
    for (int y = 20 + 20; y < 20 + box.cy; ++y)
        for (int x = 10; x < 10 + box.cx; ++x)
            below |= Pixel(x, y) != 0;
    EXPECT_TRUE(below);
    // A space draws nothing but the opaque background.
    const int before = LitPixels();
    // The space is drawn opaquely at (90, 0), but its background is black, so LitPixels cannot
    // change unless some glyph ink were drawn.
    ASSERT_TRUE(TextOutA(dc, 90, 0, " ", 1));
    EXPECT_EQ(LitPixels(), before);
}

TEST_F(GdiText, ColoursBlendFromBackgroundToText)
{
    Make(64, 32, -21);
    // In the section's byte order a COLORREF's red byte lands in bits 16-23 and its blue byte in
    // bits 0-7, so here the text colour ends up in the low byte and the background in bits 16-23.
    SetTextColor(dc, RGB(0, 0, 255)); // red on blue background
    SetBkColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(dc, 2, 2, "M", 1));
    bool full = false;
    for (int y = 2; y < 27; ++y)
        for (int x = 2; x < 20; ++x) {
            const DWORD p = Pixel(x, y);
            const BYTE b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            EXPECT_EQ(g, 0);
            // Coverage blends linearly between the two colours, so the two channels always add up
            // to 255, give or take one for rounding.
            EXPECT_NEAR(r + b, 255, 1) << x << "," << y;
            full |= b == 255;
        }
    EXPECT_TRUE(full);
    // Transparent mode leaves the background alone.
    SetBkMode(dc, TRANSPARENT);
    // Clearing the section first means any non-zero background channel afterwards could only come
    // from the draw call.
    std::memset(bits, 0, 64 * 32 * 4);
    ASSERT_TRUE(TextOutA(dc, 30, 2, "-", 1));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(Pixel(x, y) & 0x00FF0000, 0u);
}

TEST_F(GdiText, AlignmentMovesTheReferencePoint)
{
    Make(200, 100, -21);
    const SIZE box = Extent("HI");
    struct {
        UINT align;
        // TA_CENTER uses half the extent rounded down by integer division, and TA_BOTTOM puts the
        // cell's bottom edge on the reference row.
        int left, top; // expected cell corner for reference (100, 50)
    } cases[] = {
        {TA_TOP | TA_LEFT, 100, 50},
        {TA_TOP | TA_RIGHT, 100 - box.cx, 50},
        {TA_TOP | TA_CENTER, 100 - box.cx / 2, 50},
        {TA_BOTTOM | TA_LEFT, 100, 50 - box.cy},
    };
    for (const auto& c : cases) {
        // 0xAA bytes mark untouched pixels; the opaque black cell replaces them, so the cell's
        // edges can be found exactly.
        std::memset(bits, 0xAA, 200 * 100 * 4);
        SetTextAlign(dc, c.align);
        ASSERT_TRUE(TextOutA(dc, 100, 50, "HI", 2));
        // The opaque cell box is exactly where the alignment puts it.
        EXPECT_NE(Pixel(c.left, c.top), 0xAAAAAAAAu) << c.align;
        EXPECT_NE(Pixel(c.left + box.cx - 1, c.top + box.cy - 1), 0xAAAAAAAAu) << c.align;
        EXPECT_EQ(Pixel(c.left - 1, c.top), 0xAAAAAAAAu) << c.align;
        EXPECT_EQ(Pixel(c.left, c.top - 1), 0xAAAAAAAAu) << c.align;
        EXPECT_EQ(Pixel(c.left + box.cx, c.top), 0xAAAAAAAAu) << c.align;
    }
}

TEST_F(GdiText, WritesAreClippedToTheBitmapAndTheClipRectangle)
{
    // A 40-pixel em in a 16x16 section makes nearly every position overflow at least one edge.
    Make(16, 16, -40);
    // Around every edge and far away: nothing is written outside the DIB.
    const int positions[][2] = {{-10, -10}, {8, 8}, {-30, 5}, {10, -25}, {1000000, 5}, {-1000000, -1000000}};
    for (const auto& p : positions)
        EXPECT_TRUE(TextOutA(dc, p[0], p[1], "WgQ", 3));
    // Some positions overlap the section, so at least one pixel must be lit.
    EXPECT_GT(LitPixels(), 0);

    std::memset(bits, 0, 16 * 16 * 4);
    SetBkMode(dc, TRANSPARENT);
    const RECT clip = {4, 4, 8, 8};
    // Drawing starts at y = -5 with three wide glyphs so ink would fall outside the 4..8 square if
    // the clip were ignored; the rectangle's right and bottom edges are exclusive.
    EXPECT_TRUE(ExtTextOutA(dc, 0, -5, ETO_CLIPPED, &clip, "WWW", 3, nullptr));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 4 || x >= 8 || y < 4 || y >= 8) {
                EXPECT_EQ(Pixel(x, y), 0u) << x << "," << y;
            }
    // ETO_OPAQUE with a rectangle fills exactly it.
    SetBkColor(dc, RGB(0, 0, 9));
    // A null string with count 0 and ETO_OPAQUE only fills the rectangle; RGB(0, 0, 9) puts 9 in
    // the low byte, and (8, 8) is just outside because the right and bottom edges are exclusive.
    EXPECT_TRUE(ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &clip, nullptr, 0, nullptr));
    EXPECT_EQ(Pixel(4, 4) & 0xFF, 9u);
    EXPECT_EQ(Pixel(7, 7) & 0xFF, 9u);
    EXPECT_EQ(Pixel(8, 8) & 0xFF, 0u);
}

TEST_F(GdiText, BottomUpSectionsStoreTheTopRowLast)
{
    Make(32, 32, -21, FW_NORMAL, false);
    // With TA_TOP at (0, 0) the bar occupies the picture's top rows.
    ASSERT_TRUE(TextOutA(dc, 0, 0, "|", 1)); // a bar from near the top
    int topHalf = 0, bottomHalf = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            (y < 16 ? topHalf : bottomHalf) += (Pixel(x, y, false) & 0xFF) != 0;
    EXPECT_GT(topHalf, 0);
    // In memory the first rows are the picture's bottom rows.
    int firstMemoryRows = 0;
    // 32 * 4 pixels are the first four memory rows, which in a bottom-up section are picture rows
    // 28 to 31, below the bar.
    for (int i = 0; i < 32 * 4; ++i)
        firstMemoryRows += (bits[i] & 0xFF) != 0;
    EXPECT_EQ(firstMemoryRows, 0);
}

TEST_F(GdiText, AdvancesCanBeGivenPerCharacter)
{
    Make(100, 30, -21);
    SetBkMode(dc, TRANSPARENT);
    // Each character advances exactly 40 pixels, replacing the font's own widths.
    const INT dx[] = {40, 40};
    ASSERT_TRUE(ExtTextOutA(dc, 0, 0, 0, nullptr, "ll", 2, dx));
    // Two thin strokes 40 pixels apart.
    auto column = [&](int x) {
        int lit = 0;
        for (int y = 0; y < 30; ++y)
            lit += (Pixel(x, y) & 0xFF) > 128;
        return lit;
    };
    int first = -1;
    // The first column with more than five bright pixels is taken as the first l's stem.
    for (int x = 0; x < 100 && first < 0; ++x)
        if (column(x) > 5)
            first = x;
    ASSERT_GE(first, 0);
    EXPECT_GT(column(first + 40), 5);
}

TEST(Gdi, RefusesBadSectionsAndStaleHandles)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO good{};
    // The reference header is a 16x16, top-down, 32-bit uncompressed section that each bad case
    // changes in one field.
    good.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    struct {
        const char* what;
        void (*change)(BITMAPINFOHEADER&);
    } bad[] = {
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
        {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = 30000, h.biHeight = -30000; }},
        {"most negative height", [](BITMAPINFOHEADER& h) { h.biHeight = static_cast<LONG>(0x80000000u); }},
        {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
    };
    for (const auto& b : bad) {
        BITMAPINFO info = good;
        b.change(info.bmiHeader);
        // The out pointer starts non-null so the following check shows the failed call clears it.
        void* memory = &info;
        EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr) << b.what;
        EXPECT_EQ(memory, nullptr) << b.what;
    }
    EXPECT_EQ(CreateDIBSection(dc, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);

    // A bitmap lives in one DC at a time.
    HBITMAP bitmap = CreateDIBSection(dc, &good, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC other = CreateCompatibleDC(dc);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    // The bitmap is already selected into dc, so selecting it into a second DC fails.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);

    // Deleting a selected bitmap succeeds; it goes with its DC.
    EXPECT_TRUE(DeleteObject(bitmap));
    // After the delete the handle is stale for every DC.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));

    // Null and stale arguments fail without touching anything.
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &size));
    // dc was deleted above, so this and the next two calls use a stale handle.
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, &size));
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, "a", 1, nullptr));
    EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
    EXPECT_FALSE(DeleteObject(static_cast<HGDIOBJ>(nullptr)));
}

TEST(Gdi, UnknownFaceNamesFallBackToAFont)
{
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                             VARIABLE_PITCH, "No Such Face Anywhere");
    ASSERT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    SIZE size{};
    // The unknown name still yields a usable font: the extent call succeeds with a positive width.
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &size));
    EXPECT_GT(size.cx, 0);
    DeleteDC(dc);
    DeleteObject(font);
}

} // namespace

namespace {

TEST(Gdi, TwentyFourBitSectionsHavePaddedRows)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // 5 pixels wide, 30 rows, top-down, 3 bytes per pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, -30, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HFONT font = CreateFontA(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                             VARIABLE_PITCH, "arial");
    SelectObject(dc, bitmap);
    SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    ASSERT_TRUE(TextOutA(dc, 0, 0, "I", 1)); // a stem inside the 5-pixel width
    const auto* bytes = static_cast<const BYTE*>(memory);
    // Each row is 5 * 3 = 15 bytes, rounded up to a multiple of 4 to 16.
    const std::size_t stride = 16; // 15 bytes padded to 4
    int lit = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 5; ++x) {
            const BYTE* p = bytes + y * stride + x * 3;
            // White on black gives equal blue, green and red bytes per pixel.
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            lit += p[0] != 0;
        }
        // Byte 15 of each row is the padding byte, which drawing must leave at 0.
        EXPECT_EQ(bytes[y * stride + 15], 0) << "padding of row " << y;
    }
    EXPECT_GT(lit, 10);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
}

} // namespace
