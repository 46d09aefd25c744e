/*
 * Draws text with Direct3D 8 from a glyph atlas. InitDeviceObjects renders each character with GDI
 * into a DIB, records its texture rectangle in m_glyphs and turns its coverage into A4R4G4B4
 * alpha. RestoreDeviceObjects then adds a dynamic vertex buffer and two state blocks, and
 * InvalidateDeviceObjects and DeleteDeviceObjects undo the two steps in reverse order. All three
 * drawing methods follow one path: BeginDraw saves the caller's states and applies the text
 * states, a Batch streams six vertices per visible glyph, and EndDraw restores the saved states.
 */
#include "framework/D3DFont.h"

#include "platform/gdi/gdi.h"

#include <cstring>
#include <initializer_list>

namespace {

// Glyph table columns.
enum { kLeft, kTop, kRight, kBottom };

// Gives the edge of the square atlas: 256 up to height 20, 512 from 21 to 40, and 1024 above 40.
DWORD TextureSizeForHeight(DWORD height)
{
    if (height > 40)
        return 1024;
    if (height > 20)
        return 512;
    return 256;
}

} // namespace

// Fills the locked vertex buffer and draws it as triangle lists whenever it
// is full. A failed lock leaves the batch without memory: glyphs are then
// dropped, never written.
template <class Vertex>
class CD3DFont::Batch {
public:
    // Draw once more than `flushAbove` vertices are in, and before the next
    // glyph would pass `capacity`.
    Batch(IDirect3DDevice8* device, IDirect3DVertexBuffer8* buffer, UINT capacity, UINT flushAbove)
        : m_device(device), m_buffer(buffer), m_capacity(capacity), m_flushAbove(flushAbove)
    {
        Lock();
    }

    void AddQuad(const Vertex (&quad)[6])
    {
        // m_count counts vertices. With flushAbove = capacity - 6, as in the 2D methods, every
        // flush happens after a quad, so this check only fires when flushAbove equals capacity, as
        // in Render3DText.
        if (m_count + 6 > m_capacity)
            Flush();
        if (!m_memory)
            return;
        std::memcpy(m_memory + m_count * sizeof(Vertex), quad, sizeof quad);
        m_count += 6;
        if (m_count > m_flushAbove)
            Flush();
    }

    // Unlocks, then draws the pending vertices as m_count / 3 triangles; for example, 12 vertices
    // give 4. The count is reset even when the lock had failed.
    void Finish()
    {
        if (m_memory)
            m_buffer->Unlock();
        m_memory = nullptr;
        if (m_count > 0)
            m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_count / 3);
        m_count = 0;
    }

private:
    void Lock()
    {
        BYTE* memory = nullptr;
        // D3DLOCK_DISCARD hands out fresh memory, so each batch writes from offset 0 without
        // waiting for earlier draws.
        if (SUCCEEDED(m_buffer->Lock(0, 0, &memory, D3DLOCK_DISCARD)))
            m_memory = memory;
    }
    void Flush()
    {
        Finish();
        Lock();
    }

    IDirect3DDevice8* m_device;
    IDirect3DVertexBuffer8* m_buffer;
    UINT m_capacity;
    UINT m_flushAbove;
    BYTE* m_memory = nullptr;
    UINT m_count = 0;
};

// Copies at most sizeof m_fontName - 1 characters and always terminates the string; a null name
// leaves it empty.
CD3DFont::CD3DFont(const char* fontName, DWORD height, DWORD flags) : m_fontHeight(height), m_fontFlags(flags)
{
    std::size_t length = 0;
    if (fontName)
        while (length < sizeof m_fontName - 1 && fontName[length])
            ++length;
    if (length)
        std::memcpy(m_fontName, fontName, length);
    m_fontName[length] = '\0';
}

CD3DFont::~CD3DFont()
{
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
}

// Range-checked lookup: codes outside [kFirstGlyph, kFirstGlyph + kGlyphCount) give nullptr.
const float* CD3DFont::GlyphCoords(int code) const
{
    if (code < kFirstGlyph || code >= kFirstGlyph + kGlyphCount)
        return nullptr;
    return m_glyphs[code - kFirstGlyph];
}

