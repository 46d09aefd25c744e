// Shared by the player tests: a maze whose cells are centred on multiples of
// 64 (the player's grid), hand-made waypoints, and a player with five models
// (on foot and four vehicles) standing in it, stepped frame by frame the way
// the game update steps it.
//
// Maze text: row r, column c is the cell centred on (64c, 64r). '#' a wall
// block, '.' floor, '~' a floor of danger planes, 's' a slide-floor entity
// (speed factor 2), 'o' floor with an obstacle entity (0..64 high), '_' a
// floor 64 lower, ' ' nothing. Waypoints stand on every floor cell that is
// not a straight corridor piece, with its open directions towards the
// neighbouring floor cells (obstacles count as floor).
#pragma once

#include "CharacterTestSupport.h"

#include "actors/GameState.h"
#include "actors/Player.h"
#include "core/Constants.h"
#include "core/Random.h"
#include "core/SurfaceFlags.h"
#include "support/LevelFixture.h"
#include "world/EntityTypes.h"
#include "world/Item.h"
#include "world/Level.h"

#include <memory>
#include <string>
#include <vector>

namespace player_test {

using character_test::kDt;
constexpr float kStandY = 32.0f;   // centre of the 64-high box on the floor
constexpr float kObstacleTop = 64.0f;
constexpr float kLowFloor = -64.0f;
constexpr float kSlideFactor = 2.0f;

inline D3DXVECTOR3 Cell(int c, int r, float y = kStandY)
{
    return D3DXVECTOR3(64.0f * static_cast<float>(c), y, 64.0f * static_cast<float>(r));
}

inline bool IsFloor(const std::vector<std::string>& rows, int c, int r)
{
    if (r < 0 || r >= static_cast<int>(rows.size()) || c < 0 || c >= static_cast<int>(rows[r].size()))
        return false;
    const char k = rows[r][c];
    return k == '.' || k == 'o' || k == '_' || k == '~' || k == 's';
}

inline void BuildPlayerMaze(CLevel& level, const std::vector<std::string>& rows)
{
    using level_fixture::Box;
    using level_fixture::BrushBox;
    std::vector<BrushBox> world;
    std::vector<level_fixture::EntityDesc> entities;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const float x0 = 64.0f * static_cast<float>(c) - 32.0f;
            const float z0 = 64.0f * static_cast<float>(r) - 32.0f;
            switch (rows[r][c]) {
            case '#':
                world.push_back(Box({x0, 0, z0}, {x0 + 64, level_fixture::kWallTop, z0 + 64}));
                break;
            case 'o':
                entities.push_back({new CObstacleBrush, {Box({x0 + 8, 0, z0 + 8}, {x0 + 56, kObstacleTop, z0 + 56})}});
                [[fallthrough]];
            case '.':
                world.push_back(Box({x0, -16, z0}, {x0 + 64, 0, z0 + 64}, level_fixture::kFloorMaterial,
                                    level_fixture::kFloorMaterial));
                break;
            case 's':
                entities.push_back({new CSlideBrush(0.0f, kSlideFactor, 1.0f),
                                    {Box({x0, -16, z0}, {x0 + 64, 0, z0 + 64}, kSurfaceSlide, kSurfaceSlide)}});
                break;
            case '~':
                world.push_back(Box({x0, -16, z0}, {x0 + 64, 0, z0 + 64}, level_fixture::kDangerFlags,
                                    level_fixture::kDangerFlags));
                break;
            case '_':
                world.push_back(Box({x0, kLowFloor - 16, z0}, {x0 + 64, kLowFloor, z0 + 64},
                                    level_fixture::kFloorMaterial, level_fixture::kFloorMaterial));
                break;
            default:
                break;
            }
        }
    }
    level_fixture::BuildLevel(level, world, std::move(entities), 4);

    std::vector<Waypoint> nodes;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            if (!IsFloor(rows, c, r))
                continue;
            Waypoint w;
            const float y = rows[r][c] == '_' ? kLowFloor + 12.0f : 12.0f;
            w.position = Cell(c, r, y);
            w.open[0] = IsFloor(rows, c, r + 1);
            w.open[1] = IsFloor(rows, c + 1, r);
            w.open[2] = IsFloor(rows, c, r - 1);
            w.open[3] = IsFloor(rows, c - 1, r);
            const bool straight = (w.open[0] && w.open[2] && !w.open[1] && !w.open[3]) ||
                                  (w.open[1] && w.open[3] && !w.open[0] && !w.open[2]);
            if (!straight)
                nodes.push_back(w);
        }
    }
    delete[] level.m_pWaypoints;
    level.m_pWaypoints = new Waypoint[nodes.size()];
    for (size_t i = 0; i < nodes.size(); ++i)
        level.m_pWaypoints[i] = nodes[i];
    level.m_waypointCount = static_cast<int>(nodes.size());
}

// A player of five models in a maze, reset at the level start (cell c, r
// facing yaw), after one frame of play with nothing held.
struct PlayerRig {
    PlayerRig(const std::vector<std::string>& rows, int c, int r, float yaw, BYTE lives = 5, int shots = 0)
        : player(5, 0, 0, 0, lives)
    {
        RandomReset();
        BuildPlayerMaze(level, rows);
        level.m_playerStarts[0].position = Cell(c, r);
        level.m_playerStarts[0].yaw = yaw;
        level.m_playerStartCount = 1;
        level.m_pelletsLeft = 0;

        CSkinnedXModel* set[5];
        for (int i = 0; i < 5; ++i) {
            models.push_back(character_test::MakeModel(3, 30.0f, 16.0f, 64.0f));
            set[i] = models.back().get();
        }
        player.SetModels(set);
        effects = character_test::InstallEffects(player);
        player.Reset(&level, lives, shots);
        const D3DXVECTOR3 start = Cell(c, r);
        player.SetPosition(start.x, start.y, start.z);
        player.SnapToWaypoint(start);
        player.m_active = 1;
        game.m_state = kStatePlaying;
        game.m_levelsPlayed = 0;
        // One frame standing still ends the move the start's heading implies.
        Frame(-1.0f);
    }

    // One frame of play: the steering step (heading < 0: no direction held),
    // the character update, the player's move, then what the rules do for
    // the player (slide ground, timers).
    void Frame(float heading, float dt = kDt)
    {
        if (heading >= 0.0f && player.IsStanding()) {
            player.m_wantedHeading = heading;
            player.m_moveRequestedBefore = player.m_moveRequested;
            player.m_moveRequested = 1;
        }
        player.Update(dt);
        if (!player.m_caught) {
            if (!player.HasTargetCell()) {
                player.UpdateFall(dt, 1.0f);
                player.SnapToWaypoint(player.m_position);
            }
            if (player.IsStanding())
                player.UpdateWalking(dt, &game);
            else
                player.UpdateAirborne(dt, &game);
        }
        player.CheckSlideGround();
        game.AdvanceTimers(dt);
    }

    void Frames(int n, float heading)
    {
        for (int i = 0; i < n; ++i)
            Frame(heading);
    }

    // Frames with no direction held until the player stands still on a cell
    // (at most `limit`); false when it never did.
    bool Settle(int limit = 400)
    {
        for (int i = 0; i < limit; ++i) {
            Frame(-1.0f);
            if (player.IsStanding() && player.m_moveDir == -1)
                return true;
        }
        return false;
    }

    CLevel level;
    std::vector<std::unique_ptr<CSkinnedXModel>> models;
    CPlayer player;
    CGameState game;
    std::vector<character_test::TestEffect*> effects;
};

}  // namespace player_test
