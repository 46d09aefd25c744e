// Level meshes for the drawing tests: quads (one subset each, two triangles,
// level vertices) read into a level through the text model reader, BSP trees
// made by hand, and mazes from LevelFixture.h given a mesh whose leaves list
// the faces of their brushes.
//
// - Subset i is face i; its material's Power is i, so a recorded draw tells
//   which subset it drew (DrawnSubsets).
// - A face's corners run clockwise seen from its front: top-left, top-right,
//   bottom-right, bottom-left. Surface coordinates (set 0) go from (0, 0) at
//   the top-left to (1, 1); lightmap coordinates (set 1) run mirrored left to
//   right, so a test can tell which set a stage read.
// - Texture ids are absolute (the level's texture-id base stays 0); the
//   reader refuses ids at or above the texture manager's capacity.
#pragma once

#include "platform/d3d8/common/CallLog.h"
#include "support/LevelFixture.h"
#include "world/Level.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace level_mesh {

// How a face looks: surface and lightmap texture ids, vertex colour, and how
// many texture ids its subset record holds (the level expects 2).
struct Look {
    DWORD surface = 0;
    DWORD lightmap = 0;
    D3DCOLOR colour = 0xFFFFFFFF;
    WORD textureCount = 2;
};

struct Face {
    D3DXVECTOR3 corners[4];
    D3DXVECTOR3 normal;
    Look look;
};

enum Side { kPlusX, kMinusX, kPlusY, kMinusY, kPlusZ, kMinusZ };

// A side of a box, seen from outside.
inline Face BoxSide(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, Side side, const Look& look = {})
{
    Face f;
    f.look = look;
    using V = D3DXVECTOR3;
    switch (side) {
    case kMinusZ:  // seen from -z: right is +x
        f.corners[0] = V(lo.x, hi.y, lo.z), f.corners[1] = V(hi.x, hi.y, lo.z);
        f.corners[2] = V(hi.x, lo.y, lo.z), f.corners[3] = V(lo.x, lo.y, lo.z);
        f.normal = V(0, 0, -1);
        break;
    case kPlusZ:  // seen from +z: right is -x
        f.corners[0] = V(hi.x, hi.y, hi.z), f.corners[1] = V(lo.x, hi.y, hi.z);
        f.corners[2] = V(lo.x, lo.y, hi.z), f.corners[3] = V(hi.x, lo.y, hi.z);
        f.normal = V(0, 0, 1);
        break;
    case kMinusX:  // seen from -x: right is -z
        f.corners[0] = V(lo.x, hi.y, hi.z), f.corners[1] = V(lo.x, hi.y, lo.z);
        f.corners[2] = V(lo.x, lo.y, lo.z), f.corners[3] = V(lo.x, lo.y, hi.z);
        f.normal = V(-1, 0, 0);
        break;
    case kPlusX:  // seen from +x: right is +z
        f.corners[0] = V(hi.x, hi.y, lo.z), f.corners[1] = V(hi.x, hi.y, hi.z);
        f.corners[2] = V(hi.x, lo.y, hi.z), f.corners[3] = V(hi.x, lo.y, lo.z);
        f.normal = V(1, 0, 0);
        break;
    case kPlusY:  // seen from above, +z up the picture
        f.corners[0] = V(lo.x, hi.y, hi.z), f.corners[1] = V(hi.x, hi.y, hi.z);
        f.corners[2] = V(hi.x, hi.y, lo.z), f.corners[3] = V(lo.x, hi.y, lo.z);
        f.normal = V(0, 1, 0);
        break;
    case kMinusY:
        f.corners[0] = V(hi.x, lo.y, hi.z), f.corners[1] = V(lo.x, lo.y, hi.z);
        f.corners[2] = V(lo.x, lo.y, lo.z), f.corners[3] = V(hi.x, lo.y, lo.z);
        f.normal = V(0, -1, 0);
        break;
    }
    return f;
}

