// Lightmaps and the light grid: ambient plus one light, shadows cast by the
// walls (traced through the grid cell by cell). Light is worked out as
// exposure 0..255 and stored so that 255 shows a texture at its own colour
// once the converter has brightened it and the level pass doubled it.
#include <algorithm>
#include <cmath>

#include "tools/mazemap/MazeMapBuilder.h"

namespace mazemap {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSurfaceOffset = 1.0f;  // sample points sit this far off their surface
constexpr float kGridSize[3] = {64.0f, 64.0f, 128.0f};

// Exposure 0..255 as a lightmap byte, 0..kMazeLightmapFull.
std::uint8_t Level(float exposure)
{
    return static_cast<std::uint8_t>(std::clamp(exposure, 0.0f, 255.0f) * kMazeLightmapFull / 255.0f + 0.5f);
}
} // namespace

Vec3 MazeMapBuilder::LightPosition() const
{
    if (m_maze.lightSet)
        return {kMazeCell * m_maze.lightColumn, kMazeCell * (static_cast<float>(m_rows - 1) - m_maze.lightRow),
                m_maze.lightHeight};
    return {kMazeCell * static_cast<float>(m_columns - 1) / 2, kMazeCell * static_cast<float>(m_rows - 1) / 2,
            kMazeCell * static_cast<float>(std::max(m_rows, m_columns))};
}

bool MazeMapBuilder::Shadowed(Vec3 from, Vec3 to) const
{
    // Walk the cells the segment crosses in the XY plane (cell c spans
    // [64c - 32, 64c + 32]); a wall cell blocks where the segment passes it
    // below the wall top.
    const float gx = (from.x + kMazeCell / 2) / kMazeCell;
    const float gy = (from.y + kMazeCell / 2) / kMazeCell;
    const float dx = (to.x - from.x) / kMazeCell;
    const float dy = (to.y - from.y) / kMazeCell;
    int cx = static_cast<int>(std::floor(gx));
    int cy = static_cast<int>(std::floor(gy));
    const int stepX = dx > 0 ? 1 : -1;
    const int stepY = dy > 0 ? 1 : -1;
    const float inf = 1e30f;
    const float deltaX = dx != 0 ? std::fabs(1.0f / dx) : inf;
    const float deltaY = dy != 0 ? std::fabs(1.0f / dy) : inf;
    float nextX = dx != 0 ? (dx > 0 ? (static_cast<float>(cx) + 1 - gx) : (gx - static_cast<float>(cx))) * deltaX : inf;
    float nextY = dy != 0 ? (dy > 0 ? (static_cast<float>(cy) + 1 - gy) : (gy - static_cast<float>(cy))) * deltaY : inf;
    float t = 0;
    for (int guard = 0; guard < 4 * (m_rows + m_columns) + 8; ++guard) {
        const float tEnd = std::min({nextX, nextY, 1.0f});
        const int row = m_rows - 1 - cy;
        if (m_maze.At(row, cx) == '#') {
            const float zLow = std::min(from.z + (to.z - from.z) * t, from.z + (to.z - from.z) * tEnd);
            const float zHigh = std::max(from.z + (to.z - from.z) * t, from.z + (to.z - from.z) * tEnd);
            if (zLow < m_wallHeight && zHigh > 0)
                return true;
        }
        if (tEnd >= 1.0f)
            return false;
        if (nextX < nextY) {
            cx += stepX;
            t = nextX;
            nextX += deltaX;
        } else {
            cy += stepY;
            t = nextY;
            nextY += deltaY;
        }
    }
    return false;
}

float MazeMapBuilder::LightAt(Vec3 point, Vec3 normal) const
{
    const Vec3 light = LightPosition();
    float level = static_cast<float>(m_maze.ambient);
    const Vec3 toLight = Normalized(light - point);
    const float facing = Dot(toLight, normal);
    if (facing > 0 && !Shadowed(point + normal * kSurfaceOffset, light))
        level += static_cast<float>(m_maze.brightness) * facing;
    return std::min(level, 255.0f);
}

