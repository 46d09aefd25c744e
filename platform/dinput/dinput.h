// DirectInput 8 (ANSI): the system keyboard and the system mouse on SDL
// events, with action mapping for both.
//
// - Input comes from an SDL event watch installed while a DirectInput
//   object exists: every SDL event pushed (by the window's pump or by
//   SDL_PushEvent) updates the devices at once.
// - Keyboard: a 256-byte state by DIK code, bit 0x80 = down (SDL
//   scancodes map to the documented DIK codes; keys without one are
//   ignored). Mouse: relative X/Y (and wheel Z, 120 per notch) summed
//   since the last GetDeviceState, buttons 0 left, 1 right, 2 middle,
//   3 and 4 the side buttons; 0x80 = pressed.
// - Buffered data: DIPROP_BUFFERSIZE records per device (at most 4096);
//   when more arrive the oldest are dropped and the next read answers
//   DI_BUFFEROVERFLOW. Key repeats are not buffered.
// - Foreground devices are lost when the application's window loses the
//   input focus (DIERR_INPUTLOST) and cannot be acquired until it comes
//   back (DIERR_OTHERAPPHASPRIO).
// - Data formats: c_dfDIKeyboard, c_dfDIMouse, c_dfDIMouse2, or an action
//   map. Action maps map the keyboard (DIKEYBOARD_*) and mouse (DIMOUSE_*)
//   semantics; genre semantics have no device here and stay unmapped.
//   ConfigureDevices has no dialog of its own: it answers DIERR_UNSUPPORTED
//   unless the program installs a handler that plays the dialog's part.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/filetime.h"

#include <functional>

#ifndef DIRECTINPUT_VERSION
// Defaults to 0x0800 so callers can pass DIRECTINPUT_VERSION straight to DirectInput8Create. A
// program that defines it before including this header keeps its own value.
#define DIRECTINPUT_VERSION 0x0800
#endif

// ---- Results ----
constexpr HRESULT DI_OK = S_OK;
// These four success results all equal S_FALSE, so the value alone does not say which one came
// back; its meaning depends on the call that returned it. For example, a GetDeviceData answer of
// S_FALSE is read as DI_BUFFEROVERFLOW.
constexpr HRESULT DI_NOTATTACHED = S_FALSE;
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
constexpr HRESULT DI_PROPNOEFFECT = S_FALSE;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_SETTINGSNOTSAVED = 0x0000000B;
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOTFOUND = static_cast<HRESULT>(0x80070002u);
// Same value as DIERR_NOTFOUND, so a comparison against either name matches both.
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DIERR_GENERIC = E_FAIL;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x800704DFu);
constexpr HRESULT DIERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
// DIERR_OTHERAPPHASPRIO is E_ACCESSDENIED. It is what Acquire answers on a foreground device while
// the window lacks the input focus.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = E_ACCESSDENIED;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);

// ---- Devices ----
constexpr GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Device and interface identifiers are compared as whole GUIDs. CreateDevice takes GUID_SysMouse
// or GUID_SysKeyboard, and DirectInput8Create takes IID_IDirectInput8A.
constexpr GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
constexpr GUID IID_IDirectInputDevice8A = {0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};

// Device classes are passed as EnumDevices' deviceType. DI8DEVCLASS_ALL is 0, so it sets no class
// bit and means no filter.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
// Main device types paired with their subtypes below. These are descriptive values for the
// dwDevType field of DIDEVICEINSTANCEA.
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPEMOUSE_TRADITIONAL = 2;
constexpr DWORD DI8DEVTYPEKEYBOARD_PCENH = 4;
constexpr DWORD DIEDFL_ALLDEVICES = 0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;

// Bit flags that are ORed together for SetCooperativeLevel. Each pair, exclusive/nonexclusive and
// foreground/background, names two choices for one setting.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;
constexpr DWORD DISCL_NOWINKEY = 0x10;

