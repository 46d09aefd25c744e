/*
 * Turns a parsed maze grid into a Quake III style BSP byte buffer. MazeMapBuilder first validates
 * the grid. It then fills shared shader, plane, brush and quad lists: world cells, pits and ground
 * first, recorded as model 0, and after them one model per brush-entity cell. Next comes a node
 * and leaf tree that halves the grid down to single-cell columns, followed by entities, lightmaps
 * and the light grid before Write. Shaders and planes are deduplicated through name and (axis,
 * distance) maps so that repeated requests return the same index. The free functions at the end
 * parse maze text and drive one builder per call.
 */
#include "tools/mazemap/MazeMap.h"

#include <algorithm>
#include <cstring>

#include "tools/mazemap/MazeMapBuilder.h"

namespace mazemap {

namespace {

// Quake III surface and content bits, for consumers that read them.
constexpr int kContentsSolid = 0x1;
constexpr int kContentsPlayerClip = 0x10000;
constexpr int kContentsMonsterClip = 0x20000;
constexpr int kSurfSlick = 0x2;
constexpr int kSurfNoDraw = 0x80;
constexpr int kSurfNonSolid = 0x4000;

// Pairs a shader name under textures/common/ with the surface and content bits that Shader
// registers for it.
struct FlagShader {
    const char* name;
    int surfaceFlags;
    int contentFlags;
};
// The nine names the game takes surface flags from, in its table's order.
constexpr FlagShader kFlagShaders[] = {
    {"collision", kSurfNoDraw, kContentsSolid},
    {"danger", 0, kContentsSolid},
    {"coll_joueur", kSurfNoDraw, kContentsPlayerClip},
    {"caulk", kSurfNoDraw, kContentsSolid},
    {"noshader", kSurfNoDraw, 0},
    {"nodrawnonsolid", kSurfNoDraw | kSurfNonSolid, 0},
    {"glisse", kSurfSlick, kContentsSolid},
    {"monster", kSurfNoDraw, kContentsMonsterClip},
    {"coll_trans", 0, kContentsSolid},
};

// Prefixes a flag name with the common texture directory, so "caulk" becomes
// "textures/common/caulk".
std::string FlagShaderName(const char* flag) { return std::string("textures/common/") + flag; }

// Maps a brush-entity class name to the role key that RoleShader resolves. Any class not in the
// table falls back to "wall", so "func_laser" gives "laser" and an unlisted class gets the wall
// texture.
const char* RoleOfClass(const char* className)
{
    static const std::pair<const char*, const char*> roles[] = {
        {"func_obstacle", "obstacle"}, {"func_trappe", "trapdoor"}, {"func_dalle", "slab"},
        {"func_blok", "block"},        {"func_glisse", "slide"},    {"func_canon", "cannon"},
        {"func_laser", "laser"},       {"func_tourelle", "turret"},
    };
    for (const auto& [name, role] : roles)
        if (std::strcmp(name, className) == 0)
            return role;
    return "wall";
}

// Reports a position using the maze's source line for the row and a 1-based column. For example,
// row 0, column 4 gives "line <lineNumbers[0]>, column 5", so row must index lineNumbers.
std::string Where(const MazeText& maze, int row, int column)
{
    return "line " + std::to_string(maze.lineNumbers[static_cast<std::size_t>(row)]) + ", column " +
           std::to_string(column + 1);
}

} // namespace

// The top of every column is the wall height. The bottom drops below the pit floor only when the
// maze has pits.
MazeMapBuilder::MazeMapBuilder(const MazeText& maze)
    : m_maze(maze), m_rows(maze.Height()), m_columns(maze.width), m_wallHeight(maze.wallHeight),
      m_zMax(maze.wallHeight)
{
    if (HasPits())
        m_zMin = -(kMazePitDepth + kMazeFloorThickness);
    // Fixed shaders first: wall 0, floor 1, then the flag names.
    RoleShader("wall");
    RoleShader("floor");
    for (const FlagShader& flag : kFlagShaders)
        Shader(FlagShaderName(flag.name), flag.surfaceFlags, flag.contentFlags);
}

// Column maps to x and row maps to y, flipped so that row 0 lies at the largest y. With 3 rows,
// row 0 column 2 is centred at (2*kMazeCell, 2*kMazeCell, 0), and the bottom-left cell sits at the
// origin.
Vec3 MazeMapBuilder::CellCentre(int row, int column) const
{
    return {kMazeCell * static_cast<float>(column), kMazeCell * static_cast<float>(m_rows - 1 - row), 0.0f};
}

// Builds a kMazeCell-wide square around the cell centre, spanning zMin to zMax.
Box MazeMapBuilder::CellBox(int row, int column, float zMin, float zMax) const
{
    const Vec3 c = CellCentre(row, column);
    const float h = kMazeCell / 2;
    return {{c.x - h, c.y - h, zMin}, {c.x + h, c.y + h, zMax}};
}

// Deduplicates by name, so the first registration's flags win and later calls with other flags get
// the earlier index. The zeroed struct plus a copy of at most size-1 bytes keeps the name
// NUL-terminated, truncating long names.
int MazeMapBuilder::Shader(const std::string& name, int surfaceFlags, int contentFlags)
{
    const auto found = m_shaderIndex.find(name);
    if (found != m_shaderIndex.end())
        return found->second;
    BspShader shader{};
    std::strncpy(shader.name, name.c_str(), sizeof(shader.name) - 1);
    shader.surfaceFlags = surfaceFlags;
    shader.contentFlags = contentFlags;
    m_shaders.push_back(shader);
    const int index = static_cast<int>(m_shaders.size()) - 1;
    m_shaderIndex[name] = index;
    return index;
}

// Returns -1 for a name not in kFlagShaders. Otherwise it registers the flag shader with its table
// flags.
int MazeMapBuilder::NamedFlagShader(const char* flag)
{
    for (const FlagShader& f : kFlagShaders)
        if (std::strcmp(f.name, flag) == 0)
            return Shader(FlagShaderName(flag), f.surfaceFlags, f.contentFlags);
    return -1;
}

// Uses the maze's own shader for the role when one is given, else "textures/maze/<role>". It
// always asks for no surface flags and solid contents, but Shader's dedup keeps whichever flags
// that name got first.
int MazeMapBuilder::RoleShader(const std::string& role)
{
    const auto chosen = m_maze.shaders.find(role);
    const std::string name = chosen != m_maze.shaders.end() ? chosen->second : "textures/maze/" + role;
    return Shader(name, 0, kContentsSolid);
}

// Both orientations are keyed by the +axis distance. AddBrush's min face calls Plane(axis, false,
// -mins), which keys (axis, mins) and returns the -axis twin 2k+1 (normal -axis, distance -mins).
// The max face returns 2k directly. So neighbouring boxes sharing x = 32 reuse one pair, one side
// each. Keys compare floats exactly.
int MazeMapBuilder::Plane(int axis, bool positive, float distance)
{
    // Planes come in pairs: 2k faces +axis, 2k + 1 the same plane facing -axis.
    const float positiveDistance = positive ? distance : -distance;
    const std::pair<int, float> key(axis, positiveDistance);
    auto found = m_planeIndex.find(key);
    if (found == m_planeIndex.end()) {
        BspPlane plane{};
        plane.normal[axis] = 1.0f;
        plane.distance = positiveDistance;
        m_planes.push_back(plane);
        plane.normal[axis] = -1.0f;
        plane.distance = -positiveDistance;
        m_planes.push_back(plane);
        found = m_planeIndex.emplace(key, static_cast<int>(m_planes.size()) - 2).first;
    }
    return found->second + (positive ? 0 : 1);
}

// Adds six sides in the order -x, +x, -y, +y, -z, +z, all using sideShader, and returns the new
// brush index.
int MazeMapBuilder::AddBrush(const Box& box, int sideShader)
{
    const float mins[3] = {box.mins.x, box.mins.y, box.mins.z};
    const float maxs[3] = {box.maxs.x, box.maxs.y, box.maxs.z};
    BspBrush brush{};
    brush.firstSide = static_cast<std::int32_t>(m_brushSides.size());
    brush.sideCount = 6;
    brush.shader = sideShader;
    for (int axis = 0; axis < 3; ++axis) {
        m_brushSides.push_back({Plane(axis, false, -mins[axis]), sideShader});
        m_brushSides.push_back({Plane(axis, true, maxs[axis]), sideShader});
    }
    m_brushes.push_back(brush);
    return static_cast<int>(m_brushes.size()) - 1;
}

// Swaps u and v when u × v points along the normal, so every stored quad has (u × v)·normal ≤ 0. A
// floor with u = (C,0,0), v = (0,C,0) and normal up has cross (0,0,C²), so it is stored as u =
// (0,C,0), v = (C,0,0).
int MazeMapBuilder::AddQuad(int shader, Vec3 corner, Vec3 u, Vec3 v, Vec3 normal)
{
    if (Dot(Cross(u, v), normal) > 0)
        std::swap(u, v);
    Quad quad;
    quad.shader = shader;
    quad.corner = corner;
    quad.u = u;
    quad.v = v;
    quad.normal = normal;
    m_quads.push_back(quad);
    return static_cast<int>(m_quads.size()) - 1;
}

// Checks run in order: size, then a per-cell pass, then the empty test, then limits. The first
// failure sets error and returns. Cells whose symbol does not enclose must have four non-empty
// neighbours. The neighbour coordinates can step off the grid (row -1, column width), and At's
// answer there is compared to '\0'.
bool MazeMapBuilder::CheckMaze(std::string& error) const
{
    if (m_rows > kMazeMaxSide || m_columns > kMazeMaxSide) {
        error = "the maze is larger than " + std::to_string(kMazeMaxSide) + " x " + std::to_string(kMazeMaxSide);
        return false;
    }
    int cells = 0, starts = 0, monsters = 0, items = 0, targets = 0, waypoints = 0, teleporters = 0, models = 0;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const char s = m_maze.At(r, c);
            if (s == '\0')
                continue;
            ++cells;
            if (!Encloses(s)) {
                static const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& step : steps) {
                    if (m_maze.At(r + step[0], c + step[1]) == '\0') {
                        error = Where(m_maze, r, c) + ": open cell '" + std::string(1, s) + "' touches the outside";
                        return false;
                    }
                }
            }
            switch (FindMazeSymbol(s)->cell) {
            case MazeCell::PlayerStart: ++starts; break;
            case MazeCell::Monster: ++monsters; break;
            case MazeCell::Item: ++items; break;
            // Teleporters count toward the item limit as well as toward their own total, which the
            // target check needs.
            case MazeCell::Teleporter: ++items; ++teleporters; break;
            case MazeCell::TeleportTarget: ++targets; break;
            case MazeCell::Waypoint: ++waypoints; break;
            case MazeCell::BrushEntity: ++models; break;
            default: break;
            }
        }
    }
    const auto over = [&](int count, int limit, const char* what) {
        if (count <= limit)
            return false;
        error = "more than " + std::to_string(limit) + " " + what + " (" + std::to_string(count) + ")";
        return true;
    };
    if (cells == 0) {
        error = "the maze has no cells";
        return false;
    }
    // Short-circuit order means only the first exceeded limit is reported. Brush entities get one
    // model fewer than capacity because model 0 is the world.
    if (over(starts, kMazeMaxPlayerStarts, "player starts") || over(monsters, kMazeMaxMonsters, "monsters") ||
        over(items, kMazeMaxItems, "items") || over(targets, kMazeMaxTargets, "teleporter targets") ||
        over(waypoints, kMazeMaxWaypoints, "waypoints") ||
        over(models, kBspCapacity[kLumpModels] - 1, "brush entities"))
        return false;
    if (teleporters > 0 && targets == 0) {
        error = "teleporters but no teleporter target '*'";
        return false;
    }
    return true;
}

