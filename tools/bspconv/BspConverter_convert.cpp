// The conversion proper: collision brushes, the level mesh and the level
// file's text.
#include "tools/bspconv/BspConverter.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <locale>
#include <memory>
#include <span>
#include <sstream>

#include "core/BoundingBox.h"
#include "core/MeshRecords.h"
#include "core/SurfaceFlags.h"
#include "core/TextIO.h"
#include "models/MeshModel.h"
#include "models/MeshSubset.h"
#include "world/BrushEntity.h"
#include "world/BspLeaf.h"
#include "world/BspNode.h"
#include "world/LevelFile.h"

namespace {

// WriteLevel casts vertex numbers to WORD, so BuildLevelText refuses a map with more draw vertices
// than this.
constexpr std::size_t kMaxLevelVertices = 65535;  // u16 triangle indices
// Seed for the min/max scans: any finite coordinate replaces it at once.
constexpr float kBigExtent = 3.4e37f;

// Shader names that only carry surface flags: they draw nothing.
const char* const kFlagShaderNames[] = {"collision", "danger", "coll_joueur", "caulk", "noshader",
                                        "nodrawnonsolid", "glisse", "monster", "coll_trans"};

// Swaps the second and third values: map (1, 2, 3) becomes game (1, 3, 2).
D3DXVECTOR3 GameAxes(const float v[3]) { return D3DXVECTOR3(v[0], v[2], v[1]); }

// True when all n floats are finite; n of 0 gives true.
bool Finite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Appends records to the level text byte for byte as the shared writers of
// core/, models/ and world/ write them (floats as "%.20g" of their double),
// many times faster than a stream. The tests hold the two to the same text.
class TextOut {
public:
    // Holds a reference, so the string must outlive the writer; each call appends at its end.
    explicit TextOut(std::string& text) : m_text(text) {}

    void Char(char c) { m_text.push_back(c); }
    // The general format drops trailing zeros as "%g" does: 1.5f is written "1.5" and 2.0f "2".
    void Float(float v)
    {
        char buffer[48];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v),
                                     std::chars_format::general, 20);
        m_text.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
    }
    template <typename Integer>
    void Int(Integer v)
    {
        char buffer[24];
        // 24 characters hold any 64-bit integer with its sign.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        m_text.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
    }
    // The vector writers: values one blank apart, then a line end.
    void Vector(std::initializer_list<float> values)
    {
        bool first = true;
        for (const float v : values) {
            if (!first)
                Char(' ');
            Float(v);
            first = false;
        }
        Char('\n');
    }
    void Vector(const D3DXVECTOR3& v) { Vector({v.x, v.y, v.z}); }
    // Min line, a blank, max line, then an empty line: "a b c\n d e f\n\n".
    void Box(const CBoundingBox& box)
    {
        Vector(box.min);
        Char(' ');
        Vector(box.max);
        Char('\n');
    }
    // Four values, each followed by a blank, with no line end.
    void Colour(const D3DCOLORVALUE& c)
    {
        for (const float v : {c.r, c.g, c.b, c.a}) {
            Float(v);
            Char(' ');
        }
    }
    // Position line, a blank, then the normal line, a blank and the packed colour, then the two
    // coordinate pairs on their own lines and an empty line.
    void Vertex(const CLevelVertex& v)
    {
        Vector(v.position);
        Char(' ');
        Vector(v.normal);
        Char(' ');
        Int(v.colour);
        Char('\n');
        Vector({v.uv0.x, v.uv0.y});
        Vector({v.uv1.x, v.uv1.y});
        Char('\n');
    }
    void Triangle(const CTriangle& t)
    {
        Int(t.index[0]);
        Char(' ');
        Int(t.index[1]);
        Char(' ');
        Int(t.index[2]);
        Char('\n');
    }
    // Layout: attribute id; face start and count; vertex start and count; the four material
    // colours and power; the texture count and ids; the box.
    void Subset(const CMeshSubset& s)
    {
        Int(s.attributeId);
        Char('\n');
        Int(s.faceStart);
        Char(' ');
        Int(s.faceCount);
        Char('\n');
        Int(s.vertexStart);
        Char(' ');
        Int(s.vertexCount);
        Char('\n');
        const D3DMATERIAL8& m = s.material;
        for (const D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
            Colour(*c);
            Char(' ');
        }
        Float(m.Power);
        Char(' ');
        Char('\n');
        Int(s.textureCount);
        Char(' ');
        for (WORD t = 0; t < s.textureCount; ++t) {
            Int(s.textureIds[t]);
            Char(' ');
        }
        Box(s.box);
        Char('\n');
    }
    // The plane's four values, an empty line, the node's box, an empty line, then the two child
    // references on one line.
    void Node(const CBspNode& n)
    {
        Vector({n.a, n.b, n.c, n.d});
        Char('\n');
        Box(n);
        Char('\n');
        Int(n.first);
        Char(' ');
        Int(n.second);
        Char('\n');
    }
    // Count line, then each entry followed by a blank, then a line end; a count of 0 gives
    // "0\n\n".
    void List(const INT* list, INT count)
    {
        Int(count);
        Char('\n');
        for (INT i = 0; i < count; ++i) {
            Int(list[i]);
            Char(' ');
        }
        Char('\n');
    }
    void Leaf(const CBspLeaf& l)
    {
        Int(l.cluster);
        Char('\n');
        Box(l);
        Char('\n');
        List(l.faces, l.faceCount);
        List(l.brushes, l.brushCount);
    }
    // Side count and brush flags on one line, then one line per plane with its side flag; nothing
    // follows the last plane.
    void Brush(const CBrush& b)
    {
        Int(static_cast<int>(b.planeCount));
        Char(' ');
        Int(b.flags);
        Char(' ');
        for (BYTE i = 0; i < b.planeCount; ++i) {
            const D3DXVECTOR4& p = b.planes[i];
            Vector({p.x, p.y, p.z, p.w});
            Char(' ');
            Int(static_cast<INT>(b.planeFlags[i]));
            Char('\n');
        }
    }

