// The static models of the items: fruit and treasure, power-ups, the
// teleporter and the exit, the vehicles to ride and the gift box. Each is
// centred on its middle (the game places and turns items about it); the
// game's pickup box is the model's box.
#include "tools/content/Models.h"

#include <cmath>
#include <stdexcept>

namespace content {

namespace {

// Float approximations of pi and two pi. The ring loops below place parts at angles i * kTau / n,
// and the star outline steps by kPi / points.
constexpr float kPi = 3.14159265f;
constexpr float kTau = 6.2831853f;
using V = D3DXVECTOR3;

// Gathers materials and parts into one Mesh. Each shape helper builds a placement matrix from a
// centre, a per-axis scale and yaw, pitch and roll, then hands the part to the matching Add
// function. `mesh` is public so a model can call an Add function with a matrix of its own, as
// Treasure does.
class ItemBuilder {
public:
    Mesh mesh;

    // Returns the index that mesh.AddMaterial gives back. Shapes refer to their material by this
    // index, so materials must be added before the parts that use them. The emissive colour
    // defaults to black.
    int Material(const Colour& c, const char* texture = nullptr, float power = 30.0f, float specular = 0.3f,
                 const Colour& emissive = {0, 0, 0, 1})
    {
        return mesh.AddMaterial(c, texture, power, specular, emissive);
    }
    // Packs the placement matrix and material index into a Part. The third member is always 0
    // here.
    static Part At(const D3DXMATRIX& m, int material) { return {m, material, 0}; }
    // The radii `r` become the x, y and z scale, so unequal radii give an ellipsoid. Slices and
    // stacks default to 16 by 10, and small parts pass fewer.
    void Sphere(const V& c, const V& r, int material, float yaw = 0, float pitch = 0, float roll = 0, int slices = 16,
                int stacks = 10)
    {
        AddSphere(mesh, At(Place(c.x, c.y, c.z, r.x, r.y, r.z, yaw, pitch, roll), material), slices, stacks);
    }
    // `half` is the half-extent on each axis, so the box spans c - half to c + half before it is
    // turned.
    void Box(const V& c, const V& half, int material, float yaw = 0, float pitch = 0, float roll = 0)
    {
        AddBox(mesh, At(Place(c.x, c.y, c.z, half.x, half.y, half.z, yaw, pitch, roll), material));
    }
    // The radius is used as the scale on both x and z, and halfHeight as the y scale. That ties
    // the cylinder's height to y and keeps its cross-section round. An oval cross-section needs a
    // hand-built matrix.
    void Cylinder(const V& c, float radius, float halfHeight, int material, float yaw = 0, float pitch = 0,
                  float roll = 0, int slices = 16)
    {
        AddCylinder(mesh, At(Place(c.x, c.y, c.z, radius, halfHeight, radius, yaw, pitch, roll), material), slices);
    }
    // The cone's height goes in as the y scale and its radius as the x and z scale.
    void Cone(const V& c, float radius, float height, int material, float yaw = 0, float pitch = 0, float roll = 0,
              int slices = 12)
    {
        AddCone(mesh, At(Place(c.x, c.y, c.z, radius, height, radius, yaw, pitch, roll), material), slices);
    }
    // Takes a ready matrix rather than centre and angles, so a profile can be stretched or turned
    // freely. `smooth` is passed to AddLathe unchanged, and the faceted models pass false.
    void Lathe(const D3DXMATRIX& at, const std::vector<std::array<float, 2>>& profile, int material, int slices = 16,
               bool smooth = true)
    {
        AddLathe(mesh, At(at, material), profile, slices, smooth);
    }
    void Torus(const D3DXMATRIX& at, float tube, int material) { AddTorus(mesh, At(at, material), tube); }
    void Extrude(const D3DXMATRIX& at, const std::vector<std::array<float, 2>>& outline, int material)
    {
        AddExtrusion(mesh, At(at, material), outline);
    }

