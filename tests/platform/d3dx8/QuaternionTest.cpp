/*
 * Checks the D3DX quaternion functions against their matrix counterparts and against hand-worked
 * values. The cases cover multiply order, axis rotation, the matrix round trip, yaw-pitch-roll,
 * slerp, ln and exp, the small utilities, squad and barycentric interpolation. Axis builds test
 * rotations through D3DX. Mat turns a quaternion into a matrix, so results can be compared as
 * rotations, where q and -q are equal. ZRot builds z rotations by hand as a reference that does
 * not depend on D3DX.
 */
#include <cmath>

#include "platform/d3dx8/MathExpect.h"

namespace {

// sqrt(0.5) is both sin and cos of 45 degrees, so (kS, 0, 0, kS) is a quarter turn about x.
const float kS = sqrtf(0.5f);

// The axis need not be unit length; the test at the next case relies on D3DXQuaternionRotationAxis
// normalising it.
D3DXQUATERNION Axis(float x, float y, float z, float angle) {
    const D3DXVECTOR3 a(x, y, z);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &a, angle);
    return q;
}

D3DXMATRIX Mat(const D3DXQUATERNION& q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

// Half-angle form: ZRot(pi / 2) is (0, 0, kS, kS).
D3DXQUATERNION ZRot(float angle) { return D3DXQUATERNION(0, 0, sinf(angle / 2), cosf(angle / 2)); }

TEST(D3dxQuaternion, MultiplyOrderMatchesMatrixOrder) {
    // Hand value: 90 degrees about x, then 90 degrees about y.
    const D3DXQUATERNION qx(kS, 0, 0, kS), qy(0, kS, 0, kS);
    D3DXQUATERNION r;
    // Worked: the Hamilton product qx·qy would have z = +0.5, but the expected z is -0.5, which is
    // qy·qx. D3DXQuaternionMultiply(a, b) therefore applies a first, then b.
    ExpectQuatNear(*D3DXQuaternionMultiply(&r, &qx, &qy), {0.5f, 0.5f, -0.5f, 0.5f});
    ExpectQuatNear(qx * qy, r);

    const D3DXQUATERNION pairs[][2] = {
        {qx, qy},
        {Axis(1, 2, 3, 0.7f), Axis(-2, 1, 0.5f, 1.3f)},
        {Axis(0, 0, 1, 2.5f), Axis(1, 1, 0, -0.4f)},
    };
    for (const auto& p : pairs) {
        D3DXQuaternionMultiply(&r, &p[0], &p[1]);
        // D3DX uses row vectors, so Mat(p0) * Mat(p1) also applies p0 first; the two orders must
        // agree for every pair.
        ExpectMatrixNear(Mat(r), Mat(p[0]) * Mat(p[1]));
    }
}

TEST(D3dxQuaternion, RotationAxisNormalisesAndMatchesMatrixRotations) {
    // The axis (0, 0, 2) has length 2; after normalising, z is sin(pi / 4) = kS, where an
    // unnormalised axis would give 2kS.
    ExpectQuatNear(Axis(0, 0, 2, D3DX_PI / 2), {0, 0, kS, kS});
    // Each case pairs an axis that is not unit length (3, 0.5) with the single-axis matrix builder
    // it must match. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        D3DXVECTOR3 axis;
        D3DXMATRIX (*make)(float);
    } cases[] = {
        {{3, 0, 0}, [](float a) { D3DXMATRIX m; D3DXMatrixRotationX(&m, a); return m; }},
        {{0, 0.5f, 0}, [](float a) { D3DXMATRIX m; D3DXMatrixRotationY(&m, a); return m; }},
        {{0, 0, 1}, [](float a) { D3DXMATRIX m; D3DXMatrixRotationZ(&m, a); return m; }},
    };
    for (const Case& c : cases) {
        // A negative angle and one close to pi are included as well as the quarter turn.
        for (float angle : {D3DX_PI / 2, -0.6f, 2.9f}) {
            ExpectMatrixNear(Mat(Axis(c.axis.x, c.axis.y, c.axis.z, angle)), c.make(angle));
        }
    }
    const D3DXVECTOR3 axis(1, -2, 0.5f);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 1.1f);
    ExpectMatrixNear(Mat(Axis(axis.x, axis.y, axis.z, 1.1f)), m);
}

