/*
 * Drives the sprite text renderer against a recording sprite that logs each draw call's cell
 * rectangle, position, scale, colour and texture, and checks those logs against hand-worked
 * numbers. Every test starts from SetUp, which installs the recorder as the global sprite, clears
 * the global texture manager and configures a 12-per-row sheet of 20-pixel cells at 0.75 spacing
 * for a 640 x 480 screen. Setup rescales that layout for other back buffers. The cases cover
 * measurements, the cell chosen for each byte, accented letters, alignment modes, number layouts,
 * empty or unusable input, the returned result and texture lookup through the manager.
 */
#include "framework/SpriteText.h"

#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"
#include "support/RecordingSprite.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cell rectangle of a character code in a 12-per-row sheet of 20-pixel cells.
RECT Cell(int code)
{
    // Cells start at the space character, so ' ' is index 0; for 'A' (65) the index is 33, giving
    // column 9 and row 2, that is {180, 40, 200, 60}.
    const int index = code - 32;
    const LONG left = (index % 12) * 20;
    const LONG top = (index / 12) * 20;
    return {left, top, left + 20, top + 20};
}

// RECT has no equality of its own; this lets the tests compare recorded rectangles with Cell
// results field by field.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct ScreenSize {
    int width, height;
};

class SpriteTextTest : public ::testing::Test {
protected:
    // Each test gets a new recorder published through g_pSprite and no texture manager, so draws
    // record a null texture unless a test installs one.
    void SetUp() override
    {
        sprite = new RecordingSprite();
        sprite->argumentsRequired = true;
        g_pSprite = sprite;
        g_pTextureManager = nullptr;
        Setup({640, 480});
    }
    void TearDown() override
    {
        // The global pointer is cleared before the recorder is released, so the global never
        // refers to a freed sprite.
        g_pSprite = nullptr;
        sprite->Release();
    }
    // As the game sets it up for a back buffer.
    void Setup(ScreenSize size)
    {
        // Resets every field to its constructor value first, then derives the scales from the 640
        // x 480 base: 800 x 600 gives 1.25 on both axes, and 1280 x 1024 gives 2 and about 2.133.
        text = CSpriteText();
        text.m_textureId = 1;
        text.m_glyphsPerRow = 12;
        text.m_cellSize = 20;
        text.m_spacing = 0.75f;
        text.m_scaleX = static_cast<float>(size.width) / 640.0f;
        text.m_scaleY = static_cast<float>(size.height) / 480.0f;
        text.m_screenWidth = size.width;
        // Clears the log so each case starts from an empty call list.
        sprite->calls.clear();
    }
    // Collects the x of every recorded draw in call order, so pen positions can be compared in one
    // expectation.
    std::vector<float> Xs() const
    {
        std::vector<float> xs;
        for (const auto& c : sprite->calls)
            xs.push_back(c.x);
        return xs;
    }

    RecordingSprite* sprite = nullptr;
    CSpriteText text;
    const D3DCOLOR white = 0xFFFFFFFF;
};

TEST_F(SpriteTextTest, NewObjectsDrawNothing)
{
    // A default object has cell size 0, so DrawAt returns S_OK without touching the sprite.
    const CSpriteText fresh;
    EXPECT_EQ(fresh.m_cellSize, 0);
    EXPECT_EQ(fresh.m_scaleX, 1.0f);
    EXPECT_EQ(fresh.m_scaleY, 1.0f);
    EXPECT_EQ(fresh.m_spacing, 1.0f);
    EXPECT_EQ(fresh.DrawAt(0, 0, "TORVIK", white), S_OK);
    EXPECT_TRUE(sprite->calls.empty());
}

