/*
 * Builds triangle meshes from unit-sized primitives (sphere, cylinder, cone, box, torus, lathe,
 * extrusion), each placed by a Part's matrix and tagged with its material and bone. Each Add
 * function first fills local raw vertices and index triples in the primitive's own space. Emit
 * then transforms them by part.at, appends them to mesh.vertices, and winds every kept triangle so
 * that it faces along its vertex normals. Emit also adds one faceMaterial entry per face, so faces
 * and faceMaterial stay parallel; Append and the material functions keep that pairing too.
 * RecomputeNormals can afterwards replace normals with sums over faces that share a position and
 * bone.
 */
#include "tools/content/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace content {

namespace {

// Two pi, used to step angles around a full circle.
constexpr float kTau = 6.2831853f;

// A vertex in the primitive's own space before placement; Emit adds the bone and transforms p and
// n.
struct RawVertex {
    D3DXVECTOR3 p, n;
    float u, v;
};

// Near-zero vectors come back as straight up (0,1,0) rather than dividing by a tiny length, so a
// collapsed normal never turns into NaN.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    const float len = D3DXVec3Length(&v);
    if (len < 1e-12f)
        return {0, 1, 0};
    return v / len;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// Adds the vertices through the placement and the triangles facing the way
// their vertex normals say (degenerate ones are dropped).
void Emit(Mesh& mesh, const Part& part, const std::vector<RawVertex>& raw, const std::vector<std::array<int, 3>>& tris)
{
    // Normals go through the inverse transpose, so a non-uniform scale keeps them perpendicular to
    // the surface. A singular placement falls back to identity, and normals then pass through
    // unchanged.
    D3DXMATRIX inverse, normalMatrix;
    if (!D3DXMatrixInverse(&inverse, nullptr, &part.at))
        D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&normalMatrix, &inverse);
    // Indices in tris are local to raw, so each one is offset by the count of vertices that were
    // already in the mesh.
    const int base = static_cast<int>(mesh.vertices.size());
    for (const RawVertex& r : raw) {
        MeshVertex v;
        D3DXVec3TransformCoord(&v.position, &r.p, &part.at);
        D3DXVECTOR3 n;
        D3DXVec3TransformNormal(&n, &r.n, &normalMatrix);
        v.normal = Normalised(n);
        v.u = r.u;
        v.v = r.v;
        v.bone = part.bone;
        mesh.vertices.push_back(v);
    }
    for (const auto& t : tris) {
        // These references are taken only after all pushes are done, so no later reallocation can
        // leave them dangling.
        const MeshVertex& a = mesh.vertices[static_cast<std::size_t>(base + t[0])];
        const MeshVertex& b = mesh.vertices[static_cast<std::size_t>(base + t[1])];
        const MeshVertex& c = mesh.vertices[static_cast<std::size_t>(base + t[2])];
        const D3DXVECTOR3 geometric = Cross(b.position - a.position, c.position - a.position);
        // The cross product's length is twice the triangle's area; collapsed triangles (such as
        // the pole quads of a sphere) add neither a face nor a material entry.
        if (D3DXVec3LengthSq(&geometric) < 1e-10f)
            continue;
        const D3DXVECTOR3 hint = a.normal + b.normal + c.normal;
        // Winding follows the summed vertex normals, so the Add functions can list corners in any
        // order. Example: a geometric normal (0,0,-1) with a hint (0,0,3) gives a dot product of
        // -3, so the face is stored as a,c,b.
        if (D3DXVec3Dot(&geometric, &hint) >= 0.0f)
            mesh.faces.push_back({base + t[0], base + t[1], base + t[2]});
        else
            mesh.faces.push_back({base + t[0], base + t[2], base + t[1]});
        mesh.faceMaterial.push_back(part.material);
    }
}

// Quads of a (rows x columns) grid of vertices as triangle pairs.
void GridTriangles(std::vector<std::array<int, 3>>& tris, int rows, int columns, int first = 0)
{
    // Vertex (r,c) sits at first + r*columns + c. Example: rows 2 and columns 3 give
    // {0,1,4},{0,4,3},{1,2,5},{1,5,4}. Fewer than two rows or columns give no triangles.
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            const int a = first + r * columns + c;
            const int b = a + 1;
            const int d = a + columns;
            const int e = d + 1;
            tris.push_back({a, b, e});
            tris.push_back({a, e, d});
        }
    }
}

