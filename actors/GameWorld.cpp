/*
 * Builds, loads and frees what a running level holds, using fixed-size tables filled in index
 * order: mesh slots from CXModelSet, static models from index 1 up (0 is the bonus model), bonus
 * picture ids, and sixteen SDL_mixer sound slots each bound to its own channel. LoadLevel swaps in
 * a new CLevel, drops the old actors and re-points the players at the new level. Each frame,
 * Update stores the frame time, then runs the actors, the level's items and player 0. Actors are
 * owned pointers in a list walked by one member cursor through FirstActor, HasActor, CurrentActor
 * and NextActor, which RemoveCurrentActor moves forward past an erased entry.
 */
#include "actors/GameWorld.h"

#include <SDL2/SDL_rwops.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <string>

#include "actors/Character.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "models/TexturedModel.h"
#include "models/XModelSet.h"
#include "platform/win32/path.h"
#include "world/BonusModel.h"
#include "world/Item.h"
#include "world/Level.h"

namespace {

// Shared by every world; null until SetLevelImporter is called.
CGameWorld::LevelImporter s_levelImporter = nullptr;

// The sound files the run has said it cannot load: each game makes a new
// world, which must not say them again.
std::set<std::string>& SaidSounds()
{
    // A function-local static, so the set outlives each world and is built on first use.
    static std::set<std::string> said;
    return said;
}

}  // namespace

void CGameWorld::SetLevelImporter(LevelImporter importer) { s_levelImporter = importer; }

// ---------------------------------------------------------------------------
// Object and device objects
// ---------------------------------------------------------------------------

CGameWorld::CGameWorld(DWORD modelCapacity, WORD meshSlotCount, BYTE playerCount)
    : m_pLevel(nullptr), m_dt(0.0f), m_players(nullptr), m_playerMeshSlots{-1, -1, -1, -1},
      m_playerCount(std::min<BYTE>(playerCount, kMaxPlayers)), m_camera(0), m_pActiveCamera(nullptr),
      m_models(nullptr), m_modelCapacity(modelCapacity), m_nextModel(1), m_skyModel(0), m_clearColour(0),
      m_bonusTextures(nullptr), m_bonusTextureCount(0), m_sounds{}, m_pMeshSlots(nullptr)
{
    // Starting at end makes HasActor false before the first FirstActor.
    m_actorCursor = m_actors.end();
    CreateMeshSlots(meshSlotCount);
    if (m_modelCapacity > 0)
        m_models = new CMeshModel*[m_modelCapacity]();
    // At least one entry even with zero players; the entries stay null until players are stored.
    m_players = new CCharacter*[m_playerCount > 0 ? m_playerCount : 1]();
    Mix_AllocateChannels(kMixerChannelCount);
    // Each slot plays on the channel equal to its index, so replaying a slot cuts only its own
    // earlier sound.
    for (int i = 0; i < kSoundSlotCount; ++i)
        m_sounds[i] = new SoundSlot{nullptr, 0, i};
}

CGameWorld::~CGameWorld()
{
    // Characters first (they point at the level and the mesh slots), then the
    // level (its items point at the models), the models and the mesh slots.
    ClearActors();
    DeletePlayers();
    delete m_pLevel;
    m_pLevel = nullptr;
    DeleteModels();
    delete m_pMeshSlots;
    m_pMeshSlots = nullptr;
    delete[] m_bonusTextures;
    m_bonusTextures = nullptr;
    // The chunk is freed before the slot that holds it is deleted.
    for (SoundSlot*& slot : m_sounds) {
        if (slot && slot->chunk)
            Mix_FreeChunk(slot->chunk);
        delete slot;
        slot = nullptr;
    }
}

void CGameWorld::DeletePlayers()
{
    if (!m_players)
        return;
    for (BYTE i = 0; i < m_playerCount; ++i) {
        delete m_players[i];
        m_players[i] = nullptr;
    }
    delete[] m_players;
    m_players = nullptr;
}

void CGameWorld::DeleteModels()
{
    if (!m_models)
        return;
    for (DWORD i = 0; i < m_modelCapacity; ++i) {
        delete m_models[i];
        m_models[i] = nullptr;
    }
    delete[] m_models;
    m_models = nullptr;
}

