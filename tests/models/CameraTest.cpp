/*
 * Exercises CCamera in its free, look-at and orbit modes. The camera keeps its view matrix,
 * inverse view and frustum box stale until an update; GetFrustumBox and Update both bring it up to
 * date, and setters that change nothing leave it current. The frustum box is an axis-aligned box
 * around the eye and the far rectangle of the projection. Apply sends the view and then the
 * projection to the device, and DrawFrustumBox draws the stored box through a debug box mesh.
 */
#include "models/Camera.h"

#include "core/Constants.h"
#include "support/RecordingDeviceFixture.h"
#include "support/VectorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kEps = 1e-4f;

// Maps a world point into view space, where +Z is straight ahead.
D3DXVECTOR3 ToView(CCamera& camera, const D3DXVECTOR3& world)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &world, camera.GetViewMatrix());
    return out;
}

TEST(CameraTest, NewCameraFrustumBoxAndBillboardVectors)
{
    CCamera camera(CCamera::kFree);
    EXPECT_FALSE(camera.IsUpToDate());
    const CBoundingBox* box = camera.GetFrustumBox();
    EXPECT_TRUE(camera.IsUpToDate());
    // Default far plane 2400 at a 45° field of view: the half-height is 2400 × tan(22.5°) ≈
    // 994.11, and the half-width is 4/3 of that, ≈ 1325.48. The box runs from the eye at z 0 to
    // the far plane.
    ExpectVec(box->min, -1325.4835f, -994.1126f, 0.0f, 2e-3f);
    ExpectVec(box->max, 1325.4835f, 994.1126f, 2400.0f, 2e-3f);
    ExpectVec(camera.GetBillboardUp(), 0.0f, 1.0f, 0.0f);
    ExpectVec(camera.GetBillboardLeft(), -1.0f, 0.0f, 0.0f);
    // The default maximum step is large enough that no step is ever shortened.
    EXPECT_EQ(camera.GetMaxStep(), 3.4e38f);
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 0.7853982f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(camera.GetViewMatrix()));
}

TEST(CameraTest, FreeModeFrustumBoxFollowsEyeAndHeading)
{
    // Yaw 90 looks along +X; the far rectangle then spans z and y.
    CCamera camera(CCamera::kFree);
    camera.SetPosition(100.0f, 10.0f, -50.0f);
    camera.SetAngles(0.0f, 90.0f, 0.0f);
    const CBoundingBox* box = camera.GetFrustumBox();
    // Turned to +X, the far plane lies at x = 100 + 2400 = 2500, and the rectangle's width now
    // runs along z.
    ExpectVec(box->min, 100.0f, 10.0f - 994.1126f, -50.0f - 1325.4835f, 0.01f);
    ExpectVec(box->max, 2500.0f, 10.0f + 994.1126f, -50.0f + 1325.4835f, 0.01f);
    ExpectVec(camera.GetBillboardLeft(), 0.0f, 0.0f, 1.0f);
    ExpectVec(camera.GetBillboardUp(), 0.0f, 1.0f, 0.0f);
    // A point 100 units along +X from the eye lands 100 ahead in view space.
    ExpectVec(ToView(camera, D3DXVECTOR3(200.0f, 10.0f, -50.0f)), 0.0f, 0.0f, 100.0f);

    // Inverse view undoes the view.
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, camera.GetViewMatrix(), camera.GetInverseViewMatrix());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, kEps);
}

TEST(CameraTest, FreeModeRollTurnsTheUpVector)
{
    CCamera camera(CCamera::kFree);
    camera.SetAngleZ(90.0f);
    camera.Update();
    // The view turns by -roll about Z: world +Y appears on the view's +X.
    ExpectVec(ToView(camera, D3DXVECTOR3(0.0f, 1.0f, 0.0f)), 1.0f, 0.0f, 0.0f);
    // The billboard up vector turns with the roll, to world -X.
    ExpectVec(camera.GetBillboardUp(), -1.0f, 0.0f, 0.0f);
}