// Builds a unit-radius disc at height y with its normal along ny: one centre vertex and slices+1
// rim vertices, the last repeating the first, fanned into slices triangles.
void AddDisc(std::vector<RawVertex>& raw, std::vector<std::array<int, 3>>& tris, float y, float ny, int slices)
{
    const int centre = static_cast<int>(raw.size());
    raw.push_back({{0, y, 0}, {0, ny, 0}, 0.5f, 0.5f});
    for (int i = 0; i <= slices; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(slices);
        raw.push_back(
            {{std::cos(a), y, std::sin(a)}, {0, ny, 0}, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < slices; ++i)
        tris.push_back({centre, centre + 1 + i, centre + 2 + i});
}

} // namespace

// The scalar specular becomes a grey colour with alpha 1. A null texture leaves the MeshMaterial
// default in place.
int Mesh::AddMaterial(const Colour& c, const char* texture, float power, float specular, const Colour& emissive)
{
    MeshMaterial m;
    m.diffuse = c;
    m.power = power;
    m.specular = {specular, specular, specular, 1};
    m.emissive = emissive;
    if (texture)
        m.texture = texture;
    return AddMaterial(m);
}

// The returned index is what Part.material and faceMaterial refer to.
int Mesh::AddMaterial(const MeshMaterial& material)
{
    materials.push_back(material);
    return static_cast<int>(materials.size()) - 1;
}

// An empty mesh leaves lo at 1e30 and hi at -1e30, so lo ends up greater than hi.
void Mesh::Bounds(D3DXVECTOR3& lo, D3DXVECTOR3& hi) const
{
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (const MeshVertex& v : vertices) {
        D3DXVec3Minimize(&lo, &lo, &v.position);
        D3DXVec3Maximize(&hi, &hi, &v.position);
    }
}

void Mesh::Transform(const D3DXMATRIX& m)
{
    D3DXMATRIX inverse, normalMatrix;
    if (!D3DXMatrixInverse(&inverse, nullptr, &m))
        D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&normalMatrix, &inverse);
    for (MeshVertex& v : vertices) {
        D3DXVECTOR3 p, n;
        D3DXVec3TransformCoord(&p, &v.position, &m);
        D3DXVec3TransformNormal(&n, &v.normal, &normalMatrix);
        v.position = p;
        v.normal = Normalised(n);
    }
    // A negative determinant mirrors the mesh, which would turn faces inside out; swapping two
    // corners restores the winding.
    if (D3DXMatrixDeterminant(&m) < 0.0f)
        for (auto& f : faces)
            std::swap(f[1], f[2]);
}

void Mesh::Append(const Mesh& other)
{
    // The bases are taken before the inserts. Other's faces and materials are offset by them, and
    // its materials are copied even when equal ones already exist. Other's faceMaterial must be as
    // long as its faces.
    const int vertexBase = static_cast<int>(vertices.size());
    const int materialBase = static_cast<int>(materials.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    materials.insert(materials.end(), other.materials.begin(), other.materials.end());
    for (std::size_t i = 0; i < other.faces.size(); ++i) {
        const auto& f = other.faces[i];
        faces.push_back({f[0] + vertexBase, f[1] + vertexBase, f[2] + vertexBase});
        faceMaterial.push_back(other.faceMaterial[i] + materialBase);
    }
}

// Composes scale, then rotation, then translation, in the row-vector order D3DX uses (v * S * R *
// T); the angles are in radians.
D3DXMATRIX Place(float x, float y, float z, float sx, float sy, float sz, float yaw, float pitch, float roll)
{
    D3DXMATRIX s, r, t, out;
    D3DXMatrixScaling(&s, sx, sy, sz);
    D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll);
    D3DXMatrixTranslation(&t, x, y, z);
    D3DXMatrixMultiply(&out, &s, &r);
    D3DXMatrixMultiply(&out, &out, &t);
    return out;
}

