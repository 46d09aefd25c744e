/*
 * Tests how CD3DApplication reads and writes its mode file, runs its device-selection dialog and
 * changes devices during play, on FrameworkTest's scripted adapters with a dialog driver that
 * answers whatever dialog opens. SettingsTest::Prepare rebuilds the app, enumerates and installs a
 * driver that counts dialogs, runs an optional per-test action and presses Enter, so dialogsShown
 * tells whether LoadModeSettings fell back to the dialog. SettingsDialogTest instead opens the
 * dialog procedure directly on a two-adapter script and reads its combo boxes and buttons by
 * message. The last test checks the template's geometry against the longest mode line.
 */
#include "FrameworkTestSupport.h"

#include "framework/Resources.h"

#include <algorithm>
#include <cstring>

namespace settings_test {

namespace {

using namespace fwtest;

class SettingsTest : public FrameworkTest {
protected:
    // Enumerates and counts the dialogs shown; the driver presses "Play !".
    void Prepare(BOOL windowedArg = FALSE)
    {
        MakeApp(windowedArg);
        dialogsShown = 0;
        ASSERT_EQ(Enumerate(), S_OK);
        SetDialogDriver([this](HWND dialog) {
            ++dialogsShown;
            // driverAction runs before Enter, so a test can change the selection first.
            if (driverAction)
                driverAction(dialog);
            DialogPressEnter(dialog);
        });
    }
    int dialogsShown = 0;
    std::function<void(HWND)> driverAction;
};

TEST_F(SettingsTest, QuitPathFileThenNormalStartUsesItAndRewritesWidthZero)
{
    Prepare();
    // Lines are adapter, width, height, windowed, format, then a blank line; the format 23 reads
    // back as D3DFMT_R5G6B5 below.
    WriteConfig("0\n800\n600\n1\n23\n\n");
    EXPECT_EQ(app->LoadModeSettings("Torvik"), S_OK);
    EXPECT_EQ(dialogsShown, 0);
    // A readable file is used as it is: currentMode points at savedMode rather than at an
    // enumerated mode.
    EXPECT_EQ(app->currentMode, &app->savedMode);
    EXPECT_EQ(app->savedMode.width, 800u);
    EXPECT_EQ(app->savedMode.height, 600u);
    EXPECT_EQ(app->savedMode.format, D3DFMT_R5G6B5);
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(app->startWindowed);
    // writeConfig is still 1 after the load, and the file was rewritten with width 0 and the
    // height and format kept.
    EXPECT_EQ(app->writeConfig, 1);
    // The windowed line is the construction-time flag, 0.
    EXPECT_EQ(ReadConfig(), "0\n0\n600\n0\n23\n\n");

    // The next start finds width 0 and asks.
    Prepare();
    EXPECT_EQ(app->LoadModeSettings("Torvik"), S_OK);
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(SettingsTest, WriteConfigZeroLeavesTheFileAlone)
{
    Prepare();
    WriteConfig("0\n800\n600\n0\n22\n\n");
    // With writeConfig 0 the file stays byte for byte, and the load sets writeConfig back to 1.
    app->writeConfig = 0;
    EXPECT_EQ(app->LoadModeSettings("Torvik"), S_OK);
    EXPECT_EQ(ReadConfig(), "0\n800\n600\n0\n22\n\n");
    EXPECT_EQ(app->writeConfig, 1);
}

TEST_F(SettingsTest, BadFilesShowTheDialog)
{
    struct Case {
        const char* name;
        const char* text; // null: no file
    };
    // A file is rejected when any of its fields is missing or not a number, the adapter index lies
    // outside the enumerated list, or the width is not positive.
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"adapter only", "0\n"},
        {"not a number", "x\n800\n600\n0\n22\n"},
        {"adapter beyond the list", "12\n800\n600\n0\n22\n\n"},
        {"negative adapter", "-1\n800\n600\n0\n22\n\n"},
        {"breaks off after the height", "0\n800\n600\n"},
        {"breaks off inside the format", "0\n800\n600\n0\n"},
        {"negative width", "0\n-800\n600\n0\n22\n\n"},
        {"width zero", "0\n0\n600\n0\n22\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        // The file is removed each time, so a case without text really has no file.
        std::filesystem::remove(ConfigPath());
        if (c.text)
            WriteConfig(c.text);
        EXPECT_EQ(app->LoadModeSettings("Torvik"), S_OK);
        EXPECT_EQ(dialogsShown, 1);
        EXPECT_EQ(app->currentAdapter, 0u);
        // The dialog's choice (the default: windowed on the desktop) is in use.
        const DeviceInfo& d = app->adapters[0].devices[0];
        EXPECT_EQ(app->currentMode, &d.modes[d.currentModeIndex]);
        EXPECT_TRUE(app->windowed);
        // The dialog path is expected to log InvalidateDeviceObjects and then DeleteDeviceObjects,
        // and nothing else.
        EXPECT_EQ(app->Take(), (std::vector<std::string>{"InvalidateDeviceObjects", "DeleteDeviceObjects"}));
    }
}

TEST_F(SettingsTest, ModeRecordTextForm)
{
    ModeInfo record{};
    // Width, height, windowed and format may be separated by any whitespace; the format 22 reads
    // as D3DFMT_X8R8G8B8.
    std::istringstream in("640 480\n  7\n22\n");
    EXPECT_TRUE(CD3DApplication::ReadModeRecord(in, record));
    EXPECT_EQ(record.width, 640u);
    EXPECT_EQ(record.height, 480u);
    EXPECT_EQ(record.windowed, TRUE); // any non-zero value
    EXPECT_EQ(record.format, D3DFMT_X8R8G8B8);

    // Writing stores windowed 5 as 1 and puts each field on its own line.
    record.windowed = 5;
    std::ostringstream out;
    CD3DApplication::WriteModeRecord(out, record);
    EXPECT_EQ(out.str(), "640\n480\n1\n22\n");

    // 4294967296 is 2^32, one past the largest 32-bit unsigned value, so the read fails.
    std::istringstream tooBig("4294967296 480 0 22");
    EXPECT_FALSE(CD3DApplication::ReadModeRecord(tooBig, record));
}

TEST_F(SettingsTest, UserPathFallsBackToTheWorkingDirectory)
{
    char path[MAX_PATH] = {};
    // In the test's environment the path lands under m_root in a folder named after the
    // application, joined with backslashes, and that folder is created.
    EXPECT_TRUE(CD3DApplication::GetUserDataPath("configmode.cfg", "Torvik", path));
    EXPECT_EQ(std::string(path), m_root.string() + "\\Torvik\\configmode.cfg");
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "Torvik"));