// One CellParts per grid cell, indexed row * columns + column. BuildColumn later reads these brush
// and face indices. The wall-top shader falls back to the wall shader unless the maze names a
// "top".
void MazeMapBuilder::BuildWorld()
{
    m_cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), CellParts());
    const int wall = RoleShader("wall");
    const int floor = RoleShader("floor");
    const int top = m_maze.shaders.count("top") ? RoleShader("top") : wall;
    const float h = kMazeCell / 2;
    const Vec3 up{0, 0, 1};

    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const char s = m_maze.At(r, c);
            CellParts& parts = m_cells[static_cast<std::size_t>(r * m_columns + c)];
            if (s == '\0')
                continue;
            const Vec3 centre = CellCentre(r, c);

            // The floor slab and its top face.
            if (!IsEntityFloor(s)) {
                int slabShader = floor, faceShader = floor;
                if (s == '~') {
                    slabShader = Shader(FlagShaderName("glisse"), kSurfSlick, kContentsSolid);
                    faceShader = RoleShader("ice");
                } else if (s == '!') {
                    slabShader = Shader(FlagShaderName("danger"), 0, kContentsSolid);
                    faceShader = RoleShader("danger");
                }
                parts.floorBrush = AddBrush(CellBox(r, c, m_zMin, 0), slabShader);
                // A wall-like cell's floor face would lie under its wall brush, so only open cells
                // get one.
                if (!IsWallLike(s))
                    parts.airFaces.push_back(AddQuad(faceShader, {centre.x - h, centre.y - h, 0},
                                                     {kMazeCell, 0, 0}, {0, kMazeCell, 0}, up));
            }

            if (IsWallLike(s)) {
                // Glass '+' collides through the coll_trans shader but draws its faces with the
                // glass role. Other wall-like symbols use the wall shader for both.
                const bool glass = s == '+';
                const int sides = glass ? Shader(FlagShaderName("coll_trans"), 0, kContentsSolid) : wall;
                const int faces = glass ? RoleShader("glass") : wall;
                parts.wallBrush = AddBrush(CellBox(r, c, 0, m_wallHeight), sides);
                parts.topFaces.push_back(AddQuad(glass ? faces : top, {centre.x - h, centre.y - h, m_wallHeight},
                                                 {kMazeCell, 0, 0}, {0, kMazeCell, 0}, up));
                // A side face towards every open neighbour, listed in the neighbour's air.
                struct Side {
                    int dr, dc;
                    Vec3 normal;
                };
                static const Side sidesAround[4] = {
                    {-1, 0, {0, 1, 0}}, {1, 0, {0, -1, 0}}, {0, 1, {1, 0, 0}}, {0, -1, {-1, 0, 0}}};
                // Worked example for the upward side: normal (0,1,0) gives mid = centre + (0,h,0).
                // The along vector is x, so the corner is mid - (h,0,0), and the quad spans the
                // shared edge from x-h to x+h and z from 0 to the wall height. It goes into the
                // neighbour's airFaces so that the neighbour's air leaf lists it.
                for (const Side& side : sidesAround) {
                    const char n = m_maze.At(r + side.dr, c + side.dc);
                    if (n == '\0' || IsWallLike(n))
                        continue;
                    const Vec3 mid = centre + side.normal * h;
                    const Vec3 along = side.normal.x != 0 ? Vec3{0, kMazeCell, 0} : Vec3{kMazeCell, 0, 0};
                    const Vec3 corner = mid - along * 0.5f;
                    const int quad = AddQuad(faces, corner, along, {0, 0, m_wallHeight}, side.normal);
                    m_cells[static_cast<std::size_t>((r + side.dr) * m_columns + c + side.dc)].airFaces.push_back(quad);
                }
            } else if (s == '&' || s == '%' || s == '=') {
                const char* flag = s == '&' ? "collision" : s == '%' ? "coll_joueur" : "monster";
                int shader = 0;
                // The same lookup as NamedFlagShader; shader would stay 0 (wall) on no match, but
                // all three names are in the table.
                for (const FlagShader& f : kFlagShaders)
                    if (std::strcmp(f.name, flag) == 0)
                        shader = Shader(FlagShaderName(flag), f.surfaceFlags, f.contentFlags);
                parts.barrierBrush = AddBrush(CellBox(r, c, 0, m_wallHeight), shader);
            }
        }
    }
}