void CGameWorld::InvalidateDeviceObjects()
{
    if (m_pMeshSlots)
        m_pMeshSlots->ReleaseRenderMeshes();
    m_camera.ReleaseBillboardBuffer();
    for (BYTE i = 0; i < m_playerCount; ++i) {
        if (m_players[i])
            m_players[i]->m_camera.ReleaseBillboardBuffer();
    }
}

void CGameWorld::RestoreDeviceObjects()
{
    m_camera.CreateBillboardBuffer();
    for (BYTE i = 0; i < m_playerCount; ++i) {
        if (m_players[i])
            m_players[i]->m_camera.CreateBillboardBuffer();
    }
}

// ---------------------------------------------------------------------------
// Models and pictures
// ---------------------------------------------------------------------------

void CGameWorld::CreateMeshSlots(WORD n)
{
    // Any previous set is deleted before the new one of n empty slots is made.
    delete m_pMeshSlots;
    m_pMeshSlots = new CXModelSet(n);
}

int CGameWorld::AddMesh(const char* path, int kind, const D3DXVECTOR3* scale)
{
    if (!m_pMeshSlots)
        return -1;
    // The count is read before loading because the new model fills the entry at the current count;
    // a count of 3 gives slot 3.
    const int slot = static_cast<int>(m_pMeshSlots->m_count);
    return FAILED(m_pMeshSlots->LoadModel(path, kind, scale)) ? -1 : slot;
}

int CGameWorld::AddMeshes(const char* const* paths, WORD count, int kind, const D3DXVECTOR3* scale)
{
    if (!m_pMeshSlots || !paths)
        return -1;
    const int first = static_cast<int>(m_pMeshSlots->m_count);
    return FAILED(m_pMeshSlots->LoadModels(count, paths, kind, scale)) ? -1 : first;
}

CSkinnedXModel** CGameWorld::MeshSlotEntry(int first, int count) const
{
    // The range is checked in 64 bits so first + count cannot overflow. For example, with capacity
    // 10, first 8 and count 3, 11 > 10 gives null.
    if (!m_pMeshSlots || !m_pMeshSlots->m_models || first < 0 || count < 0 ||
        static_cast<long long>(first) + count > static_cast<long long>(m_pMeshSlots->m_capacity))
        return nullptr;
    return m_pMeshSlots->m_models + first;
}

HRESULT CGameWorld::AddModel(const char* path)
{
    if (!m_models || m_nextModel >= m_modelCapacity)
        return E_OUTOFMEMORY;
    // An earlier model at this index is deleted before being replaced.
    delete m_models[m_nextModel];
    CTexturedModel* model = new CTexturedModel;
    m_models[m_nextModel] = model;
    // The index advances even when the path is null or the load fails, so the failed model keeps
    // its slot.
    ++m_nextModel;
    return path ? model->LoadX(path) : E_INVALIDARG;
}

HRESULT CGameWorld::LoadSky(const char* path)
{
    m_skyModel = m_nextModel;
    const HRESULT hr = AddModel(path);
    // Only a full table resets the sky to 0 (no sky); any other failure leaves m_skyModel on the
    // slot that failed.
    if (hr == E_OUTOFMEMORY && m_skyModel >= m_modelCapacity)
        m_skyModel = 0;
    return hr;
}

HRESULT CGameWorld::LoadDataModels(const char* const* names, const DWORD* count)
{
    if (!names || !count)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (m_models && m_modelCapacity > 0) {
        delete m_models[0];
        m_models[0] = nullptr;
        // Without names[0], index 0 is left null and the previous bonus model is gone.
        if (names[0]) {
            CBonusModel* bonus = new CBonusModel;
            m_models[0] = bonus;
            hr = bonus->LoadX((std::string("3d_datas\\") + names[0] + ".x").c_str());
        }
    }
    // names needs *count + 1 entries, because i runs from 1 to *count inclusive. A null name stops
    // with E_INVALIDARG and keeps the models loaded so far.
    for (DWORD i = 1; i <= *count && SUCCEEDED(hr); ++i) {
        if (!names[i])
            return E_INVALIDARG;
        hr = AddModel((std::string("3d_datas\\") + names[i] + ".x").c_str());
    }
    return hr;
}

