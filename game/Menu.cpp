// Menu input and layout: the page origin and the row under the mouse, the
// vertical and left/right choices, the row editors, any-key and the key names.
#include "game/Menu.h"

#include "game/GameApp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Turns mouse and keyboard state into menu moves for the front-end pages and the pause prompt, and
// names keys for the key-binding page. SetMenuLayout places the page origin and works out
// g_MenuItemUnderMouse. SelectMenuItem, ChooseLeftRight and HandleMenuRow compare that row with
// m_lastMouseRow to tell a hover move from a still mouse, so they reflect the last layout call.
// The handlers clear the left click they act on, so one press acts once. AnyKeyOrClick and
// StepMenuValue use their own timers to space out repeated input.
float g_MenuOriginX = 0.0f;
float g_MenuOriginY = 0.0f;
int g_MenuItemUnderMouse = 0;

// Codes with a fixed display name, searched in order. The row of code 0 ends the search, and a
// code found here wins over the character map.
const KeyNameRow g_KeyNames[kKeyNameRows] = {
    {0x52, "Numpad 0"},   {0x53, "Numpad ."},    {0x4F, "Numpad 1"},   {0x50, "Numpad 2"},  {0x51, "Numpad 3"},
    {0x4B, "Numpad 4"},   {0x4C, "Numpad 5"},    {0x4D, "Numpad 6"},   {0x47, "Numpad 7"},  {0x48, "Numpad 8"},
    {0x49, "Numpad 9"},   {0x1D, "Left Ctrl"},   {0x9D, "Right Ctrl"}, {0x38, "Left ALT"},  {0xB8, "Right ALT"},
    {0x0F, "Tab"},        {0x0E, "Back"},        {0x39, "Space"},      {0x2A, "Left Shift"}, {0x36, "Right Shift"},
    {0x3A, "CAPS"},       {0x45, "Num Lock"},    {0x27, "|"},          {0x28, "'"},         {0xB5, "Num /"},
    {0x4E, "Num +"},      {0x37, "Num *"},       {0x4A, "Num -"},      {0x29, "`"},         {0x2B, "\\"},
    {0xC7, "HOME"},       {0xC8, "Arrow Up"},    {0xD0, "Arrow Down"}, {0xCB, "Arrow Left"}, {0xCD, "Arrow Right"},
    {0xCF, "End"},        {0xD2, "Ins"},         {0xD3, "Del"},        {0xC9, "Pg Up"},     {0xD1, "Pg Down"},
    {0x1A, "["},          {0x1B, "]"},           {0x56, "<"},          {0x34, "."},         {0x35, "/"},
    {0x00, "Null"},
};

// Indexed by key code; KeyDisplayName reads it only for codes 2 to 51.
const char g_KeyCharMap[53] = "  1234567890-=  qwertyuiop{}  asdfghjkl|''  zxcvbnm,";
static_assert(sizeof g_KeyCharMap == 53);

const std::uint8_t g_DefaultKeys[6] = {0xC8, 0xD0, 0xCB, 0xCD, 0x39, 0x38};

// A key is bindable when it is in the range, is not Enter and has a display name; the name itself
// is thrown away.
bool KeyCanBeBound(int code)
{
    char name[kKeyNameSize];
    return code >= kFirstBindableKey && code <= kLastBindableKey && code != DIK_RETURN &&
           KeyDisplayName(code, name, sizeof name);
}

bool KeyDisplayName(int code, char* out, std::size_t size)
{
    if (size == 0)
        return false;
    out[0] = '\0';
    // Linear search up to the terminating row of code 0.
    for (const KeyNameRow& row : g_KeyNames) {
        if (row.code == 0)
            break;
        if (row.code == code) {
            std::snprintf(out, size, "%s", row.name);
            return true;
        }
    }
    // A code with no table entry but within 2..51 prints as one character from the map, which may
    // be a space.
    if (code >= 2 && code <= 51) {
        std::snprintf(out, size, "%c", g_KeyCharMap[code]);
        return true;
    }
    return false;
}

namespace {

// Mask bit of a row; callers keep the row below 32.
constexpr unsigned RowBit(int row) { return 1u << row; }

// A click left of leftX chooses left, right of rightX right; false between.
bool ClickSide(float x, float leftX, float rightX, int* choice)
{
    if (x > leftX && x < rightX)
        return false;
    *choice = x <= leftX ? kChoiceLeft : kChoiceRight;
    return true;
}

// The left and right arrow keys choose a side.
void KeySide(int horizontal, int* choice)
{
    if (horizontal == 1)
        *choice = kChoiceLeft;
    else if (horizontal == -1)
        *choice = kChoiceRight;
}

} // namespace

