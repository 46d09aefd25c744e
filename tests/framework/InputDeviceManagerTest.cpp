/*
 * Exercises CInputDeviceManager with SDL's event subsystem running. Initialize enumerates a
 * keyboard and a mouse, builds the action map into the caller's format and runs the per-device
 * callback; CallbackLog records each call and RecordDevice stamps the records with dwParam values
 * from 1000 upward. Later tests check re-enumeration through SetActionFormat and Configure, growth
 * of the device array in steps of ten, and the argument and failure returns. TearDown clears the
 * global configure handler before shutting SDL down, so a handler installed by one test cannot
 * answer in the next.
 */
#include "framework/InputDeviceManager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Every call returns the same non-null pointer, the address of a function-local static, so tests
// can compare window handles with EXPECT_EQ.
HWND FakeWindow()
{
    static int window;
    return reinterpret_cast<HWND>(&window);
}

// Builds a three-action format with uAppData 10, 11 and 12: space and escape on the keyboard,
// button 0 on the mouse, so both system devices get something to map.
struct ActionSet {
    ActionSet()
    {
        const DWORD semantics[3] = {DIKEYBOARD_SPACE, DIKEYBOARD_ESCAPE, DIMOUSE_BUTTON0};
        for (int i = 0; i < 3; ++i) {
            actions[i].uAppData = 10 + i;
            actions[i].dwSemantic = semantics[i];
        }
        format.dwSize = sizeof(format);
        format.dwActionSize = sizeof(DIACTIONA);
        // Four bytes per action, 3 * 4 = 12.
        format.dwDataSize = 3 * 4;
        format.dwNumActions = 3;
        format.rgoAction = actions;
        format.dwBufferSize = 8;
    }
    // format.rgoAction points into this array, so a copy of an ActionSet would still point at the
    // original's actions; the tests read guidInstance back from here after mapping.
    DIACTIONA actions[3] = {};
    DIACTIONFORMATA format{};
};

// Shared with RecordDevice through the DWORD_PTR parameter: devices collects each instance GUID in
// call order, and answer is what the callback returns.
struct CallbackLog {
    std::vector<GUID> devices;
    HRESULT answer = S_OK;
};

// Expects a fresh record (dwParam 0) and stamps it with 1000 plus the number of devices seen so
// far, so the first device gets 1000 and the second 1001; a null instance is logged as GUID_NULL.
HRESULT RecordDevice(InputDeviceRecord* record, LPCDIDEVICEINSTANCEA instance, DWORD_PTR param)
{
    auto* log = reinterpret_cast<CallbackLog*>(param);
    EXPECT_EQ(record->dwParam, 0u);
    record->dwParam = 1000 + log->devices.size();
    log->devices.push_back(instance ? instance->guidInstance : GUID_NULL);
    return log->answer;
}

// Reads a COM reference count without changing it: Release returns the count after undoing the
// AddRef, which equals the count before the pair.
ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

class InputDeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
    void TearDown() override
    {
        DirectInputSetConfigureHandler(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

}  // namespace

TEST_F(InputDeviceManagerTest, InitializeMapsKeyboardAndMouse)
{
    ActionSet set;
    CallbackLog log;
    CInputDeviceManager manager;
    // The log's address travels as the callback's DWORD_PTR parameter.
    ASSERT_EQ(manager.Initialize(FakeWindow(), "Player", &set.format, RecordDevice, reinterpret_cast<DWORD_PTR>(&log)),
              S_OK);
    InputDeviceRecord* devices = nullptr;
    DWORD count = 0;
    ASSERT_EQ(manager.GetDevices(&devices, &count), S_OK);
    ASSERT_EQ(count, 2u);
    // Keyboard is enumerated before mouse, which is why the dwParam values below are 1000 and 1001
    // in that order.
    EXPECT_EQ(log.devices, (std::vector<GUID>{GUID_SysKeyboard, GUID_SysMouse}));
    EXPECT_EQ(devices[0].dwParam, 1000u);
    EXPECT_EQ(devices[1].dwParam, 1001u);
    // The maps were built into the caller's actions.
    EXPECT_EQ(set.actions[0].guidInstance, GUID_SysKeyboard);
    EXPECT_EQ(set.actions[2].guidInstance, GUID_SysMouse);

    // Without re-enumeration the same devices get the maps again.
    LPDIRECTINPUTDEVICE8A keyboard = devices[0].pdidDevice;
    // FALSE reuses the existing devices: the pointer stays the same and the callback is not run
    // again, since the log only reaches four entries after the TRUE call.
    ASSERT_EQ(manager.SetActionFormat(&set.format, FALSE), S_OK);
    ASSERT_EQ(manager.GetDevices(&devices, &count), S_OK);
    EXPECT_EQ(devices[0].pdidDevice, keyboard);
    // With it, new devices are found.
    keyboard->AddRef();
    // The extra AddRef keeps the old keyboard alive so its count can still be read once the
    // manager drops it.
    ASSERT_EQ(manager.SetActionFormat(&set.format, TRUE), S_OK);
    EXPECT_EQ(RefCount(keyboard), 1u);  // the manager let go of the old one
    keyboard->Release();
    ASSERT_EQ(manager.GetDevices(&devices, &count), S_OK);
    EXPECT_EQ(count, 2u);
    // Two entries from Initialize and two from the TRUE re-enumeration; the FALSE call added none.
    EXPECT_EQ(log.devices.size(), 4u);

    EXPECT_EQ(manager.GetDevices(&devices, nullptr), E_INVALIDARG);
    EXPECT_EQ(manager.GetDevices(nullptr, &count), E_INVALIDARG);
    // These calls only run the paths with the test's window; no result is checked.
    manager.AttachToWindow(FakeWindow());
    manager.UnacquireDevices();
}

// The eleventh device grows the array to 20 records, the new ones zeroed;
// the manager holds one reference per device until it goes.
TEST_F(InputDeviceManagerTest, ArrayGrowsInStepsOfTen)
{
    ActionSet set;
    CallbackLog log;
    // A separate DirectInput instance supplies the nine extra keyboard devices that are added by
    // hand.
    LPDIRECTINPUT8A di = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&di),
                                 nullptr),
              DI_OK);
    std::vector<LPDIRECTINPUTDEVICE8A> extra(9);
    {
        CInputDeviceManager manager;
        // No user name and no callback: Initialize still enumerates the two system devices.
        ASSERT_EQ(manager.Initialize(FakeWindow(), nullptr, &set.format, nullptr, 0), S_OK);
        InputDeviceRecord* devices = nullptr;
        DWORD count = 0;
        manager.GetDevices(&devices, &count);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(manager.GetCapacity(), 10u);
        for (int i = 0; i < 9; ++i) {
            ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &extra[i], nullptr), DI_OK);
            ASSERT_EQ(manager.AddDevice(nullptr, extra[i]), S_OK);
            // Two references: the test's own from CreateDevice plus the one AddDevice took.
            EXPECT_EQ(RefCount(extra[i]), 2u);
        }
        // 2 + 9 = 11 devices exceed the first 10 slots, so capacity went to 20.
        EXPECT_EQ(manager.GetCapacity(), 20u);
        manager.GetDevices(&devices, &count);
        ASSERT_EQ(count, 11u);
        EXPECT_EQ(devices[10].pdidDevice, extra[8]);
        for (DWORD i = 11; i < 20; ++i) {
            EXPECT_EQ(devices[i].pdidDevice, nullptr) << i;
            EXPECT_EQ(devices[i].dwParam, 0u) << i;
        }
    }
    // Once the manager's scope has closed, each extra device is back to the test's single
    // reference.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(RefCount(extra[i]), 1u);
        extra[i]->Release();
    }
    di->Release();
}