    // Moves the middle of the bounds to the origin.
    Mesh Centred() const
    {
        Mesh out = mesh;
        V lo, hi;
        out.Bounds(lo, hi);
        const V mid = (lo + hi) * 0.5f;
        D3DXMATRIX t;
        D3DXMatrixTranslation(&t, -mid.x, -mid.y, -mid.z);
        out.Transform(t);
        return out;
    }
};

// Makes 2 * points vertices that alternate outer and inner radius, spaced kPi / points apart and
// starting at kPi / 2. The first tip is therefore straight up at (0, outer). With points = 5 there
// are ten vertices 36 degrees apart, and i = 1 is an inner vertex at 126 degrees.
std::vector<std::array<float, 2>> Star(float outer, float inner, int points)
{
    std::vector<std::array<float, 2>> out;
    for (int i = 0; i < points * 2; ++i) {
        const float a = static_cast<float>(i) * kPi / static_cast<float>(points) + kPi / 2.0f;
        const float r = i % 2 == 0 ? outer : inner;
        out.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    return out;
}

// Samples the parametric heart curve at 40 steps and scales it by size / 16, so x spans plus or
// minus size. For size 12: at t = 0 the point is (0, 5 * 12 / 16 = 3.75), the dip between the
// lobes, and at t = pi it is (0, -17 * 12 / 16 = -12.75), the bottom tip.
std::vector<std::array<float, 2>> Heart(float size)
{
    std::vector<std::array<float, 2>> out;
    for (int i = 0; i < 40; ++i) {
        const float t = static_cast<float>(i) * kTau / 40.0f;
        const float x = 16.0f * std::pow(std::sin(t), 3.0f);
        const float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        out.push_back({x * size / 16.0f, y * size / 16.0f});
    }
    return out;
}

// Chattering teeth: pink gums, white teeth, slightly open.
Mesh Dentures()
{
    // Jaw 0 is the upper row at y = 4 and jaw 1 the lower row at y = -4. Each row has nine teeth
    // on an elliptical arc from 0.1 pi to 0.9 pi, with radius 11 on x and 8 on z.
    ItemBuilder b;
    const int gum = b.Material(Hex(0xF08AA0), kSkinTexture, 40.0f, 0.4f);
    const int tooth = b.Material(Hex(0xFFFCF0), nullptr, 70.0f, 0.7f);
    const int key = b.Material(Hex(0xD4AF37), kMetalTexture, 60.0f, 0.7f);
    for (int jaw = 0; jaw < 2; ++jaw) {
        const float y = jaw == 0 ? 4.0f : -4.0f;
        const float tilt = jaw == 0 ? -0.25f : 0.1f;
        for (int i = 0; i <= 8; ++i) {
            const float a = kPi * (0.1f + 0.8f * static_cast<float>(i) / 8.0f);
            const V c(std::cos(a) * 11.0f, y, std::sin(a) * 8.0f);
            b.Sphere(c + V(0, jaw == 0 ? 2.0f : -2.0f, 0), {3.2f, 2.4f, 3.2f}, gum, 0, tilt, 0, 10, 6);
            // Each tooth sits 0.8 inside its gum toward the gap between the jaws and 0.6 forward.
            // Its yaw of pi / 2 - a turns it with its place on the arc; the middle tooth, a = pi /
            // 2, gets yaw 0.
            b.Box(c + V(0, jaw == 0 ? -0.8f : 0.8f, 0.6f), {1.4f, 1.8f, 1.2f}, tooth, -a + kPi / 2.0f, 0, 0);
        }
    }
    // Wind-up key at the back.
    b.Cylinder({0, 0, -4.0f}, 0.7f, 3.0f, key, 0, kPi / 2.0f, 0, 8);
    // The flat grip of the key, behind the pitched shaft at z = -4.
    b.Box({0, 0, -7.5f}, {4.0f, 2.0f, 0.6f}, key);
    return b.Centred();
}

Mesh SpeedShoe()
{
    // Two ellipsoids form the toe and the heel-ankle, and a box under both forms the sole.
    ItemBuilder b;
    const int red = b.Material(Hex(0xE23B2E), kSkinTexture, 30.0f, 0.3f);
    const int sole = b.Material(Hex(0xF8F8F0), nullptr, 20.0f, 0.2f);
    const int lace = b.Material(Hex(0xFFFFFF), nullptr, 20.0f, 0.2f);
    const int wing = b.Material(Hex(0xFFF2B8), nullptr, 40.0f, 0.4f, Hex(0x302810));
    b.Sphere({0, 3.0f, 2.0f}, {6.5f, 5.5f, 12.0f}, red);
    b.Sphere({0, 8.0f, -4.0f}, {5.5f, 5.0f, 5.0f}, red);
    b.Box({0, -2.0f, 1.0f}, {7.0f, 1.4f, 13.0f}, sole);
    // Three laces, each 1.2 lower and 3 further forward than the one before, all pitched 0.5.
    for (int i = 0; i < 3; ++i)
        b.Box({0, 7.0f - static_cast<float>(i) * 1.2f, 4.0f + static_cast<float>(i) * 3.0f}, {4.0f, 0.5f, 0.6f}, lace,
              0, 0.5f, 0);
    // side is -1 then +1, mirroring the wing on both sides at x = plus or minus 8. Feather f gets
    // z-radius 6 - f (6, 5, 4) and pitch -0.6 - 0.25f (-0.6, -0.85, -1.1), so each feather is
    // shorter and leans more than the one before.
    for (int side = -1; side <= 1; side += 2) {
        for (int f = 0; f < 3; ++f) {
            const float sx = static_cast<float>(side);
            b.Sphere({sx * 8.0f, 9.0f + static_cast<float>(f) * 2.0f, -4.0f - static_cast<float>(f) * 2.5f},
                     {1.0f, 2.0f, 6.0f - static_cast<float>(f)}, wing, 0, -0.6f - 0.25f * static_cast<float>(f), 0, 12,
                     6);
        }
    }
    return b.Centred();
}

Mesh Teleporter()
{
    ItemBuilder b;
    const int stone = b.Material(Hex(0xC9BFA8), kStoneTexture, 8.0f, 0.1f);
    const int glow = b.Material(Hex(0x7FE8FF), nullptr, 60.0f, 0.6f, Hex(0x2090B0));
    const int crystal = b.Material(Hex(0xB8F4FF), nullptr, 90.0f, 0.9f, Hex(0x3070A0));
    // The base profile is 24 wide and 5 high, with a chamfer up to radius 21.
    b.Lathe(Place(0, 0, 0), {{0.0f, 0.0f}, {24.0f, 0.0f}, {24.0f, 3.0f}, {21.0f, 5.0f}, {0.0f, 5.0f}}, stone, 24);
    // The glow disc spans y 4.9..5.5, so it sits just above the base's top at 5.
    b.Cylinder({0, 5.2f, 0}, 19.0f, 0.3f, glow, 0, 0, 0, 24);
    b.Torus(Place(0, 5.0f, 0, 21.0f, 21.0f, 21.0f), 0.06f, stone);
    // Four pillars at 45, 135, 225 and 315 degrees on radius 21. Each box spans y 4..18, and a
    // crystal cone starts at 18 on its top.
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * kTau / 4.0f + kPi / 4.0f;
        const V c(std::cos(a) * 21.0f, 0, std::sin(a) * 21.0f);
        b.Box(c + V(0, 11.0f, 0), {2.4f, 7.0f, 2.4f}, stone, -a);
        b.Cone(c + V(0, 18.0f, 0), 2.2f, 6.0f, crystal, 0, 0, 0, 6);
    }
    return b.Centred();
}

Mesh ExitPortal()
{
    // Stacks up from the floor: a base at y 0..3, pillars at 3..49, a lintel at 47.5..54.5
    // overlapping the pillar tops, a gold cap at 53.5..57.5 and a ball at 58.5.
    ItemBuilder b;
    const int stone = b.Material(Hex(0xB7A78A), kStoneTexture, 8.0f, 0.1f);
    const int gold = b.Material(Hex(0xE8B83A), kMetalTexture, 60.0f, 0.7f);
    const int portal = b.Material(Hex(0xFF7A4A), nullptr, 40.0f, 0.4f, Hex(0xC04020));
    b.Box({0, 1.5f, 0}, {26.0f, 1.5f, 10.0f}, stone);
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side) * 20.0f;
        b.Box({sx, 26.0f, 0}, {4.0f, 23.0f, 5.0f}, stone);
        b.Box({sx, 4.5f, 0}, {5.0f, 1.5f, 6.0f}, gold);
    }
    b.Box({0, 51.0f, 0}, {26.0f, 3.5f, 6.0f}, stone);
    b.Box({0, 55.5f, 0}, {8.0f, 2.0f, 4.0f}, gold);
    b.Sphere({0, 58.5f, 0}, {3.0f, 3.0f, 3.0f}, gold, 0, 0, 0, 12, 8);
    // The panel is 16 half-wide, which meets the pillars' inner faces at x = plus or minus (20 -
    // 4). It spans y 4..48, between base and lintel.
    b.Box({0, 26.0f, 0}, {16.0f, 22.0f, 0.8f}, portal);
    return b.Centred();
}

