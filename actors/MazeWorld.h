// The game world the game creates: one player, built with its five particle
// effects; monsters built with the colour and effects of their kind; the
// table of item types from which random bonuses are drawn; the monster pass.
#pragma once

#include "actors/GameWorld.h"

class CMonster;
class CPlayer;

// The random bonus tables (8 type codes each): levels with at most 3
// monster starts, with 4 or more, and after the last pellet of a normal level.
extern const DWORD g_RandomBonusesFew[8];
extern const DWORD g_RandomBonusesMany[8];
extern const DWORD g_RandomBonusesLate[8];

// The appear and explode colour of a monster kind.
D3DXCOLOR MonsterColour(int kind);

class CMazeWorld : public CGameWorld {
public:
    const DWORD* m_itemTypeTable;  // drawn from by a monster's bonus drop; not owned

    // One player; the few-monsters table.
    CMazeWorld(DWORD modelCapacity, WORD meshSlotCount);
    ~CMazeWorld() override = default;

    // Loads the player's models into mesh slots (scale 1) and builds player i
    // on them; E_FAIL, the slot left at -1 and no player, when a model fails.
    HRESULT CreatePlayerMesh(BYTE i, const char* const* paths, WORD count, int kind);
    // A new player i of modelCount models at the origin with 5 lives, on its
    // mesh slots, with its effects: 0 implode, 1 burst, 3 ring, 4 sparkles,
    // 2 flame (created in that order; emitters at the origin).
    void CreatePlayer(BYTE i, WORD modelCount);
    // Player i on its mesh slots again, at its own position.
    void AttachPlayer(BYTE i);
    CPlayer* Player(BYTE i) const;
    // A monster of the kind at the position with its effects and textures,
    // appearing, appended to the actors. Speed x speedFactor except kind 5.
    CMonster* SpawnMonster(int kind, WORD meshSlot, const D3DXVECTOR3* position, const float* yaw,
                           const float* speed, const float* speedFactor, DWORD starTexture, DWORD particleTexture);
    void SetItemTypeTable(const DWORD* table) { m_itemTypeTable = table; }
    // Every living actor, and a dead one while its explosion runs, drawn with
    // the active camera (pass != 0 draws the frozen look).
    void RenderActors(int pass);
};
