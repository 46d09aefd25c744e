// What the player sees and how the monsters fare in a built level, checked
// by the content build beside the reachability walk (Levels.h):
// - camera sight: from the game's default camera (mode 1: fixed, 40 degrees
//   down, south of the player, placed by the player's own camera code) the
//   line to the centre of a player standing in each cell it can stand in is
//   not blocked by the level's camera sweep (walls and brush entities);
// - the monsters' run: the game session's level start and frames, 60 s of
//   a player standing at its start (
//   with no life to lose, so that no catch ends it): every monster visits at
//   least three cells, none leaves the level's box, none is killed more than
//   twice;
// - falls: a player that walks onto each trapdoor and falling slab from the
//   cell beside (no monsters about) falls within 10 s and lands within a
//   second of leaving the floor.
// The checks need the data folder as the working directory with the models
// in it ("3d_datas\..."), and a game device (g_pd3dDevice). The session
// runs on the game's global generator: one check at a time.
#pragma once

#include <memory>
#include <string>

class CLevel;
struct MazeText;

namespace content {

class LevelChecker {
public:
    LevelChecker();
    ~LevelChecker();
    LevelChecker(const LevelChecker&) = delete;
    LevelChecker& operator=(const LevelChecker&) = delete;

    // The player's and the monsters' models, as the game set-up loads them;
    // false with the reason.
    bool Load(std::string& error);

    // Each false with the first fault: the maze's cell (line and column), and
    // for a monster its kind and start.
    bool CheckCameraSight(CLevel& level, const MazeText& maze, std::string& error);
    // levelFile: the level's game path; number: the level played.
    bool CheckMonsterRun(const std::string& levelFile, int number, const MazeText& maze, std::string& error);
    bool CheckFalls(const std::string& levelFile, int number, const MazeText& maze, std::string& error);

private:
    struct Game;
    std::unique_ptr<Game> m_game;
};

} // namespace content
