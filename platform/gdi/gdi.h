// GDI: the memory device contexts, DIB sections and TrueType text the
// texture font and the cursor conversion use, rasterised with FreeType.
//
// - Fonts: CreateFontA resolves the face name through fontconfig ("arial"
//   becomes Liberation Sans, Arial's metric twin). A negative height is the
//   em height in pixels, a positive one the cell height (ascent + descent),
//   0 a 16-pixel cell. The cell ascent and descent are the font's Windows
//   ascent and descent scaled and rounded up, so every glyph of the font
//   lies inside the cell. Advances are hinted whole pixels; no kerning.
//   Escapement, orientation, underline and strike-out are kept, not drawn.
// - Text is anti-aliased grey: each channel of a pixel blends from the
//   background colour to the text colour by the glyph's coverage, so white
//   on black leaves the coverage in every colour byte (the top byte of a
//   32-bit pixel stays 0). Every write is clipped to the bitmap.
// - Bytes are read as Windows-1252 text.
// - A memory DC starts with a 1 x 1 stock bitmap (drawing on it does
//   nothing), a stock font, black text on white, opaque background, TA_TOP |
//   TA_LEFT and MM_TEXT; MM_TEXT is the only mapping mode, TA_UPDATECP is
//   ignored.
// - DIB sections: 24 or 32 bits, BI_RGB, top-down (negative height) or
//   bottom-up, rows padded to 4 bytes, zero-filled; no file mappings.
// - DeleteObject on an object still selected into a DC succeeds and frees it
//   when the DC lets it go; stale handles are refused, never followed.
// - LOGPIXELSX and LOGPIXELSY are 96.
#pragma once

#include "platform/win32/base.h"

using COLORREF = DWORD;
using LPCOLORREF = COLORREF*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Mapping modes.
constexpr int MM_TEXT = 1;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// CreateFont arguments.
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_TT_PRECIS = 4;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr DWORD FF_DONTCARE = 0x00;
constexpr DWORD FF_SWISS = 0x20;
constexpr int LF_FACESIZE = 32;

// DIBs.
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// ---- Device contexts ----
// A memory DC; `dc` may be null (compatible with the screen) or a live DC.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
int SetMapMode(HDC dc, int mode);              // previous mode, 0 on failure
COLORREF SetTextColor(HDC dc, COLORREF color); // previous colour, CLR_INVALID on failure
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);               // previous mode, 0 on failure
UINT SetTextAlign(HDC dc, UINT align);         // previous alignment, GDI_ERROR on failure

// ---- Objects ----
HGDIOBJ AsGdiObject(HBITMAP bitmap);
HGDIOBJ AsGdiObject(HFONT font);
// The previously selected object of the same kind, null on failure (a
// bitmap can be selected into one DC at a time).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
inline HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) { return SelectObject(dc, AsGdiObject(bitmap)); }
inline HGDIOBJ SelectObject(HDC dc, HFONT font) { return SelectObject(dc, AsGdiObject(font)); }
BOOL DeleteObject(HGDIOBJ object);
inline BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(AsGdiObject(bitmap)); }
inline BOOL DeleteObject(HFONT font) { return DeleteObject(AsGdiObject(font)); }

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                        DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}

// ---- Text ----
// cx = the sum of the advances, cy = the font's cell height.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE* size)
{
    return GetTextExtentPoint32A(dc, text, count, size);
}
// ETO_OPAQUE fills `rect` with the background colour; ETO_CLIPPED clips the
// glyphs to it; `dx` (optional) gives each character's advance. In the
// opaque background mode the text's cell box is filled first.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                       const INT* dx)
{
    return ExtTextOutA(dc, x, y, options, rect, text, count, dx);
}
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) { return TextOutA(dc, x, y, text, count); }

// number × numerator / denominator rounded to nearest (halves away from 0);
// -1 when the denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator);
