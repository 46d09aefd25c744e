/*
 * Paints each level look's textures texel by texel from code and holds the table of looks.
 * LookTexture maps a part name to its LookPart, samples every texel at its centre as (u, v) in
 * 0..1, and hands it to Wall, Top, Floor or Ground. Each of these picks a branch by the look's
 * folder name and mixes two base colours using bricks, fractal noise, cell patterns or sine
 * ripples. The noise is sampled with its period equal to the scale of u and v, and the bricks wrap
 * with fmod. LookColour paints every part of every look once at 64 x 64 and caches the averages.
 * LookShader builds the shader paths the maze theme uses.
 */
#include "tools/content/LevelLooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace content {

// Indexed by look, as LookOfLevel returns it. The folder names are the strings that Wall, Top,
// Floor and Ground compare against, so a look added here without a branch in each of them throws
// when it is painted.
const LevelLook kLevelLooks[kLookCount] = {
    {"tropic", "sandstone and sand by a turquoise sea"},
    {"jungle", "mossy stone and earth paths over the jungle"},
    {"lagon", "coral bricks and wet sand over the deep lagoon"},
    {"volcan", "basalt and ash above a lava lake"},
};

namespace {

// Turns the ripple phases below, counted in whole turns, into radians for std::sin.
constexpr float kPi = 3.14159265f;
// Texels over which a wall joint fades into the brick. Wall sides are often
// seen nearly edge-on, a texel column standing for a dozen texels or more:
// only joints this smooth keep from breaking up into dots there.
constexpr float kWallJoint = 8.0f;

// Ties a part to its name, which is what LookTexture accepts, and to its file name inside the
// look's folder.
struct PartInfo {
    LookPart part;
    const char* name;
    const char* file;
};
// Kept in the order of the LookPart enum, because Part indexes this array by the enum's value.
constexpr PartInfo kParts[kLookPartCount] = {
    {LookPart::Wall, "wall", "mur"},
    {LookPart::Top, "top", "haut"},
    {LookPart::Floor, "floor", "sol"},
    {LookPart::Ground, "ground", "fond"},
};

// A course of bricks at (u, v) of a tile: `rows` courses (even, so the
// half-brick shift of every other course tiles), `perRow` bricks each.
struct Brick {
    float joint;  // 1 on a joint, fading to 0 over `soft` texels into the brick
    float tone;   // -1..1, one value per brick
    float fy;     // 0 at the top of the brick's course, 1 at its bottom
};

// Scales v to courses and u to bricks, then measures the distance to the nearest brick edge in
// texels: the fraction from the nearer edge times size over the count. Example: with size 128 and
// 2 bricks a course, fx 0.02 gives dx = 0.02 * 64 = 1.28 texels, so with soft 8 the joint stays
// close to 1.
Brick BrickAt(float u, float v, int rows, int perRow, float size, float soft, std::uint32_t seed)
{
    const float rowF = v * static_cast<float>(rows);
    const int row = static_cast<int>(std::floor(rowF));
    // Odd courses shift by half a brick. With an even course count, the top course is shifted and
    // the next tile's first course is not, so the pattern continues across the tile's top edge.
    const float shift = (row % 2) ? 0.5f / static_cast<float>(perRow) : 0.0f;
    // u + shift stays below 1.5, and fmod wraps it back into 0..1, so the brick cut by the tile's
    // right edge continues at its left edge.
    const float bu = std::fmod(u + shift, 1.0f) * static_cast<float>(perRow);
    const int column = static_cast<int>(std::floor(bu));
    const float fx = bu - static_cast<float>(column), fy = rowF - static_cast<float>(row);
    const float dx = std::min(fx, 1.0f - fx) * size / static_cast<float>(perRow);
    const float dy = std::min(fy, 1.0f - fy) * size / static_cast<float>(rows);
    Brick b;
    b.joint = 1.0f - SmoothStep(0.0f, soft, std::min(dx, dy));
    // The noise is sampled at a point fixed by the brick's column and row alone, so every texel of
    // one brick gets the same tone.
    b.tone = Noise(static_cast<float>(column) * 7.0f + 0.5f, static_cast<float>(row) * 5.0f + 0.5f, seed);
    b.fy = fy;
    return b;
}

// Gentle large-scale variation, -1..1: two octaves, eight texels and more a wave.
float Soft(float u, float v, int period, std::uint32_t seed) { return PeriodicFbm(u * period, v * period, period, 2, seed); }

// Four courses of two bricks, with joints softened over kWallJoint texels. s is the texture size
// in texels, which BrickAt needs to turn fractions of a brick into texels.
Colour Wall(const std::string& look, float u, float v, float s)
{
    if (look == "tropic") {
        const Brick b = BrickAt(u, v, 4, 2, s, kWallJoint, 31);
        const Colour c = Mix(Hex(0xD9A86C), Hex(0xC49058), 0.5f + 0.5f * b.tone);
        // Three factors: a broad variation of about 6 percent, joints darkened by up to 28
        // percent, and the top 40 percent of each course brightened by up to 5 percent, strongest
        // at fy 0.
        return Scaled(c, (1.0f + 0.06f * Soft(u, v, 4, 32)) * (1.0f - 0.28f * b.joint) *
                             (1.0f + 0.05f * (1.0f - SmoothStep(0.0f, 0.4f, b.fy))));
    }
    if (look == "jungle") {
        const Brick b = BrickAt(u, v, 4, 2, s, kWallJoint, 51);
        Colour c = Mix(Hex(0x9A9C86), Hex(0x7A7E6C), 0.5f + 0.5f * b.tone);
        // Moss starts where the coarse noise passes 0.05 and is full past 0.45. It replaces at
        // most 70 percent of the stone colour.
        const float moss = SmoothStep(0.05f, 0.45f, PeriodicFbm(u * 2, v * 2, 2, 3, 52));
        c = Mix(c, Hex(0x5E8A3E), 0.7f * moss);
        return Scaled(c, (1.0f + 0.05f * Soft(u, v, 4, 53)) * (1.0f - 0.3f * b.joint));
    }
    if (look == "lagon") {
        const Brick b = BrickAt(u, v, 4, 2, s, kWallJoint, 61);
        const Colour c = Mix(Hex(0xE48C72), Hex(0xCC735E), 0.5f + 0.5f * b.tone);
        // Here the joints are mixed toward a separate mortar colour, by up to 55 percent, instead
        // of being darkened.
        return Scaled(Mix(c, Hex(0xF2E2D0), 0.55f * b.joint), 1.0f + 0.05f * Soft(u, v, 4, 62));
    }
    if (look == "volcan") {
        const Brick b = BrickAt(u, v, 4, 2, s, kWallJoint, 71);
        Colour c = Mix(Hex(0x6E6568), Hex(0x564E51), 0.5f + 0.5f * b.tone);
        c = Scaled(c, 1.0f + 0.07f * Soft(u, v, 4, 72));
        // The joints take up to 60 percent of a third colour, applied after the broad variation so
        // they are not varied themselves.
        return Mix(c, Hex(0x8A3418), 0.6f * b.joint);
    }
    // Reached for any folder without a branch. LookTexture does not catch this, so painting with
    // an unknown look option fails.
    throw std::runtime_error("no look '" + look + "'");
}

// Caps use two courses of two bricks, with joints soft over 4 texels, half the walls' width.
Colour Top(const std::string& look, float u, float v, float s)
{
    if (look == "tropic") {
        // Pale capstones, two by two.
        const Brick b = BrickAt(u, v, 2, 2, s, 4.0f, 34);
        const Colour c = Mix(Hex(0xECCB94), Hex(0xDDB67E), 0.5f + 0.5f * b.tone);
        return Scaled(c, (1.0f + 0.05f * Soft(u, v, 4, 35)) * (1.0f - 0.16f * b.joint));
    }
    if (look == "jungle") {
        // A hedge of leaves: soft clumps.
        const float clumps = 1.0f - SmoothStep(0.2f, 0.75f, Cells(u * 4, v * 4, 4, 54));
        const Colour c = Mix(Hex(0x46832F), Hex(0x6AAA40), 0.5f + 0.5f * Soft(u, v, 4, 55));
        return Scaled(c, 0.88f + 0.2f * clumps);
    }
    if (look == "lagon") {
        // White coral caps with soft hollows.
        const Brick b = BrickAt(u, v, 2, 2, s, 4.0f, 63);
        const float hollows = 1.0f - SmoothStep(0.15f, 0.45f, Cells(u * 6, v * 6, 6, 64));
        const Colour c = Mix(Hex(0xF4EADB), Hex(0xE4D6C0), 0.5f + 0.5f * b.tone);
        return Scaled(c, (1.0f - 0.08f * hollows) * (1.0f - 0.14f * b.joint));
    }
    if (look == "volcan") {
        // A dark crust with glowing cracks, wide and soft.
        const float n = PeriodicFbm(u * 4, v * 4, 4, 2, 73);
        // The glow is 1 where the noise crosses zero and gone once |n| reaches 0.22, which draws
        // winding lines along the noise's zero crossings.
        const float glow = 1.0f - SmoothStep(0.0f, 0.22f, std::fabs(n));
        const Colour c = Scaled(Hex(0x423A3C), 1.0f + 0.08f * Soft(u, v, 4, 74));
        return Mix(c, Hex(0xE2661E), 0.85f * glow);
    }
    throw std::runtime_error("no look '" + look + "'");
}

// Floors have no bricks and so need no texel size. Every branch scales or mixes its base colour by
// noise.
Colour Floor(const std::string& look, float u, float v)
{
    if (look == "tropic") {
        // Six sine waves run down the tile, their phase bent by noise. A whole number of waves per
        // tile keeps the top and bottom edges matching.
        const float ripple = std::sin((v * 6.0f + 1.5f * PeriodicFbm(u * 2, v * 2, 2, 2, 36)) * 2.0f * kPi);
        return Scaled(Hex(0xE8D3A2), (0.95f + 0.06f * PeriodicFbm(u * 4, v * 4, 4, 3, 33)) * (1.0f + 0.03f * ripple));
    }
    if (look == "jungle") {
        const Colour c = Mix(Hex(0xA67C4E), Hex(0x86603C), 0.5f + 0.5f * PeriodicFbm(u * 4, v * 4, 4, 3, 56));
        // 1 where the cell pattern is below 0.1 and 0 past 0.3. It brightens the earth by up to 8
        // percent.
        const float pebbles = 1.0f - SmoothStep(0.1f, 0.3f, Cells(u * 5, v * 5, 5, 57));
        return Scaled(c, 1.0f + 0.08f * pebbles);
    }
    if (look == "lagon") {
        const float ripple = std::sin((u * 5.0f + 1.2f * PeriodicFbm(u * 2, v * 2, 2, 2, 65)) * 2.0f * kPi);
        const Colour c = Mix(Hex(0xCCD6CE), Hex(0xB2C2BC), 0.5f + 0.5f * PeriodicFbm(u * 4, v * 4, 4, 3, 66));
        return Scaled(c, 1.0f + 0.03f * ripple);
    }
    if (look == "volcan") {
        const Colour c = Mix(Hex(0x968A80), Hex(0x786C64), 0.5f + 0.5f * PeriodicFbm(u * 4, v * 4, 4, 3, 75));
        const float stones = 1.0f - SmoothStep(0.1f, 0.3f, Cells(u * 6, v * 6, 6, 76));
        return Scaled(c, 1.0f - 0.1f * stones);
    }
    throw std::runtime_error("no look '" + look + "'");
}

Colour Ground(const std::string& look, float u, float v)
{
    // n and wave are shared by every look. n mixes the two base colours; wave adds four noise-bent
    // ripples down the tile.
    const float n = 0.5f + 0.5f * PeriodicFbm(u * 3, v * 3, 3, 3, 80);
    const float wave = 0.5f + 0.5f * std::sin((v * 4.0f + 0.8f * PeriodicFbm(u * 2, v * 2, 2, 2, 81)) * 2.0f * kPi);
    if (look == "tropic")
        return Scaled(Mix(Hex(0x2CB2BA), Hex(0x17839C), n), 1.0f + 0.06f * wave);
    if (look == "jungle") {
        const float crowns = 1.0f - SmoothStep(0.2f, 0.8f, Cells(u * 5, v * 5, 5, 82));
        return Scaled(Mix(Hex(0x1E4C24), Hex(0x123419), n), 0.85f + 0.3f * crowns);
    }
    if (look == "lagon")
        return Scaled(Mix(Hex(0x22609A), Hex(0x143C70), n), 1.0f + 0.07f * wave);
    // Here n alone decides the colour, steepened so that it swings fully between 0.35 and 0.75.
    if (look == "volcan")
        return Mix(Hex(0x6E1C0C), Hex(0xD8561A), SmoothStep(0.35f, 0.75f, n));
    throw std::runtime_error("no look '" + look + "'");
}

// No bounds check: part must be one of the four enum values.
const PartInfo& Part(LookPart part) { return kParts[static_cast<int>(part)]; }

} // namespace

