// D3DX math: row vectors, A * B applies A first, left-handed helpers,
// single precision throughout.
#include "platform/d3dx8/d3dx8math.h"

#include <cmath>

// ---- D3DXMATRIX members ----

D3DXMATRIX::D3DXMATRIX(const float* f) : D3DMATRIX{} {
    // Reads 16 floats in row order (_11 to _14, then _21 and so on) by treating the contiguous
    // members as one array.
    for (int i = 0; i < 16; ++i) (&_11)[i] = f[i];
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14,
                       float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34,
                       float f41, float f42, float f43, float f44)
    : D3DMATRIX{} {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
    // M *= R gives M * R, which applies M first. D3DXMatrixMultiply builds its result in a
    // temporary, so passing this as both output and input is fine.
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 16; ++i) (&_11)[i] += (&mat._11)[i];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 16; ++i) (&_11)[i] -= (&mat._11)[i];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (int i = 0; i < 16; ++i) (&_11)[i] *= f;
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
    // Multiplies by the reciprocal instead of dividing each entry. With f = 0 the nonzero entries
    // become infinities and the zero entries become NaN.
    const float inv = 1.0f / f;
    for (int i = 0; i < 16; ++i) (&_11)[i] *= inv;
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator-() const {
    D3DXMATRIX r;
    for (int i = 0; i < 16; ++i) (&r._11)[i] = -(&_11)[i];
    return r;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &mat);
    return r;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
    D3DXMATRIX r(*this);
    return r += mat;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
    D3DXMATRIX r(*this);
    return r -= mat;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX r(*this);
    return r *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    D3DXMATRIX r(*this);
    return r /= f;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    // Exact comparison of all 16 floats: -0 equals +0, and any NaN makes the result false.
    for (int i = 0; i < 16; ++i)
        if ((&_11)[i] != (&mat._11)[i]) return false;
    return true;
}

// ---- D3DXQUATERNION members ----

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    // Follows D3DXQuaternionMultiply's order, so q *= r means the rotation q followed by r.
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

// ---- D3DXCOLOR members ----

D3DXCOLOR::D3DXCOLOR(DWORD argb) {
    // Each byte is scaled to 0..1. For example, 0x80FF0000 gives r = 1, g = b = 0 and a = 128/255,
    // about 0.502.
    const float f = 1.0f / 255.0f;
    r = f * static_cast<float>(static_cast<BYTE>(argb >> 16));
    g = f * static_cast<float>(static_cast<BYTE>(argb >> 8));
    b = f * static_cast<float>(static_cast<BYTE>(argb));
    a = f * static_cast<float>(static_cast<BYTE>(argb >> 24));
}

namespace {

DWORD ColorByte(float v) {
    // Clamp first: NaN fails both tests and ends as 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Rounds to nearest: 0.5 gives 0.5 * 255 + 0.5 = 128.0, which truncates to 128.
    return static_cast<DWORD>(v * 255.0f + 0.5f);
}

}  // namespace

D3DXCOLOR::operator DWORD() const {
    // Packs alpha into the high byte, then red, green and blue, which mirrors the DWORD
    // constructor up to rounding.
    return (ColorByte(a) << 24) | (ColorByte(r) << 16) | (ColorByte(g) << 8) | ColorByte(b);
}

// ---- 2D vectors ----

float D3DXVec2Length(const D3DXVECTOR2* v) { return sqrtf(v->x * v->x + v->y * v->y); }
float D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }
// The z of the 3D cross product. For example, a = (1, 0) and b = (0, 1) give 1, and swapping them
// gives -1.
float D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->y - a->y * b->x; }

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = D3DXVECTOR2(a->x + b->x, a->y + b->y);
    return out;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = D3DXVECTOR2(a->x - b->x, a->y - b->y);
    return out;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) {
    *out = D3DXVECTOR2(v->x * s, v->y * s);
    return out;
}

// s is not clamped: s = 0 gives a, s = 1 gives b, and values outside 0..1 extrapolate.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) {
    *out = D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y));
    return out;
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const float len = D3DXVec2Length(v);
    // A zero vector stays zero instead of becoming NaN.
    if (len == 0.0f)
        *out = D3DXVECTOR2(0, 0);
    else
        *out = D3DXVECTOR2(v->x / len, v->y / len);
    return out;
}