private:
    std::string& m_text;
};

// 2c below 128, else 255.
DWORD Doubled(std::uint8_t c) { return c < 128 ? 2u * c : 255u; }

} // namespace

// Refuses the map when a plane the level keeps has no usable normal, a brush has more sides than a
// BYTE counts, or the node tree reached from node 0 shares a node; each failure goes through Fail.
bool CBspConverter::CheckPlanes()
{
    // Planes the level keeps: those of the nodes and the brush sides.
    const auto check = [this](std::int32_t index, const char* user, std::size_t i) {
        // The index is inside the plane table: LoadLumps checked node and side plane indices.
        const BspPlane& p = m_planes[static_cast<std::size_t>(index)];
        // The level normalises in floats: the squared length must stay finite.
        const float squared = p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2];
        // Node normals are later divided by this length; a zero or overflowing squared length
        // would give infinities or NaN there.
        const bool ok = Finite(p.normal, 3) && std::isfinite(p.distance) && std::isfinite(squared) && squared > 1e-12f;
        if (!ok)
            Fail(std::string(user) + " " + std::to_string(i) + ": plane " + std::to_string(index) +
                 " has no usable normal");
        return ok;
    };
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (!check(m_nodes[i].plane, "node", i))
            return false;
    for (std::size_t b = 0; b < m_brushes.size(); ++b) {
        const BspBrush& brush = m_brushes[b];
        // ConvertBrushes stores the side count in a BYTE, so 256 sides would wrap to 0.
        if (brush.sideCount > 255)
            return Fail("brush " + std::to_string(b) + ": " + std::to_string(brush.sideCount) +
                        " sides, more than 255");
        for (std::int32_t s = 0; s < brush.sideCount; ++s)
            if (!check(m_brushSides[static_cast<std::size_t>(brush.firstSide + s)].plane, "brush", b))
                return false;
    }
    // The level walks its tree from node 0 and refuses a node reached twice.
    std::vector<bool> reached(m_nodes.size(), false);
    std::vector<std::int32_t> pending{0};
    while (!pending.empty()) {
        const std::int32_t ref = pending.back();
        pending.pop_back();
        // A negative reference is not a node and ends its branch.
        if (ref < 0)
            continue;
        // Example: node 0 with both children set to node 1 pushes 1 twice; the second pop finds it
        // reached and refuses the map.
        if (reached[static_cast<std::size_t>(ref)])
            return Fail("node " + std::to_string(ref) + " has two parents");
        reached[static_cast<std::size_t>(ref)] = true;
        pending.push_back(m_nodes[static_cast<std::size_t>(ref)].children[0]);
        pending.push_back(m_nodes[static_cast<std::size_t>(ref)].children[1]);
    }
    return true;
}

