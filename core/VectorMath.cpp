/*
 * Implements the maze's vector helpers as free functions over D3DX types. Two internal helpers are
 * shared: SetColour behind the four material setters, and WrapTurn behind both bisectors.
 * Distances and lengths build on their squared forms, degree headings on HeadingRad, and
 * NormalizeVec on NormalizeVecLen. Direction conversions compare exactly, so only exact axis
 * angles or grid-aligned point pairs map to 0..3.
 */
#include "core/VectorMath.h"

#include <cmath>

#include "core/Constants.h"

namespace {
void SetColour(D3DCOLORVALUE& colour, float r, float g, float b, float a)
{
    colour.r = r;
    colour.g = g;
    colour.b = b;
    colour.a = a;
}

// Brings a difference of headings into -180..180 (one step each way).
float WrapTurn(float d)
{
    // An input in -540..540 comes out in -180..180; e.g. -270 becomes 90 and 200 becomes -160.
    if (d < -180.0f)
        d += 360.0f;
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}
}  // namespace

void SetMaterialDiffuse(D3DMATERIAL8* material, float r, float g, float b, float a)
{
    SetColour(material->Diffuse, r, g, b, a);
}

void SetMaterialAmbient(D3DMATERIAL8* material, float r, float g, float b, float a)
{
    SetColour(material->Ambient, r, g, b, a);
}

void SetMaterialEmissive(D3DMATERIAL8* material, float r, float g, float b, float a)
{
    SetColour(material->Emissive, r, g, b, a);
}

void SetMaterialSpecular(D3DMATERIAL8* material, float r, float g, float b, float a, float power)
{
    SetColour(material->Specular, r, g, b, a);
    material->Power = power;
}

float DistanceXZSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}

float DistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::sqrt(DistanceXZSq(a, b)); }

float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::sqrt(DistanceSq(a, b)); }

float VecLength(const D3DXVECTOR3& v) { return std::sqrt(VecLengthSq(v)); }

float VecLengthSq(const D3DXVECTOR3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

void VecMinMax(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3& min, D3DXVECTOR3& max)
{
    // Locals first: min or max may be a or b.
    D3DXVECTOR3 lo;
    D3DXVECTOR3 hi;
    for (int i = 0; i < 3; ++i) {
        const float ai = static_cast<const float*>(a)[i];
        const float bi = static_cast<const float*>(b)[i];
        if (ai < bi) {
            static_cast<float*>(lo)[i] = ai;
            static_cast<float*>(hi)[i] = bi;
        } else {
            static_cast<float*>(lo)[i] = bi;
            static_cast<float*>(hi)[i] = ai;
        }
    }
    min = lo;
    max = hi;
}

void NormalizeVecLen(const D3DXVECTOR3& v, D3DXVECTOR3& out, float& length)
{
    length = VecLength(v);
    if (length == 0.0f) {
        out = g_vZero;
        return;
    }
    out = v * (1.0f / length);
}

D3DXVECTOR3 NormalizeVec(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    float length = 0.0f;
    NormalizeVecLen(v, out, length);
    return out;
}

bool SameDirection(const D3DXVECTOR3& origin, const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 da = a - origin;
    const D3DXVECTOR3 db = b - origin;
    D3DXVECTOR3 na;
    D3DXVECTOR3 nb;
    D3DXVec3Normalize(&na, &da);
    D3DXVec3Normalize(&nb, &db);
    return na.x == nb.x && na.y == nb.y && na.z == nb.z;
}

bool IsVertical(const D3DXVECTOR3& v) { return v.x == 0.0f && v.z == 0.0f; }

// The y component of a x b; e.g. a = +Z, b = +X gives 1 > 0, so +X (heading 90) is left of +Z.
bool IsLeftOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.z * b.x - a.x * b.z > 0.0f; }

void RotateAroundY(D3DXVECTOR3& v, float degrees, float minDegrees, float maxDegrees)
{
    // With minDegrees above maxDegrees, minDegrees wins.
    if (degrees > maxDegrees)
        degrees = maxDegrees;
    if (degrees < minDegrees)
        degrees = minDegrees;
    const float radians = degrees * kPi / 180.0f;
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, radians);
    // A copy, since v is both source and destination of the transform.
    const D3DXVECTOR3 in = v;
    D3DXVec3TransformCoord(&v, &in, &rotation);
}

