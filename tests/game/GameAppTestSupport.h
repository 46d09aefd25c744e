// The game application in tests: built without a window, with a game world
// of its own and player 0 (no models, no level unless the test adds them).
#pragma once

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "game/GameApp.h"

#include <cstring>
#include <memory>

// Gives the application `world` (a new maze world when null) with player 0,
// as the set-up does; answers player 0.
inline CPlayer* AttachGameWorld(CMyD3DApplication& app, CMazeWorld* world = nullptr)
{
    if (!world)
        world = new CMazeWorld(60, 50);
    world->CreatePlayer(0, 0);
    app.m_pMazeWorld = world;
    app.m_pGameWorld = world;
    app.m_pGameState->m_pWorld = world;
    return world->Player(0);
}

// The world and the texture manager released, as at a device re-creation.
inline void ReleaseGameWorld(CMyD3DApplication& app)
{
    app.ReleaseGameObjects();
}
