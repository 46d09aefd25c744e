// Meshes of the models: triangles with normals, texture coordinates, a
// material and one bone per vertex (rigid skinning), built from primitives
// placed by a matrix. Coordinates are the game's: y up, +z the front.
#pragma once

#include "platform/d3dx8/d3dx8math.h"
#include "tools/content/Image.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace content {

struct MeshVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u = 0.0f, v = 0.0f;
    int bone = 0;
};

struct MeshMaterial {
    Colour diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    float power = 20.0f;
    Colour specular{0.2f, 0.2f, 0.2f, 1.0f};
    Colour emissive{0.0f, 0.0f, 0.0f, 1.0f};
    std::string texture; // name in "data.tex", as the game looks it up; empty = none
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::array<int, 3>> faces; // clockwise seen from outside (Direct3D front faces)
    std::vector<int> faceMaterial;
    std::vector<MeshMaterial> materials;

    int AddMaterial(const MeshMaterial& material);
    // A material of colour c with a grey specular of the given strength.
    int AddMaterial(const Colour& c, const char* texture, float power, float specular, const Colour& emissive);
    // Bounds of the vertices.
    void Bounds(D3DXVECTOR3& lo, D3DXVECTOR3& hi) const;
    // Every vertex (and normal) through m.
    void Transform(const D3DXMATRIX& m);
    void Append(const Mesh& other);
};

// Placement of a primitive: matrix, material index, bone.
struct Part {
    D3DXMATRIX at;
    int material = 0;
    int bone = 0;
};

D3DXMATRIX Place(float x, float y, float z, float sx = 1.0f, float sy = 1.0f, float sz = 1.0f, float yaw = 0.0f,
                 float pitch = 0.0f, float roll = 0.0f);

// Unit primitives, shaped by the placement matrix.
// Sphere of radius 1.
void AddSphere(Mesh& mesh, const Part& part, int slices = 16, int stacks = 10);
// Cylinder of radius 1 from y = -1 to y = 1, with caps.
void AddCylinder(Mesh& mesh, const Part& part, int slices = 14, bool caps = true);
// Cone: radius 1 at y = 0 to a point at y = 1, with a base cap.
void AddCone(Mesh& mesh, const Part& part, int slices = 14);
// Box from -1 to 1 on every axis (flat faces).
void AddBox(Mesh& mesh, const Part& part);
// Torus in the xz plane: ring radius 1, tube radius `tube`.
void AddTorus(Mesh& mesh, const Part& part, float tube, int ring = 20, int sides = 10);
// Surface of revolution about y of the profile (radius, y) points, bottom to
// top; a profile starting or ending at radius 0 closes there.
void AddLathe(Mesh& mesh, const Part& part, const std::vector<std::array<float, 2>>& profile, int slices = 16,
              bool smooth = true);
// Flat polygon (x, y), star-shaped about its first point's centroid,
// extruded from z = -1 to z = 1 with bevel-free sides.
void AddExtrusion(Mesh& mesh, const Part& part, const std::vector<std::array<float, 2>>& outline);

// Smooth vertex normals from the faces, for vertices at the same position
// and bone (used after deforming a mesh).
void RecomputeNormals(Mesh& mesh);

} // namespace content
