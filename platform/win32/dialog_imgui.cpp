// Draws a modal dialog in its own SDL window with Dear ImGui until it ends.
// Every user action goes through the Dialog... calls of dialog.h, after the
// frame, so the dialog procedure may rebuild its controls freely.
#include "platform/win32/dialog.h"
#include "platform/win32/imguiwindow.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <imgui.h>

#include <cctype>
#include <vector>
#include <strings.h>

namespace {

// One user action from an event pass or a drawn frame, performed later by Perform; `id` is the
// control id, and `index` is the combo line for Choose.
struct Action {
    enum Kind { None, Click, Choose, Enter, Escape } kind = None;
    int id = 0;
    int index = 0;
};

// "Use desktop &window" -> "Use desktop window"; the mnemonic letter in `key`.
std::string Label(const std::string& text, char* key = nullptr)
{
    // "&&" gives one '&' and no mnemonic, and a '&' at the very end stays as it is. When several
    // single '&' occur, the last one sets `key`. Example: "Save && &Quit" gives "Save & Quit" with
    // key 'q'.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            if (text[i + 1] != '&' && key)
                *key = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
            ++i;
        }
        out += text[i];
    }
    return out;
}

bool IsClassName(HWND hwnd, const char* name)
{
    return hwnd->windowClass && ::strcasecmp(hwnd->windowClass->name.c_str(), name) == 0;
}

// Compares the lower-case mnemonic with the key code cut to a char, which matches SDL's lower-case
// letter key codes. The first BUTTON child in order wins. Disabled controls are left to
// DialogClickButton to ignore.
Action MnemonicAction(HWND dialog, SDL_Keycode key)
{
    for (HWND control : dialog->children) {
        char letter = 0;
        Label(control->text, &letter);
        if (letter && letter == static_cast<char>(key) && IsClassName(control, "BUTTON"))
            return {Action::Click, control->controlId, 0};
    }
    return {};
}

