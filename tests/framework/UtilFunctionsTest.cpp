/*
 * Exercises the utility layer: finding the SDK media folder from a registry value, searching for
 * media files in a fixed order, reading and writing typed registry values, converting text between
 * character sets within fixed buffers, sending debug trace lines to a hook, and formatting and
 * parsing GUIDs. Tests that touch files or the registry first set the data home to a fresh scratch
 * folder through XdgDataHome, and the expectations show that values written in one test are absent
 * in the next. Sentinel bytes placed after output buffers check that no helper writes beyond the
 * size it was given.
 */
#include "framework/UtilFunctions.h"

#include "platform/win32/debugout.h"
#include "support/ScratchFolder.h"
#include "support/XdgDataHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace util_functions_test {

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Writes the SDK samples path under the machine key. A nonzero sizeOverride stores exactly that
// many bytes instead of the text plus terminator, so a test can store a value without its NUL.
void SetSdkPath(const std::string& value, DWORD sizeOverride = 0)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD size = sizeOverride ? sizeOverride : static_cast<DWORD>(value.size() + 1);
    ASSERT_EQ(RegSetValueExA(key, "DX81SDK Samples Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Runs in `folder` and goes back to the old current folder afterwards.
class InFolder {
public:
    // The old folder is read before switching, so the destructor can restore it even when an
    // assertion ends the test early.
    explicit InFolder(const fs::path& folder) : m_old(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

}  // namespace

// The media folder comes from the registry, with "\Media\" appended only
// when the whole text fits 260 characters.
TEST(UtilFunctions, SdkMediaPathIsBounded)
{
    ScratchFolder dir("util-media");
    XdgDataHome home(dir.Path().string());
    // No value is stored yet in the fresh data home, so the path is empty.
    EXPECT_STREQ(GetSdkMediaPath(), "");

    SetSdkPath("C:\\DXSDK\\Samples");
    EXPECT_STREQ(GetSdkMediaPath(), "C:\\DXSDK\\Samples\\Media\\");

    const std::string fits(252, 'p');  // 252 + 7 + terminator = 260
    SetSdkPath(fits);
    EXPECT_EQ(std::string(GetSdkMediaPath()), fits + "\\Media\\");
    // One character more and "\Media\" would no longer fit, so the whole result is dropped rather
    // than cut.
    SetSdkPath(std::string(253, 'p'));
    EXPECT_STREQ(GetSdkMediaPath(), "");
    SetSdkPath(std::string(259, 'p'));
    EXPECT_STREQ(GetSdkMediaPath(), "");
    SetSdkPath(std::string(400, 'p'));  // more than the buffer: ERROR_MORE_DATA
    EXPECT_STREQ(GetSdkMediaPath(), "");
    // The value fills all 260 bytes and leaves no room for a terminator, so it is rejected.
    SetSdkPath(std::string(260, 'q'), 260);  // fills the buffer without a terminator
    EXPECT_STREQ(GetSdkMediaPath(), "");
    // A three-byte value without a NUL is still read as "abc".
    SetSdkPath("abc", 3);  // short and unterminated
    EXPECT_STREQ(GetSdkMediaPath(), "abc\\Media\\");
}

TEST(UtilFunctions, FindMediaFileSearchOrder)
{
    ScratchFolder dir("util-find");
    XdgDataHome home((dir.Path() / "xdg").string());
    fs::create_directories(dir.Path() / "work" / "sub");
    fs::create_directories(dir.Path() / "sdk" / "Media");
    WriteFileBytes(dir.Path() / "work" / "sub" / "wall.png", {1});
    WriteFileBytes(dir.Path() / "work" / "here.png", {1});
    WriteFileBytes(dir.Path() / "sdk" / "Media" / "tree.png", {1});
    InFolder cwd(dir.Path() / "work" / "sub");
    // canonical resolves links in the scratch path, so it matches the full path that FindMediaFile
    // builds.
    const std::string work = fs::canonical(dir.Path() / "work").string();

    char output[MAX_PATH];
    // A relative path with a parent step: the full path, resolved.
    ASSERT_EQ(FindMediaFile(output, "..\\sub\\wall.png"), S_OK);
    EXPECT_EQ(std::string(output), work + "/sub/wall.png");
    // Not where the path says, but its bare name is in the current folder.
    ASSERT_EQ(FindMediaFile(output, "elsewhere\\wall.png"), S_OK);
    EXPECT_STREQ(output, "wall.png");
    // Without an SDK folder in the registry a missing file is found nowhere.
    EXPECT_EQ(FindMediaFile(output, "tree.png"), E_FAIL);
    EXPECT_STREQ(output, "tree.png");
    // The SDK's media folder.
    SetSdkPath((dir.Path() / "sdk").string());
    ASSERT_EQ(FindMediaFile(output, "tree.png"), S_OK);
    EXPECT_EQ(std::string(output), (dir.Path() / "sdk").string() + "\\Media\\tree.png");
    // A folder is not a file.
    EXPECT_EQ(FindMediaFile(output, ".."), E_FAIL);

    // Invalid arguments, and a name whose full path would pass 1024 characters, return before
    // touching the output.
    std::strcpy(output, "untouched");
    EXPECT_EQ(FindMediaFile(output, nullptr), E_INVALIDARG);
    EXPECT_EQ(FindMediaFile(nullptr, "x"), E_INVALIDARG);
    EXPECT_EQ(FindMediaFile(output, std::string(1100, 'n').c_str()), E_FAIL);  // no full path under 1024
    EXPECT_STREQ(output, "untouched");

    // Names longer than the output are never written past it.
    std::vector<char> small(16, '#');
    small.push_back('!');
    // The output size here is 16. A missing name longer than that leaves an empty string, and the
    // sentinel at index 16 shows nothing was written past the end.
    EXPECT_EQ(FindMediaFile(small.data(), "a-rather-long-missing-name.png", 16), E_FAIL);
    EXPECT_STREQ(small.data(), "");
    EXPECT_EQ(small[16], '!');
    // here.png sits in work, not in the current folder sub, so it is not found; its bare name fits
    // and is left in the output.
    EXPECT_EQ(FindMediaFile(small.data(), "here.png", 16), E_FAIL);
    EXPECT_STREQ(small.data(), "here.png");
    // A found file whose full path does not fit: its bare name still does.
    {
        InFolder up(dir.Path() / "work");
        // From work the path resolves to the file, but its full path is longer than 16 characters,
        // so the bare name is returned with S_OK.
        ASSERT_EQ(FindMediaFile(small.data(), "sub\\..\\here.png", 16), S_OK);
        EXPECT_STREQ(small.data(), "here.png");
    }
    EXPECT_EQ(small[16], '!');
}

TEST(UtilFunctions, RegistryValueHelpers)
{
    ScratchFolder dir("util-regvalues");
    XdgDataHome home(dir.Path().string());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Torvik", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // 5 is neither TRUE nor FALSE, so the read of a missing value visibly replaces it with the
    // default.
    BOOL flag = 5;
    EXPECT_EQ(ReadBoolRegKey(key, "Missing", &flag, TRUE), S_OK);
    EXPECT_EQ(flag, TRUE);
    EXPECT_EQ(WriteBoolRegKey(key, "Flag", FALSE), S_OK);
    EXPECT_EQ(ReadBoolRegKey(key, "Flag", &flag, TRUE), S_OK);
    EXPECT_EQ(flag, FALSE);

    const GUID fallback = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const GUID stored = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
    GUID guid{};
    EXPECT_EQ(ReadGuidRegKey(key, "Missing", &guid, fallback), S_OK);
    EXPECT_EQ(guid, fallback);
    EXPECT_EQ(WriteGuidRegKey(key, "Guid", stored), S_OK);
    // Reading after RegistryRestart checks that the stored GUID is still there when the registry
    // starts again.
    RegistryRestart();
    EXPECT_EQ(ReadGuidRegKey(key, "Guid", &guid, fallback), S_OK);
    EXPECT_EQ(guid, stored);
    // The reader takes whatever bytes the value has; the rest stays zero.
    EXPECT_EQ(WriteBoolRegKey(key, "Number", 0x12345678), S_OK);
    EXPECT_EQ(ReadGuidRegKey(key, "Number", &guid, fallback), S_OK);
    EXPECT_EQ(guid, (GUID{0x12345678, 0, 0, {}}));

    EXPECT_EQ(WriteStringRegKey(key, "Name", "Torvik"), S_OK);
    char text[16] = {};
    DWORD type = 0;
    DWORD size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The stored size includes the terminator: six letters plus one.
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(text, "Torvik");
    RegCloseKey(key);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Torvik", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    // On a key opened with KEY_READ, each writer returns E_FAIL.
    EXPECT_EQ(WriteBoolRegKey(readOnly, "Flag", TRUE), E_FAIL);
    EXPECT_EQ(WriteStringRegKey(readOnly, "Name", "x"), E_FAIL);
    EXPECT_EQ(WriteGuidRegKey(readOnly, "Guid", fallback), E_FAIL);
    RegCloseKey(readOnly);
}

TEST(UtilFunctions, ConversionsStayInsideTheirBuffers)
{
    // ANSI to wide: at most size - 1 characters and always a terminator.
    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    // Size 4 gives three characters and a terminator, and wide[4] keeps its '#'.
    ConvertAnsiToWide(wide, "abcdef", 4);
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"abc\0", 4));
    EXPECT_EQ(wide[4], u'#');
    // Size -1 removes the limit; the high bytes map through the ANSI code page to the three
    // characters shown.
    ConvertAnsiToWide(wide, "\x80\xE9\x9F!", -1);
    EXPECT_EQ(std::u16string(wide), u"\u20AC\u00E9\u0178!");
    std::fill(std::begin(wide), std::end(wide), u'#');
    // Size 0 writes nothing, not even a terminator.
    ConvertAnsiToWide(wide, "abc", 0);
    ConvertTextToWide(wide, "abc", 0);
    EXPECT_EQ(wide[0], u'#');

    // Wide to ANSI: characters without an ANSI form become '?'.
    char ansi[8];
    std::memset(ansi, '#', sizeof(ansi));
    ConvertWideToAnsi(ansi, u"x\u4E2D\u20ACy\U0001F600z", 7);
    EXPECT_STREQ(ansi, "x?\x80y?z");
    std::memset(ansi, '#', sizeof(ansi));
    // Size 3 keeps "ab" plus a terminator, and ansi[3] keeps its '#'.
    ConvertWideToText(ansi, u"abcdefgh", 3);
    EXPECT_EQ(std::string(ansi, 4), std::string("ab\0#", 4));

    // Text to ANSI: zero-filled to the size, cut with a terminator.
    std::memset(ansi, '#', sizeof(ansi));
    // The rest, up to size 6, is zero-filled, and ansi[6] is untouched.
    ConvertTextToAnsi(ansi, "abc", 6);
    EXPECT_EQ(std::string(ansi, 7), std::string("abc\0\0\0#", 7));
    // Size 5 cuts to four characters and a terminator; the zero at ansi[5] is left from the
    // previous call.
    ConvertAnsiToText(ansi, "abcdefghij", 5);
    EXPECT_EQ(std::string(ansi, 6), std::string("abcd\0\0", 6));
    std::memset(ansi, '#', sizeof(ansi));
    // Size 0, a negative size other than -1, and a null destination write nothing, while -1 copies
    // the whole string.
    ConvertTextToAnsi(ansi, "abc", 0);
    ConvertTextToAnsi(ansi, "abc", -5);
    ConvertTextToAnsi(nullptr, "abc", 4);
    EXPECT_EQ(ansi[0], '#');
    ConvertTextToAnsi(ansi, "abc", -1);
    EXPECT_STREQ(ansi, "abc");
}

TEST(UtilFunctions, DebugTraceSendsBoundedLines)
{
    std::vector<std::string> sent;
    SetDebugOutputHook([&](const char* text) { sent.emplace_back(text); });
    // Each trace reaches the hook as separate pieces: "file(line): ", the message, then a newline.
    EXPECT_EQ(DebugTrace("file.cpp", 42, S_OK, "hello"), S_OK);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "file.cpp(42): ");
    EXPECT_EQ(sent[1], "hello");
    EXPECT_EQ(sent[2], "\n");
    sent.clear();
    // A failing HRESULT adds a piece showing the value as eight hex digits before the newline,
    // making four pieces.
    EXPECT_EQ(DebugTrace("f.cpp", -1, E_FAIL, "bad"), E_FAIL);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "f.cpp(-1): ");
    EXPECT_EQ(sent[2], "(hr=80004005)\n");
    sent.clear();
    const std::string longName(1000, 'f');
    // The file name is cut to 255 characters, and a null message still sends three pieces.
    DebugTrace(longName.c_str(), 7, S_OK, nullptr);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], longName.substr(0, 255));
    SetDebugOutputHook(nullptr);
}

