// D3DX texture creation on the recording device: formats, mip chains, sizes,
// caps, colour keys, DXT kept as stored, pools, and pictures that must fail.
#include "platform/d3dx8/d3dx8tex.h"

#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace texture_create_test {

using namespace texture_test;

namespace {

// A w x h picture: texel (x, y) = colour(x, y).
template <typename F>
std::vector<DWORD> Texels(UINT w, UINT h, F colour)
{
    // Row-major order: texel (x, y) is at index y · w + x.
    std::vector<DWORD> t;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            t.push_back(colour(x, y));
    return t;
}

std::vector<DWORD> Solid(UINT w, UINT h, DWORD c)
{
    // w is widened to size_t before the multiply.
    return std::vector<DWORD>(std::size_t{w} * h, c);
}

// Each test runs against a recording device, and resources are counted from the point where Start
// last opened one.
class TextureCreateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(nullptr)); }
    // A new device on `script` (the default script when null).
    void Start(std::shared_ptr<RecordingScript> script)
    {
        // The old device is closed first, so Start can reopen with a different script. The base
        // count is taken after opening, so NewResources counts only what the test creates.
        m_device.Close();
        ASSERT_NO_FATAL_FAILURE(m_device.Open(std::move(script)));
        m_base = m_device.recording()->LiveResourceCount();
    }
    void TearDown() override
    {
        // Textures are released before the device is closed.
        for (IDirect3DTexture8* t : m_made)
            t->Release();
        m_made.clear();
        m_device.Close();
    }
    IDirect3DDevice8* device() const { return m_device.device; }
    std::size_t NewResources() const { return m_device.recording()->LiveResourceCount() - m_base; }

    // Creates through the Ex form; the texture is released at the end of the test.
    IDirect3DTexture8* Create(const std::vector<BYTE>& file, UINT w = D3DX_DEFAULT, UINT h = D3DX_DEFAULT,
                              UINT levels = D3DX_DEFAULT, D3DFORMAT format = D3DFMT_UNKNOWN, D3DCOLOR key = 0,
                              D3DPOOL pool = D3DPOOL_MANAGED, D3DXIMAGE_INFO* info = nullptr)
    {
        IDirect3DTexture8* t = nullptr;
        // The arguments are size, levels, usage 0, format, pool, default filter and mip filter,
        // colour key and info, with no palette.
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            device(), file.data(), static_cast<UINT>(file.size()), w, h, levels, 0, format, pool, D3DX_DEFAULT,
            D3DX_DEFAULT, key, info, nullptr, &t);
        EXPECT_EQ(hr, D3D_OK);
        // Only successful creations are kept; a failed one returns null and is not tracked.
        if (t)
            m_made.push_back(t);
        return t;
    }

    RecordingTestDevice m_device;
    std::vector<IDirect3DTexture8*> m_made;
    std::size_t m_base = 0;
};

