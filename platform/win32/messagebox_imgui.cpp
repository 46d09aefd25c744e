// The message box the platform draws itself (Dear ImGui) on an X server
// without a window manager or when SDL cannot show one: a borderless window
// with its own title bar (a bare X server has no window manager to draw the
// caption), an icon, the text wrapped and a row of buttons. Answers come
// from SDL's events, not from ImGui's widgets, so a test can press keys and
// click buttons with pushed events.
#include "platform/win32/imguiwindow.h"
#include "platform/win32/messagebox.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Pixels.
constexpr float kPadding = 14.0f;
constexpr float kIconSize = 32.0f;
constexpr float kIconGap = 12.0f;
// Text wraps at this width, and LayOut caps the box's width from it plus room for a scroll bar.
constexpr float kMaxTextWidth = 460.0f;
constexpr float kMaxTextHeight = 400.0f; // taller texts scroll
constexpr float kMinWidth = 240.0f;
constexpr float kMinButtonWidth = 80.0f;
constexpr float kButtonGap = 8.0f;

// Removes each '&' that has a character after it and keeps that character, so "&Yes" gives "Yes".
// When key is given, it receives the lowercased character after the last such '&' and is left as
// it was if there is none; a trailing '&' stays as text.
std::string PlainLabel(const char* label, char* key = nullptr)
{
    std::string out;
    for (const char* p = label; *p; ++p) {
        if (*p == '&' && p[1]) {
            if (key)
                *key = static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
            continue;
        }
        out += *p;
    }
    return out;
}

// Measures every part in pixels with the given font and ImGui's default style; RunMessageBoxWindow
// both draws and hit-tests from these numbers, so clicks land on what is drawn.
win32::MessageBoxLayout LayOut(const ImFont& font, const char* text, const char* caption, UINT type)
{
    win32::MessageBoxLayout l;
    win32::MessageBoxButtons choice;
    // An unknown button set returns the layout as constructed, without measuring.
    if (!win32::ButtonsOfMessageBox(type, &choice))
        return l;
    const float size = font.FontSize;
    const ImGuiStyle style; // the default metrics, as the window uses them
    // Example: a 13-pixel font with a vertical frame padding of 3 gives ceil(13 + 6 + 2) = 21.
    l.titleHeight = std::ceil(size + style.FramePadding.y * 2.0f + 2.0f);

    const bool icon = (type & MB_ICONMASK) != 0;
    const ImVec2 natural = font.CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    // The text is first measured unwrapped, and its width is capped at 460.
    l.textWidth = std::ceil(std::min(natural.x, kMaxTextWidth));
    // It is then wrapped at that width plus one pixel, the same wrap width the drawing uses
    // (textWrap) for text that does not scroll.
    const ImVec2 wrapped = font.CalcTextSizeA(size, FLT_MAX, l.textWidth + 1.0f, text);
    // Text taller than kMaxTextHeight goes into a scrolling child of that height. Its width grows
    // by the scroll bar and window padding, which textWrap subtracts again for drawing.
    l.textScrolls = wrapped.y > kMaxTextHeight;
    l.textHeight = std::ceil(std::min(wrapped.y, kMaxTextHeight));
    if (l.textScrolls)
        l.textWidth += style.ScrollbarSize + style.WindowPadding.x;

    l.buttonHeight = std::ceil(size + style.FramePadding.y * 2.0f + 6.0f);
    // Each button is as wide as the widest label plus 24, but at least 80: a label 50 wide gives
    // 80, one 70 wide gives 94.
    l.buttonWidth = kMinButtonWidth;
    for (const win32::MessageBoxButton& b : choice.buttons)
        l.buttonWidth = std::max(l.buttonWidth,
                                 std::ceil(font.CalcTextSizeA(size, FLT_MAX, 0.0f, PlainLabel(b.label).c_str()).x + 24.0f));
    const float count = static_cast<float>(choice.buttons.size());
    // Example: three buttons 80 wide give 3*80 + 2*8 = 256.
    const float row = count * l.buttonWidth + (count - 1.0f) * kButtonGap;

    // Text starts after the padding and, with an icon, after the icon and its gap: 14 + 32 + 12 =
    // 58.
    const float contentX = kPadding + (icon ? kIconSize + kIconGap : 0.0f);
    // The content row is as tall as the text or the icon, whichever is taller.
    const float contentHeight = std::max(l.textHeight, icon ? kIconSize : 0.0f);
    const float captionWidth = font.CalcTextSizeA(size, FLT_MAX, 0.0f, caption).x + 2.0f * kPadding;
    // The box is wide enough for the text, the button row and the caption, and at least kMinWidth.
    float width = std::max({kMinWidth, contentX + l.textWidth + kPadding, row + 2.0f * kPadding, captionWidth});
    // The cap keeps a long caption or row from widening the box past the widest text plus a scroll
    // bar; the caption is clipped in the title bar instead.
    width = std::min(width, contentX + kMaxTextWidth + kPadding + style.ScrollbarSize + style.WindowPadding.x);
    l.width = static_cast<int>(std::ceil(width));
    l.textX = contentX;
    // A short text sits level with the icon's middle.
    l.textY = l.titleHeight + kPadding + std::floor((contentHeight - l.textHeight) * 0.5f);
    // Buttons sit one padding below the content row, plus 4 pixels.
    l.buttonY = l.titleHeight + kPadding + contentHeight + kPadding + 4.0f;
    l.height = static_cast<int>(std::ceil(l.buttonY + l.buttonHeight + kPadding));
    // The row is centred: a box 300 wide with a row of 256 puts the buttons at 22, 110 and 198.
    float x = std::floor((static_cast<float>(l.width) - row) * 0.5f);
    for (size_t i = 0; i < choice.buttons.size(); ++i, x += l.buttonWidth + kButtonGap)
        l.buttonX.push_back(x);
    return l;
}