// The faces as a text model of level vertices: subset i = face i.
inline std::string TextModel(const std::vector<Face>& faces)
{
    D3DXVECTOR3 lo = faces.empty() ? D3DXVECTOR3(0, 0, 0) : faces[0].corners[0];
    D3DXVECTOR3 hi = lo;
    for (const Face& f : faces) {
        for (const D3DXVECTOR3& c : f.corners) {
            lo = D3DXVECTOR3(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
            hi = D3DXVECTOR3(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
        }
    }
    std::ostringstream s;
    s.precision(9);
    const size_t n = faces.size();
    s << CLevelVertex::FVF << "\n" << 4 * n << "\n" << 2 * n << "\n" << n << "\n0\n0 0 0\n";
    s << lo.x << ' ' << lo.y << ' ' << lo.z << ' ' << hi.x << ' ' << hi.y << ' ' << hi.z << "\n";
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Face& f : faces) {
        for (int k = 0; k < 4; ++k) {
            const D3DXVECTOR3& p = f.corners[k];
            s << p.x << ' ' << p.y << ' ' << p.z << ' ' << f.normal.x << ' ' << f.normal.y << ' ' << f.normal.z
              << ' ' << f.look.colour << ' ' << kUv[k][0] << ' ' << kUv[k][1] << ' ' << 1.0f - kUv[k][0] << ' '
              << kUv[k][1] << "\n";
        }
    }
    for (size_t i = 0; i < n; ++i)
        s << 4 * i << ' ' << 4 * i + 1 << ' ' << 4 * i + 2 << ' ' << 4 * i << ' ' << 4 * i + 2 << ' ' << 4 * i + 3
          << "\n";
    for (size_t i = 0; i < n; ++i) {
        const Face& f = faces[i];
        s << i << "\n" << 2 * i << " 2\n" << 4 * i << " 4\n";
        s << "1 1 1 1  0 0 0 1  0 0 0 0  0 0 0 0  " << i << "\n";
        s << f.look.textureCount;
        if (f.look.textureCount > 0)
            s << ' ' << f.look.surface;
        if (f.look.textureCount > 1)
            s << ' ' << f.look.lightmap;
        for (WORD t = 2; t < f.look.textureCount; ++t)
            s << " 0";
        s << "\n" << lo.x << ' ' << lo.y << ' ' << lo.z << ' ' << hi.x << ' ' << hi.y << ' ' << hi.z << "\n";
    }
    return s.str();
}

// Reads the faces into the level's mesh (needs g_pd3dDevice); false when the
// reader refused them.
inline bool ReadMesh(CLevel& level, const std::vector<Face>& faces)
{
    std::istringstream in(TextModel(faces));
    in >> static_cast<CMeshModel&>(level);
    return static_cast<bool>(in) && level.GetSubsetCount() == faces.size();
}

// Gives leaf i the face list, keeping its box and brushes.
inline void SetLeafFaces(CLevel& level, int i, const std::vector<INT>& faces)
{
    const CBspLeaf& old = level.m_pLeaves[i];
    const std::vector<INT> brushes(old.brushes, old.brushes + std::max(old.brushCount, 0));
    const CBspLeaf leaf(old.cluster, old.min.x, old.min.y, old.min.z, old.max.x, old.max.y, old.max.z, faces.data(),
                        static_cast<INT>(faces.size()), brushes.data(), static_cast<INT>(brushes.size()));
    std::stringstream text;
    CBspLeaf::Write(text, leaf);
    CBspLeaf::Read(text, level.m_pLeaves[i]);
}

// A leaf of a tree made by hand.
struct LeafSpec {
    D3DXVECTOR3 min;
    D3DXVECTOR3 max;
    std::vector<INT> faces;
};

// Replaces the level's nodes and leaves.
inline void SetTree(CLevel& level, const std::vector<CBspNode>& nodes, const std::vector<LeafSpec>& leaves)
{
    level.CreateNodes(static_cast<int>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        level.m_pNodes[i] = nodes[i];
    level.CreateLeaves(static_cast<int>(leaves.size()));
    for (size_t i = 0; i < leaves.size(); ++i) {
        const LeafSpec& l = leaves[i];
        const CBspLeaf leaf(static_cast<INT>(i), l.min.x, l.min.y, l.min.z, l.max.x, l.max.y, l.max.z,
                            l.faces.data(), static_cast<INT>(l.faces.size()), nullptr, 0);
        std::stringstream text;
        CBspLeaf::Write(text, leaf);
        CBspLeaf::Read(text, level.m_pLeaves[i]);
    }
}

// A maze's faces: each wall block's sides towards a cell without a wall
// (outside the maze counts as open), then each floor slab's top, in brush
// order; brushFaces[b] lists the faces of brush b.
struct MazeMesh {
    std::vector<Face> faces;
    std::vector<std::vector<INT>> brushFaces;
};

inline MazeMesh MazeFaces(const std::vector<std::string>& rows, const Look& wall, const Look& floor)
{
    using level_fixture::kCell;
    auto isWall = [&rows](int r, int c) {
        return r >= 0 && r < static_cast<int>(rows.size()) && c >= 0 && c < static_cast<int>(rows[r].size()) &&
               rows[r][c] == '#';
    };
    MazeMesh mesh;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const char cell = rows[r][c];
            if (cell != '#' && cell != '.' && cell != '~')
                continue;
            std::vector<INT> own;
            const D3DXVECTOR3 lo(c * kCell, cell == '#' ? 0.0f : -level_fixture::kFloorDepth, r * kCell);
            const D3DXVECTOR3 hi(lo.x + kCell, cell == '#' ? level_fixture::kWallTop : 0.0f, lo.z + kCell);
            auto add = [&](Side side, const Look& look) {
                own.push_back(static_cast<INT>(mesh.faces.size()));
                mesh.faces.push_back(BoxSide(lo, hi, side, look));
            };
            if (cell == '#') {
                if (!isWall(r - 1, c))
                    add(kMinusZ, wall);
                if (!isWall(r + 1, c))
                    add(kPlusZ, wall);
                if (!isWall(r, c - 1))
                    add(kMinusX, wall);
                if (!isWall(r, c + 1))
                    add(kPlusX, wall);
            } else {
                add(kPlusY, floor);
            }
            mesh.brushFaces.push_back(std::move(own));
        }
    }
    return mesh;
}

