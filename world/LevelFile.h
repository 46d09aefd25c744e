// The level file: whitespace-separated decimal text in the "C" locale,
// floats with 20 significant digits. Sections in order:
//  1. level mesh      one text model record, vertex format 0x352
//  2. nodes           int count, CBspNode records (node 0 is the root)
//  3. leaves          int count, CBspLeaf records
//  4. brushes         int count, CBrush records (none when below 1)
//  5. brush entities  int count, CBrushEntity::WriteTo records (none when below 1)
//  6. player starts   u16 count, start records
//  7. second starts   u16 count, start records (kept, used by nothing)
//  8. monster starts  u16 count, start records
//  9. items           int count, CItem records
// 10. waypoints       int N; N < 1: one more int, ignored; otherwise N
//                     positions, an int flag and, when it is not 0, the N x N
//                     path-cost pairs row by row
// 11. cameras         u16 count, eye and look-at point each
// A start record is position, yaw (degrees), kind, speed. Start records
// beyond a table's capacity are read and dropped. Nothing is read after the
// cameras.
//
// The writers below are shared by CLevel::Write and the level converter, so
// both write each record the one way the reader reads it. The stream must
// use the "C" locale; the writers set its precision to 20 digits.
#pragma once

#include <cstddef>
#include <list>
#include <ostream>
#include <span>

#include "core/PathCost.h"
#include "world/LevelRecords.h"

class CBrushEntity;
class CItem;

// Limits of a level file; a file beyond one is refused.
constexpr std::size_t kMaxLevelFileBytes = 256u << 20;
constexpr int kMaxLevelNodes = 0x20000;
constexpr int kMaxLevelLeaves = 0x20000;
constexpr int kMaxLevelBrushes = 0x10000;
constexpr int kMaxLevelEntities = 0x400;
constexpr int kMaxLevelItems = 0x10000;
constexpr int kMaxLevelWaypoints = 1024;  // the navigation's waypoint capacity
// Largest |coordinate| of a node box (a Quake III map reaches 65536); the
// navigation's flood fill keeps within it too.
constexpr float kMaxLevelCoordinate = 1e6f;

// Count, then each record (position line; yaw, kind, speed; an empty line).
std::ostream& WriteStartSection(std::ostream& os, std::span<const StartRecord> starts);
// Count, then each entity's record.
std::ostream& WriteEntitySection(std::ostream& os, std::span<CBrushEntity* const> entities);
// Count, then each item's record.
std::ostream& WriteItemSection(std::ostream& os, std::span<const CItem> items);
std::ostream& WriteItemSection(std::ostream& os, const std::list<CItem*>& items);
// N, the positions, then flag 1 and the N x N table when a table is given,
// else flag 0. No waypoints: "0" and "0".
std::ostream& WriteWaypointSection(std::ostream& os, std::span<const D3DXVECTOR3> positions,
                                   const CPathCost* table);
// Count, then each camera's eye and look-at point.
std::ostream& WriteCameraSection(std::ostream& os, std::span<const CameraRecord> cameras);
