// Everything that exists in a level while the game runs: the loaded level,
// the static models (bonus and decoration models, the sky), the bonus
// pictures, sixteen sound effects, the animated mesh slots shared by the
// characters, the players and the list of other actors (the monsters).
//
// - Ownership: the world owns the level, the models, the mesh slots, the
//   sound chunks, the players and every actor added to the list. Items of the
//   level point into the model table, so the level goes before the models.
// - Item visuals: sprite index below kFirstModelSprite: a white camera-facing
//   picture of size 52 with the bonus picture of that index; from there on
//   the static model sprite - 8. An index outside the tables, or a model slot
//   that holds nothing, leaves the item without a visual (a point box).
// - Sounds: slot i plays on mixer channel i (17 channels are allocated, the
//   last stays free); a new request on a slot cuts what still plays there. A
//   sound file that cannot be loaded leaves its slot silent, said once in a
//   run on standard error (by whichever world loads it first).
// - Level loads: a file that is missing or unsound is a failed load (false);
//   the world then holds an empty level, has no actors, and its players point
//   at the empty level, so updates and draws stay safe.
// - The actor list has one cursor: a loop over the actors must not run
//   another loop over them. Removing the current actor moves the cursor to
//   the actor after it; loops that remove restart from the first actor.
//
// Files: GameWorld.cpp (object, models, pictures, sounds, level, updates,
// actors), GameWorld_render.cpp (draw passes), GameWorld_bonus.cpp (items).
#pragma once

#include <list>

#include "models/Camera.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

class CCharacter;
class CItem;
class CLevel;
class CMeshModel;
class CSkinnedXModel;
class CXModelSet;
struct Mix_Chunk;

constexpr int kSoundSlotCount = 16;
constexpr int kMixerChannelCount = 17;
constexpr int kMaxPlayers = 4;
constexpr float kItemPictureSize = 52.0f;

// One sound effect.
struct SoundSlot {
    Mix_Chunk* chunk = nullptr;  // null when none
    int volume = 0;              // 0..100
    int channel = 0;             // mixer channel; equals the slot index
};

class CGameWorld {
public:
    // Converts the map `name` into the level file `levelPath` (inside the levels folder `dir`);
    // false when the map cannot be opened.
    using LevelImporter = bool (*)(const char* dir, const char* name, const char* levelPath);
    static void SetLevelImporter(LevelImporter importer);   // null = no importer: an import load fails

    CLevel* m_pLevel;                        // owned; null before the first load
    float m_dt;                              // elapsed time of the last Update
    CCharacter** m_players;                  // m_playerCount entries, owned, null until created
    std::list<CCharacter*> m_actors;         // owned
    std::list<CCharacter*>::iterator m_actorCursor;
    int m_playerMeshSlots[kMaxPlayers];      // first mesh slot of each player's models, -1 none
    BYTE m_playerCount;                      // at most kMaxPlayers
    CCamera m_camera;                        // the world's own camera
    CCamera* m_pActiveCamera;                // camera of every draw pass; not owned; set per frame
    CMeshModel** m_models;                   // m_modelCapacity entries, owned; index 0 the bonus model
    DWORD m_modelCapacity;
    DWORD m_nextModel;                       // index the next AddModel fills; starts at 1
    DWORD m_skyModel;                        // 0 = no sky
    D3DCOLOR m_clearColour;                  // background without a sky
    DWORD* m_bonusTextures;                  // texture ids of the bonus pictures, owned
    int m_bonusTextureCount;                 // entries of m_bonusTextures
    SoundSlot* m_sounds[kSoundSlotCount];    // owned
    CXModelSet* m_pMeshSlots;                // animated models of all characters, owned

    // Player count clamped to kMaxPlayers; allocates 17 mixer channels.
    CGameWorld(DWORD modelCapacity, WORD meshSlotCount, BYTE playerCount);
    virtual ~CGameWorld();
    CGameWorld(const CGameWorld&) = delete;
    CGameWorld& operator=(const CGameWorld&) = delete;

    // m_dt := dt; the actors (when asked), the level's items, player 0.
    virtual void Update(const float& dt, bool updateActors);

    // ---- device objects ----
    // Render meshes of every mesh slot, billboard buffers of the world's and the players' cameras.
    void InvalidateDeviceObjects();
    void RestoreDeviceObjects();

