/*
 * Turns mouse messages into rotation and translation matrices. A left press records the sphere
 * point under the cursor and the current rotation. Each move with the left button held builds the
 * rotation from that point to the current one and applies it after the recorded rotation. Right
 * and middle moves add translation steps from the pixel change since the previous message.
 */
#include "framework/ArcBall.h"

#include "platform/win32/window.h"

#include <cmath>

D3DXVECTOR3 CArcBall::s_vDown;
INT CArcBall::s_iCurMouseX = 0;
INT CArcBall::s_iCurMouseY = 0;

CArcBall::CArcBall()
{
    D3DXQuaternionIdentity(&m_qDown);
    D3DXQuaternionIdentity(&m_qNow);
    D3DXMatrixIdentity(&m_matRotation);
    D3DXMatrixIdentity(&m_matRotationDelta);
    D3DXMatrixIdentity(&m_matTranslation);
    D3DXMatrixIdentity(&m_matTranslationDelta);
}

void CArcBall::SetWindowSize(INT width, INT height, FLOAT radius)
{
    m_iWidth = width;
    m_iHeight = height;
    m_fRadius = radius;
}

D3DXVECTOR3 CArcBall::MapToSphere(INT x, INT y) const
{
    // E.g. width 800, radius 0.9: xScale is 360, so x = 40 maps to sx = 1; points nearer the edge
    // fall outside the unit circle.
    const float xScale = static_cast<float>(m_iWidth) * m_fRadius / 2.0f;
    const float yScale = static_cast<float>(m_iHeight) * m_fRadius / 2.0f;
    if (m_iWidth == 0 || m_iHeight == 0 || xScale == 0.0f || yScale == 0.0f)
        return D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    float sx = -static_cast<float>(x - m_iWidth / 2) / xScale;
    float sy = static_cast<float>(y - m_iHeight / 2) / yScale;
    if (m_bMirrored) {
        sx = -sx;
        sy = -sy;
    }
    const float mag = sx * sx + sy * sy;
    // Outside the circle the point is pulled onto the sphere's rim at z = 0.
    if (mag > 1.0f) {
        const float length = std::sqrt(mag);
        return D3DXVECTOR3(sx / length, sy / length, 0.0f);
    }
    return D3DXVECTOR3(sx, sy, std::sqrt(1.0f - mag));
}

BOOL CArcBall::HandleMouseMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT x = LOWORD(static_cast<DWORD_PTR>(lParam));
    const INT y = HIWORD(static_cast<DWORD_PTR>(lParam));

    switch (message) {
    case WM_LBUTTONDOWN:
        m_bDrag = TRUE;
        s_vDown = MapToSphere(x, y);
        m_qDown = m_qNow;
        return TRUE;

    case WM_LBUTTONUP:
        m_bDrag = FALSE;
        return TRUE;

    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        s_iCurMouseX = x;
        s_iCurMouseY = y;
        return TRUE;

    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON) {
            if (m_bDrag) {
                D3DXVECTOR3 from, to, half, sum, axis;
                const D3DXVECTOR3 current = MapToSphere(x, y);
                D3DXVec3Normalize(&from, &s_vDown);
                D3DXVec3Normalize(&to, &current);
                D3DXVec3Add(&sum, &from, &to);
                // half lies midway between from and to, so its cross and dot products with from
                // give the sine and cosine of half the angle: the quaternion turning from into to.
                D3DXVec3Normalize(&half, &sum);
                D3DXVec3Cross(&axis, &from, &half);
                const D3DXQUATERNION q(axis.x, axis.y, axis.z, D3DXVec3Dot(&from, &half));
                // Built from the press rotation, so the result depends only on the press point and
                // the current point.
                D3DXQuaternionMultiply(&m_qNow, &m_qDown, &q);
                D3DXMatrixRotationQuaternion(&m_matRotationDelta, &q);
            } else {
                D3DXMatrixIdentity(&m_matRotationDelta);
            }
            D3DXMatrixRotationQuaternion(&m_matRotation, &m_qNow);
            m_bDrag = TRUE;
        } else if (wParam & (MK_RBUTTON | MK_MBUTTON)) {
            float dx = 0.0f;
            float dy = 0.0f;
            if (m_iWidth != 0 && m_iHeight != 0) {
                // E.g. 80 pixels left in an 800-wide window with scale 1 gives dx = 0.1, and the
                // right button then pans x by -0.2.
                dx = static_cast<float>(s_iCurMouseX - x) * m_fTranslationScale / static_cast<float>(m_iWidth);
                dy = static_cast<float>(s_iCurMouseY - y) * m_fTranslationScale / static_cast<float>(m_iHeight);
            }
            if (wParam & MK_RBUTTON)
                D3DXMatrixTranslation(&m_matTranslationDelta, -2.0f * dx, 2.0f * dy, 0.0f);
            else
                D3DXMatrixTranslation(&m_matTranslationDelta, 0.0f, 0.0f, 5.0f * dy);
            D3DXMatrixMultiply(&m_matTranslation, &m_matTranslation, &m_matTranslationDelta);
            s_iCurMouseX = x;
            s_iCurMouseY = y;
        }
        return TRUE;

    default:
        return FALSE;
    }
}