// Only added when the maze names a "ground" shader. It is one flat quad at -kMazeGroundDepth,
// reaching kMazeGroundMargin past the grid's outer edges on every side. With 10 columns, across is
// 10*kMazeCell + 2*margin.
void MazeMapBuilder::BuildGround()
{
    if (!m_maze.shaders.count("ground"))
        return;
    const float h = kMazeCell / 2;
    const float m = kMazeGroundMargin;
    const Vec3 corner{-h - m, -h - m, -kMazeGroundDepth};
    const float across = kMazeCell * static_cast<float>(m_columns) + 2 * m;
    const float deep = kMazeCell * static_cast<float>(m_rows) + 2 * m;
    m_groundQuad = AddQuad(RoleShader("ground"), corner, {across, 0, 0}, {0, deep, 0}, {0, 0, 1});
    Quad& ground = m_quads[static_cast<std::size_t>(m_groundQuad)];
    ground.tile = kMazeGroundTile;
    ground.lit = false;
}

// Each brush-entity cell becomes its own model holding one brush and six quads. These are appended
// after the world's counts were taken, so they stay out of model 0. m_modelCells records each
// model's cell in the same order.
void MazeMapBuilder::BuildEntityModels()
{
    // Entity boxes stand at most 64 units high, or lower when walls are lower.
    const float blockTop = std::min(64.0f, m_wallHeight);
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const char s = m_maze.At(r, c);
            const MazeSymbol* symbol = s ? FindMazeSymbol(s) : nullptr;
            if (!symbol || symbol->cell != MazeCell::BrushEntity)
                continue;
            const Vec3 centre = CellCentre(r, c);
            Box box = CellBox(r, c, 0, blockTop);
            // Entity floors fill the slab space from -kMazeFloorThickness to 0. 'L' is a
            // 16-unit-wide post centred in the cell. 'G' collides with the slick shader but draws
            // its role texture.
            if (IsEntityFloor(s))
                box = CellBox(r, c, -kMazeFloorThickness, 0);
            else if (s == 'L')
                box = {{centre.x - 8, centre.y - 8, 0}, {centre.x + 8, centre.y + 8, blockTop}};

            const int faceShader = RoleShader(RoleOfClass(symbol->className));
            const int sideShader =
                s == 'G' ? Shader(FlagShaderName("glisse"), kSurfSlick, kContentsSolid) : faceShader;
            BspModel model{};
            model.mins[0] = box.mins.x;
            model.mins[1] = box.mins.y;
            model.mins[2] = box.mins.z;
            model.maxs[0] = box.maxs.x;
            model.maxs[1] = box.maxs.y;
            model.maxs[2] = box.maxs.z;
            model.firstBrush = static_cast<std::int32_t>(m_brushes.size());
            model.brushCount = 1;
            AddBrush(box, sideShader);
            model.firstSurface = static_cast<std::int32_t>(m_quads.size());
            const Vec3 size = box.maxs - box.mins;
            const Vec3 dx{size.x, 0, 0}, dy{0, size.y, 0}, dz{0, 0, size.z};
            // Bottom, top, -y, +y, -x and +x faces, each passing an outward normal so AddQuad
            // orders u and v consistently.
            AddQuad(faceShader, box.mins, dx, dy, {0, 0, -1});
            AddQuad(faceShader, box.mins + dz, dx, dy, {0, 0, 1});
            AddQuad(faceShader, box.mins, dx, dz, {0, -1, 0});
            AddQuad(faceShader, box.mins + dy, dx, dz, {0, 1, 0});
            AddQuad(faceShader, box.mins, dy, dz, {-1, 0, 0});
            AddQuad(faceShader, box.mins + dx, dy, dz, {1, 0, 0});
            model.surfaceCount = 6;
            m_models.push_back(model);
            m_modelCells.emplace_back(r, c);
        }
    }
}

