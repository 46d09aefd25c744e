// The tutorial pictures, the level previews and the window's icon.
// Characters, items and the level's traps are drawn from the game's own
// models by the software renderer, so that a page shows what the player will
// meet.
#include "actors/GameSession.h"
#include "tools/content/Models.h"
#include "tools/content/Pictures.h"
#include "tools/content/Raster.h"
#include "tools/content/TextRender.h"
#include "tools/content/LevelLooks.h"
#include "tools/content/Levels.h"
#include "tools/mazemap/MazeText.h"

#include <algorithm>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace content {

using namespace palette;

namespace {

// Single-precision pi, used for the key arrows, the arrow heads, the sparkle ring and the quarter
// turns handed to Place and TurnY.
constexpr float kPi = 3.14159265f;
using V = D3DXVECTOR3;

// Loads each named model texture once, at 64 pixels, and keeps it for the rest of the run. The
// lock covers both the lookup and the first load, so two callers asking for the same name at once
// share one Image. The returned pointer stays valid because entries are never erased and the
// unique_ptr keeps each Image in place while the map grows.
const Image* CachedTexture(const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<Image>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    // operator[] inserts an empty slot the first time a name is seen. If ModelTexture throws, the
    // slot stays null and the next call tries the load again.
    auto& slot = cache[name];
    if (!slot)
        slot = std::make_unique<Image>(ModelTexture(name, 64));
    return slot.get();
}

// Wraps D3DXMatrixIdentity so an identity world matrix can be passed as a value.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// A scene under construction: meshes with their placement, drawn together.
class Scene {
public:
    // Textures named by mesh materials are looked up through CachedTexture. The 4 is passed to
    // Raster as it stands.
    Scene(int w, int h) : m_raster(w, h, 4) { m_raster.textures = CachedTexture; }

    // View and lighting are passed to every Draw call as they are at that moment, so callers set
    // eye, target and fovY before the first Add.
    View view;
    Lighting lighting;

    void Add(const Mesh& mesh, const D3DXMATRIX& world) { m_raster.Draw(mesh, world, view, lighting); }
    // Poses the model at frame `tick` of `animation`, turns that pose into skin matrices and draws
    // it with the tint. The tint is then set back to white so later Add calls are not tinted.
    void AddCharacter(const SkinnedModel& model, int animation, float tick, const D3DXMATRIX& world,
                      const Colour& tint = {1, 1, 1, 1})
    {
        const std::vector<D3DXMATRIX> bones = model.SkinMatrices(model.PoseAt(animation, tick));
        m_raster.SetTint(tint);
        m_raster.Draw(model.mesh, world, view, lighting, &bones);
        m_raster.SetTint({1, 1, 1, 1});
    }
    // Resolves the raster into a picture. A positive outline rings the drawn shapes in translucent
    // dark brown through Outlined; zero or less returns the picture without a rim.
    Image Picture(float outline) const
    {
        const Image drawn = m_raster.Resolve();
        return outline > 0.0f ? Outlined(drawn, outline, {0.08f, 0.05f, 0.03f, 0.9f}) : drawn;
    }

private:
    Raster m_raster;
};

// Builds a one-material mesh holding a single box centred at `centre` with half extents `half`.
// Without a texture name the box takes only `colour`.
Mesh BoxMesh(const V& centre, const V& half, const Colour& colour, const char* texture = nullptr)
{
    Mesh m;
    MeshMaterial mat;
    mat.diffuse = colour;
    mat.power = 10.0f;
    mat.specular = {0.1f, 0.1f, 0.1f, 1};
    if (texture)
        mat.texture = texture;
    m.AddMaterial(mat);
    AddBox(m, {Place(centre.x, centre.y, centre.z, half.x, half.y, half.z), 0, 0});
    return m;
}

// A cone standing on `base`, as wide as `radius` on both horizontal axes. Its emissive term is the
// diffuse colour scaled by `emissive`, which lets the ice spikes glow a little.
Mesh ConeMesh(const V& base, float radius, float height, const Colour& colour, float emissive = 0.0f)
{
    Mesh m;
    MeshMaterial mat;
    mat.diffuse = colour;
    mat.power = 60.0f;
    mat.specular = {0.6f, 0.6f, 0.6f, 1};
    mat.emissive = Scaled(colour, emissive);
    m.AddMaterial(mat);
    AddCone(m, {Place(base.x, base.y, base.z, radius, height, radius), 0, 0}, 10);
    return m;
}

// Takes a whole placement matrix, so the caller sets size and tilt. For example, the laser beam
// Place(0, 14, 0, 1.2, 22, 1.2, 0, 0, pi/2) is a thin cylinder 22 units long laid on its side
// between the two posts.
Mesh CylinderMesh(const D3DXMATRIX& at, const Colour& colour, const char* texture = nullptr, float emissive = 0.0f)
{
    Mesh m;
    MeshMaterial mat;
    mat.diffuse = colour;
    mat.power = 50.0f;
    mat.specular = {0.5f, 0.5f, 0.5f, 1};
    mat.emissive = Scaled(colour, emissive);
    if (texture)
        mat.texture = texture;
    m.AddMaterial(mat);
    AddCylinder(m, {at, 0, 0}, 14);
    return m;
}

// A sphere of radius r at c. The turret's round body is drawn with it.
Mesh SphereMesh(const V& c, float r, const Colour& colour, float emissive = 0.0f)
{
    Mesh m;
    MeshMaterial mat;
    mat.diffuse = colour;
    mat.power = 60.0f;
    mat.specular = {0.5f, 0.5f, 0.5f, 1};
    mat.emissive = Scaled(colour, emissive);
    m.AddMaterial(mat);
    AddSphere(m, {Place(c.x, c.y, c.z, r, r, r), 0, 0});
    return m;
}

// The corridor every trap picture stands in: sand floor, sandstone walls.
void Corridor(Scene& s, bool walls = true)
{
    // The floor box spans y from -4 to 0, so anything placed at y = 0 stands on it. The two walls
    // close the left side and the back, rising 48 units.
    s.Add(BoxMesh({0, -2, 0}, {40, 2, 40}, Hex(0xE8D3A2)), Identity());
    if (walls) {
        s.Add(BoxMesh({-38, 24, -8}, {6, 24, 36}, Hex(0xD9A86C), "modeles\\pierre.dds"), Identity());
        s.Add(BoxMesh({0, 24, -40}, {44, 24, 6}, Hex(0xD1A068), "modeles\\pierre.dds"), Identity());
    }
}

// A three-stop vertical gradient sampled at pixel centres. Row y maps to (y + 0.5) / h, so for h =
// 64 the first row samples 0.008 and the last 0.992; neither end colour is reached exactly.
void SkyGround(Image& img)
{
    const float h = static_cast<float>(img.Height());
    for (int y = 0; y < img.Height(); ++y) {
        const Colour c = Ramp({Hex(0x4FB6E0), kSkyPale, Hex(0xF1E3BE)}, (static_cast<float>(y) + 0.5f) / h);
        for (int x = 0; x < img.Width(); ++x)
            img.At(x, y) = c;
    }
}

// A green gradient that darkens downwards. Each pixel's brightness is multiplied by 0.9 + 0.2 n,
// where n is fractal noise sampled every 9 pixels.
void JungleGround(Image& img)
{
    const float h = static_cast<float>(img.Height());
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const float n = Fbm(static_cast<float>(x) / 9.0f, static_cast<float>(y) / 9.0f, 3, 5);
            img.At(x, y) =
                Scaled(Ramp({Hex(0x2E7A4A), Hex(0x1E5A38), Hex(0x123A26)}, (static_cast<float>(y) + 0.5f) / h),
                       0.9f + 0.2f * n);
        }
}

