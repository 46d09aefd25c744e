// Builds a Quake III map ("IBSP" version 46) from a text maze (MazeText.h).
//
// What the map holds:
// - entities: worldspawn, then one block per entity cell, "classname" first
//   and "origin" next (cell centre; items 16 units above the floor), then the
//   class's keys (defaults below, replaced or added by ":key");
//   brush entities name their model ("*1", "*2", ... in reading order);
//   teleporters carry "dest" and targets "nom"; monsters "angle" (along
//   their corridor, MazeMonsterAngle) and "vitesse";
// - shaders: wall, floor, then "textures/common/<name>" for the nine surface
//   flag names, then the shaders of the other roles used;
// - brushes: one box per wall, floor slab and barrier cell (world, model 0),
//   one per brush entity (its own model); sides in the order -x, +x, -y, +y,
//   -z, +z, with planes kept in pairs (2k facing +axis, 2k + 1 facing -axis);
// - polygon surfaces (type 1, one quad each, two triangles wound clockwise
//   seen from the front) for every visible floor, wall side, wall top and
//   brush entity side, each with its own lightmap block;
// - a BSP tree that splits the grid between cells, then each cell's column
//   at z = 0 (floor slab below) and, for walls, at the wall top; so each cell
//   has its own leaves: below the floor, the wall itself, and the open air;
//   open leaves are cluster 0, area 0; solid and void leaves -1;
// - a pit under every trapdoor and falling slab: its floor is danger floor
//   kMazePitDepth below the floor top (the world's bottom goes down with it,
//   so the floors around are its sides), where a character that falls
//   through lands and dies;
// - with a "ground" shader, one more world face: a plane kMazeGroundDepth
//   below the floor reaching kMazeGroundMargin past the maze on every side,
//   in a leaf of its own under a root node that splits at the slabs' bottom;
//   it has no lightmap (its vertex colours light it) and no brush;
// - 128 x 128 lightmaps: ambient plus one light with shadows cast by the
//   walls; a light grid; visibility with one cluster that sees itself.
//   Light levels are exposure (MazeText.h): full light is stored as
//   kMazeLightmapFull in the lightmaps and kMazeVertexFull in the vertex
//   colours, which the level converter's brightening and the level pass's
//   doubling turn into the texture's own colour; shadow is darker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mazemap/MazeText.h"

// Map units.
constexpr float kMazeCell = 64.0f;
constexpr float kMazeFloorThickness = 16.0f;
constexpr float kMazeItemHeight = 16.0f;  // items float this high over the floor
// Top of a pit's danger floor below the floor top: deeper than a hanging
// trapdoor (16 + 64) reaches, shallow enough that a fall ends within 0.6 s.
constexpr float kMazePitDepth = 128.0f;
constexpr float kMazeGroundDepth = 256.0f;   // the ground plane lies this far below the floor
constexpr float kMazeGroundMargin = 2560.0f; // and reaches this far past the maze (beyond the game's far plane)
constexpr float kMazeGroundTile = 256.0f;    // map units per texture repeat on the ground

// Light stored for full exposure: a lightmap byte (the converter brightens it
// by 2.5 to 127, the level pass doubles that) and a vertex colour byte (the
// converter doubles it to 126, the level pass doubles again).
constexpr int kMazeLightmapFull = 51;
constexpr int kMazeVertexFull = 63;
static_assert(kMazePitDepth + kMazeFloorThickness < kMazeGroundDepth, "pits end above the ground plane");

// Capacities the game's tables hold.
constexpr int kMazeMaxPlayerStarts = 2;
constexpr int kMazeMaxMonsters = 50;
constexpr int kMazeMaxItems = 1000;
constexpr int kMazeMaxTargets = 1000;
constexpr int kMazeMaxWaypoints = 1000;
constexpr int kMazeMaxSide = 256;           // rows and columns
constexpr int kMazeMaxVertices = 65535;     // the game's level mesh

// Map position (x, y, z) of the centre of a cell, on the floor.
void MazeCellCentre(const MazeText& maze, int row, int column, float out[3]);

// Map "angle" a monster starting in cell (row, column) gets unless the maze
// sets one: along its corridor, towards the first side of up, right, down,
// left (angles 90, 0, 270, 180) a monster can walk on without harm (no
// wall, barrier, block, post, danger floor or pit); 90 when there is none.
// Monsters that roam straight on never leave a start facing a wall.
float MazeMonsterAngle(const MazeText& maze, int row, int column);

// Builds the map's bytes; false with a message on a maze that breaks a rule.
bool BuildMazeMap(const MazeText& maze, std::vector<std::uint8_t>& bsp, std::string& error);

// ParseMazeText, then BuildMazeMap.
bool MazeTextToMap(std::string_view text, std::vector<std::uint8_t>& bsp, std::string& error);