// Bounds are rounded outward to whole units. Children stay zero until the caller links them.
int MazeMapBuilder::AddNode(int plane, const Box& bounds)
{
    BspNode node{};
    node.plane = plane;
    node.mins[0] = static_cast<std::int32_t>(std::floor(bounds.mins.x));
    node.mins[1] = static_cast<std::int32_t>(std::floor(bounds.mins.y));
    node.mins[2] = static_cast<std::int32_t>(std::floor(bounds.mins.z));
    node.maxs[0] = static_cast<std::int32_t>(std::ceil(bounds.maxs.x));
    node.maxs[1] = static_cast<std::int32_t>(std::ceil(bounds.maxs.y));
    node.maxs[2] = static_cast<std::int32_t>(std::ceil(bounds.maxs.z));
    m_nodes.push_back(node);
    return static_cast<int>(m_nodes.size()) - 1;
}

// A negative cluster marks a leaf with no area (area -1). Faces and brushes are appended as one
// contiguous run per leaf. The return value is -(index + 1), so the first leaf is referenced as
// -1.
int MazeMapBuilder::AddLeaf(int cluster, const Box& bounds, const std::vector<int>& faces,
                            const std::vector<int>& brushes)
{
    BspLeaf leaf{};
    leaf.cluster = cluster;
    leaf.area = cluster < 0 ? -1 : 0;
    leaf.mins[0] = static_cast<std::int32_t>(std::floor(bounds.mins.x));
    leaf.mins[1] = static_cast<std::int32_t>(std::floor(bounds.mins.y));
    leaf.mins[2] = static_cast<std::int32_t>(std::floor(bounds.mins.z));
    leaf.maxs[0] = static_cast<std::int32_t>(std::ceil(bounds.maxs.x));
    leaf.maxs[1] = static_cast<std::int32_t>(std::ceil(bounds.maxs.y));
    leaf.maxs[2] = static_cast<std::int32_t>(std::ceil(bounds.maxs.z));
    leaf.firstLeafFace = static_cast<std::int32_t>(m_leafFaces.size());
    leaf.leafFaceCount = static_cast<std::int32_t>(faces.size());
    m_leafFaces.insert(m_leafFaces.end(), faces.begin(), faces.end());
    leaf.firstLeafBrush = static_cast<std::int32_t>(m_leafBrushes.size());
    leaf.leafBrushCount = static_cast<std::int32_t>(brushes.size());
    m_leafBrushes.insert(m_leafBrushes.end(), brushes.begin(), brushes.end());
    m_leaves.push_back(leaf);
    return -static_cast<int>(m_leaves.size());  // child reference -(leaf + 1)
}