TEST_F(TextureCreateTest, FormatFollowsThePicture)
{
    // Red holds x, green holds y, blue is 7 and alpha is 0x80, so every texel is distinct and
    // traceable to its position.
    const std::vector<DWORD> texels = Texels(5, 3, [](UINT x, UINT y) { return 0x80000000u | (x << 16) | (y << 8) | 7; });
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        D3DFORMAT format;
    } cases[] = {
        {"TGA 32-bit", MakeTga(5, 3, texels, true), D3DFMT_A8R8G8B8},
        {"TGA 24-bit", MakeTga(5, 3, texels, false), D3DFMT_X8R8G8B8},
        {"DDS DXT1", MakeDxtDds(false, 8, 8, {0xFF00FF00}), D3DFMT_DXT1},
        {"DDS DXT5", MakeDxtDds(true, 8, 8, {0x40FF0000}), D3DFMT_DXT5},
        {"PNG RGBA", ReadFileBytes("/usr/share/assimp/models/glTF2/ClearCoat-glTF/PartialCoating_Alpha.png"),
         D3DFMT_A8R8G8B8},
        {"PNG RGB", ReadFileBytes("/usr/share/assimp/models/LWO/LWO2/boxuv.png"), D3DFMT_X8R8G8B8},
        {"JPEG", ReadFileBytes("/usr/share/assimp/models/3DS/IMAGE1.jpg"), D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The PNG and JPEG inputs are read from files on disk and come back empty when those files
        // are absent.
        ASSERT_FALSE(c.file.empty()) << "input missing";
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device(), c.file.data(), static_cast<UINT>(c.file.size()), &t),
                  D3D_OK);
        m_made.push_back(t);
        EXPECT_EQ(LevelDesc(t).Format, c.format);
        EXPECT_EQ(LevelDesc(t).Pool, D3DPOOL_MANAGED);
    }
    // Texels arrive as stored; X8R8G8B8 has its X byte set.
    EXPECT_EQ(Texel32(m_made[0], 0, 4, 2), texels[2 * 5 + 4]);
    EXPECT_EQ(Texel32(m_made[1], 0, 4, 2), texels[2 * 5 + 4] | 0xFF000000u);
}

TEST_F(TextureCreateTest, KeepsTheSizeAndBuildsTheFullMipChain)
{
    const std::vector<BYTE> file = MakeTga(100, 37, Solid(100, 37, 0xFF336699), false);
    D3DXIMAGE_INFO info{};
    // Height 0 and levels 0 keep the file's size and build every level.
    IDirect3DTexture8* t = Create(file, D3DX_DEFAULT, 0, 0, D3DFMT_UNKNOWN, 0, D3DPOOL_MANAGED, &info);
    ASSERT_NE(t, nullptr);
    // Worked: halving with rounding down gives 100→50→25→12→6→3→1 and 37→18→9→4→2→1→1. The chain
    // stops when both sides reach 1, giving 7 levels.
    const UINT sizes[][2] = {{100, 37}, {50, 18}, {25, 9}, {12, 4}, {6, 2}, {3, 1}, {1, 1}};
    ASSERT_EQ(t->GetLevelCount(), 7u);
    for (UINT i = 0; i < 7; ++i) {
        EXPECT_EQ(LevelDesc(t, i).Width, sizes[i][0]) << i;
        EXPECT_EQ(LevelDesc(t, i).Height, sizes[i][1]) << i;
    }
    EXPECT_EQ(Texel32(t, 6, 0, 0), 0xFF336699u);
    EXPECT_EQ(info.Width, 100u);
    EXPECT_EQ(info.Height, 37u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    // The info describes the file (one level, 24-bit), not the X8R8G8B8 texture that was created.
    EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);

    // A box-filtered level averages the 2 x 2 texels above it.
    const std::vector<BYTE> checker =
        MakeTga(4, 4, Texels(4, 4, [](UINT x, UINT y) { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u; }), true);
    IDirect3DTexture8* c = Create(checker);
    ASSERT_EQ(c->GetLevelCount(), 3u);
    const DWORD grey = Texel32(c, 1, 1, 1);
    EXPECT_EQ(grey >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(grey & 0xFF), 128, 1);
}

TEST_F(TextureCreateTest, LevelsAndSizesAsAskedFor)
{
    const std::vector<BYTE> file = MakeTga(64, 32, Solid(64, 32, 0xFF102030), false);
    // A level count of 50 on 64 x 32 is cut to the full chain of 7 levels (64 down to 1). For 16 x
    // 16 the default chain has 5 levels. A size of 100 x 8 that is not a power of two is kept as
    // asked.
    const struct {
        UINT w, h, levels;
        UINT outW, outH, outLevels;
    } cases[] = {
        {0, 0, 1, 64, 32, 1},
        {D3DX_DEFAULT, D3DX_DEFAULT, 3, 64, 32, 3},
        {D3DX_DEFAULT, D3DX_DEFAULT, 50, 64, 32, 7},
        {16, 16, D3DX_DEFAULT, 16, 16, 5},
        {100, 8, 2, 100, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << c.levels << " levels");
        IDirect3DTexture8* t = Create(file, c.w, c.h, c.levels);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(LevelDesc(t).Width, c.outW);
        EXPECT_EQ(LevelDesc(t).Height, c.outH);
        EXPECT_EQ(t->GetLevelCount(), c.outLevels);
        // The far-corner texel checks that the content fills the resized level.
        EXPECT_EQ(Texel32(t, 0, c.outW - 1, c.outH - 1), 0xFF102030u);
    }
}

