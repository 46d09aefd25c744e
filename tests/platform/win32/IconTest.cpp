// Icons from program resources: the picture's pixels, pictures refused, the
// shared handle, and the class icon of a window.
#include "support/KeepGlLoaded.h"
#include "support/PngBytes.h"
#include "platform/win32/icon.h"
#include "platform/win32/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ICON_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ICON_TEST_ASAN 1
#endif
#endif
#ifdef ICON_TEST_ASAN
// The sanitizer runtime's count (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace icon_test {

using testsupport::PngBytes;

// Bytes of the heap in use now.
long long HeapInUse()
{
#ifdef ICON_TEST_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Registers a class of windows that holds `icon`.
void RegisterIconClass(const char* name, HICON icon)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassA(&wc), 0);
}

void SetIconResource(const std::vector<BYTE>& bytes, const char* name = "#101", const char* type = "#14")
{
    AddProgramResource(name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

const std::vector<DWORD> kCorners = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF};

TEST(Icon, LoadIconAnswersThePixelsOfAPictureResourceAndRefusesOthers)
{
    const std::vector<BYTE> png = PngBytes(2, 2, kCorners);
    const std::vector<BYTE> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::string text = "not a picture at all";
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;   // empty: no resource
        int width, height;         // 0: no icon
        std::vector<DWORD> pixels; // the first ones
    };
    const std::vector<Case> cases = {
        {"PNG with alpha", png, 2, 2, kCorners},
        {"PNG without alpha", PngBytes(1, 2, {0x00123456, 0x80FFFFFF}, false), 1, 2, {0xFF123456, 0xFFFFFFFF}},
        {"largest side accepted", PngBytes(kMaxIconSide, 1, {0xFF00FF00}), static_cast<int>(kMaxIconSide), 1,
         {0xFF00FF00}},
        {"side over the largest", PngBytes(kMaxIconSide + 1, 1, {0xFF00FF00}), 0, 0, {}},
        {"not a picture", std::vector<BYTE>(text.begin(), text.end()), 0, 0, {}},
        {"truncated PNG", truncated, 0, 0, {}},
        {"missing resource", {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearProgramResources();
        if (!c.bytes.empty())
            SetIconResource(c.bytes);
        const HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
        if (c.width == 0) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, c.width);
        EXPECT_EQ(icon->height, c.height);
        ASSERT_EQ(icon->pixels.size(), static_cast<size_t>(c.width * c.height));
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(icon->pixels[i], c.pixels[i]) << "pixel " << i;
    }
    ClearProgramResources();
}

TEST(Icon, ReadingRefusesAnOverLargePictureWithItsSize)
{
    HICON__ icon;
    std::string error;
    const std::vector<BYTE> png = PngBytes(1, kMaxIconSide + 1, {0xFF000000});
    EXPECT_FALSE(ReadIconPicture(png.data(), png.size(), icon, &error));
    EXPECT_EQ(error, "picture too large (1 x 257)");
    EXPECT_TRUE(icon.pixels.empty());
}

TEST(Icon, TheSameResourceAnswersTheSameIconUntilItsBytesChange)
{
    ClearProgramResources();
    SetIconResource(PngBytes(2, 2, kCorners));
    const HICON first = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), first);
    // An icon of another number is another icon.
    SetIconResource(PngBytes(1, 1, {0xFF00FF00}), "#102");
    const HICON other = LoadIconA(nullptr, MAKEINTRESOURCEA(102));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(first->pixels[0], 0xFFFF0000u);

    RegisterIconClass("Icon Holder", first);
    SetIconResource(PngBytes(1, 1, {0xFF0000FF}));
    const HICON replaced = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->width, 1);
    EXPECT_EQ(replaced->pixels[0], 0xFF0000FFu);
    // The old handle stays valid for the class that holds it.
    EXPECT_EQ(first->width, 2);
    EXPECT_EQ(first->pixels[0], 0xFFFF0000u);
    EXPECT_TRUE(UnregisterClassA("Icon Holder", nullptr));
    // Another type of the same number is no icon.
    ClearProgramResources();
    SetIconResource(PngBytes(1, 1, {0xFF0000FF}), "#101", "#3");
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), nullptr);
    ClearProgramResources();
}

// The icons of replaced bytes that no class holds are freed: memory stays
// bounded however often the bytes change; a held one lives until its class
// is unregistered.
TEST(Icon, ReplacingTheBytesAgainAndAgainKeepsOnlyTheHeldIcons)
{
    ClearProgramResources();
    SetIconResource(PngBytes(kMaxIconSide, kMaxIconSide, kCorners));
    const HICON held = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(held, nullptr);
    RegisterIconClass("Held Icon", held);
    const std::vector<BYTE> even = PngBytes(64, 64, {0xFF00FF00}), odd = PngBytes(64, 64, {0xFF0000FF});
    constexpr int kReplacements = 3000; // 48 MB of 64 x 64 icons if every one were kept

    const long long before = HeapInUse();
    for (int i = 0; i < kReplacements; ++i) {
        SetIconResource(i % 2 ? odd : even);
        const HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->pixels[0], i % 2 ? 0xFF0000FFu : 0xFF00FF00u);
    }
    EXPECT_LT(HeapInUse() - before, 1 << 20);
    EXPECT_EQ(held->width, static_cast<int>(kMaxIconSide));
    EXPECT_EQ(held->pixels[0], kCorners[0]);

    // Its class gone, the held icon (256 KB of pixels) goes too.
    const long long whileHeld = HeapInUse();
    EXPECT_TRUE(UnregisterClassA("Held Icon", nullptr));
    EXPECT_GE(whileHeld - HeapInUse(), static_cast<long long>(kMaxIconSide * kMaxIconSide * sizeof(DWORD)));
    ClearProgramResources();
}

// SDL keeps the icon of a window to itself (the offscreen driver shows none):
// the screen test checks the icon the X server gets.
TEST(Icon, AWindowOfAClassWithAnIconCarriesIt)
{
    ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
    ClearProgramResources();
    SetIconResource(PngBytes(4, 4, kCorners));
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(wc.hIcon, nullptr);
    wc.lpszClassName = "Icon Window";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // New bytes for the resource make a new icon; the class keeps its own.
    SetIconResource(PngBytes(2, 2, kCorners));
    ASSERT_NE(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), wc.hIcon);
    HWND hwnd = CreateWindowA("Icon Window", "icon", WS_VISIBLE | WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(hwnd, GCLP_HICON)), wc.hIcon);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassA("Icon Window", nullptr));
    ClearProgramResources();
}

// An icon of replaced bytes held by two classes lives until both are gone.
TEST(Icon, AnIconTwoClassesHoldOutlivesOneOfThem)
{
    ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
    ClearProgramResources();
    SetIconResource(PngBytes(4, 4, kCorners));
    const HICON shared = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(shared, nullptr);
    RegisterIconClass("First Holder", shared);
    RegisterIconClass("Second Holder", shared);
    SetIconResource(PngBytes(2, 2, kCorners));
    ASSERT_NE(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), shared);
    EXPECT_TRUE(UnregisterClassA("First Holder", nullptr));

    // The sanitizer build sees a freed icon read here.
    HWND hwnd = CreateWindowA("Second Holder", "icon", WS_VISIBLE | WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(hwnd, GCLP_HICON)), shared);
    EXPECT_EQ(shared->width, 4);
    EXPECT_EQ(shared->pixels[0], kCorners[0]);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassA("Second Holder", nullptr));
    ClearProgramResources();
}

} // namespace icon_test