TEST(D3dxQuaternion, RotationMatrixRoundTripsEveryBranch) {
    // A half turn about a coordinate axis gives a trace of -1 with that axis's diagonal entry at
    // +1, so each case reaches a different branch of the matrix-to-quaternion conversion.
    const D3DXQUATERNION cases[] = {
        Axis(1, 2, 3, 0.4f),        // positive trace
        Axis(1, 0, 0, D3DX_PI),     // _11 largest
        Axis(0, 1, 0, D3DX_PI),     // _22 largest
        Axis(0, 0, 1, D3DX_PI),     // _33 largest
        Axis(1, 0.2f, -0.1f, 3.0f),
        Axis(-0.1f, 0.3f, 1, 2.8f),
    };
    for (const D3DXQUATERNION& q : cases) {
        D3DXQUATERNION r;
        const D3DXMATRIX m = Mat(q);
        D3DXQuaternionRotationMatrix(&r, &m);
        // The result is compared as a rotation rather than component by component, because q and
        // -q build the same matrix and either may come back.
        ExpectSameRotation(r, q);
    }
    D3DXMATRIX id;
    D3DXQUATERNION r;
    D3DXQuaternionRotationMatrix(&r, D3DXMatrixIdentity(&id));
    // The identity matrix must give w = +1, not its negation.
    ExpectQuatNear(r, {0, 0, 0, 1});
}

TEST(D3dxQuaternion, YawPitchRollMatchesTheMatrix) {
    D3DXQUATERNION q;
    D3DXMATRIX m;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.4f, -0.9f, 1.3f);
    D3DXMatrixRotationYawPitchRoll(&m, 0.4f, -0.9f, 1.3f);
    // The comparison goes through Mat, so a sign-flipped quaternion would still pass.
    ExpectMatrixNear(Mat(q), m);
}

TEST(D3dxQuaternion, SlerpEndpointsMidpointAndShortArc) {
    const D3DXQUATERNION id(0, 0, 0, 1), z90 = ZRot(D3DX_PI / 2);
    // Half-way from the identity to 90 degrees is 45 degrees, whose half-angle is pi / 8.
    const float s = sinf(D3DX_PI / 8), c = cosf(D3DX_PI / 8);
    struct Case {
        D3DXQUATERNION a, b;
        float t;
        D3DXQUATERNION expected;
    } cases[] = {
        {id, z90, 0.0f, id},
        {id, z90, 1.0f, z90},
        {id, z90, 0.5f, {0, 0, s, c}},
        {id, -z90, 0.5f, {0, 0, s, c}},  // the negated end takes the short arc
        {id, -z90, 1.0f, z90},
        {id, ZRot(2 * D3DX_PI / 3), 0.25f, ZRot(D3DX_PI / 6)},
        {id, {0, 0, 1e-4f, 1}, 0.5f, {0, 0, 5e-5f, 1}},  // nearly equal: linear
    };
    for (const Case& k : cases) {
        // The case index is the pointer difference from the array start, so a failure names the
        // case.
        SCOPED_TRACE(&k - cases);
        D3DXQUATERNION r;
        D3DXQuaternionSlerp(&r, &k.a, &k.b, k.t);
        ExpectQuatNear(r, k.expected);
    }
}

