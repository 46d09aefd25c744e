/*
 * Emulates DirectInput 8 keyboard and mouse devices on top of SDL2 events. While at least one
 * DirectInput object lives, an SDL event watch turns key, button, motion, wheel and focus events
 * into ObjectEvent changes. It updates the key and button state in the shared Hub and fans each
 * change out to every registered InputDevice. Each device accumulates mouse motion and queues
 * buffered records, which applications read through GetDeviceState snapshots or GetDeviceData
 * queues. All shared and per-device mutable state is guarded by the Hub's recursive mutex. A
 * device needs SetDataFormat or SetActionMap before Acquire, and its cooperative level, buffer
 * size, event and format change only while unacquired.
 */
#include "platform/dinput/dinput.h"

#include "platform/win32/sync.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <vector>

// SetDataFormat recognizes these formats by address only, so a caller's copy with identical
// contents is rejected; none lists objects, and the keyboard one describes a 256-byte state.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
// The two mouse formats differ only in state size: DIMOUSESTATE carries four button bytes and
// DIMOUSESTATE2 eight.
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIMOUSESTATE), 0,
                                  nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIMOUSESTATE2), 0,
                                   nullptr};

namespace {

class InputDevice;

// A device only accepts changes whose kind equals its own.
enum class Kind { Keyboard, Mouse };
// None until SetDataFormat or SetActionMap succeeds; Acquire, GetDeviceState and GetDeviceData all
// reject None.
enum class Format { None, Keyboard, Mouse, Mouse2, ActionMap };

// SDL scancodes to DIK codes (0: no DIK code).
BYTE DikFromScancode(SDL_Scancode code)
{
    // Both the backslash and the non-US hash scancodes map to DIK_BACKSLASH, so either key sets
    // the same state byte.
    static const struct {
        SDL_Scancode sdl;
        BYTE dik;
    } table[] = {
        {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},       {SDL_SCANCODE_1, DIK_1},
        {SDL_SCANCODE_2, DIK_2},                 {SDL_SCANCODE_3, DIK_3},
        {SDL_SCANCODE_4, DIK_4},                 {SDL_SCANCODE_5, DIK_5},
        {SDL_SCANCODE_6, DIK_6},                 {SDL_SCANCODE_7, DIK_7},
        {SDL_SCANCODE_8, DIK_8},                 {SDL_SCANCODE_9, DIK_9},
        {SDL_SCANCODE_0, DIK_0},                 {SDL_SCANCODE_MINUS, DIK_MINUS},
        {SDL_SCANCODE_EQUALS, DIK_EQUALS},       {SDL_SCANCODE_BACKSPACE, DIK_BACK},
        {SDL_SCANCODE_TAB, DIK_TAB},             {SDL_SCANCODE_Q, DIK_Q},
        {SDL_SCANCODE_W, DIK_W},                 {SDL_SCANCODE_E, DIK_E},
        {SDL_SCANCODE_R, DIK_R},                 {SDL_SCANCODE_T, DIK_T},
        {SDL_SCANCODE_Y, DIK_Y},                 {SDL_SCANCODE_U, DIK_U},
        {SDL_SCANCODE_I, DIK_I},                 {SDL_SCANCODE_O, DIK_O},
        {SDL_SCANCODE_P, DIK_P},                 {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
        {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET}, {SDL_SCANCODE_RETURN, DIK_RETURN},
        {SDL_SCANCODE_LCTRL, DIK_LCONTROL},      {SDL_SCANCODE_A, DIK_A},
        {SDL_SCANCODE_S, DIK_S},                 {SDL_SCANCODE_D, DIK_D},
        {SDL_SCANCODE_F, DIK_F},                 {SDL_SCANCODE_G, DIK_G},
        {SDL_SCANCODE_H, DIK_H},                 {SDL_SCANCODE_J, DIK_J},
        {SDL_SCANCODE_K, DIK_K},                 {SDL_SCANCODE_L, DIK_L},
        {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
        {SDL_SCANCODE_GRAVE, DIK_GRAVE},         {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
        {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH}, {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
        {SDL_SCANCODE_Z, DIK_Z},                 {SDL_SCANCODE_X, DIK_X},
        {SDL_SCANCODE_C, DIK_C},                 {SDL_SCANCODE_V, DIK_V},
        {SDL_SCANCODE_B, DIK_B},                 {SDL_SCANCODE_N, DIK_N},
        {SDL_SCANCODE_M, DIK_M},                 {SDL_SCANCODE_COMMA, DIK_COMMA},
        {SDL_SCANCODE_PERIOD, DIK_PERIOD},       {SDL_SCANCODE_SLASH, DIK_SLASH},
        {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},       {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
        {SDL_SCANCODE_LALT, DIK_LMENU},          {SDL_SCANCODE_SPACE, DIK_SPACE},
        {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},    {SDL_SCANCODE_F1, DIK_F1},
        {SDL_SCANCODE_F2, DIK_F2},               {SDL_SCANCODE_F3, DIK_F3},
        {SDL_SCANCODE_F4, DIK_F4},               {SDL_SCANCODE_F5, DIK_F5},
        {SDL_SCANCODE_F6, DIK_F6},               {SDL_SCANCODE_F7, DIK_F7},
        {SDL_SCANCODE_F8, DIK_F8},               {SDL_SCANCODE_F9, DIK_F9},
        {SDL_SCANCODE_F10, DIK_F10},             {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
        {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},   {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
        {SDL_SCANCODE_KP_8, DIK_NUMPAD8},        {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
        {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},   {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
        {SDL_SCANCODE_KP_5, DIK_NUMPAD5},        {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
        {SDL_SCANCODE_KP_PLUS, DIK_ADD},         {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
        {SDL_SCANCODE_KP_2, DIK_NUMPAD2},        {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
        {SDL_SCANCODE_KP_0, DIK_NUMPAD0},        {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
        {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102}, {SDL_SCANCODE_F11, DIK_F11},
        {SDL_SCANCODE_F12, DIK_F12},             {SDL_SCANCODE_F13, DIK_F13},
        {SDL_SCANCODE_F14, DIK_F14},             {SDL_SCANCODE_F15, DIK_F15},
        {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA}, {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},
        {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT}, {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},
        {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},  {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
        {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK}, {SDL_SCANCODE_STOP, DIK_STOP},
        {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK}, {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
        {SDL_SCANCODE_RCTRL, DIK_RCONTROL},      {SDL_SCANCODE_MUTE, DIK_MUTE},
        {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR}, {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
        {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP}, {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
        {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},   {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
        {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA}, {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
        {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},   {SDL_SCANCODE_RALT, DIK_RMENU},
        {SDL_SCANCODE_PAUSE, DIK_PAUSE},         {SDL_SCANCODE_HOME, DIK_HOME},
        {SDL_SCANCODE_UP, DIK_UP},               {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
        {SDL_SCANCODE_LEFT, DIK_LEFT},           {SDL_SCANCODE_RIGHT, DIK_RIGHT},
        {SDL_SCANCODE_END, DIK_END},             {SDL_SCANCODE_DOWN, DIK_DOWN},
        {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},       {SDL_SCANCODE_INSERT, DIK_INSERT},
        {SDL_SCANCODE_DELETE, DIK_DELETE},       {SDL_SCANCODE_LGUI, DIK_LWIN},
        {SDL_SCANCODE_RGUI, DIK_RWIN},           {SDL_SCANCODE_APPLICATION, DIK_APPS},
        {SDL_SCANCODE_POWER, DIK_POWER},         {SDL_SCANCODE_SLEEP, DIK_SLEEP},
        {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH}, {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
        {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH}, {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
        {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD}, {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
        {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER}, {SDL_SCANCODE_MAIL, DIK_MAIL},
        {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
    };
    // Built once on the first call into a dense vector indexed by scancode, so each later lookup
    // is a single index; scancodes absent from the table stay 0.
    static const auto lookup = [] {
        std::vector<BYTE> map(SDL_NUM_SCANCODES, 0);
        for (const auto& entry : table)
            map[entry.sdl] = entry.dik;
        return map;
    }();
    // Out-of-range scancodes give 0, the same as unmapped ones, and WatchEvents drops any key
    // whose code is 0.
    return code >= 0 && code < SDL_NUM_SCANCODES ? lookup[code] : 0;
}

// One change of one device object, as the event watch sees it.
struct ObjectEvent {
    // Routes the change: Receive ignores it on devices of the other kind.
    Kind kind;
    DWORD offset;  // DIK code or DIMOFS_*
    // 0x80 or 0 for keys and buttons; for axes a signed relative delta cast to DWORD, e.g. xrel -3
    // becomes 0xFFFFFFFD and is cast back to LONG when Receive accumulates it.
    DWORD data;
    // SDL event timestamp, copied into each queued record's time field.
    DWORD time;
};

// What every device shares: the physical state and the list of devices.
struct Hub {
    // Guards every field here plus each device's mutable state; being recursive, a thread already
    // holding it can take it again.
    std::recursive_mutex lock;
    // Indexed by DIK code, 0x80 while pressed; cleared entirely on focus loss.
    BYTE keys[256] = {};
    // Indexed by button number; events only ever write slots 0 to 4, and the eight slots match
    // DIMOUSESTATE2.
    BYTE buttons[8] = {};
    // Starts true, so foreground devices can be acquired before any focus event arrives.
    bool focus = true;
    // Incremented once per change, or once per motion event, and stamped on every record that
    // change produces on any device; wraps as an unsigned DWORD.
    DWORD sequence = 0;
    // Non-owning pointers: each InputDevice adds itself in its constructor and removes itself in
    // its destructor.
    std::vector<InputDevice*> devices;
    // The SDL event watch is installed when this goes from 0 to 1 and removed when it returns to
    // 0.
    int directInputObjects = 0;
};

// Created on first call and shared by every object in the process.
Hub& TheHub()
{
    static Hub hub;
    return hub;
}

// Read and written only under the Hub lock.
DirectInputConfigureHandler& ConfigureHandler()
{
    static DirectInputConfigureHandler handler;
    return handler;
}

int SDLCALL WatchEvents(void* userData, SDL_Event* event);

void Deliver(const ObjectEvent& change);

// One emulated keyboard or mouse. It keeps its own acquisition, format, buffered queue and
// accumulated motion, while key and button levels come from the Hub. It holds a reference on the
// DirectInput that created it.
class InputDevice final : public RefCounted<IDirectInputDevice8A> {
public:
    // The AddRef keeps the owner, and with it the event watch, alive for the device's lifetime;
    // registration lets Deliver reach this device.
    InputDevice(IDirectInput8A* owner, Kind kind) : m_owner(owner), m_kind(kind)
    {
        m_owner->AddRef();
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        TheHub().devices.push_back(this);
    }
    // Unregisters under the lock before releasing the owner, so no event can reach a device being
    // destroyed; the owner is released last because that may drop its final reference and remove
    // the event watch.
    ~InputDevice() override
    {
        {
            Hub& hub = TheHub();
            std::lock_guard<std::recursive_mutex> lock(hub.lock);
            hub.devices.erase(std::remove(hub.devices.begin(), hub.devices.end(), this), hub.devices.end());
        }
        m_owner->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object && riid == IID_IDirectInputDevice8A) {
            *object = static_cast<IDirectInputDevice8A*>(this);
            AddRef();
            return S_OK;
        }
        return RefCounted::QueryInterface(riid, object);
    }

    // The one property kept: the buffer size, as a device-wide DIPROPDWORD.
    static HRESULT CheckBufferSizeProperty(REFGUID property, const DIPROPHEADER* header)
    {
        // Header size is checked before the property GUID, so a malformed header yields
        // DIERR_INVALIDPARAM even for an unsupported property, while a well-formed header for any
        // other property yields DIERR_UNSUPPORTED.
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER))
            return DIERR_INVALIDPARAM;
        if (property != DIPROP_BUFFERSIZE)
            return DIERR_UNSUPPORTED;
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE || header->dwObj != 0)
            return DIERR_INVALIDPARAM;
        return DI_OK;
    }

    HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) override
    {
        if (const HRESULT hr = CheckBufferSizeProperty(property, header); hr != DI_OK)
            return hr;
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        // The cast is valid because the check above required dwSize to equal sizeof(DIPROPDWORD).
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = m_bufferSize;
        return DI_OK;
    }
    HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override
    {
        if (const HRESULT hr = CheckBufferSizeProperty(property, header); hr != DI_OK)
            return hr;
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        // The buffer size can change only while unacquired, like the format, event and cooperative
        // level.
        if (m_acquired)
            return DIERR_ACQUIRED;
        // SetBufferSize clamps the value and trims any records already queued.
        SetBufferSize(reinterpret_cast<const DIPROPDWORD*>(header)->dwData);
        return DI_OK;
    }
    HRESULT Acquire() override
    {
        Hub& hub = TheHub();
        std::lock_guard<std::recursive_mutex> lock(hub.lock);
        if (m_format == Format::None)
            return DIERR_INVALIDPARAM;
        // A repeated Acquire changes nothing, so the queue and accumulated motion are kept.
        if (m_acquired)
            return DI_NOEFFECT;
        // A foreground device cannot be acquired while the window lacks focus.
        if ((m_cooperative & DISCL_FOREGROUND) && !hub.focus)
            return DIERR_OTHERAPPHASPRIO;
        // A fresh acquisition clears the lost flag, queued records, overflow flag and motion, so
        // nothing from before acquisition is ever reported.
        m_acquired = true;
        m_lost = false;
        m_records.clear();
        m_overflow = false;
        m_motion[0] = m_motion[1] = m_motion[2] = 0;
        return DI_OK;
    }
    HRESULT Unacquire() override
    {
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        const bool was = m_acquired;
        m_acquired = false;
        // Clearing m_lost means a device lost to focus reports DIERR_NOTACQUIRED rather than
        // DIERR_INPUTLOST after an Unacquire.
        m_lost = false;
        return was ? DI_OK : DI_NOEFFECT;
    }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        Hub& hub = TheHub();
        std::lock_guard<std::recursive_mutex> lock(hub.lock);
        if (!data || m_format == Format::None)
            return DIERR_INVALIDPARAM;
        // Lost is tested before not-acquired because LoseFocus clears m_acquired and sets m_lost,
        // and the caller must see DIERR_INPUTLOST.
        if (m_lost)
            return DIERR_INPUTLOST;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        // The size must match exactly: 256 for the keyboard, sizeof DIMOUSESTATE or DIMOUSESTATE2
        // for the mouse, or 4 bytes per action in an action map.
        if (size != StateSize())
            return DIERR_INVALIDPARAM;
        auto* bytes = static_cast<BYTE*>(data);
        // Zeroing first leaves every byte that is not written below at 0, such as unmapped action
        // slots or absent button bytes.
        std::memset(bytes, 0, size);
        switch (m_format) {
        case Format::Keyboard:
            std::memcpy(bytes, hub.keys, 256);
            break;
        case Format::Mouse:
        case Format::Mouse2: {
            // The three axes are deltas since the last read or Acquire and fill bytes 0 to 11; the
            // button bytes follow at offset 12.
            const LONG axes[3] = {m_motion[0], m_motion[1], m_motion[2]};
            std::memcpy(bytes, axes, sizeof(axes));
            // The four-button format copies buttons 0 to 3, the eight-button format all eight.
            std::memcpy(bytes + 12, hub.buttons, m_format == Format::Mouse ? 4 : 8);
            // Reading consumes the motion, so each call returns only the movement since the
            // previous call.
            m_motion[0] = m_motion[1] = m_motion[2] = 0;
            break;
        }
        case Format::ActionMap:
            // Each mapped object writes one DWORD into its action's slot at index*4: a key byte, a
            // button byte, or the axis delta at offset/4, e.g. DIMOFS_Z (8) reads m_motion[2].
            for (const auto& [offset, action] : m_actions) {
                DWORD value = 0;
                if (m_kind == Kind::Keyboard)
                    value = hub.keys[offset];
                else if (offset >= DIMOFS_BUTTON0)
                    value = hub.buttons[offset - DIMOFS_BUTTON0];
                else
                    value = static_cast<DWORD>(m_motion[offset / 4]);
                // Writes only slots lying wholly inside the caller's buffer.
                if (action.index * 4 + 4 <= size)
                    std::memcpy(bytes + action.index * 4, &value, 4);
            }
            // Motion is consumed here too, as in the mouse formats.
            m_motion[0] = m_motion[1] = m_motion[2] = 0;
            break;
        case Format::None:
            break;
        }
        return DI_OK;
    }
    HRESULT GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags) override
    {
        // Both record sizes are accepted; each copy takes objectDataSize bytes of a record, so the
        // smaller size receives only the leading fields.
        if (!inOut || (objectDataSize != sizeof(DIDEVICEOBJECTDATA) && objectDataSize != sizeof(DIDEVICEOBJECTDATA_DX3)))
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        if (m_format == Format::None)
            return DIERR_INVALIDPARAM;
        // A buffer size of 0 means the device is unbuffered.
        if (m_bufferSize == 0)
            return DIERR_NOTBUFFERED;
        if (m_lost)
            return DIERR_INPUTLOST;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        const bool peek = (flags & DIGDD_PEEK) != 0;
        // Overflow is reported on this call; a peek keeps the flag so the next consuming read
        // still reports it.
        const HRESULT result = m_overflow ? DI_BUFFEROVERFLOW : DI_OK;
        if (!peek)
            m_overflow = false;
        // At most *inOut records are returned: with *inOut 10 and 3 queued, 3 are copied and
        // *inOut becomes 3. With data null the records are still counted and, unless peeking,
        // removed.
        size_t count = std::min<size_t>(*inOut, m_records.size());
        if (data) {
            auto* out = reinterpret_cast<BYTE*>(data);
            // Records are laid out at a stride of objectDataSize bytes.
            for (size_t i = 0; i < count; ++i)
                std::memcpy(out + i * objectDataSize, &m_records[i], objectDataSize);
        }
        if (!peek)
            m_records.erase(m_records.begin(), m_records.begin() + static_cast<std::ptrdiff_t>(count));
        *inOut = static_cast<DWORD>(count);
        return result;
    }
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        if (!format)
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        if (m_acquired)
            return DIERR_ACQUIRED;
        // Formats are matched by address, and the kind must agree, so the keyboard format on a
        // mouse device is rejected.
        if (format == &c_dfDIKeyboard && m_kind == Kind::Keyboard)
            m_format = Format::Keyboard;
        else if (format == &c_dfDIMouse && m_kind == Kind::Mouse)
            m_format = Format::Mouse;
        else if (format == &c_dfDIMouse2 && m_kind == Kind::Mouse)
            m_format = Format::Mouse2;
        else
            return DIERR_INVALIDPARAM;  // custom formats are not supported
        // Choosing a plain format discards any action map.
        m_actions.clear();
        return DI_OK;
    }
    HRESULT SetEventNotification(HANDLE event) override
    {
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        if (m_acquired)
            return DIERR_ACQUIRED;
        // The handle is signaled on each change the device accepts and on focus loss; it is
        // stored, not duplicated or closed here.
        m_event = event;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        // Exactly one flag from each pair is required, e.g. EXCLUSIVE|NONEXCLUSIVE leaves
        // exclusive equal to both bits and fails; DISCL_NOWINKEY is the only other bit permitted.
        const DWORD exclusive = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD ground = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        if ((exclusive != DISCL_EXCLUSIVE && exclusive != DISCL_NONEXCLUSIVE) ||
            (ground != DISCL_FOREGROUND && ground != DISCL_BACKGROUND) ||
            (flags & ~(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NOWINKEY)))
            return DIERR_INVALIDPARAM;
        // Only the foreground mode needs a window; the window itself is not stored.
        if ((flags & DISCL_FOREGROUND) && !window)
            return E_HANDLE;
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        if (m_acquired)
            return DIERR_ACQUIRED;
        // Later only the DISCL_FOREGROUND bit is consulted, by Acquire and LoseFocus.
        m_cooperative = flags;
        return DI_OK;
    }
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override
    {
        if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA))
            return DIERR_INVALIDPARAM;
        Describe(m_kind, instance);
        return DI_OK;
    }
    // Input arrives through the event watch, so polling has nothing to do: an acquired device
    // reports DI_NOEFFECT.
    HRESULT Poll() override
    {
        std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
        if (m_lost)
            return DIERR_INPUTLOST;
        return m_acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED;
    }
    HRESULT BuildActionMap(LPDIACTIONFORMATA format, LPCSTR userName, DWORD flags) override;
    HRESULT SetActionMap(LPDIACTIONFORMATA format, LPCSTR userName, DWORD flags) override;

    // Shared by GetDeviceInfo, EnumDevices and EnumDevicesBySemantics; the product GUID repeats
    // the instance GUID.
    static void Describe(Kind kind, LPDIDEVICEINSTANCEA instance)
    {
        std::memset(instance, 0, sizeof(*instance));
        instance->dwSize = sizeof(DIDEVICEINSTANCEA);
        const bool keyboard = kind == Kind::Keyboard;
        instance->guidInstance = keyboard ? GUID_SysKeyboard : GUID_SysMouse;
        instance->guidProduct = instance->guidInstance;
        instance->dwDevType = keyboard ? DI8DEVTYPE_KEYBOARD | (DI8DEVTYPEKEYBOARD_PCENH << 8)
                                       : DI8DEVTYPE_MOUSE | (DI8DEVTYPEMOUSE_TRADITIONAL << 8);
        const char* name = keyboard ? "Keyboard" : "Mouse";
        // The memset above and the MAX_PATH - 1 limit keep both names terminated.
        std::strncpy(instance->tszInstanceName, name, MAX_PATH - 1);
        std::strncpy(instance->tszProductName, name, MAX_PATH - 1);
        instance->wUsagePage = 1;
        instance->wUsage = keyboard ? 6 : 2;
    }

    // Hub lock held by the caller.
    void Receive(const ObjectEvent& change, DWORD sequence)
    {
        // Unacquired devices ignore every change, so they accumulate no motion and queue no
        // records.
        if (change.kind != m_kind || !m_acquired)
            return;
        // Axis offsets X, Y and Z are 0, 4 and 8, so offset/4 picks the motion slot; motion
        // accumulates whatever the format or buffer size.
        if (m_kind == Kind::Mouse && change.offset <= DIMOFS_Z)
            m_motion[change.offset / 4] += static_cast<LONG>(change.data);
        if (m_bufferSize > 0) {
            // The record starts with the object's native offset and the sequence Deliver chose,
            // which every device receiving the same change shares.
            DIDEVICEOBJECTDATA record{change.offset, change.data, change.time, sequence, 0};
            bool wanted = true;
            // In an action map only changes of mapped objects are queued, with dwOfs rewritten to
            // the action's slot, e.g. action 3 mapped to DIK_SPACE queues dwOfs 12, and uAppData
            // taken from the action.
            if (m_format == Format::ActionMap) {
                const auto found = m_actions.find(change.offset);
                wanted = found != m_actions.end();
                if (wanted) {
                    record.dwOfs = found->second.index * 4;
                    record.uAppData = found->second.appData;
                }
            } else if (m_format == Format::Mouse && change.offset > DIMOFS_BUTTON3) {
                wanted = false;  // the four-button format has no such object
            }
            if (wanted) {
                // A full queue drops its oldest record and flags overflow: with size 2 holding A
                // and B, a new C leaves B and C.
                if (m_records.size() >= m_bufferSize) {
                    m_records.pop_front();
                    m_overflow = true;
                }
                m_records.push_back(record);
            }
        }
        // Signaled even when nothing was queued, such as on an unbuffered device.
        if (m_event)
            SetEvent(m_event);
    }

    // Focus lost: foreground devices drop their acquisition.
    void LoseFocus()
    {
        // Background devices keep their acquisition through focus loss.
        if (m_acquired && (m_cooperative & DISCL_FOREGROUND)) {
            m_acquired = false;
            // Until Acquire or Unacquire clears it, this makes GetDeviceState, GetDeviceData and
            // Poll return DIERR_INPUTLOST.
            m_lost = true;
            if (m_event)
                SetEvent(m_event);
        }
    }

private:
    // The action's position in the application's action array, giving its state slot at index*4,
    // and the application data copied into its buffered records.
    struct MappedAction {
        DWORD index;
        UINT_PTR appData;
    };

    // The exact buffer size GetDeviceState demands for the current format; 0 for None.
    DWORD StateSize() const
    {
        switch (m_format) {
        case Format::Keyboard:
            return 256;
        case Format::Mouse:
            return sizeof(DIMOUSESTATE);
        case Format::Mouse2:
            return sizeof(DIMOUSESTATE2);
        case Format::ActionMap:
            return m_actionDataSize;
        case Format::None:
            break;
        }
        return 0;
    }

    void SetBufferSize(DWORD size)
    {
        // Values above kDirectInputMaxBufferSize are clamped to it; trimming drops the oldest
        // records, keeps the newest and does not set the overflow flag.
        m_bufferSize = std::min(size, kDirectInputMaxBufferSize);
        while (m_records.size() > m_bufferSize)
            m_records.pop_front();
    }

    // The device object a semantic names on this device, as its data offset; false when none.
    bool ObjectOfSemantic(DWORD semantic, DWORD& offset) const
    {
        if (m_kind == Kind::Keyboard) {
            // Keyboard semantics must carry the fixed high 24-bit pattern and a nonzero low byte,
            // which is taken directly as the DIK code.
            if ((semantic & 0xFFFFFF00u) != 0x81000400u || (semantic & 0xFF) == 0)
                return false;
            offset = semantic & 0xFF;
            return true;
        }
        // Mouse semantics need the fixed top byte; the next byte selects the object type and the
        // low byte is the data offset.
        if ((semantic & 0xFF000000u) != 0x82000000u)
            return false;
        const DWORD type = (semantic >> 8) & 0xFF;
        offset = semantic & 0xFF;
        // Types 2 and 3 accept only the three axis offsets, type 4 only the eight button offsets,
        // and any other type maps nothing.
        if (type == 2 || type == 3)
            return offset == DIMOFS_X || offset == DIMOFS_Y || offset == DIMOFS_Z;
        if (type == 4)
            return offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON7;
        return false;
    }

    // Inverse of OffsetOfObjectId: a key's instance is its DIK code, an axis's is offset/4 (Z
    // gives 2), and a button's is its distance from DIMOFS_BUTTON0.
    DWORD ObjectId(DWORD offset) const
    {
        if (m_kind == Kind::Keyboard)
            return DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(offset);
        if (offset <= DIMOFS_Z)
            return DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(offset / 4);
        return DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(offset - DIMOFS_BUTTON0);
    }

    // Keyboard ids need the button bit and an instance from 1 to 255; mouse axis instances 0 to 2
    // give offsets 0, 4 and 8, and button instances below 8 give DIMOFS_BUTTON0 plus the instance.
    // The axis bit is tested first, so an id with both bits is read as an axis.
    bool OffsetOfObjectId(DWORD id, DWORD& offset) const
    {
        const DWORD instance = DIDFT_GETINSTANCE(id);
        if (m_kind == Kind::Keyboard) {
            if (!(id & DIDFT_BUTTON) || instance == 0 || instance > 255)
                return false;
            offset = instance;
            return true;
        }
        if (id & DIDFT_AXIS) {
            if (instance > 2)
                return false;
            offset = instance * 4;
            return true;
        }
        if ((id & DIDFT_BUTTON) && instance < 8) {
            offset = DIMOFS_BUTTON0 + instance;
            return true;
        }
        return false;
    }

    const GUID& InstanceGuid() const { return m_kind == Kind::Keyboard ? GUID_SysKeyboard : GUID_SysMouse; }

    // Held with a reference taken in the constructor and released in the destructor.
    IDirectInput8A* m_owner;
    const Kind m_kind;
    Format m_format = Format::None;
    // The default needs no focus, so a device acquired without SetCooperativeLevel is never
    // refused or lost on focus changes.
    DWORD m_cooperative = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_acquired = false;
    bool m_lost = false;
    // 0 leaves the device unbuffered; GetDeviceData then fails with DIERR_NOTBUFFERED.
    DWORD m_bufferSize = 0;
    bool m_overflow = false;
    // Oldest record at the front; GetDeviceData consumes from there.
    std::deque<DIDEVICEOBJECTDATA> m_records;
    // X, Y and Z deltas since the last GetDeviceState or Acquire.
    LONG m_motion[3] = {};
    HANDLE m_event = nullptr;
    std::map<DWORD, MappedAction> m_actions;  // by data offset
    // dwNumActions * 4, one slot per action whether mapped or not.
    DWORD m_actionDataSize = 0;
};

// An empty action list may come with a null action pointer; otherwise the pointer must be set and
// both structure sizes must match.
bool ValidActionFormat(LPCDIACTIONFORMATA format)
{
    return format && format->dwSize == sizeof(DIACTIONFORMATA) && format->dwActionSize == sizeof(DIACTIONA) &&
           (format->dwNumActions == 0 || format->rgoAction);
}

// Edits the caller's actions in place and returns DI_OK when at least one action was mapped to
// this device, otherwise DI_NOEFFECT. It reads only the constant kind, which is why it takes no
// Hub lock.
HRESULT InputDevice::BuildActionMap(LPDIACTIONFORMATA format, LPCSTR /*userName*/, DWORD flags)
{
    if (!ValidActionFormat(format))
        return DIERR_INVALIDPARAM;
    // Either flag lets default mappings override both application choices and mappings to other
    // devices.
    const bool overwrite = (flags & (DIDBAM_INITIALIZE | DIDBAM_HWDEFAULTS)) != 0;
    bool mapped = false;
    for (DWORD i = 0; i < format->dwNumActions; ++i) {
        DIACTIONA& action = format->rgoAction[i];
        if (action.dwFlags & DIA_APPNOMAP)
            continue;
        DWORD offset = 0;
        // An application-chosen object for this device is validated: a usable id becomes
        // DIAH_APPREQUESTED, any other DIAH_ERROR. Application choices for other devices are left
        // untouched.
        if ((action.dwFlags & DIA_APPMAPPED) && !overwrite) {
            // The application chose the object: keep it when it is one of ours.
            if (action.guidInstance == InstanceGuid()) {
                if (OffsetOfObjectId(action.dwObjID, offset)) {
                    action.dwHow = DIAH_APPREQUESTED;
                    mapped = true;
                } else {
                    action.dwHow = DIAH_ERROR;
                }
            }
            continue;
        }
        // Mapped to another device already: that mapping stays unless told otherwise.
        if (!overwrite && action.dwHow != DIAH_UNMAPPED && !(action.dwHow & DIAH_ERROR) &&
            action.guidInstance != InstanceGuid())
            continue;
        // A semantic naming an object here claims the action; otherwise an action that pointed at
        // this device is reset to unmapped so it no longer names it.
        if (ObjectOfSemantic(action.dwSemantic, offset)) {
            action.guidInstance = InstanceGuid();
            action.dwObjID = ObjectId(offset);
            action.dwHow = DIAH_DEFAULT;
            mapped = true;
        } else if (action.guidInstance == InstanceGuid()) {
            action.dwHow = DIAH_UNMAPPED;
        }
    }
    return mapped ? DI_OK : DI_NOEFFECT;
}

// Builds the offset-to-action table from entries that name this device with a usable mapping, then
// switches the device to the action-indexed layout.
HRESULT InputDevice::SetActionMap(LPDIACTIONFORMATA format, LPCSTR /*userName*/, DWORD /*flags*/)
{
    if (!ValidActionFormat(format))
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
    if (m_acquired)
        return DIERR_ACQUIRED;
    std::map<DWORD, MappedAction> actions;
    for (DWORD i = 0; i < format->dwNumActions; ++i) {
        const DIACTIONA& action = format->rgoAction[i];
        DWORD offset = 0;
        if (action.guidInstance != InstanceGuid() || action.dwHow == DIAH_UNMAPPED || (action.dwHow & DIAH_ERROR) ||
            !OffsetOfObjectId(action.dwObjID, offset))
            continue;
        actions.emplace(offset, MappedAction{i, action.uAppData});  // the first action of an object wins
    }
    // Replaced wholesale, so an action array with no usable entries leaves an empty map.
    m_actions = std::move(actions);
    // e.g. five actions give a 20-byte state, the size GetDeviceState will then demand.
    m_actionDataSize = format->dwNumActions * 4;
    m_format = Format::ActionMap;
    // A zero dwBufferSize keeps the current buffer size.
    if (format->dwBufferSize > 0)
        SetBufferSize(format->dwBufferSize);
    return DI_OK;
}

// Caller holds the Hub lock; one sequence number is drawn per change and given to every device.
void Deliver(const ObjectEvent& change)
{
    Hub& hub = TheHub();
    const DWORD sequence = ++hub.sequence;
    for (InputDevice* device : hub.devices)
        device->Receive(change, sequence);
}

// Runs as an SDL event watch on whichever thread pushes events and serializes against device calls
// through the Hub lock.
int SDLCALL WatchEvents(void* /*userData*/, SDL_Event* event)
{
    Hub& hub = TheHub();
    std::lock_guard<std::recursive_mutex> lock(hub.lock);
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const BYTE dik = DikFromScancode(event->key.keysym.scancode);
        if (dik == 0)
            break;
        const bool down = event->type == SDL_KEYDOWN;
        // The state byte follows repeats too, but repeats are not delivered, so buffered readers
        // see one press per physical press.
        hub.keys[dik] = down ? 0x80 : 0;
        if (!event->key.repeat)
            Deliver({Kind::Keyboard, dik, down ? 0x80u : 0u, event->key.timestamp});
        break;
    }
    case SDL_MOUSEMOTION: {
        // Motion bypasses Deliver so the X and Y changes of one event carry the same sequence
        // number.
        const DWORD sequence = ++hub.sequence;
        // Both moves of one event share a sequence number.
        for (InputDevice* device : hub.devices) {
            // Zero deltas produce no change: xrel 5 with yrel 0 delivers only an X record.
            if (event->motion.xrel != 0)
                device->Receive({Kind::Mouse, DIMOFS_X, static_cast<DWORD>(event->motion.xrel), event->motion.timestamp},
                                sequence);
            if (event->motion.yrel != 0)
                device->Receive({Kind::Mouse, DIMOFS_Y, static_cast<DWORD>(event->motion.yrel), event->motion.timestamp},
                                sequence);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Left, right, middle and the two extra buttons map to buttons 0 to 4; any other button is
        // ignored, so buttons 5 to 7 are never pressed.
        int index = -1;
        switch (event->button.button) {
        case SDL_BUTTON_LEFT: index = 0; break;
        case SDL_BUTTON_RIGHT: index = 1; break;
        case SDL_BUTTON_MIDDLE: index = 2; break;
        case SDL_BUTTON_X1: index = 3; break;
        case SDL_BUTTON_X2: index = 4; break;
        default: break;
        }
        if (index < 0)
            break;
        const bool down = event->type == SDL_MOUSEBUTTONDOWN;
        hub.buttons[index] = down ? 0x80 : 0;
        Deliver({Kind::Mouse, DIMOFS_BUTTON0 + static_cast<DWORD>(index), down ? 0x80u : 0u, event->button.timestamp});
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Flipped wheels are negated to keep the sign consistent, then scaled by WHEEL_DELTA: y of
        // 2 delivers 2 * WHEEL_DELTA on Z.
        LONG steps = event->wheel.y;
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        if (steps != 0)
            Deliver({Kind::Mouse, DIMOFS_Z, static_cast<DWORD>(steps * WHEEL_DELTA), event->wheel.timestamp});
        break;
    }
    case SDL_WINDOWEVENT:
        // All keys and buttons read as released after focus loss, without any release records
        // being queued; foreground devices are then marked lost.
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            hub.focus = false;
            std::memset(hub.keys, 0, sizeof(hub.keys));
            std::memset(hub.buttons, 0, sizeof(hub.buttons));
            for (InputDevice* device : hub.devices)
                device->LoseFocus();
        } else if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            // Regaining focus does not reacquire anything; the application must call Acquire
            // again.
            hub.focus = true;
        }
        break;
    default:
        break;
    }
    return 1;
}

// The factory object; the count of live instances decides whether the SDL event watch is
// installed.
class DirectInput final : public RefCounted<IDirectInput8A> {
public:
    DirectInput()
    {
        Hub& hub = TheHub();
        std::lock_guard<std::recursive_mutex> lock(hub.lock);
        // Only the first instance installs the watch; later ones just raise the count.
        if (hub.directInputObjects++ == 0)
            SDL_AddEventWatch(WatchEvents, nullptr);
    }
    ~DirectInput() override
    {
        Hub& hub = TheHub();
        std::lock_guard<std::recursive_mutex> lock(hub.lock);
        if (--hub.directInputObjects == 0)
            SDL_DelEventWatch(WatchEvents, nullptr);
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object && riid == IID_IDirectInput8A) {
            *object = static_cast<IDirectInput8A*>(this);
            AddRef();
            return S_OK;
        }
        return RefCounted::QueryInterface(riid, object);
    }
    // Only the system keyboard and mouse GUIDs are recognized; each call creates a new independent
    // device sharing the Hub state.
    HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override
    {
        if (!device)
            return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer)
            return DIERR_NOAGGREGATION;
        Kind kind;
        if (instance == GUID_SysKeyboard)
            kind = Kind::Keyboard;
        else if (instance == GUID_SysMouse)
            kind = Kind::Mouse;
        else
            return DIERR_DEVICENOTREG;
        // The nothrow form turns allocation failure into DIERR_OUTOFMEMORY instead of an
        // exception.
        auto* created = new (std::nothrow) InputDevice(this, kind);
        if (!created)
            return DIERR_OUTOFMEMORY;
        *device = created;
        return DI_OK;
    }
    // Offers the keyboard and then the mouse, each when deviceType is DI8DEVCLASS_ALL or equals
    // its class or its device type; flags are ignored.
    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference,
                        DWORD /*flags*/) override
    {
        if (!callback)
            return DIERR_INVALIDPARAM;
        for (Kind kind : {Kind::Keyboard, Kind::Mouse}) {
            const DWORD type = kind == Kind::Keyboard ? DI8DEVTYPE_KEYBOARD : DI8DEVTYPE_MOUSE;
            const DWORD deviceClass = kind == Kind::Keyboard ? DI8DEVCLASS_KEYBOARD : DI8DEVCLASS_POINTER;
            if (deviceType != DI8DEVCLASS_ALL && deviceType != deviceClass && deviceType != type)
                continue;
            DIDEVICEINSTANCEA instance;
            InputDevice::Describe(kind, &instance);
            if (callback(&instance, reference) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    HRESULT GetDeviceStatus(REFGUID instance) override
    {
        return instance == GUID_SysKeyboard || instance == GUID_SysMouse ? DI_OK : DIERR_DEVICENOTREG;
    }
    HRESULT Initialize(HINSTANCE /*instance*/, DWORD version) override
    {
        return version == 0x0800 ? DI_OK : DIERR_OLDDIRECTINPUTVERSION;
    }
    // Creates a fresh device for each kind, hands it to the callback with the count of devices
    // still to come (1 for the keyboard, 0 for the mouse), then drops its own reference. A failed
    // CreateDevice ends enumeration with that error.
    HRESULT EnumDevicesBySemantics(LPCSTR /*userName*/, LPDIACTIONFORMATA format,
                                   LPDIENUMDEVICESBYSEMANTICSCBA callback, LPVOID reference, DWORD /*flags*/) override
    {
        if (!callback || !ValidActionFormat(format))
            return DIERR_INVALIDPARAM;
        const Kind kinds[] = {Kind::Keyboard, Kind::Mouse};
        for (DWORD i = 0; i < 2; ++i) {
            LPDIRECTINPUTDEVICE8A device = nullptr;
            const HRESULT hr = CreateDevice(kinds[i] == Kind::Keyboard ? GUID_SysKeyboard : GUID_SysMouse, &device,
                                            nullptr);
            if (FAILED(hr))
                return hr;
            DIDEVICEINSTANCEA instance;
            InputDevice::Describe(kinds[i], &instance);
            // The callback adds its own reference to keep the device.
            const BOOL next = callback(&instance, device, HasSemanticFor(kinds[i], format) ? DIEDBS_MAPPEDPRI1 : 0,
                                       1 - i, reference);
            device->Release();
            if (next == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    HRESULT ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK callback, LPDICONFIGUREDEVICESPARAMSA params, DWORD flags,
                             LPVOID reference) override
    {
        if (!params || params->dwSize != sizeof(DICONFIGUREDEVICESPARAMSA))
            return DIERR_INVALIDPARAM;
        // The handler is copied under the lock and called outside it, so it may run long or set a
        // new handler without blocking the event watch.
        DirectInputConfigureHandler handler;
        {
            std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
            handler = ConfigureHandler();
        }
        return handler ? handler(callback, params, flags, reference) : DIERR_UNSUPPORTED;
    }

private:
    // Compares only the top byte, against the same device prefixes ObjectOfSemantic expects.
    static bool HasSemanticFor(Kind kind, LPCDIACTIONFORMATA format)
    {
        const DWORD device = kind == Kind::Keyboard ? 0x81000000u : 0x82000000u;
        for (DWORD i = 0; i < format->dwNumActions; ++i) {
            if ((format->rgoAction[i].dwSemantic & 0xFF000000u) == device)
                return true;
        }
        return false;
    }
};

}  // namespace

// Only version 0x0800 with the ANSI interface succeeds; lower versions get
// DIERR_OLDDIRECTINPUTVERSION and higher ones DIERR_BETADIRECTINPUTVERSION. *out is cleared first,
// so every failure leaves it null.
HRESULT DirectInput8Create(HINSTANCE /*instance*/, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer)
        return DIERR_NOAGGREGATION;
    if (version < 0x0800)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > 0x0800)
        return DIERR_BETADIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8A)
        return DIERR_NOINTERFACE;
    auto* created = new (std::nothrow) DirectInput;
    if (!created)
        return DIERR_OUTOFMEMORY;
    *out = static_cast<IDirectInput8A*>(created);
    return DI_OK;
}

// Affects later ConfigureDevices calls only; a call that has already copied the old handler keeps
// using it.
void DirectInputSetConfigureHandler(DirectInputConfigureHandler handler)
{
    std::lock_guard<std::recursive_mutex> lock(TheHub().lock);
    ConfigureHandler() = std::move(handler);
}
