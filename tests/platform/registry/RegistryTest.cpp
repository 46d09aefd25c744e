#include "platform/registry/registry.h"

#include "support/ScratchFolder.h"
#include "support/XdgDataHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace registry_test {

using namespace testsupport;

namespace {

// Creates or opens `path` under `root` and returns the handle the call left. A failing call is
// recorded as a non-fatal failure naming the path, so the test goes on. When `disposition` is
// given, it receives whether the key was new or already there.
HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, disposition),
              ERROR_SUCCESS)
        << path;
    return key;
}

}  // namespace

// Values survive a restart of the store: they come back from the file under
// the application's folder, whatever the case of the names asked for.
TEST(Registry, ValuesSurviveRestart)
{
    ScratchFolder dir("registry-restart");
    XdgDataHome home(dir.Path().string());

    DWORD disposition = 0;
    // The scratch store is empty, so the disposition must report a new key.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Torvik Test\\Sub", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char text[] = "C:\\DXSDK\\Samples";
    const DWORD number = 0xDEADBEEF;
    // The blob and the name hold characters the text store has to escape or quote: zero and high
    // bytes, percent, double quotes and newline. The name also has brackets and '=', which the
    // file format uses for section headers and value separators.
    const BYTE blob[] = {0, 1, 0x80, 0xFF, '%', '"', '\n'};
    const char oddName[] = "odd \"name\" with %, ] and =\n";
    ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, oddName, 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    // A null name sets the key's default value, here an empty string of size 1 (only its
    // terminator), so the read-back can check that the size survives.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The store file must already be on disk, under the application's folder inside the data home.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Torvik" / "registry.txt"));
    EXPECT_EQ(RegistryStorePath(), (dir.Path() / "Torvik" / "registry.txt").string());

    // After the restart, the values can only come from the file.
    RegistryRestart();
    // Opening with a differently cased path must find the existing key, because key names compare
    // without regard to case.
    HKEY again = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\torvik test\\SUB", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);

    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\TORVIK TEST\\sub", 0, KEY_READ, &read), ERROR_SUCCESS);
    char textBack[64] = {};
    DWORD type = 0;
    DWORD size = sizeof(textBack);
    // Value names also match without regard to case: "PATH" finds "Path".
    ASSERT_EQ(RegQueryValueExA(read, "PATH", nullptr, &type, reinterpret_cast<BYTE*>(textBack), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The stored size includes the terminator, because sizeof(text) counted it when the value was
    // set.
    EXPECT_EQ(size, sizeof(text));
    EXPECT_STREQ(textBack, text);
    DWORD numberBack = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExA(read, "number", nullptr, &type, reinterpret_cast<BYTE*>(&numberBack), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(numberBack, number);
    BYTE blobBack[16] = {};
    size = sizeof(blobBack);
    // The odd name must come back intact through the file's quoting and escaping.
    ASSERT_EQ(RegQueryValueExA(read, oddName, nullptr, &type, blobBack, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(blob));
    EXPECT_EQ(std::memcmp(blobBack, blob, sizeof(blob)), 0);
    // A null data pointer with size 0 asks only for the size. The default value reports 1, its
    // terminator.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(read, "", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(RegCloseKey(read), ERROR_SUCCESS);
}

TEST(Registry, ErrorCodes)
{
    ScratchFolder dir("registry-errors");
    XdgDataHome home(dir.Path().string());
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Torvik");
    const DWORD value = 7;
    ASSERT_EQ(RegSetValueExA(key, "Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);

    HKEY missing = nullptr;
    // A missing key gives ERROR_FILE_NOT_FOUND, and the out handle stays null.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    DWORD size = 4;
    DWORD out = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Eight", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size),
              ERROR_FILE_NOT_FOUND);
    BYTE small[2] = {0x11, 0x22};
    size = sizeof(small);
    // A 2-byte buffer for a 4-byte DWORD gives ERROR_MORE_DATA. The call sets `size` to the 4
    // bytes needed and copies nothing into the buffer.
    EXPECT_EQ(RegQueryValueExA(key, "Seven", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 0x11);  // nothing written
    // A data buffer without a size pointer is rejected, because the call could not know the
    // buffer's length.
    EXPECT_EQ(RegQueryValueExA(key, "Seven", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
    // The address of a local variable is not a handle the store gave out.
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(&out), "Seven", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    // A doubled backslash makes an empty path component, which is invalid.
    EXPECT_EQ(RegCreateKeyExA(key, "a\\\\b", 0, nullptr, 0, KEY_READ, nullptr, &missing, nullptr),
              ERROR_INVALID_PARAMETER);
    // A single key name of 256 characters is over the length limit.
    EXPECT_EQ(RegCreateKeyExA(key, std::string(256, 'k').c_str(), 0, nullptr, 0, KEY_READ, nullptr, &missing, nullptr),
              ERROR_INVALID_PARAMETER);

    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Torvik", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    // The access asked for at open time is checked on each call. KEY_SET_VALUE cannot query, and
    // KEY_READ cannot set values or create subkeys.
    EXPECT_EQ(RegQueryValueExA(writeOnly, "Seven", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Torvik", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(readOnly, "Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(readOnly, "Child", 0, nullptr, 0, KEY_READ, nullptr, &missing, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
    RegCloseKey(readOnly);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Once closed, the handle is invalid, so closing it twice fails.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// A store that cannot be written keeps nothing of the change; a damaged file
// gives what can be read from it.
TEST(Registry, UnwritableAndDamagedStores)
{
    ScratchFolder dir("registry-damaged");
    {
        const std::string blocker = dir.File("blocker");
        // A plain file stands where the data folder must be created, so the store cannot be saved.
        // Creating the key then fails with ERROR_CANTWRITE, and the open that follows shows that
        // the key was not kept in memory either.
        WriteFileBytes(blocker, {'x'});  // a file where the folder should be
        XdgDataHome home(blocker);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_CANTWRITE);
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
    {
        std::filesystem::create_directories(dir.Path() / "home" / "Torvik");
        // A value line is "name"=type:data, where type is the Win32 value type. 4 is REG_DWORD
        // with little-endian hex bytes, 3 is REG_BINARY and 1 is REG_SZ with percent escapes. Each
        // malformed line must be dropped alone: a value before any section, a non-hex digit, an
        // unknown type, an odd count of hex digits, a line that is not a value, and a header with
        // an empty path component.
        const std::string text = "TORVIK-REGISTRY 1\n"
                                 "\"orphan\"=4:01000000\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Good]\n"
                                 "\"a\"=4:02000000\n"
                                 "\"b\"=4:0G000000\n"
                                 "\"c\"=x:00\n"
                                 "\"d\"=3:123\n"
                                 "garbage line\n"
                                 "[HKEY_LOCAL_MACHINE\\\\broken]\n"
                                 "\"e\"=4:05000000\n"
                                 "\"f\"=1:%zz\n";
        // The file is written before the data home points at it, so the store loads this text.
        WriteFileBytes(dir.Path() / "home" / "Torvik" / "registry.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
        XdgDataHome home((dir.Path() / "home").string());
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD value = 0;
        DWORD size = 4;
        // "4:02000000" is REG_DWORD bytes 02 00 00 00, read as little-endian 2.
        EXPECT_EQ(RegQueryValueExA(key, "a", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
        EXPECT_EQ(value, 2u);
        // "e" is looked up in Good to show that values after an unreadable header do not fall into
        // the section before it. "orphan" shows that values before any header are not attached to
        // the first section.
        for (const char* bad : {"b", "c", "d", "e", "orphan"}) {
            size = 4;
            EXPECT_EQ(RegQueryValueExA(key, bad, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_FILE_NOT_FOUND)
                << bad;
        }
        RegCloseKey(key);
    }
}

}  // namespace registry_test
