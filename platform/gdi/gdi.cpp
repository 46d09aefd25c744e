/*
 * Emulates a subset of GDI in memory: device contexts hold one bitmap and one font, DIB sections
 * own their pixel memory, fonts wrap a FontFace, and text is drawn by blending glyph coverage into
 * 24- or 32-bit bitmaps. Handles are the objects' own addresses and are accepted only while
 * registered in the live sets; every entry point that touches that state takes one process-wide
 * recursive mutex. Each object counts the DCs it is selected into: DeleteObject on a selected
 * object only marks it, and the last Deselect destroys it. The stock bitmap and stock font are
 * built on first use, shared by every DC and never destroyed.
 */
#include "platform/gdi/gdi.h"

#include "platform/gdi/FontFace.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kScreenDpi = 96;
// Limits checked by CreateDIBSection before allocating: each side at most this many pixels, and
// the pixel data at most 256 MiB.
constexpr LONG kMaxDibDimension = 32768;
constexpr std::size_t kMaxDibBytes = std::size_t{256} << 20;

// Common base of bitmaps and fonts; kind decides which derived type a handle is cast to. Stock
// objects ignore deletion, and deletePending marks a delete deferred until selections drops to
// zero.
struct GdiObject {
    enum class Kind { Bitmap, Font };
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;

    Kind kind;
    bool stock = false;
    bool deletePending = false;
    int selections = 0; // DCs it is selected into
};

} // namespace

struct HBITMAP__ : GdiObject {
    HBITMAP__() : GdiObject(Kind::Bitmap) {}
    int width = 1;
    int height = 1;
    int bitsPerPixel = 0; // 0 = the stock bitmap, which takes no drawing
    bool topDown = true;
    std::size_t stride = 0;
    std::vector<BYTE> bits;

    // Flips y for bottom-up DIBs: in a bottom-up bitmap of height 10, y 0 is stored row 9.
    BYTE* Row(int y)
    {
        const int row = topDown ? y : height - 1 - y;
        return bits.data() + static_cast<std::size_t>(row) * stride;
    }
};

struct HFONT__ : GdiObject {
    HFONT__() : GdiObject(Kind::Font) {}
    std::unique_ptr<gdi::FontFace> face; // null for a stock font that failed to load
};

// A memory DC always holds one bitmap and one font, starting with the stock ones, plus the drawing
// state ExtTextOutA reads.
struct HDC__ {
    HBITMAP__* bitmap = nullptr;
    HFONT__* font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    int backMode = OPAQUE;
    UINT align = TA_TOP | TA_LEFT;
    int mapMode = MM_TEXT;
};

namespace {

std::recursive_mutex& Lock()
{
    // Every GDI entry point that touches state holds this lock, which also serialises the FontFace
    // calls that FontFace.h requires.
    static std::recursive_mutex mutex;
    return mutex;
}

// Live handles; anything else is refused.
std::unordered_set<GdiObject*>& Objects()
{
    // Heap-allocated and never freed, so the sets stay valid for the whole process.
    static auto* objects = new std::unordered_set<GdiObject*>();
    return *objects;
}
std::unordered_set<HDC__*>& Dcs()
{
    static auto* dcs = new std::unordered_set<HDC__*>();
    return *dcs;
}

HBITMAP__* StockBitmap()
{
    // Built once and registered as live; with bitsPerPixel 0 and its 1 by 1 defaults it has no
    // pixel storage, and drawing into it is skipped.
    static HBITMAP__* bitmap = [] {
        auto* b = new HBITMAP__();
        b->stock = true;
        Objects().insert(b);
        return b;
    }();
    return bitmap;
}

HFONT__* StockFont()
{
    // The stock font asks for a 16-pixel cell; when no face loads it stays registered with a null
    // face, and text calls with characters fail on it.
    static HFONT__* font = [] {
        auto* f = new HFONT__();
        f->stock = true;
        gdi::FontRequest request;
        request.height = 16;
        f->face = gdi::FontFace::Create(request);
        Objects().insert(f);
        return f;
    }();
    return font;
}

HDC__* FindDc(HDC dc) { return dc && Dcs().count(dc) ? dc : nullptr; }

GdiObject* FindObject(HGDIOBJ handle)
{
    auto* object = reinterpret_cast<GdiObject*>(handle);
    // Objects awaiting deletion are refused, so they cannot be selected or deleted again; stock
    // objects are never marked, since DeleteObject returns early for them.
    if (!object || !Objects().count(object) || (object->deletePending && !object->stock))
        return nullptr;
    return object;
}

HGDIOBJ Handle(GdiObject* object) { return reinterpret_cast<HGDIOBJ>(object); }

void Destroy(GdiObject* object)
{
    Objects().erase(object);
    delete object;
}

// A DC lets go of an object; a pending delete then happens.
void Deselect(GdiObject* object)
{
    if (!object)
        return;
    --object->selections;
    if (object->deletePending && object->selections == 0 && !object->stock)
        Destroy(object);
}

void PutPixel(HBITMAP__& bitmap, int x, int y, COLORREF color)
{
    // Expects x and y inside the bitmap and 24 or 32 bits per pixel; pixels are stored blue,
    // green, red, and 32-bit pixels get a zero fourth byte.
    BYTE* p = bitmap.Row(y) + static_cast<std::size_t>(x) * (bitmap.bitsPerPixel / 8);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
    if (bitmap.bitsPerPixel == 32)
        p[3] = 0;
}

// Moves from the old value toward the new by coverage 0..255 with rounding: from 0 to 255 at
// coverage 128 gives (255 * 128 + 127) / 255 = 128.
BYTE Blend(BYTE from, BYTE to, int coverage)
{
    return static_cast<BYTE>((from * (255 - coverage) + to * coverage + 127) / 255);
}

// Leaves the fourth byte of 32-bit pixels unchanged.
void BlendPixel(HBITMAP__& bitmap, int x, int y, COLORREF color, int coverage)
{
    BYTE* p = bitmap.Row(y) + static_cast<std::size_t>(x) * (bitmap.bitsPerPixel / 8);
    p[0] = Blend(p[0], GetBValue(color), coverage);
    p[1] = Blend(p[1], GetGValue(color), coverage);
    p[2] = Blend(p[2], GetRValue(color), coverage);
}

struct Clip {
    int left, top, right, bottom; // right and bottom exclusive

