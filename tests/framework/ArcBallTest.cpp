#include "framework/ArcBall.h"
#include "framework/ViewParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr UINT kMouseMove = 0x0200;
constexpr UINT kLeftDown = 0x0201;
constexpr UINT kLeftUp = 0x0202;
constexpr UINT kLeftDoubleClick = 0x0203;
constexpr UINT kRightDown = 0x0204;
constexpr UINT kRightUp = 0x0205;
constexpr UINT kMiddleDown = 0x0207;
constexpr WPARAM kLeft = 1, kRight = 2, kMiddle = 0x10;

LPARAM At(int x, int y)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void ExpectVec(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(static_cast<const float*>(a)[i], static_cast<const float*>(b)[i], eps) << "element " << i;
}

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

}  // namespace

TEST(ArcBall, MapToSphere)
{
    CArcBall ball;
    ball.SetWindowSize(200, 100, 1.0f);
    struct Case {
        int x, y;
        D3DXVECTOR3 expected;
    } cases[] = {
        {100, 50, {0, 0, 1}},                       // centre
        {0, 50, {1, 0, 0}},                         // m = 1 exactly: z = 0, not normalised
        {150, 75, {-0.5f, 0.5f, std::sqrt(0.5f)}},  // x grows left, y grows down
        {0, 0, {1 / std::sqrt(2.0f), -1 / std::sqrt(2.0f), 0}},  // outside: pulled onto the rim
        {400, 50, {-1, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectVec(ball.MapToSphere(c.x, c.y), c.expected);

    // Integer halves: an odd width centres on 100, not 100.5.
    ball.SetWindowSize(201, 101, 0.5f);
    ExpectVec(ball.MapToSphere(100, 50), {0, 0, 1});
    const D3DXVECTOR3 p = ball.MapToSphere(150, 50);
    EXPECT_FLOAT_EQ(p.x, -50.0f / (201 * 0.5f / 2));

    // A window without a size maps everything to the centre.
    ball.SetWindowSize(0, 0, 1.0f);
    ExpectVec(ball.MapToSphere(10, 10), {0, 0, 1});
}

// Each drag turns the point under the cursor at button-down into the point
// under it now; drags add up in order, and a drag back to the start point
// leaves the rotation where it was.
TEST(ArcBall, DragsRotateFromDownPointToCurrentPoint)
{
    CArcBall ball;
    ball.SetWindowSize(200, 200, 1.0f);
    struct Drag {
        int x0, y0, x1, y1;
    } drags[] = {
        {100, 100, 150, 100},
        {100, 100, 100, 40},
        {60, 130, 170, 60},
        {100, 100, 200, 200},  // ends outside the sphere
        {30, 100, 30, 100},    // no move: q is the identity
    };
    D3DXMATRIX total;
    D3DXMatrixIdentity(&total);
    for (const Drag& d : drags) {
        const D3DXVECTOR3 from = Unit(ball.MapToSphere(d.x0, d.y0));
        const D3DXVECTOR3 to = Unit(ball.MapToSphere(d.x1, d.y1));
        const D3DXQUATERNION before = ball.GetCurrentRotation();
        ASSERT_TRUE(ball.HandleMouseMessage(nullptr, kLeftDown, kLeft, At(d.x0, d.y0)));
        EXPECT_TRUE(ball.IsBeingDragged());
        ASSERT_TRUE(ball.HandleMouseMessage(nullptr, kMouseMove, kLeft, At(d.x1, d.y1)));
        ASSERT_TRUE(ball.HandleMouseMessage(nullptr, kLeftUp, 0, At(d.x1, d.y1)));
        EXPECT_FALSE(ball.IsBeingDragged());

        ExpectVec(Transform(from, ball.GetRotationDeltaMatrix()), to);
        EXPECT_EQ(ball.GetDownRotation().x, before.x);
        EXPECT_EQ(ball.GetDownRotation().w, before.w);
        D3DXMatrixMultiply(&total, &total, &ball.GetRotationDeltaMatrix());
        ExpectMatrix(ball.GetRotationMatrix(), total);
    }
    // The last drag did not move: the current rotation equals the down rotation.
    EXPECT_FLOAT_EQ(ball.GetCurrentRotation().x, ball.GetDownRotation().x);
    EXPECT_FLOAT_EQ(ball.GetCurrentRotation().w, ball.GetDownRotation().w);
}

// A move with the left button held but no drag started: no rotation step,
// and the drag begins from there.
TEST(ArcBall, MoveWithLeftHeldStartsDrag)
{
    CArcBall ball;
    ball.SetWindowSize(100, 100, 1.0f);
    EXPECT_TRUE(ball.HandleMouseMessage(nullptr, kMouseMove, kLeft, At(80, 20)));
    EXPECT_TRUE(ball.IsBeingDragged());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrix(ball.GetRotationDeltaMatrix(), identity);
    ExpectMatrix(ball.GetRotationMatrix(), identity);
}

TEST(ArcBall, TranslationSteps)
{
    CArcBall ball;
    ball.SetWindowSize(100, 50, 1.0f);
    struct Case {
        WPARAM buttons;
        int dx, dy;
        float scale;
        D3DXVECTOR3 step;
    } cases[] = {
        {kRight, 10, 0, 1.0f, {0.2f, 0, 0}},
        {kRight, 0, 5, 1.0f, {0, -0.2f, 0}},
        {kRight, -20, 10, 2.0f, {-0.8f, -0.8f, 0}},
        {kMiddle, 10, 5, 1.0f, {0, 0, -0.5f}},
        {kMiddle | kRight, 10, 5, 1.0f, {0.2f, -0.2f, 0}},  // the right button wins: x and y, not z
    };
    D3DXMATRIX total;
    D3DXMatrixIdentity(&total);
    for (const Case& c : cases) {
        ball.SetTranslationScale(c.scale);
        ASSERT_TRUE(ball.HandleMouseMessage(nullptr, (c.buttons & kRight) ? kRightDown : kMiddleDown, c.buttons,
                                            At(40, 30)));
        ASSERT_TRUE(ball.HandleMouseMessage(nullptr, kMouseMove, c.buttons, At(40 + c.dx, 30 + c.dy)));
        const D3DXMATRIX& step = ball.GetTranslationDeltaMatrix();
        ExpectVec(D3DXVECTOR3(step._41, step._42, step._43), c.step);
        D3DXMatrixMultiply(&total, &total, &step);
        ExpectMatrix(ball.GetTranslationMatrix(), total);
    }
    // Other messages are not the arc ball's and change nothing.
    const D3DXMATRIX before = ball.GetTranslationMatrix();
    for (UINT message : {kRightUp, kLeftDoubleClick, 0x0100u})
        EXPECT_FALSE(ball.HandleMouseMessage(nullptr, message, kRight, At(0, 0)));
    ExpectMatrix(ball.GetTranslationMatrix(), before);

    // No window size: no step, no NaN.
    ball.SetWindowSize(0, 0, 1.0f);
    ball.HandleMouseMessage(nullptr, kRightDown, kRight, At(0, 0));
    ball.HandleMouseMessage(nullptr, kMouseMove, kRight, At(30, 30));
    ExpectMatrix(ball.GetTranslationMatrix(), before);
}

TEST(ViewParams, DefaultsAndViews)
{
    CViewParams view;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrix(view.GetViewMatrix(), identity);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.0f, 1.0f, 1000.0f);
    ExpectMatrix(view.GetProjectionMatrix(), projection);
    EXPECT_FLOAT_EQ(view.GetFarPlane(), 1000.0f);

    view.SetView(D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
    ExpectVec(view.GetViewDirection(), {0, 0, 1});
    ExpectVec(view.GetCross(), {-1, 0, 0});
    ExpectMatrix(view.GetInverseViewRotation(), identity);

    // Looking from (5, 5, 5) at the origin: the inverse rotation turns the
    // view-space forward axis back into the world view direction and has no
    // translation.
    const D3DXVECTOR3 eye(5, 5, 5);
    view.SetView(eye, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
    const D3DXVECTOR3 forward = Unit(D3DXVECTOR3(-5, -5, -5));
    ExpectVec(view.GetViewDirection(), forward);
    ExpectVec(Transform(D3DXVECTOR3(0, 0, 1), view.GetInverseViewRotation()), forward);
    EXPECT_EQ(view.GetInverseViewRotation()._41, 0.0f);
    EXPECT_EQ(view.GetInverseViewRotation()._43, 0.0f);
    D3DXVECTOR3 eyeInView;
    D3DXVec3TransformCoord(&eyeInView, &eye, &view.GetViewMatrix());
    ExpectVec(eyeInView, {0, 0, 0}, 1e-4f);

    view.SetProjection(1.0f, 2.0f, 0.5f, 50.0f);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 2.0f, 0.5f, 50.0f);
    ExpectMatrix(view.GetProjectionMatrix(), projection);
}
