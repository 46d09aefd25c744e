// The entity text of a map and the tables that give its classes and keys a
// meaning in the game.
//
// - The text is a run of blocks in braces, each a list of quoted tokens taken
//   in pairs: key, value. A block's class is the value of its "classname"
//   key, wherever that pair stands; every other key is found by its name
//   among the keys only. An unterminated block or token ends the text.
// - g_EntityKeyTable gives each key id its name and value kind;
//   g_EntityClassTable gives each class its game code and the keys it reads,
//   in order: the k-th key of a class goes to slot k of its kind.
// - Values: numbers are read in the "C" locale as whole numbers ("+2", ".5",
//   "1e3"); a value that does not start with one reads 0. A vector is three
//   numbers apart by white space, the map's (x, y, z) stored as (x, z, y);
//   missing ones read 0. An int skips a leading '*' (model "*3" is 3). A
//   text value drops its leading white space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d3dx8/d3dx8math.h"

enum EntityValueKind : std::uint32_t {
    kEntityValueVector = 0,
    kEntityValueFloat = 1,
    kEntityValueInt = 2,
    kEntityValueText = 3,
};

struct EntityKeyRow {
    std::uint32_t id;
    char name[64];
    std::uint32_t kind;  // EntityValueKind
};

constexpr int kEntityKeySlots = 10;

struct EntityClassRow {
    std::uint32_t code;
    std::uint32_t keyCount;
    std::uint32_t keys[kEntityKeySlots];
    char name[64];
};

constexpr int kEntityKeyRows = 24;
constexpr int kEntityClassRows = 50;
constexpr int kEntityFirstItemRow = 20;  // rows 0..19 classes, 20..49 items
extern const EntityKeyRow g_EntityKeyTable[kEntityKeyRows];
extern const EntityClassRow g_EntityClassTable[kEntityClassRows];

// Class codes.
constexpr std::uint32_t kClassPlayerStart = 0;
constexpr std::uint32_t kClassSecondStart = 1;  // no row carries it
constexpr std::uint32_t kClassFirstMonster = 2;
constexpr std::uint32_t kClassLastMonster = 9;
constexpr std::uint32_t kClassCamera = 10;
constexpr std::uint32_t kClassTarget = 11;
constexpr std::uint32_t kClassWaypoint = 12;
constexpr std::uint32_t kClassFirstBrush = 13;
constexpr std::uint32_t kClassLastBrush = 20;

// Capacities of the converter's tables.
constexpr int kConvPlayerStarts = 2;
constexpr int kConvMonsters = 50;
constexpr int kConvTargets = 1000;   // target numbers 0..999
constexpr int kConvCameras = 1000;
constexpr int kConvWaypoints = 1000;
constexpr int kConvItems = 1000;
constexpr std::size_t kConvTextValue = 254;  // characters of a text value

// First row of the range with the code (class rows or item rows), else null.
const EntityClassRow* LookupEntityClass(std::uint32_t code);
const EntityClassRow* LookupItemClass(std::uint32_t code);
const EntityKeyRow* LookupEntityKey(std::uint32_t id);

// One block: its key/value pairs in order.
struct EntityBlock {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Value of the first pair with the key, or null.
    const std::string* Find(std::string_view key) const;
    // The "classname" value, or empty.
    std::string_view ClassName() const;
};

// Splits an entity text into blocks. A token left without its value (an odd
// count) is dropped.
std::vector<EntityBlock> ParseEntityBlocks(std::string_view text);

// Value parsers.
float ParseEntityFloat(std::string_view value);
int ParseEntityInt(std::string_view value);
D3DXVECTOR3 ParseEntityVector(std::string_view value);  // stored as (x, z, y)
std::string ParseEntityText(std::string_view value);

// The key value slots of one entity.
struct EntityKeySlots {
    D3DXVECTOR3 vectors[kEntityKeySlots];
    int ints[kEntityKeySlots] = {};
    float floats[kEntityKeySlots] = {};
    std::string texts[kEntityKeySlots];  // kept from entity to entity when a key is missing
};

// A waypoint as the map names it; only its position reaches the level.
struct MapWaypoint {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    int name = -1;
    int links[4] = {0, 0, 0, 0};
};