    // The result can be empty, with right at or below left; loops over it then do nothing.
    Clip Intersect(const RECT& r) const
    {
        return {std::max(left, static_cast<int>(r.left)), std::max(top, static_cast<int>(r.top)),
                std::min(right, static_cast<int>(r.right)), std::min(bottom, static_cast<int>(r.bottom))};
    }
};

void FillRect(HBITMAP__& bitmap, const Clip& clip, long long left, long long top, long long right,
              long long bottom, COLORREF color)
{
    // Coordinates are clamped to the clip while still 64-bit, so rectangles far outside the bitmap
    // cannot overflow int.
    const int x0 = static_cast<int>(std::max<long long>(left, clip.left));
    const int y0 = static_cast<int>(std::max<long long>(top, clip.top));
    const int x1 = static_cast<int>(std::min<long long>(right, clip.right));
    const int y1 = static_cast<int>(std::min<long long>(bottom, clip.bottom));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            PutPixel(bitmap, x, y, color);
}

gdi::FontFace* DcFace(HDC__& dc) { return dc.font ? dc.font->face.get() : nullptr; }

} // namespace

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC dc)
{
    std::lock_guard guard(Lock());
    // The source DC only has to be valid when given; nothing is copied from it.
    if (dc && !FindDc(dc))
        return nullptr;
    auto* created = new HDC__();
    // A new DC starts with the stock bitmap and font, each counted as one more selection.
    created->bitmap = StockBitmap();
    created->font = StockFont();
    created->bitmap->selections++;
    created->font->selections++;
    Dcs().insert(created);
    return created;
}

BOOL DeleteDC(HDC dc)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found)
        return FALSE;
    // Removed from the live set first; releasing its bitmap and font may then destroy objects
    // whose deletion was pending.
    Dcs().erase(found);
    Deselect(found->bitmap);
    Deselect(found->font);
    delete found;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kScreenDpi;
    case BITSPIXEL:
        // The stock bitmap reports 1 bit per pixel; the resolutions come from the selected
        // bitmap's size.
        return found->bitmap->bitsPerPixel ? found->bitmap->bitsPerPixel : 1;
    case PLANES:
        return 1;
    case HORZRES:
        return found->bitmap->width;
    case VERTRES:
        return found->bitmap->height;
    default:
        return 0;
    }
}

int SetMapMode(HDC dc, int mode)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    // Only MM_TEXT is accepted; any other mode returns 0 and leaves the DC unchanged.
    if (!found || mode != MM_TEXT)
        return 0;
    const int previous = found->mapMode;
    found->mapMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found)
        return CLR_INVALID;
    const COLORREF previous = found->textColor;
    // The high byte is dropped, so only the RGB part is stored.
    found->textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found)
        return CLR_INVALID;
    const COLORREF previous = found->backColor;
    found->backColor = color & 0x00FFFFFF;
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int previous = found->backMode;
    found->backMode = mode;
    return previous;
}