// An empty cell is one leaf with no cluster covering the whole column. Every other cell gets a
// node at z = 0 whose front (above) and back (below) children are linked after they are built.
int MazeMapBuilder::BuildColumn(int row, int column)
{
    const char s = m_maze.At(row, column);
    if (s == '\0')
        return AddLeaf(-1, CellBox(row, column, m_zMin, m_zMax), {}, {});
    const CellParts& parts = m_cells[static_cast<std::size_t>(row * m_columns + column)];

    // Split at the floor top: the air in front, the slab behind.
    const int floorNode = AddNode(Plane(2, true, 0), CellBox(row, column, m_zMin, m_zMax));
    int above = 0;
    // Wall-like cells split again at the wall height: the top leaf holds the top face, the body
    // leaf the wall brush. Only '#' makes the body a no-cluster leaf; glass and other wall-like
    // symbols keep cluster 0.
    if (IsWallLike(s)) {
        const int wallNode = AddNode(Plane(2, true, m_wallHeight), CellBox(row, column, 0, m_zMax));
        const int top = AddLeaf(0, CellBox(row, column, m_wallHeight, m_zMax), parts.topFaces, {});
        const int body = AddLeaf(s == '#' ? -1 : 0, CellBox(row, column, 0, m_wallHeight), {}, {parts.wallBrush});
        m_nodes[static_cast<std::size_t>(wallNode)].children[0] = top;
        m_nodes[static_cast<std::size_t>(wallNode)].children[1] = body;
        above = wallNode;
    } else {
        std::vector<int> brushes;
        if (parts.barrierBrush >= 0)
            brushes.push_back(parts.barrierBrush);
        above = AddLeaf(0, CellBox(row, column, 0, m_zMax), parts.airFaces, brushes);
    }
    std::vector<int> slab;
    if (parts.floorBrush >= 0)
        slab.push_back(parts.floorBrush);
    if (parts.pitBrush >= 0)
        slab.push_back(parts.pitBrush);
    // Under an entity floor lies open air (the entity's room, a pit) above any slab.
    const bool solid = !slab.empty() && !IsEntityFloor(s);
    const int below = AddLeaf(solid ? -1 : 0, CellBox(row, column, m_zMin, 0), parts.pitFaces, slab);
    m_nodes[static_cast<std::size_t>(floorNode)].children[0] = above;
    m_nodes[static_cast<std::size_t>(floorNode)].children[1] = below;
    return floorNode;
}

