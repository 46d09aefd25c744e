// The model viewer on the recording device: the player's model by default,
// with its textures from "data.tex", and the game's display choice in
// "configmode.cfg" read but never written.
#include "framework/FrameworkTestSupport.h"
#include "tools/viewer/ViewerApp.h"

#include "core/Settings.h"
#include "media/TextureManager.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh "work" folder under m_root. Every dialog the viewer opens is answered
// by pressing Enter and counted in dialogsShown, so a test can tell whether the viewer asked for a
// display mode.
class ViewerTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The old working directory is saved so TearDown can restore it, because the viewer
        // resolves "3d_datas/greedys.x" against whatever directory is current.
        m_savedDir = fs::current_path();
        fs::create_directories(m_root / "work");
        fs::current_path(m_root / "work");
        SetDialogDriver([this](HWND dialog) {
            ++dialogsShown;
            DialogPressEnter(dialog);
        });
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early with the viewer still open, so its window is
        // closed here before the object is destroyed.
        if (viewer) {
            SendMessageA(viewer->hWnd, WM_CLOSE, 0, 0);
            viewer.reset();
        }
        fs::current_path(m_savedDir);
        FrameworkTest::TearDown();
    }

    std::unique_ptr<CViewerApp> viewer;
    int dialogsShown = 0;

private:
    fs::path m_savedDir;
};

// Each case starts with no "Torvik" folder and may write a config, then creates the viewer. It
// checks how many dialogs appeared and that the file is byte-for-byte unchanged, or still absent
// when there was none.
TEST_F(ViewerTest, TheGamesDisplayChoiceIsReadAndLeftAsItIs)
{
    const struct {
        const char* what;
        const char* file;  // null: none
        int dialogs;
    } cases[] = {
        {"a mode saved on quitting the game", "0\n800\n600\n1\n22\n\n", 0},
        {"the game running (width 0): ask", "0\n0\n600\n1\n22\n\n", 1},
        {"no file: ask", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder first means the no-file case really has no file, even after an
        // earlier case wrote one.
        fs::remove_all(m_root / "Torvik");
        if (c.file)
            WriteConfig(c.file);
        dialogsShown = 0;
        viewer = std::make_unique<CViewerApp>();
        ASSERT_EQ(viewer->Create(nullptr, "Torvik"), S_OK);
        EXPECT_EQ(dialogsShown, c.dialogs);
        if (c.file) {
            EXPECT_EQ(ReadConfig(), c.file);
        } else {
            EXPECT_FALSE(fs::exists(ConfigPath()));
        }
        SendMessageA(viewer->hWnd, WM_CLOSE, 0, 0);
        viewer.reset();
    }
}

TEST_F(ViewerTest, WithoutAModelItShowsThePlayersFromTheDataFolder)
{
    // A data folder: the player's model on disk, its texture only in data.tex.
    fs::create_directories("3d_datas");
    test_files::WriteFileBytes(
        "3d_datas/greedys.x",
        [] {
            const std::string text =
                "xof 0303txt 0032\nFrame body { Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                "  TextureFilename { \"textures/greedy.dds\"; } } } } }\n";
            return std::vector<BYTE>(text.begin(), text.end());
        }());
    fs::create_directories("pack/textures");
    test_files::WriteFileBytes("pack/textures/greedy.dds", texture_test::MakeDxtDds(false, 8, 8, {0xFFFFFF00}));
    // data.tex is built by the external zip tool with ArchivePassword(). The ASSERT fails if the
    // command does not return 0, for example when zip is not installed.
    const std::string zip = "cd pack && zip -q -P '" + std::string(ArchivePassword()) + "' ../data.tex textures/greedy.dds";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    fs::remove_all("pack");

    WriteConfig("0\n640\n480\n1\n22\n\n");
    viewer = std::make_unique<CViewerApp>();
    // The default model path is known before Create and is relative, so it only resolves from the
    // folder that holds 3d_datas.
    EXPECT_EQ(viewer->ModelPath(), "3d_datas/greedys.x");
    ASSERT_EQ(viewer->Create(nullptr, "Torvik"), S_OK);
    ASSERT_NE(viewer->Model(), nullptr) << viewer->Status();
    ASSERT_NE(g_pTextureManager, nullptr);
    // Find returns 0 for an unknown name. A nonzero id shows the texture was registered under the
    // exact name the model file gives.
    const UINT id = g_pTextureManager->Find("textures/greedy.dds");
    ASSERT_NE(id, 0u);
    EXPECT_NE(g_pTextureManager->GetTexture(id), nullptr);

    // Elsewhere it says where to run it from.
    SendMessageA(viewer->hWnd, WM_CLOSE, 0, 0);
    // From m_root, above the folder holding 3d_datas, the model cannot be found. Create still
    // returns S_OK, and the failure shows only as a null Model and the Status text.
    fs::current_path(m_root);
    viewer = std::make_unique<CViewerApp>();
    ASSERT_EQ(viewer->Create(nullptr, "Torvik"), S_OK);
    EXPECT_EQ(viewer->Model(), nullptr);
    EXPECT_NE(viewer->Status().find("run from the data folder"), std::string::npos) << viewer->Status();
}

}  // namespace
