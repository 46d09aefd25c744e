// Real pictures made by others decode to the same texels as the format's own
// library gives, and their damaged copies fail cleanly.
#include "PictureTestSupport.h"

#include "platform/d3dx8/image/PictureDecoder.h"

#include <SDL.h>

#include <algorithm>
#include <random>

namespace picture_real_files_test {

using namespace picture_test;

namespace {

// One row of the alpha table: a picture path and whether its decoded picture should report
// HasAlpha.
struct Expected {
    std::string path;
    bool alpha;
};

// Decodes the file at path with DecodePicture and also with the reference function, which fills
// width, height and one ARGB DWORD per texel. It then requires the same size, a single level, the
// same format family and identical texels. An empty file or a failed decode stops the check at
// once, and SCOPED_TRACE tags every failure with the path.
void ExpectMatchesReference(const std::string& path, bool (*reference)(const std::vector<BYTE>&, UINT&, UINT&,
                                                                       std::vector<DWORD>&),
                            PictureFileFormat fileFormat)
{
    SCOPED_TRACE(path);
    const std::vector<BYTE> file = ReadFileBytes(path);
    // ReadFileBytes gives an empty vector when the picture is absent, so this tells a missing
    // asset apart from a decoder failure.
    ASSERT_FALSE(file.empty()) << "missing real picture " << path;
    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
    UINT width = 0, height = 0;
    std::vector<DWORD> argb;
    ASSERT_TRUE(reference(file, width, height, argb));
    EXPECT_EQ(picture.fileFormat, fileFormat);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    ASSERT_EQ(picture.levels.size(), 1u);
    // A single level with a pitch of width * 4 means rows are tightly packed four-byte texels; a
    // width of 3 gives a pitch of 12.
    EXPECT_EQ(picture.levels[0].pitch, width * 4);
    // The reference is opaque only when the top byte, the alpha, of every ARGB value is 0xFF.
    const bool opaque = std::all_of(argb.begin(), argb.end(), [](DWORD c) { return (c >> 24) == 0xFF; });
    const std::vector<DWORD> texels = Texels(picture);
    ASSERT_EQ(texels.size(), argb.size());
    // The decoder may choose X8R8G8B8 only when the reference is fully opaque; any other result
    // must be A8R8G8B8.
    if (picture.format == D3DFMT_X8R8G8B8) {
        EXPECT_TRUE(opaque);
    } else {
        EXPECT_EQ(picture.format, D3DFMT_A8R8G8B8);
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < argb.size(); ++i)
        differing += texels[i] != argb[i];
    // All differences are counted rather than stopping at the first, and the message prints texel
    // 0 as a sample.
    EXPECT_EQ(differing, 0u) << "first texel " << std::hex << texels[0] << " reference " << argb[0];
}

} // namespace

TEST(PictureRealFiles, PngMatchesLibpngAndAlphaDecidesFormat)
{
    // The table below indexes files[0] to files[8], so RealPngFiles must list at least nine files
    // in this order.
    const std::vector<RealFile> files = RealPngFiles();
    for (const RealFile& f : files)
        ExpectMatchesReference(f.path, ReferencePng, PictureFileFormat::Png);

    // Alpha channel or transparency chunk -> A8R8G8B8; otherwise X8R8G8B8.
    const Expected formats[] = {
        {files[0].path, false}, {files[1].path, true}, {files[2].path, false}, {files[3].path, false},
        {files[4].path, true},  {files[5].path, true}, {files[6].path, true},  {files[7].path, false},
        {files[8].path, true},
    };
    for (const Expected& e : formats) {
        const std::vector<BYTE> file = ReadFileBytes(e.path);
        DecodedPicture picture;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture));
        EXPECT_EQ(picture.HasAlpha(), e.alpha) << e.path;
    }
}

TEST(PictureRealFiles, JpegMatchesLibjpeg)
{
    for (const RealFile& f : RealJpegFiles())
        ExpectMatchesReference(f.path, ReferenceJpeg, PictureFileFormat::Jpg);
    // From the extra file set, only the .jpg entries are checked here; its .tga entries go to the
    // TGA test.
    for (const RealFile& f : OpenArenaFiles())
        if (f.path.ends_with(".jpg"))
            ExpectMatchesReference(f.path, ReferenceJpeg, PictureFileFormat::Jpg);
}

