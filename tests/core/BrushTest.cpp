/*
 * Checks CBrush, a convex volume of up to 255 planes, each with its own flags, together with the
 * surface-flag helpers. Fill and Cube build brushes from plane lists; a plane (a, b, c, d) keeps
 * the side where a·x + b·y + c·z <= d. The sweep tests give start and end points and check the
 * flags returned and where the end was moved. Planes with |b| below 0.707 act as walls grown by
 * the side radius, and the rest act as floors grown by the floor radius. The stream tests fix the
 * text record and show that a bad record leaves an empty brush.
 */
#include "core/Brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "core/Constants.h"
#include "core/SurfaceFlags.h"
#include "support/VectorTestSupport.h"

namespace {

// Allowance for moved end points, which come from float steps with 1.01 factors.
constexpr float kBrushTol = 1e-3f;

// One plane as (normal x, y, z, distance) with the flags that SetPlane attaches to it.
struct PlaneSpec {
    D3DXVECTOR4 plane;
    DWORD flags;
};

void Fill(CBrush& brush, const std::vector<PlaneSpec>& planes)
{
    // The count is cast to BYTE, so lists longer than 255 would wrap; every list here is within
    // range.
    brush.Init(static_cast<BYTE>(planes.size()));
    for (size_t i = 0; i < planes.size(); ++i)
        brush.SetPlane(static_cast<BYTE>(i), planes[i].plane, planes[i].flags);
}

// Cube of half side 32 around the origin: +X, -X, +Z, -Z walls, then top and bottom.
std::vector<PlaneSpec> Cube(DWORD px = 0x800, DWORD nx = 0x800, DWORD pz = 0x800, DWORD nz = 0x800,
                            DWORD top = 0x800, DWORD bottom = 0x800)
{
    // Each default flag is 0x800; a test overrides one wall to give the planes different flags.
    return {{{1, 0, 0, 32}, px},  {{-1, 0, 0, 32}, nx}, {{0, 0, 1, 32}, pz},
            {{0, 0, -1, 32}, nz}, {{0, 1, 0, 32}, top}, {{0, -1, 0, 32}, bottom}};
}

TEST(Brush, InitSetPlaneAndFlags)
{
    CBrush brush;
    EXPECT_EQ(brush.planeCount, 0);
    EXPECT_EQ(brush.planes, nullptr);
    EXPECT_EQ(brush.planeFlags, nullptr);
    brush.flags = 0x40000;
    brush.Init(2);
    // Init sizes the plane arrays but keeps the brush flags set before it.
    EXPECT_EQ(brush.flags, 0x40000u);  // kept
    brush.SetPlane(1, D3DXVECTOR4(0, 1, 0, 5), 0x200);
    brush.SetPlane(2, D3DXVECTOR4(9, 9, 9, 9), 0x1);  // outside: ignored
    EXPECT_EQ(brush.planes[1], D3DXVECTOR4(0, 1, 0, 5));
    EXPECT_EQ(brush.planeFlags[1], 0x200u);
    // Plane 0 was never set. In these cases GetMaterialFlag answers 0x200 while a plane carries
    // 0x200, and 0 once none does.
    EXPECT_EQ(brush.GetMaterialFlag(), 0x200u);

    // planeFlags[1] is passed by reference and is itself among the flags being overwritten, so the
    // value must be read before any write; every plane ends at 0x200.
    brush.SetAllFlags(brush.planeFlags[1]);  // argument aliases a plane flag
    EXPECT_EQ(brush.flags, 0x200u);
    EXPECT_EQ(brush.planeFlags[0], 0x200u);

    // The moved-from brush is left with no planes and null arrays, so its destructor has nothing
    // to release twice.
    CBrush moved(std::move(brush));
    EXPECT_EQ(moved.planeCount, 2);
    EXPECT_EQ(brush.planeCount, 0);
    EXPECT_EQ(brush.planes, nullptr);
}

TEST(Brush, MergeFlags)
{
    CBrush brush;
    Fill(brush, {{{1, 0, 0, 1}, 0x200}, {{-1, 0, 0, 1}, 0x801}, {{0, 1, 0, 1}, 0x800}});
    EXPECT_EQ(brush.GetMaterialFlag(), 0x200u);
    // The 0x801 plane has flags above 0x800. Merging copies them into the brush flags and every
    // plane's flags and reports true; a second call finds nothing new and reports false.
    EXPECT_TRUE(brush.MergeFlags());
    EXPECT_EQ(brush.flags, 0x801u);
    for (BYTE i = 0; i < brush.planeCount; ++i)
        EXPECT_EQ(brush.planeFlags[i], 0x801u);
    EXPECT_EQ(brush.GetMaterialFlag(), 0u);
    EXPECT_FALSE(brush.MergeFlags());

    // Nothing above 0x800: flags unchanged and the planes keep their materials.
    CBrush plain;
    Fill(plain, {{{1, 0, 0, 1}, 0x200}, {{-1, 0, 0, 1}, 0x800}});
    EXPECT_FALSE(plain.MergeFlags());
    EXPECT_EQ(plain.planeFlags[0], 0x200u);
}

TEST(Brush, Contains)
{
    CBrush empty;
    // With no planes there is nothing to be outside of, so any point is inside.
    EXPECT_TRUE(empty.Contains(D3DXVECTOR3(1e6f, -1e6f, 3), 0));

    CBrush cube;
    Fill(cube, Cube());
    struct Case {
        D3DXVECTOR3 p;
        float eps;
        bool inside;
    };
    // A point is inside when a·x + b·y + c·z - d <= eps for every plane. (40,0,0) is 8 beyond +X,
    // so eps 8 accepts it and 7.9 does not. A negative eps shrinks the cube: z = 20 is only 12
    // inside, short of 12.5.
    const Case cases[] = {
        {{0, 0, 0}, 0, true},   {{32, 0, 0}, 0, true},      {{32, 32, 32}, 0, true},
        {{32.01f, 0, 0}, 0, false}, {{40, 0, 0}, 8, true}, {{40, 0, 0}, 7.9f, false},
        {{0, -33, 0}, 0, false}, {{0, 0, 20}, -12.5f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cube.Contains(c.p, c.eps), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
        // Asking through the CBoundingVolume base gives the same answer, so the virtual call
        // reaches CBrush::Contains.
        const CBoundingVolume& volume = cube;
        EXPECT_EQ(volume.Contains(c.p, c.eps), c.inside);
    }
}

TEST(Brush, SweepCases)
{
    struct Case {
        const char* name;
        std::vector<PlaneSpec> planes;
        D3DXVECTOR3 start, end;
        float side, floor, push;
        DWORD result;
        D3DXVECTOR3 newEnd;
    };
    // Worked, "enters a wall": the end moves back toward start by 1.01 times its distance to the
    // crossing, 0 + 1.01 x 32 = 32.32. With side radius 10 the wall sits at 42, giving 42.42, and
    // push 2 along the normal makes 44.42. The floor grows by 5 to 37, giving 37.37. "farthest
    // crossing wins": +X is crossed at t = 0.36 and +Z at t = 0.2, so +X's flags 0x1 win and the
    // end scales to (32.32, 0, 25.856).
    const Case cases[] = {
        {"inside", Cube(), {0, 0, 0}, {10, 5, 0}, 0, 0, 0, 0, {10, 5, 0}},
        {"enters a wall", Cube(), {50, 0, 0}, {0, 0, 0}, 0, 0, 0, 0x800, {32.32f, 0, 0}},
        {"wall grown by the side radius, pushed out", Cube(), {50, 0, 0}, {0, 0, 0}, 10, 0, 2, 0x800,
         {44.42f, 0, 0}},
        {"floor grown by the floor radius", Cube(), {0, 50, 0}, {0, 0, 0}, 10, 5, 0, 0x800, {0, 37.37f, 0}},
        {"stops before reaching", Cube(), {60, 0, 0}, {40, 0, 0}, 0, 0, 0, 0, {40, 0, 0}},
        // Crosses +X first, then lies wholly outside +Z: no hit at all.
        {"outside a later plane", Cube(), {50, 0, 50}, {0, 0, 50}, 0, 0, 0, 0, {0, 0, 50}},
        {"start on the plane", Cube(), {32, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, {0, 0, 0}},
        {"end on the plane is a crossing", Cube(), {50, 0, 0}, {32, 0, 0}, 0, 0, 0, 0x800, {32, 0, 0}},
        {"end on the plane, pushed out", Cube(), {50, 0, 0}, {32, 0, 0}, 0, 0, 0.6f, 0x800, {32.6f, 0, 0}},
        // Floors keep the strict rule: a body resting exactly on one is no hit.
        {"end on a floor plane", Cube(), {0, 50, 0}, {0, 32, 0}, 0, 0, 0, 0, {0, 32, 0}},
        // Enters through +X (the crossing farthest from start).
        {"farthest crossing wins", Cube(0x1, 0x800, 0x2), {50, 0, 40}, {0, 0, 0}, 0, 0, 0, 0x1,
         {32.32f, 0, 25.856f}},
        {"winner without flags is passable", Cube(0, 0x800, 0x2), {50, 0, 40}, {0, 0, 0}, 0, 0, 0, 0,
         {0, 0, 0}},
        {"ties go to the later plane", {{{1, 0, 0, 32}, 0x1}, {{1, 0, 0, 32}, 0x2}}, {50, 0, 0}, {0, 0, 0}, 0, 0,
         0, 0x2, {32.32f, 0, 0}},
    };
    for (const Case& c : cases) {
        CBrush brush;
        Fill(brush, c.planes);
        D3DXVECTOR3 end = c.end;
        EXPECT_EQ(brush.Sweep(c.start, end, c.side, c.floor, c.push), c.result) << c.name;
        ExpectNear(end, c.newEnd, kBrushTol);
        // SweepHits takes only the side radius and never moves the end, so it is compared only
        // where floor radius and push are zero.
        if (c.floor == 0 && c.push == 0) {
            EXPECT_EQ(brush.SweepHits(c.start, c.end, c.side), c.result != 0) << c.name;
        }
    }
}

TEST(Brush, SweepHitsLeavesTheEndAlone)
{
    CBrush cube;
    Fill(cube, Cube());
    const D3DXVECTOR3 end(0, 0, 0);
    EXPECT_TRUE(cube.SweepHits(D3DXVECTOR3(50, 0, 0), end, 0));
    EXPECT_EQ(end, D3DXVECTOR3(0, 0, 0));
    // The floor is not grown: a segment that stops 1 unit above the top misses.
    EXPECT_FALSE(cube.SweepHits(D3DXVECTOR3(0, 60, 0), D3DXVECTOR3(0, 33, 0), 10));
}

TEST(Brush, HitsWall)
{
    struct Case {
        const char* name;
        std::vector<PlaneSpec> planes;
        D3DXVECTOR3 start, end;
        float r;
        bool hit;
    };
    // Only walls can hit. In "floor only ends the test" the end at y 40 is outside the top plane,
    // so nothing hits. The last two grouped rows show that a later plane replaces the candidate
    // only when its crossing is farther from start, and that a true result from a flagged wall is
    // not reset.
    const Case cases[] = {
        {"enters a wall", Cube(), {50, 0, 0}, {0, 0, 0}, 0, true},
        {"end on the plane counts", Cube(), {50, 0, 0}, {32, 0, 0}, 0, true},
        {"start on the plane does not", Cube(), {32, 0, 0}, {0, 0, 0}, 0, false},
        {"grown wall", Cube(), {50, 0, 0}, {41, 0, 0}, 10, true},
        {"floors never hit", Cube(), {0, 50, 0}, {0, 0, 0}, 0, false},
        {"floor only ends the test", Cube(), {0, 50, 0}, {0, 40, 0}, 0, false},
        {"wall without flags", Cube(0), {50, 0, 0}, {0, 0, 0}, 0, false},
        // +X (flags 0) wins over +Z (0x2): no later candidate is farther, so false.
        {"farthest wall decides", Cube(0, 0x800, 0x2), {50, 0, 40}, {0, 0, 0}, 0, false},
        // +Z is taken first with flags; a later farther wall without flags keeps true.
        {"true is never taken back", {{{0, 0, 1, 32}, 0x2}, {{1, 0, 0, 32}, 0}}, {50, 0, 40}, {0, 0, 0}, 0, true},
        {"inside", Cube(), {0, 0, 0}, {10, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        CBrush brush;
        Fill(brush, c.planes);
        EXPECT_EQ(brush.HitsWall(c.start, c.end, c.r), c.hit) << c.name;
    }
}

TEST(Brush, SweepSlide)
{
    CBrush cube;
    Fill(cube, Cube(0x3));

    // Sliding form: out along the horizontal normal by 1.01 x depth + r; sliding then stops.
    D3DXVECTOR3 end(0, 0, 0);
    float slide = 1.0f;
    EXPECT_EQ(cube.SweepSlide(D3DXVECTOR3(50, 0, 0), end, 10, slide), 0x3u);
    ExpectNear(end, D3DXVECTOR3(52.42f, 0, 0), kBrushTol);
    EXPECT_EQ(slide, 0.0f);

    // Non-sliding form: pulled back along the segment and pushed out by 0.6.
    end = D3DXVECTOR3(0, 0, 0);
    // slide is now 0: 42 x 1.01 = 42.42 back along the segment, plus 0.6 along the normal, gives
    // 43.02.
    EXPECT_EQ(cube.SweepSlide(D3DXVECTOR3(50, 0, 0), end, 10, slide), 0x3u);
    ExpectNear(end, D3DXVECTOR3(43.02f, 0, 0), kBrushTol);

    // Floors are not grown, and a floor crossing farther from start clears the result.
    end = D3DXVECTOR3(0, 0, 0);
    // +X is crossed at t = 0.2 while y is still 48. The top floor at y 32 is crossed later, at t =
    // 0.47, and being farther it clears the result; the end stays put.
    EXPECT_EQ(cube.SweepSlide(D3DXVECTOR3(40, 60, 0), end, 0, slide), 0u);
    EXPECT_EQ(end, D3DXVECTOR3(0, 0, 0));

    // End exactly on the plane is a crossing, pushed out; a segment outside one plane ends the sweep.
    end = D3DXVECTOR3(32, 0, 0);
    slide = 0.0f;
    EXPECT_EQ(cube.SweepSlide(D3DXVECTOR3(50, 0, 0), end, 0, slide), 0x3u);
    ExpectNear(end, D3DXVECTOR3(32.6f, 0, 0), kBrushTol);
    end = D3DXVECTOR3(0, 0, 50);
    EXPECT_EQ(cube.SweepSlide(D3DXVECTOR3(50, 0, 50), end, 0, slide), 0u);
    EXPECT_EQ(end, D3DXVECTOR3(0, 0, 50));
}

TEST(Brush, PushOut)
{
    CBrush cube;
    Fill(cube, Cube(0x1, 0x800, 0x2));
    struct Case {
        D3DXVECTOR3 start, end;
        float r;
        DWORD result;
        D3DXVECTOR3 newEnd;
    };
    // The end moves out along the chosen plane's normal by 1.01 x (depth + r). From x 30 the depth
    // is 2: r 0 gives 32.02 and r 5 gives 30 + 7.07 = 37.07. In the fourth row +X is crossed at t
    // = 0.9 and +Z at t = 0.95, so +X, nearer to start, is chosen. In the fifth row the end is
    // inside all planes. In the last row z 40 lies outside +Z, so both give 0.
    const Case cases[] = {
        {{50, 0, 0}, {30, 0, 0}, 0, 0x1, {32.02f, 0, 0}},
        {{50, 0, 0}, {30, 0, 0}, 5, 0x1, {37.07f, 0, 0}},
        {{50, 0, 0}, {32, 0, 0}, 0, 0x1, {32, 0, 0}},  // end on the plane: crossing with no push
        {{50, 0, 50}, {30, 0, 31}, 0, 0x1, {32.02f, 0, 31}},  // nearest candidate to start wins
        {{0, 0, 0}, {10, 0, 0}, 0, 0, {10, 0, 0}},
        {{50, 0, 50}, {40, 0, 40}, 0, 0, {40, 0, 40}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 end = c.end;
        EXPECT_EQ(cube.PushOut(c.start, end, c.r), c.result) << c.end.x << "," << c.end.z;
        ExpectNear(end, c.newEnd, kBrushTol);
    }
    // Strictly nearer only: among equal candidates the first plane wins.
    CBrush twin;
    Fill(twin, {{{1, 0, 0, 32}, 0x1}, {{1, 0, 0, 32}, 0x2}});
    D3DXVECTOR3 end(30, 0, 0);
    // Where Sweep lets the later of two equal planes win, PushOut keeps the first.
    EXPECT_EQ(twin.PushOut(D3DXVECTOR3(50, 0, 0), end, 0), 0x1u);
}

TEST(Brush, TranslateAndTransformFollowPoints)
{
    CBrush cube;
    Fill(cube, Cube());
    cube.Translate(D3DXVECTOR3(100, 0, 0));
    EXPECT_TRUE(cube.Contains(D3DXVECTOR3(100, 0, 0), 0));
    EXPECT_TRUE(cube.Contains(D3DXVECTOR3(132, 32, 32), 0));
    EXPECT_FALSE(cube.Contains(D3DXVECTOR3(0, 0, 0), 0));

    CBrush moved;
    Fill(moved, Cube());
    D3DXMATRIX rotation, translation, m;
    D3DXMatrixRotationY(&rotation, 0.6f);
    D3DXMatrixTranslation(&translation, 10, -20, 300);
    D3DXMatrixMultiply(&m, &rotation, &translation);
    moved.Transform(m);
    CBrush original;
    Fill(original, Cube());
    // A grid of sample points, each compared before and after the move: a point's inside or
    // outside answer must be the same in the original and moved brushes.
    for (int i = -6; i <= 6; ++i) {
        for (int j = -6; j <= 6; ++j) {
            const D3DXVECTOR3 p(i * 7.3f + 0.5f, j * 5.1f + 0.25f, (i - j) * 3.7f + 0.125f);
            D3DXVECTOR3 q;
            D3DXVec3TransformCoord(&q, &p, &m);
            EXPECT_EQ(moved.Contains(q, 0), original.Contains(p, 0)) << p.x << "," << p.y << "," << p.z;
        }
    }
    for (BYTE i = 0; i < moved.planeCount; ++i)  // unit normals kept
        EXPECT_NEAR(std::sqrt(moved.planes[i].x * moved.planes[i].x + moved.planes[i].y * moved.planes[i].y +
                              moved.planes[i].z * moved.planes[i].z),
                    1.0f, 1e-5f);

    // A singular matrix changes nothing.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // Scaling y by 0 makes the matrix singular; the planes are left exactly as they were.
    original.Transform(flat);
    EXPECT_EQ(original.planes[0], D3DXVECTOR4(1, 0, 0, 32));
}

TEST(Brush, WallLimitIsStrict)
{
    // |b| = 0.707 exactly is a floor: it is not grown by the side radius.
    CBrush brush;
    // The plane 0.707x + 0.707y <= 0 is crossed from (1,0,0) to (-1,0,0). As a floor with floor
    // radius 0 that is a hit.
    Fill(brush, {{{0.707f, 0.707f, 0, 0}, 0x800}});
    D3DXVECTOR3 end(-1, 0, 0);
    EXPECT_EQ(brush.Sweep(D3DXVECTOR3(1, 0, 0), end, 100, 0, 0), 0x800u);
    CBrush wall;
    // With b just under 0.707 the plane is a wall grown to d = 100. The start, at 0.707, is then
    // already inside and nothing is hit.
    Fill(wall, {{{0.707f, 0.70699996f, 0, 0}, 0x800}});
    end = D3DXVECTOR3(-1, 0, 0);
    EXPECT_EQ(wall.Sweep(D3DXVECTOR3(1, 0, 0), end, 100, 0, 0), 0u);  // grown wall swallows the start
}

TEST(Brush, MaximumPlaneCount)
{
    CBrush brush;
    // 255 planes at distance 10 around a circle make a near-circular prism. The origin is inside,
    // z 11 is outside, and a sweep in from z 20 hits.
    brush.Init(255);
    for (int i = 0; i < 255; ++i) {
        const float angle = static_cast<float>(i) * kTwoPi / 255.0f;
        brush.SetPlane(static_cast<BYTE>(i), D3DXVECTOR4(std::sin(angle), 0, std::cos(angle), 10), 0x800);
    }
    EXPECT_EQ(brush.planeCount, 255);
    EXPECT_TRUE(brush.Contains(g_vZero, 0));
    EXPECT_FALSE(brush.Contains(D3DXVECTOR3(0, 0, 11), 0));
    D3DXVECTOR3 end(0, 0, 0);
    EXPECT_EQ(brush.Sweep(D3DXVECTOR3(0, 0, 20), end, 0, 0, 0), 0x800u);
}

TEST(SurfaceFlags, ShaderTable)
{
    struct Case {
        const char* name;
        DWORD flags;
    };
    // Names match exactly and by case. Unknown names, different case, a trailing space, an empty
    // string or null all return the default argument, 0x1234.
    const Case cases[] = {
        {"collision", 0x800},   {"danger", 0x40000},        {"coll_joueur", 0x801}, {"caulk", 0x100000},
        {"noshader", 0},        {"nodrawnonsolid", 0x100000}, {"glisse", 0x200},    {"monster", 0x80800},
        {"coll_trans", 0x400},  {"Collision", 0x1234},      {"GLISSE", 0x1234},     {"", 0x1234},
        {"collision ", 0x1234}, {"textures/base/wall", 0x1234}, {nullptr, 0x1234},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurfaceFlagsForShader(c.name, 0x1234), c.flags) << (c.name ? c.name : "(null)");
}

TEST(SurfaceFlags, Masks)
{
    struct Case {
        DWORD flags, mask;
        bool all, matches;
    };
    // HasAllFlags is true only when every mask bit is set in flags, and a zero mask counts as all
    // set. FlagMatches is pinned row by row here.
    const Case cases[] = {
        {0x200, 0x40000, false, true}, {0x800, 0xFFFFFFFF, false, true}, {0x1, 0x40000, false, true},
        {0, 0, true, true},            {0, 0x800, false, false},         {0x801, 0x40000, false, false},
        {0x40800, 0x40000, true, true}, {0x80800, 0x80800, true, true},  {0x801, 0x801, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasAllFlags(c.flags, c.mask), c.all) << std::hex << c.flags << " " << c.mask;
        EXPECT_EQ(FlagMatches(c.flags, c.mask), c.matches) << std::hex << c.flags << " " << c.mask;
    }
}

TEST(Brush, TextFormRoundTrip)
{
    CBrush brush;
    brush.flags = 0x80800;
    Fill(brush, {{{1, 0, 0, 32}, 0x800}, {{-0.6f, 0.8f, 0, -1.5f}, 0xFFFFFFFF}});
    std::stringstream ss;
    ss << brush;
    // The record is the plane count, then the brush flags in decimal (0x80800 = 526336), then each
    // plane's four values and its flags on the next line. -0.6 is written with enough digits to
    // read back as the same float, and 0xFFFFFFFF is written as -1.
    EXPECT_EQ(ss.str(), "2 526336 1 0 0 32\n 2048\n-0.60000002384185791016 0.80000001192092895508 0 -1.5\n -1\n");

    CBrush empty;
    empty.flags = 0x40000;
    ss << empty << D3DXVECTOR3(1, 2, 3);

    CBrush read;
    // Reading discards the six cube planes and takes the record's two.
    Fill(read, Cube());  // replaced by the record
    CBrush readEmpty;
    Fill(readEmpty, Cube());
    D3DXVECTOR3 next;
    ss >> read >> readEmpty >> next;
    ASSERT_FALSE(ss.fail());
    ASSERT_EQ(read.planeCount, 2);
    EXPECT_EQ(read.flags, 0x80800u);
    EXPECT_EQ(read.planes[0], brush.planes[0]);
    EXPECT_NEAR(read.planes[1].x, -0.6f, 1e-6f);
    EXPECT_NEAR(read.planes[1].y, 0.8f, 1e-6f);
    EXPECT_EQ(read.planes[1].w, -1.5f);
    EXPECT_EQ(read.planeFlags[1], 0xFFFFFFFFu);
    // A record with no planes still consumes its flags.
    EXPECT_EQ(readEmpty.planeCount, 0);
    EXPECT_EQ(readEmpty.planes, nullptr);
    EXPECT_EQ(readEmpty.flags, 0x40000u);
    EXPECT_EQ(next, D3DXVECTOR3(1, 2, 3));
}

TEST(Brush, ReaderNormalisesNormalsButKeepsD)
{
    std::istringstream is("1 2048\n0 0 -4 10\n 2048\n");
    CBrush brush;
    is >> brush;
    ASSERT_FALSE(is.fail());
    // The normal (0, 0, -4) is divided by its length 4, while d stays 10 rather than becoming 2.5.
    EXPECT_EQ(brush.planes[0], D3DXVECTOR4(0, 0, -1, 10));
}

TEST(Brush, BadRecordsFailCleanly)
{
    // Every row either ends early, has a plane count outside 0..255, has a normal whose length is
    // zero or not finite, or has a flag out of range.
    const char* records[] = {
        "1 2048 0 0 0 0 2048",            // zero-length normal
        "2 0 1 0 0 1 2048 0 0 0 5 2048",  // second normal has no length
        "1 2048 1e-30 0 0 5 2048",        // length underflows to zero
        "1 2048 3e38 3e38 0 5 2048",      // length overflows
        "256 0",                          // more planes than a brush holds
        "-1 0",
        "3 2048 1 0 0 1 2048 0 1 0",      // breaks off inside a plane
        "1 2048 1 0 0 1",                 // breaks off before the plane flags
        "1",                              // breaks off before the flags
        "",
        "x 0",
        "1 2048 1 0 0 1 99999999999",     // plane flags beyond 32 bits
    };
    for (const char* text : records) {
        std::istringstream is(text);
        CBrush brush;
        Fill(brush, Cube());
        brush.flags = 0x800;
        is >> brush;
        EXPECT_TRUE(is.fail()) << text;
        EXPECT_EQ(brush.planeCount, 0) << text;
        EXPECT_EQ(brush.planes, nullptr) << text;
        EXPECT_EQ(brush.planeFlags, nullptr) << text;
        EXPECT_EQ(brush.flags, 0u) << text;
    }
}

}  // namespace