// Builds one CBrush per map brush, in map order, so leaf brush indices stay valid; each side gets
// its plane in game axes and a flag from its shader name. Always returns true.
bool CBspConverter::ConvertBrushes()
{
    m_convertedBrushes.clear();
    m_convertedBrushes.resize(m_brushes.size());
    for (std::size_t b = 0; b < m_brushes.size(); ++b) {
        const BspBrush& source = m_brushes[b];
        CBrush& brush = m_convertedBrushes[b];
        const auto n = static_cast<BYTE>(source.sideCount);  // checked: at most 255
        brush.Init(n);
        DWORD combined = 0;
        for (BYTE s = 0; s < n; ++s) {
            const BspBrushSide& side = m_brushSides[static_cast<std::size_t>(source.firstSide + s)];
            const BspPlane& p = m_planes[static_cast<std::size_t>(side.plane)];
            DWORD flag = 0;
            // A side with shader -1 has none and adds no flag.
            if (side.shader >= 0)
                flag = SurfaceFlagsForShader(m_shaderNames[static_cast<std::size_t>(side.shader)].c_str(),
                                             static_cast<DWORD>(side.shader) + 1);
            // Normal in game axes as GameAxes gives them; the distance is kept as it is.
            brush.SetPlane(s, D3DXVECTOR4(p.normal[0], p.normal[2], p.normal[1], p.distance), flag);
            combined |= flag;
        }
        // Forced values, in this order; each applies to every side.
        bool forced = true;
        // The first test that matches wins: a brush whose sides together hold 0x200 and 0x400 gets
        // 0x200 alone.
        if (HasAllFlags(combined, 0x200))
            combined = 0x200;
        else if (HasAllFlags(combined, 0x400))
            combined = 0x400;
        else if (HasAllFlags(combined, 0x100000))
            combined = 0;  // caulk and nodrawnonsolid: no collision
        else if (HasAllFlags(combined, 0x40000))
            combined = 0x40000;
        else
            forced = false;
        // A forced value goes on every side, and the collision reduction below is skipped.
        if (forced) {
            brush.SetAllFlags(combined);
            continue;
        }
        // Otherwise a combination matching kSurfaceCollision is reduced to exactly that value for
        // the brush, while each side keeps its own flag.
        if (FlagMatches(combined, kSurfaceCollision))
            combined = kSurfaceCollision;
        brush.flags = combined;
    }
    return true;
}

// Texture names follow the shader table one for one; empty names and the flag-only shader names
// become "notex", which WriteLevel turns into texture id 0.
void CBspConverter::RenameTextures()
{
    m_textureNames = m_shaderNames;
    for (std::string& name : m_textureNames) {
        bool flagName = name.empty();
        for (const char* f : kFlagShaderNames)
            flagName = flagName || name == f;
        if (flagName)
            name = "notex";
    }
}

bool CBspConverter::BuildLevelText(std::string& levelText, bool throughStreams)
{
    // Emptied first, so a refusal before the text is written leaves it empty.
    levelText.clear();
    if (!m_fileOk)
        return Fail("no map open");
    // Stops at the first step that fails; each one records its reason through Fail.
    if (!CreateAllEntities() || !CheckPlanes() || !ConvertBrushes())
        return false;
    RenameTextures();
    if (m_drawVertices.size() > kMaxLevelVertices)
        return Fail(std::to_string(m_drawVertices.size()) + " draw vertices, more than the level's " +
                    std::to_string(kMaxLevelVertices));
    return WriteLevel(levelText, throughStreams);
}