// Ranges are half-open [row0, row1) and [column0, column1), and both are at least one wide. Each
// node is added before its subtrees, so parents get lower indices.
int MazeMapBuilder::BuildTree(int row0, int row1, int column0, int column1)
{
    const int rows = row1 - row0;
    const int columns = column1 - column0;
    if (rows == 1 && columns == 1)
        return BuildColumn(row0, column0);

    const float h = kMazeCell / 2;
    const Vec3 low = CellCentre(row1 - 1, column0);
    const Vec3 high = CellCentre(row0, column1 - 1);
    const Box bounds{{low.x - h, low.y - h, m_zMin}, {high.x + h, high.y + h, m_zMax}};
    int node = 0;
    int front = 0, back = 0;
    // Splits the longer side, taking columns on a tie. For columns 0..5, split = 2 and the plane
    // is x = 2C - C/2 = 1.5C. Columns 2..4 go in front and 0..1 behind.
    if (columns >= rows) {
        // Columns from `split` on lie in front of x = their left edge.
        const int split = column0 + columns / 2;
        node = AddNode(Plane(0, true, CellCentre(row0, split).x - h), bounds);
        front = BuildTree(row0, row1, split, column1);
        back = BuildTree(row0, row1, column0, split);
    } else {
        // Rows above `split` lie in front of y = the top edge of row `split`.
        const int split = row0 + rows / 2;
        node = AddNode(Plane(1, true, CellCentre(split, column0).y + h), bounds);
        front = BuildTree(row0, split, column0, column1);
        back = BuildTree(split, row1, column0, column1);
    }
    m_nodes[static_cast<std::size_t>(node)].children[0] = front;
    m_nodes[static_cast<std::size_t>(node)].children[1] = back;
    return node;
}

