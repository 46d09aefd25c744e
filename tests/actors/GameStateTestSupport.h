// Shared by the game-state and rules tests: a maze world holding a fixture
// maze level, player 0 and hand-built monsters, all with test effects, and
// the game state pointing at it in play. Frames are 1/64 s.
#pragma once

#include "AiTestSupport.h"
#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "world/Item.h"
#include "world/Level.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <vector>

namespace game_test {

constexpr float kFrame = 1.0f / 64.0f;
using ai_test::kY;

// The audio device (dummy driver) while it lives, so played slots can be seen
// with Mix_Playing; `ok` is false when no device could be opened.
struct OpenAudio {
    OpenAudio()
    {
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) == 0;
    }
    ~OpenAudio()
    {
        if (ok)
            Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool ok = false;
};

// A 3 x 5 open room (waypoints on every floor cell, reading order: waypoint
// 0 is cell (1, 1)).
inline const std::vector<std::string>& Room()
{
    static const std::vector<std::string> rows = {
        "#######",
        "#.....#",
        "#.....#",
        "#.....#",
        "#######",
    };
    return rows;
}

// A maze world with the level, the player standing on cell (3, 2) with 3
// lives, and the game state in play (state 4, power mode 0) over it.
struct Arena {
    explicit Arena(const std::vector<std::string>& rows = Room())
    {
        level = new CLevel;
        ai_test::BuildNavMaze(*level, rows);
        level->m_pelletsLeft = 10;
        level->m_bonusCount = 0;
        world.m_pLevel = level;

        player = new CPlayer(1, 0.0f, 0.0f, 0.0f, 3);
        CSkinnedXModel* models[] = {model.get()};
        player->SetModels(models);
        player->m_pLevel = level;
        playerEffects = character_test::InstallEffects(*player);
        world.m_players[0] = player;
        PlacePlayer(level_fixture::CellPoint(3, 2, kY));
        player->m_active = 1;

        game.m_pWorld = &world;
        game.SetState(kStatePlaying);
    }

    void PlacePlayer(const D3DXVECTOR3& p)
    {
        player->SetPosition(p.x, p.y, p.z);
        player->SnapToWaypoint(p);
    }

    // An active monster of one model at p, appended to the actors.
    CMonster* AddMonster(int kind, const D3DXVECTOR3& p, float speed = 64.0f)
    {
        auto* m = new CMonster(kind, level, 1, p, 90.0f, speed);
        CSkinnedXModel* models[] = {model.get()};
        m->SetModels(models);
        m->SetPosition(p.x, p.y, p.z);
        character_test::InstallEffects(*m);
        m->m_active = 1;
        world.m_actors.push_back(m);
        return m;
    }

    // Puts the monster's centre `distance` units east of the player's.
    void PlaceBeside(CMonster* m, float distance)
    {
        const D3DXVECTOR3 p = player->m_position + D3DXVECTOR3(distance, 0.0f, 0.0f);
        m->SetPosition(p.x, p.y, p.z);
    }

    int ItemsOfType(DWORD type) const
    {
        int n = 0;
        for (const CItem* item : level->m_items)
            n += item->GetType() == type && !item->IsTaken() ? 1 : 0;
        return n;
    }

    std::unique_ptr<CSkinnedXModel> model = character_test::MakeModel(8);  // outlives the world
    CMazeWorld world{0, 0};
    CGameState game;
    CLevel* level = nullptr;    // owned by the world
    CPlayer* player = nullptr;  // owned by the world
    std::vector<character_test::TestEffect*> playerEffects;
};

}  // namespace game_test
