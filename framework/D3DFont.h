// Text drawn with a TrueType font. InitDeviceObjects rasterises the printable
// ASCII characters (32 to 126) of the named font with GDI into one
// A4R4G4B4 alpha texture (managed, survives a reset) and records where each
// glyph lies; drawing builds two textured triangles per character in a
// dynamic vertex buffer and draws them in batches with the text states of a
// recorded state block, then gives the caller its states back (the vertex
// shader, pixel shader and stream 0 stay changed).
//
// Device objects follow the framework's order: InitDeviceObjects after the
// device is created, RestoreDeviceObjects after every reset (vertex buffer
// and state blocks), InvalidateDeviceObjects before a reset,
// DeleteDeviceObjects before the device goes. Invalidate and Delete are
// harmless when nothing exists; drawing needs a restored font.
//
// Text bytes below 32 and from 127 up neither draw nor advance; a line feed
// starts a new line. Sizes and line steps include the text scale, which is
// below 1 only when the device cannot hold the texture the font height asks
// for (its glyphs are then rasterised smaller and drawn larger).
#pragma once

#include "platform/d3d8/d3d8.h"

// Font flags.
constexpr DWORD D3DFONT_BOLD = 0x0001;
constexpr DWORD D3DFONT_ITALIC = 0x0002;
constexpr DWORD D3DFONT_ZENABLE = 0x0004;

// Draw flags.
constexpr DWORD D3DFONT_CENTERED = 0x0001; // Render3DText: centred on the origin
constexpr DWORD D3DFONT_TWOSIDED = 0x0002; // Render3DText: no culling
constexpr DWORD D3DFONT_FILTERED = 0x0004; // linear filtering

class CD3DFont {
public:
    // Vertex of screen-space text (FVF 0x144).
    struct Vertex2D {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    // Vertex of text in 3D (FVF 0x112).
    struct Vertex3D {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    static constexpr DWORD kFvf2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr DWORD kFvf3D = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    static constexpr UINT kVertexBufferBytes = 8400;
    static constexpr UINT kMaxVertices2D = 300;
    static constexpr int kFirstGlyph = 32;
    static constexpr int kGlyphCount = 96;

    // The name is cut to 79 characters; height in points.
    CD3DFont(const char* fontName, DWORD height, DWORD flags = 0);
    ~CD3DFont();
    CD3DFont(const CD3DFont&) = delete;
    CD3DFont& operator=(const CD3DFont&) = delete;

    // Creates the glyph texture: the device's result when the texture cannot
    // be created, E_FAIL when the font or its bitmap cannot.
    HRESULT InitDeviceObjects(IDirect3DDevice8* device);
    // Creates the vertex buffer and records the saved and draw state blocks.
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();
    HRESULT DeleteDeviceObjects();

    // Width of the widest line and height of all lines, in pixels as drawn.
    HRESULT GetTextExtent(const char* text, SIZE* size) const;
    // Screen-space text, the first cell's top-left corner at pixel (x, y).
    HRESULT DrawText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags = 0);
    // Screen-space text placed in viewport units (-1 left/top to 1
    // right/bottom) with one line `yScale` viewport heights tall and glyphs
    // widened by `xScale` viewport heights per line height.
    HRESULT DrawTextScaled(float x, float y, float z, float xScale, float yScale, D3DCOLOR colour,
                           const char* text, DWORD flags = 0);
    // Flat text at z = 0 of the current world transform, 10 texels a unit,
    // lines going down (-y).
    HRESULT Render3DText(const char* text, DWORD flags = 0);

    // ---- Inspection ----
    const char* FontName() const { return m_fontName; }
    IDirect3DTexture8* Texture() const { return m_texture; }
    DWORD TextureWidth() const { return m_textureWidth; }
    DWORD TextureHeight() const { return m_textureHeight; }
    float TextScale() const { return m_textScale; }
    // Left, top, right, bottom in texture coordinates; all 0 for a code
    // that was not rasterised. Null outside 32..127.
    const float* GlyphCoords(int code) const;

private:
    template <class Vertex>
    class Batch;

    bool CanDraw() const { return m_device && m_vertexBuffer; }
    void BeginDraw(DWORD fvf, UINT stride, DWORD flags);
    void EndDraw();
    void RecordTextStates();
    // The glyph entry of a text byte, null when the byte draws nothing.
    const float* GlyphOf(signed char code) const;
    float LineTexels() const; // height of a line in the texture, in texels

    char m_fontName[80];
    DWORD m_fontHeight;
    DWORD m_fontFlags;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DTexture8* m_texture = nullptr;
    IDirect3DVertexBuffer8* m_vertexBuffer = nullptr;
    DWORD m_textureWidth = 0;
    DWORD m_textureHeight = 0;
    float m_textScale = 1.0f;
    float m_glyphs[kGlyphCount][4] = {};
    DWORD m_savedStateBlock = 0;
    DWORD m_drawStateBlock = 0;
};