// With DIGDD_PEEK set, GetDeviceData reports buffered records without removing them.
constexpr DWORD DIGDD_PEEK = 0x01;
// Enumeration callbacks return one of these. DIENUM_STOP (0) ends the enumeration early.
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// ---- Keyboard codes ----
constexpr BYTE DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06,
               DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B, DIK_MINUS = 0x0C,
               DIK_EQUALS = 0x0D, DIK_BACK = 0x0E, DIK_TAB = 0x0F, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12,
               DIK_R = 0x13, DIK_T = 0x14, DIK_Y = 0x15, DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19,
               DIK_LBRACKET = 0x1A, DIK_RBRACKET = 0x1B, DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D, DIK_A = 0x1E,
               DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22, DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25,
               DIK_L = 0x26, DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28, DIK_GRAVE = 0x29, DIK_LSHIFT = 0x2A,
               DIK_BACKSLASH = 0x2B, DIK_Z = 0x2C, DIK_X = 0x2D, DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30,
               DIK_N = 0x31, DIK_M = 0x32, DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35,
               DIK_RSHIFT = 0x36, DIK_MULTIPLY = 0x37, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
               DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F, DIK_F6 = 0x40,
               DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44, DIK_NUMLOCK = 0x45, DIK_SCROLL = 0x46,
               DIK_NUMPAD7 = 0x47, DIK_NUMPAD8 = 0x48, DIK_NUMPAD9 = 0x49, DIK_SUBTRACT = 0x4A,
               DIK_NUMPAD4 = 0x4B, DIK_NUMPAD5 = 0x4C, DIK_NUMPAD6 = 0x4D, DIK_ADD = 0x4E, DIK_NUMPAD1 = 0x4F,
               DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51, DIK_NUMPAD0 = 0x52, DIK_DECIMAL = 0x53, DIK_OEM_102 = 0x56,
               DIK_F11 = 0x57, DIK_F12 = 0x58, DIK_F13 = 0x64, DIK_F14 = 0x65, DIK_F15 = 0x66, DIK_KANA = 0x70,
               DIK_ABNT_C1 = 0x73, DIK_CONVERT = 0x79, DIK_NOCONVERT = 0x7B, DIK_YEN = 0x7D, DIK_ABNT_C2 = 0x7E,
               DIK_NUMPADEQUALS = 0x8D, DIK_PREVTRACK = 0x90, DIK_AT = 0x91, DIK_COLON = 0x92,
               DIK_UNDERLINE = 0x93, DIK_KANJI = 0x94, DIK_STOP = 0x95, DIK_AX = 0x96, DIK_UNLABELED = 0x97,
               DIK_NEXTTRACK = 0x99, DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_MUTE = 0xA0,
               DIK_CALCULATOR = 0xA1, DIK_PLAYPAUSE = 0xA2, DIK_MEDIASTOP = 0xA4, DIK_VOLUMEDOWN = 0xAE,
               DIK_VOLUMEUP = 0xB0, DIK_WEBHOME = 0xB2, DIK_NUMPADCOMMA = 0xB3, DIK_DIVIDE = 0xB5,
               DIK_SYSRQ = 0xB7, DIK_RMENU = 0xB8, DIK_PAUSE = 0xC5, DIK_HOME = 0xC7, DIK_UP = 0xC8,
               DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_END = 0xCF, DIK_DOWN = 0xD0,
               DIK_NEXT = 0xD1, DIK_INSERT = 0xD2, DIK_DELETE = 0xD3, DIK_LWIN = 0xDB, DIK_RWIN = 0xDC,
               DIK_APPS = 0xDD, DIK_POWER = 0xDE, DIK_SLEEP = 0xDF, DIK_WAKE = 0xE3, DIK_WEBSEARCH = 0xE5,
               DIK_WEBFAVORITES = 0xE6, DIK_WEBREFRESH = 0xE7, DIK_WEBSTOP = 0xE8, DIK_WEBFORWARD = 0xE9,
               DIK_WEBBACK = 0xEA, DIK_MYCOMPUTER = 0xEB, DIK_MAIL = 0xEC, DIK_MEDIASELECT = 0xED;
// Aliases name the same byte as the code they copy, so DIK_LALT and DIK_LMENU read the same slot
// of the 256-byte keyboard state.
constexpr BYTE DIK_BACKSPACE = DIK_BACK, DIK_NUMPADSTAR = DIK_MULTIPLY, DIK_LALT = DIK_LMENU,
               DIK_CAPSLOCK = DIK_CAPITAL, DIK_NUMPADMINUS = DIK_SUBTRACT, DIK_NUMPADPLUS = DIK_ADD,
               DIK_NUMPADPERIOD = DIK_DECIMAL, DIK_NUMPADSLASH = DIK_DIVIDE, DIK_RALT = DIK_RMENU,
               DIK_UPARROW = DIK_UP, DIK_PGUP = DIK_PRIOR, DIK_LEFTARROW = DIK_LEFT, DIK_RIGHTARROW = DIK_RIGHT,
               DIK_DOWNARROW = DIK_DOWN, DIK_PGDN = DIK_NEXT;