void Arrow(Image& img, float x0, float y0, float x1, float y1, float width, const Colour& colour)
{
    const float a = std::atan2(y1 - y0, x1 - x0);
    const float head = width * 2.6f;
    const float bx = x1 - std::cos(a) * head, by = y1 - std::sin(a) * head;
    const std::vector<Point> tip{{x1, y1},
                                 {bx + std::cos(a + kPi / 2) * head * 0.7f, by + std::sin(a + kPi / 2) * head * 0.7f},
                                 {bx + std::cos(a - kPi / 2) * head * 0.7f, by + std::sin(a - kPi / 2) * head * 0.7f}};
    auto shape = [&](float x, float y) {
        return std::min(SdSegment(x, y, x0, y0, bx, by, width), SdPolygon(x, y, tip));
    };
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    img.FillShape([&](float x, float y) { return shape(x, y) - 1.2f; }, Hex(0x2A1A0E), 0, 0, w, h);
    img.FillShape(shape, colour, 0, 0, w, h);
}

// Eleven dots at t = 0, 0.1, ... 1 along the straight line, lifted by height * 4t(1 - t), which
// peaks at exactly `height` when t = 0.5. The lift is subtracted because picture rows grow
// downwards. In JumpPage at w = 128, the middle dot lands at (64, 44), 56 pixels above the ends at
// y = 100.
void DottedArc(Image& img, float x0, float y0, float x1, float y1, float height, float r, const Colour& colour)
{
    for (int i = 0; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        const float x = x0 + (x1 - x0) * t;
        const float y = y0 + (y1 - y0) * t - height * 4.0f * t * (1.0f - t);
        img.FillShape([&](float px, float py) { return SdCircle(px, py, x, y, r); }, colour, x - r, y - r, x + r,
                      y + r);
    }
}

// A five-pointed star with an inner radius of 0.4 r. Its dark rim is the same star grown by 1
// pixel and is drawn first. Both fills are limited to the star's bounding box plus the rim.
void Sparkle(Image& img, float cx, float cy, float r, const Colour& colour)
{
    const auto star = StarPolygon(cx, cy, r, r * 0.4f, 5);
    img.FillShape([&](float x, float y) { return SdPolygon(x, y, star) - 1.0f; }, Hex(0x2A1A0E), cx - r - 2, cy - r - 2,
                  cx + r + 2, cy + r + 2);
    img.FillShape([&](float x, float y) { return SdPolygon(x, y, star); }, colour, cx - r, cy - r, cx + r, cy + r);
}

// A placement at `at` with unit scale that passes `angle` as Place's first angle argument.
D3DXMATRIX TurnY(float angle, const V& at = {0, 0, 0})
{
    return Place(at.x, at.y, at.z, 1, 1, 1, angle);
}