UINT SetTextAlign(HDC dc, UINT align)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found)
        return GDI_ERROR;
    const UINT previous = found->align;
    // Flags are stored unchecked; ExtTextOutA interprets them when drawing.
    found->align = align;
    return previous;
}

// ---- Objects ----

HGDIOBJ AsGdiObject(HBITMAP bitmap) { return Handle(static_cast<GdiObject*>(bitmap)); }
HGDIOBJ AsGdiObject(HFONT font) { return Handle(static_cast<GdiObject*>(font)); }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    GdiObject* selected = FindObject(object);
    if (!found || !selected)
        return nullptr;
    if (selected->kind == GdiObject::Kind::Bitmap) {
        auto* bitmap = static_cast<HBITMAP__*>(selected);
        // Selecting the bitmap already in the DC returns it without touching counts.
        if (bitmap == found->bitmap)
            return Handle(bitmap);
        // A non-stock bitmap can sit in only one DC at a time; the stock bitmap in any number.
        if (!bitmap->stock && bitmap->selections > 0)
            return nullptr; // in another DC
        HBITMAP__* previous = found->bitmap;
        bitmap->selections++;
        found->bitmap = bitmap;
        Deselect(previous);
        return Handle(previous);
    }
    auto* font = static_cast<HFONT__*>(selected);
    HFONT__* previous = found->font;
    // Counting the new font before releasing the old keeps reselecting the same font from dropping
    // its count to zero and destroying it.
    font->selections++;
    found->font = font;
    Deselect(previous);
    return Handle(previous);
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    GdiObject* found = FindObject(object);
    if (!found)
        return FALSE;
    // Deleting a stock object reports success and does nothing.
    if (found->stock)
        return TRUE;
    // A selected object is only marked; it is destroyed when the last DC lets go of it, and until
    // then FindObject refuses its handle.
    if (found->selections > 0)
        found->deletePending = true;
    else
        Destroy(found);
    return TRUE;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    std::lock_guard guard(Lock());
    // Cleared first so every failure leaves the caller's pointer null.
    if (bits)
        *bits = nullptr;
    // Only memory sections are made: a section handle or non-zero offset is refused, and
    // DIB_PAL_COLORS is accepted though no palette is read.
    if ((dc && !FindDc(dc)) || !info || section || offset != 0 ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB ||
        (header.biBitCount != 24 && header.biBitCount != 32))
        return nullptr;
    if (header.biWidth <= 0 || header.biWidth > kMaxDibDimension || header.biHeight == 0 ||
        header.biHeight < -kMaxDibDimension || header.biHeight > kMaxDibDimension)
        return nullptr;
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to four bytes: width 5 at 24 bits gives 15 bytes, rounded up to 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * header.biBitCount / 8 + 3) & ~std::size_t{3};
    if (stride * static_cast<std::size_t>(height) > kMaxDibBytes)
        return nullptr;

    auto* bitmap = new HBITMAP__();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = header.biBitCount;
    // A negative height means top-down rows.
    bitmap->topDown = header.biHeight < 0;
    bitmap->stride = stride;
    // Pixels start zeroed, and the bits returned to the caller point straight into this storage.
    bitmap->bits.assign(stride * static_cast<std::size_t>(height), 0);
    Objects().insert(bitmap);
    if (bits)
        *bits = bitmap->bits.data();
    return bitmap;
}

HFONT CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, LPCSTR faceName)
{
    gdi::FontRequest request;
    request.height = height;
    request.width = width;
    request.weight = weight;
    request.italic = italic != 0;
    if (faceName) {
        // The face name is cut at LF_FACESIZE - 1 characters or at its terminator, whichever comes
        // first.
        std::size_t length = 0;
        while (length < LF_FACESIZE - 1 && faceName[length])
            ++length;
        request.faceName.assign(faceName, length);
    }
    // Font creation runs under the lock, as FontFace requires.
    std::lock_guard guard(Lock());
    // Returns null when no face loads; escapement, orientation, underline, strike-out, character
    // set, precision, quality and pitch are ignored.
    auto face = gdi::FontFace::Create(request);
    if (!face)
        return nullptr;
    auto* font = new HFONT__();
    font->face = std::move(face);
    Objects().insert(font);
    return font;
}