// Unit sphere whose normal equals its position. There are stacks+1 rings from y=1 (theta 0) down
// to y=-1, with slices+1 vertices each; the duplicated seam column lets u run from 0 to 1.
void AddSphere(Mesh& mesh, const Part& part, int slices, int stacks)
{
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    for (int j = 0; j <= stacks; ++j) {
        const float theta = 3.14159265f * static_cast<float>(j) / static_cast<float>(stacks);
        for (int i = 0; i <= slices; ++i) {
            const float phi = kTau * static_cast<float>(i) / static_cast<float>(slices);
            const D3DXVECTOR3 p(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            raw.push_back({p, p, static_cast<float>(i) / static_cast<float>(slices),
                           static_cast<float>(j) / static_cast<float>(stacks)});
        }
    }
    GridTriangles(tris, stacks + 1, slices + 1);
    Emit(mesh, part, raw, tris);
}

// Radius 1, from y=1 (row 0, v=0) to y=-1, with horizontal side normals. The caps get their own
// vertices with axial normals, so the rim stays a hard edge.
void AddCylinder(Mesh& mesh, const Part& part, int slices, bool caps)
{
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    for (int j = 0; j < 2; ++j) {
        const float y = j == 0 ? 1.0f : -1.0f;
        for (int i = 0; i <= slices; ++i) {
            const float a = kTau * static_cast<float>(i) / static_cast<float>(slices);
            raw.push_back({{std::cos(a), y, std::sin(a)},
                           {std::cos(a), 0, std::sin(a)},
                           static_cast<float>(i) / static_cast<float>(slices),
                           static_cast<float>(j)});
        }
    }
    GridTriangles(tris, 2, slices + 1);
    if (caps) {
        AddDisc(raw, tris, 1.0f, 1.0f, slices);
        AddDisc(raw, tris, -1.0f, -1.0f, slices);
    }
    Emit(mesh, part, raw, tris);
}

// Base of radius 1 at y=0 with the apex at y=1. Each slice has its own three vertices, and its
// apex normal points along the slice's middle angle, since no single apex normal suits every side.
void AddCone(Mesh& mesh, const Part& part, int slices)
{
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    // At a 45-degree slant, (cos a * slope, slope, sin a * slope) has unit length.
    const float slope = 1.0f / std::sqrt(2.0f);
    for (int i = 0; i < slices; ++i) {
        const float a0 = kTau * static_cast<float>(i) / static_cast<float>(slices);
        const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(slices);
        const float am = (a0 + a1) * 0.5f;
        const int base = static_cast<int>(raw.size());
        raw.push_back(
            {{std::cos(a0), 0, std::sin(a0)}, {std::cos(a0) * slope, slope, std::sin(a0) * slope}, a0 / kTau, 1.0f});
        raw.push_back(
            {{std::cos(a1), 0, std::sin(a1)}, {std::cos(a1) * slope, slope, std::sin(a1) * slope}, a1 / kTau, 1.0f});
        raw.push_back({{0, 1, 0}, {std::cos(am) * slope, slope, std::sin(am) * slope}, am / kTau, 0.0f});
        tris.push_back({base, base + 1, base + 2});
    }
    AddDisc(raw, tris, 0.0f, -1.0f, slices);
    Emit(mesh, part, raw, tris);
}

// Cube from -1 to 1. Each face has four vertices of its own, so normals stay flat across the face.
void AddBox(Mesh& mesh, const Part& part)
{
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    const D3DXVECTOR3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const D3DXVECTOR3& n : normals) {
        // Two axes across the face.
        const D3DXVECTOR3 u = std::fabs(n.y) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
        const D3DXVECTOR3 v = Cross(n, u);
        const int base = static_cast<int>(raw.size());
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const float su = i ? 1.0f : -1.0f;
                const float sv = j ? 1.0f : -1.0f;
                raw.push_back({n + u * su + v * sv, n, static_cast<float>(i), static_cast<float>(j)});
            }
        tris.push_back({base, base + 1, base + 3});
        tris.push_back({base, base + 3, base + 2});
    }
    Emit(mesh, part, raw, tris);
}

// The ring has radius 1 in the xz plane and the tube has radius tube. The grid repeats its seam
// row and column for the texture wrap. n is unit length because centre is a unit vector orthogonal
// to y.
void AddTorus(Mesh& mesh, const Part& part, float tube, int ring, int sides)
{
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    for (int j = 0; j <= ring; ++j) {
        const float a = kTau * static_cast<float>(j) / static_cast<float>(ring);
        const D3DXVECTOR3 centre(std::cos(a), 0, std::sin(a));
        for (int i = 0; i <= sides; ++i) {
            const float b = kTau * static_cast<float>(i) / static_cast<float>(sides);
            const D3DXVECTOR3 n = centre * std::cos(b) + D3DXVECTOR3(0, std::sin(b), 0);
            raw.push_back({centre + n * tube, n, static_cast<float>(j) / static_cast<float>(ring),
                           static_cast<float>(i) / static_cast<float>(sides)});
        }
    }
    GridTriangles(tris, ring + 1, sides + 1);
    Emit(mesh, part, raw, tris);
}