D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y;
    *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + m->_41, x * m->_12 + y * m->_22 + m->_42,
                       x * m->_13 + y * m->_23 + m->_43, x * m->_14 + y * m->_24 + m->_44);
    return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y;
    // w comes from the fourth column, so an affine matrix gives w = 1 and the division changes
    // nothing.
    const float w = x * m->_14 + y * m->_24 + m->_44;
    // A point sent to infinity (w = 0) comes out as the zero vector.
    if (w == 0.0f) {
        *out = D3DXVECTOR2(0.0f, 0.0f);
        return out;
    }
    *out = D3DXVECTOR2((x * m->_11 + y * m->_21 + m->_41) / w, (x * m->_12 + y * m->_22 + m->_42) / w);
    return out;
}

D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y;
    *out = D3DXVECTOR2(x * m->_11 + y * m->_21, x * m->_12 + y * m->_22);
    return out;
}

// ---- 3D vectors ----

float D3DXVec3Length(const D3DXVECTOR3* v) { return sqrtf(D3DXVec3LengthSq(v)); }
float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float len = D3DXVec3Length(v);
    if (len == 0.0f)
        *out = D3DXVECTOR3(0, 0, 0);
    else
        *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + m->_41,
                       x * m->_12 + y * m->_22 + z * m->_32 + m->_42,
                       x * m->_13 + y * m->_23 + z * m->_33 + m->_43,
                       x * m->_14 + y * m->_24 + z * m->_34 + m->_44);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 t;
    D3DXVec3Transform(&t, v, m);
    // A point sent to infinity (w = 0) comes out as the zero vector.
    *out = t.w == 0.0f ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : D3DXVECTOR3(t.x / t.w, t.y / t.w, t.z / t.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    *out = D3DXVECTOR3(x * m->_11 + y * m->_21 + z * m->_31,
                       x * m->_12 + y * m->_22 + z * m->_32,
                       x * m->_13 + y * m->_23 + z * m->_33);
    return out;
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* p2, const D3DXVECTOR3* t2, float s) {
    const float s2 = s * s, s3 = s2 * s;
    // At s = 0, h1 = 1 and the other weights are 0, giving p1. At s = 1, h3 = 1, giving p2. h2 and
    // h4 weight the tangents and vanish at both ends.
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = -2.0f * s3 + 3.0f * s2;
    const float h4 = s3 - s2;
    *out = D3DXVECTOR3(h1 * p1->x + h2 * t1->x + h3 * p2->x + h4 * t2->x,
                       h1 * p1->y + h2 * t1->y + h3 * p2->y + h4 * t2->y,
                       h1 * p1->z + h2 * t1->z + h3 * p2->z + h4 * t2->z);
    return out;
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1,
                                const D3DXVECTOR3* p2, const D3DXVECTOR3* p3, float s) {
    const float s2 = s * s, s3 = s2 * s;
    auto f = [&](float a, float b, float c, float d) {
        // At s = 0 this gives 0.5 * 2b = b. At s = 1 the a and d terms cancel and the b terms
        // cancel, leaving 0.5 * 2c = c. So the curve runs from p1 to p2, with p0 and p3 shaping
        // it.
        return 0.5f * (2.0f * b + (c - a) * s + (2.0f * a - 5.0f * b + 4.0f * c - d) * s2 +
                       (3.0f * b - a - 3.0f * c + d) * s3);
    };
    *out = D3DXVECTOR3(f(p0->x, p1->x, p2->x, p3->x), f(p0->y, p1->y, p2->y, p3->y),
                       f(p0->z, p1->z, p2->z, p3->z));
    return out;
}

D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                 const D3DXVECTOR3* v3, float f, float g) {
    *out = D3DXVECTOR3(v1->x + f * (v2->x - v1->x) + g * (v3->x - v1->x),
                       v1->y + f * (v2->y - v1->y) + g * (v3->y - v1->y),
                       v1->z + f * (v2->z - v1->z) + g * (v3->z - v1->z));
    return out;
}

// ---- 4D vectors ----

