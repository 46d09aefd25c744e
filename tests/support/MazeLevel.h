// Test levels drawn as text mazes, as the game would load them from a level
// file: brushes, starts, items, one navigation seed and, for drawing, the
// level mesh. The game session prepares them as any other level.
//
// Maze text: the characters of level_fixture ('#' wall, '.' floor, '~'
// danger floor; cells shifted, see kCellShift) plus, each on a floor cell:
// 'P' the player start, '0'-'7' a monster start of that kind, and item
// letters (see ItemLetter). Items are placed before the pellets, so no
// pellet lies on them.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "support/LevelFixture.h"
#include "support/LevelMeshFixture.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/ShooterBrush.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

constexpr float kStandHeight = 32.0f;  // start and item height over a floor at 0

// ---- level description ----

struct ItemDesc {
    DWORD type = kItemPellet;
    int col = 0;
    int row = 0;
    bool defaults = true;  // the type's own value and target
    float value = 0.0f;
    D3DXVECTOR3 target{0.0f, 0.0f, 0.0f};
};

struct MonsterDesc {
    int kind = 0;
    int col = 0;
    int row = 0;
    float yaw = 0.0f;
    float speed = 96.0f;
};

struct LevelDesc {
    std::vector<std::string> rows;
    float playerYaw = 0.0f;
    float monsterSpeed = 96.0f;  // of the monsters drawn in the maze
    float monsterYaw = 0.0f;
    std::vector<ItemDesc> items;        // more items (explicit values)
    std::vector<MonsterDesc> monsters;  // more monsters
    // Brush entities of the level, made anew for every level built (the level owns them).
    std::function<std::vector<level_fixture::EntityDesc>()> entities;
    int levelsPlayed = 0;  // the level played is this + 1 (every fifth is a bonus level)
    int lives = 4;         // lives carried into the first level start
    int score = 0;
    bool levelMesh = false;  // the maze's faces as the level mesh, for drawing (needs g_pd3dDevice)
    // Opens the mixer (SDL's audio driver as the environment says, "dummy" in
    // the tests) and gives every sound slot a second of silence, so played
    // effects show on their channels (Mix_Playing).
    bool audio = false;
    // A level file (a game path) in place of the maze: the level as the game
    // loads it, with its own starts, items and navigation seed.
    std::string levelFile;
};

// Item type of a maze letter; 0 for none.
inline DWORD ItemLetter(char c)
{
    switch (c) {
    case 'b': return kItemBomb;
    case 'f': return kItemFreeze;
    case 'd': return kItemDentures;
    case 's': return kItemSpeed;
    case 't': return kItemTeleporter;
    case 'e': return kItemExit;
    case 'l': return kItemLife;
    case '*': return kItemStar;
    case 'x': return kItemStars;
    case 'h': return kItemShield;
    case 'r': return kItemRocket;
    case 'c': return kItemCart;
    case 'k': return kItemSkate;
    case 'u': return kItemUfo;
    case 'a': return kItemApple;
    case 'p': return kItemPoints;
    case 'g': return kItemDiamond;
    default: return 0;
    }
}

// The player walks between grid points at multiples of 64, so the maze's
// cells are drawn half a cell down and left of level_fixture's: cell (c, r)
// spans [64c - 32, 64c + 32] and its centre is (64c, 64r).
inline const D3DXVECTOR3 kCellShift(32.0f, 0.0f, 32.0f);

// Centre of cell (c, r) at the stand height.
inline D3DXVECTOR3 CellCentre(int c, int r)
{
    return D3DXVECTOR3(static_cast<float>(c) * level_fixture::kCell, kStandHeight,
                       static_cast<float>(r) * level_fixture::kCell);
}

// The maze's faces (walls' open sides, floor tops) as the level mesh, each
// leaf listing the faces of its brushes.
inline void ReadMazeMesh(CLevel& level, const std::vector<std::string>& rows)
{
    const level_mesh::Look look{};
    level_mesh::MazeMesh mesh = level_mesh::MazeFaces(rows, look, look);
    for (level_mesh::Face& f : mesh.faces)
        for (D3DXVECTOR3& corner : f.corners)
            corner -= kCellShift;
    if (!level_mesh::ReadMesh(level, mesh.faces))
        return;
    level.CreateSubsetDrawnFlags();
    level_mesh::ListBrushFaces(level, mesh);
}