// Rejects codes below kFirstGlyph, and glyphs whose bottom is not below their top. That is how
// entries left zero by InitDeviceObjects, because they did not fit, are skipped when drawing.
const float* CD3DFont::GlyphOf(signed char code) const
{
    if (code < kFirstGlyph)
        return nullptr;
    const float* glyph = m_glyphs[code - kFirstGlyph];
    return glyph[kBottom] > glyph[kTop] ? glyph : nullptr;
}

// The line height in texels, taken from the first glyph's height: for example, 0.0625 of a 256
// texture gives 16. It is zero if the first glyph was not placed.
float CD3DFont::LineTexels() const
{
    const float* space = m_glyphs[0];
    return (space[kBottom] - space[kTop]) * static_cast<float>(m_textureHeight);
}

// Releases any old texture and clears the glyph table before rebuilding. Once the texture exists,
// m_device is set, so a later failure still leaves it for DeleteDeviceObjects to free.
HRESULT CD3DFont::InitDeviceObjects(IDirect3DDevice8* device)
{
    if (!device)
        return E_FAIL;
    SAFE_RELEASE(m_texture);
    std::memset(m_glyphs, 0, sizeof m_glyphs);
    m_device = device;

    // Texture size from the font height, shrunk to what the device holds.
    m_textScale = 1.0f;
    // For example, height 30 asks for 512. If the device caps width at 256, m_textScale becomes
    // 0.5, the texture 256 and the font is drawn at half size; the drawing methods divide by
    // m_textScale to give back the requested size.
    m_textureWidth = m_textureHeight = TextureSizeForHeight(m_fontHeight);
    D3DCAPS8 caps{};
    if (SUCCEEDED(m_device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth > 0 &&
        m_textureWidth > caps.MaxTextureWidth) {
        m_textScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(m_textureWidth);
        m_textureWidth = m_textureHeight = caps.MaxTextureWidth;
    }

    HRESULT hr = m_device->CreateTexture(m_textureWidth, m_textureHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                         &m_texture);
    if (FAILED(hr))
        return hr;

    // A 32-bit top-down DIB on a memory DC.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(m_textureWidth);
    // A negative height makes the DIB top-down, so DIB row 0 is texture row 0.
    info.bmiHeader.biHeight = -static_cast<LONG>(m_textureHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void* memory = nullptr;
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0) : nullptr;
    HFONT font = nullptr;
    if (bitmap) {
        SetMapMode(dc, MM_TEXT);
        const int pixelsPerInch = static_cast<int>(static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * m_textScale);
        // A negative height asks GDI for the character height in pixels, converted from points:
        // for example, 12 points at 96 dpi gives -16.
        const int height = -MulDiv(static_cast<int>(m_fontHeight), pixelsPerInch, 72);
        font = CreateFontA(height, 0, 0, 0, (m_fontFlags & D3DFONT_BOLD) ? FW_BOLD : FW_NORMAL,
                           (m_fontFlags & D3DFONT_ITALIC) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, m_fontName);
    }
    if (!font) {
        // The texture stays for DeleteDeviceObjects.
        if (dc)
            DeleteDC(dc);
        if (bitmap)
            DeleteObject(bitmap);
        return E_FAIL;
    }

    SelectObject(dc, bitmap);
    SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    SetTextAlign(dc, TA_TOP);

    // Glyphs left to right, rows downwards, one texel apart. A glyph that
    // would pass the bottom of the texture is left out.
    const auto width = static_cast<LONG>(m_textureWidth);
    const auto height = static_cast<LONG>(m_textureHeight);
    LONG x = 0;
    LONG y = 0;
    for (int code = kFirstGlyph; code < 127; ++code) {
        const char text[2] = {static_cast<char>(code), '\0'};
        SIZE size{};
        GetTextExtentPoint32A(dc, text, 1, &size);
        // With width 256, a glyph 10 wide at x 250 starts a new row, because 250 + 10 + 1 > 256.
        // Rows step down by the current glyph's height plus one.
        if (x + size.cx + 1 > width) {
            x = 0;
            y += size.cy + 1;
        }
        // Stopping here leaves every later entry zero, so GlyphOf skips those characters.
        if (y + size.cy > height)
            break;
        ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, text, 1, nullptr);
        float* glyph = m_glyphs[code - kFirstGlyph];
        glyph[kLeft] = static_cast<float>(x) / static_cast<float>(width);
        glyph[kTop] = static_cast<float>(y) / static_cast<float>(height);
        glyph[kRight] = static_cast<float>(x + size.cx) / static_cast<float>(width);
        glyph[kBottom] = static_cast<float>(y + size.cy) / static_cast<float>(height);
        x += size.cx + 1;
    }

    // Blue (the coverage) becomes the alpha of a white texel.
    D3DLOCKED_RECT locked{};
    hr = m_texture->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        const auto* pixels = static_cast<const DWORD*>(memory);
        for (LONG row = 0; row < height; ++row) {
            // Pitch is in bytes, so rows are stepped through a BYTE pointer.
            auto* texels = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + row * locked.Pitch);
            for (LONG column = 0; column < width; ++column) {
                // Only the blue byte is read, and its top four bits become alpha: 0xC8 gives 0xC
                // and the texel 0xCFFF. Zero coverage gives a fully transparent 0.
                const WORD alpha = static_cast<WORD>((pixels[row * width + column] & 0xFF) >> 4);
                texels[column] = alpha > 0 ? static_cast<WORD>((alpha << 12) | 0x0FFF) : 0;
            }
        }
        m_texture->UnlockRect(0);
    }

    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
    // Returns the LockRect result. After a failed lock the glyph table is filled but the texture
    // is not written.
    return hr;
}

