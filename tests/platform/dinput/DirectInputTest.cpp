/*
 * Tests the DirectInput 8 layer. SDL input fed through the sdl_events helpers (Key, Button,
 * Motion, Wheel, Focus) must appear as keyboard scan-code state, mouse state and buffered
 * DIDEVICEOBJECTDATA records. SetUp starts SDL's event subsystem and creates a fresh
 * IDirectInput8A. TearDown releases it and flushes queued events so one test's input cannot reach
 * the next. Open performs the setup a device needs before Acquire (data format, cooperative level,
 * optional buffer size), and Drain reads records one at a time until none are left. The tests
 * cover acquisition and focus loss, buffer overflow and flush, and action maps.
 */
#include "platform/dinput/dinput.h"

#include "platform/win32/sync.h"
#include "platform/win32/window.h"  // the game includes both

#include "support/SdlEvents.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace direct_input_test {

namespace {

using namespace sdl_events;

// The address of a function-local static gives a stable, non-null handle value; no real window
// exists behind it.
HWND FakeWindow()
{
    static int window;
    return reinterpret_cast<HWND>(&window);
}

class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                     reinterpret_cast<LPVOID*>(&m_di), nullptr),
                  DI_OK);
    }
    void TearDown() override
    {
        if (m_di)
            m_di->Release();
        // Events the tests queued but never consumed are dropped here, so they cannot show up in a
        // later test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Runs the setup order the device needs: a data format first (Acquire without one fails), then
    // the cooperative level, then an optional buffer size in records.
    LPDIRECTINPUTDEVICE8A Open(REFGUID which, LPCDIDATAFORMAT format, DWORD buffer = 0)
    {
        LPDIRECTINPUTDEVICE8A device = nullptr;
        EXPECT_EQ(m_di->CreateDevice(which, &device, nullptr), DI_OK);
        EXPECT_EQ(device->SetDataFormat(format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(FakeWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        if (buffer) {
            // Header of size, header size, object 0 and DIPH_DEVICE addresses the whole device
            // rather than one object.
            DIPROPDWORD property{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, buffer};
            EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);
        }
        return device;
    }

    // Every buffered record, one read at a time as the game reads them.
    static std::vector<DIDEVICEOBJECTDATA> Drain(LPDIRECTINPUTDEVICE8A device, HRESULT* first = nullptr)
    {
        std::vector<DIDEVICEOBJECTDATA> out;
        // The cap stops the loop if a device never reports empty.
        for (int i = 0; i < 10000; ++i) {
            DIDEVICEOBJECTDATA record{};
            DWORD count = 1;
            const HRESULT hr = device->GetDeviceData(sizeof(record), &record, &count, 0);
            // Only the first call's result is kept, which is where an overflow is reported.
            if (i == 0 && first)
                *first = hr;
            EXPECT_TRUE(SUCCEEDED(hr));
            // A success with count 0 means the buffer is empty.
            if (FAILED(hr) || count == 0)
                break;
            out.push_back(record);
        }
        return out;
    }

    LPDIRECTINPUT8A m_di = nullptr;
};

}  // namespace

TEST_F(DirectInputTest, KeyboardStateFollowsScancodes)
{
    LPDIRECTINPUTDEVICE8A keyboard = Open(GUID_SysKeyboard, &c_dfDIKeyboard);
    BYTE keys[256];
    // State reads need an acquired device.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // Acquiring an already acquired device succeeds with DI_NOEFFECT.
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);

    const struct {
        SDL_Scancode sdl;
        BYTE dik;
    } table[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_M, 0x32},      {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_LALT, 0x38},   {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_GRAVE, 0x29},
    };
    for (const auto& entry : table) {
        Key(entry.sdl, true);
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
        // Each key is released before the next, so exactly one byte may be 0x80 and all others 0.
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ(keys[k], k == entry.dik ? 0x80 : 0) << SDL_GetScancodeName(entry.sdl) << " code " << k;
        Key(entry.sdl, false);
    }
    Key(SDL_SCANCODE_F24, true);  // no DIK code: ignored
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    for (BYTE k : keys)
        EXPECT_EQ(k, 0);
    // The keyboard state must be exactly 256 bytes.
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    // The data format cannot change while the device is acquired.
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    keyboard->Release();
}

