#include "tools/content/LevelChecks.h"

#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "tools/mazemap/MazeMap.h"
#include "core/Brush.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>

namespace content {

namespace {

// The player's model on foot, the first of its models (the level start's).
const char* const kPlayerModel[] = {"3d_datas\\greedys"};

// The frame's camera: the mode a level start forces (unless 0), the distance
// factor and orbit pitch it places it with; the level start's projection.
constexpr int kDefaultCameraMode = 1;
constexpr float kCameraDistance = 3.5f;
constexpr float kCameraPitch = 15.0f;
constexpr float kFieldOfView = 0.7853982f;
constexpr float kAspect = 4.0f / 3.0f;

// Cells a player can stand in: not walls, the player's barriers, blocks,
// posts or danger floor (which takes a life).
bool PlayerStands(char s) { return s != '\0' && std::string_view("#+&%OBCLR!").find(s) == std::string_view::npos; }

// Top of the highest brush (walls and entities): above it nothing blocks.
float HighestBrushTop(const CLevel& level)
{
    float top = 0.0f;
    for (int b = 0; b < level.m_brushCount; ++b) {
        const CBrush& brush = level.m_pBrushes[b];
        for (int k = 0; k < brush.planeCount; ++k)
            if (brush.planes[k].y > 0.999f)
                top = std::max(top, brush.planes[k].w);
    }
    return top;
}

// The level's camera sweep along the line from eye down to point. The sweep
// is exact for short moves only (a brush counts as met when the move's box
// meets it), so the line is swept in short steps where it is below `top`.
// False with the height of the first step that meets a brush.
bool LineClear(CLevel& level, const D3DXVECTOR3& eye, const D3DXVECTOR3& point, float top, float& blockedAt)
{
    constexpr float kStep = 2.0f;
    const D3DXVECTOR3 line = point - eye;
    const float length = D3DXVec3Length(&line);
    if (!(length > 0.0f) || !(eye.y > point.y))
        return !level.TestSweep(eye, point, 0.0f, kMaskCamera);
    // From the point back up the line to where it passes the highest top.
    const float span = std::min(1.0f, (top + kStep - point.y) / (eye.y - point.y));
    const int steps = static_cast<int>(std::ceil(span * length / kStep));
    D3DXVECTOR3 from = point;
    for (int i = 1; i <= steps; ++i) {
        const D3DXVECTOR3 to = point - line * (span * static_cast<float>(i) / static_cast<float>(steps));
        if (level.TestSweep(to, from, 0.0f, kMaskCamera)) {
            blockedAt = to.y;
            return false;
        }
        from = to;
    }
    return true;
}

std::string CellName(const MazeText& maze, int row, int column)
{
    std::ostringstream s;
    s << "line " << maze.lineNumbers[static_cast<std::size_t>(row)] << ", column " << column + 1 << " ('"
      << maze.At(row, column) << "')";
    return s.str();
}

} // namespace

LevelViewer::LevelViewer() = default;
LevelViewer::~LevelViewer() = default;

bool LevelViewer::Load(std::string& error)
{
    m_world = std::make_unique<CMazeWorld>(8, 8);
    if (FAILED(m_world->CreatePlayerMesh(0, kPlayerModel, 1, 0)) || !m_world->Player(0)) {
        error = std::string("the player's model ") + kPlayerModel[0] + " does not load";
        m_world.reset();
        return false;
    }
    return true;
}

bool LevelViewer::CheckCameraSight(CLevel& level, const MazeText& maze, std::string& error)
{
    if (!m_world) {
        error = "no player model for the camera check";
        return false;
    }
    CPlayer& player = *m_world->Player(0);
    player.Reset(&level, 1, 1);
    player.SelectModelForState();
    player.m_camera.SetProjection(kFieldOfView, kAspect, 1.0f, 2400.0f);
    // Standing on the floor (y 0): the volume's bottom there.
    const float stand = (player.m_volume.max.y - player.m_volume.min.y) / 2.0f;
    const float top = HighestBrushTop(level);
    for (int r = 0; r < maze.Height(); ++r)
        for (int c = 0; c < maze.width; ++c) {
            if (!PlayerStands(maze.At(r, c)))
                continue;
            float at[3];
            MazeCellCentre(maze, r, c, at);  // map z up, game y up
            player.SetPosition(at[0], stand, at[1]);
            player.PlaceCamera(kDefaultCameraMode, kCameraDistance, kCameraPitch);
            D3DXVECTOR3 eye;
            player.m_camera.GetPosition(&eye);
            const D3DXVECTOR3 centre = player.m_volume.centre;
            float blockedAt = 0.0f;
            if (!LineClear(level, eye, centre, top, blockedAt)) {
                std::ostringstream s;
                s << "the default camera does not see the player at " << CellName(maze, r, c)
                  << ": its line to the player's centre (" << centre.y << " units up) enters a wall or block "
                  << blockedAt << " units up";
                error = s.str();
                return false;
            }
        }
    return true;
}

} // namespace content