TEST(CameraTest, LookAtDirections)
{
    const float pi = kPi;
    struct Case {
        const char* name;
        D3DXVECTOR3 target;  // the eye sits at (5, 6, 7)
        float yaw;
        float pitch;
    } cases[] = {
        {"target on the eye", {5, 6, 7}, 0.0f, 0.0f},
        {"+Z", {5, 6, 17}, 0.0f, 0.0f},
        {"-Z", {5, 6, -3}, pi, 0.0f},
        {"+X", {15, 6, 7}, pi / 2.0f, 0.0f},
        {"-X", {-5, 6, 7}, 3.0f * pi / 2.0f, 0.0f},
        {"+X+Z", {15, 6, 17}, pi / 4.0f, 0.0f},
        {"-X-Z", {-5, 6, -3}, 5.0f * pi / 4.0f, 0.0f},
        {"straight up", {5, 16, 7}, 0.0f, pi / 2.0f},
        {"straight down", {5, -4, 7}, 0.0f, pi / 2.0f},
        {"up 45 along +Z", {5, 16, 17}, 0.0f, pi / 4.0f},
        {"down 45 along +Z", {5, -4, 17}, 0.0f, 7.0f * pi / 4.0f},
    };
    // Yaw and pitch are compared in radians within [0, 2π). Downward pitch reads as 7π/4, not
    // -π/4, while both vertical targets expect π/2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera(CCamera::kLookAt);
        camera.SetPosition(5.0f, 6.0f, 7.0f);
        camera.SetTarget(c.target);
        EXPECT_NEAR(camera.GetAngleY(), c.yaw, kEps);
        EXPECT_NEAR(camera.GetAngleX(), c.pitch, kEps);
        // The target always lies straight ahead, at its distance.
        const D3DXVECTOR3 d = c.target - D3DXVECTOR3(5.0f, 6.0f, 7.0f);
        ExpectVec(ToView(camera, c.target), 0.0f, 0.0f, D3DXVec3Length(&d));
        ExpectVec(ToView(camera, D3DXVECTOR3(5.0f, 6.0f, 7.0f)), 0.0f, 0.0f, 0.0f);
    }
}

// A vertical direction gives no heading, so yaw stays exactly 0 and the view keeps world +X as its
// +X.
TEST(CameraTest, LookAtVerticalKeepsYawRotationIdentity)
{
    CCamera camera(CCamera::kLookAt);
    camera.SetTarget(D3DXVECTOR3(0.0f, -100.0f, 0.0f));
    camera.Update();
    EXPECT_EQ(camera.GetAngleY(), 0.0f);
    // Looking down: world +Z appears as view up, world +X stays view +X.
    ExpectVec(ToView(camera, D3DXVECTOR3(1.0f, 0.0f, 0.0f)), 1.0f, 0.0f, 0.0f);
    ExpectVec(ToView(camera, D3DXVECTOR3(0.0f, 0.0f, 1.0f)), 0.0f, 1.0f, 0.0f);
}

// Checks 1999 horizontal headings. The pitch must be a number near zero, and values just under 2π
// count as zero.
TEST(CameraTest, LookAtPitchNeverNaN)
{
    // Horizontal directions whose normalised length rounds above 1.
    for (int i = 1; i < 2000; ++i) {
        CCamera camera(CCamera::kLookAt);
        const float a = static_cast<float>(i) * 0.0031f;
        camera.SetTarget(D3DXVECTOR3(std::sin(a) * 37.3f, 0.0f, std::cos(a) * 37.3f));
        const float pitch = camera.GetAngleX();
        ASSERT_FALSE(std::isnan(pitch)) << "angle " << a;
        EXPECT_TRUE(pitch < 1e-3f || pitch > kTwoPi - 1e-3f) << pitch;
    }
}

// Yaw 90 faces +X, so the eye sits 50 back from the target: x = 10 − 50 = −40. The frustum box
// then runs from −40 to −40 + 2400 = 2360.
TEST(CameraTest, OrbitPlacesTheEyeBehindTheTarget)
{
    CCamera camera(CCamera::kOrbit);
    camera.SetTarget(D3DXVECTOR3(10.0f, 2.0f, 0.0f));
    camera.SetOrbitDistance(50.0f);
    camera.SetAngles(0.0f, 90.0f, 0.0f);
    D3DXVECTOR3 eye;
    camera.GetPosition(&eye);
    ExpectVec(eye, -40.0f, 2.0f, 0.0f);
    ExpectVec(ToView(camera, D3DXVECTOR3(10.0f, 2.0f, 0.0f)), 0.0f, 0.0f, 50.0f);
    const CBoundingBox* box = camera.GetFrustumBox();
    EXPECT_NEAR(box->min.x, -40.0f, kEps);
    EXPECT_NEAR(box->max.x, 2360.0f, 0.01f);

    // Pitch 90 orbits to straight above the target, looking down.
    camera.SetAngles(90.0f, 0.0f, 0.0f);
    camera.GetPosition(&eye);
    // Eye at target y 2 plus the distance of 50.
    ExpectVec(eye, 10.0f, 52.0f, 0.0f);
    ExpectVec(ToView(camera, D3DXVECTOR3(10.0f, 2.0f, 0.0f)), 0.0f, 0.0f, 50.0f);
}

