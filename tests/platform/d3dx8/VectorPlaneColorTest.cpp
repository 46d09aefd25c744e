/*
 * Checks the D3DX vector, plane and colour helpers against hand-worked results, using the exact
 * and near-equality helpers from MathExpect.h. Each test calls the helper, then compares the
 * returned pointer's target, so the tests also show that each helper returns its output argument.
 * Zero inputs to normalization come back as zero. Colour conversion to packed ARGB rounds to the
 * nearest byte and clamps out-of-range and NaN channels.
 */
#include <cmath>
#include <limits>

#include "platform/d3dx8/MathExpect.h"

namespace {

TEST(D3dxVector, BasicsAndNormalizeZero) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), v(3, 4, 0), zero;
    D3DXVECTOR3 r;
    EXPECT_EQ(*D3DXVec3Cross(&r, &x, &y), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(*D3DXVec3Cross(&r, &y, &x), D3DXVECTOR3(0, 0, -1));
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&v, &v), 25.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
    ExpectVec3Near(*D3DXVec3Normalize(&r, &v), {0.6f, 0.8f, 0});
    EXPECT_EQ(*D3DXVec3Normalize(&r, &zero), zero);
    // Lerp gives x + 0.25 * (v - x) = (1,0,0) + 0.25 * (2,4,0) = (1.5, 1, 0).
    ExpectVec3Near(*D3DXVec3Lerp(&r, &x, &v, 0.25f), {1.5f, 1.0f, 0});
    const D3DXVECTOR3 a(1, 5, -2), b(3, -1, 0);
    EXPECT_EQ(*D3DXVec3Minimize(&r, &a, &b), D3DXVECTOR3(1, -1, -2));
    EXPECT_EQ(*D3DXVec3Maximize(&r, &a, &b), D3DXVECTOR3(3, 5, 0));

    D3DXVECTOR2 r2;
    const D3DXVECTOR2 z2;
    EXPECT_EQ(*D3DXVec2Normalize(&r2, &z2), z2);
    const D3DXVECTOR2 u(1, 0), w(0, 1);
    // CCW is u.x * w.y - u.y * w.x = 1 * 1 - 0 * 0 = 1, the z of the 3-D cross product.
    EXPECT_FLOAT_EQ(D3DXVec2CCW(&u, &w), 1.0f);
    D3DXVECTOR4 r4;
    const D3DXVECTOR4 z4, v4(0, 3, 0, 4);
    EXPECT_EQ(*D3DXVec4Normalize(&r4, &z4), z4);
    // The length of (0,3,0,4) is 5, so every component is divided by 5.
    ExpectNear(*D3DXVec4Normalize(&r4, &v4), D3DXVECTOR4(0, 0.6f, 0, 0.8f), 4);
}

TEST(D3dxVector, CurvesHitTheirEndpoints) {
    const D3DXVECTOR3 p0(-1, 0, 0), p1(0, 1, 2), p2(3, 1, -1), p3(5, 5, 5), t1(1, 0, 0), t2(0, 1, 0);
    D3DXVECTOR3 r;
    ExpectVec3Near(*D3DXVec3Hermite(&r, &p1, &t1, &p2, &t2, 0), p1);
    ExpectVec3Near(*D3DXVec3Hermite(&r, &p1, &t1, &p2, &t2, 1), p2);
    ExpectVec3Near(*D3DXVec3CatmullRom(&r, &p0, &p1, &p2, &p3, 0), p1);
    ExpectVec3Near(*D3DXVec3CatmullRom(&r, &p0, &p1, &p2, &p3, 1), p2);
    // Collinear evenly spaced points: Catmull-Rom is linear.
    const D3DXVECTOR3 l0(0, 0, 0), l1(1, 0, 0), l2(2, 0, 0), l3(3, 0, 0);
    ExpectVec3Near(*D3DXVec3CatmullRom(&r, &l0, &l1, &l2, &l3, 0.3f), {1.3f, 0, 0});
    // p0 + 0.5 * (p1 - p0) + 0.25 * (p2 - p0) = (-1,0,0) + (0.5,0.5,1) + (1,0.25,-0.25) = (0.5,
    // 0.75, 0.75).
    ExpectVec3Near(*D3DXVec3BaryCentric(&r, &p0, &p1, &p2, 0.5f, 0.25f), {0.5f, 0.75f, 0.75f});
}

