// Near-equality checks for the D3DX math tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3dx8/d3dx8math.h"

// An absolute tolerance: each element may differ by up to 1e-5 whatever its magnitude.
constexpr float kMathEps = 1e-5f;

inline void ExpectNear(const float* actual, const float* expected, int count, float eps = kMathEps) {
    // Reports the failing index; for a D3DXMATRIX the floats run row by row, so element 2 is _13
    // and element 4 is _21.
    for (int i = 0; i < count; ++i) EXPECT_NEAR(actual[i], expected[i], eps) << "element " << i;
}

inline void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float eps = kMathEps) {
    ExpectNear(actual, expected, 16, eps);
}

inline void ExpectVec3Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = kMathEps) {
    ExpectNear(actual, expected, 3, eps);
}

inline void ExpectQuatNear(const D3DXQUATERNION& actual, const D3DXQUATERNION& expected, float eps = kMathEps) {
    ExpectNear(actual, expected, 4, eps);
}

// The same rotation: equal up to the sign of all four components.
inline void ExpectSameRotation(const D3DXQUATERNION& actual, const D3DXQUATERNION& expected, float eps = kMathEps) {
    // q and -q give the same rotation, so a negative dot means the other hemisphere and actual is
    // flipped before comparing.
    const float s = D3DXQuaternionDot(&actual, &expected) < 0.0f ? -1.0f : 1.0f;
    ExpectQuatNear(actual * s, expected, eps);
}
