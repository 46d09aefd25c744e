// The levels: text mazes in tools/content/levels/ built into maps by the maze
// map builder, converted by the level converter into "tropic\tropic_N\"
// (level file and texture list on disk), their lightmaps packed into
// "data.tex" where the game loads every texture of a level's list from. Each
// level is then loaded back and walked with the game's own navigation graph:
// a level whose pellets, items or exit cannot be reached fails the build, and
// so does one where the default camera does not see the player in some cell
// (LevelChecks.h).
#pragma once

#include "actors/GameSession.h"
#include "platform/d3dx8/d3dx8math.h"
#include "tools/content/Archive.h"

#include <set>
#include <string>
#include <vector>

class CBspConverter;
class CLevel;
struct MazeText;

namespace content {

constexpr int kLevelCount = 60;
constexpr const char* kLevelTheme = "tropic";

// Wall height of every level maze (":wall"), map units. The default camera
// looks down at 40 degrees from 541 units behind the top of the player (39
// units tall, centre 19.4 up): its line to the player's centre passes the
// face of the wall just south of a corridor 47.7 units up, so a wall of 40
// hides no player; every character's walking probe (at most 13 units up)
// still meets it, and jumps are planned at the player's centre height.
constexpr int kLevelWallHeight = 40;

// Every fifth level is a bonus level: its pellets become fruit and treasure
// (the game session's rule).
using ::IsBonusLevel;

// "tropic_N" and its game paths.
std::string LevelName(int level);
std::string LevelPath(int level);        // "tropic\tropic_N\tropic_N.s3d"
std::string MazeFileName(int level);     // "tropic_NN.txt"

// The shader of every role the maze does not set itself: the level's look
// (LevelLooks.h) for walls, wall tops, floors and the ground, the theme's
// shared textures for the rest.
void ApplyTheme(MazeText& maze, int level = 1);

// What a playable level holds after the navigation pass.
struct LevelSummary {
    int waypoints = 0;
    int pellets = 0;   // pellets (fruit on a bonus level) after placement
    int items = 0;     // every item, pellets and exit included
    int monsters = 0;
    int entities = 0;
};

// Prepares a loaded level as the game's level start does (the session's
// PrepareLevel: waypoint graph, path table, exits, pellets), then checks that every
// waypoint, item, monster start and the exit lie on the graph reachable from
// the player start, and so does every point of `floor` when given (the
// maze's walkable cells: no corridor is left without pellets). False with
// the reason.
bool CheckLevelPlayable(CLevel& level, int number, LevelSummary& summary, std::string& error,
                        const std::vector<D3DXVECTOR3>* floor = nullptr);

// Game positions of the centres of the maze's walkable floor cells: every
// cell but walls, barriers, blocks, posts and slide floors (which may cut
// the waypoint graph).
std::vector<D3DXVECTOR3> WalkableCells(const MazeText& maze);

// Light exposure of a converted level: the level pass doubles each lightmap
// texel as the converter brightened it (`lightmapTgas`, the images it wrote)
// and each vertex colour as the converter doubled it, so no channel of
// either may pass 127 there, or the face draws brighter than its texture.
// False with the texel or vertex, its value and the maze cell of its face
// (the cell behind the face: a floor's, a wall's own).
bool CheckLightExposure(const CBspConverter& converter, const std::vector<Bytes>& lightmapTgas,
                        const MazeText& maze, std::string& error);

// Makes level `number` from its maze in mazeFolder. The working directory
// must be the data folder: the level file and its list go under
// "tropic\tropic_N\"; the lightmaps are read back, removed from disk and
// returned as "data.tex" items. False with the reason (a light exposure
// fault among them).
bool MakeLevel(const std::string& mazeFolder, int number, std::vector<ArchiveItem>& lightmaps, std::string& error);

// Makes the levels of the manifest's level entries (their level numbers),
// mazes from mazeFolder, into the data folder `out` (absolute), with
// `threads` workers, then loads each one back on a recording device and
// checks it: playable, the player seen from the default camera everywhere
// (the player's model must be in `out` already), and every texture of its
// list among `dataItems` (archive keys of "data.tex"; not checked when null). Appends the
// lightmaps to `lightmaps`. 0 on success; progress and errors to `log`.
int BuildLevels(const std::vector<int>& numbers, const std::string& mazeFolder, const std::string& out, int threads,
                const std::set<std::string>* dataItems, std::vector<ArchiveItem>& lightmaps, std::ostream& log);

// Where the level mazes are read from (BuildContent sets it to the "levels"
// folder beside the manifest before any worker starts), and a maze's text;
// ReadLevelMaze throws when the file cannot be read.
void SetLevelMazeFolder(const std::string& folder);
std::string ReadLevelMaze(int level);

// The texture list names of a level that "data.tex" must hold (the theme's
// textures and the lightmaps), with '/' between folders, lower case.
std::vector<std::string> ArchiveNamesOfList(const std::string& listText);
std::string ArchiveKey(std::string name);  // '/' and lower case

} // namespace content
