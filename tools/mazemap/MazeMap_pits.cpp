// Pits: trapdoors open and falling slabs fall away, so a pit lies under
// each. Its floor is danger floor kMazePitDepth below the floor top; the
// floor slabs around reach down as deep (the world's bottom is lowered for
// a maze with pits), so they are its sides. A slide floor, which never
// opens, gets a plain slab under its entity instead.
#include "tools/mazemap/MazeMapBuilder.h"

namespace mazemap {

bool MazeMapBuilder::HasPits() const
{
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (IsPit(m_maze.At(r, c)))
                return true;
    return false;
}

void MazeMapBuilder::BuildPits()
{
    if (m_zMin >= -kMazeFloorThickness)
        return;
    const int wall = RoleShader("wall");
    const int floor = RoleShader("floor");
    const int danger = RoleShader("danger");
    const int dangerSlab = NamedFlagShader("danger");
    const float h = kMazeCell / 2;
    const float depth = kMazePitDepth;

    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const char s = m_maze.At(r, c);
            CellParts& parts = m_cells[static_cast<std::size_t>(r * m_columns + c)];
            if (s == 'G') {
                parts.pitBrush = AddBrush(CellBox(r, c, m_zMin, -kMazeFloorThickness), floor);
                continue;
            }
            if (!IsPit(s))
                continue;
            const Vec3 centre = CellCentre(r, c);
            parts.pitBrush = AddBrush(CellBox(r, c, m_zMin, -depth), dangerSlab);
            parts.pitFaces.push_back(
                AddQuad(danger, {centre.x - h, centre.y - h, -depth}, {kMazeCell, 0, 0}, {0, kMazeCell, 0}, {0, 0, 1}));
            // A side towards every neighbour that is not a pit too: the face of its slab.
            struct Side {
                int dr, dc;
                Vec3 out;  // from the pit's centre towards the neighbour
            };
            static const Side sides[4] = {{-1, 0, {0, 1, 0}}, {1, 0, {0, -1, 0}}, {0, 1, {1, 0, 0}}, {0, -1, {-1, 0, 0}}};
            for (const Side& side : sides) {
                if (IsPit(m_maze.At(r + side.dr, c + side.dc)))
                    continue;
                const Vec3 mid = centre + side.out * h;
                const Vec3 along = side.out.x != 0 ? Vec3{0, kMazeCell, 0} : Vec3{kMazeCell, 0, 0};
                parts.pitFaces.push_back(AddQuad(wall, Vec3{mid.x, mid.y, -depth} - along * 0.5f, along,
                                                 {0, 0, depth}, side.out * -1.0f));
            }
        }
    }
}

} // namespace mazemap