// cw and ch scale the text cell from a 640 by 480 reference.
void CMyD3DApplication::SetMenuLayout()
{
    const float w = static_cast<float>(backBufferDesc.Width);
    const float h = static_cast<float>(backBufferDesc.Height);
    const float cell = static_cast<float>(m_spriteText.m_cellSize);
    const float cw = cell * w / 640.0f;
    const float ch = cell * h / 480.0f;
    // A back buffer under 13 pixels tall would give rows of 0 pixels.
    const int rowHeight = std::max(1, MenuRowHeight(static_cast<int>(backBufferDesc.Height)));

    float originY = 0.0f;
    switch (m_menuPage) {
    case kPageMain:
        g_MenuOriginX = 300.0f * w / 512.0f;
        originY = 8.0f * ch;
        break;
    case kPageHighScores:
    case kPageHelp:
        g_MenuOriginX = 160.0f * w / 512.0f;
        originY = 0.0f;
        break;
    case kPageOptions:
        g_MenuOriginX = 7.0f * cw;
        originY = 6.0f * ch;
        break;
    case kPageKeys:
        g_MenuOriginX = 8.0f * cw;
        originY = 2.0f * ch;
        break;
    default:
        g_MenuOriginX = 160.0f * w / 512.0f;
        originY = 10.0f * ch;
        break;
    }
    // The origin snaps down to whole rows. At 480 pixels tall a row is 32 * 480 / 392 = 39 pixels,
    // and the main page's originY of 8 * 16 = 128 (cell 16) gives k = 3 and an origin of 117. A
    // mouse at y = 200 is then over row 200 / 39 - 3 = 2.
    const int k = static_cast<int>(originY) / rowHeight;
    g_MenuItemUnderMouse = m_mouse.y / rowHeight - k;
    // Pages other than main draw their first row one row below the origin, so the row index drops
    // by one.
    if (m_menuPage != kPageMain)
        --g_MenuItemUnderMouse;
    g_MenuOriginY = static_cast<float>(k * rowHeight);
}

bool CMyD3DApplication::SelectMenuItem(int* item, int max, bool useMouse)
{
    std::uint8_t& click = m_mouse.click[kMouseLeft];
    const float mx = static_cast<float>(m_mouse.x);
    const float my = static_cast<float>(m_mouse.y);
    if (useMouse) {
        // Clicks above or left of the origin are dropped.
        if (my <= g_MenuOriginY || mx <= g_MenuOriginX)
            click = 0;
        // A new hover row moves the selection. Off the list it is clamped to 0 or max, and any
        // click this frame is dropped.
        if (m_lastMouseRow != g_MenuItemUnderMouse) {
            *item = g_MenuItemUnderMouse;
            m_lastMouseRow = g_MenuItemUnderMouse;
            if (*item < 0 || *item > max) {
                *item = *item < 0 ? 0 : max;
                click = 0;
                return false;
            }
        }
        if (click) {
            *item = g_MenuItemUnderMouse;
            // Kept one below the hovered row so the next call sees a change and takes the row from
            // the mouse again.
            m_lastMouseRow = g_MenuItemUnderMouse - 1;
            click = 0;
            if (*item < 0 || *item > max) {
                *item = *item < 0 ? 0 : max;
                return false;
            }
            return true;
        }
    }
    // The clamp runs before the keys act, so a key step past either end on an earlier call is
    // pulled back here.
    if (*item < 0 || *item > max) {
        *item = *item < 0 ? 0 : max;
        click = 0;
        return false;
    }
    if (m_input.enter)
        return true;
    // Up (vertical 1) goes to the previous item and down to the next, without clamping; the next
    // call clamps. Enter and escape both return true, so callers tell them apart by m_input.
    if (!m_input.escape) {
        if (m_input.vertical == 1)
            --*item;
        else if (m_input.vertical == -1)
            ++*item;
        return false;
    }
    return true;
}

bool CMyD3DApplication::ChooseLeftRight(float, float leftX, float rightX, int* choice, bool useMouse)
{
    std::uint8_t& click = m_mouse.click[kMouseLeft];
    if (useMouse) {
        if (static_cast<float>(m_mouse.y) <= g_MenuOriginY)
            click = 0;
        if (click) {
            click = 0;
            // A click between leftX and rightX counts as Enter and sets m_input.enter; a click on
            // either side only sets the choice.
            if (!ClickSide(static_cast<float>(m_mouse.x), leftX, rightX, choice)) {
                m_input.enter = 1;
                return true;
            }
            return false;
        }
    }
    if (m_input.enter)
        return true;
    KeySide(m_input.horizontal, choice);
    if (m_input.escape) {
        *choice = kChoiceBack;
        return true;
    }
    return false;
}

