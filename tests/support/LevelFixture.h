// Builds small levels in memory for the world tests: box brushes from a
// maze drawn as text, a BSP tree split along box edges over them, and brush
// entities whose brushes follow the tree's brushes in the level's table.
//
// Maze text: row r, column c is the cell x in [64c, 64c + 64], z in
// [64r, 64r + 64]. '#' a wall block from y 0 to kWallTop; '.' a floor slab
// from -kFloorDepth to 0; '~' a floor slab of "danger" planes only; ' ' (or
// any other character) nothing. Brushes are made in reading order (row by
// row, left to right).
//
// The records are made through the classes' own constructors and writers;
// WriteBspSections writes the node, leaf and brush sections of a level file.
#pragma once

#include "core/Brush.h"
#include "world/BrushEntity.h"
#include "world/Level.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace level_fixture {

constexpr float kCell = 64.0f;
constexpr float kWallTop = 128.0f;
constexpr float kFloorDepth = 16.0f;
constexpr DWORD kWallMaterial = 1;         // plane value of wall blocks
constexpr DWORD kFloorMaterial = 2;        // plane value of floor slabs
constexpr DWORD kDangerFlags = 0x40000;    // "danger"

// A box brush to build: six planes of one value, and the brush's combined flags.
struct BrushBox {
    D3DXVECTOR3 min;
    D3DXVECTOR3 max;
    DWORD planeFlags = kWallMaterial;
    DWORD flags = kWallMaterial;
};

// An entity and its brushes; the level takes the entity over.
struct EntityDesc {
    CBrushEntity* entity = nullptr;
    std::vector<BrushBox> brushes;
};

inline BrushBox Box(const D3DXVECTOR3& min, const D3DXVECTOR3& max, DWORD planeFlags = kWallMaterial,
                    DWORD flags = kWallMaterial)
{
    return BrushBox{min, max, planeFlags, flags};
}

// Centre of cell (c, r) at height y.
inline D3DXVECTOR3 CellPoint(int c, int r, float y)
{
    return D3DXVECTOR3((static_cast<float>(c) + 0.5f) * kCell, y, (static_cast<float>(r) + 0.5f) * kCell);
}

// Replaces the level's waypoints by ones at these positions.
inline void SetWaypoints(CLevel& level, const std::vector<D3DXVECTOR3>& points)
{
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = new Waypoint[points.size()];
    for (size_t i = 0; i < points.size(); ++i)
        level.m_pWaypoints[i].position = points[i];
    level.m_waypointCount = static_cast<int>(points.size());
}

// Planes in the order +x, -x, +y, -y, +z, -z, outward normals.
inline void MakeBoxBrush(CBrush& brush, const BrushBox& box)
{
    brush.Init(6);
    brush.SetPlane(0, D3DXVECTOR4(1, 0, 0, box.max.x), box.planeFlags);
    brush.SetPlane(1, D3DXVECTOR4(-1, 0, 0, -box.min.x), box.planeFlags);
    brush.SetPlane(2, D3DXVECTOR4(0, 1, 0, box.max.y), box.planeFlags);
    brush.SetPlane(3, D3DXVECTOR4(0, -1, 0, -box.min.y), box.planeFlags);
    brush.SetPlane(4, D3DXVECTOR4(0, 0, 1, box.max.z), box.planeFlags);
    brush.SetPlane(5, D3DXVECTOR4(0, 0, -1, -box.min.z), box.planeFlags);
    brush.flags = box.flags;
}

inline std::vector<BrushBox> MazeBrushes(const std::vector<std::string>& rows)
{
    std::vector<BrushBox> boxes;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const float x0 = static_cast<float>(c) * kCell;
            const float z0 = static_cast<float>(r) * kCell;
            switch (rows[r][c]) {
            case '#':
                boxes.push_back(Box({x0, 0, z0}, {x0 + kCell, kWallTop, z0 + kCell}));
                break;
            case '.':
                boxes.push_back(Box({x0, -kFloorDepth, z0}, {x0 + kCell, 0, z0 + kCell}, kFloorMaterial,
                                    kFloorMaterial));
                break;
            case '~':
                boxes.push_back(
                    Box({x0, -kFloorDepth, z0}, {x0 + kCell, 0, z0 + kCell}, kDangerFlags, kDangerFlags));
                break;
            default:
                break;
            }
        }
    }
    return boxes;
}