// ---- Mouse ----
struct DIMOUSESTATE {
    // Offsets follow from four-byte LONGs: lX at 0, lY at 4, lZ at 8 and rgbButtons from 12. These
    // match DIMOFS_X/Y/Z/BUTTON0. GetDeviceState with c_dfDIMouse fills these 16 bytes.
    LONG lX;
    LONG lY;
    LONG lZ;
    // Only four buttons fit here, so DIMOFS_BUTTON4 (16) lies past the end of this struct. Use
    // DIMOUSESTATE2 to see the side buttons.
    BYTE rgbButtons[4];
};
// Same layout as DIMOUSESTATE with eight button bytes, 20 bytes in all. It is the state filled
// under c_dfDIMouse2.
struct DIMOUSESTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};
// Byte offsets into DIMOUSESTATE/DIMOUSESTATE2. They appear as dwOfs in buffered records and in
// the low byte of DIMOUSE_* semantics.
constexpr DWORD DIMOFS_X = 0;
constexpr DWORD DIMOFS_Y = 4;
constexpr DWORD DIMOFS_Z = 8;
constexpr DWORD DIMOFS_BUTTON0 = 12;
constexpr DWORD DIMOFS_BUTTON1 = 13;
constexpr DWORD DIMOFS_BUTTON2 = 14;
constexpr DWORD DIMOFS_BUTTON3 = 15;
constexpr DWORD DIMOFS_BUTTON4 = 16;
constexpr DWORD DIMOFS_BUTTON5 = 17;
constexpr DWORD DIMOFS_BUTTON6 = 18;
constexpr DWORD DIMOFS_BUTTON7 = 19;
#ifndef WHEEL_DELTA
// One wheel notch adds 120 to lZ, so a state read after two notches away from the user gives lZ =
// 240.
#define WHEEL_DELTA 120
#endif

// ---- Data ----
struct DIDEVICEOBJECTDATA {
    // dwOfs names the object (a DIK code for the keyboard, a DIMOFS_* value for the mouse). dwData
    // carries its value, 0x80 for a press or a relative move.
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
    // uAppData carries the action's uAppData when an action map is set.
    UINT_PTR uAppData;
};
// Same record without the trailing uAppData, so it is smaller. GetDeviceData's objectDataSize
// tells which of the two record sizes the caller's array uses.
struct DIDEVICEOBJECTDATA_DX3 {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
};
using LPDIDEVICEOBJECTDATA = DIDEVICEOBJECTDATA*;

// pguid, dwOfs and dwType describe one object of a custom format. dwOfs is where its value lands
// in the state buffer.
struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};
// dwDataSize is the size of the state buffer the format describes. rgodf points to dwNumObjs
// entries of dwObjSize bytes each.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    DIOBJECTDATAFORMAT* rgodf;
};
using LPCDIDATAFORMAT = const DIDATAFORMAT*;
// The predefined formats; they are recognised by address.
extern const DIDATAFORMAT c_dfDIKeyboard;
// Because the formats are matched by address, a copy of one of these with identical contents is
// not treated as that format.
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIMouse2;

// ---- Properties ----
struct DIPROPHEADER {
    // dwSize covers the whole property structure and dwHeaderSize only this header. For
    // DIPROPDWORD they are 20 and 16.
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    // dwHow chooses how dwObj is read: DIPH_DEVICE (dwObj 0) means the whole device, DIPH_BYOFFSET
    // an offset such as DIMOFS_X, and DIPH_BYID an object id.
    DWORD dwHow;
};
// Used for DIPROP_BUFFERSIZE, where dwData is the number of buffered records, at most
// kDirectInputMaxBufferSize.
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
using LPDIPROPHEADER = DIPROPHEADER*;
using LPCDIPROPHEADER = const DIPROPHEADER*;
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
// Property identifiers are small numbers passed where a GUID is expected.
constexpr GUID MakeDirectInputProperty(DWORD number) { return GUID{number, 0, 0, {'D', 'I', 'P', 'R', 'O', 'P', 0, 0}}; }
// Each property differs only in Data1, so DIPROP_RANGE is the GUID whose Data1 is 4. The fixed
// Data4 bytes are the same for all four properties.
constexpr GUID DIPROP_BUFFERSIZE = MakeDirectInputProperty(1);
constexpr GUID DIPROP_AXISMODE = MakeDirectInputProperty(2);
constexpr GUID DIPROP_GRANULARITY = MakeDirectInputProperty(3);
constexpr GUID DIPROP_RANGE = MakeDirectInputProperty(4);