// Draws each visible child at its rectangle, relative to the ImGui window. When several controls
// report a click in one frame, the last one drawn is the action returned.
Action DrawControls(HWND dialog)
{
    Action action;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 frameColor = ImGui::GetColorU32(ImGuiCol_Border);
    for (HWND control : dialog->children) {
        if (!(control->style & WS_VISIBLE))
            continue;
        const RECT& r = control->rect;
        const float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
        const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
        const std::string label = Label(control->text);
        // The text before "##" is what ImGui shows; the id and the handle after it keep two
        // controls with equal text and id apart.
        const std::string imguiId = label + "##" + std::to_string(control->controlId) + "_" +
                                    std::to_string(reinterpret_cast<UINT_PTR>(control));
        const bool disabled = !IsWindowEnabled(control);
        ImGui::PushID(control);
        ImGui::BeginDisabled(disabled);
        if (IsClassName(control, "BUTTON")) {
            const DWORD type = control->style & BS_TYPEMASK;
            // The frame starts at half the text height, and a patch of window background behind
            // the caption hides the frame line under the text.
            if (type == BS_GROUPBOX) {
                const float textHeight = ImGui::GetTextLineHeight();
                const ImVec2 a(origin.x + x, origin.y + y + textHeight * 0.5f);
                const ImVec2 b(origin.x + x + w, origin.y + y + h);
                draw->AddRect(a, b, frameColor);
                const ImVec2 textSize = ImGui::CalcTextSize(label.c_str());
                const ImVec2 textAt(origin.x + x + 6.0f, origin.y + y);
                draw->AddRectFilled(ImVec2(textAt.x - 2.0f, textAt.y), ImVec2(textAt.x + textSize.x + 2.0f, textAt.y + textSize.y),
                                    ImGui::GetColorU32(ImGuiCol_WindowBg));
                draw->AddText(textAt, textColor, label.c_str());
            } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
                ImGui::SetCursorPos(ImVec2(x, y));
                // The dot shows control->checked, not ImGui state, so a click only becomes a Click
                // action and the check changes through DialogClickButton.
                if (ImGui::RadioButton(imguiId.c_str(), control->checked))
                    action = {Action::Click, control->controlId, 0};
            } else {
                ImGui::SetCursorPos(ImVec2(x, y));
                // The default push button is marked by a 2-pixel border.
                if (type == BS_DEFPUSHBUTTON)
                    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
                if (ImGui::Button(imguiId.c_str(), ImVec2(w, h)))
                    action = {Action::Click, control->controlId, 0};
                if (type == BS_DEFPUSHBUTTON)
                    ImGui::PopStyleVar();
            }
        } else if (IsClassName(control, "COMBOBOX")) {
            ImGui::SetCursorPos(ImVec2(x, y));
            ImGui::SetNextItemWidth(w);
            const int current = control->currentSelection;
            // A selection of -1 or one past the items shows an empty preview.
            const char* preview = current >= 0 && static_cast<size_t>(current) < control->items.size()
                                      ? control->items[static_cast<size_t>(current)].text.c_str()
                                      : "";
            if (ImGui::BeginCombo(("##" + imguiId).c_str(), preview)) {
                for (size_t i = 0; i < control->items.size(); ++i) {
                    const bool selected = static_cast<int>(i) == current;
                    ImGui::PushID(static_cast<int>(i));
                    if (ImGui::Selectable(control->items[i].text.c_str(), selected))
                        action = {Action::Choose, control->controlId, static_cast<int>(i)};
                    // Opening the list focuses and scrolls to the current line.
                    if (selected)
                        ImGui::SetItemDefaultFocus();
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        } else if (IsClassName(control, "STATIC")) {
            ImGui::SetCursorPos(ImVec2(x, y));
            ImGui::TextUnformatted(label.c_str());
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    return action;
}

void Perform(HWND dialog, const Action& action)
{
    switch (action.kind) {
    case Action::Click: DialogClickButton(dialog, action.id); break;
    case Action::Choose: DialogChooseComboItem(dialog, action.id, action.index); break;
    case Action::Enter: DialogPressEnter(dialog); break;
    case Action::Escape: DialogPressEscape(dialog); break;
    case Action::None: break;
    }
}

// The dialog's window and its loop; false when the window cannot be made.
bool DrawDialogUntilEnded(HWND dialog)
{
    RECT client{};
    GetClientRect(dialog, &client);
    win32::ImGuiWindow window;
    // When no window can be opened, the caller learns it through the false result and nothing has
    // been drawn.
    if (!window.Open(dialog->text.c_str(), client.right, client.bottom, dialog->parent, 0))
        return false;
    SDL_RaiseWindow(window.Window());

    while (IsWindow(dialog) && !dialog->dialogEnded) {
        std::vector<Action> actions;
        SDL_Event event;
        // Waits at most 50 ms, so frames keep coming without input. Then every queued event is
        // drained before the frame is drawn.
        if (SDL_WaitEventTimeout(&event, 50)) {
            do {
                // Events of other windows still become their messages, so the rest of the program
                // keeps receiving input while the dialog runs.
                if (win32::EventWindowId(event) != window.Id()) {
                    // A request to quit (session end, SIGTERM) ends the dialog as
                    // "Play !" does, since Escape leaves it open; the quit then
                    // reaches the main window as WM_CLOSE.
                    if (event.type == SDL_QUIT)
                        actions.push_back({Action::Enter});
                    win32::PostMessagesForEvent(event);
                    continue;
                }
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    actions.push_back({Action::Escape});
                    continue;
                }
                // While a combo list is open, keys go to ImGui, so Escape or Enter closes the list
                // and not the dialog.
                const bool popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
                if (event.type == SDL_KEYDOWN && !popupOpen) {
                    const SDL_Keycode key = event.key.keysym.sym;
                    if (key == SDLK_ESCAPE) {
                        actions.push_back({Action::Escape});
                        continue;
                    }
                    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                        actions.push_back({Action::Enter});
                        continue;
                    }
                    // Alt+F4 is tested before mnemonics, so F4 is never taken for a control's
                    // letter.
                    if ((event.key.keysym.mod & KMOD_ALT) && key == SDLK_F4) {
                        actions.push_back({Action::Escape});
                        continue;
                    }
                    if (event.key.keysym.mod & KMOD_ALT) {
                        const Action mnemonic = MnemonicAction(dialog, key);
                        if (mnemonic.kind != Action::None) {
                            actions.push_back(mnemonic);
                            continue;
                        }
                    }
                }
                // Mouse input and any key not taken above reach the ImGui backend for the next
                // frame.
                window.ProcessEvent(event);
            } while (SDL_PollEvent(&event));
        }

        // The dialog fills the whole SDL window with one undecorated ImGui window.
        window.NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##dialog", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        const Action drawn = DrawControls(dialog);
        ImGui::End();
        window.Present();

        // The drawn action comes after the keyboard and close actions of this pass. Actions left
        // over after the dialog ends are dropped by the check in the loop below.
        if (drawn.kind != Action::None)
            actions.push_back(drawn);
        // In order, until one of them ends the dialog.
        for (const Action& action : actions)
            if (IsWindow(dialog) && !dialog->dialogEnded)
                Perform(dialog, action);
    }
    return true;
}

} // namespace

namespace win32 {

// Records the keyboard focus before the dialog's window opens and gives it back to the owner once
// the loop ends. When no window can be made, it answers false without giving the keyboard back.
bool RunDialogWindow(HWND dialog)
{
    const HWND owner = dialog->parent;
    const std::uint32_t previousFocus = KeyboardFocusId();
    if (!DrawDialogUntilEnded(dialog))
        return false;
    // The dialog's window is gone: the keyboard goes back to the owner.
    GiveKeyboardBack(owner, previousFocus);
    return true;
}

} // namespace win32