float HeadingRad(const D3DXVECTOR3& v)
{
    const float len = std::sqrt(v.x * v.x + v.z * v.z);
    float sx = 0.0f;
    float sz = 1.0f;
    // Below 1e-9 the fallback direction (0, 1), which is +Z, gives heading 0; this covers vertical
    // vectors too.
    if (!(len < 1e-9)) {
        sx = v.x / len;
        sz = v.z / len;
    }
    // asin covers the +Z half, -pi/2..pi/2, and the next step reflects into the -Z half. E.g. (1,
    // 0, -1): asin gives pi/4 and sz < 0, so h = 3pi/4 (135 degrees); (-1, 0, -1) gives -3pi/4,
    // then 5pi/4 (225).
    float h = static_cast<float>(std::asin(static_cast<double>(sx)));
    if (sz < 0.0f)
        h = h >= 0.0f ? kPi - h : -kPi - h;
    if (h < 0.0f)
        h += kTwoPi;
    // A tiny negative angle rounds to 2 pi above: fold it back to 0.
    if (h >= kTwoPi)
        h -= kTwoPi;
    return h;
}

float HeadingDeg(const D3DXVECTOR3& v) { return HeadingRad(v) * 180.0f / kPi; }

float DominantAxisHeading(const D3DXVECTOR3& v)
{
    if (std::fabs(v.z) < std::fabs(v.x))
        return v.x < 0.0f ? 4.71238899f : kPi / 2.0f;
    return v.z < 0.0f ? kPi : 0.0f;
}

int AxisDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to)
{
    // Codes match headings: +Z 0, +X 1, -Z 2, -X 3; diagonal or identical points give -1.
    if (from.x < to.x && from.z == to.z)
        return 1;
    if (from.x > to.x && from.z == to.z)
        return 3;
    if (from.z > to.z && from.x == to.x)
        return 2;
    if (from.z < to.z && from.x == to.x)
        return 0;
    return -1;
}

int AngleToDirection(const float& degrees)
{
    if (degrees == 0.0f)
        return 0;
    if (degrees == 90.0f)
        return 1;
    if (degrees == 180.0f)
        return 2;
    if (degrees == 270.0f)
        return 3;
    return -1;
}

float DirectionToAngle(const int& direction)
{
    switch (direction) {
    case 0: return 0.0f;
    case 1: return 90.0f;
    case 2: return 180.0f;
    case 3: return 270.0f;
    default: return -1.0f;
    }
}

D3DXVECTOR3 AngleToVector(float degrees)
{
    // Axis headings return the exact axis vectors, since rotating +Z would leave tiny nonzero
    // components where zeros belong.
    if (degrees == 0.0f)
        return g_vAxisZ;
    if (degrees == 90.0f)
        return g_vAxisX;
    if (degrees == 180.0f)
        return -g_vAxisZ;
    if (degrees == 270.0f)
        return -g_vAxisX;
    // Other angles rotate +Z, e.g. 45 gives about (0.707, 0, 0.707); clamping to 0..360 treats 400
    // as 360 and -30 as 0.
    D3DXVECTOR3 v = g_vAxisZ;
    RotateAroundY(v, degrees, 0.0f, 360.0f);
    return v;
}

float BisectHeading(float h1, float h2)
{
    // Headings within 0.1 degrees of each other across 0/360 give 0, not their average of about
    // 180.
    if (h2 > 359.9 && h1 < 0.1)
        return 0.0f;
    if (h1 > 359.9 && h2 < 0.1)
        return 0.0f;
    if (std::fabs(h2 - h1) <= 0.1)
        return h2;
    // m is the plain average and m2 its opposite; the shorter turn from h1 wins. E.g. h1 = 350, h2
    // = 10: m = 180, m2 = 0, d1 = -170, d2 = WrapTurn(-350) = 10, so the result is 360.
    const float m = (h1 + h2) / 2.0f;
    float m2 = m + 180.0f;
    if (m2 >= 360.0f)
        m2 -= 360.0f;
    const float d1 = WrapTurn(m - h1);
    const float d2 = WrapTurn(m2 - h1);
    return std::fabs(d1) < std::fabs(d2) ? h1 + d1 : h1 + d2;
}

float BisectTurn(float h1, float h2)
{
    // These wrap tests use 1e-9, so for floats h2 must be at least 360 and h1 at most 1e-9, far
    // tighter than BisectHeading's 0.1.
    if (h2 >= 360.0 - 1e-9 && h1 <= 1e-9)
        return 0.0f;
    if (h1 >= 360.0 - 1e-9 && h2 <= 1e-9)
        return 0.0f;
    if (std::fabs(h2 - h1) <= 0.1)
        return h2 - h1;
    const float m = (h1 + h2) / 2.0f;
    float m2 = m + 180.0f;
    if (m2 >= 360.0f)
        m2 -= 360.0f;
    const float d1 = WrapTurn(m - h1);
    const float d2 = WrapTurn(m2 - h1);
    // Makes the same choice as BisectHeading but returns the turn itself; h1 = 350, h2 = 10 gives
    // 10.
    return std::fabs(d1) < std::fabs(d2) ? d1 : d2;
}