// ---- Device objects (ids in action maps) ----
constexpr DWORD DIDFT_RELAXIS = 0x00000001;
// Type bits fill the low byte. DIDFT_AXIS is both axis bits and DIDFT_BUTTON both button bits, so
// masking with either matches either kind.
constexpr DWORD DIDFT_ABSAXIS = 0x00000002;
constexpr DWORD DIDFT_AXIS = 0x00000003;
constexpr DWORD DIDFT_PSHBUTTON = 0x00000004;
constexpr DWORD DIDFT_TGLBUTTON = 0x00000008;
constexpr DWORD DIDFT_BUTTON = 0x0000000C;
// Puts a 16-bit instance number above the type byte. For example, n = 3 gives 0x300, and an n
// above 0xFFFF loses its high bits, so 0x10001 gives 0x100.
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }
// Undoes DIDFT_MAKEINSTANCE and ignores the type byte. For example, 0x301 (instance 3,
// DIDFT_RELAXIS) gives 3.
constexpr DWORD DIDFT_GETINSTANCE(DWORD id) { return (id >> 8) & 0xFFFF; }

// ---- Action mapping ----
constexpr DWORD DIKEYBOARD_SEMANTIC(BYTE dik) { return 0x81000400u | dik; }
// The DIK code sits in the low byte of the semantic. For example, DIKEYBOARD_SPACE is 0x81000400 |
// 0x39 = 0x81000439, so the key is recoverable by masking with 0xFF.
constexpr DWORD DIKEYBOARD_ESCAPE = DIKEYBOARD_SEMANTIC(DIK_ESCAPE);
constexpr DWORD DIKEYBOARD_SPACE = DIKEYBOARD_SEMANTIC(DIK_SPACE);
constexpr DWORD DIKEYBOARD_RETURN = DIKEYBOARD_SEMANTIC(DIK_RETURN);
constexpr DWORD DIKEYBOARD_UP = DIKEYBOARD_SEMANTIC(DIK_UP);
constexpr DWORD DIKEYBOARD_DOWN = DIKEYBOARD_SEMANTIC(DIK_DOWN);
constexpr DWORD DIKEYBOARD_LEFT = DIKEYBOARD_SEMANTIC(DIK_LEFT);
constexpr DWORD DIKEYBOARD_RIGHT = DIKEYBOARD_SEMANTIC(DIK_RIGHT);
// Mouse semantics carry the DIMOFS_* offset in the low byte. For example, DIMOUSE_YAXIS is
// 0x82000304 and DIMOUSE_BUTTON0 is 0x8200040C. The AB forms differ from the plain axes only in
// the 0x100 bit.
constexpr DWORD DIMOUSE_XAXISAB = 0x82000200u | DIMOFS_X;
constexpr DWORD DIMOUSE_YAXISAB = 0x82000200u | DIMOFS_Y;
constexpr DWORD DIMOUSE_XAXIS = 0x82000300u | DIMOFS_X;
constexpr DWORD DIMOUSE_YAXIS = 0x82000300u | DIMOFS_Y;
constexpr DWORD DIMOUSE_WHEEL = 0x82000300u | DIMOFS_Z;
constexpr DWORD DIMOUSE_BUTTON0 = 0x82000400u | DIMOFS_BUTTON0;
constexpr DWORD DIMOUSE_BUTTON1 = 0x82000400u | DIMOFS_BUTTON1;
constexpr DWORD DIMOUSE_BUTTON2 = 0x82000400u | DIMOFS_BUTTON2;
constexpr DWORD DIMOUSE_BUTTON3 = 0x82000400u | DIMOFS_BUTTON3;
constexpr DWORD DIMOUSE_BUTTON4 = 0x82000400u | DIMOFS_BUTTON4;