TEST(D3dxQuaternion, LnExpAndBasics) {
    D3DXQUATERNION r, e;
    const D3DXQUATERNION z90 = ZRot(D3DX_PI / 2), z1 = ZRot(1.2f);
    D3DXQuaternionLn(&r, &z90);
    // The log of a unit quaternion is (axis · half-angle, 0); for z90 that is pi / 4 on z.
    ExpectQuatNear(r, {0, 0, D3DX_PI / 4, 0});
    ExpectQuatNear(*D3DXQuaternionExp(&e, &r), z90);
    const D3DXQUATERNION id(0, 0, 0, 1);
    ExpectQuatNear(*D3DXQuaternionLn(&r, &id), {0, 0, 0, 0});
    ExpectQuatNear(*D3DXQuaternionExp(&e, &r), id);

    const D3DXQUATERNION q(1, 2, 2, 4);  // length 5
    // sqrt(1 + 4 + 4 + 16) = 5.
    EXPECT_FLOAT_EQ(D3DXQuaternionLength(&q), 5.0f);
    ExpectQuatNear(*D3DXQuaternionNormalize(&r, &q), {0.2f, 0.4f, 0.4f, 0.8f});
    ExpectQuatNear(*D3DXQuaternionConjugate(&r, &q), {-1, -2, -2, 4});
    // For a quaternion that is not unit length, the inverse is the conjugate divided by 25, so r *
    // q must give the identity.
    D3DXQuaternionInverse(&r, &q);
    ExpectQuatNear(r * q, id);
    const D3DXQUATERNION zero;
    ExpectQuatNear(*D3DXQuaternionNormalize(&r, &zero), zero);
    ExpectQuatNear(*D3DXQuaternionInverse(&r, &zero), zero);

    D3DXVECTOR3 axis;
    float angle = 0;
    // The expected angle is the full 1.2, not the half-angle. The expected axis is the
    // unnormalised vector part, (0, 0, sin 0.6).
    D3DXQuaternionToAxisAngle(&z1, &axis, &angle);
    EXPECT_NEAR(angle, 1.2f, kMathEps);
    ExpectVec3Near(axis, {0, 0, sinf(0.6f)});
    EXPECT_TRUE(D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&r)));
    EXPECT_FALSE(D3DXQuaternionIsIdentity(&q));
}

TEST(D3dxQuaternion, SquadSetupAndSquad) {
    // z180 is a half turn about z; zm90 is -90 degrees about z.
    const D3DXQUATERNION id(0, 0, 0, 1), z90 = ZRot(D3DX_PI / 2), z180(0, 0, 1, 0);
    const D3DXQUATERNION zm90(0, 0, -kS, kS);
    struct Case {
        const char* name;
        D3DXQUATERNION q0, q1, q2, q3;
        D3DXQUATERNION a, b, c;
    } cases[] = {
        // Even 90-degree steps: the inner points are the keys themselves.
        {"even", zm90, id, z90, z180, id, z90, z90},
        // q0 on the far side of q1, q2 and q3 negated: the signs are corrected.
        {"signs", {0, 0, kS, -kS}, id, -z90, -z180, id, z90, z90},
        // A standing start: a = exp(-(ln z90) / 4) = -22.5 degrees about z.
        {"start", id, id, z90, z180, ZRot(-D3DX_PI / 8), z90, z90},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        D3DXQUATERNION a, b, c;
        D3DXQuaternionSquadSetup(&a, &b, &c, &k.q0, &k.q1, &k.q2, &k.q3);
        ExpectQuatNear(a, k.a);
        ExpectQuatNear(b, k.b);
        ExpectQuatNear(c, k.c);
        D3DXQUATERNION r;
        // Squad runs from q1 at t = 0 to c at t = 1, where c is the sign-corrected q2.
        ExpectQuatNear(*D3DXQuaternionSquad(&r, &k.q1, &a, &b, &c, 0.0f), k.q1);
        ExpectQuatNear(*D3DXQuaternionSquad(&r, &k.q1, &a, &b, &c, 1.0f), c);
    }
    D3DXQUATERNION a, b, c, r;
    D3DXQuaternionSquadSetup(&a, &b, &c, &zm90, &id, &z90, &z180);
    // With even quarter-turn steps, the midpoint of the segment from the identity to z90 is 45
    // degrees.
    ExpectQuatNear(*D3DXQuaternionSquad(&r, &id, &a, &b, &c, 0.5f), ZRot(D3DX_PI / 4));

    // Squad = Slerp(Slerp(q1, c, t), Slerp(a, b, t), 2t(1-t)) on arbitrary inputs.
    const D3DXQUATERNION q1 = Axis(1, 0, 0, 0.3f), qa = Axis(0, 1, 0, 0.9f), qb = Axis(1, 1, 0, 1.4f),
                         qc = Axis(0, 0, 1, 2.0f);
    D3DXQUATERNION s1, s2, expected;
    D3DXQuaternionSlerp(&s1, &q1, &qc, 0.3f);
    D3DXQuaternionSlerp(&s2, &qa, &qb, 0.3f);
    // Worked weight: 2 · 0.3 · 0.7 = 0.42.
    D3DXQuaternionSlerp(&expected, &s1, &s2, 2 * 0.3f * 0.7f);
    ExpectQuatNear(*D3DXQuaternionSquad(&r, &q1, &qa, &qb, &qc, 0.3f), expected);
}

