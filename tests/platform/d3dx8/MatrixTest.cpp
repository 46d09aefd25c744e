/*
 * Checks the D3DX matrix and vector helpers against hand-worked entries and by what the matrices
 * do to points. Coord applies a matrix to a point with the perspective divide, and most tests use
 * it to confirm behaviour beyond raw entries. They cover axis rotations, multiply order and
 * aliasing, inverse and determinant, view and projection builders, yaw-pitch-roll order, plane
 * reflection, and vector transforms where w is 0 or not 1.
 */
#include <cmath>
#include <functional>

#include "platform/d3dx8/MathExpect.h"

namespace {

const float kHalfPi = D3DX_PI / 2;

// Row-vector convention: v becomes (x,y,z,1) on the left of m, and the result is divided by its w.
D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

TEST(D3dxMatrix, RotationsByNinetyDegreesMoveTheAxes) {
    D3DXMATRIX m;
    // A length-2 axis: the case passes only if RotationAxis normalises it, giving the same (0,0,1)
    // to (1,0,0) as RotationY.
    const D3DXVECTOR3 axis2y(0, 2, 0);
    struct Case {
        const char* name;
        std::function<void(D3DXMATRIX*)> make;
        D3DXVECTOR3 in, out;
    } cases[] = {
        {"X", [](D3DXMATRIX* o) { D3DXMatrixRotationX(o, kHalfPi); }, {0, 1, 0}, {0, 0, 1}},
        {"X", [](D3DXMATRIX* o) { D3DXMatrixRotationX(o, kHalfPi); }, {0, 0, 1}, {0, -1, 0}},
        {"Y", [](D3DXMATRIX* o) { D3DXMatrixRotationY(o, kHalfPi); }, {1, 0, 0}, {0, 0, -1}},
        {"Y", [](D3DXMATRIX* o) { D3DXMatrixRotationY(o, kHalfPi); }, {0, 0, 1}, {1, 0, 0}},
        {"Z", [](D3DXMATRIX* o) { D3DXMatrixRotationZ(o, kHalfPi); }, {1, 0, 0}, {0, 1, 0}},
        {"Z", [](D3DXMATRIX* o) { D3DXMatrixRotationZ(o, kHalfPi); }, {0, 1, 0}, {-1, 0, 0}},
        {"axis 2y", [&](D3DXMATRIX* o) { D3DXMatrixRotationAxis(o, &axis2y, kHalfPi); }, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(&m);
        ExpectVec3Near(Coord(c.in, m), c.out);
    }
    // The documented layout of RotationY.
    D3DXMatrixRotationY(&m, 0.3f);
    // Left-handed Y rotation puts -sin in _13, so (1,0,0) times the first row gives (cos,0,-sin);
    // at 90° that is the (0,0,-1) case above.
    EXPECT_FLOAT_EQ(m._11, cosf(0.3f));
    EXPECT_FLOAT_EQ(m._13, -sinf(0.3f));
    EXPECT_FLOAT_EQ(m._31, sinf(0.3f));
    EXPECT_FLOAT_EQ(m._33, cosf(0.3f));
    // RotationAxis about a unit axis equals the axis rotations.
    D3DXMATRIX r;
    const D3DXVECTOR3 ax(1, 0, 0), az(0, 0, 1);
    D3DXMatrixRotationX(&m, 0.7f);
    ExpectMatrixNear(*D3DXMatrixRotationAxis(&r, &ax, 0.7f), m);
    D3DXMatrixRotationZ(&m, -1.2f);
    ExpectMatrixNear(*D3DXMatrixRotationAxis(&r, &az, -1.2f), m);
}

TEST(D3dxMatrix, MultiplyAppliesTheLeftMatrixFirst) {
    D3DXMATRIX t, s, ts, st;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 2, 2);
    // With row vectors the left factor acts first: the origin goes to (1,2,3) under t, then to
    // (2,4,6) under s; st scales the origin (still 0) and then translates.
    D3DXMatrixMultiply(&ts, &t, &s);
    D3DXMatrixMultiply(&st, &s, &t);
    ExpectVec3Near(Coord({0, 0, 0}, ts), {2, 4, 6});
    ExpectVec3Near(Coord({0, 0, 0}, st), {1, 2, 3});
    EXPECT_EQ(t * s, ts);
    D3DXMATRIX acc = t;
    acc *= s;
    EXPECT_EQ(acc, ts);
    // Multiply in place (out aliases an input).
    D3DXMatrixMultiply(&t, &t, &s);
    EXPECT_EQ(t, ts);
}

TEST(D3dxMatrix, InverseDeterminantAndTranspose) {
    // Constructor arguments run row by row; expected is the adjugate divided by the determinant
    // 16.
    const D3DXMATRIX m(1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 0, 2);
    const D3DXMATRIX expected = D3DXMATRIX(5, -3, 9, -7, 9, 1, -3, -3, -3, 5, 1, 1, -7, 1, -3, 13) / 16.0f;
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&m), 16.0f);
    D3DXMATRIX inv, prod, id;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    EXPECT_FLOAT_EQ(det, 16.0f);
    ExpectMatrixNear(inv, expected, 1e-6f);
    D3DXMatrixIdentity(&id);
    ExpectMatrixNear(*D3DXMatrixMultiply(&prod, &inv, &m), id);
    ExpectMatrixNear(*D3DXMatrixMultiply(&prod, &m, &inv), id);

    // A composed transform: det = product of the scales.
    D3DXMATRIX r, s, t, c;
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, 0.5f, 0.7f);
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 1, -2, 3);
    // A rotation has determinant 1 and a translation 1, so det is the scale product 2*3*4 = 24.
    c = r * s * t;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &c), nullptr);
    EXPECT_NEAR(det, 24.0f, 1e-4f);
    ExpectMatrixNear(inv * c, id);
    // The inverse maps the transformed point back (no nullptr det argument needed).
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &c), nullptr);
    ExpectVec3Near(Coord(Coord({5, 6, 7}, c), inv), {5, 6, 7}, 1e-4f);

    // Singular: nullptr, output untouched, determinant 0.
    const D3DXMATRIX sing(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0);
    // untouched starts as identity and det as 5, so any write to either shows up.
    D3DXMATRIX untouched = id;
    det = 5;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &sing), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, id);

    D3DXMATRIX tr;
    D3DXMatrixTranspose(&tr, &m);
    EXPECT_EQ(tr._12, m._21);
    EXPECT_EQ(tr._41, m._14);
    // Transposing in place must read each pair before writing it; transposing twice gives m back.
    EXPECT_EQ(*D3DXMatrixTranspose(&tr, &tr), m);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&id));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
}

