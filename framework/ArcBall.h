// A virtual trackball: left-button drags in a window turn into a rotation,
// right- and middle-button moves into a translation.
//
// - SetWindowSize must come before the first message. A window of width or
//   height 0 maps every point to the sphere's centre and makes no
//   translation steps.
// - The point where the left button last went down and the last mouse
//   position of translations are shared by every arc ball.
#pragma once

#include "platform/d3dx8/d3dx8math.h"
#include "platform/win32/base.h"

class CArcBall {
public:
    CArcBall();

    void SetWindowSize(INT width, INT height, FLOAT radius = 0.9f);
    void SetTranslationScale(FLOAT scale) { m_fTranslationScale = scale; }

    // The point of the unit sphere under a client-area point.
    D3DXVECTOR3 MapToSphere(INT x, INT y) const;
    // True for the mouse messages the arc ball handles.
    BOOL HandleMouseMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const D3DXMATRIX& GetRotationMatrix() const { return m_matRotation; }
    const D3DXMATRIX& GetRotationDeltaMatrix() const { return m_matRotationDelta; }
    const D3DXMATRIX& GetTranslationMatrix() const { return m_matTranslation; }
    const D3DXMATRIX& GetTranslationDeltaMatrix() const { return m_matTranslationDelta; }
    const D3DXQUATERNION& GetCurrentRotation() const { return m_qNow; }
    const D3DXQUATERNION& GetDownRotation() const { return m_qDown; }
    BOOL IsBeingDragged() const { return m_bDrag; }

private:
    INT m_iWidth = 0;
    INT m_iHeight = 0;
    FLOAT m_fRadius = 0.0f;
    FLOAT m_fTranslationScale = 1.0f;
    D3DXQUATERNION m_qDown;
    D3DXQUATERNION m_qNow;
    D3DXMATRIX m_matRotation;
    D3DXMATRIX m_matRotationDelta;
    D3DXMATRIX m_matTranslation;
    D3DXMATRIX m_matTranslationDelta;
    BOOL m_bDrag = FALSE;
    BOOL m_bMirrored = FALSE;  // negates x and y of the sphere mapping

    static D3DXVECTOR3 s_vDown;
    static INT s_iCurMouseX;
    static INT s_iCurMouseY;
};