    // A relative XDG_DATA_HOME and no HOME leave no user folder, so the bare file name is returned
    // for the working directory.
    setenv("XDG_DATA_HOME", "not/absolute", 1);
    const SavedEnvironmentVariable savedHome("HOME");
    unsetenv("HOME");
    char bare[MAX_PATH] = {};
    EXPECT_TRUE(CD3DApplication::GetUserDataPath("configmode.cfg", "Torvik", bare));
    EXPECT_STREQ(bare, "configmode.cfg");
}

// ---- the dialog's control logic, without a window ----

class SettingsDialogTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The second adapter's desktop format R8G8B8 is not among the display formats, which later
        // disables the window option for it.
        script->displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
        script->adapters = {Adapter({{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
                                     {640, 480, 60, D3DFMT_R5G6B5}},
                                    D3DFMT_X8R8G8B8, "First card"),
                            Adapter({{800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}},
                                    D3DFMT_R8G8B8, "Second card")};
        MakeApp();
        ASSERT_EQ(Enumerate(), S_OK);
    }
    void TearDown() override
    {
        if (dialog)
            DestroyWindow(dialog);
        FrameworkTest::TearDown();
    }
    // Creates the dialog modelessly from the in-memory template with the app as its init
    // parameter, so the dialog procedure reads and writes the app's adapters.
    void Open()
    {
        dialog = CreateDialogIndirectParamA(nullptr, &SettingsDialogTemplate(), nullptr, CD3DApplication::SelectDeviceProc,
                                            reinterpret_cast<LPARAM>(app.get()));
        ASSERT_NE(dialog, nullptr);
    }
    // Returns every line of a combo box and checks that each item's data equals its index.
    std::vector<std::string> Lines(int id)
    {
        std::vector<std::string> out;
        const LRESULT n = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[128] = {};
            SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
            EXPECT_EQ(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
        }
        return out;
    }
    LRESULT Selection(int id) { return SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0); }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    bool Checked(int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

    HWND dialog = nullptr;
};

