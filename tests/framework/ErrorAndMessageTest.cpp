/*
 * Checks the application's error reporting, its window procedure and two utility helpers.
 * ErrorTest sends each error code through DisplayErrorMsg with several message types and inspects
 * the boxes caught by the fixture's message-box hook. MessageTest creates a windowed app from a
 * written config in SetUp, then sends window messages synchronously and reads back app state, the
 * callback names from Take, and the recording device. The free tests cover the creation-size rule,
 * InitMaterial, and SetDeviceCursor's conversion of a monochrome cursor.
 */
#include "FrameworkTestSupport.h"

#include "framework/D3DUtil.h"

namespace error_and_message_test {

namespace {

using namespace fwtest;
using Calls = std::vector<std::string>;

class ErrorTest : public FrameworkTest {};

TEST_F(ErrorTest, EveryTextAndSuffix)
{
    struct Case {
        DWORD code;
        const char* text;
    };
    // The last three rows show that an unlisted code, zero and a generic failure all get the same
    // generic text.
    const Case cases[] = {
        {0x82000001, "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
                     "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
                     "files that match\nthe installed DirectX DLLs."},
        {0x82000003, "Could not find any compatible Direct3D\ndevices."},
        {0x82000004, "Glimmet cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
                     "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
        {0x82000005, "No hardware-accelerated Direct3D devices\nwere found."},
        {0x82000006, "The game requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
        {0x82000007, "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is "
                     "running to see a\nlist of available devices and modes."},
        {0x82000008, "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop "
                     "display settings.\n"},
        {0x82000009, "The game requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
                     "with the current desktop display\nsettings.\n"},
        {0x8200000A, "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
        {0x8200000B, "Could not load required media."},
        {0x8200000C, "Could not reset the Direct3D device."},
        {0x8200000D, "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
                     "computer only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK "
                     "to get the full\nreference device.\n"},
        {0x8007000E, "Not enough memory."},
        {0x8876017C, "Not enough video memory."},
        {0x82000002, "Generic application error. Enable\ndebug output for detailed information."},
        {0x00000000, "Generic application error. Enable\ndebug output for detailed information."},
        {0x80004005, "Generic application error. Enable\ndebug output for detailed information."},
    };
    MakeApp();
    app->windowTitle = "Torvik";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // Cleared per case so boxes 0 to 3 are exactly this case's four calls.
        boxes.clear();
        const HRESULT code = static_cast<HRESULT>(c.code);
        // DisplayErrorMsg returns the code it was given, whatever the message type.
        EXPECT_EQ(app->DisplayErrorMsg(code, MSG_NONE), code);
        EXPECT_EQ(app->DisplayErrorMsg(code, MSGERR_APPMUSTEXIT), code);
        EXPECT_EQ(app->DisplayErrorMsg(code, MSGWARN_SWITCHEDTOREF), code);
        // An arbitrary type value gets the bare text with no suffix, as boxes[3] checks; its icon
        // type is not asserted.
        EXPECT_EQ(app->DisplayErrorMsg(code, 7), code);
        ASSERT_EQ(boxes.size(), 4u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
        EXPECT_EQ(boxes[1].text, std::string(c.text) + "\n\nThe game will now exit.");
        EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_ICONERROR | MB_OK));
        // The reference-rasterizer warning appends its suffix to the error text but keeps the
        // warning icon, unlike the must-exit error.
        EXPECT_EQ(boxes[2].text, std::string(c.text) +
                                     "\n\nSwitching to the reference rasterizer,\na software device that implements "
                                     "the entire\nDirect3D feature set, but runs very slowly.");
        EXPECT_EQ(boxes[2].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
        EXPECT_EQ(boxes[3].text, c.text);
        for (const Box& b : boxes)
            EXPECT_EQ(b.caption, "Torvik");
        // Checked on the longest composed text, the reference warning appended to the base
        // message.
        EXPECT_LT(boxes[2].text.size(), 512u);
    }
}

// ---- the framework's message handling ----

class MessageTest : public FrameworkTest {
protected:
    // Writes the config before Create so startup reads it, then Take discards the startup
    // callbacks so each test sees only the calls its own messages cause.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        MakeApp();
        WriteConfig("0\n640\n480\n1\n22\n\n");
        ASSERT_EQ(app->Create(nullptr, "Torvik"), S_OK);
        app->Take();
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        // SendMessageA runs the window procedure before returning, so state can be checked right
        // after each call.
        return SendMessageA(app->hWnd, message, wParam, lParam);
    }
};

TEST_F(MessageTest, RefusedCommandsAndHitTests)
{
    EXPECT_EQ(Send(WM_CONTEXTMENU), 1);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MOVE), 1);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU), 1);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MAXIMIZE), 0); // windowed: default handling
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), TRUE);
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND), TRUE);
    EXPECT_EQ(Send(WM_NCHITTEST), HTCLIENT);
    // Once full screen, maximise, size and monitor-power commands are refused too, while
    // hit-testing still reports the client area.
    app->windowed = FALSE;
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MAXIMIZE), 1);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SIZE), 1);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER), 1);
    // The whole wParam is compared: SC_MOVE with its low bits set is not SC_MOVE.
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MOVE | 2), 0);
    EXPECT_EQ(Send(WM_NCHITTEST), HTCLIENT);
    app->windowed = TRUE;

    MINMAXINFO info{};
    // The procedure writes the minimum track size into the caller's MINMAXINFO: 512 x 384.
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 512);
    EXPECT_EQ(info.ptMinTrackSize.y, 384);
    Send(WM_ACTIVATEAPP, TRUE);
    EXPECT_TRUE(app->hasFocus);
    Send(WM_ACTIVATEAPP, FALSE);
    EXPECT_FALSE(app->hasFocus);
}

