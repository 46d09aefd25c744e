// The map under construction (internal to the maze map builder).
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/bspconv/BspFile.h"
#include "tools/mazemap/MazeMap.h"

namespace mazemap {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(Vec3 a)
{
    const float l = Length(a);
    return l > 0 ? a * (1.0f / l) : a;
}

struct Box {
    Vec3 mins;
    Vec3 maxs;
};

// One polygon surface: the rectangle corner, corner + u, corner + u + v,
// corner + v, with cross(u, v) pointing away from its front.
struct Quad {
    int shader = 0;
    Vec3 corner, u, v, normal;
    float tile = kMazeCell;  // map units per texture repeat
    bool lit = true;         // false: no lightmap, lit by its vertex colours alone
    int lightmap = 0, lmX = 0, lmY = 0, lmW = 0, lmH = 0;  // its lightmap block (-1: none)
};

// The world pieces of one cell.
struct CellParts {
    int floorBrush = -1;
    int wallBrush = -1;     // walls and see-through walls
    int barrierBrush = -1;  // invisible barriers standing on the floor
    std::vector<int> airFaces;  // quads seen from the cell's open air
    std::vector<int> topFaces;  // the top of a wall
    int pitBrush = -1;          // the danger floor of a pit, or the slab under a slide floor
    std::vector<int> pitFaces;  // the inside of a pit
};

constexpr float kLuxel = 16.0f;  // map units per lightmap texel

class MazeMapBuilder {
public:
    explicit MazeMapBuilder(const MazeText& maze);
    bool Build(std::vector<std::uint8_t>& bsp, std::string& error);

    // Cell classes.
    static bool IsWallLike(char s) { return s == '#' || s == '+'; }
    static bool Encloses(char s) { return s == '#' || s == '+' || s == '&'; }
    static bool IsEntityFloor(char s) { return s == 'T' || s == 'D' || s == 'G'; }
    // Floors that open or fall away: a pit lies under them.
    static bool IsPit(char s) { return s == 'T' || s == 'D'; }

private:
    // MazeMap.cpp: rules and geometry.
    bool CheckMaze(std::string& error) const;
    Vec3 CellCentre(int row, int column) const;
    Box CellBox(int row, int column, float zMin, float zMax) const;
    int Shader(const std::string& name, int surfaceFlags, int contentFlags);
    int RoleShader(const std::string& role);
    int NamedFlagShader(const char* flag);  // one of the nine flag shaders, -1 for another name
    int Plane(int axis, bool positive, float distance);
    int AddBrush(const Box& box, int sideShader);
    int AddQuad(int shader, Vec3 corner, Vec3 u, Vec3 v, Vec3 normal);
    void BuildWorld();
    void BuildGround();
    void BuildEntityModels();
    int BuildTree(int row0, int row1, int column0, int column1);
    int BuildColumn(int row, int column);
    int AddNode(int plane, const Box& bounds);
    int AddLeaf(int cluster, const Box& bounds, const std::vector<int>& faces, const std::vector<int>& brushes);

    // MazeMap_pits.cpp: pits under trapdoors and falling slabs.
    bool HasPits() const;
    void BuildPits();

    // MazeMap_light.cpp: lightmaps, light grid, visibility.
    Vec3 LightPosition() const;
    // Exposure 0..255 at a point of a surface, and in the open facing up.
    float LightAt(Vec3 point, Vec3 normal) const;
    float OpenLight() const;
    bool Shadowed(Vec3 from, Vec3 to) const;
    void PackLightmaps();
    void BakeLightmaps();
    void BakeLightGrid();

    // MazeMap_entities.cpp.
    void BuildEntities();

    // MazeMap_write.cpp.
    bool CheckVertexCount(std::string& error) const;
    void Write(std::vector<std::uint8_t>& bsp) const;

    const MazeText& m_maze;
    int m_rows = 0;
    int m_columns = 0;
    float m_wallHeight = 128.0f;
    float m_zMin = -kMazeFloorThickness;
    float m_zMax = 128.0f;

    std::vector<BspShader> m_shaders;
    std::map<std::string, int> m_shaderIndex;
    std::vector<BspPlane> m_planes;
    std::map<std::pair<int, float>, int> m_planeIndex;  // (axis, distance) -> even plane
    std::vector<BspBrush> m_brushes;
    std::vector<BspBrushSide> m_brushSides;
    std::vector<Quad> m_quads;
    std::vector<CellParts> m_cells;  // row-major
    int m_groundQuad = -1;
    std::vector<BspNode> m_nodes;
    std::vector<BspLeaf> m_leaves;
    std::vector<std::int32_t> m_leafFaces;
    std::vector<std::int32_t> m_leafBrushes;
    std::vector<BspModel> m_models;
    std::vector<std::pair<int, int>> m_modelCells;  // (row, column) of models 1, 2, ...
    std::vector<BspLightmap> m_lightmaps;
    std::vector<BspLightGridPoint> m_lightGrid;
    std::string m_entities;
};

} // namespace mazemap