Mesh HeartLife()
{
    ItemBuilder b;
    const int red = b.Material(Hex(0xE8283C), nullptr, 60.0f, 0.7f, Hex(0x300008));
    const int shine = b.Material(Hex(0xFFFFFF), nullptr, 80.0f, 0.8f, Hex(0x404040));
    // The heart outline is extruded with a z scale of 4. The white highlight sits upper left, just
    // in front of the face.
    b.Extrude(Place(0, 0, 0, 1, 1, 4.0f), Heart(12.0f), red);
    b.Sphere({-5.0f, 5.0f, 3.8f}, {2.2f, 1.6f, 0.8f}, shine, 0, 0, 0.5f, 10, 6);
    return b.Centred();
}

Mesh StarModel()
{
    ItemBuilder b;
    const int gold = b.Material(Hex(0xFFD23A), nullptr, 70.0f, 0.8f, Hex(0x403000));
    // A five-pointed star 15 across its tips and 3.5 deep on z.
    b.Extrude(Place(0, 0, 0, 1, 1, 3.5f), Star(15.0f, 6.5f, 5), gold);
    return b.Centred();
}

Mesh ThreeStars()
{
    ItemBuilder b;
    const int gold = b.Material(Hex(0xFFD23A), nullptr, 70.0f, 0.8f, Hex(0x403000));
    const int orange = b.Material(Hex(0xFFA030), nullptr, 70.0f, 0.8f, Hex(0x402000));
    // One star on top and two below, left and right. Star i gets yaw 0.4 * (i - 1) (-0.4, 0, 0.4)
    // and roll 0.3 * i (0, 0.3, 0.6), so no two match. The top star is gold and the others orange.
    const V at[3] = {{0, 9.0f, 0}, {-9.0f, -5.0f, 0}, {9.0f, -5.0f, 0}};
    for (int i = 0; i < 3; ++i)
        b.Extrude(Place(at[i].x, at[i].y, at[i].z, 1, 1, 2.5f, 0.4f * static_cast<float>(i - 1), 0,
                        0.3f * static_cast<float>(i)),
                  Star(8.0f, 3.5f, 5), i == 0 ? gold : orange);
    return b.Centred();
}

