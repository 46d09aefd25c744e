// Text in fixed pieces, one line each, through the sprite text.
#include "game/GameApp.h"

#include "platform/d3dx8/d3dx8sprite.h"
#include "support/RecordingSprite.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GameAppTextLines, PiecesGoOneLineDownEach)
{
    RecordingSprite* sprite = new RecordingSprite();
    sprite->argumentsRequired = true;
    g_pSprite = sprite;
    {
        CMyD3DApplication app("Torvik");
        g_pSprite = sprite;  // the game layer's constructor forgets the shared sprite
        app.m_spriteText.m_textureId = 1;
        app.m_spriteText.m_glyphsPerRow = 12;
        app.m_spriteText.m_cellSize = 20;
        app.m_spriteText.m_spacing = 0.75f;
        app.m_spriteText.m_scaleY = 600.0f / 480.0f;  // line of 25 pixels, step 25 + 6

        const std::string text(46, 'A');
        app.DrawTextLines(10.0f, 100.0f, text.c_str(), 23, 0xFFFFFFFF);
        const auto& at = sprite->calls;
        ASSERT_EQ(at.size(), 46u);  // the third piece is empty
        EXPECT_EQ(at[0].y, 100.0f);
        EXPECT_EQ(at[22].y, 100.0f);
        EXPECT_EQ(at[23].y, 131.0f);
        EXPECT_EQ(at[23].x, at[0].x);

        sprite->calls.clear();
        app.DrawTextLines(10.0f, 100.0f, text.c_str(), 0, 0xFFFFFFFF);  // no piece length: nothing
        app.DrawTextLines(10.0f, 100.0f, nullptr, 23, 0xFFFFFFFF);
        EXPECT_TRUE(sprite->calls.empty());
    }
    g_pSprite = nullptr;
    sprite->Release();
}

}  // namespace