float D3DXVec4Length(const D3DXVECTOR4* v) { return sqrtf(D3DXVec4LengthSq(v)); }
float D3DXVec4LengthSq(const D3DXVECTOR4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }
float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) {
    *out = *v * s;
    return out;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) {
    *out = D3DXVECTOR4(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z),
                       a->w + s * (b->w - a->w));
    return out;
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const float len = D3DXVec4Length(v);
    if (len == 0.0f)
        *out = D3DXVECTOR4(0, 0, 0, 0);
    else
        *out = D3DXVECTOR4(v->x / len, v->y / len, v->z / len, v->w / len);
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z, w = v->w;
    *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + w * m->_41,
                       x * m->_12 + y * m->_22 + z * m->_32 + w * m->_42,
                       x * m->_13 + y * m->_23 + z * m->_33 + w * m->_43,
                       x * m->_14 + y * m->_24 + z * m->_34 + w * m->_44);
    return out;
}

// ---- matrices ----

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    // Exact comparison: any rounding away from 0 or 1 makes the result FALSE.
    return *m == id ? TRUE : FALSE;
}

namespace {

// The twelve 2x2 minors shared by the determinant and the inverse.
struct Minors {
    float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
    explicit Minors(const D3DXMATRIX& m) {
        s0 = m._11 * m._22 - m._21 * m._12;
        s1 = m._11 * m._23 - m._21 * m._13;
        s2 = m._11 * m._24 - m._21 * m._14;
        s3 = m._12 * m._23 - m._22 * m._13;
        s4 = m._12 * m._24 - m._22 * m._14;
        s5 = m._13 * m._24 - m._23 * m._14;
        c5 = m._33 * m._44 - m._43 * m._34;
        c4 = m._32 * m._44 - m._42 * m._34;
        c3 = m._32 * m._43 - m._42 * m._33;
        c2 = m._31 * m._44 - m._41 * m._34;
        c1 = m._31 * m._43 - m._41 * m._33;
        c0 = m._31 * m._42 - m._41 * m._32;
    }
    // Laplace expansion over the top two rows: each top-row minor s times its complementary
    // bottom-row minor c, with alternating signs. For the identity, only s0 = 1 and c5 = 1 are
    // nonzero, so the determinant is 1.
    float Determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return Minors(*m).Determinant(); }

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    // Built in a temporary, so transposing in place works.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* mat) {
    const D3DXMATRIX& m = *mat;
    const Minors k(m);
    const float det = k.Determinant();
    // The determinant is written even when the inverse fails.
    if (determinant) *determinant = det;
    // Returns null and leaves out untouched when the determinant is zero, infinite or NaN.
    if (det == 0.0f || !std::isfinite(det)) return nullptr;
    const float inv = 1.0f / det;
    D3DXMATRIX r;
    // Each entry is a cofactor of the transposed matrix, built from the shared minors and scaled
    // by 1/det.
    r._11 = (m._22 * k.c5 - m._23 * k.c4 + m._24 * k.c3) * inv;
    r._12 = (-m._12 * k.c5 + m._13 * k.c4 - m._14 * k.c3) * inv;
    r._13 = (m._42 * k.s5 - m._43 * k.s4 + m._44 * k.s3) * inv;
    r._14 = (-m._32 * k.s5 + m._33 * k.s4 - m._34 * k.s3) * inv;
    r._21 = (-m._21 * k.c5 + m._23 * k.c2 - m._24 * k.c1) * inv;
    r._22 = (m._11 * k.c5 - m._13 * k.c2 + m._14 * k.c1) * inv;
    r._23 = (-m._41 * k.s5 + m._43 * k.s2 - m._44 * k.s1) * inv;
    r._24 = (m._31 * k.s5 - m._33 * k.s2 + m._34 * k.s1) * inv;
    r._31 = (m._21 * k.c4 - m._22 * k.c2 + m._24 * k.c0) * inv;
    r._32 = (-m._11 * k.c4 + m._12 * k.c2 - m._14 * k.c0) * inv;
    r._33 = (m._41 * k.s4 - m._42 * k.s2 + m._44 * k.s0) * inv;
    r._34 = (-m._31 * k.s4 + m._32 * k.s2 - m._34 * k.s0) * inv;
    r._41 = (-m._21 * k.c3 + m._22 * k.c1 - m._23 * k.c0) * inv;
    r._42 = (m._11 * k.c3 - m._12 * k.c1 + m._13 * k.c0) * inv;
    r._43 = (-m._41 * k.s3 + m._42 * k.s1 - m._43 * k.s0) * inv;
    r._44 = (m._31 * k.s3 - m._32 * k.s1 + m._33 * k.s0) * inv;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float s = sinf(angle), c = cosf(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float s = sinf(angle), c = cosf(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float s = sinf(angle), c = cosf(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    // The axis is normalized first. A zero axis normalizes to zero, which leaves c times the
    // identity in the upper 3x3.
    D3DXVec3Normalize(&n, axis);
    const float s = sinf(angle), c = cosf(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    // The quaternion is used as given, with no normalization. Only a unit quaternion yields a pure
    // rotation.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0,
                      2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0,
                      2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    // Roll about z, then pitch about x, then yaw about y.
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // The product rz * rx * ry applies rz first for row vectors. The second multiply uses out as
    // both output and input, which D3DXMatrixMultiply allows.
    D3DXMatrixMultiply(out, &rz, &rx);
    return D3DXMatrixMultiply(out, out, &ry);
}

namespace {

D3DXMATRIX* ViewFromAxes(D3DXMATRIX* out, const D3DXVECTOR3& xa, const D3DXVECTOR3& ya, const D3DXVECTOR3& za,
                         const D3DXVECTOR3& eye) {
    *out = D3DXMATRIX(xa.x, ya.x, za.x, 0,
                      xa.y, ya.y, za.y, 0,
                      xa.z, ya.z, za.z, 0,
                      -D3DXVec3Dot(&xa, &eye), -D3DXVec3Dot(&ya, &eye), -D3DXVec3Dot(&za, &eye), 1);
    return out;
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 xa, ya, za, t;
    // za runs from the eye toward the target, xa = up x za and ya = za x xa. For example, with eye
    // at the origin, at = (0, 0, 1) and up = (0, 1, 0), this gives xa = (1, 0, 0), ya = (0, 1, 0)
    // and za = (0, 0, 1): the identity. When up is parallel to za, xa normalizes to zero.
    D3DXVec3Subtract(&t, at, eye);
    D3DXVec3Normalize(&za, &t);
    D3DXVec3Cross(&t, up, &za);
    D3DXVec3Normalize(&xa, &t);
    D3DXVec3Cross(&ya, &za, &xa);
    return ViewFromAxes(out, xa, ya, za, *eye);
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 xa, ya, za, t;
    // Here za runs from the target toward the eye; the rest matches the left-handed form.
    D3DXVec3Subtract(&t, eye, at);
    D3DXVec3Normalize(&za, &t);
    D3DXVec3Cross(&t, up, &za);
    D3DXVec3Normalize(&xa, &t);
    D3DXVec3Cross(&ya, &za, &xa);
    return ViewFromAxes(out, xa, ya, za, *eye);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    // ys is the cotangent of half the vertical field of view, and xs divides it by the
    // width-to-height aspect.
    const float ys = 1.0f / tanf(fovy * 0.5f);
    const float xs = ys / aspect;
    // The 1 in _34 makes w = z, so depth becomes q(z - zn)/z. With zn = 1 and zf = 101, q = 1.01:
    // z = 1 maps to 0, and z = 101 maps to 1.01 * 100 / 101 = 1.
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    const float ys = 1.0f / tanf(fovy * 0.5f);
    const float xs = ys / aspect;
    // The -1 in _34 makes w = -z. With z = -zn, q(z + zn) = 0. With z = -zf, the result is q(zn -
    // zf) / zf = 1.
    const float q = zf / (zn - zf);
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, -1, 0, 0, zn * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(2.0f * zn / w, 0, 0, 0, 0, 2.0f * zn / h, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    // Depth becomes (z - zn)/(zf - zn) and w stays 1. For example, with zn = 0 and zf = 10, z = 5
    // maps to 0.5.
    const float q = 1.0f / (zf - zn);
    *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, q, 0, 0, 0, -zn * q, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
    const float q = 1.0f / (zf - zn);
    *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0,
                      0, 2.0f / (t - b), 0, 0,
                      0, 0, q, 0,
                      (l + r) / (l - r), (t + b) / (b - t), -zn * q, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
    D3DXPLANE p;
    // The plane is normalized first so that the upper 3x3 is I - 2nn and the fourth row is -2dn.
    // For example, the plane (0, 1, 0, 0) gives _22 = -1, which flips y.
    D3DXPlaneNormalize(&p, plane);
    const float a = -2.0f * p.a, b = -2.0f * p.b, c = -2.0f * p.c;
    *out = D3DXMATRIX(a * p.a + 1.0f, b * p.a, c * p.a, 0,
                      a * p.b, b * p.b + 1.0f, c * p.b, 0,
                      a * p.c, b * p.c, c * p.c + 1.0f, 0,
                      a * p.d, b * p.d, c * p.d, 1);
    return out;
}

// ---- quaternions ----

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
    // Exact comparison with (0, 0, 0, 1); the negated identity (0, 0, 0, -1) gives FALSE.
    return q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f ? TRUE : FALSE;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return sqrtf(D3DXQuaternionLengthSq(q)); }
float D3DXQuaternionLengthSq(const D3DXQUATERNION* q) { return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w; }
float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float len = D3DXQuaternionLength(q);
    // A zero quaternion stays zero instead of becoming NaN.
    if (len == 0.0f)
        *out = D3DXQUATERNION(0, 0, 0, 0);
    else
        *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // The conjugate divided by the squared length. For example, (0, 0, 0, 2) gives (0, 0, 0, 0.5),
    // and zero gives zero.
    const float n = D3DXQuaternionLengthSq(q);
    if (n == 0.0f)
        *out = D3DXQUATERNION(0, 0, 0, 0);
    else
        *out = D3DXQUATERNION(-q->x / n, -q->y / n, -q->z / n, q->w / n);
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    // Hamilton product b . a: the rotation a, then b.
    const D3DXQUATERNION p = *a, q = *b;
    *out = D3DXQUATERNION(q.w * p.x + q.x * p.w + q.y * p.z - q.z * p.y,
                          q.w * p.y - q.x * p.z + q.y * p.w + q.z * p.x,
                          q.w * p.z + q.x * p.y - q.y * p.x + q.z * p.w,
                          q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Uses half the angle. For example, an angle of pi about z gives (0, 0, 1, 0).
    const float s = sinf(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, cosf(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // Takes the branch whose component (w, x, y or z) comes out largest, so s stays well away from
    // zero. s is four times that component. For example, the identity has trace 3, so s = 2 *
    // sqrt(4) = 4, giving w = 1 and the others 0.
    const float trace = m->_11 + m->_22 + m->_33;
    if (trace > 0.0f) {
        const float s = 2.0f * sqrtf(trace + 1.0f);
        *out = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        const float s = 2.0f * sqrtf(1.0f + m->_11 - m->_22 - m->_33);
        *out = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        const float s = 2.0f * sqrtf(1.0f + m->_22 - m->_11 - m->_33);
        *out = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = 2.0f * sqrtf(1.0f + m->_33 - m->_11 - m->_22);
        *out = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    // Same order as the matrix form: roll, then pitch, then yaw.
    const float sy = sinf(yaw * 0.5f), cy = cosf(yaw * 0.5f);
    const float sp = sinf(pitch * 0.5f), cp = cosf(pitch * 0.5f);
    const float sr = sinf(roll * 0.5f), cr = cosf(roll * 0.5f);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr,
                          sy * cp * cr - cy * sp * sr,
                          cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    // The axis is the vector part as it stands, of length sin(angle/2) for a unit quaternion.
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle) {
        // w is clamped to [-1, 1] so that rounding cannot push acosf outside its domain.
        const float w = q->w > 1.0f ? 1.0f : (q->w < -1.0f ? -1.0f : q->w);
        *angle = 2.0f * acosf(w);
    }
}

D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // For a unit quaternion (v sin t, cos t): (v t, 0).
    const float w = q->w > 1.0f ? 1.0f : (q->w < -1.0f ? -1.0f : q->w);
    const float t = acosf(w);
    const float s = sinf(t);
    // When sin t is 0 (w = 1 or -1), k = 1 and the vector part passes through unchanged. For
    // example, (0, 0, 1, 0) gives t = pi/2 and k = pi/2, so the result is (0, 0, pi/2, 0).
    const float k = s != 0.0f ? t / s : 1.0f;
    *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, 0.0f);
    return out;
}

D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // For a pure quaternion (v t, 0) with |v| = 1: (v sin t, cos t).
    const float t = sqrtf(q->x * q->x + q->y * q->y + q->z * q->z);
    // At t = 0 the vector part is zero, so k = 1 replaces 0/0 and the result is (0, 0, 0, 1).
    const float k = t != 0.0f ? sinf(t) / t : 1.0f;
    *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, cosf(t));
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t) {
    D3DXQUATERNION end = *b;
    float cosom = D3DXQuaternionDot(a, b);
    if (cosom < 0.0f) {  // the shorter arc
        cosom = -cosom;
        end = -end;
    }
    float k0 = 1.0f - t, k1 = t;
    // When cos omega is within 1e-5 of 1, sin omega is near zero, so the plain linear weights 1 -
    // t and t are kept. cosom is clamped to 1 before acosf. The result is not renormalized.
    if (1.0f - cosom > 1e-5f) {
        const float omega = acosf(cosom > 1.0f ? 1.0f : cosom);
        const float sinom = sinf(omega);
        k0 = sinf((1.0f - t) * omega) / sinom;
        k1 = sinf(t * omega) / sinom;
    }
    *out = D3DXQUATERNION(k0 * a->x + k1 * end.x, k0 * a->y + k1 * end.y, k0 * a->z + k1 * end.z,
                          k0 * a->w + k1 * end.w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t) {
    D3DXQUATERNION s1, s2;
    D3DXQuaternionSlerp(&s1, q1, c, t);
    D3DXQuaternionSlerp(&s2, a, b, t);
    // The blend weight 2t(1 - t) is 0 at both ends, so the curve starts at q1's slerp end (t = 0)
    // and reaches c (t = 1).
    return D3DXQuaternionSlerp(out, &s1, &s2, 2.0f * t * (1.0f - t));
}

namespace {

// q * exp(-(ln(q^-1 * next) + ln(q^-1 * prev)) / 4), products in D3DXQuaternionMultiply's order.
D3DXQUATERNION InnerPoint(const D3DXQUATERNION& prev, const D3DXQUATERNION& q, const D3DXQUATERNION& next) {
    D3DXQUATERNION inv, t, lnNext, lnPrev, e, r;
    D3DXQuaternionInverse(&inv, &q);
    D3DXQuaternionMultiply(&t, &inv, &next);
    D3DXQuaternionLn(&lnNext, &t);
    D3DXQuaternionMultiply(&t, &inv, &prev);
    D3DXQuaternionLn(&lnPrev, &t);
    t = (lnNext + lnPrev) * -0.25f;
    D3DXQuaternionExp(&e, &t);
    D3DXQuaternionMultiply(&r, &q, &e);
    return r;
}

}  // namespace

void D3DXQuaternionSquadSetup(D3DXQUATERNION* aOut, D3DXQUATERNION* bOut, D3DXQUATERNION* cOut,
                              const D3DXQUATERNION* q0, const D3DXQUATERNION* q1,
                              const D3DXQUATERNION* q2, const D3DXQUATERNION* q3) {
    // Flip signs so that each key lies on the short arc from its neighbour
    // (|p + q| < |p - q| exactly when p . q < 0).
    const D3DXQUATERNION k1 = *q1;
    // k1 itself is never flipped, and k3 is checked against the already corrected k2.
    const D3DXQUATERNION k0 = D3DXQuaternionDot(q0, &k1) < 0.0f ? -*q0 : *q0;
    const D3DXQUATERNION k2 = D3DXQuaternionDot(q2, &k1) < 0.0f ? -*q2 : *q2;
    const D3DXQUATERNION k3 = D3DXQuaternionDot(q3, &k2) < 0.0f ? -*q3 : *q3;
    // The outputs fit D3DXQuaternionSquad's a, b and c, with q1 as its start.
    const D3DXQUATERNION a = InnerPoint(k0, k1, k2);
    const D3DXQUATERNION b = InnerPoint(k1, k2, k3);
    *aOut = a;
    *bOut = b;
    *cOut = k2;
}

D3DXQUATERNION* D3DXQuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                          const D3DXQUATERNION* q3, float f, float g) {
    const float fg = f + g;
    // With f + g = 0 the result is q1, which also avoids dividing by zero below.
    if (fg == 0.0f) {
        *out = *q1;
        return out;
    }
    D3DXQUATERNION s1, s2;
    D3DXQuaternionSlerp(&s1, q1, q2, fg);
    D3DXQuaternionSlerp(&s2, q1, q3, fg);
    // Slerps from q1 toward q2 and toward q3 by f + g, then between the two by g/(f + g). For
    // example, f = 1 and g = 0 gives q2, or its negation, which is the same rotation.
    return D3DXQuaternionSlerp(out, &s1, &s2, g / fg);
}

// ---- planes ----

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w; }
// DotCoord treats v as a point (w = 1); DotNormal treats it as a direction (w = 0).
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    // d is scaled along with the normal, so the plane stays the same and DotCoord then gives the
    // signed distance. A zero normal gives the all-zero plane.
    const float len = sqrtf(p->a * p->a + p->b * p->b + p->c * p->c);
    if (len == 0.0f)
        *out = D3DXPLANE(0, 0, 0, 0);
    else
        *out = D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len);
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3) {
    D3DXVECTOR3 e1, e2, n, un;
    D3DXVec3Subtract(&e1, v2, v1);
    D3DXVec3Subtract(&e2, v3, v1);
    // The normal is (v2 - v1) x (v3 - v1). For example, the points (0, 0, 0), (1, 0, 0) and (0, 1,
    // 0) give the plane (0, 0, 1, 0).
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&un, &n);
    return D3DXPlaneFromPointNormal(out, v1, &un);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    const D3DXVECTOR3 dir = *v2 - *v1;
    const float denom = D3DXPlaneDotNormal(p, &dir);
    // Returns null without writing out when the line is parallel to the plane.
    if (denom == 0.0f) return nullptr;
    // The line is not limited to the segment from v1 to v2. For example, the plane (0, 0, 1, 0)
    // with v1 = (0, 0, 2) and v2 = (0, 0, 1) gives dir = (0, 0, -1), denom = -1 and t = -2, so the
    // result is (0, 0, 2) + (0, 0, -2) = (0, 0, 0).
    const float t = D3DXPlaneDotCoord(p, v1) / denom;
    *out = D3DXVECTOR3(v1->x - t * dir.x, v1->y - t * dir.y, v1->z - t * dir.z);
    return out;
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    const D3DXVECTOR4 v(p->a, p->b, p->c, p->d);
    D3DXVECTOR4 r;
    // The plane is multiplied as a row vector by m. Points moved by a transform M stay on the
    // result only when m is the inverse transpose of M.
    D3DXVec4Transform(&r, &v, m);
    *out = D3DXPLANE(r.x, r.y, r.z, r.w);
    return out;
}

// ---- colours ----

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = *a + *b;
    return out;
}

D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = *a - *b;
    return out;
}

// None of the colour arithmetic clamps, so components may leave 0..1 until the DWORD conversion.
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    *out = *c * s;
    return out;
}

D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
    *out = D3DXCOLOR(a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
                     a->a + s * (b->a - a->a));
    return out;
}

D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) {
    *out = D3DXCOLOR(1.0f - c->r, 1.0f - c->g, 1.0f - c->b, c->a);
    return out;
}

D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    // The grey value uses luminance weights. s = 0 gives grey, s = 1 leaves the colour unchanged,
    // and s above 1 oversaturates. Alpha is kept.
    const float grey = c->r * 0.2125f + c->g * 0.7154f + c->b * 0.0721f;
    *out = D3DXCOLOR(grey + s * (c->r - grey), grey + s * (c->g - grey), grey + s * (c->b - grey), c->a);
    return out;
}

D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    *out = D3DXCOLOR(0.5f + s * (c->r - 0.5f), 0.5f + s * (c->g - 0.5f), 0.5f + s * (c->b - 0.5f), c->a);
    return out;
}
