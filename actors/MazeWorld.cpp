/*
 * Builds and draws the maze game's actors. CreatePlayerMesh loads a player's models into mesh
 * slots and then calls CreatePlayer, which builds the player with five particle effects in fixed
 * slots. AttachPlayer binds those slots to the player again later. SpawnMonster builds a monster
 * with a colour chosen by kind and four effects, adds it to the actors and starts its appear
 * effect. The world begins with the few-monsters bonus table as m_itemTypeTable, which
 * SetItemTypeTable can replace. RenderActors draws the actors kept in m_actors.
 */
#include "actors/MazeWorld.h"

#include "actors/Monster.h"
#include "actors/Player.h"
#include "core/Constants.h"
#include "models/BurstParticles.h"
#include "models/FlameParticles.h"
#include "models/HaloParticles.h"
#include "models/ImplodeParticles.h"
#include "models/RingParticles.h"
#include "models/SparkleParticles.h"
#include "models/SpiralParticles.h"
#include "world/Item.h"

// Repeated codes weight the random pick. For example, apples and points each fill 2 of the 8
// entries here, so each comes up twice as often as a single entry.
const DWORD g_RandomBonusesFew[8] = {kItemSpeed, kItemApple,  kItemPear,   kItemStar,
                                     kItemPoints, kItemApple, kItemBanana, kItemPoints};
const DWORD g_RandomBonusesMany[8] = {kItemSpeed, kItemApple, kItemPear,   kItemPoints,
                                      kItemPoints, kItemStar, kItemBanana, kItemSpeed};
const DWORD g_RandomBonusesLate[8] = {kItemPineapple, kItemApple,   kItemPear,   kItemDiamond,
                                      kItemPoints,    kItemDiamond, kItemBanana, kItemSpeed};