TEST_F(SpriteTextTest, MeasuresForTheGamesBackBuffers)
{
    // Single precision: at 1152 x 864 the scale 1.8 makes an advance of
    // exactly 27 and lines of 36 (in double they would cut to 26 and 35).
    struct {
        ScreenSize size;
        float advance;
        int pen, line;
        float raise;
    } cases[] = {
        {{640, 480}, 15.0f, 15, 20, 5.0f},      {{800, 600}, 18.75f, 18, 25, 6.25f},
        {{1024, 768}, 24.0f, 24, 32, 8.0f},     {{1152, 864}, 27.0f, 27, 36, 9.0f},
        {{1280, 1024}, 30.0f, 30, 42, 32.0f / 3.0f}, {{1600, 1200}, 37.5f, 37, 50, 12.5f},
    };
    // Advance is 20 x 0.75 x scaleX and the pen step is that truncated to whole pixels, so 800 x
    // 600 gives 18.75 and 18. Line height is 20 x scaleY truncated (a height of 1024 gives 42),
    // and the raise is a quarter of the scaled cell height, 5 x 2.1333 = 32/3.
    for (const auto& c : cases) {
        Setup(c.size);
        const std::string at = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
        EXPECT_FLOAT_EQ(text.Advance(), c.advance) << at;
        EXPECT_EQ(text.AdvancePixels(), c.pen) << at;
        EXPECT_EQ(text.LineHeight(), c.line) << at;
        EXPECT_FLOAT_EQ(text.Raise(), c.raise) << at;
        // The pen moves by whole pixels; every glyph is scaled.
        ASSERT_EQ(text.DrawAt(7.5f, 3.0f, "ABC", white), S_OK);
        ASSERT_EQ(sprite->calls.size(), 3u) << at;
        // Only the start keeps its fraction: at 800 x 600 the three x are 7.5, 25.5 and 43.5,
        // whole-pixel steps of 18 rather than 18.75.
        EXPECT_EQ(Xs(), (std::vector<float>{7.5f, 7.5f + c.pen, 7.5f + 2 * c.pen})) << at;
        for (const auto& call : sprite->calls) {
            EXPECT_EQ(call.y, 3.0f);
            EXPECT_EQ(call.scaleX, text.m_scaleX);
            EXPECT_EQ(call.scaleY, text.m_scaleY);
        }
    }
}

TEST_F(SpriteTextTest, EachCharacterIsOneSpriteDrawOfItsCell)
{
    const D3DCOLOR colour = 0x80FF2010;
    // The five characters include a space and a lowercase letter; the space still produces a draw
    // of its own cell, and the pen steps 15 each time.
    ASSERT_EQ(text.DrawChars(10.0f, 20.0f, "A b9!", 5, colour), S_OK);
    const int codes[] = {'A', ' ', 'B', '9', '!'};
    ASSERT_EQ(sprite->calls.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto& call = sprite->calls[i];
        // 'b' is expected at the 'B' cell, so case folding happens before the cell lookup.
        EXPECT_TRUE(call.rect == Cell(codes[i])) << i;
        EXPECT_EQ(call.x, 10.0f + 15.0f * i);
        EXPECT_EQ(call.y, 20.0f);
        EXPECT_FALSE(call.hasCentre);
        EXPECT_EQ(call.rotation, 0.0f);
        EXPECT_EQ(call.colour, colour);
        EXPECT_EQ(call.texture, nullptr); // no texture manager
    }
    EXPECT_TRUE(sprite->calls[0].rect == (RECT{180, 40, 200, 60}));
    // Lower and upper case draw the same cells.
    sprite->calls.clear();
    text.DrawAt(0, 0, "abcxyz", white);
    text.DrawAt(0, 0, "ABCXYZ", white);
    ASSERT_EQ(sprite->calls.size(), 12u);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(sprite->calls[i].rect == sprite->calls[i + 6].rect) << i;
}

TEST_F(SpriteTextTest, AccentedLettersStackTwoGlyphsAtOnePenPosition)
{
    struct {
        unsigned char byte;
        int accent; // 0 = none
        int base;
    } cases[] = {
        {0xD3, '\'', 'O'}, {0xE7, '\'', 'C'}, {0xB5, '\'', 'N'}, {0xF9, '\'', 'Z'},
        {0xFC, '"', 'Z'},  {0x24, '\'', 'S'}, {0xE9, 0, 'e'},
    };
    for (ScreenSize size : {ScreenSize{640, 480}, ScreenSize{1024, 768}}) {
        Setup(size);
        // The raise is a quarter of the scaled cell height: 5 at 640 x 480 and 8 at 1024 x 768.
        const float raise = 20.0f * text.m_scaleY * 0.25f;
        const float pen = static_cast<float>(text.AdvancePixels());
        for (const auto& c : cases) {
            sprite->calls.clear();
            // The string is two bytes: the mapped byte, then an 'A' that shows where the pen went
            // afterwards.
            const char s[] = {static_cast<char>(c.byte), 'A', '\0'};
            ASSERT_EQ(text.DrawAt(50.0f, 100.0f, s, white), S_OK);
            // An accented byte yields accent plus base, and a plain mapping yields just the base;
            // either way the 'A' follows.
            const std::size_t glyphs = c.accent ? 3 : 2;
            ASSERT_EQ(sprite->calls.size(), glyphs) << std::hex << int(c.byte);
            std::size_t i = 0;
            // The accent is drawn first, at the same x but lifted by the raise.
            if (c.accent) {
                EXPECT_TRUE(sprite->calls[i].rect == Cell(c.accent)) << std::hex << int(c.byte);
                EXPECT_EQ(sprite->calls[i].x, 50.0f);
                EXPECT_EQ(sprite->calls[i].y, 100.0f - raise);
                ++i;
            }
            EXPECT_TRUE(sprite->calls[i].rect == Cell(c.base)) << std::hex << int(c.byte);
            EXPECT_EQ(sprite->calls[i].x, 50.0f);
            EXPECT_EQ(sprite->calls[i].y, 100.0f);
            // The pen moved once.
            EXPECT_EQ(sprite->calls[i + 1].x, 50.0f + pen);
            EXPECT_TRUE(sprite->calls[i + 1].rect == Cell('A'));
        }
    }
    // The mapping itself.
    char glyphs[3];
    // MapAccentedChar writes a terminated string of one or two glyph characters, accent first; a
    // byte it does not map comes back unchanged.
    CSpriteText::MapAccentedChar('\xD3', glyphs);
    EXPECT_STREQ(glyphs, "'O");
    CSpriteText::MapAccentedChar('\xE9', glyphs);
    EXPECT_STREQ(glyphs, "e");
    CSpriteText::MapAccentedChar('q', glyphs);
    EXPECT_STREQ(glyphs, "q");
}