TEST_F(SettingsDialogTest, OpensOnTheCurrentChoice)
{
    Open();
    EXPECT_EQ(Lines(IDC_ADAPTER_COMBO), (std::vector<std::string>{"First card", "Second card"}));
    EXPECT_EQ(Selection(IDC_ADAPTER_COMBO), 0);
    // 16-bit modes first; the default is the 16-bit 640 x 480.
    EXPECT_EQ(Lines(IDC_FULLSCREENMODES_COMBO),
              (std::vector<std::string>{"640 x 480 - 65000 colors", "640 x 480 - 16 Millions colors",
                                        "1024 x 768 - 16 Millions colors"}));
    EXPECT_EQ(Selection(IDC_FULLSCREENMODES_COMBO), 0);
    EXPECT_TRUE(Checked(IDC_WINDOW));
    EXPECT_FALSE(Checked(IDC_FULLSCREEN));
    EXPECT_TRUE(Enabled(IDC_WINDOW));
    // Window mode is chosen, so the full-screen mode list is disabled.
    EXPECT_FALSE(Enabled(IDC_FULLSCREENMODES_COMBO));
}

TEST_F(SettingsDialogTest, PlayWithNothingChangedCancelsAndKeepsTheChoice)
{
    Open();
    DialogPressEscape(dialog); // Escape and Alt+F4 leave it open
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(DialogEnded(dialog));
    // Going to full screen and back leaves the choice as it was, so OK ends with IDCANCEL and the
    // device stays windowed.
    DialogClickButton(dialog, IDC_FULLSCREEN);
    DialogClickButton(dialog, IDC_WINDOW);
    DialogClickButton(dialog, IDOK);
    INT_PTR result = 0;
    ASSERT_TRUE(DialogEnded(dialog, &result));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(app->adapters[0].devices[0].windowed);
}

TEST_F(SettingsDialogTest, FullScreenModeChoiceIsStoredOnPlay)
{
    Open();
    DialogClickButton(dialog, IDC_FULLSCREEN);
    EXPECT_TRUE(Enabled(IDC_FULLSCREENMODES_COMBO));
    EXPECT_FALSE(Checked(IDC_WINDOW));
    // Item data equals the combo index, so the device's currentModeIndex becomes 2.
    DialogChooseComboItem(dialog, IDC_FULLSCREENMODES_COMBO, 2);
    EXPECT_EQ(Selection(IDC_FULLSCREENMODES_COMBO), 2);
    DialogPressEnter(dialog);
    INT_PTR result = 0;
    ASSERT_TRUE(DialogEnded(dialog, &result));
    EXPECT_EQ(result, IDOK);
    const DeviceInfo& d = app->adapters[0].devices[0];
    EXPECT_EQ(d.currentModeIndex, 2u);
    EXPECT_FALSE(d.windowed);
    EXPECT_EQ(app->currentAdapter, 0u);
}

TEST_F(SettingsDialogTest, AnotherAdapterTakesItsDeviceChoiceAndMayNotWindow)
{
    app->adapters[1].devices[0].currentModeIndex = 1;
    Open();
    DialogClickButton(dialog, IDC_FULLSCREEN);
    DialogChooseComboItem(dialog, IDC_FULLSCREENMODES_COMBO, 2);
    DialogChooseComboItem(dialog, IDC_ADAPTER_COMBO, 1);
    EXPECT_EQ(Selection(IDC_ADAPTER_COMBO), 1);
    EXPECT_EQ(Lines(IDC_FULLSCREENMODES_COMBO),
              (std::vector<std::string>{"640 x 480 - 16 Millions colors", "800 x 600 - 16 Millions colors"}));
    EXPECT_EQ(Selection(IDC_FULLSCREENMODES_COMBO), 1);
    // Its desktop format is unusable: no window.
    EXPECT_FALSE(Enabled(IDC_WINDOW));
    EXPECT_TRUE(Checked(IDC_FULLSCREEN));
    DialogClickButton(dialog, IDC_WINDOW); // disabled: nothing happens
    EXPECT_TRUE(Checked(IDC_FULLSCREEN));
    DialogClickButton(dialog, IDOK);
    EXPECT_EQ(app->currentAdapter, 1u);
    EXPECT_EQ(app->adapters[1].devices[0].currentModeIndex, 1u);
    EXPECT_FALSE(app->adapters[1].devices[0].windowed);
    // The first adapter's device is untouched.
    EXPECT_EQ(app->adapters[0].devices[0].currentModeIndex, 0u);
}