// The button under a point, or -1.
int ButtonAt(const win32::MessageBoxLayout& l, float x, float y)
{
    // Ranges are half-open, so the right and bottom edges and the gaps between buttons hit
    // nothing.
    if (y < l.buttonY || y >= l.buttonY + l.buttonHeight)
        return -1;
    for (size_t i = 0; i < l.buttonX.size(); ++i)
        if (x >= l.buttonX[i] && x < l.buttonX[i] + l.buttonWidth)
            return static_cast<int>(i);
    return -1;
}

// Draws into a kIconSize square whose top-left corner is `at`. Error gets a red circle with a
// white cross, warning a yellow triangle with a black bar and dot. Question gets a blue circle
// with "?", and any other icon value a blue circle with "i".
void DrawIcon(ImDrawList* draw, ImVec2 at, UINT icon)
{
    const ImVec2 c(at.x + kIconSize * 0.5f, at.y + kIconSize * 0.5f);
    const float r = kIconSize * 0.5f;
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    ImFont* font = ImGui::GetFont();
    // The mark is drawn at twice the current font size.
    const float glyph = ImGui::GetFontSize() * 2.0f;
    auto mark = [&](const char* s) {
        const ImVec2 size = font->CalcTextSizeA(glyph, FLT_MAX, 0.0f, s);
        draw->AddText(font, glyph, ImVec2(std::floor(c.x - size.x * 0.5f), std::floor(c.y - size.y * 0.5f)), white, s);
    };
    switch (icon) {
    case MB_ICONERROR: {
        draw->AddCircleFilled(c, r, IM_COL32(200, 40, 40, 255), 32);
        // With r = 16 the cross arms reach 6.72 pixels from the centre each way.
        const float d = r * 0.42f;
        draw->AddLine(ImVec2(c.x - d, c.y - d), ImVec2(c.x + d, c.y + d), white, 3.0f);
        draw->AddLine(ImVec2(c.x - d, c.y + d), ImVec2(c.x + d, c.y - d), white, 3.0f);
        break;
    }
    case MB_ICONWARNING:
        draw->AddTriangleFilled(ImVec2(c.x, at.y + 1.0f), ImVec2(at.x + kIconSize, at.y + kIconSize - 2.0f),
                                ImVec2(at.x, at.y + kIconSize - 2.0f), IM_COL32(235, 180, 20, 255));
        // The bar and the dot are placed in pixels from the top of the 32-pixel square.
        draw->AddRectFilled(ImVec2(c.x - 1.5f, at.y + 10.0f), ImVec2(c.x + 1.5f, at.y + 21.0f), IM_COL32(0, 0, 0, 255));
        draw->AddRectFilled(ImVec2(c.x - 1.5f, at.y + 24.0f), ImVec2(c.x + 1.5f, at.y + 27.0f), IM_COL32(0, 0, 0, 255));
        break;
    case MB_ICONQUESTION:
        draw->AddCircleFilled(c, r, IM_COL32(40, 90, 190, 255), 32);
        mark("?");
        break;
    default: // information
        draw->AddCircleFilled(c, r, IM_COL32(40, 90, 190, 255), 32);
        mark("i");
        break;
    }
}