TEST(D3dxQuaternion, SquadIsSmoothAcrossKeys) {
    // Keys about different axes: the curve through q1..q2 and the next one
    // through q2..q3 leave and enter q2 with the same tangent.
    const D3DXQUATERNION keys[] = {Axis(1, 0, 0, 0.2f), Axis(0, 1, 0, 1.0f), Axis(1, 0, 1, 2.0f),
                                   Axis(0, 1, 1, -1.5f), Axis(1, 1, 1, 0.5f)};
    D3DXQUATERNION a1, b1, c1, a2, b2, c2;
    // The two setups overlap on keys 1 to 3, so their segments meet at keys[2].
    D3DXQuaternionSquadSetup(&a1, &b1, &c1, &keys[0], &keys[1], &keys[2], &keys[3]);
    D3DXQuaternionSquadSetup(&a2, &b2, &c2, &keys[1], &keys[2], &keys[3], &keys[4]);
    const float h = 1e-3f;
    D3DXQUATERNION e0, e1, s0, s1;
    D3DXQuaternionSquad(&e0, &keys[1], &a1, &b1, &c1, 1.0f - h);
    D3DXQuaternionSquad(&e1, &keys[1], &a1, &b1, &c1, 1.0f);
    // The second segment starts from c1, the sign-corrected keys[2], so both sides use the same
    // hemisphere.
    D3DXQuaternionSquad(&s0, &c1, &a2, &b2, &c2, 0.0f);
    D3DXQuaternionSquad(&s1, &c1, &a2, &b2, &c2, h);
    ExpectQuatNear(e1, s0);
    // A forward difference with h = 1e-3 has an error of order h, which is why the tolerance here
    // is looser.
    ExpectQuatNear((e1 - e0) / h, (s1 - s0) / h, 2e-2f);
}

TEST(D3dxQuaternion, BaryCentricCorners) {
    const D3DXQUATERNION q1 = Axis(1, 0, 0, 0.3f), q2 = Axis(0, 1, 0, 0.9f), q3 = Axis(0, 0, 1, 1.4f);
    D3DXQUATERNION r;
    // Weights (f, g): (0, 0) gives q1, (1, 0) gives q2 and (0, 1) gives q3.
    ExpectQuatNear(*D3DXQuaternionBaryCentric(&r, &q1, &q2, &q3, 0, 0), q1);
    ExpectQuatNear(*D3DXQuaternionBaryCentric(&r, &q1, &q2, &q3, 1, 0), q2);
    ExpectQuatNear(*D3DXQuaternionBaryCentric(&r, &q1, &q2, &q3, 0, 1), q3);
}

}  // namespace