namespace detail {

struct NodeRecord {
    int axis = 0;
    float split = 0.0f;
    D3DXVECTOR3 min, max;
    INT first = 0;
    INT second = 0;
};

struct LeafRecord {
    D3DXVECTOR3 min, max;
    std::vector<INT> brushes;
};

inline float Axis(const D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

class TreeBuilder {
public:
    TreeBuilder(const std::vector<BrushBox>& boxes, size_t leafBrushes) : m_boxes(boxes), m_leafBrushes(leafBrushes)
    {
    }

    INT Build(const std::vector<INT>& items, int depth)
    {
        D3DXVECTOR3 lo(3.4e38f, 3.4e38f, 3.4e38f);
        D3DXVECTOR3 hi(-3.4e38f, -3.4e38f, -3.4e38f);
        for (const INT i : items) {
            const BrushBox& b = m_boxes[static_cast<size_t>(i)];
            lo = D3DXVECTOR3(std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z));
            hi = D3DXVECTOR3(std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z));
        }
        if (items.empty())
            lo = hi = D3DXVECTOR3(0, 0, 0);
        if (items.size() > m_leafBrushes && depth < 40) {
            const D3DXVECTOR3 size = hi - lo;
            const int axis = size.x >= size.z ? (size.x >= size.y ? 0 : 1) : (size.z >= size.y ? 2 : 1);
            float split = 0.0f;
            if (ChooseSplit(items, axis, Axis(lo, axis), split)) {
                std::vector<INT> front;
                std::vector<INT> back;
                for (const INT i : items) {
                    const BrushBox& b = m_boxes[static_cast<size_t>(i)];
                    if (Axis(b.max, axis) > split)
                        front.push_back(i);
                    if (Axis(b.min, axis) < split)
                        back.push_back(i);
                }
                if (front.size() < items.size() && back.size() < items.size()) {
                    const INT index = static_cast<INT>(nodes.size());
                    nodes.push_back(NodeRecord{axis, split, lo, hi, 0, 0});
                    const INT first = Build(front, depth + 1);
                    const INT second = Build(back, depth + 1);
                    nodes[static_cast<size_t>(index)].first = first;
                    nodes[static_cast<size_t>(index)].second = second;
                    return index;
                }
            }
        }
        leaves.push_back(LeafRecord{lo, hi, items});
        return LeafReference(static_cast<INT>(leaves.size() - 1));
    }

    std::vector<NodeRecord> nodes;
    std::vector<LeafRecord> leaves;

private:
    // The median of the boxes' low edges above the low bound.
    bool ChooseSplit(const std::vector<INT>& items, int axis, float low, float& split) const
    {
        std::vector<float> edges;
        for (const INT i : items) {
            const float e = Axis(m_boxes[static_cast<size_t>(i)].min, axis);
            if (e > low)
                edges.push_back(e);
        }
        if (edges.empty())
            return false;
        std::sort(edges.begin(), edges.end());
        split = edges[edges.size() / 2];
        return true;
    }

    const std::vector<BrushBox>& m_boxes;
    size_t m_leafBrushes;
};

}  // namespace detail