Mesh Shield()
{
    ItemBuilder b;
    const int wood = b.Material(Hex(0xFFFFFF), kWoodTexture, 15.0f, 0.1f);
    const int bronze = b.Material(Hex(0xC98A3A), kMetalTexture, 60.0f, 0.7f);
    const int paint = b.Material(Hex(0x2F8FBF), kSkinTexture, 20.0f, 0.2f);
    D3DXMATRIX face;
    // A quarter turn about x maps +y to +z. The lathe's height axis, y in the fruit models,
    // therefore points forward, and the shield's face looks along z.
    D3DXMatrixRotationX(&face, kPi / 2.0f);
    D3DXMATRIX at = face;
    b.Lathe(at, {{0.0f, -2.0f}, {15.0f, -2.0f}, {15.0f, 0.0f}, {12.0f, 2.5f}, {0.0f, 3.5f}}, wood, 24);
    D3DXMATRIX ring, tr;
    // D3DXMatrixMultiply(out, a, b) applies a before b. The ring is scaled to 15, matching the rim
    // radius of the lathe profile, and then turned with the face.
    D3DXMatrixScaling(&ring, 15.0f, 15.0f, 15.0f);
    D3DXMatrixMultiply(&ring, &ring, &face);
    b.Torus(ring, 0.08f, bronze);
    D3DXMatrixTranslation(&tr, 0, 0, 0.2f);
    D3DXMATRIX band;
    // The painted band is turned with the face, then moved 0.2 forward on z. bandScaled puts the
    // scale of 9 before both.
    D3DXMatrixMultiply(&band, &face, &tr);
    D3DXMATRIX bandScaled;
    D3DXMatrixScaling(&bandScaled, 9.0f, 9.0f, 9.0f);
    D3DXMatrixMultiply(&bandScaled, &bandScaled, &band);
    b.Torus(bandScaled, 0.18f, paint);
    // The boss is centred at z = 3.2, close to the profile's peak of 3.5.
    b.Sphere({0, 0, 3.2f}, {3.5f, 3.5f, 2.5f}, bronze, 0, 0, 0, 12, 8);
    return b.Centred();
}