float MazeMapBuilder::OpenLight() const
{
    return std::min(static_cast<float>(m_maze.ambient + m_maze.brightness), 255.0f);
}

void MazeMapBuilder::PackLightmaps()
{
    // Shelves of blocks, left to right, top to bottom, page after page.
    int page = -1, x = kBspLightmapSize, y = 0, shelf = 0;
    for (Quad& quad : m_quads) {
        if (!quad.lit) {
            quad.lightmap = -1;
            continue;
        }
        quad.lmW = static_cast<int>(std::ceil(Length(quad.u) / kLuxel)) + 1;
        quad.lmH = static_cast<int>(std::ceil(Length(quad.v) / kLuxel)) + 1;
        if (x + quad.lmW > kBspLightmapSize) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (page < 0 || y + quad.lmH > kBspLightmapSize) {
            ++page;
            m_lightmaps.emplace_back();
            x = 0;
            y = 0;
            shelf = 0;
        }
        quad.lightmap = page;
        quad.lmX = x;
        quad.lmY = y;
        x += quad.lmW;
        shelf = std::max(shelf, quad.lmH);
    }
}

void MazeMapBuilder::BakeLightmaps()
{
    for (const Quad& quad : m_quads) {
        if (quad.lightmap < 0)
            continue;
        BspLightmap& map = m_lightmaps[static_cast<std::size_t>(quad.lightmap)];
        const float lu = Length(quad.u), lv = Length(quad.v);
        const Vec3 du = Normalized(quad.u), dv = Normalized(quad.v);
        for (int j = 0; j < quad.lmH; ++j) {
            for (int i = 0; i < quad.lmW; ++i) {
                // Sample inside the face, never on its edge (a neighbour wall starts there).
                const float a = std::clamp(static_cast<float>(i) * kLuxel, 0.5f, lu - 0.5f);
                const float b = std::clamp(static_cast<float>(j) * kLuxel, 0.5f, lv - 0.5f);
                const std::uint8_t v = Level(LightAt(quad.corner + du * a + dv * b, quad.normal));
                std::uint8_t* texel = map.texels[quad.lmY + j][quad.lmX + i];
                texel[0] = texel[1] = texel[2] = v;
            }
        }
    }
}

void MazeMapBuilder::BakeLightGrid()
{
    // Grid points over the world model's box, as Quake III lays them out.
    const BspModel& world = m_models[0];
    float origin[3];
    int counts[3];
    for (int i = 0; i < 3; ++i) {
        origin[i] = kGridSize[i] * std::ceil(world.mins[i] / kGridSize[i]);
        const float top = kGridSize[i] * std::floor(world.maxs[i] / kGridSize[i]);
        counts[i] = static_cast<int>((top - origin[i]) / kGridSize[i]) + 1;
    }
    const Vec3 light = LightPosition();
    for (int z = 0; z < counts[2]; ++z)
        for (int y = 0; y < counts[1]; ++y)
            for (int x = 0; x < counts[0]; ++x) {
                const Vec3 p{origin[0] + kGridSize[0] * static_cast<float>(x),
                             origin[1] + kGridSize[1] * static_cast<float>(y),
                             origin[2] + kGridSize[2] * static_cast<float>(z) + kSurfaceOffset};
                const Vec3 d = Normalized(light - p);
                BspLightGridPoint point{};
                const std::uint8_t ambient = Level(static_cast<float>(m_maze.ambient));
                const std::uint8_t directed = Shadowed(p, light) ? 0 : Level(static_cast<float>(m_maze.brightness));
                for (int k = 0; k < 3; ++k) {
                    point.ambient[k] = ambient;
                    point.directed[k] = directed;
                }
                point.direction[0] = static_cast<std::uint8_t>(std::acos(std::clamp(d.z, -1.0f, 1.0f)) * 255.0f / (2 * kPi));
                point.direction[1] = static_cast<std::uint8_t>(
                    static_cast<int>(std::atan2(d.y, d.x) * 255.0f / (2 * kPi) + 256.0f) & 0xFF);
                m_lightGrid.push_back(point);
            }
}

} // namespace mazemap