TEST(PictureRealFiles, BmpMatchesSdl)
{
    for (const RealFile& f : RealBmpFiles()) {
        SCOPED_TRACE(f.path);
        const std::vector<BYTE> file = ReadFileBytes(f.path);
        ASSERT_FALSE(file.empty()) << "missing real picture";
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.fileFormat, PictureFileFormat::Bmp);
        // BMP pictures always decode to X8R8G8B8, so the comparison below ignores alpha.
        EXPECT_EQ(picture.format, D3DFMT_X8R8G8B8);

        // SDL reads the bytes from memory, and the trailing 1 makes it close the RW stream itself.
        SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        ASSERT_NE(loaded, nullptr) << SDL_GetError();
        // Converting to ARGB8888 makes each SDL pixel one four-byte value laid out like the
        // decoder's texels.
        SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(picture.width, static_cast<UINT>(surface->w));
        ASSERT_EQ(picture.height, static_cast<UINT>(surface->h));
        std::size_t differing = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                DWORD expected;
                // memcpy avoids an unaligned read, and rows step by surface->pitch because SDL
                // rows may carry padding.
                std::memcpy(&expected, static_cast<BYTE*>(surface->pixels) + y * surface->pitch + x * 4, 4);
                // Forcing the alpha byte to 0xFF compares only the colour channels against the
                // opaque X8R8G8B8 texel.
                differing += TexelAt(picture, x, y) != (expected | 0xFF000000u);
            }
        SDL_FreeSurface(surface);
        EXPECT_EQ(differing, 0u);
    }
}

// Uncompressed TGA texels are checked against the file's bytes directly;
// RLE ones by their first stored texel and their format.
TEST(PictureRealFiles, TgaFromAssimpAndOpenArena)
{
    std::vector<RealFile> files = RealTgaFiles();
    for (const RealFile& f : OpenArenaFiles())
        if (f.path.ends_with(".tga"))
            files.push_back(f);
    // The TGA list and the extra set's .tga files must add up to exactly eight, so a lost file
    // fails here instead of being skipped.
    ASSERT_EQ(files.size(), 8u);
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.path);
        const std::vector<BYTE> file = ReadFileBytes(f.path);
        ASSERT_GE(file.size(), 18u) << "missing real picture";
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), picture, &error)) << error;
        EXPECT_EQ(picture.fileFormat, PictureFileFormat::Tga);
        // TGA header fields are little-endian: width sits at bytes 12–13 and height at 14–15, so
        // bytes 0x00, 0x01 give 256.
        const UINT width = file[12] | (file[13] << 8), height = file[14] | (file[15] << 8);
        const UINT bytes = file[16] / 8;
        // Alpha counts only for 32-bit texels whose descriptor byte gives nonzero alpha bits in
        // its low four bits.
        const bool alpha = bytes == 4 && (file[17] & 15) != 0;
        // Bit 0x20 of the descriptor marks rows stored top first; otherwise the first stored row
        // is the bottom one.
        const bool topDown = (file[17] & 0x20) != 0;
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        EXPECT_EQ(picture.format, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);

        // Texel data follows the 18-byte header and an ID field whose length is byte 0; no colour
        // map is skipped.
        const BYTE* pixels = file.data() + 18 + file[0];
        // Stored bytes are in B, G, R (, A) order, and the alpha becomes 0xFF when the file has
        // none.
        auto stored = [&](const BYTE* p) {
            return (bytes == 4 && alpha ? DWORD{p[3]} << 24 : 0xFF000000u) | (DWORD{p[2]} << 16) |
                   (DWORD{p[1]} << 8) | p[0];
        };
        // Image type 2 is uncompressed true colour, so stored texel i can be compared directly.
        if (file[2] == 2) {
            std::size_t differing = 0;
            for (UINT i = 0; i < width * height; ++i) {
                // With height 4, bottom-up storage puts stored row 0 at y = 3.
                const UINT x = i % width, row = i / width, y = topDown ? row : height - 1 - row;
                differing += TexelAt(picture, x, y) != stored(pixels + std::size_t{i} * bytes);
            }
            EXPECT_EQ(differing, 0u);
        } else {
            ASSERT_EQ(file[2], 10);
            // Type 10 is run-length encoded; pixels + 1 skips the first packet's header byte to
            // reach the first stored texel, which lands at x = 0 of the first stored row.
            EXPECT_EQ(TexelAt(picture, 0, topDown ? 0 : height - 1), stored(pixels + 1));
        }
    }
}

