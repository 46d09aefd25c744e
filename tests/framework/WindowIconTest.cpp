// The window's icon: the icon file registered as resource 101 (or refused
// with one line on standard error) and the main window's class showing it.
#include "FrameworkTestSupport.h"
#include "framework/Resources.h"
#include "platform/win32/icon.h"
#include "support/PngBytes.h"

namespace window_icon_test {

namespace {

using namespace fwtest;
using testsupport::PngBytes;

class WindowIconTest : public FrameworkTest {
protected:
    // LoadIconA with no instance looks the id up among the program resources that RegisterIconFile
    // fills, so it returns null whenever nothing is registered under IDI_MAIN_ICON.
    HICON MainIcon() const { return LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_MAIN_ICON)); }
    // Paths are built under the fixture's m_root directory, so every file the tests write stays
    // inside it.
    std::string File(const std::string& name) const { return (m_root / name).string(); }
};

TEST_F(WindowIconTest, AnIconFileBecomesTheResourceAndABadOneSaysWhyOnce)
{
    const std::string good = File("good.png");
    testsupport::WriteFileBytes(good, PngBytes(3, 2, {0xFF102030}));
    const std::string text = "no picture here";
    testsupport::WriteFileBytes(File("text.png"), std::vector<BYTE>(text.begin(), text.end()));
    // Twice kMaxIconSide wide gives the 512 in the expected reason, so that limit is 256 and one
    // row is enough to break it.
    testsupport::WriteFileBytes(File("large.png"), PngBytes(kMaxIconSide * 2, 1, {0xFF102030}));
    std::filesystem::create_directories(File("folder.png"));
    // One byte past 4 << 20 (4194304) bytes, the smallest size the "file over 4 MB" refusal must
    // catch; the content is all zero.
    testsupport::WriteFileBytes(File("huge.png"), std::vector<BYTE>((4 << 20) + 1));
    struct Case {
        std::string file;
        const char* reason; // null: registered
    };
    const std::vector<Case> cases = {
        {good, nullptr},
        {File("missing.png"), "No such file or directory"},
        {File("text.png"), "unknown picture format"},
        {File("large.png"), "picture too large (512 x 1)"},
        {File("folder.png"), "Is a directory"},
        {File("huge.png"), "file over 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Resources are cleared before each case so that a refused file is checked against an
        // empty table, not against the icon the good case left.
        ClearProgramResources();
        testing::internal::CaptureStderr();
        const bool registered = RegisterIconFile(IDI_MAIN_ICON, c.file.c_str());
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.reason) {
            EXPECT_TRUE(registered);
            EXPECT_EQ(said, "");
            const HICON icon = MainIcon();
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->width, 3);
            // The picture is 3 x 2, so index 5 is its last pixel, row 1 column 2, checked to show
            // the whole image was stored.
            EXPECT_EQ(icon->pixels[5], 0xFF102030u);
            continue;
        }
        EXPECT_FALSE(registered);
        // The refusal is exactly one line: the path, then the reason, then a newline.
        EXPECT_EQ(said, "window icon " + c.file + " not loaded: " + c.reason + "\n");
        EXPECT_EQ(MainIcon(), nullptr);
    }
    // A refused file leaves the icon registered before.
    ASSERT_TRUE(RegisterIconFile(IDI_MAIN_ICON, good.c_str()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RegisterIconFile(IDI_MAIN_ICON, File("text.png").c_str()));
    // The captured text is read only to end the capture; its content was checked in the loop.
    testing::internal::GetCapturedStderr();
    ASSERT_NE(MainIcon(), nullptr);
    EXPECT_EQ(MainIcon()->width, 3);
    ClearProgramResources();
}

TEST_F(WindowIconTest, TheMainWindowsClassHasTheIconResource)
{
    const std::string file = File("icon.png");
    testsupport::WriteFileBytes(file, PngBytes(16, 16, {0xFFFFC21A, 0x00000000}));
    ASSERT_TRUE(RegisterIconFile(IDI_MAIN_ICON, file.c_str()));
    // As in a new program: the class is registered by this Create.
    UnregisterClassA("D3D Window", nullptr);
    MakeApp();
    WriteConfig("0\n640\n480\n1\n22\n\n");
    ASSERT_EQ(app->Create(nullptr, "Torvik"), S_OK);
    // The class icon is read back from the window, which proves Create put the registered resource
    // into the class.
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrA(app->hWnd, GCLP_HICON));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, MainIcon());
    EXPECT_EQ(icon->width, 16);
    // Pixel 1 holds the second colour passed to PngBytes, so a fully transparent zero pixel
    // survives the load unchanged.
    EXPECT_EQ(icon->pixels[1], 0u);
    app.reset();
    UnregisterClassA("D3D Window", nullptr);
    ClearProgramResources();
}

} // namespace

} // namespace window_icon_test