HRESULT CGameWorld::LoadBonusTexturesN(const char* const* names, const int* count)
{
    // The old table is dropped first, so a null list or a count of zero or less leaves no pictures
    // and still returns S_OK.
    delete[] m_bonusTextures;
    m_bonusTextures = nullptr;
    m_bonusTextureCount = 0;
    if (!names || !count || *count <= 0)
        return S_OK;
    m_bonusTextures = new DWORD[static_cast<size_t>(*count)]();
    m_bonusTextureCount = *count;
    HRESULT hr = S_OK;
    for (int i = 0; i < *count && SUCCEEDED(hr); ++i) {
        // A null name keeps the zero id from the value-initialized table.
        if (names[i])
            hr = LoadBonusTexture(&i, (std::string("bonus\\") + names[i]).c_str());
    }
    return hr;
}

HRESULT CGameWorld::LoadBonusTexture(const int* index, const char* path)
{
    if (!index || *index < 0 || *index >= m_bonusTextureCount)
        return E_FAIL;
    if (!path) {
        m_bonusTextures[*index] = 0;
        return S_OK;
    }
    // Without a texture manager the id is 0, which reports E_FAIL.
    const DWORD id = g_pTextureManager ? g_pTextureManager->AddTexture(path, g_szDataArchive) : 0;
    m_bonusTextures[*index] = id;
    return id == 0 ? E_FAIL : S_OK;
}

void CGameWorld::GiveItemVisual(CItem& item) const
{
    const BYTE sprite = item.GetSpriteIndex();
    if (!IsValidItemSprite(sprite))
        return;
    // Below kFirstModelSprite, the billboard uses the bonus picture of the same index, or id 0
    // past the table. Otherwise the model is the sprite minus 8 (sprite 10 uses model 2), or null
    // outside the table.
    if (sprite < kFirstModelSprite) {
        const DWORD id = sprite < m_bonusTextureCount ? m_bonusTextures[sprite] : 0;
        item.SetBillboard(kItemPictureSize, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), static_cast<int>(id));
    } else {
        const DWORD index = sprite - 8u;
        item.AttachModel(m_models && index < m_modelCapacity ? m_models[index] : nullptr);
    }
}

