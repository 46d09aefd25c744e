/*
 * Builds and runs dialogs from registered templates: BuildDialog makes a hidden "#32770" window
 * and one child per template item, sized from dialog units, and MakeDialog then sends
 * WM_INITDIALOG. The modal DialogBoxIndirectParamA disables the owner, hands the dialog to the
 * installed driver or to the real dialog loop, reads the result that EndDialog stored, destroys
 * the dialog and re-enables the owner. BUTTON, STATIC and COMBOBOX controls share ControlProc,
 * which keeps text, check state and combo items on the window itself. The Dialog* input functions
 * act as the user by sending WM_COMMAND to the dialog procedure, which is how a driver plays a
 * dialog. Resources and the driver live in function-local statics.
 */
#include "platform/win32/dialog.h"

#include "platform/win32/messagebox.h"
#include "platform/win32/windowmanager.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

// The class name Windows gives dialog boxes.
constexpr const char* kDialogClass = "#32770";

// Keyed by integer resource id; registering an id again replaces its template, and
// FindDialogResource hands out pointers to the stored element.
std::map<WORD, DialogTemplate>& Resources()
{
    static std::map<WORD, DialogTemplate> resources;
    return resources;
}

// Empty by default, which means dialogs run in the real dialog loop.
DialogDriver& Driver()
{
    static DialogDriver driver;
    return driver;
}

DWORD ButtonType(HWND control) { return control->style & BS_TYPEMASK; }

// Case-insensitive, as Windows class names are; false for a null window or a window without a
// class.
bool IsClass(HWND hwnd, const char* name)
{
    return hwnd && hwnd->windowClass && ::strcasecmp(hwnd->windowClass->name.c_str(), name) == 0;
}

bool IsRadio(HWND control)
{
    return IsClass(control, "BUTTON") && (ButtonType(control) == BS_AUTORADIOBUTTON || ButtonType(control) == BS_RADIOBUTTON);
}

// wParam is read as a signed index, so a WPARAM of -1 becomes -1 and is out of range. Items are
// appended unsorted and CB_ADDSTRING answers the new index.
LRESULT ComboMessage(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& items = combo->items;
    const auto index = static_cast<std::intptr_t>(wParam);
    const bool valid = index >= 0 && static_cast<size_t>(index) < items.size();
    switch (message) {
    case CB_RESETCONTENT:
        items.clear();
        combo->currentSelection = -1;
        return CB_OKAY;
    case CB_ADDSTRING:
        items.push_back({lParam ? reinterpret_cast<const char*>(lParam) : "", 0});
        return static_cast<LRESULT>(items.size() - 1);
    case CB_DELETESTRING:
        if (!valid)
            return CB_ERR;
        items.erase(items.begin() + index);
        // The selection follows the items: with the selection at 2, deleting 1 moves it to 1,
        // deleting 2 clears it to -1, deleting 3 leaves it. The answer is the count left.
        if (combo->currentSelection == index)
            combo->currentSelection = -1;
        else if (combo->currentSelection > index)
            --combo->currentSelection;
        return static_cast<LRESULT>(items.size());
    case CB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case CB_GETCURSEL: return combo->currentSelection;
    case CB_SETCURSEL:
        // An out-of-range index, such as -1, clears the selection and answers CB_ERR.
        if (!valid) {
            combo->currentSelection = -1;
            return CB_ERR;
        }
        combo->currentSelection = static_cast<int>(index);
        return index;
    case CB_GETITEMDATA: return valid ? items[static_cast<size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid)
            return CB_ERR;
        items[static_cast<size_t>(index)].data = lParam;
        return CB_OKAY;
    case CB_GETLBTEXTLEN: return valid ? static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        if (!valid || !lParam)
            return CB_ERR;
        const std::string& text = items[static_cast<size_t>(index)].text;
        // Copies the text with its terminator, so the buffer must hold CB_GETLBTEXTLEN + 1 bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    default: return DefWindowProcA(combo, message, wParam, lParam);
    }
}

LRESULT ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        control->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT: return GetWindowTextA(control, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(control->text.size());
    case BM_GETCHECK: return control->checked ? BST_CHECKED : BST_UNCHECKED;
    // Anything other than BST_CHECKED unchecks, BST_INDETERMINATE included.
    case BM_SETCHECK: control->checked = wParam == BST_CHECKED; return 0;
    case BM_CLICK:
        // Routed through DialogClickButton, so a BM_CLICK obeys the same enable checks and
        // radio-group rules as a simulated click.
        if (control->parent)
            DialogClickButton(control->parent, control->controlId);
        return 0;
    default: break;
    }
    // Messages not handled above go to the combo handling only for COMBOBOX controls.
    if (IsClass(control, "COMBOBOX"))
        return ComboMessage(control, message, wParam, lParam);
    return DefWindowProcA(control, message, wParam, lParam);
}

LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Cleared on every message so a result set for an earlier message cannot leak into this one.
    dialog->dialogMsgResult = 0;
    const INT_PTR handled = dialog->dialogProc ? dialog->dialogProc(dialog, message, wParam, lParam) : FALSE;
    if (handled) {
        // A handled message answers TRUE, or what the procedure put in
        // DWLP_MSGRESULT.
        if (message == WM_INITDIALOG || !dialog->dialogMsgResult)
            return handled;
        return dialog->dialogMsgResult;
    }
    switch (message) {
    // An unhandled WM_CLOSE acts as Escape, so the procedure sees an IDCANCEL command; an
    // unhandled WM_COMMAND is swallowed rather than passed on.
    case WM_CLOSE: DialogPressEscape(dialog); return 0;
    case WM_INITDIALOG: return FALSE;
    case WM_COMMAND: return 0;
    default: return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

void EnsureClasses()
{
    // Registered before every build so template items of these classes can be created.
    win32::RegisterSystemClass(kDialogClass, DialogWindowProc, true);
    win32::RegisterSystemClass("BUTTON", ControlProc);
    win32::RegisterSystemClass("STATIC", ControlProc);
    win32::RegisterSystemClass("COMBOBOX", ControlProc);
}

RECT DialogUnitsToPixels(short x, short y, short cx, short cy)
{
    // Scales the two edges, not the size, so the width can differ by one from scaling cx alone: x
    // 3, cx 3 gives left 4, right 9, width 5, where 3 * 6 / 4 is 4.
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(nullptr, &r);
    return r;
}

// The dialog and its controls, before WM_INITDIALOG. Null when a control
// cannot be made.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc)
{
    EnsureClasses();
    const RECT size = DialogUnitsToPixels(0, 0, t.cx, t.cy);
    // WS_VISIBLE and WS_CHILD are stripped so the dialog starts hidden and top-level; its controls
    // are forced visible children, with the item id passed through the menu parameter.
    HWND dialog = CreateWindowExA(0, kDialogClass, t.title.c_str(), t.style & ~(WS_VISIBLE | WS_CHILD), 0, 0,
                                  size.right, size.bottom, owner, nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    dialog->dialogProc = proc;
    for (const DialogItemTemplate& item : t.items) {
        const RECT r = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
        HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id));
        HWND control = CreateWindowExA(0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD | WS_VISIBLE,
                                       r.left, r.top, r.right - r.left, r.bottom - r.top, dialog, id, instance,
                                       nullptr);
        // One failed control destroys the dialog window and the whole build fails.
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    return dialog;
}

HWND MakeDialog(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!t || !proc)
        return nullptr;
    HWND dialog = BuildDialog(instance, *t, owner, proc);
    if (!dialog)
        return nullptr;
    SendMessageA(dialog, WM_INITDIALOG, 0, param);
    // The procedure may destroy the dialog during WM_INITDIALOG; the result is then null.
    return IsWindow(dialog) ? dialog : nullptr;
}

HWND Control(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    // Both the control and the dialog must be enabled, so simulated input to a disabled control or
    // dialog is dropped.
    return control && IsWindowEnabled(control) && IsWindowEnabled(dialog) ? control : nullptr;
}

void Command(HWND dialog, int id, WORD notification, HWND control)
{
    // The id goes to the low word of wParam and the notification to the high word; lParam is the
    // control handle and may be null.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), notification),
                 reinterpret_cast<LPARAM>(control));
}

} // namespace

// ---- resources ----

void RegisterDialogResource(WORD id, const DialogTemplate& dialog) { Resources()[id] = dialog; }

const DialogTemplate* FindDialogResource(LPCSTR name)
{
    // Only integer ids (IS_INTRESOURCE) are looked up; a string name finds nothing.
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    const auto it = Resources().find(static_cast<WORD>(reinterpret_cast<UINT_PTR>(name)));
    return it == Resources().end() ? nullptr : &it->second;
}

BOOL MapDialogRect(HWND, RECT* rect)
{
    if (!rect)
        return FALSE;
    // "MS Shell Dlg" 8 point at 96 dpi: average character 6 x 13 pixels.
    rect->left = rect->left * 6 / 4;
    // A 200 x 100 unit dialog becomes 300 x 162 pixels: 100 * 13 / 8 is 162.5, truncated.
    rect->right = rect->right * 6 / 4;
    rect->top = rect->top * 13 / 8;
    rect->bottom = rect->bottom * 13 / 8;
    return TRUE;
}