TEST(D3dxMatrix, LookAtLHHasExactEntries) {
    struct Case {
        D3DXVECTOR3 eye, at, up;
        D3DXMATRIX expected;
    } cases[] = {
        {{2, 0, 0}, {0, 0, 0}, {0, 1, 0}, D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 1)},
        {{0, 3, -4}, {0, 0, 0}, {0, 1, 0},
         D3DXMATRIX(1, 0, 0, 0, 0, 0.8f, -0.6f, 0, 0, 0.6f, 0.8f, 0, 0, 0, 5, 1)},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixLookAtLH(&m, &c.eye, &c.at, &c.up);
        // Columns hold the x, y, z axes and the last row is -axis·eye; for eye (2,0,0), z =
        // (-1,0,0), x = up×z = (0,0,1) and -z·eye = 2.
        ExpectMatrixNear(m, c.expected);
        // The eye goes to the origin, the target straight ahead (+z).
        ExpectVec3Near(Coord(c.eye, m), {0, 0, 0});
        const D3DXVECTOR3 d = c.at - c.eye;
        // The eye-to-target distance; the second case is a 3-4-5 triangle, so the target lands at
        // (0,0,5).
        ExpectVec3Near(Coord(c.at, m), {0, 0, D3DXVec3Length(&d)});
    }
    // Right-handed: the target lies on -z.
    D3DXMATRIX rh;
    const D3DXVECTOR3 eye(0, 3, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
    // The right-handed z axis points from target to eye, so the target sits at -5.
    ExpectVec3Near(Coord(at, rh), {0, 0, -5});
}

TEST(D3dxMatrix, ProjectionsHaveExactEntries) {
    D3DXMATRIX p;
    // yScale = 1/tan(45°) = 1, xScale = yScale/aspect = 0.5, zf/(zf-zn) = 101/100 = 1.01 and
    // -zn·zf/(zf-zn) = -1.01.
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 2.0f, 1.0f, 101.0f);
    ExpectMatrixNear(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0));
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 3, 4.0f / 3.0f, 0.5f, 1000.0f);
    // Half the field of view is pi/6; xScale is ys/aspect = ys*0.75.
    const float ys = 1.0f / tanf(D3DX_PI / 6);
    ExpectMatrixNear(p, D3DXMATRIX(ys * 0.75f, 0, 0, 0, 0, ys, 0, 0, 0, 0, 1000.0f / 999.5f, 1, 0, 0,
                                   -0.5f * 1000.0f / 999.5f, 0));
    // Near plane to depth 0, far plane to depth 1.
    EXPECT_NEAR(Coord({0, 0, 0.5f}, p).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Coord({0, 0, 1000.0f}, p).z, 1.0f, 1e-5f);

    D3DXMatrixPerspectiveFovRH(&p, kHalfPi, 2.0f, 1.0f, 101.0f);
    // Right-handed negates the z column, giving -1.01 and -1 in the third row.
    ExpectMatrixNear(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.01f, -1, 0, 0, -1.01f, 0));
    // Width 4 and height 2 at zn 1 give 2zn/w = 0.5 and 2zn/h = 1, the same matrix as the 90° FOV
    // case.
    D3DXMatrixPerspectiveLH(&p, 4, 2, 1, 101);
    ExpectMatrixNear(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0));
    // 2/w = 0.5, 2/h = 1, 1/(zf-zn) = 0.5 and -zn/(zf-zn) = -0.5.
    D3DXMatrixOrthoLH(&p, 4, 2, 1, 3);
    ExpectMatrixNear(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1));
    // Bottom 480 and top 0 flip y, so pixel (0,480) maps to (-1,-1) and (640,0) to (1,1).
    D3DXMatrixOrthoOffCenterLH(&p, 0, 640, 480, 0, 0, 1);
    ExpectVec3Near(Coord({0, 480, 0}, p), {-1, -1, 0});
    ExpectVec3Near(Coord({640, 0, 1}, p), {1, 1, 1});
}