TEST_F(DirectInputTest, FocusLossAndCooperativeLevels)
{
    LPDIRECTINPUTDEVICE8A keyboard = Open(GUID_SysKeyboard, &c_dfDIKeyboard);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    Key(SDL_SCANCODE_W, true);
    Focus(false);
    BYTE keys[256];
    // A foreground device loses input with the focus and cannot be acquired again until the focus
    // returns.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    Focus(true);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    // Keys held when the focus went are cleared, even though no key-up event arrived.
    EXPECT_EQ(keys[DIK_W], 0);  // released with the focus
    Key(SDL_SCANCODE_W, false);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);

    // A foreground level needs a window handle; exclusive and non-exclusive together, or neither
    // foreground nor background, are invalid.
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), E_HANDLE);
    EXPECT_EQ(keyboard->SetCooperativeLevel(FakeWindow(), DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(FakeWindow(), DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
    // Background mode accepts a null window.
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    // A keyboard does not accept the mouse data format.
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    // A background device keeps going without the focus.
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    Focus(false);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    Focus(true);
    keyboard->Release();

    LPDIRECTINPUTDEVICE8A none = nullptr;
    // An arbitrary GUID that names no system device.
    const GUID joystick = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(m_di->CreateDevice(joystick, &none, nullptr), DIERR_DEVICENOTREG);
    LPDIRECTINPUTDEVICE8A fresh = nullptr;
    ASSERT_EQ(m_di->CreateDevice(GUID_SysMouse, &fresh, nullptr), DI_OK);
    EXPECT_EQ(fresh->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
    fresh->Release();
}

// The mouse as the game reads it: 32 buffered records read one at a time,
// relative moves, buttons 0 left, 1 right, 2 middle; the event signalled.
TEST_F(DirectInputTest, MouseBufferedDataAndState)
{
    LPDIRECTINPUTDEVICE8A mouse = Open(GUID_SysMouse, &c_dfDIMouse, 32);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(mouse->SetEventNotification(event), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    Motion(5, -3);
    Button(SDL_BUTTON_LEFT, true);
    Button(SDL_BUTTON_RIGHT, true);
    Button(SDL_BUTTON_MIDDLE, true);
    Button(SDL_BUTTON_LEFT, false);
    Wheel(1);
    Motion(0, 7);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    const auto records = Drain(mouse);
    const struct {
        DWORD ofs;
        DWORD data;
    } expected[] = {
        {DIMOFS_X, 5},         {DIMOFS_Y, static_cast<DWORD>(-3)}, {DIMOFS_BUTTON0, 0x80}, {DIMOFS_BUTTON1, 0x80},
        {DIMOFS_BUTTON2, 0x80}, {DIMOFS_BUTTON0, 0},               {DIMOFS_Z, 120},        {DIMOFS_Y, 7},
    };
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].dwOfs, expected[i].ofs) << i;
        EXPECT_EQ(records[i].dwData, expected[i].data) << i;
        EXPECT_EQ(records[i].uAppData, 0u);
    }
    // Records from one SDL event share a sequence number; later events get larger ones.
    EXPECT_EQ(records[0].dwSequence, records[1].dwSequence);  // one motion event
    EXPECT_LT(records[1].dwSequence, records[2].dwSequence);

    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 5);
    // The state sums all moves since acquiring: -3 + 7 = 4.
    EXPECT_EQ(state.lY, 4);
    EXPECT_EQ(state.lZ, 120);
    // Left was released, while right and middle are still down.
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);  // moves since the last call
    Button(SDL_BUTTON_RIGHT, false);
    Button(SDL_BUTTON_MIDDLE, false);

    // More than 32 records: the oldest go and the next read says so.
    for (int i = 1; i <= 40; ++i)
        Motion(i, 0);
    DIDEVICEOBJECTDATA peeked{};
    DWORD count = 1;
    // Peeking reports the overflow without consuming anything, so the first Drain read reports it
    // again.
    EXPECT_EQ(mouse->GetDeviceData(sizeof(peeked), &peeked, &count, DIGDD_PEEK), DI_BUFFEROVERFLOW);
    HRESULT first = DI_OK;
    const auto kept = Drain(mouse, &first);
    EXPECT_EQ(first, DI_BUFFEROVERFLOW);
    ASSERT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.front().dwData, 9u);
    EXPECT_EQ(peeked.dwData, 9u);
    EXPECT_EQ(kept.back().dwData, 40u);
    Motion(1, 1);
    count = 0xFFFFFFFF;
    // A null buffer with a count of 0xFFFFFFFF empties the buffer; count returns how many were
    // dropped (one X and one Y record).
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DI_OK);  // flush
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(Drain(mouse).empty());
    // A record size other than sizeof(DIDEVICEOBJECTDATA) is rejected.
    EXPECT_EQ(mouse->GetDeviceData(12, &peeked, &count, 0), DIERR_INVALIDPARAM);

    LPDIRECTINPUTDEVICE8A unbuffered = Open(GUID_SysMouse, &c_dfDIMouse2);
    ASSERT_EQ(unbuffered->Acquire(), DI_OK);
    count = 1;
    // No buffer size was set, so buffered reads are refused.
    EXPECT_EQ(unbuffered->GetDeviceData(sizeof(peeked), &peeked, &count, 0), DIERR_NOTBUFFERED);
    DIMOUSESTATE2 state2{};
    // The state size must match the data format in use, here c_dfDIMouse2.
    EXPECT_EQ(unbuffered->GetDeviceState(sizeof(state), &state2), DIERR_INVALIDPARAM);
    EXPECT_EQ(unbuffered->GetDeviceState(sizeof(state2), &state2), DI_OK);
    unbuffered->Release();

    DIPROPDWORD property{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    // The buffer size is fixed while acquired, so the earlier 32 stays.
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DIERR_ACQUIRED);
    EXPECT_EQ(mouse->GetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);
    EXPECT_EQ(property.dwData, 32u);
    mouse->Release();
    CloseHandle(event);
}