namespace {

// Lives given to every player built by CreatePlayer.
constexpr BYTE kPlayerLives = 5;

const D3DXCOLOR kWhite(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

// Kinds 3 and 4 share a colour. Every other value, kind 0 and out-of-range values included, takes
// the default.
D3DXCOLOR MonsterColour(int kind)
{
    switch (kind) {
    case 1: return D3DXCOLOR(0.25f, 1.0f, 0.25f, 1.0f);
    case 2: return D3DXCOLOR(1.0f, 1.0f, 0.25f, 1.0f);
    case 3:
    case 4: return D3DXCOLOR(1.0f, 0.5f, 1.0f, 1.0f);
    case 5: return D3DXCOLOR(0.5f, 0.5f, 1.0f, 1.0f);
    case 6: return D3DXCOLOR(0.2f, 0.2f, 1.0f, 1.0f);
    case 7: return D3DXCOLOR(0.0f, 1.0f, 0.3f, 1.0f);
    default: return D3DXCOLOR(1.0f, 0.5f, 0.4f, 1.0f);
    }
}

CMazeWorld::CMazeWorld(DWORD modelCapacity, WORD meshSlotCount)
    : CGameWorld(modelCapacity, meshSlotCount, 1), m_itemTypeTable(g_RandomBonusesFew)
{
}

CPlayer* CMazeWorld::Player(BYTE i) const { return static_cast<CPlayer*>(GetPlayerCharacter(i)); }

// An index at or past m_playerCount returns E_INVALIDARG and changes nothing. On a failed load the
// slot is stored as -1 and no player is built, so any earlier player i is kept.
HRESULT CMazeWorld::CreatePlayerMesh(BYTE i, const char* const* paths, WORD count, int kind)
{
    if (i >= m_playerCount)
        return E_INVALIDARG;
    const D3DXVECTOR3 scale(1.0f, 1.0f, 1.0f);
    m_playerMeshSlots[i] = AddMeshes(paths, count, kind, &scale);
    if (m_playerMeshSlots[i] == -1)
        return E_FAIL;
    CreatePlayer(i, count);
    return S_OK;
}

void CMazeWorld::CreatePlayer(BYTE i, WORD modelCount)
{
    if (i >= m_playerCount)
        return;
    // Any earlier player i is deleted first, so pointers obtained from Player(i) before this call
    // become invalid.
    delete m_players[i];
    CPlayer* player = new CPlayer(modelCount, 0.0f, 0.0f, 0.0f, kPlayerLives);
    m_players[i] = player;
    player->SetModels(MeshSlotEntry(m_playerMeshSlots[i], modelCount));

    player->m_effects[kAppearSlot] = new CImplodeParticles(15, 100.0f, g_vZero, &kWhite);
    player->m_effects[kExplodeSlot] = new CBurstParticles(25, 16.0f, 32.0f, g_vZero, &kWhite);
    player->m_effects[kShieldSlot] = new CRingParticles(30, 16.0f, g_vZero);
    player->m_effects[kSparkleSlot] = new CSparkleParticles(20, 20, 16.0f, 8.0f, g_vZero);
    CParticleSystem* flame = new CFlameParticles(50, 50, 0.0f, 2.0f, g_vZero);
    // The flame sits below the emitter by a tenth of the player's volume height. For example, a
    // height of 40 gives an offset of -4.
    flame->offset = D3DXVECTOR3(0.0f, -0.1f * (player->m_volume.max.y - player->m_volume.min.y), 0.0f);
    player->m_effects[kFlameSlot] = flame;
}

void CMazeWorld::AttachPlayer(BYTE i)
{
    CPlayer* player = Player(i);
    if (!player)
        return;
    // Rebinds the models, then re-applies the player's current position through SetPosition.
    player->SetModels(MeshSlotEntry(m_playerMeshSlots[i], player->m_modelCount));
    const D3DXVECTOR3 p = player->m_position;
    player->SetPosition(p.x, p.y, p.z);
}

CMonster* CMazeWorld::SpawnMonster(int kind, WORD meshSlot, const D3DXVECTOR3* position, const float* yaw,
                                   const float* speed, const float* speedFactor, DWORD starTexture,
                                   DWORD particleTexture)
{
    // Null arguments fall back to the origin, yaw 0 and speed 0. The factor is ignored for
    // spiked-ball kinds.
    const D3DXVECTOR3 p = position ? *position : g_vZero;
    const float startYaw = yaw ? *yaw : 0.0f;
    float startSpeed = speed ? *speed : 0.0f;
    if (!MonsterTraitsOf(kind).spikedBall && speedFactor)
        startSpeed *= *speedFactor;
    CMonster* monster = new CMonster(kind, m_pLevel, 1, p, startYaw, startSpeed);

    const D3DXCOLOR colour = MonsterColour(kind);
    monster->m_effects[kExplodeSlot] = new CBurstParticles(20, 20.0f, 40.0f, g_vZero, &colour);
    monster->m_effects[kMonsterEffectSlot] = new CSpiralParticles(20, 20, 24.0f, 24.0f, &kWhite, g_vZero);
    monster->m_effects[kFrozenHaloSlot] = new CHaloParticles(20, 20, 16.0f, 0.5f, g_vZero);
    monster->m_effects[kAppearSlot] = new CImplodeParticles(15, 100.0f, g_vZero, &colour);
    // Every filled slot first gets the particle texture; the frozen halo is then switched to the
    // star texture. Reversing these two steps would lose the star.
    for (CParticleSystem* effect : monster->m_effects) {
        if (effect)
            effect->textureId = particleTexture;
    }
    monster->m_effects[kFrozenHaloSlot]->textureId = starTexture;

    AddActor(monster, static_cast<short>(meshSlot), p.x, p.y, p.z);
    monster->StartAppearEffect();
    return monster;
}

void CMazeWorld::RenderActors(int pass)
{
    if (!m_pActiveCamera)
        return;
    for (CCharacter* actor : m_actors) {
        // A dead actor keeps being drawn while its explosion effect runs. Any nonzero pass is
        // passed on as 1.
        if (actor->m_alive > 0 || actor->IsEffectRunning(kExplodeSlot))
            actor->Render(m_pActiveCamera, pass != 0 ? 1 : 0);
    }
}