// ---- Introduction pages ----

Image Keys(int w, int h)
{
    // s scales the layout, which is written for 128 pixels, to the picture's width.
    Image img(w, h, Hex(0x0E3B4A));
    const float s = static_cast<float>(w) / 128.0f;
    // Each key is a rounded shadow offset by (1.5, 2) s, then a face shaded from cream at the top
    // to sandstone at the bottom. A non-negative `arrow` draws a triangle pointing at angle arrow
    // * pi/2 - pi/2 (0 up, 1 right, 2 down, 3 left, since y grows downwards). Otherwise `label` is
    // centred 4 s below the key's middle.
    auto key = [&](float cx, float cy, float hw, float hh, const std::string& label, int arrow) {
        img.FillShape([&](float x, float y) { return SdRoundBox(x, y, cx + 1.5f * s, cy + 2.0f * s, hw, hh, 4 * s); },
                      {0, 0, 0, 0.5f}, cx - hw - 4, cy - hh - 4, cx + hw + 6, cy + hh + 6);
        img.FillShape([&](float x, float y) { return SdRoundBox(x, y, cx, cy, hw, hh, 4 * s); },
                      [&](float, float y) { return Mix(kCream, kSandstone, (y - cy + hh) / (2 * hh)); }, cx - hw - 1,
                      cy - hh - 1, cx + hw + 1, cy + hh + 1);
        if (arrow >= 0) {
            const float a = static_cast<float>(arrow) * kPi / 2.0f - kPi / 2.0f;
            const float r = hh * 0.55f;
            const std::vector<Point> tri{{cx + std::cos(a) * r, cy + std::sin(a) * r},
                                         {cx + std::cos(a + 2.3f) * r, cy + std::sin(a + 2.3f) * r},
                                         {cx + std::cos(a - 2.3f) * r, cy + std::sin(a - 2.3f) * r}};
            img.FillShape([&](float x, float y) { return SdPolygon(x, y, tri); }, Hex(0x2A1A0E), cx - hw, cy - hh,
                          cx + hw, cy + hh);
        } else {
            TextStyle t;
            // The em is cut to whole pixels: 11 at w = 128, 22 at w = 256.
            t.em = static_cast<int>(11 * s);
            t.fill = [](float, float) { return Hex(0x2A1A0E); };
            DrawText(img, label, cx, cy + 4 * s, t, 1);
        }
    };
    // The arrow cluster: up on top, then left, down and right on the row below, matching the
    // direction codes above.
    key(64 * s, 20 * s, 11 * s, 11 * s, "", 0);
    key(40 * s, 44 * s, 11 * s, 11 * s, "", 3);
    key(64 * s, 44 * s, 11 * s, 11 * s, "", 2);
    key(88 * s, 44 * s, 11 * s, 11 * s, "", 1);
    // The SPACE and ALT keys sit side by side; their yellow captions are centred under them at y =
    // 106 s.
    key(48 * s, 80 * s, 36 * s, 11 * s, "SPACE", -1);
    key(104 * s, 80 * s, 14 * s, 11 * s, "ALT", -1);
    TextStyle label;
    label.em = static_cast<int>(10 * s);
    label.fill = [](float, float) { return Hex(0xFFE070); };
    DrawText(img, "JUMP", 48 * s, 106 * s, label, 1);
    DrawText(img, "SHOOT", 104 * s, 106 * s, label, 1);
    FramePicture(img, 2.0f * s);
    return img;
}

// overBlock chooses between a stone block under the character and three flat floor slabs, 38 units
// apart, that the jump crosses. The character is raised to 32 or 22 units to match.
Image JumpPage(int w, int h, bool overBlock)
{
    Image img(w, h);
    SkyGround(img);
    Scene s(w, h);
    s.view.eye = {0, 40, 190};
    s.view.at = {0, 26, 0};
    s.view.fovY = 0.62f;
    s.Add(BoxMesh({0, -2, 0}, {110, 2, 30}, Hex(0xE8D3A2)), Identity());
    if (overBlock)
        s.Add(BoxMesh({0, 12, 0}, {12, 14, 18}, Hex(0xC9BFA8), "modeles\\pierre.dds"), Identity());
    else
        for (int i = -1; i <= 1; ++i)
            s.Add(BoxMesh({static_cast<float>(i) * 38.0f, 0.2f, 0}, {17, 0.4f, 26},
                          i == 0 ? Hex(0xD9B880) : Hex(0xCFAE78)),
                  Identity());
    const SkinnedModel greedy = MakeCharacter("greedy");
    s.AddCharacter(greedy, 2, 15.0f, TurnY(-kPi / 2 + 0.5f, {-6, overBlock ? 32.0f : 22.0f, 0}));
    // The scene is resolved before the arc is drawn into the sky picture and only laid over it
    // afterwards, so the models cover the dots wherever they overlap.
    Image scene = s.Picture(1.5f);
    const float k = static_cast<float>(w) / 128.0f;
    DottedArc(img, 18 * k, 100 * k, 110 * k, 100 * k, 56 * k, 1.6f * k, Hex(0xFFFFFF));
    img.Composite(scene, 0, 0);
    FramePicture(img, 2.0f * k);
    return img;
}