TEST_F(TextureCreateTest, RequestedFormatsConvert)
{
    const std::vector<BYTE> file = MakeTga(4, 4, Solid(4, 4, 0xFFFF0000), false);
    const struct {
        D3DFORMAT asked, made;
        DWORD texel;   // level 0, texel (0, 0)
        UINT bytes;
    } cases[] = {
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0xF800, 2},
        {D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, 0xFF00, 2},
        {D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, 0xFC00, 2},
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 0xFFFF0000, 4},
        {D3DFMT_L8, D3DFMT_X8R8G8B8, 0xFFFF0000, 4},    // not written: the nearest without alpha
        {D3DFMT_A8, D3DFMT_A8R8G8B8, 0xFFFF0000, 4},    // not written: the nearest with alpha
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        IDirect3DTexture8* t = Create(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, c.asked);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(LevelDesc(t).Format, c.made);
        const std::vector<BYTE> bytes = LevelBytes(t, 0);
        DWORD texel = 0;
        // Only the format's own byte count is copied, so the upper half stays zero for the 2-byte
        // formats.
        std::memcpy(&texel, bytes.data(), c.bytes);
        EXPECT_EQ(texel, c.texel);
    }
    // DXT as asked: compressed.
    IDirect3DTexture8* t = Create(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_DXT1);
    EXPECT_EQ(LevelDesc(t).Format, D3DFMT_DXT1);
    // A 4 x 4 picture is a single DXT1 block of 8 bytes.
    EXPECT_EQ(LevelBytes(t, 0).size(), 8u);
}

TEST_F(TextureCreateTest, DxtKeepsTheFilesBlocksAndLevels)
{
    // Five colours give five stored levels: 16, 8, 4, 2 and 1.
    const std::vector<DWORD> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    const std::vector<BYTE> file = MakeDxtDds(false, 16, 16, colours);
    IDirect3DTexture8* t = Create(file);
    ASSERT_EQ(t->GetLevelCount(), 5u);
    // The level data starts after the 128-byte DDS magic and header. Each level must equal the
    // next run of file bytes.
    std::size_t at = 128;
    for (UINT i = 0; i < 5; ++i) {
        const std::vector<BYTE> level = LevelBytes(t, i);
        ASSERT_LE(at + level.size(), file.size());
        EXPECT_TRUE(std::equal(level.begin(), level.end(), file.begin() + static_cast<std::ptrdiff_t>(at))) << i;
        at += level.size();
    }
    // Two stored levels: the rest of the chain is made, still DXT.
    IDirect3DTexture8* two = Create(MakeDxtDds(true, 16, 16, {0x80FF0000, 0x8000FF00}));
    EXPECT_EQ(two->GetLevelCount(), 5u);
    EXPECT_EQ(LevelDesc(two, 4).Format, D3DFMT_DXT5);
    const std::vector<BYTE> second = LevelBytes(two, 1);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), MakeDxtDds(true, 16, 16, {0x80FF0000, 0x8000FF00}).begin() +
                                                             128 + 16 * 16));
}