TEST(UtilFunctions, GuidText)
{
    const GUID mouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    char text[40];
    std::memset(text, '#', sizeof(text));
    // GuidToString writes 38 characters plus a terminator, and text[39] stays '#', so 39 bytes are
    // enough.
    GuidToString(&mouse, text);
    EXPECT_STREQ(text, "{6F1D2B60-D5A0-11CF-BFC7-444553540000}");
    EXPECT_EQ(std::strlen(text), 38u);
    EXPECT_EQ(text[39], '#');

    GUID back{};
    // Parsing accepts lowercase hex.
    EXPECT_TRUE(GuidFromString("{6f1d2b60-d5a0-11cf-bfc7-444553540000}", &back));
    EXPECT_EQ(back, mouse);
    back = mouse;
    // Without braces, or with too few digits in the last group, parsing fails and zeroes the
    // output.
    EXPECT_FALSE(GuidFromString("6F1D2B60-D5A0-11CF-BFC7-444553540000", &back));
    EXPECT_EQ(back, GUID{});
    back = mouse;
    EXPECT_FALSE(GuidFromString("{6F1D2B60-D5A0-11CF-BFC7-4445535400}", &back));
    EXPECT_EQ(back, GUID{});
    EXPECT_FALSE(GuidFromString(nullptr, &back));
}

}  // namespace util_functions_test