TEST_F(SpriteTextTest, BytesWithoutACellMoveThePenOnly)
{
    // The bytes 0x01, 0xE0 and 0x1F have no drawable cell, but each still moves the pen 15 pixels.
    // So 'A' lands at 15, and 'B' lands at 45 after the steps for 'A' and 0xE0.
    ASSERT_EQ(text.DrawAt(0.0f, 0.0f, "\x01" "A\xE0" "B\x1F", white), S_OK);
    ASSERT_EQ(sprite->calls.size(), 2u);
    EXPECT_EQ(Xs(), (std::vector<float>{15.0f, 45.0f}));
    // Bytes 128 to 159 have cells past the ASCII ones.
    int column = -1, row = -1;
    // 0x80 gives index 96, which is column 0 of row 8, just after the last ASCII row.
    text.GetGlyphCell('\x80', column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 8);
    // Read as a signed char, 0xE0 is -32, and -32 - 32 = -64 gives a negative column and row; the
    // draw above shows such a byte is not drawn.
    text.GetGlyphCell('\xE0', column, row); // index -64
    EXPECT_LT(column * 20 + row, 0);
    // The cell index wraps as a signed byte.
    text.GetGlyphCell(' ', column, row);
    EXPECT_EQ(column + row, 0);
    // '~' is 126, index 94: column 10, row 7.
    text.GetGlyphCell('~', column, row);
    EXPECT_EQ(column, 94 % 12);
    EXPECT_EQ(row, 94 / 12);
}

TEST_F(SpriteTextTest, AlignmentModesForTheGamesBackBuffers)
{
    // Left edge of "12345" (five characters) for x = 23 in mode 1, x = 13 in
    // the column mode; centring of a ten-character text; top of line 3.
    struct {
        ScreenSize size;
        // right1 and column0 are multiples of the float advance: at 640 x 480, 385 is 640 minus 17
        // steps of 15, and 195 is 13 x 15. centred is (width - 10 x advance) / 2, so (640 - 150) /
        // 2 = 245, and line3 is three line heights.
        float right1, column0, centred;
        float line3;
    } cases[] = {
        {{640, 480}, 385.0f, 195.0f, 245.0f, 60.0f},
        {{800, 600}, 481.25f, 243.75f, 306.25f, 75.0f},
        {{1024, 768}, 616.0f, 312.0f, 392.0f, 96.0f},
        {{1152, 864}, 693.0f, 351.0f, 441.0f, 108.0f},
    };
    for (const auto& c : cases) {
        Setup(c.size);
        const std::string at = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
        // Every mode draws the string in consecutive whole-pixel pen steps from the expected left
        // edge, which the front and back checks confirm.
        const float pen = static_cast<float>(text.AdvancePixels());
        struct {
            int mode, x;
            const char* s;
            float left;
        } modes[] = {
            {1, 23, "12345", c.right1}, {0, 13, "12345", c.column0}, {4, 13, "12345", c.column0},
            {2, c.size.width, "0123456789", c.centred}, {3, 123, "12345", 123.0f},
        };
        // Mode 3 puts the text at x itself (123), while modes 0 and 4 give the same left edge, 13
        // advances in.
        for (const auto& m : modes) {
            sprite->calls.clear();
            // The 3 is a line index, not pixels, so y is 3 x LineHeight.
            ASSERT_EQ(text.DrawAligned(m.x, 3, m.s, m.mode, white), S_OK);
            ASSERT_EQ(sprite->calls.size(), std::strlen(m.s)) << at << " mode " << m.mode;
            EXPECT_FLOAT_EQ(sprite->calls.front().x, m.left) << at << " mode " << m.mode;
            EXPECT_FLOAT_EQ(sprite->calls.back().x, m.left + pen * (std::strlen(m.s) - 1)) << at;
            EXPECT_EQ(sprite->calls.front().y, c.line3) << at;
        }
        sprite->calls.clear();
        // DrawCentered takes only the line and centres across the screen width, like mode 2.
        ASSERT_EQ(text.DrawCentered(3, "0123456789", white), S_OK);
        ASSERT_EQ(sprite->calls.size(), 10u);
        EXPECT_FLOAT_EQ(sprite->calls.front().x, c.centred) << at;
        EXPECT_EQ(sprite->calls.front().y, c.line3) << at;
    }
}