TEST_F(TextureCreateTest, DeviceCapsShapeTheTexture)
{
    const std::vector<BYTE> file = MakeTga(100, 37, Solid(100, 37, 0xFF808080), false);
    const struct {
        const char* what;
        DWORD addCaps, removeCaps;
        UINT maxWidth;
        UINT w, h, levels;
    } cases[] = {
        {"powers of two", D3DPTEXTURECAPS_POW2, 0, 4096, 128, 64, 8},
        {"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 0, 4096, 128, 128, 8},
        {"maximum width", 0, 0, 64, 64, 37, 7},
        {"no mip maps", 0, D3DPTEXTURECAPS_MIPMAP, 4096, 100, 37, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case copies the default script and changes only its caps.
        auto script = std::make_shared<RecordingScript>(RecordingScript::Default());
        D3DCAPS8& caps = script->adapters[0].caps;
        caps.TextureCaps = (caps.TextureCaps | c.addCaps) & ~c.removeCaps;
        caps.MaxTextureWidth = c.maxWidth;
        // The textures are released before Start closes the device that owns them.
        for (IDirect3DTexture8* t : m_made)
            t->Release();
        m_made.clear();
        ASSERT_NO_FATAL_FAILURE(Start(script));
        IDirect3DTexture8* t = Create(file);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(LevelDesc(t).Width, c.w);
        EXPECT_EQ(LevelDesc(t).Height, c.h);
        EXPECT_EQ(t->GetLevelCount(), c.levels);
    }
}

TEST_F(TextureCreateTest, ColourKeyMakesTransparentBlack)
{
    const DWORD magenta = 0xFFFF00FF;
    const std::vector<DWORD> texels = Texels(4, 2, [&](UINT x, UINT) { return x < 2 ? magenta : 0xFF00FF00u; });
    IDirect3DTexture8* t = Create(MakeTga(4, 2, texels, false), D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN,
                                  magenta);
    ASSERT_NE(t, nullptr);
    // A colour key forces a format with alpha, even from a 24-bit file.
    EXPECT_EQ(LevelDesc(t).Format, D3DFMT_A8R8G8B8);
    // Texels that match the key become 0, meaning transparent black.
    EXPECT_EQ(Texel32(t, 0, 0, 0), 0u);
    EXPECT_EQ(Texel32(t, 0, 1, 1), 0u);
    EXPECT_EQ(Texel32(t, 0, 2, 0), 0xFF00FF00u);
    // A key that matches nothing still gives alpha; the alpha byte is compared too.
    IDirect3DTexture8* none = Create(MakeTga(4, 2, texels, false), D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN,
                                     0x00FF00FF);
    EXPECT_EQ(Texel32(none, 0, 0, 0), magenta);
}

TEST_F(TextureCreateTest, TrailingBytesAreIgnored)
{
    std::vector<BYTE> file = MakeTga(3, 3, Solid(3, 3, 0xFF0000FF), false);
    const std::size_t size = file.size();
    // Trailing bytes come after a valid file; the size must be taken from its header, not from the
    // buffer length.
    file.resize(0x100000, 0xAB);  // as from a 1 MiB unpack buffer
    IDirect3DTexture8* t = Create(file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(LevelDesc(t).Width, 3u);
    EXPECT_EQ(Texel32(t, 0, 2, 2), 0xFF0000FFu);
    file.resize(size);
    // The exact-size file must load as well.
    EXPECT_NE(Create(file), nullptr);
}

TEST_F(TextureCreateTest, BadInputFailsAndCreatesNothing)
{
    const std::vector<BYTE> tga = MakeTga(8, 8, Solid(8, 8, 0xFF112233), true);
    std::vector<BYTE> png = ReadFileBytes("/usr/share/assimp/models/LWO/LWO2/boxuv.png");
    ASSERT_FALSE(png.empty());
    png.resize(png.size() / 2);
    std::vector<BYTE> noise(4096);
    // A fixed seed makes the noise the same on every run.
    std::mt19937 rng(7);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(rng());
    std::vector<BYTE> hugeDds = MakeDxtDds(false, 8, 8, {0xFF000000});
    // These offsets are the DDS header's height and width fields.
    Put32(hugeDds, 12, 0x40000000);
    Put32(hugeDds, 16, 0x40000000);
    // The 18-byte header plus 4 rows of 8 four-byte texels: half of the 8 rows.
    const std::vector<BYTE> cutTga(tga.begin(), tga.begin() + 18 + 8 * 4 * 4);

    const struct {
        const char* what;
        const std::vector<BYTE>* file;
        HRESULT expected;
    } cases[] = {
        {"TGA cut in half", &cutTga, D3DXERR_INVALIDDATA},
        {"PNG cut in half", &png, D3DXERR_INVALIDDATA},
        {"noise", &noise, D3DXERR_INVALIDDATA},
        {"DDS of 2^30 x 2^30", &hugeDds, D3DXERR_INVALIDDATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The out pointer is preset to a non-null sentinel, which proves that a failure writes
        // null into it.
        IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(0x1);
        EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device(), c.file->data(), static_cast<UINT>(c.file->size()), &t),
                  c.expected);
        EXPECT_EQ(t, nullptr);
    }
    IDirect3DTexture8* t = nullptr;
    const UINT size = static_cast<UINT>(tga.size());
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), size, &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device(), nullptr, size, &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device(), tga.data(), 0, &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device(), tga.data(), size, nullptr), D3DERR_INVALIDCALL);
    // A filter value of 9 is expected to be rejected.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device(), tga.data(), size, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, 9, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
    // None of the failures may leave a resource alive.
    EXPECT_EQ(NewResources(), 0u);
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(noise.data(), static_cast<UINT>(noise.size()), &info),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(tga.data(), size, &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
}

