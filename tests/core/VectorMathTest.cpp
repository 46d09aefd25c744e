/*
 * Checks the free vector and angle helpers against hand-worked values. Each test builds its inputs
 * inline and compares results exactly where the arithmetic is exact, and within a tolerance where
 * a square root, division or trig call is involved. Table-driven tests loop over a local Case
 * array and print the failing input. No test depends on state left by another.
 */
#include "core/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FloatBits.h"
#include "core/Constants.h"
#include "support/VectorTestSupport.h"

namespace {

// Tolerance for vector components that pass through a division, square root or trig call, where
// bit-exact equality is not expected.
constexpr float kVectorTol = 1e-5f;

TEST(VectorMath, Materials)
{
    D3DMATERIAL8 m;
    // Zeroing first lets the checks on Power and Specular, made before SetMaterialSpecular, show
    // that the diffuse, ambient and emissive setters leave those fields alone.
    std::memset(&m, 0, sizeof m);
    SetMaterialDiffuse(&m, 0.1f, 0.2f, 0.3f, 0.4f);
    SetMaterialAmbient(&m, 1, 2, 3, 4);
    SetMaterialEmissive(&m, 5, 6, 7, 8);
    EXPECT_EQ(m.Power, 0.0f);
    EXPECT_EQ(m.Specular.r, 0.0f);
    // The fifth argument goes to Power: the later checks find 12 in Specular.a and 13 in Power.
    SetMaterialSpecular(&m, 9, 10, 11, 12, 13);
    EXPECT_EQ(m.Diffuse.r, 0.1f);
    EXPECT_EQ(m.Diffuse.a, 0.4f);
    EXPECT_EQ(m.Ambient.g, 2.0f);
    EXPECT_EQ(m.Emissive.b, 7.0f);
    EXPECT_EQ(m.Specular.a, 12.0f);
    EXPECT_EQ(m.Power, 13.0f);
}

TEST(VectorMath, Distances)
{
    const D3DXVECTOR3 a(1, 2, 3);
    // The differences are 3, 4 and 12. The XZ forms skip y and give 9 + 144 = 153. The full forms
    // give 169, whose root is exactly 13, so EXPECT_EQ is enough.
    const D3DXVECTOR3 b(4, 6, 15);
    EXPECT_EQ(DistanceXZSq(a, b), 9.0f + 144.0f);
    EXPECT_EQ(DistanceXZ(a, b), std::sqrt(153.0f));
    EXPECT_EQ(DistanceSq(a, b), 9.0f + 16.0f + 144.0f);
    EXPECT_EQ(Distance(a, b), 13.0f);
    EXPECT_EQ(VecLength(D3DXVECTOR3(3, 4, 12)), 13.0f);
    EXPECT_EQ(VecLengthSq(D3DXVECTOR3(3, 4, 12)), 169.0f);
}

TEST(VectorMath, VecMinMaxAlsoWhenOutputsAliasInputs)
{
    D3DXVECTOR3 a(1, 5, -2);
    D3DXVECTOR3 b(3, -1, -2);
    D3DXVECTOR3 lo, hi;
    VecMinMax(a, b, lo, hi);
    EXPECT_EQ(lo, D3DXVECTOR3(1, -1, -2));
    EXPECT_EQ(hi, D3DXVECTOR3(3, 5, -2));
    // Passing a and b as both the inputs and the outputs shows the result stays right when writing
    // lo overwrites an input before hi is taken. The equal z values of -2 cover a tie.
    VecMinMax(a, b, a, b);
    EXPECT_EQ(a, D3DXVECTOR3(1, -1, -2));
    EXPECT_EQ(b, D3DXVECTOR3(3, 5, -2));
}

TEST(VectorMath, NormalizeVecLen)
{
    D3DXVECTOR3 out(9, 9, 9);
    float length = 5.0f;
    // A zero input gives a zero vector and a zero length with no division. The old 9s and 5 show
    // that both outputs are written.
    NormalizeVecLen(D3DXVECTOR3(0, 0, 0), out, length);
    EXPECT_EQ(out, g_vZero);
    EXPECT_EQ(length, 0.0f);

    NormalizeVecLen(D3DXVECTOR3(3, 0, 4), out, length);
    EXPECT_EQ(length, 5.0f);
    // The expected value is written as 3 * (1/5), not 3/5, and the check is exact, so the output
    // must match the multiply-by-reciprocal result bit for bit.
    EXPECT_EQ(out, D3DXVECTOR3(3.0f * (1.0f / 5.0f), 0, 4.0f * (1.0f / 5.0f)));

    // No threshold: a tiny vector is still divided by its length.
    NormalizeVecLen(D3DXVECTOR3(1e-12f, 0, 0), out, length);
    EXPECT_GT(length, 0.0f);
    EXPECT_NEAR(out.x, 1.0f, kVectorTol);
    EXPECT_EQ(NormalizeVec(D3DXVECTOR3(0, -2, 0)), D3DXVECTOR3(0, -1, 0));
}

TEST(VectorMath, DirectionPredicates)
{
    // Vertical means x and z are both exactly zero. The zero vector counts as vertical, but even
    // 1e-30 in x does not.
    EXPECT_TRUE(IsVertical(D3DXVECTOR3(0, 5, 0)));
    EXPECT_TRUE(IsVertical(D3DXVECTOR3(0, 0, 0)));
    EXPECT_FALSE(IsVertical(D3DXVECTOR3(1e-30f, 5, 0)));

    // +X is 90 degrees right of +Z.
    EXPECT_TRUE(IsLeftOf(g_vAxisZ, g_vAxisX));
    EXPECT_FALSE(IsLeftOf(g_vAxisX, g_vAxisZ));
    // Parallel and antiparallel vectors are on neither side, so the test is strict.
    EXPECT_FALSE(IsLeftOf(g_vAxisZ, g_vAxisZ * 3.0f));
    EXPECT_FALSE(IsLeftOf(g_vAxisZ, -g_vAxisZ));

    const D3DXVECTOR3 origin(10, 0, 10);
    // Both points are taken as directions from origin. Offsets (0,0,10) and (0,0,40) agree, while
    // (0,0,10) and (0,0,-10) do not.
    EXPECT_TRUE(SameDirection(origin, D3DXVECTOR3(10, 0, 20), D3DXVECTOR3(10, 0, 50)));
    EXPECT_FALSE(SameDirection(origin, D3DXVECTOR3(10, 0, 20), D3DXVECTOR3(10, 0, 0)));
}

TEST(VectorMath, HeadingRadTable)
{
    struct Case {
        D3DXVECTOR3 v;
        float radians;
    };
    // Headings run from +Z towards +X and lie in [0, 2π). +X gives π/2 and -Z gives π, whatever
    // the length, so (0,0,-2) is π as well. Vertical, zero and horizontally tiny vectors give 0.
    const Case cases[] = {
        {{0, 0, 1}, 0.0f},
        {{1, 0, 0}, kPi / 2},
        {{0, 0, -1}, kPi},
        {{0, 0, -2}, kPi},
        {{-1, 0, 0}, 4.71238899f},
        {{1, 0, -1}, 3 * kPi / 4},
        {{-1, 0, -1}, 5 * kPi / 4},
        {{-1, 0, 1}, 7 * kPi / 4},
        {{0, 5, 0}, 0.0f},
        {{0, 0, 0}, 0.0f},
        {{1e-10f, 0, 0}, 0.0f},  // below the 1e-9 threshold
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(HeadingRad(c.v), c.radians, 1e-6f) << c.v.x << " " << c.v.z;
        // Degrees are checked as the radian value times 180/π, with a looser tolerance because the
        // values are larger.
        EXPECT_NEAR(HeadingDeg(c.v), c.radians * 180.0f / kPi, 1e-4f);
    }
    // The -Z case must return kPi itself, not merely a value within tolerance.
    EXPECT_EQ(HeadingRad(D3DXVECTOR3(0, 0, -2)), kPi);
}

TEST(VectorMath, HeadingRadNeverReachesTwoPi)
{
    // Just left of +Z: the angle rounds up to 2 pi and must fold back to 0.
    const D3DXVECTOR3 nearlyZ[] = {{-1e-8f, 0, 1}, {-1e-7f, 0, 1}, {-1e-9f, 0, 1000}};
    for (const D3DXVECTOR3& v : nearlyZ) {
        const float h = HeadingRad(v);
        EXPECT_LT(h, kTwoPi);
        EXPECT_GE(h, 0.0f);
    }
    // This input must give exactly 0. A value rounded up to 2π is replaced by 0, not by something
    // just below 2π.
    EXPECT_EQ(HeadingRad(D3DXVECTOR3(-1e-8f, 0, 1)), 0.0f);
    // Sweeps x from -2e-6 to 2e-6 in steps of 1e-9 against forward, backward and short-forward z.
    // That is 4001 × 3 = 12003 headings, all required to be in [0, 2π). ASSERT stops at the first
    // failure.
    for (int i = -2000; i <= 2000; ++i) {
        const float x = static_cast<float>(i) * 1e-9f;
        for (float z : {1.0f, -1.0f, 1e-3f}) {
            const float h = HeadingRad(D3DXVECTOR3(x, 0, z));
            ASSERT_GE(h, 0.0f);
            ASSERT_LT(h, kTwoPi);
        }
    }
}

TEST(VectorMath, DominantAxisHeading)
{
    struct Case {
        D3DXVECTOR3 v;
        float radians;
    };
    // The axis with the larger of |x| and |z| decides the heading, and a tie goes to z. So (3,0,3)
    // gives 0 and (-3,0,-3) gives π. The results are exact constants, so EXPECT_EQ is used.
    const Case cases[] = {
        {{0, 0, 1}, 0.0f},     {{2, 0, 3}, 0.0f},    {{3, 0, 3}, 0.0f},  // ties go to z
        {{-3, 0, -3}, kPi},    {{1, 0, -5}, kPi},    {{5, 0, 1}, kPi / 2},
        {{-5, 0, 1}, 4.71238899f}, {{0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DominantAxisHeading(c.v), c.radians) << c.v.x << " " << c.v.z;
}

TEST(VectorMath, AxisDirection)
{
    struct Case {
        D3DXVECTOR3 from, to;
        int direction;
    };
    // Codes 0 to 3 stand for steps along +Z, +X, -Z and -X. A step with both x and z nonzero, or
    // with no horizontal part, gives -1.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 64}, 0},  {{0, 0, 0}, {64, 0, 0}, 1},  {{0, 0, 0}, {0, 0, -64}, 2},
        {{0, 0, 0}, {-64, 0, 0}, 3}, {{0, 0, 0}, {0, 99, 0}, -1}, {{0, 0, 0}, {64, 0, 64}, -1},
        {{5, 1, 5}, {5, 1, 5}, -1},  {{0, 3, 0}, {64, -7, 0}, 1},  // y ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisDirection(c.from, c.to), c.direction);
}

TEST(VectorMath, AngleDirectionConversions)
{
    const float angles[] = {0.0f, 90.0f, 180.0f, 270.0f, 90.0001f, 360.0f, -90.0f};
    // Only exact 0, 90, 180 and 270 map to a code. 90.0001, 360 and -90 give -1, so there is
    // neither a tolerance nor wrapping.
    const int directions[] = {0, 1, 2, 3, -1, -1, -1};
    for (size_t i = 0; i < std::size(angles); ++i)
        EXPECT_EQ(AngleToDirection(angles[i]), directions[i]) << angles[i];
    const int inputs[] = {0, 1, 2, 3, 4, -1};
    // The reverse conversion covers codes 0 to 3 and answers -1.0f for 4 and for -1.
    const float outputs[] = {0.0f, 90.0f, 180.0f, 270.0f, -1.0f, -1.0f};
    for (size_t i = 0; i < std::size(inputs); ++i)
        EXPECT_EQ(DirectionToAngle(inputs[i]), outputs[i]);
}

TEST(VectorMath, AngleToVectorAndRotation)
{
    EXPECT_EQ(AngleToVector(0), g_vAxisZ);
    EXPECT_EQ(AngleToVector(90), g_vAxisX);
    EXPECT_EQ(AngleToVector(180), -g_vAxisZ);
    EXPECT_EQ(AngleToVector(270), -g_vAxisX);
    ExpectNear(AngleToVector(45), D3DXVECTOR3(g_fCos45, 0, g_fCos45), kVectorTol);
    ExpectNear(AngleToVector(135), D3DXVECTOR3(g_fCos45, 0, -g_fCos45), kVectorTol);
    // Clamped, not wrapped.
    ExpectNear(AngleToVector(-90), g_vAxisZ, kVectorTol);
    // 450 clamps to 360, which is +Z again; wrapping would have given +X. Likewise -90 clamps to
    // 0, where wrapping would give -X.
    ExpectNear(AngleToVector(450), g_vAxisZ, kVectorTol);

    D3DXVECTOR3 v = g_vAxisZ;
    // The angle is clamped into [min, max] before turning. Here -30 becomes 0, so v stays +Z.
    // Below, 90 is cut to 45.
    RotateAroundY(v, -30, 0, 360);
    ExpectNear(v, g_vAxisZ, kVectorTol);
    v = g_vAxisZ;
    RotateAroundY(v, 90, 0, 45);
    ExpectNear(v, D3DXVECTOR3(g_fCos45, 0, g_fCos45), kVectorTol);
    v = g_vAxisZ;
    RotateAroundY(v, 10, 90, 0);  // min above max: min wins
    ExpectNear(v, g_vAxisX, kVectorTol);
    v = D3DXVECTOR3(0, 7, 2);
    RotateAroundY(v, 90, -360, 360);  // a positive angle turns +Z towards +X
    // The y component is kept at 7, and the horizontal part (0, 2) turns to (2, 0).
    ExpectNear(v, D3DXVECTOR3(2, 7, 0), kVectorTol);
}

TEST(VectorMath, BisectHeading)
{
    struct Case {
        float h1, h2, result;
    };
    // The result is the midpoint along the shorter arc and is not folded into [0, 360). So (10,
    // 350) gives 0 but (350, 10) gives 360, (0, 180) gives -90 and (270, 0) gives 315.
    const Case cases[] = {
        {0, 90, 45},        {90, 0, 45},      {10, 350, 0},  {350, 10, 360}, {0, 180, -90},
        {359.95f, 0.05f, 0}, {0.05f, 359.95f, 0}, {90, 90.05f, 90.05f}, {270, 0, 315},
        {0, 270, -45},      {180, 190, 185},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BisectHeading(c.h1, c.h2), c.result, 1e-4f) << c.h1 << " " << c.h2;
    // Exact check that the result is 360, not folded back to 0.
    EXPECT_EQ(BisectHeading(350, 10), 360.0f);
}

TEST(VectorMath, BisectTurn)
{
    struct Case {
        float h1, h2, result;
    };
    // The result is the signed half-turn from h1 towards h2 the short way. (90, 0) is -45, (350,
    // 10) is +10, and 360 against 0 is no turn.
    const Case cases[] = {
        {0, 90, 45}, {90, 0, -45}, {0, 180, -90}, {350, 10, 10}, {10, 350, -10}, {360, 0, 0}, {0, 360, 0},
        {270, 0, 45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BisectTurn(c.h1, c.h2), c.result, 1e-4f) << c.h1 << " " << c.h2;
    // Within 0.1 degrees: the float difference itself (doubling it reaches h2).
    EXPECT_EQ(BisectTurn(90, 90.05f), 90.05f - 90.0f);
    EXPECT_EQ(BisectTurn(90.05f, 90), 90.0f - 90.05f);
}

}  // namespace