// The level of the description into a new level object (in place of the level file).
inline void BuildMazeLevel(CLevel& level, const LevelDesc& desc)
{
    const std::vector<std::string>& rows = desc.rows;
    // Letters stand on floor.
    std::vector<std::string> floorRows = rows;
    for (std::string& row : floorRows)
        for (char& ch : row)
            if (ch != '#' && ch != '~' && ch != ' ')
                ch = '.';
    std::vector<level_fixture::BrushBox> boxes = level_fixture::MazeBrushes(floorRows);
    for (level_fixture::BrushBox& b : boxes) {
        b.min -= kCellShift;
        b.max -= kCellShift;
    }
    level_fixture::BuildLevel(level, boxes,
                              desc.entities ? desc.entities() : std::vector<level_fixture::EntityDesc>{}, 4);
    if (desc.levelMesh && g_pd3dDevice)
        ReadMazeMesh(level, floorRows);
    std::vector<ItemDesc> items;
    std::vector<MonsterDesc> monsters;
    D3DXVECTOR3 start = CellCentre(1, 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            const int ic = static_cast<int>(c);
            const int ir = static_cast<int>(r);
            if (ch == 'P')
                start = CellCentre(ic, ir);
            else if (ch >= '0' && ch <= '7')
                monsters.push_back(MonsterDesc{ch - '0', ic, ir, desc.monsterYaw, desc.monsterSpeed});
            else if (const DWORD type = ItemLetter(ch))
                items.push_back(ItemDesc{type, ic, ir});
        }
    }
    items.insert(items.end(), desc.items.begin(), desc.items.end());
    monsters.insert(monsters.end(), desc.monsters.begin(), desc.monsters.end());

    level.m_playerStartCount = 1;
    level.m_playerStarts[0].position = start;
    level.m_playerStarts[0].yaw = desc.playerYaw;
    level.m_monsterStartCount = 0;
    for (const MonsterDesc& m : monsters) {
        if (level.m_monsterStartCount >= kMonsterStartCapacity)
            break;
        StartRecord& s = level.m_monsterStarts[level.m_monsterStartCount++];
        s.position = CellCentre(m.col, m.row);
        s.yaw = m.yaw;
        s.speed = m.speed;
        s.kind = m.kind;
    }
    for (const ItemDesc& i : items) {
        CItem* item = level.CreateItem(CellCentre(i.col, i.row), i.type);
        if (!i.defaults)
            item->SetType(i.type, item->GetPosition(), i.target, i.value, 1);
    }
    // The level file's navigation section: one waypoint, the flood fill's seed.
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = new Waypoint[1];
    level.m_pWaypoints[0].position = start;
    level.m_waypointCount = 1;
}

// ---- a full level ----

// A box 48 units wide and high on cell (c, r).
inline level_fixture::BrushBox CellBox(int c, int r)
{
    const D3DXVECTOR3 centre = CellCentre(c, r);
    return level_fixture::Box(D3DXVECTOR3(centre.x - 24.0f, 0.0f, centre.z - 24.0f),
                              D3DXVECTOR3(centre.x + 24.0f, 48.0f, centre.z + 24.0f));
}

// A level with everything at once: a grid maze with loops, one monster of
// each kind, stars, fruit, a shield and shoes, two shooters and a turret,
// 250 lives, the level mesh for drawing.
inline LevelDesc FullLevel()
{
    LevelDesc d;
    d.rows = {
        "###############",
        "#P....*.0....s#",
        "#.#.#.#.#.#.#.#",
        "#.a...1.....h.#",
        "#.#.#.#.#.#.#.#",
        "#..2..*..3..*.#",
        "#.#.#.#.#.#.#.#",
        "#.*..4.....5..#",
        "#.#.#.#.#.#.#.#",
        "#..6..a....7..#",
        "###############",
    };
    d.playerYaw = 90.0f;
    d.lives = 250;
    d.levelMesh = true;
    d.entities = [] {
        return std::vector<level_fixture::EntityDesc>{
            {new CShooterBrush(D3DXVECTOR3(-200.0f, 0.0f, 0.0f), 2.0f, 0.4f, 1.5f), {CellBox(13, 5)}},
            {new CShooterBrush(D3DXVECTOR3(200.0f, 0.0f, 0.0f), 3.0f, 0.3f, 2.0f), {CellBox(1, 9)}},
            {new CSweepingShooterBrush(270.0f, 180.0f, 90.0f, 0.5f, 1.0f, 2), {CellBox(13, 9)}}};
    };
    return d;
}

}  // namespace sim