// ---- the dialog during play ----

TEST_F(SettingsTest, ChangeSettingsReleasesTheDeviceAndCreatesTheNewChoice)
{
    Prepare(TRUE);
    app->currentMode = nullptr;
    app->clientRect = {0, 0, 640, 480};
    ASSERT_EQ(app->Initialize3DEnvironment(TRUE), S_OK);
    // The calls logged during creation are taken here, so the comparison below covers only
    // ChangeSettings.
    app->Take();
    driverAction = [](HWND dialog) {
        DialogClickButton(dialog, IDC_FULLSCREEN);
        DialogChooseComboItem(dialog, IDC_FULLSCREENMODES_COMBO, 2);
    };
    ASSERT_EQ(app->ChangeSettings(), S_OK);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(app->Take(), (std::vector<std::string>{"InvalidateDeviceObjects", "DeleteDeviceObjects",
                                                     "InitDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_FALSE(app->windowed);
    const DeviceInfo& d = app->adapters[0].devices[0];
    EXPECT_EQ(app->currentMode, &d.modes[2]);
    EXPECT_EQ(app->presentParams.BackBufferWidth, d.modes[2].width);
    EXPECT_FALSE(app->presentParams.Windowed);
    // Two CreateDevice calls: one from Initialize3DEnvironment and one for the new choice.
    EXPECT_EQ(script->log->Count("CreateDevice"), 2u);
}

TEST_F(SettingsTest, ChangeSettingsInFullScreenSwitchesToAWindowFirst)
{
    // Both the device and the app start in full screen.
    Prepare(FALSE);
    app->adapters[0].devices[0].windowed = FALSE;
    app->windowed = FALSE;
    app->currentMode = nullptr;
    ASSERT_EQ(app->Initialize3DEnvironment(FALSE), S_OK);
    app->Take();
    // Runs while the dialog is up: the app must already be windowed by then, which accounts for
    // the first Invalidate and Restore pair in the log.
    driverAction = [this](HWND) { EXPECT_TRUE(app->windowed); };
    ASSERT_EQ(app->ChangeSettings(), S_OK);
    EXPECT_EQ(app->Take(), (std::vector<std::string>{"InvalidateDeviceObjects", "RestoreDeviceObjects",
                                                     "InvalidateDeviceObjects", "DeleteDeviceObjects",
                                                     "InitDeviceObjects", "RestoreDeviceObjects"}));
}

TEST_F(SettingsTest, DeviceStillReferencedAfterReleaseIsFatal)
{
    Prepare(TRUE);
    app->currentMode = nullptr;
    ASSERT_EQ(app->Initialize3DEnvironment(TRUE), S_OK);
    IDirect3DDevice8* extra = app->device;
    // The extra reference keeps the device alive after the app's release, so UserSelectNewDevice
    // reports D3DAPPERR_NONZEROREFCOUNT, clears app->device and shows one box.
    extra->AddRef();
    EXPECT_EQ(app->UserSelectNewDevice(false), D3DAPPERR_NONZEROREFCOUNT);
    EXPECT_EQ(app->device, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("non-zero reference"), std::string::npos);
    // Drops the test's own reference.
    extra->Release();
}

} // namespace

// The boxes show a whole mode line in the dialog's font (7 pixels a character,
// plus the drop arrow), and stay inside the dialog.
TEST(SettingsDialogTemplateTest, BoxesShowAWholeModeLine)
{
    const DialogTemplate& t = SettingsDialogTemplate();
    // The longest line has 32 characters, so 7 * 32 + 27 = 251 pixels.
    const int textPixels = 7 * static_cast<int>(std::strlen("1280 x 1024 - 16 Millions colors")) + 27;
    for (int id : {IDC_ADAPTER_COMBO, IDC_FULLSCREENMODES_COMBO}) {
        const auto item = std::find_if(t.items.begin(), t.items.end(), [&](const auto& i) { return i.id == id; });
        ASSERT_NE(item, t.items.end());
        RECT r{item->x, item->y, item->x + item->cx, item->y + item->cy};
        // Dialog units are converted to pixels for the width check, while the right-edge check
        // compares dialog units with the template's cx.
        MapDialogRect(nullptr, &r);
        EXPECT_GE(r.right - r.left, textPixels) << id;
        EXPECT_LE(item->x + item->cx, t.cx) << id;
    }
}

}  // namespace settings_test
