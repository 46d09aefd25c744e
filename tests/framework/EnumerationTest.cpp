/*
 * Runs the application's device enumeration against scripted recording adapters and checks what it
 * keeps. The checks cover the mode list after filtering, de-duplication and sorting, the default
 * mode, the chosen behaviour and depth/stencil format, windowed support, and which adapters
 * survive. Each test builds a fresh TestApp with MakeApp, fills the shared script with display
 * formats and adapters, then calls Enumerate, which gives the app a recording Direct3D object and
 * runs BuildDeviceList. ModeList turns a device's mode table into "width x height/format" strings
 * so a whole table compares in one assertion.
 */
#include "FrameworkTestSupport.h"

namespace enumeration_test {

namespace {

using namespace fwtest;

constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8, A8 = D3DFMT_A8R8G8B8, R565 = D3DFMT_R5G6B5, X555 = D3DFMT_X1R5G5B5;

// Reads only the first modeCount entries, so anything past the count never reaches the comparison;
// the format is printed as its integer enum value.
std::vector<std::string> ModeList(const DeviceInfo& d)
{
    std::vector<std::string> out;
    for (UINT i = 0; i < d.modeCount; ++i)
        out.push_back(std::to_string(d.modes[i].width) + "x" + std::to_string(d.modes[i].height) + "/" +
                      std::to_string(d.modes[i].format));
    return out;
}

class EnumerationTest : public FrameworkTest {};

TEST_F(EnumerationTest, KeepsUsableModesOnceSortedByFormatThenSize)
{
    MakeApp();
    script->displayFormats = {X8, R565, X555, A8};
    // The eleven modes mix refresh-rate duplicates (640x480 at 60 and 75, 1024x768 at 60 and 85)
    // with sizes the expected list shows are dropped: 639x480 and 600x800 are under 640 wide and
    // 640x400 is not above 400 high, while 640x401 is kept.
    script->adapters = {Adapter({{1024, 768, 60, X8}, {640, 400, 60, X8}, {640, 480, 60, X8}, {600, 800, 60, X8},
                                 {640, 480, 75, X8}, {800, 600, 60, R565}, {640, 480, 60, R565}, {1024, 768, 85, X8},
                                 {800, 600, 60, X555}, {639, 480, 60, X8}, {640, 401, 60, X8}})};
    ASSERT_EQ(Enumerate(), S_OK);
    ASSERT_EQ(app->adapterCount, 1u);
    const DeviceInfo& d = app->adapters[0].devices[0];
    EXPECT_EQ(app->adapters[0].deviceCount, 1u);
    EXPECT_EQ(d.deviceType, D3DDEVTYPE_HAL);
    EXPECT_STREQ(d.description, "3D Hardware");
    // X1R5G5B5 (24) before R5G6B5 (23) before X8R8G8B8 (22); each by width then height.
    const std::vector<std::string> expected = {"800x600/24", "640x480/23", "800x600/23",
                                               "640x401/22", "640x480/22", "1024x768/22"};
    // Duplicates differing only in refresh rate appear once, and within X8R8G8B8 640x401 comes
    // before 640x480 because height breaks the width tie.
    EXPECT_EQ(ModeList(d), expected);
    // Default: the first 640 x 480 16-bit mode.
    EXPECT_EQ(d.currentModeIndex, 1u);
    // Hardware T&L without a pure device: hw vp; the depth search with
    // 24 bits and no stencil takes D24X8 first.
    EXPECT_EQ(d.modes[0].behavior, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    EXPECT_EQ(d.modes[0].depthStencilFormat, D3DFMT_D24X8);
    // The adapter's desktop format defaults to X8R8G8B8, which is among the device's usable
    // formats, so windowed use is possible and chosen.
    EXPECT_TRUE(d.canDoWindowed);
    EXPECT_TRUE(d.windowed);
    EXPECT_EQ(d.multiSampleWindowed, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(app->currentAdapter, 0u);
}

// One default-mode scenario: the adapter's modes in their listed order and the expected default as
// a ModeList string.
struct DefaultCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    std::string expected;
};

TEST_F(EnumerationTest, DefaultModeRule)
{
    // In the third case the default is the first mode after sorting, 800x600/23, even though it is
    // listed last; in the second it is the later of the two 640x480 entries in sorted order.
    const DefaultCase cases[] = {
        {"16-bit 640x480 wins whatever the order", {{640, 480, 60, X8}, {800, 600, 60, X8}, {640, 480, 60, R565}},
         "640x480/23"},
        {"last 640x480 when none is 16-bit", {{640, 480, 60, X8}, {640, 480, 60, A8}, {1024, 768, 60, A8}},
         "640x480/21"},
        {"first mode without 640x480", {{1024, 768, 60, X8}, {800, 600, 60, X8}, {800, 600, 60, R565}},
         "800x600/23"},
    };
    // A fresh app per case keeps enumeration state from one case out of the next; SCOPED_TRACE
    // tags any failure with the case name.
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeApp();
        script->displayFormats = {X8, R565, A8};
        script->adapters = {Adapter(c.modes)};
        ASSERT_EQ(Enumerate(), S_OK);
        const DeviceInfo& d = app->adapters[0].devices[0];
        // Guards the index before it is used to index the ModeList vector.
        ASSERT_LT(d.currentModeIndex, d.modeCount);
        EXPECT_EQ(ModeList(d)[d.currentModeIndex], c.expected);
    }
}

TEST_F(EnumerationTest, BehaviourFallbackAndLastTriedIsStored)
{
    MakeApp();
    script->adapters = {Adapter({{640, 480, 60, X8}})};
    // With pure-device support added to the default HAL caps, the hook accepts only mixed vertex
    // processing, so enumeration has to step past every behaviour it prefers before reaching that
    // one.
    script->adapters[0].caps.DevCaps |= D3DDEVCAPS_PUREDEVICE;
    app->confirmHook = [](const D3DCAPS8*, DWORD behavior, D3DFORMAT) {
        return behavior == D3DCREATE_MIXED_VERTEXPROCESSING ? S_OK : E_FAIL;
    };
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(app->adapters[0].devices[0].modes[0].behavior, static_cast<DWORD>(D3DCREATE_MIXED_VERTEXPROCESSING));
    std::vector<DWORD> tried;
    // Only confirms for X8R8G8B8 are kept, so attempts for other formats do not interleave with
    // the sequence being checked.
    for (const auto& c : app->confirms)
        if (c.format == X8)
            tried.push_back(c.behavior);
    const std::vector<DWORD> expected = {0x50, 0x40, 0x80};
    EXPECT_EQ(tried, expected);

    // Without hardware T&L only software processing is tried.
    MakeApp();
    // MakeApp replaced only the app: the script and the adapter set above carry over, and without
    // a hook the default ConfirmDevice (alpha texture caps) applies.
    script->adapters[0].caps.DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    ASSERT_EQ(Enumerate(), S_OK);
    EXPECT_EQ(app->adapters[0].devices[0].modes[0].behavior, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
}

TEST_F(EnumerationTest, DepthStencilSearchFollowsTheMinimums)
{
    struct Case {
        DWORD depth, stencil;
        std::vector<D3DFORMAT> available;
        D3DFORMAT expected; // UNKNOWN: none found
    };
    const Case cases[] = {
        {24, 0, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, D3DFMT_D24X8},
        {16, 0, {D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D16},
        {24, 8, {D3DFMT_D24X8, D3DFMT_D24S8}, D3DFMT_D24S8},
        {24, 4, {D3DFMT_D24X4S4, D3DFMT_D32}, D3DFMT_D24X4S4},
        {32, 0, {D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32},
        {24, 0, {D3DFMT_D16}, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "/" << c.stencil);
        MakeApp();
        script->depthFormats = c.available;
        // FindDepthStencilFormat is called directly, so the app needs its Direct3D object without
        // going through BuildDeviceList.
        app->d3d = Direct3DCreate8Recording(script);
        app->minDepthBits = c.depth;
        app->minStencilBits = c.stencil;
        D3DFORMAT found = D3DFMT_UNKNOWN;
        // The result must be true exactly when a format is expected. Traced cases: 24/0 takes
        // D24X8 though D24S8 is listed first, 24/4 takes D24X4S4 over D32, and 24/0 with only D16
        // finds nothing and leaves found as UNKNOWN.
        EXPECT_EQ(app->FindDepthStencilFormat(0, D3DDEVTYPE_HAL, X8, &found), c.expected != D3DFMT_UNKNOWN);
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(EnumerationTest, DesktopFormatTheDeviceCannotUseMeansNoWindow)
{
    MakeApp();
    script->displayFormats = {X8, R565};
    // The desktop format X1R5G5B5 is not among the display formats, so the adapter is kept with
    // its one mode but cannot run in a window.
    script->adapters = {Adapter({{640, 480, 60, X8}}, X555)};
    EXPECT_EQ(Enumerate(), D3DAPPERR_NOWINDOWABLEDEVICES);
    EXPECT_EQ(app->adapterCount, 1u);
    EXPECT_FALSE(app->adapters[0].devices[0].canDoWindowed);
    EXPECT_EQ(app->adapters[0].devices[0].modeCount, 1u);
}

TEST_F(EnumerationTest, NoUsableModeMeansNoAdapter)
{
    MakeApp();
    // Both modes fail the size filter, so the device has no modes and the adapter is not listed.
    script->adapters = {Adapter({{640, 400, 60, X8}, {320, 240, 60, X8}})};
    EXPECT_EQ(Enumerate(), D3DAPPERR_NOCOMPATIBLEDEVICES);
    EXPECT_EQ(app->adapterCount, 0u);

    // A device refused by ConfirmDevice for every format lists nothing either.
    MakeApp();
    script->adapters = {Adapter({{640, 480, 60, X8}})};
    // Clearing alpha texture caps makes TestApp's default ConfirmDevice refuse every behaviour and
    // format.
    script->adapters[0].caps.TextureCaps &= ~D3DPTEXTURECAPS_ALPHA;
    EXPECT_EQ(Enumerate(), D3DAPPERR_NOCOMPATIBLEDEVICES);
}

TEST_F(EnumerationTest, DroppedAdapterKeepsTheRealOrdinalAndStartAdapterCanDoWindowed)
{
    MakeApp();
    // The first adapter's only mode is too small, the second's desktop format is not usable for a
    // window, and only the third can run windowed.
    script->adapters = {Adapter({{320, 200, 60, X8}}, X8, "no modes"),
                        Adapter({{640, 480, 60, X8}}, D3DFMT_R8G8B8, "full screen only"),
                        Adapter({{640, 480, 60, X8}}, X8, "windowed")};
    ASSERT_EQ(Enumerate(), S_OK);
    ASSERT_EQ(app->adapterCount, 2u);
    EXPECT_STREQ(app->adapters[0].identifier.Description, "full screen only");
    EXPECT_EQ(app->adapters[0].ordinal, 1u);
    EXPECT_EQ(app->adapters[1].ordinal, 2u);
    // currentAdapter is the index into the compacted table (1), while ordinal keeps the adapter's
    // position in the script (2).
    EXPECT_EQ(app->currentAdapter, 1u);

    // The device is created on the adapter's own ordinal.
    app->hWnd = nullptr;
    app->currentMode = nullptr;
    app->clientRect = {0, 0, 640, 480};
    ASSERT_EQ(app->Initialize3DEnvironment(TRUE), S_OK);
    const d3d::RecordedCall* create = script->log->Last("CreateDevice");
    ASSERT_NE(create, nullptr);
    // The first CreateDevice argument is the adapter ordinal 2, not the table index 1.
    EXPECT_EQ(create->args[0], 2);
    app->Cleanup3DEnvironment();
}

TEST_F(EnumerationTest, FixedTablesFillUpToTheirSize)
{
    MakeApp();
    // 12 adapters, each with far more distinct modes and formats than the tables hold.
    std::vector<D3DDISPLAYMODE> modes;
    // 130 widths 640 to 769 in X8R8G8B8, followed by 30 invented formats 100 to 129 at 800x600.
    for (UINT w = 640; w < 640 + 130; ++w)
        modes.push_back({w, 480, 60, X8});
    for (UINT f = 100; f < 130; ++f)
        modes.push_back({800, 600, 60, static_cast<D3DFORMAT>(f)});
    for (int i = 0; i < 12; ++i)
        script->adapters.push_back(Adapter(modes));
    // The default script already holds one adapter; erasing it leaves exactly the twelve built
    // here.
    script->adapters.erase(script->adapters.begin());
    ASSERT_EQ(script->adapters.size(), 12u);
    ASSERT_EQ(Enumerate(), S_OK);
    // Twelve adapters are offered, but the adapter table stops at kMaxAdapters.
    EXPECT_EQ(app->adapterCount, kMaxAdapters);
    for (UINT a = 0; a < app->adapterCount; ++a) {
        const DeviceInfo& d = app->adapters[a].devices[0];
        EXPECT_LE(d.modeCount, kMaxAdapterDisplayModes);
        EXPECT_EQ(d.modeCount, 100u); // the first 100 distinct X8R8G8B8 sizes
        // Index 99 is the hundredth width: 640 + 99 = 739.
        EXPECT_EQ(d.modes[99].width, 739u);
    }
}

} // namespace

}  // namespace enumeration_test