// Builds the level vertices, triangles and subsets from the map surfaces, then writes the level
// file's sections in order; false through Fail on a map the level cannot hold.
bool CBspConverter::WriteLevel(std::string& text, bool throughStreams)
{
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal point and no digit grouping whatever the global
    // locale; precision 20 matches TextOut's floats.
    out.imbue(std::locale::classic());
    out.precision(20);
    // Vertices.
    // Vertices that no triangle uses (a patch's control points...) are kept
    // for their numbers' sake; the game drops them. A number that is not
    // finite is zeroed in a vertex that does not draw; in one that draws, a
    // texture or lightmap coordinate becomes 0 with a warning, a position or
    // normal refuses the map.
    std::vector<bool> used(m_drawVertices.size(), false);
    for (std::size_t s = 0; s < m_surfaces.size(); ++s) {
        const BspSurface& surface = m_surfaces[s];
        // Only surfaces that have a subset mark their vertices; indexCount / 3 * 3 drops a
        // trailing partial triangle, so 7 indices use 6.
        for (std::int32_t k = 0; m_subsetOfSurface[s] >= 0 && k < surface.indexCount / 3 * 3; ++k)
            used[static_cast<std::size_t>(surface.firstVertex +
                                          m_drawIndexes[static_cast<std::size_t>(surface.firstIndex + k)])] = true;
    }
    std::vector<CLevelVertex> vertices(m_drawVertices.size());
    for (std::size_t i = 0; i < m_drawVertices.size(); ++i) {
        // A copy, so the fix-ups below leave m_drawVertices untouched.
        BspDrawVertex d = m_drawVertices[i];
        if (!Finite(d.position, 3) || !Finite(d.texCoord, 2) || !Finite(d.lightmapCoord, 2) || !Finite(d.normal, 3)) {
            if (!used[i]) {
                d = BspDrawVertex{};
            } else if (!Finite(d.position, 3) || !Finite(d.normal, 3)) {
                return Fail("draw vertex " + std::to_string(i) + " holds a position or normal that is not finite");
            } else {
                // Example: texture coordinate (NaN, 0.5) becomes (0, 0.5) with one warning; a
                // finite lightmap pair is skipped.
                for (float* coordinates : {d.texCoord, d.lightmapCoord}) {
                    if (Finite(coordinates, 2))
                        continue;
                    Warn("draw vertex " + std::to_string(i) + ": " +
                         (coordinates == d.texCoord ? "texture" : "lightmap") +
                         " coordinate not finite, written as 0");
                    for (int k = 0; k < 2; ++k)
                        if (!std::isfinite(coordinates[k]))
                            coordinates[k] = 0.0f;
                }
            }
        }
        CLevelVertex& v = vertices[i];
        v.position = GameAxes(d.position);
        v.normal = GameAxes(d.normal);
        const float length = std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z);
        // A zero normal stays zero instead of dividing by zero.
        if (length > 0.0f)
            v.normal /= length;
        // Alpha goes in unchanged in the top byte; red, green and blue are each doubled and
        // clamped: 100 gives 200, 128 or more gives 255.
        v.colour = (static_cast<DWORD>(d.colour[3]) << 24) | (Doubled(d.colour[0]) << 16) |
                   (Doubled(d.colour[1]) << 8) | Doubled(d.colour[2]);
        v.uv0 = D3DXVECTOR2(d.texCoord[0], d.texCoord[1]);
        v.uv1 = D3DXVECTOR2(d.lightmapCoord[0], d.lightmapCoord[1]);
    }

    // Subsets and triangles, one subset per drawable surface.
    const int subsetCount = m_subsetsBefore.empty() ? 0 : m_subsetsBefore.back();
    if (subsetCount == 0)
        return Fail("no drawable surface: the level mesh would be empty");
    std::size_t triangleCount = 0;
    for (std::size_t s = 0; s < m_surfaces.size(); ++s)
        if (m_subsetOfSurface[s] >= 0)
            triangleCount += static_cast<std::size_t>(m_surfaces[s].indexCount / 3);
    if (triangleCount > kMaxModelFaces)
        return Fail(std::to_string(triangleCount) + " triangles, more than the level's " +
                    std::to_string(kMaxModelFaces));
    const std::size_t shaderCount = m_shaders.size();
    // Texture ids: 0 for none, shader i as i + 1, lightmap j as shaderCount + j + 1; with 10
    // shaders, lightmap 2 is id 13.
    const std::size_t textureCount = shaderCount + m_lightmaps.size();

    std::vector<CTriangle> triangles;
    triangles.reserve(triangleCount);
    // Indexed by subset number, so each surface's subset lands in its own slot whatever order the
    // numbers come in.
    std::unique_ptr<CMeshSubset[]> subsets(new CMeshSubset[static_cast<std::size_t>(subsetCount)]);
    D3DXVECTOR3 levelMin(kBigExtent, kBigExtent, kBigExtent);
    D3DXVECTOR3 levelMax(-kBigExtent, -kBigExtent, -kBigExtent);
    D3DMATERIAL8 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Power = 100.0f;
    for (std::size_t s = 0; s < m_surfaces.size(); ++s) {
        const int number = m_subsetOfSurface[s];
        if (number < 0)
            continue;
        const BspSurface& surface = m_surfaces[s];
        CMeshSubset& subset = subsets[static_cast<std::size_t>(number)];
        subset.Init(2);
        subset.attributeId = static_cast<DWORD>(number);
        subset.faceStart = static_cast<DWORD>(triangles.size());
        subset.faceCount = static_cast<DWORD>(surface.indexCount / 3);
        // The vertex range is the one the triangles use.
        std::int32_t lowest = surface.vertexCount, highest = -1;
        for (std::int32_t k = 0; k < surface.indexCount / 3 * 3; ++k) {
            const std::int32_t index = m_drawIndexes[static_cast<std::size_t>(surface.firstIndex + k)];
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
        }
        for (std::int32_t t = 0; t < surface.indexCount / 3; ++t) {
            CTriangle triangle;
            for (int c = 0; c < 3; ++c)
                triangle.index[c] = static_cast<WORD>(
                    surface.firstVertex + m_drawIndexes[static_cast<std::size_t>(surface.firstIndex + 3 * t + c)]);
            triangles.push_back(triangle);
        }
        subset.vertexStart = static_cast<DWORD>(surface.firstVertex + lowest);
        subset.vertexCount = static_cast<DWORD>(highest - lowest + 1);
        D3DXVECTOR3 lo(kBigExtent, kBigExtent, kBigExtent), hi(-kBigExtent, -kBigExtent, -kBigExtent);
        // The box spans every vertex in the range, including unused ones between the lowest and
        // highest.
        for (DWORD v = subset.vertexStart; v < subset.vertexStart + subset.vertexCount; ++v) {
            const D3DXVECTOR3& p = vertices[v].position;
            lo = D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        subset.box = CBoundingBox(lo, hi);
        levelMin = D3DXVECTOR3(std::min(levelMin.x, lo.x), std::min(levelMin.y, lo.y), std::min(levelMin.z, lo.z));
        levelMax = D3DXVECTOR3(std::max(levelMax.x, hi.x), std::max(levelMax.y, hi.y), std::max(levelMax.z, hi.z));
        subset.material = material;
        const std::size_t shader = static_cast<std::size_t>(surface.shader);
        // A "notex" shader gets texture 0, and then no lightmap either.
        const DWORD first = m_textureNames[shader] == "notex" ? 0 : static_cast<DWORD>(shader + 1);
        // A lightmap index outside the table is not written; the second id becomes 0.
        const bool lit = first != 0 && surface.lightmap >= 0 &&
                         static_cast<std::size_t>(surface.lightmap) < m_lightmaps.size();
        subset.textureIds[0] = first;
        subset.textureIds[1] = lit ? static_cast<DWORD>(surface.lightmap + 1 + shaderCount) : 0;
    }

    // A subset whose box is the level's own (a sky around everything) is
    // written as a point at the level box's max corner, as the level files
    // have it.
    for (int i = 0; i < subsetCount; ++i) {
        CBoundingBox& box = subsets[static_cast<std::size_t>(i)].box;
        // Exact comparison: only a subset whose box equals the whole level box on both corners is
        // collapsed.
        if (box.min == levelMin && box.max == levelMax)
            box = CBoundingBox(levelMax, levelMax);
    }

    // Sections 1 to 4 are the bulk of the file: written directly, or through
    // the shared stream writers on request (the same text).
    const bool fast = !throughStreams;
    // Cleared again: on the stream path all text comes from the stream at the end.
    text.clear();
    if (fast)
        text.reserve(vertices.size() * 240 + triangles.size() * 20 + m_leaves.size() * 200 +
                     m_brushSides.size() * 100 + 4096);
    TextOut direct(text);

    // 1. The mesh, as a text model.
    out << CLevelVertex::FVF << std::endl
        << vertices.size() << std::endl
        << triangles.size() << std::endl
        << subsetCount << std::endl
        << textureCount << std::endl
        << std::endl;
    // A zero vector comes before the level box in the model header.
    out << D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    out << CBoundingBox(levelMin, levelMax) << std::endl;
    if (fast) {
        // The header written so far goes first; the stream is then emptied, so sections from 5 on
        // follow the direct sections instead of repeating the header.
        text += std::move(out).str();
        out.str(std::string());
        for (const CLevelVertex& v : vertices) {
            direct.Vertex(v);
            direct.Char('\n');
        }
        for (const CTriangle& t : triangles) {
            direct.Triangle(t);
            direct.Char('\n');
        }
        for (int i = 0; i < subsetCount; ++i) {
            direct.Subset(subsets[static_cast<std::size_t>(i)]);
            direct.Char('\n');
        }
        direct.Int(m_nodes.size());
        direct.Char('\n');
    } else {
        // On this path every section stays in the stream until the end.
        for (const CLevelVertex& v : vertices)
            out << v << std::endl;
        for (const CTriangle& t : triangles)
            out << t << std::endl;
        for (int i = 0; i < subsetCount; ++i)
            out << subsets[static_cast<std::size_t>(i)] << std::endl;
        out << m_nodes.size() << std::endl;
    }

    // 2. Nodes.
    for (const BspNode& n : m_nodes) {
        const BspPlane& p = m_planes[static_cast<std::size_t>(n.plane)];
        D3DXVECTOR3 normal = GameAxes(p.normal);
        // CheckPlanes made this length nonzero and finite.
        normal /= std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        // The box's integer bounds are swapped into game axes like positions: mins[0], mins[2],
        // mins[1].
        const CBspNode node(normal.x, normal.y, normal.z, p.distance, static_cast<float>(n.mins[0]),
                            static_cast<float>(n.mins[2]), static_cast<float>(n.mins[1]),
                            static_cast<float>(n.maxs[0]), static_cast<float>(n.maxs[2]),
                            static_cast<float>(n.maxs[1]), n.children[0], n.children[1]);
        if (fast)
            direct.Node(node);
        else
            CBspNode::Write(out, node);
    }

    // 3. Leaves, their faces as subsets.
    if (fast) {
        direct.Int(m_leaves.size());
        direct.Char('\n');
    } else {
        out << m_leaves.size() << std::endl;
    }
    std::vector<INT> faces;
    for (const BspLeaf& l : m_leaves) {
        faces.clear();
        for (std::int32_t k = 0; k < l.leafFaceCount; ++k) {
            const int subset =
                m_subsetOfSurface[static_cast<std::size_t>(m_leafFaces[static_cast<std::size_t>(l.firstLeafFace + k)])];
            // Surfaces that draw nothing (-1) are dropped, so a leaf can list fewer subsets than
            // it had faces.
            if (subset >= 0)
                faces.push_back(subset);
        }
        const CBspLeaf leaf(l.cluster, static_cast<float>(l.mins[0]), static_cast<float>(l.mins[2]),
                            static_cast<float>(l.mins[1]), static_cast<float>(l.maxs[0]),
                            static_cast<float>(l.maxs[2]), static_cast<float>(l.maxs[1]), faces.data(),
                            static_cast<INT>(faces.size()),
                            m_leafBrushes.data() + l.firstLeafBrush, l.leafBrushCount);
        if (fast)
            direct.Leaf(leaf);
        else
            CBspLeaf::Write(out, leaf);
    }

    // 4. Brushes.
    if (fast) {
        direct.Int(m_convertedBrushes.size());
        direct.Char('\n');
        for (const CBrush& brush : m_convertedBrushes)
            direct.Brush(brush);
    } else {
        out << m_convertedBrushes.size() << std::endl;
        for (const CBrush& brush : m_convertedBrushes)
            out << brush;
    }

    // 5. Brush entities.
    std::vector<CBrushEntity*> entities;
    for (const auto& e : m_entities)
        entities.push_back(e.get());
    WriteEntitySection(out, entities);

    // 6..8. Starts: the player's, the second list (always empty), the monsters'.
    WriteStartSection(out, m_playerStarts);
    // The second start list is always written empty.
    WriteStartSection(out, std::span<const StartRecord>());
    WriteStartSection(out, m_monsterStarts);

    // 9. Items.
    WriteItemSection(out, std::span<const CItem>(m_items));

    // 10. Waypoints: positions only; the game builds its path table.
    std::vector<D3DXVECTOR3> positions;
    for (const MapWaypoint& w : m_waypoints)
        positions.push_back(w.position);
    WriteWaypointSection(out, positions, nullptr);

    // 11. Cameras.
    WriteCameraSection(out, m_cameras);
    // Checks the stream after every stream write; a direct-path failure here may leave the direct
    // sections already in text.
    if (!out)
        return Fail("the level text could not be written");
    // On the direct path this adds sections 5 to 11 after the directly written ones; on the stream
    // path it is the whole file.
    text += std::move(out).str();
    return true;
}
