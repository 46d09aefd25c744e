// What the player sees and how the monsters fare in a built level, checked
// by the content build beside the reachability walk (Levels.h):
// - camera sight: from the game's default camera (mode 1: fixed, 40 degrees
//   down, south of the player, placed by the player's own camera code) the
//   line to the centre of a player standing in each cell it can stand in is
//   not blocked by the level's camera sweep (walls and brush entities).
// The checks need the data folder as the working directory with the models
// in it ("3d_datas\..."), and a game device (g_pd3dDevice).
#pragma once

#include <memory>
#include <string>

class CLevel;
class CMazeWorld;
struct MazeText;

namespace content {

// The game's view of the levels: the player on its model, as the level start
// makes it. Load once, check every level.
class LevelViewer {
public:
    LevelViewer();
    ~LevelViewer();
    LevelViewer(const LevelViewer&) = delete;
    LevelViewer& operator=(const LevelViewer&) = delete;

    // False with the reason when the player's model cannot be loaded.
    bool Load(std::string& error);

    // False with the first cell (the maze's line and column) where the
    // default camera does not see the player.
    bool CheckCameraSight(CLevel& level, const MazeText& maze, std::string& error);

private:
    std::unique_ptr<CMazeWorld> m_world;
};

} // namespace content
