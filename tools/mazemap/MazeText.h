// Text mazes: the input of torvik-mazemap, which builds a Quake III map
// ("IBSP" version 46) from one.
//
// A maze text is a grid of characters, one 64-unit cell each, plus optional
// lines that start with ';' (comments) or ':' (directives). Empty lines are
// ignored; every other line is one row of the grid, top row first. Cells past
// the end of a shorter row are void (nothing is built there).
//
// Placement: the cell in row r (0 = top line) and column c (0 = first
// character) has its centre at map (64c, 64(rows - 1 - r), 0), on the floor.
// The map has Z up; the game reads it as x = 64c, z = 64(rows - 1 - r), y up,
// so "up" in the text is heading 0 (+Z) and "right" heading 90 (+X).
// Floors are 16 units thick below z = 0; walls rise from 0 to the wall height.
//
// Cells (see kMazeLegend for the whole table, printed by --help):
//   #  wall                 (space) floor           .  floor with a pellet
//   P  player start         0-7  monster of kind 0..7
//   w  waypoint             X  level exit           @  teleporter   *  its target
//   a-z  items (fruit, treasure, power-ups, vehicles, gift...)
//   O T D B G C L R  brush entities: obstacle, trapdoor, falling slab, sliding
//      block, slide floor, cannon, laser, turret (each its own map model)
//   ~  slippery floor      !  danger floor         =  monster-only barrier
//   +  see-through wall    &  invisible wall       %  player-only barrier
//
// Rules:
// - Every cell that is not a wall (#, +, &) needs cells on all four sides:
//   no open cell on the edge of the grid or next to void.
// - The i-th teleporter (reading order) leads to the i-th target, or to the
//   last target when there are fewer; a teleporter needs at least one target.
// - Without any 'w' one waypoint is placed on the player start (or on the
//   first floor cell): the game grows its waypoint graph from that seed. With
//   two or more, the game takes them as the whole graph.
// - A maze with pellets keeps exactly those; one without gets the game's own
//   pellets along every corridor.
// - At most 2 player starts, 50 monsters and 1000 items (pellets included).
//
// Directives (numbers in the "C" locale):
//   :wall H               wall height in map units (16..1024, default 128)
//   :light COL ROW Z      the light: above cell (COL, ROW) at height Z
//                         (default: above the centre, at the larger side x 64)
//   :ambient L            light level in shadow, 0..255 (default 150)
//   :brightness L         light added on a surface facing the light square
//                         on, 0..255 (default 130)
//                         Levels are exposure: 255 (the cap of the sum)
//                         draws a texture at its own colour, less darker.
//   :key S KEY VALUE...   key KEY of every entity of cell S gets VALUE
//                         (replaces the default or adds the key)
//   :shader ROLE NAME     shader of a role: wall, top (wall tops; default
//                         the wall's), floor, ground (a plane far below the
//                         maze that fills the view around it; none by
//                         default), ice, danger, glass, obstacle, trapdoor,
//                         slab, block, slide, cannon, laser, turret
//   :message TEXT         the worldspawn message
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class MazeCell {
    Void,
    Wall,
    Floor,
    Item,           // an item entity on the floor (pellets, exit included)
    PlayerStart,
    Monster,
    Waypoint,
    Teleporter,
    TeleportTarget,
    BrushEntity,
    SlipperyFloor,
    DangerFloor,
    MonsterBarrier,
    GlassWall,
    InvisibleWall,
    PlayerBarrier,
};

struct MazeSymbol {
    char symbol;
    MazeCell cell;
    const char* className;  // entity class, or null
    const char* meaning;
};

// Every cell character, in the order --help prints them.
extern const MazeSymbol kMazeLegend[];
extern const int kMazeLegendSize;
// The entry of a character, or null.
const MazeSymbol* FindMazeSymbol(char symbol);

struct MazeKeyValue {
    std::string key;
    std::string value;
};

struct MazeText {
    std::vector<std::string> rows;  // top row first
    std::vector<int> lineNumbers;   // text line of each row, from 1
    int width = 0;                  // longest row
    float wallHeight = 128.0f;
    bool lightSet = false;
    float lightColumn = 0.0f;
    float lightRow = 0.0f;
    float lightHeight = 0.0f;
    int ambient = 150;
    int brightness = 130;
    std::map<char, std::vector<MazeKeyValue>> keys;
    std::map<std::string, std::string> shaders;  // role -> shader name
    std::string message;

    int Height() const { return static_cast<int>(rows.size()); }
    // '\0' outside the grid or past the end of a row.
    char At(int row, int column) const;
};

// The legend and directives as --help prints them.
std::string MazeHelpText();

// Parses a maze text; false with a message naming the line on a fault.
bool ParseMazeText(std::string_view text, MazeText& maze, std::string& error);