// ---- dialogs ----

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    // An unknown name gives a null template and so -1.
    return DialogBoxIndirectParamA(instance, FindDialogResource(templateName), owner, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    if (!dialogTemplate || !proc)
        return -1;
    // Without a driver and without a display nothing is shown; the message goes to standard error
    // and the call answers -1.
    if (!Driver() && !HasDisplay()) {
        std::fprintf(stderr, "\"%s\" cannot be shown without a display; the current choice stands\n",
                     dialogTemplate->title.c_str());
        return -1;
    }
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    // The owner is disabled only if it was enabled, and re-enabled later only then and only if it
    // still exists.
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    INT_PTR result = -1;
    if (HWND dialog = MakeDialog(instance, dialogTemplate, owner, proc, param)) {
        // A driver replaces the loop; the loop is skipped when WM_INITDIALOG already ended the
        // dialog.
        if (Driver())
            Driver()(dialog);
        else if (!dialog->dialogEnded)
            win32::RunDialogWindow(dialog);
        // The result is read only from a dialog that still exists and was ended; otherwise the
        // answer stays -1.
        if (IsWindow(dialog)) {
            if (dialog->dialogEnded)
                result = dialog->dialogResult;
            DestroyWindow(dialog);
        }
    }
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    return result;
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    return MakeDialog(instance, dialogTemplate, owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    // Only marks the dialog as ended; the modal caller reads the result and destroys the window.
    // Windows without a dialog procedure are refused.
    if (!IsWindow(dialog) || !dialog->dialogProc)
        return FALSE;
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    if (!IsWindow(dialog))
        return nullptr;
    // Searches direct children only; the first one with the id wins.
    for (HWND child : dialog->children)
        if (child->controlId == id)
            return child;
    return nullptr;
}

// 0 for anything that is not a window.
int GetDlgCtrlID(HWND control) { return IsWindow(control) ? control->controlId : 0; }

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!IsWindow(dialog))
        return FALSE;
    // Every child whose id lies in the range gets BM_SETCHECK, whatever its class.
    for (HWND child : dialog->children)
        if (child->controlId >= firstId && child->controlId <= lastId)
            SendMessageA(child, BM_SETCHECK, child->controlId == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<BOOL>(SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))) : FALSE;
}

// ---- acting as the user ----

void DialogClickButton(HWND dialog, int id)
{
    // Only auto radio buttons and auto check boxes change state here; other buttons just send
    // BN_CLICKED, and group boxes do nothing.
    HWND control = Control(dialog, id);
    if (!control || !IsClass(control, "BUTTON") || ButtonType(control) == BS_GROUPBOX)
        return;
    const DWORD type = ButtonType(control);
    if (type == BS_AUTORADIOBUTTON) {
        // The group runs from the last WS_GROUP control at or before this one
        // to the next WS_GROUP control.
        const auto& children = dialog->children;
        size_t at = 0;
        while (children[at] != control)
            ++at;
        size_t first = at;
        // With children [A (WS_GROUP), B, C, D (WS_GROUP)], clicking C walks back to A, and the
        // loop below sets A to C, checking only C and stopping at D; with no WS_GROUP before it,
        // the group starts at the first child. Non-radio children in the group are left alone.
        while (first > 0 && !(children[first]->style & WS_GROUP))
            --first;
        for (size_t i = first; i < children.size(); ++i) {
            if (i > first && (children[i]->style & WS_GROUP))
                break;
            if (IsRadio(children[i]))
                children[i]->checked = children[i] == control;
        }
    } else if (type == BS_AUTOCHECKBOX) {
        control->checked = !control->checked;
    }
    Command(dialog, id, BN_CLICKED, control);
}

void DialogChooseComboItem(HWND dialog, int id, int index)
{
    HWND control = Control(dialog, id);
    // An out-of-range index is dropped without any notification.
    if (!control || !IsClass(control, "COMBOBOX") || index < 0 || static_cast<size_t>(index) >= control->items.size())
        return;
    control->currentSelection = index;
    Command(dialog, id, CBN_SELENDOK, control);
    // CBN_SELCHANGE follows CBN_SELENDOK only if the first notification did not destroy the
    // dialog.
    if (IsWindow(dialog))
        Command(dialog, id, CBN_SELCHANGE, control);
}

void DialogPressEnter(HWND dialog)
{
    if (!IsWindow(dialog) || !IsWindowEnabled(dialog))
        return;
    // The first BS_DEFPUSHBUTTON decides: if it is disabled nothing happens. With no default
    // button, an IDOK command is sent even when there is no IDOK control (lParam then null).
    for (HWND child : dialog->children) {
        if (IsClass(child, "BUTTON") && ButtonType(child) == BS_DEFPUSHBUTTON) {
            if (IsWindowEnabled(child))
                Command(dialog, child->controlId, BN_CLICKED, child);
            return;
        }
    }
    Command(dialog, IDOK, BN_CLICKED, GetDlgItem(dialog, IDOK));
}

void DialogPressEscape(HWND dialog)
{
    if (!IsWindow(dialog) || !IsWindowEnabled(dialog))
        return;
    // Always IDCANCEL, whether or not such a control exists.
    Command(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
}

bool DialogEnded(HWND dialog, INT_PTR* result)
{
    // False once the dialog is destroyed, so a driver must read the result before that.
    if (!IsWindow(dialog) || !dialog->dialogEnded)
        return false;
    if (result)
        *result = dialog->dialogResult;
    return true;
}

// An empty driver brings back the real dialog loop.
void SetDialogDriver(DialogDriver driver) { Driver() = std::move(driver); }