Mesh Apple()
{
    ItemBuilder b;
    const int red = b.Material(Hex(0xD7262B), kSkinTexture, 60.0f, 0.6f);
    const int stem = b.Material(Hex(0x6B4423), nullptr, 10.0f, 0.1f);
    const int leaf = b.Material(Hex(0x47A23A), kSkinTexture, 20.0f, 0.2f);
    // The profile starts at (0, 1.5) and ends at (0, 15.5), below the 18 of the shoulders. This
    // leaves dimples at the bottom and around the stem.
    b.Lathe(Place(0, 0, 0),
            {{0.0f, 1.5f},
             {5.0f, 0.0f},
             {10.0f, 3.0f},
             {11.5f, 9.0f},
             {10.0f, 15.0f},
             {6.0f, 18.0f},
             {2.0f, 17.0f},
             {0.0f, 15.5f}},
            red, 18);
    // The stem is centred at the top at y = 18 and rolled slightly. The leaf is a flattened
    // ellipsoid beside it.
    b.Cylinder({0.5f, 18.0f, 0}, 0.7f, 3.0f, stem, 0, 0, 0.2f, 6);
    b.Sphere({3.5f, 19.5f, 0}, {4.0f, 0.8f, 2.0f}, leaf, 0.3f, 0, -0.4f, 12, 6);
    return b.Centred();
}

Mesh Pear()
{
    ItemBuilder b;
    const int skin = b.Material(Hex(0xC8D84A), kSkinTexture, 40.0f, 0.4f);
    const int stem = b.Material(Hex(0x6B4423), nullptr, 10.0f, 0.1f);
    // A 25-tall profile, wide at the bottom and narrowing to the neck. The stem stands at 26.
    b.Lathe(Place(0, 0, 0),
            {{0.0f, 0.0f},
             {7.0f, 0.8f},
             {10.0f, 5.0f},
             {9.0f, 10.0f},
             {6.0f, 15.0f},
             {5.0f, 20.0f},
             {3.0f, 24.0f},
             {0.0f, 25.0f}},
            skin, 18);
    b.Cylinder({0.5f, 26.0f, 0}, 0.7f, 2.5f, stem, 0, 0, 0.3f, 6);
    return b.Centred();
}

Mesh Bananas()
{
    ItemBuilder b;
    const int yellow = b.Material(Hex(0xF7D640), kSkinTexture, 40.0f, 0.4f);
    const int tip = b.Material(Hex(0x5A4020), nullptr, 10.0f, 0.1f);
    const int stalk = b.Material(Hex(0x7FA040), nullptr, 10.0f, 0.1f);
    // Three bananas fanned by yaw -0.45, 0 and 0.45. The Y rotation turns every segment position,
    // and the same yaw is given to each sphere so the segments turn with it.
    for (int n = 0; n < 3; ++n) {
        const float yaw = -0.45f + 0.45f * static_cast<float>(n);
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, yaw);
        // A banana: segments along an arc.
        for (int i = 0; i < 7; ++i) {
            // a runs from -0.9 to 0.9 in steps of 0.3. Each segment sits at (0, 18 - 16 cos a, 18
            // sin a): a = 0 gives (0, 2, 0) at the bottom of the curve, and a = 0.9 gives about
            // (0, 8.05, 14.1). Its thickness r falls from 1 in the middle to 0.64 at the ends, and
            // it is pitched by a to follow the arc.
            const float a = -0.9f + 1.8f * static_cast<float>(i) / 6.0f;
            const float r = 1.0f - std::fabs(a) * 0.4f;
            V p(0, std::cos(a) * -16.0f + 18.0f, std::sin(a) * 18.0f);
            D3DXVec3TransformCoord(&p, &p, &turn);
            b.Sphere(p, {4.2f * r, 3.9f * r, 4.6f}, yellow, yaw, a, 0, 12, 8);
        }
        // The dark tip sits 4 beyond the last segment (a = 0.9) on z and is turned with the
        // banana's fan.
        V end(0, std::cos(0.9f) * -16.0f + 18.0f, std::sin(0.9f) * 18.0f + 4.0f);
        D3DXVec3TransformCoord(&end, &end, &turn);
        b.Sphere(end, {1.0f, 1.0f, 1.2f}, tip, 0, 0, 0, 8, 6);
    }
    // The stalk joins the bunch near the a = -0.9 ends, which lie at about y 8, z -14.
    b.Cylinder({0, 9.0f, -17.0f}, 2.4f, 3.5f, stalk, 0, -0.6f, 0, 8);
    return b.Centred();
}