// Keyboard and mouse semantics map onto their objects; events of mapped
// objects come back with the action's value, others are not buffered.
TEST_F(DirectInputTest, ActionMaps)
{
    DIACTIONA actions[6] = {};
    const DWORD semantics[6] = {DIKEYBOARD_SPACE, DIMOUSE_BUTTON0, DIMOUSE_XAXIS, 0x01000201u, DIKEYBOARD_ESCAPE,
                                DIMOUSE_BUTTON1};
    for (int i = 0; i < 6; ++i) {
        actions[i].uAppData = 100 + i;
        actions[i].dwSemantic = semantics[i];
    }
    actions[4].dwFlags = DIA_APPNOMAP;
    DIACTIONFORMATA format{};
    format.dwSize = sizeof(format);
    format.dwActionSize = sizeof(DIACTIONA);
    // Four bytes per action; an action's data offset is its index × 4.
    format.dwDataSize = 6 * 4;
    format.dwNumActions = 6;
    format.rgoAction = actions;
    format.dwBufferSize = 16;

    std::vector<GUID> found;
    std::vector<DWORD> flags;
    struct Seen {
        std::vector<GUID>* found;
        std::vector<DWORD>* flags;
    } seen{&found, &flags};
    // A lambda with no captures converts to the plain callback pointer; results travel through the
    // ref argument.
    auto collect = [](LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device, DWORD f, DWORD, LPVOID ref) {
        auto* s = static_cast<Seen*>(ref);
        s->found->push_back(instance->guidInstance);
        s->flags->push_back(f);
        EXPECT_NE(device, nullptr);
        return DIENUM_CONTINUE;
    };
    ASSERT_EQ(m_di->EnumDevicesBySemantics(nullptr, &format, collect, &seen, DIEDBSL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], GUID_SysKeyboard);
    EXPECT_EQ(found[1], GUID_SysMouse);
    // The keyboard's mapping is reported as priority 1.
    EXPECT_EQ(flags[0], DIEDBS_MAPPEDPRI1);

    LPDIRECTINPUTDEVICE8A keyboard = nullptr;
    LPDIRECTINPUTDEVICE8A mouse = nullptr;
    ASSERT_EQ(m_di->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    ASSERT_EQ(m_di->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    ASSERT_EQ(keyboard->BuildActionMap(&format, nullptr, DIDBAM_DEFAULT), DI_OK);
    ASSERT_EQ(mouse->BuildActionMap(&format, nullptr, DIDBAM_DEFAULT), DI_OK);
    // Each action maps to the device that has the semantic's object; the other device's
    // BuildActionMap leaves those actions alone.
    EXPECT_EQ(actions[0].guidInstance, GUID_SysKeyboard);
    EXPECT_EQ(actions[0].dwHow, DIAH_DEFAULT);
    EXPECT_EQ(actions[1].guidInstance, GUID_SysMouse);
    EXPECT_EQ(actions[2].guidInstance, GUID_SysMouse);
    EXPECT_EQ(actions[3].dwHow, DIAH_UNMAPPED);  // a genre semantic: no such device here
    EXPECT_EQ(actions[4].dwHow, DIAH_UNMAPPED);  // the application asked for no mapping
    // The application's own choice for button 1 is kept.
    actions[5].dwFlags = DIA_APPMAPPED;
    actions[5].guidInstance = GUID_SysMouse;
    // Instance 2 is the middle button, which the later click test relies on.
    actions[5].dwObjID = DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(2);
    ASSERT_EQ(mouse->BuildActionMap(&format, nullptr, DIDBAM_DEFAULT), DI_OK);
    EXPECT_EQ(actions[5].dwHow, DIAH_APPREQUESTED);

    ASSERT_EQ(keyboard->SetActionMap(&format, nullptr, DIDSAM_DEFAULT), DI_OK);
    ASSERT_EQ(mouse->SetActionMap(&format, nullptr, DIDSAM_DEFAULT), DI_OK);
    ASSERT_EQ(keyboard->SetCooperativeLevel(FakeWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // The action map cannot change while acquired.
    EXPECT_EQ(keyboard->SetActionMap(&format, nullptr, 0), DIERR_ACQUIRED);

    // Space maps to action 0 and the middle button to action 5; the A key and the right button
    // produce no records.
    Key(SDL_SCANCODE_A, true);  // not in the map
    Key(SDL_SCANCODE_SPACE, true);
    Button(SDL_BUTTON_MIDDLE, true);  // button 2, chosen for action 5
    Button(SDL_BUTTON_RIGHT, true);   // button 1: nobody's
    const auto keys = Drain(keyboard);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].uAppData, 100u);
    // Mapped records carry the action's uAppData and the action's offset: action 0 gives 0 and
    // action 5 gives 20.
    EXPECT_EQ(keys[0].dwOfs, 0u);
    EXPECT_EQ(keys[0].dwData, 0x80u);
    const auto clicks = Drain(mouse);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].uAppData, 105u);
    EXPECT_EQ(clicks[0].dwOfs, 5u * 4);

    // With an action map, the device state is the format's data size, 6 × 4 = 24 bytes, one slot
    // per action.
    BYTE state[24] = {};
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
    EXPECT_EQ(state[0], 0x80);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_SPACE, false);
    Button(SDL_BUTTON_MIDDLE, false);
    Button(SDL_BUTTON_RIGHT, false);

    DIACTIONFORMATA broken = format;
    // An action size that differs from sizeof(DIACTIONA) is rejected.
    broken.dwActionSize = 12;
    EXPECT_EQ(keyboard->BuildActionMap(&broken, nullptr, 0), DIERR_INVALIDPARAM);
    DICONFIGUREDEVICESPARAMSA params{};
    params.dwSize = sizeof(params);
    EXPECT_EQ(m_di->ConfigureDevices(nullptr, &params, DICD_EDIT, nullptr), DIERR_UNSUPPORTED);
    keyboard->Release();
    mouse->Release();
}

}  // namespace direct_input_test
