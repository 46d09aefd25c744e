// A camera's eye, look-at point and up vector with the view, inverse view
// rotation and projection matrices derived from them.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

class CViewParams {
public:
    // Eye (0,0,0) looking at (0,0,1) with up (0,1,0); pi/4 field of view,
    // aspect 1, near 1, far 1000.
    CViewParams();

    void SetView(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& up);
    void SetProjection(FLOAT fieldOfView, FLOAT aspect, FLOAT nearPlane, FLOAT farPlane);

    const D3DXVECTOR3& GetEye() const { return m_vEye; }
    const D3DXVECTOR3& GetLookAt() const { return m_vLookAt; }
    const D3DXVECTOR3& GetUp() const { return m_vUp; }
    const D3DXVECTOR3& GetViewDirection() const { return m_vView; }
    const D3DXVECTOR3& GetCross() const { return m_vCross; }
    const D3DXMATRIX& GetViewMatrix() const { return m_matView; }
    // The view's inverse without its translation: turns view space back into world directions.
    const D3DXMATRIX& GetInverseViewRotation() const { return m_matInverseViewRotation; }
    const D3DXMATRIX& GetProjectionMatrix() const { return m_matProjection; }
    FLOAT GetFieldOfView() const { return m_fFieldOfView; }
    FLOAT GetAspect() const { return m_fAspect; }
    FLOAT GetNearPlane() const { return m_fNearPlane; }
    FLOAT GetFarPlane() const { return m_fFarPlane; }

private:
    D3DXVECTOR3 m_vEye;
    D3DXVECTOR3 m_vLookAt;
    D3DXVECTOR3 m_vUp;
    D3DXVECTOR3 m_vView;
    D3DXVECTOR3 m_vCross;
    D3DXMATRIX m_matView;
    D3DXMATRIX m_matInverseViewRotation;
    FLOAT m_fFieldOfView = 0.0f;
    FLOAT m_fAspect = 0.0f;
    FLOAT m_fNearPlane = 0.0f;
    FLOAT m_fFarPlane = 0.0f;
    D3DXMATRIX m_matProjection;
};