    // ---- models and pictures ----
    // Replaces the mesh-slot set by one of n empty slots.
    void CreateMeshSlots(WORD n);
    // The slot filled (the set's count before the call), or -1 when loading failed.
    int AddMesh(const char* path, int kind, const D3DXVECTOR3* scale);
    // The first slot filled, or -1.
    int AddMeshes(const char* const* paths, WORD count, int kind, const D3DXVECTOR3* scale);
    // The `count` mesh-slot entries from `first`, or null when they do not
    // all lie in the set (for CCharacter::SetModels).
    CSkinnedXModel** MeshSlotEntry(int first, int count) const;
    // A textured model from a .x file at m_nextModel, which advances whatever
    // the result; E_OUTOFMEMORY (nothing advanced) when the table is full.
    HRESULT AddModel(const char* path);
    // m_skyModel := m_nextModel, then AddModel.
    HRESULT LoadSky(const char* path);
    // Index 0: a bonus model of names[0] (when given); then AddModel of
    // "3d_datas\" + names[i] + ".x" for i = 1..*count while nothing failed.
    HRESULT LoadDataModels(const char* const* names, const DWORD* count);
    // *count picture ids, "bonus\" + names[i] from the data archive; a null
    // name gives id 0. Stops at the first failure.
    HRESULT LoadBonusTexturesN(const char* const* names, const int* count);
    // Id of the path (0 for a null path) into entry *index; E_FAIL when the
    // picture cannot be loaded or the index lies outside the table.
    HRESULT LoadBonusTexture(const int* index, const char* path);
    // Every item of the level: effect textures and the visual; false without a level.
    bool CreateLevelItemVisuals(const DWORD* texA, const DWORD* texB);
    // The item's picture or model by its sprite index.
    void GiveItemVisual(CItem& item) const;

    // ---- sound effects ----
    // Slot i from names[i] of the null-terminated list (at most 16), volume
    // clamped to 0..100. Always true.
    bool LoadSoundEffects(const char* const* names, int volume);
    // Tests: a new run, in which every sound that does not load is said again.
    static void ForgetSoundReports();
    void PlaySoundEffect(BYTE slot);
    void UpdateSoundEffects(float dt);

    // ---- level ----
    // Loads dir + name + "\" + name + ".s3d" with its texture list (path +
    // ".tex", from the data archive) in place of the current level. With
    // `import` the map is converted first (false, nothing loaded, when there
    // is no importer or it fails). False when the file is missing or unsound.
    bool LoadLevel(const char* dir, const char* name, bool import);
    bool TryLoadLevel(const char* dir, const char* name, bool import);
    CLevel* GetLevel() const { return m_pLevel; }
    // Brush entities and projectiles.
    void UpdateLevelEntities(const float& dt);

    // ---- per-frame updates ----
    void UpdateActors(float dt);
    void UpdateLevelItems(float dt);
    void UpdatePlayer(float dt, BYTE i);
    CCharacter* GetPlayerCharacter(BYTE i) const { return i < m_playerCount ? m_players[i] : nullptr; }

    // ---- actor list ----
    // SetModels with the mesh-slot entries from meshSlot (none when they lie
    // outside the set), SetPosition, then appended; the world owns it.
    void AddActor(CCharacter* actor, short meshSlot, float x, float y, float z);
    void FirstActor();
    void NextActor();
    bool HasActor() const;
    CCharacter* CurrentActor() const;  // null at the end
    bool CurrentActorDead() const;     // m_alive 0 or below (false at the end)
    // Deletes the current actor; the cursor moves to the actor after it.
    void RemoveCurrentActor();
    void ClearActors();
    // First other actor, alive and active, whose volume overlaps self's
    // (the cursor is not used). Null when none.
    CCharacter* FindCollidingActor(const CCharacter* self) const;

    // ---- draw passes (each with m_pActiveCamera) ----
    // Clears target and depth with m_clearColour, or with a sky: depth only,
    // then the sky at eye with depth test, lighting and alpha test off.
    void RenderBackground(const D3DXVECTOR3* eye);
    // Opaque pass, then the world transform, then the alpha pass.
    void RenderLevel(const D3DXMATRIX* world, bool alphaTestVariant);
    void RenderLevelItems();
    void RenderLevelEffects();
    void RenderPlayer(BYTE i);

    // ---- bonus placing ----
    // Clears the place (but an exit or a teleporter) and puts an item of the
    // type there with its default values. Null without a level.
    CItem* SpawnBonus(const D3DXVECTOR3& position, DWORD type);
    // A type from the 8-entry table, never the index of the previous draw.
    CItem* SpawnRandomBonus(const D3DXVECTOR3& position, const DWORD* table);
    // The level exit on waypoint 0; null without a level or a waypoint.
    CItem* SpawnStartItem();

protected:
    void DeleteModels();
    void DeletePlayers();
};