bool CGameWorld::CreateLevelItemVisuals(const DWORD* texA, const DWORD* texB)
{
    if (!m_pLevel)
        return false;
    const int a = texA ? static_cast<int>(*texA) : 0;
    const int b = texB ? static_cast<int>(*texB) : 0;
    for (CItem* item : m_pLevel->m_items) {
        // Every item gets the same two effect values.
        item->SetEffectParam(a, b);
        GiveItemVisual(*item);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sound effects
// ---------------------------------------------------------------------------

bool CGameWorld::LoadSoundEffects(const char* const* names, int volume)
{
    if (!names)
        return true;
    // A volume of 150 becomes 100, and -5 becomes 0.
    const int clamped = std::clamp(volume, 0, 100);
    // The loop stops at the first null name or after 16 slots; later slots keep their chunks.
    for (int i = 0; i < kSoundSlotCount && names[i]; ++i) {
        SoundSlot& slot = *m_sounds[i];
        if (slot.chunk) {
            Mix_FreeChunk(slot.chunk);
            slot.chunk = nullptr;
        }
        if (SDL_RWops* rw = SDL_RWFromFile(ResolveGamePath(names[i]).c_str(), "rb"))
            slot.chunk = Mix_LoadWAV_RW(rw, 1);
        // insert reports true only for a name not yet in the set, so each failing file is reported
        // once per run.
        if (!slot.chunk && SaidSounds().insert(names[i]).second)
            std::fprintf(stderr, "Sound effect %s not loaded: %s\n", names[i], Mix_GetError());
        // The volume is recorded even when no chunk loaded.
        slot.volume = clamped;
        if (slot.chunk)
            Mix_VolumeChunk(slot.chunk, clamped);
    }
    return true;
}

void CGameWorld::ForgetSoundReports() { SaidSounds().clear(); }

void CGameWorld::PlaySoundEffect(BYTE slot)
{
    if (slot >= kSoundSlotCount || !m_sounds[slot] || !m_sounds[slot]->chunk)
        return;
    // Plays once (0 loops) with no time limit on the slot's own channel. An out-of-range slot or a
    // missing chunk is ignored.
    Mix_PlayChannelTimed(m_sounds[slot]->channel, m_sounds[slot]->chunk, 0, -1);
}

void CGameWorld::UpdateSoundEffects(float) {}

// ---------------------------------------------------------------------------
// Level
// ---------------------------------------------------------------------------

bool CGameWorld::LoadLevel(const char* dir, const char* name, bool import)
{
    if (!dir || !name)
        return false;
    // Nothing is inserted after dir, so dir must end with a separator: "maps\" and "x" give
    // "maps\x\x.s3d".
    const std::string levelPath = std::string(dir) + name + "\\" + name + ".s3d";
    // When the import fails, the old level and its actors are kept.
    if (import && (!s_levelImporter || !s_levelImporter(dir, name, levelPath.c_str())))
        return false;

    // The actors belong to the old level; the players are pointed at the new one.
    ClearActors();
    delete m_pLevel;
    m_pLevel = new CLevel;
    for (BYTE i = 0; i < m_playerCount; ++i) {
        if (m_players[i]) {
            m_players[i]->m_pLevel = m_pLevel;
            // The ground entity belonged to the old level.
            m_players[i]->m_pGroundEntity = nullptr;
        }
    }
    // Even when this load fails, the new, empty CLevel stays in place.
    return m_pLevel->LoadWithTextureList(levelPath.c_str(), g_szDataArchive);
}

bool CGameWorld::TryLoadLevel(const char* dir, const char* name, bool import)
{
    return LoadLevel(dir, name, import);
}

void CGameWorld::UpdateLevelEntities(const float& dt)
{
    if (m_pLevel)
        m_pLevel->UpdateEntities(dt);
}

// ---------------------------------------------------------------------------
// Per-frame updates
// ---------------------------------------------------------------------------

void CGameWorld::Update(const float& dt, bool updateActors)
{
    // Stored first, so everything updated below can read this frame's time.
    m_dt = dt;
    if (updateActors)
        UpdateActors(dt);
    UpdateLevelItems(dt);
    UpdatePlayer(dt, 0);
}

void CGameWorld::UpdateActors(float dt)
{
    // Uses the shared cursor, so an actor's Update must not walk the list itself.
    for (FirstActor(); HasActor(); NextActor())
        CurrentActor()->Update(dt);
}

void CGameWorld::UpdateLevelItems(float dt)
{
    if (!m_pLevel)
        return;
    for (CItem* item : m_pLevel->m_items)
        item->UpdateEffects(dt);
}

void CGameWorld::UpdatePlayer(float dt, BYTE i)
{
    if (CCharacter* player = GetPlayerCharacter(i))
        player->Update(dt);
}

// ---------------------------------------------------------------------------
// Actor list
// ---------------------------------------------------------------------------

void CGameWorld::AddActor(CCharacter* actor, short meshSlot, float x, float y, float z)
{
    if (!actor)
        return;
    // MeshSlotEntry gives null when the actor's m_modelCount entries from meshSlot do not fit in
    // the set.
    actor->SetModels(MeshSlotEntry(meshSlot, actor->m_modelCount));
    actor->SetPosition(x, y, z);
    m_actors.push_back(actor);
}

void CGameWorld::FirstActor() { m_actorCursor = m_actors.begin(); }

void CGameWorld::NextActor()
{
    // Stepping past the end is ignored, so the cursor stays at end.
    if (m_actorCursor != m_actors.end())
        ++m_actorCursor;
}

bool CGameWorld::HasActor() const { return m_actorCursor != m_actors.end(); }

CCharacter* CGameWorld::CurrentActor() const { return HasActor() ? *m_actorCursor : nullptr; }

bool CGameWorld::CurrentActorDead() const { return HasActor() && (*m_actorCursor)->m_alive <= 0; }

void CGameWorld::RemoveCurrentActor()
{
    if (!HasActor())
        return;
    delete *m_actorCursor;
    // erase returns the following actor, so a loop should not also call NextActor after removing.
    m_actorCursor = m_actors.erase(m_actorCursor);
}

void CGameWorld::ClearActors()
{
    for (CCharacter* actor : m_actors)
        delete actor;
    m_actors.clear();
    // Reset because the old iterators were invalidated by clear.
    m_actorCursor = m_actors.end();
}

CCharacter* CGameWorld::FindCollidingActor(const CCharacter* self) const
{
    if (!self)
        return nullptr;
    for (CCharacter* actor : m_actors) {
        // Returns the first match in list order, skipping self and any actor that is dead or
        // inactive.
        if (actor != self && actor->m_alive > 0 && actor->m_active == 1 && self->Overlaps(*actor))
            return actor;
    }
    return nullptr;
}