Mesh Pineapple()
{
    ItemBuilder b;
    const int gold = b.Material(Hex(0xE8A53A), kStoneTexture, 20.0f, 0.2f);
    const int leaf = b.Material(Hex(0x3E8F3A), kSkinTexture, 20.0f, 0.2f);
    // Ten faceted slices (smooth = false) give the body a cut, blocky look.
    b.Lathe(Place(0, 0, 0), {{0.0f, 0.0f}, {7.0f, 0.5f}, {9.5f, 6.0f}, {9.5f, 14.0f}, {7.0f, 19.5f}, {0.0f, 20.5f}},
            gold, 10, false);
    // Nine leaves in a circle of radius 1.5 on the crown. Their lean alternates between 0.35 and
    // 0.6, and their height cycles 11, 9, 7, so neighbours differ.
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * kTau / 9.0f;
        const float lean = 0.35f + 0.25f * static_cast<float>(i % 2);
        b.Cone({std::cos(a) * 1.5f, 19.5f, std::sin(a) * 1.5f}, 1.6f, 11.0f - static_cast<float>(i % 3) * 2.0f, leaf,
               -a + kPi / 2.0f, lean, 0, 6);
    }
    return b.Centred();
}

Mesh Diamond()
{
    ItemBuilder b;
    // Pale so that the game's tint gives the colour.
    const int gem = b.Material(Hex(0xEAF6FF), nullptr, 100.0f, 1.0f, Hex(0x202830));
    // From a point at the bottom, the profile widens to a girdle of 13 at y = 13, then narrows
    // through the crown to a flat table of radius 6 at y = 19. Eight faceted slices give the cut
    // faces.
    b.Lathe(Place(0, 0, 0), {{0.0f, 0.0f}, {13.0f, 13.0f}, {11.0f, 17.0f}, {6.0f, 19.0f}, {0.0f, 19.0f}}, gem, 8,
            false);
    return b.Centred();
}

Mesh Treasure()
{
    ItemBuilder b;
    const int wood = b.Material(Hex(0xFFFFFF), kWoodTexture, 15.0f, 0.1f);
    const int gold = b.Material(Hex(0xF0C040), kMetalTexture, 70.0f, 0.8f, Hex(0x201400));
    const int gem = b.Material(Hex(0xE0304A), nullptr, 90.0f, 0.9f, Hex(0x300008));
    // The chest body spans y 0..12, 28 wide and 18 deep.
    b.Box({0, 6.0f, 0}, {14.0f, 6.0f, 9.0f}, wood);
    // Lid: half a cylinder along x, tipped open.
    D3DXMATRIX lid;
    D3DXMATRIX r1, r2, t;
    // The Cylinder helper forces an equal radius on x and z, so this matrix is built by hand. It
    // scales to radii 9 and 6 with half-length 14, lays the axis along x with the Z quarter turn
    // (matching the chest's half-width of 14), tips it by -0.5 about x, and lifts it to y 13, z
    // -5. The order of the multiplies sets this order of steps.
    D3DXMatrixScaling(&lid, 9.0f, 14.0f, 6.0f);
    D3DXMatrixRotationZ(&r1, kPi / 2.0f);
    D3DXMatrixRotationX(&r2, -0.5f);
    D3DXMatrixTranslation(&t, 0, 13.0f, -5.0f);
    D3DXMatrixMultiply(&lid, &lid, &r1);
    D3DXMatrixMultiply(&lid, &lid, &r2);
    D3DXMatrixMultiply(&lid, &lid, &t);
    AddCylinder(b.mesh, ItemBuilder::At(lid, wood), 14);
    // Two gold bands, each slightly larger than the body on y and z so they show on its surface. A
    // clasp sits on the front face at z = 9.3.
    for (float x : {-10.0f, 10.0f})
        b.Box({x, 6.0f, 0}, {1.2f, 6.3f, 9.3f}, gold);
    b.Box({0, 8.0f, 9.3f}, {2.0f, 2.5f, 0.5f}, gold);
    // Coins and a jewel heaped inside.
    Rng rng(77);
    for (int i = 0; i < 10; ++i)
        b.Cylinder({rng.Range(-10, 10), 12.5f + rng.Range(0, 2.5f), rng.Range(-5, 6)}, 2.2f, 0.4f, gold,
                   rng.Range(0, 3), rng.Range(-0.4f, 0.4f), rng.Range(-0.4f, 0.4f), 10);
    b.Sphere({3.0f, 15.0f, 2.0f}, {2.2f, 2.2f, 2.2f}, gem, 0, 0, 0, 8, 6);
    return b.Centred();
}