TEST_F(SpriteTextTest, NumbersCentredInAField)
{
    struct {
        ScreenSize size;
        int value, field;
        // first is x plus half the unused field in pen steps: 7 in a field of 3 at 640 x 480 gives
        // 100 + (3 - 1) x 15 / 2 = 115. At 800 x 600 the whole-pixel step 18 gives 118, not
        // 118.75.
        float first;
    } cases[] = {
        {{640, 480}, 7, 3, 115.0f},     {{640, 480}, 12345, 3, 85.0f}, {{640, 480}, 42, 2, 100.0f},
        {{640, 480}, -5, 3, 107.5f},    {{640, 480}, 0, 4, 122.5f},    {{800, 600}, 7, 3, 118.0f},
        {{1024, 768}, 123, 6, 136.0f},  {{1152, 864}, 7, 2, 113.5f},
    };
    for (const auto& c : cases) {
        Setup(c.size);
        ASSERT_EQ(text.DrawNumberCentered(100.0f, 40.0f, c.value, c.field, white), S_OK);
        // The minus sign takes a place of its own, so -5 fills two of three places and starts at
        // 100 + 7.5 = 107.5.
        const std::size_t digits = std::to_string(c.value).size();
        ASSERT_EQ(sprite->calls.size(), digits) << c.value;
        EXPECT_FLOAT_EQ(sprite->calls.front().x, c.first) << c.value << " in " << c.field;
        EXPECT_EQ(sprite->calls.front().y, 40.0f);
    }
    Setup({640, 480});
    // The most negative int is drawn as its full eleven characters, sign included.
    text.DrawNumberCentered(0.0f, 0.0f, -2147483647 - 1, 11, white);
    EXPECT_EQ(sprite->calls.size(), 11u);
}

TEST_F(SpriteTextTest, PaddedNumbersKeepTheirLastDigits)
{
    struct {
        int value, digits;
        // Only the last digits are kept, zero-padded on the left. The sign is dropped, 0 digits
        // draws nothing, and a request for 40 is held to 11 characters.
        const char* shown;
    } cases[] = {
        {42, 4, "0042"}, {12345, 3, "345"}, {0, 1, "0"}, {7, 0, ""},
        {-42, 4, "0042"}, {2147483647, 11, "02147483647"}, {123, 40, "00000000123"},
    };
    for (const auto& c : cases) {
        sprite->calls.clear();
        ASSERT_EQ(text.DrawNumberPadded(100.7f, 2.9f, c.value, c.digits, 3, white), S_OK);
        ASSERT_EQ(sprite->calls.size(), std::strlen(c.shown)) << c.value << " / " << c.digits;
        for (std::size_t i = 0; i < sprite->calls.size(); ++i) {
            EXPECT_TRUE(sprite->calls[i].rect == Cell(c.shown[i])) << c.value << " digit " << i;
            EXPECT_EQ(sprite->calls[i].x, 100.0f + 15.0f * i);
            EXPECT_EQ(sprite->calls[i].y, 40.0f); // line 2
        }
    }
}

