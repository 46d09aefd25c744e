/*
 * Tests GetFullPathNameA: backslashes become slashes, "." and repeated separators are dropped,
 * ".." above the root stays at the root, and the file part points at the last name or is null
 * after a trailing separator. It also checks the results for a short buffer and for empty or null
 * input.
 */
#include "platform/win32/fullpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(FullPath, ResolvesNamesAndReportsSizes)
{
    struct Case {
        const char* in;
        const char* out;
        const char* filePart;  // null: none
    } cases[] = {
        {"\\a\\b\\..\\c.txt", "/a/c.txt", "c.txt"},
        {"/a/./b//c", "/a/b/c", "c"},
        {"\\..\\..\\x", "/x", "x"},
        {"/a/b/", "/a/b/", nullptr},
        {"\\", "/", nullptr},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // filePart starts pointing at the buffer, so a null result shows that the call cleared it.
        char* filePart = buffer;
        const DWORD length = GetFullPathNameA(c.in, sizeof(buffer), buffer, &filePart);
        EXPECT_EQ(length, std::strlen(c.out)) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
        if (c.filePart)
            EXPECT_STREQ(filePart, c.filePart) << c.in;
        else
            EXPECT_EQ(filePart, nullptr) << c.in;
    }
    // Too small: the size needed, terminator included, and the buffer untouched.
    char small[4] = {'#', '#', '#', '#'};
    // "/abcd" needs 5 characters plus the terminator, so 6 is returned and the 4-byte buffer stays
    // untouched.
    EXPECT_EQ(GetFullPathNameA("/abcd", sizeof(small), small, nullptr), 6u);
    EXPECT_EQ(small[0], '#');
    EXPECT_EQ(GetFullPathNameA("", sizeof(small), small, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof(small), small, nullptr), 0u);
}
