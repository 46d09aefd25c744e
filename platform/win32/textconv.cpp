/*
 * Converts between single-byte Windows-1252 text and UTF-16 units. Bytes outside 0x80..0x9F map to
 * the unit with the same value, and that range goes through one 32-entry table in both directions.
 * Both converters run the same argument checks. Both take a source length of -1 as zero-terminated
 * text counted with its terminator, and both treat a destination size of 0 as a request for the
 * length. The lstrlen helpers count units up to the first zero.
 */
#include "platform/win32/textconv.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their C1 code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ToWide(unsigned char c)
{
    // Only 0x80..0x9F differ from Latin-1: byte 0x41 stays 0x0041 and byte 0xE9 stays 0x00E9.
    return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : static_cast<char16_t>(c);
}

// The ANSI byte of a unit, or -1.
int ToAnsi(char16_t w)
{
    // Units below 0x80 and from 0xA0 to 0xFF have the same value as their byte; every other unit
    // is looked up in the table.
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF))
        return w;
    // A linear search: a match at index i gives byte 0x80 + i, so the table's first entry gives
    // 0x80.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == w)
            return 0x80 + i;
    }
    // Surrogates and any other unit missing from the table have no byte, and the caller writes the
    // fallback instead.
    return -1;
}

bool KnownCodePage(UINT codePage)
{
    // Any other code page makes both converters fail with 0.
    return codePage == CP_ACP || codePage == CP_WINDOWS_1252;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize)
{
    // A zero length, a length below -1, a negative destination size, or a null destination with a
    // positive size all fail with 0.
    if (!KnownCodePage(codePage) || !source || sourceLength == 0 || sourceLength < -1 || destinationSize < 0 ||
        (destinationSize > 0 && !destination))
        return 0;
    // With -1 the terminator is converted too: for "ab" the count is 3.
    const int count = sourceLength == -1 ? lstrlenA(source) + 1 : sourceLength;
    if (destinationSize == 0)
        return count;
    // With count 5 and destinationSize 3, three units are written and the result is 0.
    const int fits = count < destinationSize ? count : destinationSize;
    for (int i = 0; i < fits; ++i)
        destination[i] = ToWide(static_cast<unsigned char>(source[i]));
    return fits == count ? count : 0;
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar)
{
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (!KnownCodePage(codePage) || !source || sourceLength == 0 || sourceLength < -1 || destinationSize < 0 ||
        (destinationSize > 0 && !destination))
        return 0;
    const int units = sourceLength == -1 ? lstrlenW(source) + 1 : sourceLength;
    // Only the first byte of defaultChar is used.
    const char fallback = defaultChar ? *defaultChar : '?';
    int written = 0;
    for (int i = 0; i < units; ++i) {
        const char16_t w = source[i];
        int byte = ToAnsi(w);
        if (byte < 0) {
            byte = static_cast<unsigned char>(fallback);
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
            // A surrogate pair is one character.
            if (w >= 0xD800 && w < 0xDC00 && i + 1 < units && source[i + 1] >= 0xDC00 && source[i + 1] < 0xE000)
                ++i;
        }
        // With destinationSize 0 nothing is written and only the count grows; otherwise running
        // past the end returns 0, keeping the bytes already written.
        if (destinationSize > 0) {
            if (written == destinationSize)
                return 0;
            destination[written] = static_cast<char>(byte);
        }
        ++written;
    }
    // Each unit gives one byte, except that a high surrogate followed by a low one gives a single
    // fallback byte: four units holding one pair give 3.
    return written;
}

int lstrlenA(LPCSTR text)
{
    // Both lstrlen functions count a null pointer as 0 rather than reading it.
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

int lstrlenW(LPCWSTR text)
{
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}