// Needs InitDeviceObjects first, both for m_device and for m_texture, which RecordTextStates
// records into the blocks. Invalidating first lets it be called again without leaking, and a block
// that fails to record is stored as 0.
HRESULT CD3DFont::RestoreDeviceObjects()
{
    if (!m_device)
        return E_FAIL;
    InvalidateDeviceObjects();
    const HRESULT hr = m_device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                    D3DPOOL_DEFAULT, &m_vertexBuffer);
    if (FAILED(hr)) {
        m_vertexBuffer = nullptr;
        return hr;
    }
    // Both blocks record the same states. m_drawStateBlock is applied for drawing, and
    // m_savedStateBlock is recaptured in BeginDraw with the caller's values for those states.
    for (DWORD* block : {&m_savedStateBlock, &m_drawStateBlock}) {
        m_device->BeginStateBlock();
        RecordTextStates();
        if (FAILED(m_device->EndStateBlock(block)))
            *block = 0;
    }
    return S_OK;
}

// Each call here is recorded into the block being built, so EndDraw restores only the states
// listed here.
void CD3DFont::RecordTextStates()
{
    IDirect3DDevice8* d = m_device;
    d->SetTexture(0, m_texture);
    d->SetRenderState(D3DRS_ZENABLE, (m_fontFlags & D3DFONT_ZENABLE) ? TRUE : FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // With ALPHAREF 0x08 and GREATEREQUAL, texels whose alpha is below 0x08 are not drawn.
    d->SetRenderState(D3DRS_ALPHAREF, 0x08);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The block handles are zeroed even without a device, so a second call deletes nothing twice.
HRESULT CD3DFont::InvalidateDeviceObjects()
{
    SAFE_RELEASE(m_vertexBuffer);
    if (m_device) {
        if (m_savedStateBlock)
            m_device->DeleteStateBlock(m_savedStateBlock);
        if (m_drawStateBlock)
            m_device->DeleteStateBlock(m_drawStateBlock);
    }
    m_savedStateBlock = 0;
    m_drawStateBlock = 0;
    return S_OK;
}

HRESULT CD3DFont::DeleteDeviceObjects()
{
    SAFE_RELEASE(m_texture);
    // With m_device cleared, RestoreDeviceObjects fails until InitDeviceObjects runs again.
    m_device = nullptr;
    return S_OK;
}

// Measures in texels divided by m_textScale. Height is one line plus one line per newline, and
// width is the widest line; for example, "ab\nc" is two lines high. Characters without a glyph add
// nothing, and fractions are truncated.
HRESULT CD3DFont::GetTextExtent(const char* text, SIZE* size) const
{
    if (!text || !size)
        return E_FAIL;
    const float line = LineTexels() / m_textScale;
    float height = line;
    float lineWidth = 0.0f;
    float widest = 0.0f;
    for (const char* p = text; *p; ++p) {
        const auto code = static_cast<signed char>(*p);
        if (code == '\n') {
            lineWidth = 0.0f;
            height += line;
            continue;
        }
        const float* glyph = GlyphOf(code);
        if (!glyph)
            continue;
        lineWidth += (glyph[kRight] - glyph[kLeft]) * static_cast<float>(m_textureWidth) / m_textScale;
        if (lineWidth > widest)
            widest = lineWidth;
    }
    size->cx = static_cast<LONG>(widest);
    size->cy = static_cast<LONG>(height);
    return S_OK;
}

// Must be paired with EndDraw. Capturing first stores the caller's values for the text states,
// which are then applied. Linear filtering is set afterwards so it overrides the recorded point
// filtering.
void CD3DFont::BeginDraw(DWORD fvf, UINT stride, DWORD flags)
{
    m_device->CaptureStateBlock(m_savedStateBlock);
    m_device->ApplyStateBlock(m_drawStateBlock);
    m_device->SetVertexShader(fvf);
    m_device->SetPixelShader(0);
    m_device->SetStreamSource(0, m_vertexBuffer, stride);
    if (flags & D3DFONT_FILTERED) {
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
}

void CD3DFont::EndDraw() { m_device->ApplyStateBlock(m_savedStateBlock); }

// x and y give the top-left of the first line in pixels. A newline returns to x and steps down one
// line, and a space advances without a quad.
HRESULT CD3DFont::DrawText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags)
{
    if (!CanDraw())
        return E_FAIL;
    if (!text)
        return S_OK;
    BeginDraw(kFvf2D, sizeof(Vertex2D), flags);
    // Flushes once more than kMaxVertices2D - 6 vertices are in, so the next quad always fits.
    Batch<Vertex2D> batch(m_device, m_vertexBuffer, kMaxVertices2D, kMaxVertices2D - 6);
    const float startX = x;
    const float texWidth = static_cast<float>(m_textureWidth);
    const float texHeight = static_cast<float>(m_textureHeight);
    for (const char* p = text; *p; ++p) {
        const auto code = static_cast<signed char>(*p);
        if (code == '\n') {
            x = startX;
            y += LineTexels() / m_textScale;
            continue;
        }
        const float* g = GlyphOf(code);
        if (!g)
            continue;
        const float w = (g[kRight] - g[kLeft]) * texWidth / m_textScale;
        const float h = (g[kBottom] - g[kTop]) * texHeight / m_textScale;
        if (code != ' ') {
            // The half-pixel shift lines texel centres up with pixel centres.
            const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
            // Two triangles per glyph: left-bottom, left-top, right-bottom, then right-top,
            // right-bottom, left-top.
            const Vertex2D quad[6] = {
                {left, bottom, 0.9f, 1.0f, colour, g[kLeft], g[kBottom]},
                {left, top, 0.9f, 1.0f, colour, g[kLeft], g[kTop]},
                {right, bottom, 0.9f, 1.0f, colour, g[kRight], g[kBottom]},
                {right, top, 0.9f, 1.0f, colour, g[kRight], g[kTop]},
                {right, bottom, 0.9f, 1.0f, colour, g[kRight], g[kBottom]},
                {left, top, 0.9f, 1.0f, colour, g[kLeft], g[kTop]},
            };
            batch.AddQuad(quad);
        }
        x += w;
    }
    batch.Finish();
    EndDraw();
    return S_OK;
}

HRESULT CD3DFont::DrawTextScaled(float x, float y, float z, float xScale, float yScale, D3DCOLOR colour,
                                 const char* text, DWORD flags)
{
    if (!CanDraw())
        return E_FAIL;
    const float line = LineTexels();
    // With no line height the factors below would divide by zero, so nothing is drawn.
    if (!text || line <= 0.0f)
        return S_OK;
    D3DVIEWPORT8 viewport{};
    m_device->GetViewport(&viewport);
    const float viewWidth = static_cast<float>(viewport.Width);
    const float viewHeight = static_cast<float>(viewport.Height);
    const float startX = (x + 1.0f) * viewWidth / 2.0f;
    float penX = startX;
    float penY = (y + 1.0f) * viewHeight / 2.0f;
    const float widthFactor = viewHeight * xScale / line;
    const float heightFactor = viewHeight * yScale / line;

    BeginDraw(kFvf2D, sizeof(Vertex2D), flags);
    Batch<Vertex2D> batch(m_device, m_vertexBuffer, kMaxVertices2D, kMaxVertices2D - 6);
    const float texWidth = static_cast<float>(m_textureWidth);
    const float texHeight = static_cast<float>(m_textureHeight);
    for (const char* p = text; *p; ++p) {
        const auto code = static_cast<signed char>(*p);
        if (code == '\n') {
            penX = startX;
            penY += viewHeight * yScale;
            continue;
        }
        const float* g = GlyphOf(code);
        if (!g)
            continue;
        const float w = (g[kRight] - g[kLeft]) * texWidth * widthFactor;
        const float h = (g[kBottom] - g[kTop]) * texHeight * heightFactor;
        if (code != ' ') {
            const float left = penX - 0.5f, top = penY - 0.5f, right = penX + w - 0.5f, bottom = penY + h - 0.5f;
            const Vertex2D quad[6] = {
                {left, bottom, z, 1.0f, colour, g[kLeft], g[kBottom]},
                {left, top, z, 1.0f, colour, g[kLeft], g[kTop]},
                {right, bottom, z, 1.0f, colour, g[kRight], g[kBottom]},
                {right, top, z, 1.0f, colour, g[kRight], g[kTop]},
                {right, bottom, z, 1.0f, colour, g[kRight], g[kBottom]},
                {left, top, z, 1.0f, colour, g[kLeft], g[kTop]},
            };
            batch.AddQuad(quad);
        }
        penX += w;
    }
    batch.Finish();
    EndDraw();
    return S_OK;
}

// Draws in model space at ten texels per unit, after undoing m_textScale, with y pointing up, so
// each newline subtracts a line. D3DFONT_CENTERED moves the start left and down by half the
// GetTextExtent size, also divided by ten.
HRESULT CD3DFont::Render3DText(const char* text, DWORD flags)
{
    if (!CanDraw())
        return E_FAIL;
    if (!text)
        return S_OK;
    float startX = 0.0f;
    float y = 0.0f;
    if (flags & D3DFONT_CENTERED) {
        SIZE size{};
        GetTextExtent(text, &size);
        startX = -(static_cast<float>(size.cx) / 10.0f) / 2.0f;
        y = -(static_cast<float>(size.cy) / 10.0f) / 2.0f;
    }
    BeginDraw(kFvf3D, sizeof(Vertex3D), flags);
    // Set after BeginDraw so it overrides the recorded culling; EndDraw restores it.
    if (flags & D3DFONT_TWOSIDED)
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    constexpr UINT kCapacity = kVertexBufferBytes / sizeof(Vertex3D);
    // flushAbove equals the capacity here, so the batch draws only when the next quad would not
    // fit.
    Batch<Vertex3D> batch(m_device, m_vertexBuffer, kCapacity, kCapacity);
    const float texWidth = static_cast<float>(m_textureWidth);
    const float texHeight = static_cast<float>(m_textureHeight);
    float x = startX;
    for (const char* p = text; *p; ++p) {
        const auto code = static_cast<signed char>(*p);
        if (code == '\n') {
            x = startX;
            y -= LineTexels() / (m_textScale * 10.0f);
            continue;
        }
        const float* g = GlyphOf(code);
        if (!g)
            continue;
        const float w = (g[kRight] - g[kLeft]) * texWidth / (m_textScale * 10.0f);
        const float h = (g[kBottom] - g[kTop]) * texHeight / (m_textScale * 10.0f);
        if (code != ' ') {
            const Vertex3D quad[6] = {
                {x, y, 0.0f, 0.0f, 0.0f, -1.0f, g[kLeft], g[kBottom]},
                {x, y + h, 0.0f, 0.0f, 0.0f, -1.0f, g[kLeft], g[kTop]},
                {x + w, y, 0.0f, 0.0f, 0.0f, -1.0f, g[kRight], g[kBottom]},
                {x + w, y + h, 0.0f, 0.0f, 0.0f, -1.0f, g[kRight], g[kTop]},
                {x + w, y, 0.0f, 0.0f, 0.0f, -1.0f, g[kRight], g[kBottom]},
                {x, y + h, 0.0f, 0.0f, 0.0f, -1.0f, g[kLeft], g[kTop]},
            };
            batch.AddQuad(quad);
        }
        x += w;
    }
    batch.Finish();
    EndDraw();
    return S_OK;
}