TEST_F(MessageTest, MinimisingStopsRenderingAndPaintRedrawsWhileNotReady)
{
    Send(WM_SIZE, SIZE_MINIMIZED);
    EXPECT_FALSE(app->active);
    Send(WM_SIZE, SIZE_RESTORED);
    EXPECT_TRUE(app->active);
    // SIZE_MAXHIDE stops rendering just as minimising does, and maximising restores it.
    Send(WM_SIZE, SIZE_MAXHIDE);
    EXPECT_FALSE(app->active);
    Send(WM_SIZE, SIZE_MAXIMIZED);
    EXPECT_TRUE(app->active);

    Send(WM_PAINT);
    EXPECT_TRUE(app->Take().empty()); // ready: the loop draws
    // With the app not ready, WM_PAINT renders and presents once itself.
    app->ready = FALSE;
    Send(WM_PAINT);
    EXPECT_EQ(app->Take(), (Calls{"Render"}));
    EXPECT_EQ(app->Recording()->PresentCount(), 1u);
}

TEST_F(MessageTest, NestedPausesStopTheClockUntilTheLastResume)
{
    // One second of manual clock passes first, so the application time read next is not the
    // starting value.
    Wait(1.0);
    const FLOAT before = AppTimer(AppTimerCommand::ApplicationTime);
    Send(WM_ENTERSIZEMOVE);
    // Two pauses are taken; the first exit leaves one still held, so the app is not ready and the
    // two seconds waited are not counted.
    Send(WM_ENTERMENULOOP);
    Wait(2.0);
    Send(WM_EXITMENULOOP);
    EXPECT_FALSE(app->ready);
    EXPECT_EQ(AppTimer(AppTimerCommand::ApplicationTime), before);
    Send(WM_EXITSIZEMOVE);
    EXPECT_TRUE(app->ready);
    // Only the final resume marks the app ready and refreshes the screen metrics.
    EXPECT_EQ(app->Take(), (Calls{"UpdateScreenMetrics"}));
    Wait(0.5);
    // Only the half second after the last resume is added to the time read before the pause.
    EXPECT_FLOAT_EQ(AppTimer(AppTimerCommand::ApplicationTime), before + 0.5f);

    // An unpaired resume neither wraps the count nor stops rendering.
    app->Pause(FALSE);
    EXPECT_TRUE(app->ready);
    app->Pause(TRUE);
    EXPECT_FALSE(app->ready);
    app->Pause(FALSE);
    EXPECT_TRUE(app->ready);
}