// DIACTIONA::dwFlags bits, combinable with OR.
constexpr DWORD DIA_FORCEFEEDBACK = 0x01;
constexpr DWORD DIA_APPMAPPED = 0x02;
constexpr DWORD DIA_APPNOMAP = 0x04;
constexpr DWORD DIA_NORANGE = 0x08;
constexpr DWORD DIA_APPFIXED = 0x10;
// dwHow results written by action mapping. DIAH_UNMAPPED is 0, so an action with no flag set was
// not mapped, and DIAH_ERROR uses the top bit.
constexpr DWORD DIAH_UNMAPPED = 0x00;
constexpr DWORD DIAH_USERCONFIG = 0x01;
constexpr DWORD DIAH_APPREQUESTED = 0x02;
constexpr DWORD DIAH_HWAPP = 0x04;
constexpr DWORD DIAH_HWDEFAULT = 0x08;
constexpr DWORD DIAH_DEFAULT = 0x20;
constexpr DWORD DIAH_ERROR = 0x80000000;
// Flags for BuildActionMap.
constexpr DWORD DIDBAM_DEFAULT = 0x00;
constexpr DWORD DIDBAM_PRESERVE = 0x01;
constexpr DWORD DIDBAM_INITIALIZE = 0x02;
constexpr DWORD DIDBAM_HWDEFAULTS = 0x04;
// Flags for SetActionMap.
constexpr DWORD DIDSAM_DEFAULT = 0x00;
constexpr DWORD DIDSAM_NOUSER = 0x01;
constexpr DWORD DIDSAM_FORCESAVE = 0x02;
// Flags for EnumDevicesBySemantics. DIEDBSL_ATTACHEDONLY is 0 and so is the default.
constexpr DWORD DIEDBSL_ATTACHEDONLY = 0x0000;
constexpr DWORD DIEDBSL_THISUSER = 0x0010;
constexpr DWORD DIEDBSL_AVAILABLEDEVICES = 0x1000;
// Flags handed to the EnumDevicesBySemantics callback about the device it is offered.
constexpr DWORD DIEDBS_MAPPEDPRI1 = 0x01;
constexpr DWORD DIEDBS_MAPPEDPRI2 = 0x02;
constexpr DWORD DIEDBS_RECENTDEVICE = 0x10;
constexpr DWORD DIEDBS_NEWDEVICE = 0x20;
// Flags for ConfigureDevices, passed on to the installed handler.
constexpr DWORD DICD_DEFAULT = 0x00;
constexpr DWORD DICD_EDIT = 0x01;

// One entry of an action map. uAppData and dwSemantic come from the program, while guidInstance,
// dwObjID and dwHow are filled when the action is mapped to a device object.
struct DIACTIONA {
    UINT_PTR uAppData;
    DWORD dwSemantic;
    DWORD dwFlags;
    // The two members share storage, so writing one replaces the other.
    union {
        LPCSTR lptszActionName;
        UINT uResIdString;
    };
    GUID guidInstance;
    DWORD dwObjID;
    DWORD dwHow;
};
using LPDIACTIONA = DIACTIONA*;

struct DIACTIONFORMATA {
    DWORD dwSize;
    DWORD dwActionSize;
    // For example, ten actions give a dwDataSize of 40.
    DWORD dwDataSize;          // 4 bytes per action
    DWORD dwNumActions;
    LPDIACTIONA rgoAction;
    GUID guidActionMap;
    DWORD dwGenre;
    // The number of buffered records to request for a device that takes this action map.
    DWORD dwBufferSize;
    // The range requested for absolute axes mapped by this format.
    LONG lAxisMin;
    LONG lAxisMax;
    HINSTANCE hInstString;
    FILETIME ftTimeStamp;
    DWORD dwCRC;
    // The action map's name, at most MAX_PATH characters including the terminator.
    CHAR tszActionMap[MAX_PATH];
};
using LPDIACTIONFORMATA = DIACTIONFORMATA*;
using LPCDIACTIONFORMATA = const DIACTIONFORMATA*;

// dwSize must be set by the caller before GetDeviceInfo fills the rest.
struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
using LPDIDEVICEINSTANCEA = DIDEVICEINSTANCEA*;
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;

using D3DCOLOR = DWORD;
// Eight D3DCOLOR values after dwSize. It is handed to the configuration handler inside
// DICONFIGUREDEVICESPARAMSA.
struct DICOLORSET {
    DWORD dwSize;
    D3DCOLOR cTextFore;
    D3DCOLOR cTextHighlight;
    D3DCOLOR cCalloutLine;
    D3DCOLOR cCalloutHighlight;
    D3DCOLOR cBorder;
    D3DCOLOR cControlFill;
    D3DCOLOR cHighlightFill;
    D3DCOLOR cAreaFill;
};
// Pins the layout at nine four-byte fields: 9 × 4 = 36.
static_assert(sizeof(DICOLORSET) == 36);