Mesh Lamp()
{
    ItemBuilder b;
    const int gold = b.Material(Hex(0xE8B83A), kMetalTexture, 80.0f, 0.9f, Hex(0x201400));
    const int flame = b.Material(Hex(0xFFC040), nullptr, 10.0f, 0.1f, Hex(0xFF8020));
    // The profile is stretched 1.3 on x, making the body oval.
    b.Lathe(Place(0, 0, 0, 1.3f, 1.0f, 1.0f),
            {{0.0f, 0.0f},
             {5.0f, 0.0f},
             {4.0f, 2.0f},
             {9.0f, 6.0f},
             {8.0f, 10.0f},
             {3.0f, 12.0f},
             {4.0f, 15.0f},
             {0.0f, 16.0f}},
            gold, 18);
    // The spout cone at x = 10 is rolled -1.1 so it points out along +x.
    b.Cone({10.0f, 8.0f, 0}, 2.5f, 11.0f, gold, 0, 0, -1.1f, 10);
    D3DXMATRIX handle;
    D3DXMATRIX r;
    // The handle ring is scaled to 5, stood upright by the quarter turn about x, and then moved to
    // x = -12, opposite the spout.
    D3DXMatrixScaling(&handle, 5.0f, 5.0f, 5.0f);
    D3DXMatrixRotationX(&r, kPi / 2.0f);
    D3DXMatrixMultiply(&handle, &handle, &r);
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, -12.0f, 8.0f, 0);
    D3DXMatrixMultiply(&handle, &handle, &t);
    b.Torus(handle, 0.2f, gold);
    // The flame sits at x = 20, at the spout's far end.
    b.Sphere({20.0f, 13.0f, 0}, {1.6f, 3.2f, 1.6f}, flame, 0, 0, 0.3f, 10, 8);
    return b.Centred();
}

Mesh RocketItem()
{
    ItemBuilder b;
    const int hull = b.Material(Hex(0xF2F0E8), kMetalTexture, 50.0f, 0.6f);
    const int red = b.Material(Hex(0xE23B2E), kMetalTexture, 50.0f, 0.6f);
    const int window = b.Material(Hex(0x6FD3F0), nullptr, 90.0f, 0.9f, Hex(0x103040));
    // The hull is 36 tall with its widest radius, 6.5, at y 18.
    b.Lathe(Place(0, 0, 0), {{0.0f, 0.0f}, {4.0f, 1.0f}, {6.0f, 5.0f}, {6.5f, 18.0f}, {5.0f, 27.0f}, {0.0f, 36.0f}},
            hull, 18);
    // The red nose starts at radius 5.05 at y 27.5, where the hull is only about 4.7 wide, and
    // ends at 36.2, above the hull tip. It therefore covers the hull's top and does not lie in its
    // surface.
    b.Lathe(Place(0, 0, 0), {{0.0f, 27.5f}, {5.05f, 27.5f}, {0.0f, 36.2f}}, red, 18);
    // The window's z-extent of 4.8..6.8 crosses the hull surface (about 6.2 at y 20), so it bulges
    // out.
    b.Sphere({0, 20.0f, 5.8f}, {2.4f, 2.4f, 1.0f}, window, 0, 0, 0, 12, 8);
    // Three fins 120 degrees apart on radius 7.5, each yawed by its own angle.
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * kTau / 3.0f;
        b.Box({std::sin(a) * 7.5f, 5.0f, std::cos(a) * 7.5f}, {0.6f, 5.0f, 3.5f}, red, a);
    }
    return b.Centred();
}

Mesh CartItem()
{
    ItemBuilder b;
    const int wood = b.Material(Hex(0xFFFFFF), kWoodTexture, 10.0f, 0.1f);
    const int iron = b.Material(Hex(0x5A5550), kMetalTexture, 40.0f, 0.5f);
    // A floor at y 5..7 with four walls around it. The side walls and the end walls overlap at the
    // corners.
    b.Box({0, 6.0f, 0}, {8.0f, 1.0f, 12.0f}, wood);
    b.Box({-8.0f, 10.0f, 0}, {1.0f, 5.0f, 12.0f}, wood);
    b.Box({8.0f, 10.0f, 0}, {1.0f, 5.0f, 12.0f}, wood);
    b.Box({0, 10.0f, -12.0f}, {9.0f, 5.0f, 1.0f}, wood);
    b.Box({0, 10.0f, 12.0f}, {9.0f, 5.0f, 1.0f}, wood);
    // i % 2 chooses the side (x = plus or minus 9.5) and i < 2 the end (z = plus or minus 8),
    // which covers all four wheels. Each wheel is a cylinder of radius 3.5 and thickness 2, rolled
    // a quarter turn.
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -9.5f : 9.5f;
        const float z = (i < 2) ? -8.0f : 8.0f;
        b.Cylinder({x, 3.5f, z}, 3.5f, 1.0f, iron, 0, 0, kPi / 2.0f, 12);
    }
    return b.Centred();
}