// The player stands at +x and the monster at -x, each turned 0.4 rad from a pure side view so that
// they face each other.
Image ShootPage(int w, int h)
{
    Image img(w, h);
    SkyGround(img);
    Scene s(w, h);
    s.view.eye = {0, 60, 215};
    s.view.at = {0, 22, 0};
    s.Add(BoxMesh({0, -2, 0}, {120, 2, 30}, Hex(0xE8D3A2)), Identity());
    // The eye looks down -z: +x is on the left of the picture.
    s.AddCharacter(MakeCharacter("greedy"), 0, 10.0f, TurnY(-kPi / 2 + 0.4f, {42, 0, 0}));
    s.AddCharacter(MakeCharacter("monster-red"), 1, 6.0f, TurnY(kPi / 2 - 0.4f, {-44, 0, 0}));
    img.Composite(s.Picture(1.5f), 0, 0);
    const float k = static_cast<float>(w) / 128.0f;
    // Three white streaks, each 6 units further right and 4 lower than the last, trail behind the
    // thrown star at (72, 62).
    for (int i = 0; i < 3; ++i)
        img.FillShape(
            [&](float x, float y) {
                return SdSegment(x, y, (40 + 6 * i) * k, (58 + 4 * i) * k, (52 + 6 * i) * k, (58 + 4 * i) * k,
                                 1.5f * k);
            },
            {1, 1, 1, 0.8f}, 0, 0, static_cast<float>(w), static_cast<float>(h));
    Sparkle(img, 72 * k, 62 * k, 9 * k, Hex(0xFFE040));
    FramePicture(img, 2.0f * k);
    return img;
}

// A tint above 1 in blue and below 1 in red shows the monster as frozen.
Image KoPage(int w, int h)
{
    Image img(w, h);
    SkyGround(img);
    Scene s(w, h);
    s.view.eye = {30, 50, 110};
    s.view.at = {0, 22, 0};
    s.Add(BoxMesh({0, -2, 0}, {80, 2, 40}, Hex(0xE8D3A2)), Identity());
    s.AddCharacter(MakeCharacter("monster-red"), 4, 8.0f, TurnY(0.3f), {0.55f, 0.8f, 1.35f, 1});
    img.Composite(s.Picture(1.5f), 0, 0);
    const float k = static_cast<float>(w) / 128.0f;
    // Five sparkles, 72 degrees apart, on an ellipse of 40 by 12 units around (64, 30) above the
    // monster.
    for (int i = 0; i < 5; ++i) {
        const float a = static_cast<float>(i) * 2.0f * kPi / 5.0f;
        Sparkle(img, 64 * k + std::cos(a) * 40 * k, 30 * k + std::sin(a) * 12 * k, 6 * k, Hex(0xFFE040));
    }
    TextStyle t;
    t.em = static_cast<int>(22 * k);
    t.outline = Hex(0x2A1A0E);
    t.outlineWidth = 2.0f * k;
    t.fill = [](float, float) { return Hex(0x9FE8FF); };
    DrawText(img, "FROZEN!", 64 * k, 118 * k, t, 1);
    FramePicture(img, 2.0f * k);
    return img;
}

// The five items are evenly spaced from x = -52 to 52 at 0.8 scale. Every other one is raised 6
// units and each is turned 0.4 rad more than the last, so that the row does not look stamped.
Image BonusLevelPage(int w, int h)
{
    Image img(w, h);
    SkyGround(img);
    Scene s(w, h);
    s.view.eye = {0, 55, 215};
    s.view.at = {0, 10, 0};
    s.Add(BoxMesh({0, -2, 0}, {100, 2, 40}, Hex(0xE8D3A2)), Identity());
    const char* fruit[] = {"apple", "pear", "bananas", "pineapple", "diamond"};
    for (int i = 0; i < 5; ++i) {
        const float x = -52.0f + 26.0f * static_cast<float>(i);
        s.Add(MakeItemModel(fruit[i]), Place(x, 12.0f + static_cast<float>(i % 2) * 6.0f, 0, 0.8f, 0.8f, 0.8f,
                                             0.4f * static_cast<float>(i)));
    }
    img.Composite(s.Picture(1.2f), 0, 0);
    const float k = static_cast<float>(w) / 128.0f;
    // A clock face: the bonus level runs against time.
    const float cx = 100 * k, cy = 24 * k, r = 15 * k;
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r) - 1.5f * k; }, Hex(0x2A1A0E), cx - r - 3,
                  cy - r - 3, cx + r + 3, cy + r + 3);
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r); }, kCream, cx - r, cy - r, cx + r, cy + r);
    img.FillShape(
        [&](float x, float y) {
            return std::min(SdSegment(x, y, cx, cy, cx, cy - r * 0.75f, 2 * k),
                            SdSegment(x, y, cx, cy, cx + r * 0.5f, cy + r * 0.2f, 2 * k));
        },
        Hex(0x2A1A0E), cx - r, cy - r, cx + r, cy + r);
    TextStyle t;
    t.em = static_cast<int>(20 * k);
    t.outline = Hex(0x2A1A0E);
    t.outlineWidth = 2.0f * k;
    t.fill = [](float, float) { return Hex(0xFFD23A); };
    DrawText(img, "BONUS", 64 * k, 116 * k, t, 1);
    FramePicture(img, 2.0f * k);
    return img;
}

