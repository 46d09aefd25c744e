// Small geometric helpers for the maze: distances in 3D and in the ground (xz)
// plane, normalising without dividing by zero, headings about Y, the four maze
// directions, bisecting headings, and the material colour setters.
//
// Headings: 0 = +Z, 90 = +X, 180 = -Z, 270 = -X (degrees) or 0..2 pi (radians).
// Maze directions 0..3 follow the same order. All arithmetic is single precision.
// Nothing here allocates.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

// ---- materials: each writes one colour of the material and nothing else ----
void SetMaterialDiffuse(D3DMATERIAL8* material, float r, float g, float b, float a);
void SetMaterialAmbient(D3DMATERIAL8* material, float r, float g, float b, float a);
void SetMaterialEmissive(D3DMATERIAL8* material, float r, float g, float b, float a);
void SetMaterialSpecular(D3DMATERIAL8* material, float r, float g, float b, float a, float power);

// ---- distances and lengths ----
float DistanceXZSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float DistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float VecLength(const D3DXVECTOR3& v);
float VecLengthSq(const D3DXVECTOR3& v);

// ---- vectors ----
// Per component: the smaller into min, the larger into max.
void VecMinMax(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3& min, D3DXVECTOR3& max);
// out = v / |v| with length = |v|; a zero vector gives g_vZero and length 0
// (no threshold: tiny vectors are still divided).
void NormalizeVecLen(const D3DXVECTOR3& v, D3DXVECTOR3& out, float& length);
D3DXVECTOR3 NormalizeVec(const D3DXVECTOR3& v);
// a - origin and b - origin normalise to exactly the same vector.
bool SameDirection(const D3DXVECTOR3& origin, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// x and z both exactly zero.
bool IsVertical(const D3DXVECTOR3& v);
// b's heading exceeds a's by more than 0 and less than 180 degrees.
bool IsLeftOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// Rotates v about Y by degrees, first clamped to max and then to min.
void RotateAroundY(D3DXVECTOR3& v, float degrees, float minDegrees, float maxDegrees);

// ---- headings and directions ----
// Heading of v's xz part in [0, 2 pi); vertical and zero vectors give 0.
float HeadingRad(const D3DXVECTOR3& v);
float HeadingDeg(const D3DXVECTOR3& v);
// Heading (radians) of the axis on which v's xz part is longest; ties go to z.
float DominantAxisHeading(const D3DXVECTOR3& v);
// Maze direction 0..3 from one point to another on the same grid line
// (exact comparisons, y ignored); -1 otherwise.
int AxisDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to);
// Exactly 0, 90, 180, 270 give 0..3; anything else -1.
int AngleToDirection(const float& degrees);
// 0..3 give 0, 90, 180, 270; anything else -1.
float DirectionToAngle(const int& direction);
// Unit vector of a heading in degrees; angles outside 0..360 are clamped.
D3DXVECTOR3 AngleToVector(float degrees);
// Heading (degrees) halfway between two headings on the short side. Not
// wrapped: 350 and 10 give 360, 0 and 180 give -90.
float BisectHeading(float h1, float h2);
// Signed turn (degrees) from h1 to BisectHeading(h1, h2); h2 - h1 when the two
// are within 0.1 degrees.
float BisectTurn(float h1, float h2);

// ---- drawing ----
// One line segment in colour (r, g, b), components 0..1, through g_pd3dDevice
// (nothing without a device). Leaves the world transform at identity, stage 0
// colour disabled, the diffuse material source at COLOR1 and lighting on.
void DrawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float r, float g, float b);