// Replaces the level's nodes, leaves, brushes and entities: the world boxes
// (in the tree) first, then each entity's boxes (left out of the tree). Each
// entity gets its rest box (the bounds of its boxes) and brush range, the
// level's brushes and Reset(0, 0) (so state 1; effects added before are
// deleted by Init). Without world boxes there is no tree.
inline void BuildLevel(CLevel& level, const std::vector<BrushBox>& world, std::vector<EntityDesc> entities = {},
                       size_t leafBrushes = 8)
{
    size_t total = world.size();
    for (const EntityDesc& e : entities)
        total += e.brushes.size();
    level.CreateBrushes(static_cast<int>(total));
    for (size_t i = 0; i < world.size(); ++i)
        MakeBoxBrush(level.m_pBrushes[i], world[i]);

    level.CreateNodes(0);
    level.CreateLeaves(0);
    if (!world.empty()) {
        std::vector<INT> all(world.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<INT>(i);
        detail::TreeBuilder tree(world, leafBrushes);
        const INT root = tree.Build(all, 0);
        if (tree.nodes.empty()) {
            // A single leaf: a root node over it and an empty leaf.
            tree.leaves.push_back(detail::LeafRecord{tree.leaves[0].min, tree.leaves[0].min, {}});
            tree.nodes.push_back(
                detail::NodeRecord{0, 0.0f, tree.leaves[0].min, tree.leaves[0].max, root, LeafReference(1)});
        }
        level.CreateNodes(static_cast<int>(tree.nodes.size()));
        for (size_t i = 0; i < tree.nodes.size(); ++i) {
            const detail::NodeRecord& n = tree.nodes[i];
            const D3DXVECTOR3 normal(n.axis == 0 ? 1.0f : 0.0f, n.axis == 1 ? 1.0f : 0.0f, n.axis == 2 ? 1.0f : 0.0f);
            level.m_pNodes[i] = CBspNode(normal.x, normal.y, normal.z, n.split, n.min.x, n.min.y, n.min.z, n.max.x,
                                         n.max.y, n.max.z, n.first, n.second);
        }
        level.CreateLeaves(static_cast<int>(tree.leaves.size()));
        for (size_t i = 0; i < tree.leaves.size(); ++i) {
            const detail::LeafRecord& l = tree.leaves[i];
            const CBspLeaf leaf(static_cast<INT>(i), l.min.x, l.min.y, l.min.z, l.max.x, l.max.y, l.max.z, nullptr, 0,
                                l.brushes.data(), static_cast<INT>(l.brushes.size()));
            // Leaves live in the level's own array: copied in through their text form.
            std::stringstream text;
            CBspLeaf::Write(text, leaf);
            CBspLeaf::Read(text, level.m_pLeaves[i]);
        }
    }

    level.CreateEntities(static_cast<int>(entities.size()));
    size_t next = world.size();
    for (size_t k = 0; k < entities.size(); ++k) {
        EntityDesc& desc = entities[k];
        D3DXVECTOR3 lo(0, 0, 0);
        D3DXVECTOR3 hi(0, 0, 0);
        for (size_t b = 0; b < desc.brushes.size(); ++b) {
            const BrushBox& box = desc.brushes[b];
            MakeBoxBrush(level.m_pBrushes[next + b], box);
            lo = b == 0 ? box.min : D3DXVECTOR3(std::min(lo.x, box.min.x), std::min(lo.y, box.min.y),
                                                std::min(lo.z, box.min.z));
            hi = b == 0 ? box.max : D3DXVECTOR3(std::max(hi.x, box.max.x), std::max(hi.y, box.max.y),
                                                std::max(hi.z, box.max.z));
        }
        desc.entity->Init(lo, hi, 0, 0, static_cast<int>(next), static_cast<int>(desc.brushes.size()));
        desc.entity->SetLevelBrushes(level.m_pBrushes, level.m_brushCount);
        desc.entity->Reset(0, 0);
        level.m_ppEntities[k] = desc.entity;
        next += desc.brushes.size();
    }
}

inline void BuildMaze(CLevel& level, const std::vector<std::string>& rows, std::vector<EntityDesc> entities = {},
                      size_t leafBrushes = 8)
{
    BuildLevel(level, MazeBrushes(rows), std::move(entities), leafBrushes);
}

// The node, leaf and brush sections of a level file, through the records' writers.
inline void WriteBspSections(std::ostream& os, const CLevel& level)
{
    os << level.m_nodeCount << std::endl;
    for (int i = 0; i < level.m_nodeCount; ++i)
        CBspNode::Write(os, level.m_pNodes[i]);
    os << level.m_leafCount << std::endl;
    for (int i = 0; i < level.m_leafCount; ++i)
        CBspLeaf::Write(os, level.m_pLeaves[i]);
    os << level.m_brushCount << std::endl;
    for (int i = 0; i < level.m_brushCount; ++i)
        os << level.m_pBrushes[i];
}

// A level mesh (text model record) over the maze's floor cells ('.' and '~')
// in reading order: one subset per cell, a quad of 4 vertices and 2 faces at
// y 0, file texture ids 1 (surface) and 2 (lightmap). The maze needs a floor cell.
inline std::string MazeMeshText(const std::vector<std::string>& rows)
{
    std::vector<std::pair<float, float>> cells;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '.' || rows[r][c] == '~')
                cells.emplace_back(static_cast<float>(c) * kCell, static_cast<float>(r) * kCell);
    std::ostringstream os;
    os.precision(20);
    os << CLevelVertex::FVF << '\n' << cells.size() * 4 << '\n' << cells.size() * 2 << '\n' << cells.size() << "\n4\n";
    os << "0 0 0\n";
    os << "0 0 0\n" << static_cast<float>(rows[0].size()) * kCell << " 0 " << static_cast<float>(rows.size()) * kCell
       << '\n';
    for (const auto& [x, z] : cells) {
        for (int k = 0; k < 4; ++k) {
            const float u = static_cast<float>(k & 1);
            const float v = static_cast<float>(k >> 1);
            os << x + u * kCell << " 0 " << z + v * kCell << " 0 1 0 4294967295 " << u << ' ' << v << ' '
               << u * 0.5f << ' ' << v * 0.25f << '\n';
        }
    }
    for (size_t i = 0; i < cells.size(); ++i)
        os << i * 4 << ' ' << i * 4 + 2 << ' ' << i * 4 + 1 << '\n'
           << i * 4 + 1 << ' ' << i * 4 + 2 << ' ' << i * 4 + 3 << '\n';
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& [x, z] = cells[i];
        os << i << '\n' << i * 2 << " 2\n" << i * 4 << " 4\n";
        os << "1 1 1 1 0 0 0 1 1 1 1 1 0 0 0 0 100\n";
        os << "2 1 2 " << x << " 0 " << z << ' ' << x + kCell << " 0 " << z + kCell << '\n';
    }
    return os.str();
}

}  // namespace level_fixture