TEST(CameraTest, SetTargetInFreeModeChangesNothing)
{
    CCamera camera(CCamera::kFree);
    camera.Update();
    // In free mode the target is ignored, so the camera stays current.
    camera.SetTarget(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(camera.IsUpToDate());

    // The mode field alone does not make the camera stale; the old target stays.
    camera.mode = CCamera::kLookAt;
    EXPECT_TRUE(camera.IsUpToDate());
    camera.SetAngleY(0.0f);
    EXPECT_NEAR(camera.GetAngleY(), 0.0f, kEps);  // target (0,0,0) on the eye: +Z
    // From the eye at the origin, the target (−1, 0, 0) lies along −X, which is a yaw of 3π/2.
    camera.SetTarget(D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(camera.IsUpToDate());
    EXPECT_NEAR(camera.GetAngleY(), 3.0f * kPi / 2.0f, kEps);
}

// With a mode the camera does not know, position changes leave the view matrix as it was.
// ResetMatrices then sets identity and marks the camera up to date.
TEST(CameraTest, UnknownModeKeepsTheMatrices)
{
    CCamera camera(CCamera::kFree);
    camera.SetPosition(0.0f, 0.0f, -10.0f);
    camera.Update();
    const D3DXMATRIX before = *camera.GetViewMatrix();
    camera.mode = 7;
    camera.SetPosition(100.0f, 0.0f, 0.0f);
    EXPECT_EQ(*camera.GetViewMatrix(), before);
    camera.ResetMatrices();
    EXPECT_TRUE(camera.IsUpToDate());
    EXPECT_TRUE(D3DXMatrixIsIdentity(camera.GetViewMatrix()));
}

// World-axis moves ignore the heading. A maximum step shortens longer moves along their direction:
// (30, 0, 40) has length 50 and becomes (6, 0, 8), so the eye ends at (7, 2, 11). A maximum of −1
// blocks every move.
TEST(CameraTest, MoveBy)
{
    struct Case {
        const char* name;
        float yawDegrees;
        float maxStep;  // 0 keeps the constructor's
        bool inCameraAxes;
        D3DXVECTOR3 delta;
        D3DXVECTOR3 eye;  // starting at (1, 2, 3)
    } cases[] = {
        {"world axes", 90.0f, 0.0f, false, {0, 0, 1}, {1, 2, 4}},
        {"camera axes, yaw 90: forward is +X", 90.0f, 0.0f, true, {0, 0, 1}, {2, 2, 3}},
        {"camera axes, yaw 180: right is -X", 180.0f, 0.0f, true, {1, 0, 0}, {0, 2, 3}},
        {"shortened to the maximum step", 0.0f, 10.0f, false, {30, 0, 40}, {7, 2, 11}},
        {"within the maximum step", 0.0f, 10.0f, false, {3, 0, 4}, {4, 2, 7}},
        {"maximum step -1 stops", 0.0f, -1.0f, false, {3, 0, 4}, {1, 2, 3}},
        {"huge step kept", 0.0f, 0.0f, false, {3e30f, 0, 0}, {3e30f, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera(CCamera::kFree);
        camera.SetPosition(1.0f, 2.0f, 3.0f);
        camera.SetAngleY(c.yawDegrees);
        if (c.maxStep != 0.0f)
            camera.SetMaxStep(c.maxStep);
        camera.MoveBy(c.inCameraAxes, c.delta);
        D3DXVECTOR3 eye;
        camera.GetPosition(&eye);
        // The tolerance grows with x so the 3e30 case compares relative to its size.
        ExpectVec(eye, c.eye.x, c.eye.y, c.eye.z, std::fabs(c.eye.x) * 1e-6f + kEps);
    }

    // A zero step leaves an up-to-date camera up to date; a real one makes it stale.
    CCamera camera(CCamera::kFree);
    camera.Update();
    camera.MoveBy(true, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(camera.IsUpToDate());
    // A maximum step of 0 blocks the move, and neither the blocked move nor SetMaxStep makes the
    // camera stale.
    camera.SetMaxStep(0.0f);
    camera.MoveBy(true, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(camera.IsUpToDate());
    camera.SetMaxStep(5.0f);
    EXPECT_TRUE(camera.IsUpToDate());
    camera.MoveBy(true, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(camera.IsUpToDate());
}

TEST(CameraTest, GetMovedPositionLeavesTheCamera)
{
    CCamera camera(CCamera::kFree);
    // At yaw 270, forward along camera axes is −X, so a step of 2 ahead gives (−2, 0, 0) while the
    // camera stays at the origin.
    camera.SetAngleY(270.0f);
    const D3DXVECTOR3 step(0.0f, 0.0f, 2.0f);
    D3DXVECTOR3 out;
    EXPECT_EQ(camera.GetMovedPosition(&out, true, &step), &out);
    ExpectVec(out, -2.0f, 0.0f, 0.0f);
    D3DXVECTOR3 eye;
    EXPECT_EQ(camera.GetPosition(&eye), &eye);
    ExpectVec(eye, 0.0f, 0.0f, 0.0f);
}

class CameraDeviceTest : public RecordingDeviceFixture {};

// With the eye at z −10, the view translation _43 is 10. With a field of view of 1 and an aspect
// of 2, _22 is cot(0.5) and _11 is half of it; _34 = 1 marks a left-handed perspective. The new
// far plane of 100 gives a half-height h = tan(0.5) × 100 and a half-width of 2h, and z runs from
// −10 to 90.
TEST_F(CameraDeviceTest, ApplySendsViewThenProjection)
{
    CCamera camera(CCamera::kFree);
    camera.SetPosition(0.0f, 0.0f, -10.0f);
    camera.SetProjection(1.0f, 2.0f, 0.5f, 100.0f);
    EXPECT_EQ(camera.Apply(device), D3D_OK);
    ASSERT_EQ(log().calls.size(), 2u);
    EXPECT_EQ(log().calls[0].name, "SetTransform");
    EXPECT_EQ(log().calls[0].args[0], D3DTS_VIEW);
    EXPECT_EQ(log().calls[1].name, "SetTransform");
    EXPECT_EQ(log().calls[1].args[0], D3DTS_PROJECTION);

    D3DMATRIX view{}, projection{};
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(D3DXMATRIX(view), *camera.GetViewMatrix());
    EXPECT_EQ(view._43, 10.0f);
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, 1.0f, 2.0f, 0.5f, 100.0f);
    EXPECT_EQ(D3DXMATRIX(projection), expected);
    EXPECT_NEAR(projection._22, 1.0f / std::tan(0.5f), kEps);
    EXPECT_NEAR(projection._11, projection._22 / 2.0f, kEps);
    EXPECT_EQ(projection._34, 1.0f);

    // The far rectangle of the new projection bounds the frustum box.
    const float h = std::tan(0.5f) * 100.0f;
    ExpectVec(camera.GetFrustumBox()->min, -2.0f * h, -h, -10.0f, 1e-3f);
    ExpectVec(camera.GetFrustumBox()->max, 2.0f * h, h, 90.0f, 1e-3f);
}

}  // namespace

namespace {

class CameraDrawTest : public RecordingDeviceFixture {
protected:
    // Releases the debug box mesh before the fixture's own teardown.
    void TearDown() override
    {
        ReleaseDebugBoxMesh();
        RecordingDeviceFixture::TearDown();
    }
};

// The box is drawn as it stands: a camera moved since its last update still
// shows the old box, in white wireframe.
TEST_F(CameraDrawTest, FrustumBoxDrawsTheBoxAsItStands)
{
    CreateDebugBoxMesh();
    CCamera camera(0);
    const CBoundingBox before = *camera.GetFrustumBox();
    camera.SetPosition(D3DXVECTOR3(500, 0, 0));
    log().Clear();
    camera.DrawFrustumBox(nullptr);

    const d3d::RecordedCall* draw = log().Last("DrawIndexedPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->state->renderStates[D3DRS_FILLMODE], DWORD(D3DFILL_WIREFRAME));
    EXPECT_FLOAT_EQ(draw->state->material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(draw->state->material.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(draw->state->material.Diffuse.b, 1.0f);
    // The world matrix scales the box mesh to the box's size and moves it to the box's centre: _11
    // equals the width, and _41 equals the centre x.
    const D3DMATRIX& world = draw->state->world[0];
    EXPECT_FLOAT_EQ(world._41, before.centre.x);
    EXPECT_FLOAT_EQ(world._11, before.max.x - before.min.x);
}

} // namespace