// ---- Item and vehicle pages (64 x 64) ----

Image ItemPage(int w, int h, const std::string& model, bool character, float distance)
{
    // The eye always lies along (0.45, 0.5, 1) from the origin, so `distance` zooms out without
    // changing the angle. Only characters get a floor, and the view aims 18 units up at their
    // body; items are drawn alone, turned 0.5 rad.
    Image img(w, h);
    SkyGround(img);
    Scene s(w, h);
    s.view.eye = {distance * 0.45f, distance * 0.5f, distance};
    s.view.at = {0, character ? 18.0f : 0.0f, 0};
    if (character) {
        s.Add(BoxMesh({0, -2, 0}, {60, 2, 60}, Hex(0xE8D3A2)), Identity());
        s.AddCharacter(MakeCharacter(model), 1, 4.0f, TurnY(0.7f));
    } else {
        s.Add(MakeItemModel(model), TurnY(0.5f));
    }
    img.Composite(s.Picture(1.0f), 0, 0);
    FramePicture(img, 1.5f);
    return img;
}

// ---- Trap pages ----

Image TrapPage(int w, int h, const std::string& kind)
{
    // k scales the overlays, which are written for 64 pixels. The 3D part uses the same camera for
    // every kind, and an unknown kind throws before anything is resolved.
    Image img(w, h);
    SkyGround(img);
    Scene s(w, h);
    s.view.eye = {55, 70, 95};
    s.view.at = {0, 8, 0};
    s.view.fovY = 0.75f;
    const D3DXMATRIX I = Identity();
    const float k = static_cast<float>(w) / 64.0f;
    if (kind == "fence") {
        Corridor(s);
        for (float x : {-24.0f, 0.0f, 24.0f})
            s.Add(BoxMesh({x, 12, 0}, {2.5f, 12, 2.5f}, Hex(0xFFFFFF), "modeles\\bois.dds"), I);
        for (float y : {9.0f, 19.0f})
            s.Add(BoxMesh({0, y, 0}, {30, 2.2f, 1.2f}, Hex(0xFFFFFF), "modeles\\bois.dds"), I);
    } else if (kind == "trappe") {
        // The two floor halves span -40..-12 and 12..40, leaving a 24-unit gap over the dark box
        // 22 units below. In that gap, two wooden flaps are tilted opposite ways by ±1.1.
        s.Add(BoxMesh({-26, -2, 0}, {14, 2, 40}, Hex(0xE8D3A2)), I);
        s.Add(BoxMesh({26, -2, 0}, {14, 2, 40}, Hex(0xE8D3A2)), I);
        s.Add(BoxMesh({0, -22, 0}, {12, 2, 40}, Hex(0x1A120C)), I);
        s.Add(BoxMesh({-12, -2, 0}, {1, 12, 20}, Hex(0xFFFFFF), "modeles\\bois.dds"),
              Place(0, 0, 0, 1, 1, 1, 0, 0, 0.0f));
        s.Add(BoxMesh({0, 0, 0}, {12, 1.2f, 20}, Hex(0xFFFFFF), "modeles\\bois.dds"),
              Place(-11, -1, 0, 1, 1, 1, 0, 0, -1.1f));
        s.Add(BoxMesh({0, 0, 0}, {12, 1.2f, 20}, Hex(0xFFFFFF), "modeles\\bois.dds"),
              Place(11, -1, 0, 1, 1, 1, 0, 0, 1.1f));
    } else if (kind == "dalle") {
        Corridor(s);
        s.Add(BoxMesh({0, 34, 0}, {18, 5, 18}, Hex(0xB8A890), "modeles\\pierre.dds"),
              Place(0, 0, 0, 1, 1, 1, 0.2f, 0.1f, 0.05f));
    } else if (kind == "plateform") {
        Corridor(s);
        s.Add(BoxMesh({4, 10, 0}, {14, 10, 14}, Hex(0xC9BFA8), "modeles\\pierre.dds"), I);
    } else if (kind == "pic" || kind == "pic_glace") {
        Corridor(s);
        const bool ice = kind == "pic_glace";
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                s.Add(ConeMesh({static_cast<float>(i) * 12.0f, 0, static_cast<float>(j) * 12.0f}, 4.5f,
                               ice ? 20.0f : 16.0f, ice ? Hex(0xBFEFFF) : Hex(0xB8C0C8), ice ? 0.25f : 0.0f),
                      I);
    } else if (kind == "glisse") {
        s.Add(BoxMesh({0, -2, 0}, {40, 2, 40}, Hex(0xBFEBFF)), I);
        s.Add(BoxMesh({-38, 24, -8}, {6, 24, 36}, Hex(0xD9A86C), "modeles\\pierre.dds"), I);
        // The slipping player is placed directly with Place rather than TurnY, so that more than
        // one angle is set.
        s.AddCharacter(MakeCharacter("greedy"), 0, 0.0f, Place(0, 0, 0, 1, 1, 1, 0.9f, 0, 0.25f));
    } else if (kind == "canon") {
        Corridor(s);
        s.Add(CylinderMesh(Place(0, 12, 0, 7, 16, 7, 0, kPi / 2 - 0.2f, 0), Hex(0x3A3A40), "modeles\\metal.dds"), I);
        for (float x : {-9.0f, 9.0f})
            s.Add(CylinderMesh(Place(x, 7, -4, 7, 1.5f, 7, 0, 0, kPi / 2), Hex(0xFFFFFF), "modeles\\bois.dds"), I);
    } else if (kind == "laser") {
        Corridor(s);
        for (float x : {-26.0f, 26.0f})
            s.Add(BoxMesh({x, 12, 0}, {4, 12, 4}, Hex(0x8890A0), "modeles\\metal.dds"), I);
        s.Add(CylinderMesh(Place(0, 14, 0, 1.2f, 22, 1.2f, 0, 0, kPi / 2), Hex(0xFF3020), nullptr, 1.0f), I);
    } else if (kind == "tourelle") {
        Corridor(s);
        s.Add(CylinderMesh(Place(0, 6, 0, 12, 6, 12), Hex(0x7A8088), "modeles\\metal.dds"), I);
        s.Add(SphereMesh({0, 12, 0}, 9.0f, Hex(0x5A6068)), I);
        s.Add(CylinderMesh(Place(0, 16, 10, 2.5f, 10, 2.5f, 0, kPi / 2, 0), Hex(0x303438), "modeles\\metal.dds"), I);
    } else {
        throw std::runtime_error("no trap picture " + kind);
    }
    img.Composite(s.Picture(1.0f), 0, 0);
    // The overlays are drawn after the scene is laid in, so they lie over the models. The dalle
    // gets a red downward arrow and five debris dots; the plateform gets two yellow arrows
    // pointing outwards from 14 to 4 and from 50 to 60; the glisse gets three speed streaks; the
    // canon gets a star shot; and the tourelle gets an orange fireball.
    if (kind == "dalle") {
        Arrow(img, 50 * k, 6 * k, 50 * k, 24 * k, 2.2f * k, Hex(0xFF5030));
        for (int i = 0; i < 5; ++i)
            img.FillShape(
                [&](float x, float y) { return SdCircle(x, y, (22 + 5 * i) * k, (34 + (i % 2) * 3) * k, 1.0f * k); },
                Hex(0x8A7A62), 0, 0, static_cast<float>(w), static_cast<float>(h));
    } else if (kind == "plateform") {
        Arrow(img, 14 * k, 52 * k, 4 * k, 52 * k, 2.0f * k, Hex(0xFFE040));
        Arrow(img, 50 * k, 52 * k, 60 * k, 52 * k, 2.0f * k, Hex(0xFFE040));
    } else if (kind == "glisse") {
        for (int i = 0; i < 3; ++i)
            img.FillShape(
                [&](float x, float y) {
                    return SdSegment(x, y, 6 * k, (30 + 6 * i) * k, 18 * k, (30 + 6 * i) * k, 1.2f * k);
                },
                {1, 1, 1, 0.9f}, 0, 0, static_cast<float>(w), static_cast<float>(h));
    } else if (kind == "canon") {
        Sparkle(img, 44 * k, 14 * k, 6 * k, Hex(0xFFE040));
    } else if (kind == "tourelle") {
        img.FillShape([&](float x, float y) { return SdCircle(x, y, 44 * k, 40 * k, 4 * k); }, Hex(0xFF8030), 0, 0,
                      static_cast<float>(w), static_cast<float>(h));
    }
    FramePicture(img, 1.5f);
    return img;
}