// Revolves (radius, y) profile points around the y axis; fewer than two points add nothing. smooth
// shares vertices between neighbouring quads, while the other branch gives every quad four
// vertices with one flat normal.
void AddLathe(Mesh& mesh, const Part& part, const std::vector<std::array<float, 2>>& profile, int slices, bool smooth)
{
    const int n = static_cast<int>(profile.size());
    if (n < 2)
        return;
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    // Profile normals (outward for a profile running bottom to top).
    auto profileNormal = [&](int i) {
        // The tangent is a central difference, clamped to one side at the ends, and the normal is
        // (dy, -dr). Example: a segment from (1,0) up to (1,1) gives a tangent of (0,1) and a
        // normal of (1,0), pointing radially out. The length floor covers repeated points.
        const auto& a = profile[static_cast<std::size_t>(std::max(i - 1, 0))];
        const auto& b = profile[static_cast<std::size_t>(std::min(i + 1, n - 1))];
        const float dr = b[0] - a[0];
        const float dy = b[1] - a[1];
        const float len = std::max(std::hypot(dr, dy), 1e-9f);
        return std::array<float, 2>{dy / len, -dr / len};
    };
    if (smooth) {
        for (int j = 0; j < n; ++j) {
            const auto pn = profileNormal(j);
            for (int i = 0; i <= slices; ++i) {
                const float a = kTau * static_cast<float>(i) / static_cast<float>(slices);
                const float c = std::cos(a), s = std::sin(a);
                raw.push_back({{profile[j][0] * c, profile[j][1], profile[j][0] * s},
                               Normalised({pn[0] * c, pn[1], pn[0] * s}),
                               static_cast<float>(i) / static_cast<float>(slices),
                               1.0f - static_cast<float>(j) / static_cast<float>(n - 1)});
            }
        }
        GridTriangles(tris, n, slices + 1);
    } else {
        for (int j = 0; j + 1 < n; ++j) {
            for (int i = 0; i < slices; ++i) {
                const float a0 = kTau * static_cast<float>(i) / static_cast<float>(slices);
                const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(slices);
                const D3DXVECTOR3 p[4] = {
                    {profile[j][0] * std::cos(a0), profile[j][1], profile[j][0] * std::sin(a0)},
                    {profile[j][0] * std::cos(a1), profile[j][1], profile[j][0] * std::sin(a1)},
                    {profile[j + 1][0] * std::cos(a0), profile[j + 1][1], profile[j + 1][0] * std::sin(a0)},
                    {profile[j + 1][0] * std::cos(a1), profile[j + 1][1], profile[j + 1][0] * std::sin(a1)}};
                // Face normal pointing away from the axis (or along y on flat rings).
                D3DXVECTOR3 fn = Cross(p[1] - p[0], p[2] - p[0]);
                // When the first edge has zero length, as where the radius is 0 on the axis, the
                // other triangle of the quad gives the normal.
                if (D3DXVec3LengthSq(&fn) < 1e-12f)
                    fn = Cross(p[3] - p[2], p[1] - p[2]);
                fn = Normalised(fn);
                const D3DXVECTOR3 mid = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
                const D3DXVECTOR3 away = Normalised({mid.x, 0.0f, mid.z});
                const float dyProfile = profile[j + 1][1] - profile[j][1];
                const float drProfile = profile[j + 1][0] - profile[j][0];
                // The expected outward direction follows the same (dy, -dr) rule as the smooth
                // branch. Example: a flat ring running inward (dr=-1, dy=0) gives (0,1,0), so the
                // face normal is flipped to point up when needed.
                D3DXVECTOR3 outward = away * dyProfile + D3DXVECTOR3(0, -drProfile, 0);
                if (D3DXVec3Dot(&fn, &outward) < 0.0f)
                    fn = -fn;
                const int base = static_cast<int>(raw.size());
                for (int k = 0; k < 4; ++k)
                    raw.push_back({p[k], fn, static_cast<float>(i + (k & 1)) / static_cast<float>(slices),
                                   static_cast<float>(j + (k >> 1)) / static_cast<float>(n - 1)});
                tris.push_back({base, base + 1, base + 3});
                tris.push_back({base, base + 3, base + 2});
            }
        }
    }
    Emit(mesh, part, raw, tris);
}