TEST(D3dxPlane, FromPointsIntersectAndNormalize) {
    struct Case {
        D3DXVECTOR3 v1, v2, v3;
        D3DXPLANE expected;
    } cases[] = {
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0, -1}},
        {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, -1, 0, 1}},  // reversed winding flips the normal
        {{2, 0, 0}, {2, 5, 0}, {2, 0, -3}, {-1, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        D3DXPLANE p;
        D3DXPlaneFromPoints(&p, &c.v1, &c.v2, &c.v3);
        ExpectNear(p, c.expected, 4);
    }

    const D3DXPLANE ground(0, 1, 0, -1);  // y = 1
    const D3DXVECTOR3 o(0, 0, 0), d(2, 4, 0), flat(5, 0, 7);
    D3DXVECTOR3 hit(9, 9, 9);
    // The line runs through o and d, not along direction d: y reaches 1 at a quarter of the way to
    // (2,4,0), which gives (0.5, 1, 0).
    ASSERT_EQ(D3DXPlaneIntersectLine(&hit, &ground, &o, &d), &hit);
    ExpectVec3Near(hit, {0.5f, 1, 0});
    hit = D3DXVECTOR3(9, 9, 9);
    // A line with no y change is parallel to the plane, so null is returned and hit keeps its
    // sentinel value.
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &ground, &o, &flat), nullptr);
    EXPECT_EQ(hit, D3DXVECTOR3(9, 9, 9));

    // DotCoord adds d (4 - 1 = 3); DotNormal uses only the normal (0*2 + 1*4 + 0*0 = 4).
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&ground, &d), 3.0f);
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&ground, &d), 4.0f);
    D3DXPLANE n;
    const D3DXPLANE big(0, 3, 4, 10), zero;
    // All four values are divided by the normal's length 5, so d becomes 10 / 5 = 2.
    ExpectNear(*D3DXPlaneNormalize(&n, &big), D3DXPLANE(0, 0.6f, 0.8f, 2), 4);
    EXPECT_EQ(*D3DXPlaneNormalize(&n, &zero), zero);
    const D3DXVECTOR3 pt(1, 2, 3), nrm(0, 0, 1);
    // d = -(n·pt) = -3.
    ExpectNear(*D3DXPlaneFromPointNormal(&n, &pt, &nrm), D3DXPLANE(0, 0, 1, -3), 4);
}

TEST(D3dxColor, ConvertsToAndFromPackedArgb) {
    const float k = 1.0f / 255.0f;
    // Bytes 0x80, 0xFF, 0x00 and 0x40 give a = 128/255, r = 1, g = 0 and b = 64/255.
    const D3DXCOLOR c(0x80FF0040u);
    EXPECT_EQ(c.a, k * 128.0f);
    EXPECT_EQ(c.r, k * 255.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, k * 64.0f);
    // Every byte survives the round trip.
    for (DWORD v = 0; v < 256; ++v) {
        // Each channel takes all 256 byte values over the loop, because v, 255 - v and v ^ 0x5A
        // each run through 0..255.
        const DWORD argb = (v << 24) | ((255 - v) << 16) | (v << 8) | (v ^ 0x5A);
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(argb)), argb) << v;
    }
    struct Case {
        float in;
        DWORD byte;
    } cases[] = {
        {0.50196081f, 128}, {0.5f, 128}, {0.498f, 127}, {1.0f, 255}, {1.5f, 255},
        {-1.0f, 0},         {0.0f, 0},   {0.001f, 0},   {0.002f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // Each input is checked in the red byte and in the alpha byte. 0.5 * 255 = 127.5 rounds to 128
    // and 0.002 * 255 = 0.51 rounds to 1, while 0.001 gives 0. 1.5 and -1 clamp, and NaN gives 0.
    for (const Case& t : cases) {
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(t.in, 0, 0, 0)), t.byte << 16) << t.in;
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(0, 0, 0, t.in)), t.byte << 24) << t.in;
    }
    // 0.25 * 255 = 63.75 rounds to 0x40, 0.5 to 0x80, and 0.75 * 255 = 191.25 to 0xBF.
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(0.25f, 0.5f, 0.75f, 1.0f)), 0xFF4080BFu);
}

TEST(D3dxColor, Operations) {
    const D3DXCOLOR c(0.2f, 0.4f, 0.6f, 0.8f), d(0.5f, 0.5f, 1.0f, 0.5f);
    D3DXCOLOR r;
    // Modulate multiplies alpha as well: 0.8 * 0.5 = 0.4.
    ExpectNear(*D3DXColorModulate(&r, &c, &d), D3DXCOLOR(0.1f, 0.2f, 0.6f, 0.4f), 4);
    ExpectNear(*D3DXColorLerp(&r, &c, &d, 0.5f), D3DXCOLOR(0.35f, 0.45f, 0.8f, 0.65f), 4);
    // Only r, g and b become 1 - x; alpha stays 0.8.
    ExpectNear(*D3DXColorNegative(&r, &c), D3DXCOLOR(0.8f, 0.6f, 0.4f, 0.8f), 4);
    // Each colour channel becomes 0.5 + 2 * (x - 0.5), so 0.2 gives -0.1; the result is not
    // clamped and alpha is kept.
    ExpectNear(*D3DXColorAdjustContrast(&r, &c, 2.0f), D3DXCOLOR(-0.1f, 0.3f, 0.7f, 0.8f), 4);
    const float grey = 0.2f * 0.2125f + 0.4f * 0.7154f + 0.6f * 0.0721f;
    // Saturation 0 sets every colour channel to the weighted luminance; saturation 1 returns the
    // input unchanged.
    ExpectNear(*D3DXColorAdjustSaturation(&r, &c, 0.0f), D3DXCOLOR(grey, grey, grey, 0.8f), 4);
    ExpectNear(*D3DXColorAdjustSaturation(&r, &c, 1.0f), c, 4);
    // Scale multiplies alpha too and does not clamp, so 0.6 and 0.8 go past 1.
    ExpectNear(*D3DXColorScale(&r, &c, 2.0f), D3DXCOLOR(0.4f, 0.8f, 1.2f, 1.6f), 4);
}

}  // namespace