// The whole recipe, prefix included, is handed to MakeCharacter. The jungle backdrop sets monster
// pages apart from the sky of the other pages.
Image MonsterPage(int w, int h, const std::string& recipe)
{
    Image img(w, h);
    JungleGround(img);
    Scene s(w, h);
    s.view.eye = {28, 36, 78};
    s.view.at = {0, 19, 0};
    s.view.fovY = 0.62f;
    s.AddCharacter(MakeCharacter(recipe), 0, 12.0f, TurnY(0.35f));
    img.Composite(s.Picture(1.0f), 0, 0);
    FramePicture(img, 1.5f);
    return img;
}

} // namespace

// rfind(prefix, 0) == 0 tests whether the recipe starts with the prefix. "trap-pic_glace" reaches
// TrapPage as "pic_glace", while "monster-" recipes keep their prefix. An unmatched recipe throws.
Image TutorialPicture(const std::string& recipe, int w, int h)
{
    if (recipe == "keys")
        return Keys(w, h);
    if (recipe == "jump")
        return JumpPage(w, h, false);
    if (recipe == "block")
        return JumpPage(w, h, true);
    if (recipe == "shoot")
        return ShootPage(w, h);
    if (recipe == "ko")
        return KoPage(w, h);
    if (recipe == "bonus-level")
        return BonusLevelPage(w, h);
    if (recipe == "teleport")
        return ItemPage(w, h, "teleporter", false, 80.0f);
    if (recipe == "exit")
        return ItemPage(w, h, "exit", false, 110.0f);
    if (recipe == "rocket")
        return ItemPage(w, h, "greedy-rocket", true, 95.0f);
    if (recipe == "cart")
        return ItemPage(w, h, "greedy-cart", true, 85.0f);
    if (recipe == "skate")
        return ItemPage(w, h, "greedy-skate", true, 85.0f);
    if (recipe.rfind("trap-", 0) == 0)
        return TrapPage(w, h, recipe.substr(5));
    if (recipe.rfind("monster-", 0) == 0)
        return MonsterPage(w, h, recipe);
    throw std::runtime_error("unknown tutorial picture '" + recipe + "'");
}