struct DICONFIGUREDEVICESPARAMSA {
    DWORD dwSize;
    // dwcUsers says how many names to read from lptszUserNames.
    DWORD dwcUsers;
    LPCSTR lptszUserNames;    // the names one after another, each with its terminator
    // dwcFormats counts the action formats at lprgFormats.
    DWORD dwcFormats;
    LPDIACTIONFORMATA lprgFormats;
    HWND hwnd;
    DICOLORSET dics;
    IUnknown* lpUnkDDSTarget;
};
using LPDICONFIGUREDEVICESPARAMSA = DICONFIGUREDEVICESPARAMSA*;

// Declared ahead so the callback types below can name the device pointer.
struct IDirectInputDevice8A;
using LPDIRECTINPUTDEVICE8A = IDirectInputDevice8A*;
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, LPVOID reference);
using LPDIENUMDEVICESBYSEMANTICSCBA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device,
                                              DWORD flags, DWORD remaining, LPVOID reference);
using LPDICONFIGUREDEVICESCALLBACK = BOOL (*)(IUnknown* target, LPVOID reference);

// ---- Interfaces ----
struct IDirectInputDevice8A : IUnknown {
    // Both property calls take a header whose dwSize says which property structure follows it,
    // such as DIPROPDWORD.
    virtual HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) = 0;
    // Foreground devices fail here with DIERR_OTHERAPPHASPRIO while the window lacks the input
    // focus. Once acquired, they answer DIERR_INPUTLOST after it is lost.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // size must match the set format: 256 bytes for c_dfDIKeyboard, 16 for c_dfDIMouse, 20 for
    // c_dfDIMouse2. Mouse axes are summed since the previous call.
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // inOut holds the room in data on entry and the number of records written on return. Records
    // are removed unless DIGDD_PEEK is given.
    virtual HRESULT GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags) = 0;
    // Takes c_dfDIKeyboard, c_dfDIMouse or c_dfDIMouse2, matched by address.
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetEventNotification(HANDLE event) = 0;
    // flags combine one DISCL_EXCLUSIVE/NONEXCLUSIVE and one DISCL_FOREGROUND/BACKGROUND value.
    // The window is the one whose focus decides foreground loss.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) = 0;
    virtual HRESULT Poll() = 0;
    // Fills the action map's device fields for this device's keyboard or mouse semantics. Genre
    // semantics stay unmapped.
    virtual HRESULT BuildActionMap(LPDIACTIONFORMATA format, LPCSTR userName, DWORD flags) = 0;
    // Applies a built map, after which buffered records carry each action's uAppData.
    virtual HRESULT SetActionMap(LPDIACTIONFORMATA format, LPCSTR userName, DWORD flags) = 0;
};

// The factory object. Input is watched only while one of these exists.
struct IDirectInput8A : IUnknown {
    // outer must be null since aggregation is not offered.
    virtual HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) = 0;
    // deviceType is a DI8DEVCLASS_* value and flags a DIEDFL_* value. The callback returns
    // DIENUM_CONTINUE or DIENUM_STOP.
    virtual HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference,
                                DWORD flags) = 0;
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
    // Offers the keyboard and mouse that can map the format's semantics to the callback, with
    // DIEDBS_* flags and the count still to come.
    virtual HRESULT EnumDevicesBySemantics(LPCSTR userName, LPDIACTIONFORMATA format,
                                           LPDIENUMDEVICESBYSEMANTICSCBA callback, LPVOID reference,
                                           DWORD flags) = 0;
    // Forwards to the handler set by DirectInputSetConfigureHandler, and answers DIERR_UNSUPPORTED
    // without one.
    virtual HRESULT ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK callback, LPDICONFIGUREDEVICESPARAMSA params,
                                     DWORD flags, LPVOID reference) = 0;
};
using LPDIRECTINPUT8A = IDirectInput8A*;

// version is normally DIRECTINPUT_VERSION and riid IID_IDirectInput8A. On success *out receives
// the new object.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer);

// Plays the part of the device-configuration dialog: ConfigureDevices
// passes its arguments through and answers what the handler answers. An
// empty handler restores DIERR_UNSUPPORTED.
using DirectInputConfigureHandler = std::function<HRESULT(LPDICONFIGUREDEVICESCALLBACK callback,
                                                          LPDICONFIGUREDEVICESPARAMSA params, DWORD flags,
                                                          LPVOID reference)>;
void DirectInputSetConfigureHandler(DirectInputConfigureHandler handler);

// Up to this many buffered records per device.
constexpr DWORD kDirectInputMaxBufferSize = 4096;
