// Vector shorthands and near-equality checks shared by the layers' tests.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

#include <gtest/gtest.h>

inline D3DXVECTOR3 V(float x, float y, float z) { return D3DXVECTOR3(x, y, z); }

// Each component of `got` within `tolerance` of `want`.
inline void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

inline void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}