TEST(PictureRealFiles, TrailingBytesAreIgnored)
{
    std::vector<RealFile> files = RealPngFiles();
    for (const auto& list : {RealJpegFiles(), RealBmpFiles(), RealTgaFiles(), OpenArenaFiles()})
        files.insert(files.end(), list.begin(), list.end());
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.path);
        std::vector<BYTE> file = ReadFileBytes(f.path);
        ASSERT_FALSE(file.empty()) << "missing real picture";
        DecodedPicture clean, padded;
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), clean));
        // Stale bytes as a reused buffer holds them, markers and signatures included.
        std::mt19937 random(7);
        const std::size_t size = file.size();
        for (int i = 0; i < 4096; ++i)
            file.push_back(static_cast<BYTE>(random()));
        const BYTE markers[] = {0xFF, 0xD8, 0xFF, 0xD9, 'I', 'E', 'N', 'D', 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N'};
        file.insert(file.end(), std::begin(markers), std::end(markers));
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), padded));
        EXPECT_EQ(padded.format, clean.format);
        EXPECT_EQ(Texels(padded), Texels(clean));
        // Confirms the padding really grew the buffer, so the equal results above came from a
        // longer input.
        EXPECT_GT(file.size(), size);
    }
}

// Every real file cut short fails with a reason; nothing crashes or reads
// past the data (the sanitiser build checks the latter).
TEST(PictureRealFiles, TruncatedCopiesFail)
{
    std::vector<RealFile> files = RealPngFiles();
    for (const auto& list : {RealJpegFiles(), RealBmpFiles(), RealTgaFiles(), OpenArenaFiles()})
        files.insert(files.end(), list.begin(), list.end());
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.path);
        const std::vector<BYTE> file = ReadFileBytes(f.path);
        ASSERT_FALSE(file.empty()) << "missing real picture";
        if (file.size() < 100)
            continue; // the 1 x 1 BMP: its cuts are all header cuts, covered elsewhere
        // Fixed early cuts land inside typical headers, and the eighths add cuts through the data;
        // an 800-byte file adds 100, 200, …, 700.
        std::vector<std::size_t> cuts = {0, 1, 2, 3, 4, 8, 12, 17, 18, 30, 54, 64, 100};
        for (int eighth = 1; eighth < 8; ++eighth)
            cuts.push_back(file.size() * eighth / 8);
        for (const std::size_t cut : cuts) {
            // Copy into a buffer of exactly the cut size so a sanitiser sees any overread.
            std::vector<BYTE> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            DecodedPicture picture;
            std::string error;
            EXPECT_FALSE(DecodePicture(part.data(), part.size(), picture, &error)) << "cut at " << cut;
            // A failure must also say why, and must leave no levels behind in the picture.
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(picture.levels.empty());
        }
        // Near the end a format may or may not need the last bytes; either way no crash.
        for (std::size_t cut = file.size() - std::min<std::size_t>(file.size(), 16); cut < file.size(); ++cut) {
            std::vector<BYTE> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            DecodedPicture picture;
            if (DecodePicture(part.data(), part.size(), picture)) {
                // If a short copy is accepted, it must still yield at least one level.
                EXPECT_FALSE(picture.levels.empty());
            }
        }
    }
}

// Random damage to real files: any answer is fine, a crash or an overread is not.
TEST(PictureRealFiles, DamagedCopiesNeverCrash)
{
    std::vector<RealFile> files = RealPngFiles();
    for (const auto& list : {RealJpegFiles(), RealBmpFiles(), RealTgaFiles(), OpenArenaFiles()})
        files.insert(files.end(), list.begin(), list.end());
    // One generator is shared across all files, so the damage each file gets depends on the order
    // of the list.
    std::mt19937 random(12345);
    for (const RealFile& f : files) {
        const std::vector<BYTE> file = ReadFileBytes(f.path);
        ASSERT_FALSE(file.empty()) << "missing real picture " << f.path;
        // Files over 300000 bytes are skipped to keep the 24 rounds per file quick.
        if (file.size() > 300000)
            continue;
        for (int round = 0; round < 24; ++round) {
            std::vector<BYTE> damaged = file;
            // Each round changes between 1 and 8 bytes, and a change may pick the same byte again.
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < changes; ++k) {
                // Mostly in the headers, where the counts and sizes live.
                const std::size_t span = (random() % 2) ? std::min<std::size_t>(damaged.size(), 160) : damaged.size();
                damaged[random() % span] = static_cast<BYTE>(random());
            }
            DecodedPicture picture;
            std::string error;
            if (DecodePicture(damaged.data(), damaged.size(), picture, &error)) {
                ASSERT_FALSE(picture.levels.empty());
                // A successful decode must supply at least as many bytes as its own format and
                // size need, so a damaged size field cannot make the level too short.
                EXPECT_GE(picture.levels[0].bits.size(),
                          PictureLevelBytes(picture.format, picture.width, picture.height));
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

}  // namespace picture_real_files_test