TEST_F(InputDeviceManagerTest, FailuresKeepOrSkipDevices)
{
    ActionSet set;
    CallbackLog log;
    // No window: the foreground cooperative level cannot be set, nothing is added.
    CInputDeviceManager noWindow;
    ASSERT_EQ(noWindow.Initialize(nullptr, nullptr, &set.format, RecordDevice, reinterpret_cast<DWORD_PTR>(&log)),
              S_OK);
    InputDeviceRecord* devices = nullptr;
    // Preset to 5, so the 0 checked below shows that GetDevices wrote the count.
    DWORD count = 5;
    noWindow.GetDevices(&devices, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(log.devices.empty());

    // A failing callback leaves the device in the array.
    log.answer = E_FAIL;
    CInputDeviceManager failing;
    ASSERT_EQ(failing.Initialize(FakeWindow(), nullptr, &set.format, RecordDevice, reinterpret_cast<DWORD_PTR>(&log)),
              S_OK);
    failing.GetDevices(&devices, &count);
    EXPECT_EQ(count, 2u);
    // A null device is rejected with E_INVALIDARG.
    EXPECT_EQ(failing.AddDevice(nullptr, nullptr), E_INVALIDARG);

    CInputDeviceManager idle;
    // Before Initialize, SetActionFormat reports not initialized; Initialize with a null format is
    // rejected.
    EXPECT_EQ(idle.SetActionFormat(&set.format, TRUE), DIERR_NOTINITIALIZED);
    EXPECT_EQ(idle.Initialize(FakeWindow(), nullptr, nullptr, nullptr, 0), E_INVALIDARG);
}

// Configure fills the configuration record and re-enumerates only after an
// edit; without a dialog it fails and changes nothing.
TEST_F(InputDeviceManagerTest, Configure)
{
    ActionSet set;
    CInputDeviceManager manager;
    ASSERT_EQ(manager.Initialize(FakeWindow(), "Player", &set.format, nullptr, 0), S_OK);
    InputDeviceRecord* devices = nullptr;
    DWORD count = 0;
    manager.GetDevices(&devices, &count);
    LPDIRECTINPUTDEVICE8A first = devices[0].pdidDevice;
    first->AddRef();  // kept alive to tell it from its successor

    // DICD_EDIT is used so that even the flag that leads to re-enumeration leaves the first device
    // in place when the dialog cannot be shown.
    EXPECT_EQ(manager.Configure(FakeWindow(), nullptr, nullptr, DICD_EDIT, nullptr), DIERR_UNSUPPORTED);
    manager.GetDevices(&devices, &count);
    EXPECT_EQ(devices[0].pdidDevice, first);

    int calls = 0;
    DICONFIGUREDEVICESPARAMSA seen{};
    // The handler keeps a shallow copy of the params; its pointer fields are read after Configure
    // returns, while the manager and the ActionSet are still alive.
    DirectInputSetConfigureHandler([&](LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSA params, DWORD,
                                       LPVOID) {
        ++calls;
        seen = *params;
        return DI_OK;
    });
    ASSERT_EQ(manager.Configure(FakeWindow(), nullptr, nullptr, DICD_DEFAULT, nullptr), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.dwSize, sizeof(DICONFIGUREDEVICESPARAMSA));
    // One user because Initialize was given the name "Player".
    EXPECT_EQ(seen.dwcUsers, 1u);
    EXPECT_STREQ(seen.lptszUserNames, "Player");
    EXPECT_EQ(seen.dwcFormats, 1u);
    EXPECT_EQ(seen.lprgFormats->rgoAction, set.actions);
    EXPECT_EQ(seen.hwnd, FakeWindow());
    const DWORD colours[8] = {0xFFC8C8C8, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF,
                              0xFF808080, 0xFFB4B4B4, 0xFFFFFFFF, 0xFF000000};
    // The colour set's size and its eight colours are compared in field order with the table
    // above.
    EXPECT_EQ(seen.dics.dwSize, 36u);
    const DWORD got[8] = {seen.dics.cTextFore,   seen.dics.cTextHighlight, seen.dics.cCalloutLine,
                          seen.dics.cCalloutHighlight, seen.dics.cBorder,   seen.dics.cControlFill,
                          seen.dics.cHighlightFill, seen.dics.cAreaFill};
    EXPECT_EQ(std::vector<DWORD>(got, got + 8), std::vector<DWORD>(colours, colours + 8));
    manager.GetDevices(&devices, &count);
    EXPECT_EQ(devices[0].pdidDevice, first);  // not re-enumerated

    // After DICD_EDIT the first record holds a new device, and the old one is back to the test's
    // single reference.
    ASSERT_EQ(manager.Configure(FakeWindow(), nullptr, nullptr, DICD_EDIT, nullptr), S_OK);
    manager.GetDevices(&devices, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_NE(devices[0].pdidDevice, first);  // re-enumerated after the edit
    EXPECT_EQ(RefCount(first), 1u);
    first->Release();

    // A manager initialized without a user name passes zero users to the handler, and Configure
    // accepts a null window.
    CInputDeviceManager anonymous;
    ASSERT_EQ(anonymous.Initialize(FakeWindow(), nullptr, &set.format, nullptr, 0), S_OK);
    ASSERT_EQ(anonymous.Configure(nullptr, nullptr, nullptr, DICD_DEFAULT, nullptr), S_OK);
    EXPECT_EQ(seen.dwcUsers, 0u);
}