// ---- Text ----

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    gdi::FontFace* face = DcFace(*found);
    if (!face)
        return FALSE;
    long long width = 0;
    // Sums the cached advances; the width is capped at the largest LONG and the height is the
    // font's cell height.
    for (int i = 0; i < count; ++i)
        width += face->Advance(static_cast<BYTE>(text[i]));
    size->cx = static_cast<LONG>(std::min<long long>(width, 0x7FFFFFFF));
    size->cy = face->CellHeight();
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx)
{
    std::lock_guard guard(Lock());
    HDC__* found = FindDc(dc);
    if (!found || (count > 0 && !text))
        return FALSE;
    gdi::FontFace* face = DcFace(*found);
    // A DC whose font has no face can still fill its opaque rectangle when count is 0.
    if (!face && count > 0)
        return FALSE;
    HBITMAP__& bitmap = *found->bitmap;
    if (bitmap.bitsPerPixel == 0)
        return TRUE; // the stock bitmap takes no drawing

    Clip clip{0, 0, bitmap.width, bitmap.height};
    // The ETO_OPAQUE fill is clipped only to the bitmap, before ETO_CLIPPED narrows the clip for
    // the text.
    if (rect && (options & ETO_OPAQUE))
        FillRect(bitmap, clip, rect->left, rect->top, rect->right, rect->bottom, found->backColor);
    if (rect && (options & ETO_CLIPPED))
        clip = clip.Intersect(*rect);
    if (count == 0)
        return TRUE;

    // The width comes from dx when given, else from the font's advances; it drives alignment and
    // the opaque background.
    long long textWidth = 0;
    for (UINT i = 0; i < count; ++i)
        textWidth += dx ? dx[i] : face->Advance(static_cast<BYTE>(text[i]));

    long long left = x;
    // Masking with TA_CENTER and TA_BASELINE picks out the horizontal and vertical alignment
    // fields. Example: x 100, width 40 and TA_CENTER start the pen at 80.
    const UINT horizontal = found->align & TA_CENTER;
    if (horizontal == TA_RIGHT)
        left -= textWidth;
    else if (horizontal == TA_CENTER)
        left -= textWidth / 2;
    long long top = y;
    const UINT vertical = found->align & TA_BASELINE;
    if (vertical == TA_BASELINE)
        top -= face->Ascent();
    else if (vertical == TA_BOTTOM)
        top -= face->CellHeight();

    // In opaque mode the whole text box, one cell high, is filled with the background colour
    // before glyphs are blended over it.
    if (found->backMode == OPAQUE)
        FillRect(bitmap, clip, left, top, left + textWidth, top + face->CellHeight(), found->backColor);

    const long long baseline = top + face->Ascent();
    long long pen = left;
    for (UINT i = 0; i < count; ++i) {
        const BYTE code = static_cast<BYTE>(text[i]);
        gdi::GlyphCoverage glyph;
        // A glyph that fails to render or has no pixels is skipped, but the pen still advances.
        if (face->Render(code, glyph) && glyph.pixels) {
            const long long gx = pen + glyph.left;
            // glyph.top counts up from the baseline, so the first row lies that many pixels above
            // it.
            const long long gy = baseline - glyph.top;
            for (int r = 0; r < glyph.rows; ++r) {
                const long long py = gy + r;
                if (py < clip.top || py >= clip.bottom)
                    continue;
                const BYTE* row = glyph.pixels + static_cast<std::size_t>(r) * glyph.pitch;
                for (int c = 0; c < glyph.width; ++c) {
                    const long long px = gx + c;
                    // Pixels outside the clip or with zero coverage are skipped; the rest move
                    // toward the text colour by their coverage.
                    if (px < clip.left || px >= clip.right || row[c] == 0)
                        continue;
                    BlendPixel(bitmap, static_cast<int>(px), static_cast<int>(py), found->textColor, row[c]);
                }
            }
        }
        pen += dx ? dx[i] : face->Advance(code);
    }
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    // A negative count is refused here because it is passed on as unsigned.
    if (count < 0)
        return FALSE;
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int MulDiv(int number, int numerator, int denominator)
{
    // A zero denominator gives -1.
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long d = denominator;
    // Moving the sign onto the product lets the rounding below work with a positive divisor.
    if (d < 0) {
        product = -product;
        d = -d;
    }
    const long long half = d / 2;
    // Rounds half away from zero: MulDiv(7, 1, 2) is 4 and MulDiv(-7, 1, 2) is -4; results outside
    // int also give -1.
    const long long result = product >= 0 ? (product + half) / d : -((-product + half) / d);
    if (result > 0x7FFFFFFFLL || result < -0x80000000LL)
        return -1;
    return static_cast<int>(result);
}