// Extrudes a closed xy outline from z=-1 to z=1; fewer than three points add nothing. The caps are
// fans from the average outline point, so they cover the outline only when every outline point is
// visible from that average point.
void AddExtrusion(Mesh& mesh, const Part& part, const std::vector<std::array<float, 2>>& outline)
{
    const int n = static_cast<int>(outline.size());
    if (n < 3)
        return;
    float cx = 0, cy = 0, lox = 1e9f, loy = 1e9f, hix = -1e9f, hiy = -1e9f, area = 0;
    for (int i = 0; i < n; ++i) {
        cx += outline[i][0] / static_cast<float>(n);
        cy += outline[i][1] / static_cast<float>(n);
        lox = std::min(lox, outline[i][0]);
        hix = std::max(hix, outline[i][0]);
        loy = std::min(loy, outline[i][1]);
        hiy = std::max(hiy, outline[i][1]);
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        // This is the shoelace sum, twice the signed area; a positive result means the outline
        // runs counter-clockwise.
        area += a[0] * b[1] - b[0] * a[1];
    }
    // ccw makes the side normals point outward in either direction. Example: a counter-clockwise
    // edge from (1,-1) to (1,1) gives (2,0,0), normalised to +x.
    const float ccw = area > 0.0f ? 1.0f : -1.0f;
    std::vector<RawVertex> raw;
    std::vector<std::array<int, 3>> tris;
    auto uv = [&](float x, float y) {
        // Maps the outline's bounding box to 0..1, with v flipped so the top edge gets v=0. The
        // floor guards outlines of zero width or height.
        return std::array<float, 2>{(x - lox) / std::max(hix - lox, 1e-6f),
                                    1.0f - (y - loy) / std::max(hiy - loy, 1e-6f)};
    };
    for (int side = 0; side < 2; ++side) {
        const float z = side == 0 ? 1.0f : -1.0f;
        const int centre = static_cast<int>(raw.size());
        const auto cuv = uv(cx, cy);
        raw.push_back({{cx, cy, z}, {0, 0, z}, cuv[0], cuv[1]});
        for (int i = 0; i < n; ++i) {
            const auto t = uv(outline[i][0], outline[i][1]);
            raw.push_back({{outline[i][0], outline[i][1], z}, {0, 0, z}, t[0], t[1]});
        }
        for (int i = 0; i < n; ++i)
            tris.push_back({centre, centre + 1 + i, centre + 1 + (i + 1) % n});
    }
    // Each edge becomes a quad with its own vertices and a flat normal; u runs along the edge and
    // v from z=1 to z=-1.
    for (int i = 0; i < n; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        const D3DXVECTOR3 normal = Normalised({(b[1] - a[1]) * ccw, -(b[0] - a[0]) * ccw, 0});
        const int base = static_cast<int>(raw.size());
        raw.push_back({{a[0], a[1], 1}, normal, 0, 0});
        raw.push_back({{b[0], b[1], 1}, normal, 1, 0});
        raw.push_back({{a[0], a[1], -1}, normal, 0, 1});
        raw.push_back({{b[0], b[1], -1}, normal, 1, 1});
        tris.push_back({base, base + 1, base + 3});
        tris.push_back({base, base + 3, base + 2});
    }
    Emit(mesh, part, raw, tris);
}

// Sums unnormalised face cross products, so larger faces weigh more, over all vertices with
// exactly equal position and bone. This smooths seams and split vertices alike, box corners
// included. Vertices used by no face keep their normal, and the result depends on faces already
// being wound outward.
void RecomputeNormals(Mesh& mesh)
{
    std::map<std::tuple<float, float, float, int>, D3DXVECTOR3> sums;
    auto key = [](const MeshVertex& v) { return std::make_tuple(v.position.x, v.position.y, v.position.z, v.bone); };
    for (const auto& f : mesh.faces) {
        const D3DXVECTOR3 n = Cross(mesh.vertices[f[1]].position - mesh.vertices[f[0]].position,
                                    mesh.vertices[f[2]].position - mesh.vertices[f[0]].position);
        for (int k = 0; k < 3; ++k)
            sums[key(mesh.vertices[f[k]])] += n;
    }
    for (MeshVertex& v : mesh.vertices) {
        const auto it = sums.find(key(v));
        if (it != sums.end())
            v.normal = Normalised(it->second);
    }
}

} // namespace content