// SDL calls this for presses in the window. Points above the title height, read through the
// pointer each time, let the borderless window be dragged; other points reach the window normally.
SDL_HitTestResult DragByTitle(SDL_Window*, const SDL_Point* point, void* titleHeight)
{
    return static_cast<float>(point->y) < *static_cast<float*>(titleHeight) ? SDL_HITTEST_DRAGGABLE
                                                                            : SDL_HITTEST_NORMAL;
}

// The cursor shown as before, however the box ends.
struct RestoreCursor {
    // SDL_QUERY reads the current state without changing it, and the destructor puts that state
    // back.
    int shown = SDL_ShowCursor(SDL_QUERY);
    ~RestoreCursor() { SDL_ShowCursor(shown); }
};

} // namespace

namespace win32 {

// Uses the current context's font when there is one. Otherwise it builds a temporary context with
// ImGui's default font just to measure, destroying it before returning the copied layout.
MessageBoxLayout LayOutMessageBox(const char* text, const char* caption, UINT type)
{
    if (ImGui::GetCurrentContext())
        return LayOut(*ImGui::GetFont(), text, caption, type);
    ImGuiContext* context = ImGui::CreateContext();
    ImFont* font = ImGui::GetIO().Fonts->AddFontDefault();
    ImGui::GetIO().Fonts->Build();
    const MessageBoxLayout l = LayOut(*font, text, caption, type);
    ImGui::DestroyContext(context);
    return l;
}

// Returns the chosen button's answer, or escapeAnswer for Escape, Alt+F4, a close request or a
// quit. Returns 0 when the button set is unknown, video cannot start or the window fails to open.
// Events for other windows go on to PostMessagesForEvent while the box waits.
int RunMessageBoxWindow(HWND owner, const char* text, const char* caption, UINT type)
{
    MessageBoxButtons choice;
    if (!ButtonsOfMessageBox(type, &choice) || !EnsureVideo())
        return 0;
    // An owner that is no longer a window is dropped, and the box opens unowned.
    if (owner && !IsWindow(owner))
        owner = nullptr;

    // Declared before the window, so the cursor state is put back after the window is gone.
    RestoreCursor restoreCursor;
    // Declared before the window so it outlives it, since the hit test holds its address.
    float titleHeight = 0.0f; // for the hit test, while the window lives
    ImGuiWindow window;
    // The layout is measured with the font the window draws with.
    const MessageBoxLayout l = LayOut(*window.Font(), text, caption, type);
    titleHeight = l.titleHeight;
    if (!window.Open(caption, l.width, l.height, owner, SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP))
        return 0;
    SDL_SetWindowHitTest(window.Window(), DragByTitle, &titleHeight);
    // The cursor is shown even if the program had hidden it.
    SDL_ShowCursor(SDL_ENABLE);
    SDL_RaiseWindow(window.Window());
    // Without a window manager nothing else gives the box the keyboard.
    SDL_SetWindowInputFocus(window.Window());

    // Focus starts on the default button, and Enter or Space answers with the focused one.
    size_t focused = choice.defaultButton;
    int pressed = -1; // the button the left mouse button went down on
    int answer = 0;
    // textWrap adds one pixel for text that does not scroll. For text that scrolls, it takes away
    // the scroll bar and padding that LayOut added.
    const float textWrap = l.textScrolls ? l.textWidth - ImGui::GetStyle().ScrollbarSize - ImGui::GetStyle().WindowPadding.x
                                         : l.textWidth + 1.0f;
    // Waits up to 50 ms for an event, handles every queued event, then draws one frame, so the box
    // redraws at least every 50 ms without input.
    while (answer == 0) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 50)) {
            do {
                if (EventWindowId(event) != window.Id()) {
                    // A request to quit ends the box as Escape does, then goes on
                    // to the program's windows.
                    if (event.type == SDL_QUIT && answer == 0)
                        answer = choice.escapeAnswer;
                    PostMessagesForEvent(event);
                    continue;
                }
                // Once answered, the box's remaining queued events are consumed without effect,
                // while other windows' events are still passed on.
                if (answer != 0)
                    continue;
                switch (event.type) {
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                        answer = choice.escapeAnswer;
                    break;
                case SDL_KEYDOWN: {
                    // A key still held from before the box opened does not answer it.
                    if (event.key.repeat)
                        break;
                    const SDL_Keycode key = event.key.keysym.sym;
                    const Uint16 mod = event.key.keysym.mod;
                    const size_t count = choice.buttons.size();
                    // Escape and Alt+F4 both answer as closing the box does.
                    if (key == SDLK_ESCAPE || ((mod & KMOD_ALT) && key == SDLK_F4)) {
                        answer = choice.escapeAnswer;
                    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) {
                        answer = choice.buttons[focused].answer;
                    } else if (key == SDLK_RIGHT || (key == SDLK_TAB && !(mod & KMOD_SHIFT))) {
                        // Right or Tab moves focus forward and wraps: with three buttons, 2
                        // becomes 0.
                        focused = (focused + 1) % count;
                    } else if (key == SDLK_LEFT || key == SDLK_TAB) {
                        // Left or Shift+Tab moves back; adding count first keeps the unsigned
                        // value from going below zero, so 0 becomes (0 + 3 - 1) % 3 = 2.
                        focused = (focused + count - 1) % count;
                    } else if ((mod & KMOD_CTRL) && (key == SDLK_c || key == SDLK_INSERT)) {
                        // Ctrl+C or Ctrl+Insert copies the caption, a blank line and the text.
                        SDL_SetClipboardText((std::string(caption) + "\n\n" + text).c_str());
                    } else if (!(mod & KMOD_CTRL)) {
                        // SDL keycodes for letter keys are lowercase characters, so they compare
                        // directly with the lowercased '&' letter. When two buttons share a
                        // letter, the later one answers.
                        for (const MessageBoxButton& b : choice.buttons) {
                            char letter = 0;
                            PlainLabel(b.label, &letter);
                            if (letter && key == static_cast<SDL_Keycode>(letter))
                                answer = b.answer;
                        }
                    }
                    break;
                }
                case SDL_MOUSEBUTTONDOWN:
                    if (event.button.button == SDL_BUTTON_LEFT) {
                        // Remembers the button the press began on and moves focus to it.
                        pressed = ButtonAt(l, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                        if (pressed >= 0)
                            focused = static_cast<size_t>(pressed);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (event.button.button == SDL_BUTTON_LEFT) {
                        const int under =
                            ButtonAt(l, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                        // The answer comes only when the release is over the same button, so
                        // dragging off cancels the click.
                        if (pressed >= 0 && under == pressed)
                            answer = choice.buttons[static_cast<size_t>(pressed)].answer;
                        pressed = -1;
                    }
                    break;
                default: break;
                }
                // Every event for the box, including keys handled above, also reaches ImGui.
                window.ProcessEvent(event); // hover, the text's scroll bar and wheel
            } while (SDL_PollEvent(&event));
        }
        // Leaves before drawing another frame once an answer is set.
        if (answer != 0)
            break;

        window.NewFrame();
        const ImGuiStyle& style = ImGui::GetStyle();
        // A single ImGui window covers the whole SDL window. The wheel does not scroll this outer
        // window, only the text's child.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##messagebox", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollWithMouse);
        // Over the window and its clipping: the title bar, the icon, the frame.
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        const float width = static_cast<float>(l.width);

        // Title bar
        draw->AddRectFilled(ImVec2(0, 0), ImVec2(width, l.titleHeight), ImGui::GetColorU32(ImGuiCol_TitleBgActive));
        // Clipped half a padding from each side, so a long caption stops before the bar's edge.
        draw->PushClipRect(ImVec2(kPadding * 0.5f, 0), ImVec2(width - kPadding * 0.5f, l.titleHeight));
        // The caption is centred vertically in the bar.
        draw->AddText(ImVec2(std::floor(kPadding * 0.5f + 2.0f), std::floor((l.titleHeight - ImGui::GetFontSize()) * 0.5f)),
                      ImGui::GetColorU32(ImGuiCol_Text), caption);
        draw->PopClipRect();

        // The icon is drawn at the content origin below the title bar.
        if (const UINT icon = type & MB_ICONMASK)
            DrawIcon(draw, ImVec2(kPadding, l.titleHeight + kPadding), icon);

        // Text
        ImGui::SetCursorPos(ImVec2(l.textX, l.textY));
        if (l.textScrolls)
            ImGui::BeginChild("##text", ImVec2(l.textWidth, l.textHeight), false);
        // The wrap position is measured from the window, so it is the cursor's x plus textWrap.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWrap);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        if (l.textScrolls)
            ImGui::EndChild();

        // Buttons: the focused one framed heavier, its letter underlined.
        for (size_t i = 0; i < choice.buttons.size(); ++i) {
            char letter = 0;
            const std::string label = PlainLabel(choice.buttons[i].label, &letter);
            ImGui::SetCursorPos(ImVec2(l.buttonX[i], l.buttonY));
            const bool isFocused = i == focused;
            if (isFocused) {
                // Pushed only for the focused button and popped right after it, so the pushes and
                // pops stay matched.
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
                ImGui::PushStyleColor(ImGuiCol_Border, style.Colors[ImGuiCol_ButtonActive]);
            }
            // The index as ID keeps buttons with the same label apart.
            ImGui::PushID(static_cast<int>(i));
            ImGui::Button(label.c_str(), ImVec2(l.buttonWidth, l.buttonHeight));
            ImGui::PopID();
            if (isFocused) {
                ImGui::PopStyleColor();
                ImGui::PopStyleVar();
            }
            // The label is centred in the button, so the underline starts at the item's left edge,
            // plus half the slack, plus the width of the text before '&'. A label 30 wide in an
            // 80-wide button starts 25 pixels in.
            const char* amp = std::strchr(choice.buttons[i].label, '&');
            if (letter && amp) {
                const std::string before(choice.buttons[i].label, amp);
                const ImVec2 labelSize = ImGui::CalcTextSize(label.c_str());
                const float x0 = ImGui::GetItemRectMin().x + std::floor((l.buttonWidth - labelSize.x) * 0.5f) +
                                 ImGui::CalcTextSize(before.c_str()).x;
                const float x1 = x0 + ImGui::CalcTextSize(std::string(1, amp[1]).c_str()).x;
                // The underline sits at the bottom of the vertically centred label.
                const float y = ImGui::GetItemRectMin().y + std::floor((l.buttonHeight + labelSize.y) * 0.5f);
                draw->AddLine(ImVec2(x0, y), ImVec2(x1, y), ImGui::GetColorU32(ImGuiCol_Text));
            }
        }
        // The border is drawn last, so it lies over everything else.
        draw->AddRect(ImVec2(0, 0), ImVec2(width, static_cast<float>(l.height)), ImGui::GetColorU32(ImGuiCol_Border));
        ImGui::End();
        window.Present();
    }
    return answer;
}

} // namespace win32