TEST_F(MessageTest, ResizedWindowResetsTheDevice)
{
    // The window is resized before the size/move loop so the exit sees a new client size.
    SetWindowPos(app->hWnd, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    Send(WM_ENTERSIZEMOVE);
    Send(WM_EXITSIZEMOVE);
    // The new size reaches both the present parameters and the back-buffer description through a
    // device reset.
    EXPECT_EQ(app->Take(), (Calls{"InvalidateDeviceObjects", "RestoreDeviceObjects", "UpdateScreenMetrics"}));
    EXPECT_EQ(app->presentParams.BackBufferWidth, 700u);
    EXPECT_EQ(app->backBufferDesc.Height, 500u);
    EXPECT_TRUE(app->ready);

    // A failed reset is fatal.
    SetWindowPos(app->hWnd, nullptr, 0, 0, 720, 500, SWP_NOMOVE | SWP_NOZORDER);
    // The next Reset is scripted to fail.
    script->resetResults = {D3DERR_INVALIDCALL};
    Send(WM_ENTERSIZEMOVE);
    // The failure shows the must-exit form of the reset message and tears down both window and
    // device.
    EXPECT_EQ(Send(WM_EXITSIZEMOVE), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not reset the Direct3D device.\n\nThe game will now exit.");
    EXPECT_EQ(app->hWnd, nullptr);
    EXPECT_EQ(app->device, nullptr);
}

TEST_F(MessageTest, CloseReleasesEverythingAndQuits)
{
    HWND window = app->hWnd;
    // Closing runs the three cleanup callbacks in order, destroys the window, stops rendering and
    // posts WM_QUIT with exit code 0.
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_EQ(app->Take(), (Calls{"InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(app->active);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST(WindowSizeTest, FourThirdsOfTheScreen)
{
    struct Case {
        int sw, sh;
        UINT w, h;
    };
    // Expected sizes follow 80 % of the screen width with a 4:3 height, capped at 90 % of the
    // screen height with a 4:3 width. For 1920x1080, 1536 x 1152 is too tall, so the height is 972
    // (90 % of 1080) and the width 1296; for 1024x768, 819.2 and 614.25 truncate to 819 and 614.
    const Case cases[] = {
        {1024, 768, 819, 614},  {1920, 1080, 1296, 972}, {1280, 1024, 1024, 768},
        {1366, 768, 921, 691},  {640, 480, 512, 384},
        // height 600 == 90 % of 667: the limit applies at equality.
        {1000, 667, 800, 600},
    };
    for (const Case& c : cases) {
        UINT w = 0, h = 0;
        CreationSizeForScreen(c.sw, c.sh, &w, &h);
        EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh;
        EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh;
    }
}

// ---- material and device cursor ----

TEST(D3DUtilTest, InitMaterialSetsDiffuseAndAmbientOnly)
{
    D3DMATERIAL8 m;
    // Every byte starts non-zero, so the zero checks on Specular, Emissive and Power show that
    // InitMaterial clears them.
    std::memset(&m, 0x7F, sizeof m);
    InitMaterial(m, 1, 0, 0, 1);
    EXPECT_EQ(m.Diffuse.r, 1.0f);
    EXPECT_EQ(m.Diffuse.a, 1.0f);
    EXPECT_EQ(m.Ambient.r, 1.0f);
    EXPECT_EQ(m.Ambient.g, 0.0f);
    EXPECT_EQ(m.Specular.a, 0.0f);
    EXPECT_EQ(m.Emissive.r, 0.0f);
    EXPECT_EQ(m.Power, 0.0f);
}

class DeviceCursorTest : public FrameworkTest {};

TEST_F(DeviceCursorTest, MonochromeCursorBecomesATransparentDeviceCursorWithItsStamp)
{
    // A windowed app with a real recording device is needed, since SetDeviceCursor works on a
    // device.
    MakeApp(TRUE);
    ASSERT_EQ(Enumerate(), S_OK);
    app->currentMode = nullptr;
    ASSERT_EQ(app->Initialize3DEnvironment(TRUE), S_OK);

    // A 32 x 32 cursor: opaque white in column 0, screen-inverting in column
    // 1 (AND and XOR set), transparent elsewhere; hot spot (3, 4).
    HCURSOR__ cursor;
    cursor.width = 32;
    cursor.height = 32;
    cursor.hotSpot = {3, 4};
    cursor.andMask.assign(32 * 32, 1);
    cursor.xorMask.assign(32 * 32, 0);
    for (int y = 0; y < 32; ++y) {
        cursor.andMask[y * 32] = 0;
        cursor.xorMask[y * 32] = 1;
        cursor.xorMask[y * 32 + 1] = 1;
    }
    // Both stamp settings must give the same cursor image apart from the stamp pixels.
    for (BOOL stamp : {FALSE, TRUE}) {
        ASSERT_EQ(SetDeviceCursor(app->device, &cursor, stamp), S_OK);
        const d3d::CursorState& state = app->Recording()->Cursor();
        ASSERT_EQ(state.image.width, 32u);
        ASSERT_EQ(state.image.height, 32u);
        EXPECT_EQ(state.hotSpotX, 3u);
        EXPECT_EQ(state.hotSpotY, 4u);
        auto pixel = [&](int x, int y) {
            DWORD p = 0;
            // Reads one 32-bit pixel, stepping rows by the image pitch rather than by width times
            // four.
            std::memcpy(&p, state.image.bits.data() + static_cast<size_t>(y) * state.image.pitch + x * 4, 4);
            return p;
        };
        EXPECT_EQ(pixel(0, 10), 0xFFFFFFFFu);
        EXPECT_EQ(pixel(1, 10), 0u); // inverting: transparent
        EXPECT_EQ(pixel(5, 10), 0u);
        // Stamp row 0 is 0xCCC0: x = 0 and 1 marked, 2 not.
        EXPECT_EQ(pixel(1, 0), stamp ? 0xFF808080u : 0u);
        EXPECT_EQ(pixel(2, 0), 0u);
        EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
    }
    HCURSOR__ empty;
    // A cursor with nothing assigned is refused with E_FAIL.
    EXPECT_EQ(SetDeviceCursor(app->device, &empty, TRUE), E_FAIL);
    app->Cleanup3DEnvironment();
}

} // namespace

}  // namespace error_and_message_test