// Validation runs before any list is filled. The world's surface and brush counts are captured
// before BuildEntityModels, which keeps entity geometry out of model 0.
bool MazeMapBuilder::Build(std::vector<std::uint8_t>& bsp, std::string& error)
{
    if (!CheckMaze(error))
        return false;

    // Model 0 is the world: the cells' brushes and faces come first.
    BuildWorld();
    BuildPits();
    BuildGround();
    BspModel world{};
    world.firstSurface = 0;
    world.surfaceCount = static_cast<std::int32_t>(m_quads.size());
    world.firstBrush = 0;
    world.brushCount = static_cast<std::int32_t>(m_brushes.size());
    const float h = kMazeCell / 2;
    world.mins[0] = -h;
    world.mins[1] = -h;
    world.mins[2] = m_zMin;
    world.maxs[0] = kMazeCell * static_cast<float>(m_columns - 1) + h;
    world.maxs[1] = kMazeCell * static_cast<float>(m_rows - 1) + h;
    world.maxs[2] = m_zMax;
    m_models.push_back(world);
    BuildEntityModels();

    // Node 0 is the root; with at least one cell it is a node, not a leaf.
    // With a ground plane the root splits at the slabs' bottom: the maze's
    // tree in front, the ground's leaf behind.
    if (m_groundQuad >= 0) {
        const Quad& ground = m_quads[static_cast<std::size_t>(m_groundQuad)];
        const Vec3 far = ground.corner + ground.u + ground.v;
        const Box all{{ground.corner.x, ground.corner.y, ground.corner.z - 1}, {far.x, far.y, m_zMax}};
        const int root = AddNode(Plane(2, true, m_zMin), all);
        const int maze = BuildTree(0, m_rows, 0, m_columns);
        const int below = AddLeaf(0, {all.mins, {all.maxs.x, all.maxs.y, m_zMin}}, {m_groundQuad}, {});
        m_nodes[static_cast<std::size_t>(root)].children[0] = maze;
        m_nodes[static_cast<std::size_t>(root)].children[1] = below;
    } else {
        BuildTree(0, m_rows, 0, m_columns);
    }
    // The vertex check runs after the tree is built and before entities and lighting. On failure
    // nothing is written.
    if (!CheckVertexCount(error))
        return false;
    BuildEntities();
    PackLightmaps();
    BakeLightmaps();
    BakeLightGrid();
    Write(bsp);
    return true;
}

} // namespace mazemap

// Same formula as MazeMapBuilder::CellCentre, for callers that hold only the MazeText.
void MazeCellCentre(const MazeText& maze, int row, int column, float out[3])
{
    out[0] = kMazeCell * static_cast<float>(column);
    out[1] = kMazeCell * static_cast<float>(maze.Height() - 1 - row);
    out[2] = 0.0f;
}

// Clears bsp first, and Write runs only on success, so a failed build leaves bsp empty.
bool BuildMazeMap(const MazeText& maze, std::vector<std::uint8_t>& bsp, std::string& error)
{
    bsp.clear();
    mazemap::MazeMapBuilder builder(maze);
    return builder.Build(bsp, error);
}

// Building runs only if parsing succeeds, and error comes from whichever step failed. On a parse
// failure bsp is not cleared.
bool MazeTextToMap(std::string_view text, std::vector<std::uint8_t>& bsp, std::string& error)
{
    MazeText maze;
    return ParseMazeText(text, maze, error) && BuildMazeMap(maze, bsp, error);
}