TEST_F(SpriteTextTest, NothingToDrawAnswersZero)
{
    // A count of zero or below, or an empty or null string, draws nothing and still returns S_OK.
    EXPECT_EQ(text.DrawChars(0, 0, "ABC", 0, white), S_OK);
    EXPECT_EQ(text.DrawChars(0, 0, "ABC", -3, white), S_OK);
    EXPECT_EQ(text.DrawAt(0, 0, "", white), S_OK);
    EXPECT_EQ(text.DrawAt(0, 0, nullptr, white), S_OK);
    EXPECT_EQ(text.DrawCentered(2, nullptr, white), S_OK);
    EXPECT_TRUE(sprite->calls.empty());
    // At most max chars, never past the NUL.
    EXPECT_EQ(text.DrawChars(0, 0, "ABCDEF", 2, white), S_OK);
    EXPECT_EQ(text.DrawChars(0, 0, "AB", 50, white), S_OK);
    EXPECT_EQ(sprite->calls.size(), 4u);
    sprite->calls.clear();
    // Each change leaves the sheet unusable (cell size 0, or zero or negative glyphs per row);
    // DrawAt and DrawNumberCentered then draw nothing and return S_OK.
    for (auto change : {+[](CSpriteText& t) { t.m_cellSize = 0; }, +[](CSpriteText& t) { t.m_glyphsPerRow = 0; },
                        +[](CSpriteText& t) { t.m_glyphsPerRow = -12; }}) {
        // Setup runs before each change, so only one field is altered at a time.
        Setup({640, 480});
        change(text);
        EXPECT_EQ(text.DrawAt(0, 0, "ABC", white), S_OK);
        EXPECT_EQ(text.DrawNumberCentered(0, 0, 5, 3, white), S_OK);
        EXPECT_TRUE(sprite->calls.empty());
    }
    // Without a sprite nothing is drawn.
    g_pSprite = nullptr;
    EXPECT_EQ(text.DrawAt(0, 0, "ABC", white), S_OK);
    g_pSprite = sprite;
}

TEST_F(SpriteTextTest, TheAnswerIsTheLastDrawsResult)
{
    // The recorder answers each draw in turn from this list, so a failing first draw is hidden
    // when the second succeeds.
    sprite->answers = {E_FAIL, S_OK};
    EXPECT_EQ(text.DrawAt(0, 0, "AB", white), S_OK);
    sprite->answers = {S_OK, E_FAIL};
    EXPECT_EQ(text.DrawAt(0, 0, "AB", white), E_FAIL);
    EXPECT_EQ(sprite->calls.size(), 4u); // a failure does not stop the text
    // A trailing byte without a cell does not hide the last draw's failure.
    sprite->answers = {E_FAIL};
    // Byte 0x01 makes no draw, so the result stays the E_FAIL returned for 'A'.
    EXPECT_EQ(text.DrawAt(0, 0, "A\x01", white), E_FAIL);
}

TEST_F(SpriteTextTest, TheFontTextureComesFromTheManagerThroughAliases)
{
    RecordingTestDevice holder;
    ASSERT_NO_FATAL_FAILURE(holder.Open());
    // A device is installed globally before the manager loads the two small images.
    g_pd3dDevice = holder.device;
    const auto dir = texture_test::ScratchDir("sprite_text");
    // The two 4 x 4 images have different solid colours, so the two textures are distinct objects.
    texture_test::WriteFileBytes(dir / "font.tga", texture_test::MakeTga(4, 4, std::vector<DWORD>(16, 0xFFFFFFFF), true));
    texture_test::WriteFileBytes(dir / "other.tga", texture_test::MakeTga(4, 4, std::vector<DWORD>(16, 0xFF00FF00), true));
    {
        CTextureManager manager(8);
        g_pTextureManager = &manager;
        const UINT font = manager.AddTexture((dir / "font.tga").c_str(), nullptr);
        const UINT other = manager.AddTexture((dir / "other.tga").c_str(), nullptr);
        ASSERT_NE(font, 0u);
        ASSERT_NE(other, 0u);
        text.m_textureId = font;
        IDirect3DTexture8* const own = manager.GetTexture(font);
        text.DrawAt(0, 0, "A", white);
        // After the alias, the font id resolves to the other texture, and the next draw must use
        // it.
        manager.SetAliasById(font, other);
        text.DrawAt(0, 0, "A", white);
        // An id outside the manager's table of 8 gives a null texture, but the glyph is still
        // drawn.
        text.m_textureId = 200; // outside the table
        text.DrawAt(0, 0, "A", white);
        ASSERT_EQ(sprite->calls.size(), 3u);
        EXPECT_EQ(sprite->calls[0].texture, own);
        EXPECT_NE(own, nullptr);
        EXPECT_EQ(sprite->calls[1].texture, manager.GetTexture(other));
        EXPECT_NE(sprite->calls[1].texture, sprite->calls[0].texture);
        EXPECT_EQ(sprite->calls[2].texture, nullptr);
        // The manager is a local, so the global is cleared before the scope ends and destroys it.
        g_pTextureManager = nullptr;
    }
    g_pd3dDevice = nullptr;
    std::filesystem::remove_all(dir);
}

} // namespace
