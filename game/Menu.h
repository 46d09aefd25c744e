// Menu globals and key names shared by the menu pages, the pause menu and the
// name entry.
#pragma once

#include <cstddef>
#include <cstdint>

// Layout of the menu page of the current frame, in back-buffer pixels.
extern float g_MenuOriginX;
extern float g_MenuOriginY;          // a whole number of menu rows on the menu pages
extern int g_MenuItemUnderMouse;     // may be negative or beyond the last row

// Choice codes of the left/right choice and the row editors.
constexpr int kChoiceLeft = -1;
constexpr int kChoiceRight = 1;
constexpr int kChoiceValidate = 2;
constexpr int kChoiceBack = 3;

// Menu pages.
constexpr int kPageMain = -1;
constexpr int kPageLevelSelect = 0;
constexpr int kPageHighScores = 1;
constexpr int kPageHelp = 2;
constexpr int kPageOptions = 3;
constexpr int kPageQuit = 4;
constexpr int kPageKeys = 8;

// A key with its display name; the table ends with the row of code 0.
struct KeyNameRow {
    std::uint8_t code;
    char name[14];
};
static_assert(sizeof(KeyNameRow) == 15);

constexpr int kKeyNameRows = 46;
extern const KeyNameRow g_KeyNames[kKeyNameRows];
// Characters of the keys 0..51 by DirectInput code (a space where none).
extern const char g_KeyCharMap[53];
// Up, down, left, right, jump, shoot.
extern const std::uint8_t g_DefaultKeys[6];

constexpr std::size_t kKeyNameSize = 16;
// The key's display name into `out` (cut to `size` - 1 characters); false,
// with `out` emptied, for a key without one.
bool KeyDisplayName(int code, char* out, std::size_t size);
// The key page binds the first named key it finds among 2..211, never Enter.
constexpr int kFirstBindableKey = 2;
constexpr int kLastBindableKey = 211;
bool KeyCanBeBound(int code);

// Height of a menu row in pixels for a back buffer `height` pixels tall.
inline int MenuRowHeight(int height)
{
    return static_cast<int>(32.0f * static_cast<float>(height) / 392.0f);
}