// Every leaf of the level lists the faces of its brushes (a brush's faces
// from mesh.brushFaces; brushes outside it have none).
inline void ListBrushFaces(CLevel& level, const MazeMesh& mesh)
{
    for (int i = 0; i < level.m_leafCount; ++i) {
        const CBspLeaf& leaf = level.m_pLeaves[i];
        std::vector<INT> faces;
        for (INT b = 0; b < leaf.brushCount; ++b) {
            const INT brush = leaf.brushes[b];
            if (brush >= 0 && static_cast<size_t>(brush) < mesh.brushFaces.size())
                faces.insert(faces.end(), mesh.brushFaces[brush].begin(), mesh.brushFaces[brush].end());
        }
        SetLeafFaces(level, i, faces);
    }
}

// BuildMaze, then the maze's faces as the level mesh, each leaf listing the
// faces of its brushes, and one more face per entity (the top of its rest
// box, looking like entityLooks[k], else like the walls) as its face range.
inline bool BuildMazeWithMesh(CLevel& level, const std::vector<std::string>& rows, const Look& wall,
                              const Look& floor, std::vector<level_fixture::EntityDesc> entities = {},
                              const std::vector<Look>& entityLooks = {}, size_t leafBrushes = 8)
{
    level_fixture::BuildMaze(level, rows, std::move(entities), leafBrushes);
    MazeMesh mesh = MazeFaces(rows, wall, floor);
    for (int k = 0; k < level.m_entityCount; ++k) {
        CBrushEntity* e = level.m_ppEntities[k];
        e->m_firstFace = static_cast<int>(mesh.faces.size());
        e->m_faceCount = 1;
        const Look look = static_cast<size_t>(k) < entityLooks.size() ? entityLooks[k] : wall;
        mesh.faces.push_back(BoxSide(e->m_restBox.min, e->m_restBox.max, kPlusY, look));
    }
    if (!ReadMesh(level, mesh.faces))
        return false;
    ListBrushFaces(level, mesh);
    return true;
}

// The level-mesh subsets drawn, in order (draws of level vertices; the
// subset read from the material's Power).
inline std::vector<int> DrawnSubsets(const d3d::CallLog& log)
{
    std::vector<int> out;
    for (const d3d::RecordedCall& call : log.calls) {
        if (call.name.rfind("Draw", 0) == 0 && call.state && call.state->vertexShader == CLevelVertex::FVF)
            out.push_back(static_cast<int>(call.state->material.Power));
    }
    return out;
}

}  // namespace level_mesh
