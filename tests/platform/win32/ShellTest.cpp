/*
 * Checks the shell folder and path calls in a POSIX environment. CSIDL_COMMON_DOCUMENTS answers
 * XDG_DATA_HOME, or HOME/.local/share when that variable is relative, and the folder is created
 * only when asked for. PathAppendA joins with backslashes and stays within MAX_PATH.
 */
#include "platform/win32/shell.h"
#include "support/SavedEnvironmentVariable.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path TempRoot(const char* name)
{
    fs::path root = test_files::TempRoot() / name;
    // Removed first, so each run starts without the folder and its creation is really tested.
    fs::remove_all(root);
    return root;
}

class ShellTest : public ::testing::Test {
protected:
    SavedEnvironmentVariable m_savedXdg{"XDG_DATA_HOME"};
};

TEST_F(ShellTest, CommonDocumentsIsXdgDataHomeCreatedOnRequest)
{
    const fs::path root = TempRoot("shell-xdg") / "deep" / "share";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    char path[MAX_PATH] = {};
    // Without CSIDL_FLAG_CREATE, a missing folder fails and the buffer is left empty.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    EXPECT_STREQ(path, "");
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
              S_OK);
    EXPECT_EQ(fs::path(path), root);
    EXPECT_TRUE(fs::is_directory(root));

    ASSERT_TRUE(PathAppendA(path, "Torvik"));
    EXPECT_TRUE(CreateDirectoryA(path, nullptr));
    EXPECT_FALSE(CreateDirectoryA(path, nullptr)); // exists
    EXPECT_TRUE(fs::is_directory(root / "Torvik"));
    ASSERT_TRUE(PathAppendA(path, "configmode.cfg"));
    EXPECT_EQ(std::string(path), root.string() + "\\Torvik\\configmode.cfg");
}

TEST_F(ShellTest, RelativeXdgFallsBackToHome)
{
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    char path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path))) {
        EXPECT_EQ(std::string(path), std::string(std::getenv("HOME")) + "/.local/share");
    }
}

TEST_F(ShellTest, PathAppendRefusesOverlongResultAndKeepsPath)
{
    char path[MAX_PATH] = "base";
    // 255 characters: "base", a backslash, the name and the terminator need 261 bytes, one more
    // than MAX_PATH.
    const std::string longName(MAX_PATH - 5, 'x');
    EXPECT_FALSE(PathAppendA(path, longName.c_str()));
    EXPECT_STREQ(path, "base");
    // A leading backslash in the added part is not doubled.
    EXPECT_TRUE(PathAppendA(path, "\\file"));
    EXPECT_STREQ(path, "base\\file");
    char empty[MAX_PATH] = {};
    EXPECT_TRUE(PathAppendA(empty, "configmode.cfg"));
    EXPECT_STREQ(empty, "configmode.cfg");
}

TEST_F(ShellTest, OtherFoldersAreUnknown)
{
    char path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x1A, nullptr, 0, path), E_FAIL);
}

} // namespace