TEST_F(TextureCreateTest, FilesOpenByGamePath)
{
    const fs::path dir = ScratchDir("texture_files");
    WriteFileBytes(dir / "Intro" / "Cursor.TGA", MakeTga(2, 2, Solid(2, 2, 0x80FFFFFF), true));
    // The file was written as Intro/Cursor.TGA but is opened in lower case with a backslash, and
    // the test expects this to succeed.
    const std::string gamePath = (dir / "intro\\cursor.tga").string();
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device(), gamePath.c_str(), &t), D3D_OK);
    m_made.push_back(t);
    EXPECT_EQ(LevelDesc(t).Format, D3DFMT_A8R8G8B8);
    // A 2 x 2 picture has a full chain of 2 levels.
    EXPECT_EQ(t->GetLevelCount(), 2u);
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileA(gamePath.c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 2u);

    // The texture font's and the utilities' form: format asked, managed pool.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device(), gamePath.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, 0x70004, 0x70004, 0, &info, nullptr,
                                           &t),
              D3D_OK);
    m_made.push_back(t);
    EXPECT_EQ(LevelDesc(t).Format, D3DFMT_A4R4G4B4);

    // A missing file is expected to give D3DERR_INVALIDCALL and a null texture.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device(), (dir / "missing.tga").string().c_str(), &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
    fs::remove_all(dir);
}

TEST_F(TextureCreateTest, DefaultPoolIsFilledThroughSystemMemory)
{
    m_device.log().Clear();
    IDirect3DTexture8* t = Create(MakeTga(8, 8, Solid(8, 8, 0xFF445566), false), D3DX_DEFAULT, D3DX_DEFAULT,
                                  D3DX_DEFAULT, D3DFMT_UNKNOWN, 0, D3DPOOL_DEFAULT);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(LevelDesc(t).Pool, D3DPOOL_DEFAULT);
    const auto creates = m_device.log().All("CreateTexture");
    // A system-memory texture is created first and then the default-pool one. args[5] is the pool
    // argument.
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0]->args[5], D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(creates[1]->args[5], D3DPOOL_DEFAULT);
    // A single UpdateTexture copies the filled system-memory texture into the default-pool one.
    EXPECT_EQ(m_device.log().Count("UpdateTexture"), 1u);
    // Only the default-pool texture remains alive, so the system-memory texture was released.
    EXPECT_EQ(NewResources(), 1u);
}

} // namespace

}  // namespace texture_create_test
