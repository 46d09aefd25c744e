// A small dialog manager: dialog templates held in memory (the program's
// dialog resources), dialogs made of child-window controls (push buttons,
// automatic radio buttons, group boxes, static texts, drop-down list combo
// boxes), and the calls a dialog procedure makes on them.
//
// A modal dialog (DialogBoxParamA) is drawn with Dear ImGui in its own SDL
// window while its owner is disabled. Without a display it cannot be shown:
// DialogBoxParamA then answers -1 without creating it. Tests install a
// driver instead, which acts as the user on the dialog (no window), or make
// a modeless dialog with CreateDialogIndirectParamA and act on it with the
// Dialog... calls below, which are also what the drawn dialog does for the
// user's clicks and keys.
#pragma once

#include "platform/win32/messagebox.h"
#include "platform/win32/window.h"

#include <functional>
#include <string>
#include <vector>

// ---- Dialog and control styles ----
#define DS_SETFONT 0x00000040u
#define DS_MODALFRAME 0x00000080u
#define DS_CENTER 0x00000800u

#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_RADIOBUTTON 0x00000004u
#define BS_GROUPBOX 0x00000007u
#define BS_AUTORADIOBUTTON 0x00000009u
#define BS_TYPEMASK 0x0000000Fu

#define SS_LEFT 0x00000000u

#define CBS_DROPDOWN 0x00000002u
#define CBS_DROPDOWNLIST 0x00000003u

// ---- Control messages and notifications ----
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BN_CLICKED 0

#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_OKAY 0
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

#define DWLP_MSGRESULT 0

// ---- Templates ----
// Positions and sizes in dialog units.
struct DialogItemTemplate {
    std::string className; // "BUTTON", "STATIC" or "COMBOBOX"
    std::string text;
    int id = -1;           // -1: no id
    DWORD style = 0;       // WS_CHILD | WS_VISIBLE are added
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    std::string title;
    DWORD style = 0;
    std::string font;
    WORD pointSize = 8;
    short cx = 0, cy = 0;
    std::vector<DialogItemTemplate> items;
};

// Makes `dialog` the resource `id` of every module. The template is copied.
void RegisterDialogResource(WORD id, const DialogTemplate& dialog);
const DialogTemplate* FindDialogResource(LPCSTR name);

// Pixels of dialog units for "MS Shell Dlg" 8 point (1.5 x 1.625).
BOOL MapDialogRect(HWND dialog, RECT* rect);

// ---- Dialogs ----
// Modal: answers EndDialog's result, or -1 when the dialog cannot be made or
// shown.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
// Modeless, never drawn: the dialog and its controls, after WM_INITDIALOG.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);

// ---- Acting as the user ----
// Each does nothing on a disabled or missing control.
// A button click: an automatic radio button becomes the checked one of its
// group, then the dialog gets WM_COMMAND BN_CLICKED.
void DialogClickButton(HWND dialog, int id);
// Picks line `index` of a combo box: CBN_SELENDOK, then CBN_SELCHANGE.
void DialogChooseComboItem(HWND dialog, int id, int index);
// Enter: the default push button's command (IDOK when none is marked).
void DialogPressEnter(HWND dialog);
// Escape, Alt+F4 or the close button: the IDCANCEL command.
void DialogPressEscape(HWND dialog);
// Whether EndDialog was called, and with what.
bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);

// Tests: called by DialogBoxParamA in place of the drawn dialog, right after
// WM_INITDIALOG; the dialog's result is whatever the driver ended it with
// (-1 when it did not end it). An empty driver restores the drawn dialog.
using DialogDriver = std::function<void(HWND dialog)>;
void SetDialogDriver(DialogDriver driver);