Mesh SkateItem()
{
    ItemBuilder b;
    const int deck = b.Material(Hex(0x2E86C1), nullptr, 30.0f, 0.3f);
    const int grip = b.Material(Hex(0x2B2B2B), nullptr, 5.0f, 0.05f);
    const int wheel = b.Material(Hex(0xF4D03F), nullptr, 40.0f, 0.4f);
    b.Box({0, 3.0f, 0}, {6.0f, 0.7f, 15.0f}, deck);
    b.Box({0, 3.8f, 0}, {5.6f, 0.25f, 13.5f}, grip);
    // Kicktails at both ends, pitched opposite ways so both rise.
    b.Box({0, 4.3f, 17.5f}, {6.0f, 0.7f, 3.0f}, deck, 0, -0.45f, 0);
    b.Box({0, 4.3f, -17.5f}, {6.0f, 0.7f, 3.0f}, deck, 0, 0.45f, 0);
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -4.5f : 4.5f;
        const float z = (i < 2) ? -12.0f : 12.0f;
        b.Cylinder({x, 1.2f, z}, 1.5f, 1.0f, wheel, 0, 0, kPi / 2.0f, 10);
    }
    // Centring happens before the tilt, so the board turns about its middle and stays centred.
    Mesh m = b.Centred();
    // Shown tilted, so that the deck reads from the side.
    m.Transform(Place(0, 0, 0, 1, 1, 1, 0, 0, 0.35f));
    return m;
}

Mesh Gift()
{
    ItemBuilder b;
    const int paper = b.Material(Hex(0xD93A5C), kSkinTexture, 30.0f, 0.3f);
    const int ribbon = b.Material(Hex(0xF7D23A), nullptr, 60.0f, 0.6f);
    // The box spans y 0..18 and the lid 17..20, slightly wider so it overhangs. Two ribbon slabs
    // cross through both.
    b.Box({0, 9.0f, 0}, {10.0f, 9.0f, 10.0f}, paper);
    b.Box({0, 18.5f, 0}, {10.8f, 1.5f, 10.8f}, paper);
    b.Box({0, 9.5f, 0}, {10.2f, 10.2f, 2.0f}, ribbon);
    b.Box({0, 9.5f, 0}, {2.0f, 10.2f, 10.2f}, ribbon);
    // Two loops mirrored by x and roll form the bow, and a knot sphere sits between them.
    b.Sphere({-3.5f, 21.5f, 0}, {4.0f, 2.4f, 1.6f}, ribbon, 0, 0, 0.5f, 12, 8);
    b.Sphere({3.5f, 21.5f, 0}, {4.0f, 2.4f, 1.6f}, ribbon, 0, 0, -0.5f, 12, 8);
    b.Sphere({0, 20.5f, 0}, {1.8f, 1.8f, 1.8f}, ribbon, 0, 0, 0, 10, 8);
    return b.Centred();
}

} // namespace

// Builds a new mesh on each call. Matching is on the whole string and is case-sensitive. Any other
// recipe throws std::runtime_error naming it.
Mesh MakeItemModel(const std::string& recipe)
{
    if (recipe == "dentures")
        return Dentures();
    if (recipe == "speed-shoe")
        return SpeedShoe();
    if (recipe == "teleporter")
        return Teleporter();
    if (recipe == "exit")
        return ExitPortal();
    if (recipe == "heart")
        return HeartLife();
    if (recipe == "star")
        return StarModel();
    if (recipe == "three-stars")
        return ThreeStars();
    if (recipe == "shield")
        return Shield();
    if (recipe == "apple")
        return Apple();
    if (recipe == "pear")
        return Pear();
    if (recipe == "bananas")
        return Bananas();
    if (recipe == "pineapple")
        return Pineapple();
    if (recipe == "diamond")
        return Diamond();
    if (recipe == "treasure")
        return Treasure();
    if (recipe == "lamp")
        return Lamp();
    if (recipe == "rocket")
        return RocketItem();
    if (recipe == "cart")
        return CartItem();
    if (recipe == "skateboard")
        return SkateItem();
    if (recipe == "gift")
        return Gift();
    throw std::runtime_error("unknown model recipe '" + recipe + "'");
}

} // namespace content