const char* LookPartName(LookPart part) { return Part(part).name; }
const char* LookPartFile(LookPart part) { return Part(part).file; }

// look must be in 0..kLookCount-1; it is used unchecked. Example: look 1 with Wall gives
// "textures/jungle/mur".
std::string LookShader(int look, LookPart part)
{
    return std::string("textures/") + kLevelLooks[look].folder + "/" + LookPartFile(part);
}

Image LookTexture(const std::string& folder, const std::string& part, int size)
{
    // Only the part name is checked here. An unknown folder throws from the painter at the first
    // texel.
    const auto known = std::find_if(std::begin(kParts), std::end(kParts), [&](const PartInfo& p) { return part == p.name; });
    if (known == std::end(kParts))
        throw std::runtime_error("no look part '" + part + "'");
    Image img(size, size, {0, 0, 0, 1});
    const float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Texel centres: with size 128, x 0 gives u = 0.5 / 128.
            const float u = (static_cast<float>(x) + 0.5f) / s, v = (static_cast<float>(y) + 0.5f) / s;
            Colour c;
            switch (known->part) {
            case LookPart::Wall: c = Wall(folder, u, v, s); break;
            case LookPart::Top: c = Top(folder, u, v, s); break;
            case LookPart::Floor: c = Floor(folder, u, v); break;
            case LookPart::Ground: c = Ground(folder, u, v); break;
            }
            // Alpha is forced to opaque, whatever the painter returns.
            c.a = 1.0f;
            img.At(x, y) = c;
        }
    return img;
}

Colour LookColour(int look, LookPart part)
{
    // Worked out once from small textures: same shapes, fewer texels.
    static const auto colours = [] {
        std::array<std::array<Colour, kLookPartCount>, kLookCount> table{};
        for (int l = 0; l < kLookCount; ++l)
            for (const PartInfo& p : kParts) {
                const Image img = LookTexture(kLevelLooks[l].folder, p.name, 64);
                Colour sum{0, 0, 0, 0};
                for (int y = 0; y < img.Height(); ++y)
                    for (int x = 0; x < img.Width(); ++x) {
                        sum.r += img.At(x, y).r;
                        sum.g += img.At(x, y).g;
                        sum.b += img.At(x, y).b;
                    }
                // The count of texels; each channel's sum divided by it gives the mean colour.
                const float n = static_cast<float>(img.Width() * img.Height());
                table[static_cast<std::size_t>(l)][static_cast<std::size_t>(p.part)] = {sum.r / n, sum.g / n,
                                                                                         sum.b / n, 1.0f};
            }
        return table;
    }();
    // look and part are used as indexes without a range check.
    return colours[static_cast<std::size_t>(look)][static_cast<std::size_t>(part)];
}

} // namespace content