// The player's face on a round badge of sea under a sandy rim, drawn large
// enough to read at the 16 to 32 pixels of a title bar or a task bar.
Image WindowIcon(int w, int h)
{
    // The radius is half the shorter side less one pixel, so the soft edge of the outer disc stays
    // inside the picture.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float cx = fw * 0.5f, cy = fh * 0.5f, r = std::min(fw, fh) * 0.5f - 1.0f;
    Image img(w, h, {0, 0, 0, 0});
    // There are three concentric discs: the dark rim, a sandy ring fw/40 inside it and the sea
    // fw/16 inside. At w = h = 32 their radii are 15, 14.2 and 13.
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r); }, Hex(0x2A1A0E), 0, 0, fw, fh);
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r - fw / 40.0f); },
                  [&](float, float y) { return Mix(kSandLight, kSandstone, y / fh); }, 0, 0, fw, fh);
    img.FillShape([&](float x, float y) { return SdCircle(x, y, cx, cy, r - fw / 16.0f); },
                  [&](float, float y) { return Ramp({kSkyPale, kSea, kSeaDeep}, y / fh); }, 0, 0, fw, fh);
    Scene s(w, h);
    s.view.eye = {8, 32, 118};
    s.view.at = {0, 22.0f, 0};
    s.view.fovY = 0.37f;
    s.AddCharacter(MakeCharacter("greedy"), 0, 0.0f, TurnY(0.1f));
    // Arms and feet end at the rim.
    Image face = s.Picture(fw / 40.0f);
    // The alpha mask is clamped 0.5 minus the distance to the sandy disc, giving a one-pixel soft
    // edge. Everything of the face beyond the sand's edge is cleared before compositing.
    face.MaskAlpha([&](float x, float y) { return Clamp01(0.5f - SdCircle(x, y, cx, cy, r - fw / 40.0f)); });
    img.Composite(face, 0, 0);
    return img;
}

