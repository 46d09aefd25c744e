// Text in fixed pieces, one line each, through the sprite text.
#include "game/GameApp.h"

#include "platform/d3dx8/d3dx8sprite.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A sprite that keeps the position of every Draw.
class PositionSprite final : public RefCounted<ID3DXSprite> {
public:
    std::vector<D3DXVECTOR2> at;
    HRESULT GetDevice(IDirect3DDevice8** device) override
    {
        *device = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Begin() override { return E_NOTIMPL; }
    HRESULT End() override { return E_NOTIMPL; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
    HRESULT DrawTransform(IDirect3DTexture8*, const RECT*, const D3DXMATRIX*, D3DCOLOR) override { return E_NOTIMPL; }
    HRESULT Draw(IDirect3DTexture8*, const RECT*, const D3DXVECTOR2*, const D3DXVECTOR2*, float,
                 const D3DXVECTOR2* translation, D3DCOLOR) override
    {
        at.push_back(*translation);
        return S_OK;
    }
};

TEST(GameAppTextLines, PiecesGoOneLineDownEach)
{
    PositionSprite* sprite = new PositionSprite();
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
        ASSERT_EQ(sprite->at.size(), 46u);  // the third piece is empty
        EXPECT_EQ(sprite->at[0].y, 100.0f);
        EXPECT_EQ(sprite->at[22].y, 100.0f);
        EXPECT_EQ(sprite->at[23].y, 131.0f);
        EXPECT_EQ(sprite->at[23].x, sprite->at[0].x);

        sprite->at.clear();
        app.DrawTextLines(10.0f, 100.0f, text.c_str(), 0, 0xFFFFFFFF);  // no piece length: nothing
        app.DrawTextLines(10.0f, 100.0f, nullptr, 23, 0xFFFFFFFF);
        EXPECT_TRUE(sprite->at.empty());
    }
    g_pSprite = nullptr;
    sprite->Release();
}

}  // namespace