bool CMyD3DApplication::HandleMenuRow(float leftX, float rightX, int* choice, int* row, int lastRow,
                                      unsigned clickRows)
{
    std::uint8_t& click = m_mouse.click[kMouseLeft];
    // The order of checks is escape, Enter, a click on a click row, a hover change, a click
    // elsewhere, then the keys. Escape also moves the row to lastRow.
    if (m_input.escape) {
        *choice = kChoiceBack;
        *row = lastRow;
        return true;
    }
    if (m_input.enter) {
        *choice = kChoiceValidate;
        // Enter is cleared so the validated row does not act twice.
        m_input.enter = 0;
        return true;
    }
    // On a row in clickRows any click validates, wherever it lands across the row.
    if (*row >= 0 && *row < 32 && (clickRows & RowBit(*row)) && click) {
        *choice = kChoiceValidate;
        click = 0;
        return true;
    }
    if (static_cast<float>(m_mouse.y) <= g_MenuOriginY)
        click = 0;
    // A hover change only moves the row, unclamped, and returns false.
    if (m_lastMouseRow != g_MenuItemUnderMouse) {
        *row = g_MenuItemUnderMouse;
        m_lastMouseRow = g_MenuItemUnderMouse;
        return false;
    }
    *row = std::clamp(*row, 0, lastRow);
    if (click) {
        click = 0;
        if (!ClickSide(static_cast<float>(m_mouse.x), leftX, rightX, choice)) {
            *choice = kChoiceValidate;
            return true;
        }
        return false;
    }
    // Up and down step the row and return true; the new row is clamped on the next call.
    if (m_input.vertical == 1) {
        --*row;
        return true;
    }
    if (m_input.vertical == -1) {
        ++*row;
        return true;
    }
    KeySide(m_input.horizontal, choice);
    return false;
}

bool CMyD3DApplication::HandleOptionsRow(float, float leftX, float rightX, int* choice, int* row)
{
    // Six rows, 0 to 5; a click validates rows 0, 4 and 5.
    return HandleMenuRow(leftX, rightX, choice, row, 5, RowBit(0) | RowBit(4) | RowBit(5));
}

bool CMyD3DApplication::HandleKeysRow(float, float leftX, float rightX, int* choice, int* row)
{
    // Nine rows, 0 to 8; only row 8 takes a click.
    return HandleMenuRow(leftX, rightX, choice, row, 8, RowBit(8));
}

bool CMyD3DApplication::AnyKeyOrClick(float dt)
{
    m_inputCooldown.Advance(dt);
    if (m_inputCooldown.remaining > 0.0f)
        return false;
    // A press still held from before is cancelled outright so it cannot count as a new click.
    if (m_mouse.continuous[kMouseLeft]) {
        m_mouse.click[kMouseLeft] = 0;
        m_mouse.held[kMouseLeft] = 0;
        m_mouse.continuous[kMouseLeft] = 0;
    }
    if (m_mouse.click[kMouseLeft]) {
        m_mouse.click[kMouseLeft] = 0;
        return true;
    }
    // Detects the rising edge of any key 1 to 237: top bit set now and clear last frame. Only a
    // key press starts the half-second cooldown, not a click.
    for (int code = 1; code <= 237; ++code) {
        if ((m_input.keys[code] & 0x80) && !(m_input.previousKeys[code] & 0x80)) {
            m_inputCooldown.Start(0.5f);
            return true;
        }
    }
    return false;
}

bool CMyD3DApplication::StepMenuValue(float dt, int* value, int max)
{
    m_menuKeyDelay.Advance(dt);
    // Enter is reported even while the delay runs.
    if (m_input.enter)
        return true;
    if (m_menuKeyDelay.remaining > 0.0f)
        return false;
    if (m_input.vertical == 1)
        --*value;
    else if (m_input.vertical == -1)
        ++*value;
    *value = std::clamp(*value, 0, max);
    // Restarted on every call past the delay, whether a key was pressed or not, so the value steps
    // at most once per 0.07 s.
    m_menuKeyDelay.Start(0.07f);
    return false;
}

void CMyD3DApplication::ReturnToMainMenu(int item)
{
    m_menuPage = kPageMain;
    m_menuItem = item;
    SetMenuLayout();
    // Matching the current hover row stops the mouse position from moving the main menu's
    // selection at once; the click and Enter that led here are cleared too.
    m_lastMouseRow = g_MenuItemUnderMouse;
    m_mouse.click[kMouseLeft] = 0;
    m_input.enter = 0;
}

void CMyD3DApplication::SetMenuKeyDelay(float seconds)
{
    m_menuKeyDelay.Start(seconds);
}