// The level's own maze seen from above in its look's colours (wall tops,
// floor, the ground around), the pellets the game lays along every corridor
// (fruit on a bonus level), the items, traps and monsters where the maze
// puts them, the start and the exit.
Image LevelPreview(int level, int w, int h)
{
    // The look decides the three colours. A maze that fails to parse throws, naming the level.
    const int look = LookOfLevel(level);
    const Colour ground = LookColour(look, LookPart::Ground);
    const Colour floor = LookColour(look, LookPart::Floor);
    const Colour top = LookColour(look, LookPart::Top);
    MazeText maze;
    std::string error;
    if (!ParseMazeText(ReadLevelMaze(level), maze, error))
        throw std::runtime_error("level " + std::to_string(level) + ": " + error);
    // Rows and columns are at least 1, so the division below cannot be by zero. Square cells fit
    // the maze into w - 12 by h - 12, centred. For example, w = 256, h = 192 and a 32 by 24 maze
    // give cell = min(7.625, 7.5) = 7.5, ox = 8 and oy = 6.
    const int cols = std::max(maze.width, 1), rows = std::max(maze.Height(), 1);
    const float cell = std::min(static_cast<float>(w - 12) / static_cast<float>(cols),
                                static_cast<float>(h - 12) / static_cast<float>(rows));
    const float ox = (static_cast<float>(w) - cell * static_cast<float>(cols)) * 0.5f;
    const float oy = (static_cast<float>(h) - cell * static_cast<float>(rows)) * 0.5f;
    // The flat fill is overwritten pixel by pixel. The noise is stretched by sampling x every 20
    // pixels and y every 8, and its last argument is the level, so the ground differs from level
    // to level.
    Image img(w, h, ground);
    // The ground around the maze.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.At(x, y) =
                Scaled(ground, 0.92f + 0.12f * Fbm(static_cast<float>(x) / 20, static_cast<float>(y) / 8, 3,
                                                   static_cast<std::uint32_t>(level)));
    // The floor panel is a rounded box 3 pixels larger than the maze on every side, with a corner
    // radius of 6.
    img.FillShape(
        [&](float x, float y) {
            return SdRoundBox(x, y, static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f,
                              cell * static_cast<float>(cols) * 0.5f + 3, cell * static_cast<float>(rows) * 0.5f + 3,
                              6);
        },
        [&](float x, float y) { return Scaled(floor, 0.95f + 0.08f * Fbm(x / 5, y / 5, 3, 3)); }, 0, 0,
        static_cast<float>(w), static_cast<float>(h));

    // Gives the pixel centre of cell (r, c). With the numbers above, cell (0, 0) is at (11.75,
    // 9.75).
    const auto centre = [&](int r, int c, float& x, float& y) {
        x = ox + (static_cast<float>(c) + 0.5f) * cell;
        y = oy + (static_cast<float>(r) + 0.5f) * cell;
    };
    // Draws into whatever image it is given. `inset` shrinks the square on each side and rounds
    // its corners by half as much; an inset of 0 gives a sharp cell-sized square.
    const auto square = [&](Image& into, int r, int c, float inset, const Colour& colour) {
        float x, y;
        centre(r, c, x, y);
        const float half = cell * 0.5f - inset;
        into.FillShape([&](float px, float py) { return SdRoundBox(px, py, x, y, half, half, inset * 0.5f); }, colour,
                       x - half - 1, y - half - 1, x + half + 1, y + half + 1);
    };
    // The radius is a fraction of the cell but never below 0.8 pixels, so markers still show on
    // large mazes with tiny cells.
    const auto dot = [&](int r, int c, float radius, const Colour& colour) {
        float x, y;
        centre(r, c, x, y);
        const float rr = std::max(cell * radius, 0.8f);
        img.FillShape([&](float px, float py) { return SdCircle(px, py, x, y, rr); }, colour, x - rr - 1, y - rr - 1,
                      x + rr + 1, y + rr + 1);
    };

    // Floors first, then the walls with their shadow over them.
    Image walls(w, h, {0, 0, 0, 0});
    Image shadow(w, h, {0, 0, 0, 0});
    const bool bonus = IsBonusLevel(level);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const char s = maze.At(r, c);
            switch (s) {
            case '\0': break;
            case '#':
            case '&':
                square(shadow, r, c, 0.0f, {0, 0, 0, 0.35f});
                // Wall tops vary by (r*7 + c*3) % 3, giving brightness 0.95, 0.975 or 1.0, so that
                // long walls do not look flat.
                square(walls, r, c, 0.0f, Scaled(top, 0.95f + 0.05f * static_cast<float>((r * 7 + c * 3) % 3) / 2));
                break;
            // The '+' cells go into the walls layer but not the shadow layer, so they cast no
            // shadow.
            case '+': square(walls, r, c, 0.0f, Hex(0x7FD3E0)); break;
            case '!': square(img, r, c, 0.0f, Hex(0xC8321E)); break;
            case '~':
            case 'G': square(img, r, c, 0.0f, Hex(0xCFEFF7)); break;
            case 'T': square(img, r, c, cell * 0.1f, kWood); break;
            case 'D': square(img, r, c, cell * 0.1f, Hex(0x9C8C78)); break;
            default: break;
            }
        }
    img.Composite(shadow, 1, 2);
    img.Composite(walls, 0, 0);

    // This second pass runs after the walls are laid in, so pellets and markers lie over
    // everything drawn so far.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const char s = maze.At(r, c);
            // On a bonus level the pellets are bigger and alternate red and yellow in a checker by
            // (r + c) % 2.
            if (s == ' ' || s == '.' || s == '~' || s == 'T' || s == 'D' || s == 'G' || s == 'w') {
                // The game's pellets: one a cell along every corridor.
                if (bonus)
                    dot(r, c, 0.22f, (r + c) % 2 ? Hex(0xE23B2E) : Hex(0xF7D640));
                else
                    dot(r, c, 0.12f, Hex(0xFFF3B0));
            } else if (s >= '0' && s <= '7') {
                // Each digit cell gets a dark ring of radius 0.42 with a body of radius 0.34
                // inside it: grey for '1', pale for '6' and red for the others.
                dot(r, c, 0.42f, Hex(0x3A0E0E));
                dot(r, c, 0.34f, s == '1' ? Hex(0x8A8F98) : s == '6' ? Hex(0xEDEFF5) : Hex(0xD8342A));
            } else if (s == 'P') {
                dot(r, c, 0.42f, Hex(0x1E4A12));
                dot(r, c, 0.34f, Hex(0x6BD24A));
            } else if (s == 'X') {
                dot(r, c, 0.46f, Hex(0x12306A));
                dot(r, c, 0.30f, Hex(0x7AD0FF));
            } else if (s == '@' || s == '*') {
                dot(r, c, 0.4f, Hex(0x8E44C8));
                dot(r, c, 0.22f, s == '@' ? Hex(0xF0D8FF) : Hex(0x8E44C8));
            } else if (s == 'O' || s == 'B' || s == 'C' || s == 'R') {
                square(img, r, c, cell * 0.12f, s == 'O' ? kWood : Hex(0x8C8C8C));
            } else if (s == 'L') {
                dot(r, c, 0.2f, Hex(0xFF3030));
            } else if (s >= 'a' && s <= 'z') {
                dot(r, c, 0.26f, s == 'e' || s == 'm' ? Hex(0xFFE070) : Hex(0xF08A24));
            }
        }

    TextStyle t;
    // The caption's em is an eighth of the height, 24 for h = 192. Align 2 puts its right end 10
    // pixels from the right edge, with the baseline 10 pixels above the bottom.
    t.em = h / 8;
    t.outline = Hex(0x2A1A0E);
    t.outlineWidth = 2.0f;
    t.fill = [](float, float) { return kCream; };
    // The caption reads, for example, "BONUS 7" or "LEVEL 7", matching the fruit pellets drawn
    // above.
    const std::string label = (bonus ? "BONUS " : "LEVEL ") + std::to_string(level);
    DrawText(img, label, static_cast<float>(w) - 10.0f, static_cast<float>(h) - 10.0f, t, 2);
    FramePicture(img, 3.0f);
    return img;
}

} // namespace content