TEST(D3dxMatrix, YawPitchRollIsRollThenPitchThenYaw) {
    D3DXMATRIX ypr, rz, rx, ry;
    D3DXMatrixRotationYawPitchRoll(&ypr, 0.4f, -0.9f, 1.3f);
    D3DXMatrixRotationZ(&rz, 1.3f);
    D3DXMatrixRotationX(&rx, -0.9f);
    D3DXMatrixRotationY(&ry, 0.4f);
    // Row vectors apply the left factor first, so roll, then pitch, then yaw.
    ExpectMatrixNear(ypr, rz * rx * ry);
}

TEST(D3dxMatrix, ReflectAcrossPlane) {
    D3DXMATRIX m;
    const D3DXPLANE ground(0, 2, 0, -2);  // y = 1, unnormalised
    D3DXMatrixReflect(&m, &ground);
    // Passes only if the plane is normalised to (0,1,0,-1) first: y becomes 2*1 - 3 = -1.
    ExpectVec3Near(Coord({4, 3, 5}, m), {4, -1, 5});
}

TEST(D3dxVector, TransformsHandleTranslationAndW) {
    D3DXMATRIX t, p;
    D3DXMatrixTranslation(&t, 10, 20, 30);
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR3 r;
    // TransformNormal skips the fourth row, so the translation drops out.
    ExpectVec3Near(*D3DXVec3TransformNormal(&r, &v, &t), {1, 2, 3});
    ExpectVec3Near(*D3DXVec3TransformCoord(&r, &v, &t), {11, 22, 33});
    D3DXVECTOR4 r4;
    D3DXVec3Transform(&r4, &v, &t);
    ExpectNear(r4, D3DXVECTOR4(11, 22, 33, 1), 4);
    // TransformCoord divides by w: here w = z.
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 1.0f, 1.0f, 3.0f);
    D3DXVec3Transform(&r4, &v, &p);
    EXPECT_NEAR(r4.w, 3.0f, kMathEps);
    D3DXVec3TransformCoord(&r, &v, &p);
    ExpectVec3Near(r, {r4.x / 3, r4.y / 3, r4.z / 3});
    ExpectVec3Near(r, {1.0f / 3, 2.0f / 3, 1.0f});

    const D3DXVECTOR2 v2(1, 2);
    D3DXVECTOR2 r2;
    D3DXVec2TransformCoord(&r2, &v2, &t);
    EXPECT_FLOAT_EQ(r2.x, 11);
    EXPECT_FLOAT_EQ(r2.y, 22);
    D3DXVec2TransformNormal(&r2, &v2, &t);
    EXPECT_FLOAT_EQ(r2.x, 1);
    EXPECT_FLOAT_EQ(r2.y, 2);
    const D3DXVECTOR4 v4(1, 2, 3, 0);
    // w = 0 multiplies the translation row by 0, so the vector is unchanged.
    D3DXVec4Transform(&r4, &v4, &t);
    ExpectNear(r4, D3DXVECTOR4(1, 2, 3, 0), 4);

    // A transformed w of 0 (a point on the camera plane) gives zero vectors.
    const D3DXVECTOR3 onPlane(1, 2, 0);
    // z = 0 makes w = 0 under p; the result is the zero vector, not a division by zero.
    EXPECT_EQ(*D3DXVec3TransformCoord(&r, &onPlane, &p), D3DXVECTOR3(0, 0, 0));
    D3DXMATRIX w2 = t;
    w2._14 = 1.0f;
    // Translation leaves _24 and _34 at 0, so w = x*_14 + _44 = x - 1, and (1,5) gives w = 0.
    w2._44 = -1.0f; // w = x - 1
    const D3DXVECTOR2 one(1, 5);
    EXPECT_EQ(*D3DXVec2TransformCoord(&r2, &one, &w2), D3DXVECTOR2(0, 0));
}

}  // namespace
