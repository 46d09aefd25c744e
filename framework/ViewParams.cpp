/*
 * Keeps a camera's view and projection matrices in step with their inputs: SetView and
 * SetProjection each store their arguments and rebuild the derived vectors and matrices at once.
 */
#include "framework/ViewParams.h"

CViewParams::CViewParams()
{
    SetView(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    SetProjection(D3DX_PI / 4.0f, 1.0f, 1.0f, 1000.0f);
}

void CViewParams::SetView(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& up)
{
    m_vEye = eye;
    m_vLookAt = lookAt;
    m_vUp = up;
    D3DXVECTOR3 direction;
    D3DXVec3Subtract(&direction, &m_vLookAt, &m_vEye);
    D3DXVec3Normalize(&m_vView, &direction);
    D3DXVec3Cross(&m_vCross, &m_vView, &m_vUp);
    D3DXMatrixLookAtLH(&m_matView, &m_vEye, &m_vLookAt, &m_vUp);
    D3DXMatrixInverse(&m_matInverseViewRotation, nullptr, &m_matView);
    // Zeroing the x, y and z of the bottom row removes the inverse's translation and leaves only
    // its rotation.
    m_matInverseViewRotation._41 = 0.0f;
    m_matInverseViewRotation._42 = 0.0f;
    m_matInverseViewRotation._43 = 0.0f;
}

void CViewParams::SetProjection(FLOAT fieldOfView, FLOAT aspect, FLOAT nearPlane, FLOAT farPlane)
{
    m_fFieldOfView = fieldOfView;
    m_fAspect = aspect;
    m_fNearPlane = nearPlane;
    m_fFarPlane = farPlane;
    D3DXMatrixPerspectiveFovLH(&m_matProjection, fieldOfView, aspect, nearPlane, farPlane);
}
