// A deterministic, headless run of whole game frames on a maze drawn as text.
//
// The level start and the frame are written out here step by step in the
// order the game runs them, independently of the application class, so that
// the application's own frame can be compared against this one:
//
//   level start: the maze into the world's level, the flood-fill seed on the
//     player start, navigation graph, path table, node exits, pellets, item
//     visuals, bonus table, brush entities, monsters and their priorities,
//     the player on the start, the game state (get ready), then the settling
//     frame and the switch to play;
//   frame: the steering step (camera lock-out, heading, jump), then the
//     world update (monsters' animation, items, the player's animation), the
//     brush entities and projectiles, the player's fall, walk or flight with
//     its pickups, the rules update, the score, the shot, the camera, then
//     the HUD's bookkeeping (the out-of-shots timer, the count of queued
//     points).
//
// Maze text: the characters of level_fixture ('#' wall, '.' floor, '~'
// danger floor; cells shifted, see kCellShift) plus, each on a floor cell:
// 'P' the player start, '0'-'7' a monster start of that kind, and item
// letters (see ItemLetter). Items are placed before the pellets, so no
// pellet lies on them.
//
// Everything random is restarted by the constructor (the game's generator,
// the bonus picker, the score fraction), so equal inputs give equal digests.
// The generator is global: run one simulation at a time.
// Models are stand-ins of a fixed box; sounds have no files; the device is
// whatever g_pd3dDevice holds (none is needed but for Draw and the level mesh).
#pragma once

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "core/Random.h"
#include "models/SkinnedXModel.h"
#include "models/XModelSet.h"
#include "support/GameDigest.h"
#include "support/LevelFixture.h"
#include "support/LevelMeshFixture.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/ShooterBrush.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

constexpr float kFrameTime = 1.0f / 64.0f;  // exact in float: 2 units per frame at walking speed
constexpr float kMaxFrameTime = 0.5f;       // the framework's cap
constexpr float kStandHeight = 32.0f;       // start and item height over a floor at 0

// ---- inputs ----

// What the player asks for in one frame (the commands of the steering step).
struct Steering {
    int heading = -1;      // 0, 90, 180, 270 (camera-relative already); -1 = no direction held
    bool jump = false;     // jump key newly pressed
    bool shoot = false;    // shoot key newly pressed
    int cameraMode = -1;   // requested camera mode; -1 keeps the current one
    bool proceed = false;  // a key or click in the level-done and life-lost states
};

struct FrameInput {
    float dt = kFrameTime;
    Steering steer;
};

inline FrameInput Hold(int heading, float dt = kFrameTime) { return FrameInput{dt, Steering{heading}}; }
inline FrameInput Idle(float dt = kFrameTime) { return FrameInput{dt, Steering{}}; }
inline std::vector<FrameInput> Repeat(const FrameInput& input, int frames)
{
    return std::vector<FrameInput>(static_cast<size_t>(frames > 0 ? frames : 0), input);
}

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

// ---- the simulation ----

class GameSimulation {
public:
    static constexpr int kPlayerModels = 5;      // on foot and the four vehicles
    static constexpr WORD kPlayerAnimations = 3; // idle, walking, jumping
    static constexpr WORD kMonsterAnimations = 8;
    static constexpr int kPlayerSlot = 0;        // mesh slots 0-4: the player; 5-12: monster kinds 0-7
    static constexpr int kMonsterSlot = kPlayerModels;

    explicit GameSimulation(LevelDesc desc)
        : m_desc(std::move(desc)), m_run(m_desc.levelFile.empty() ? 0 : FileHash(m_desc.levelFile))
    {
        RandomReset();
        ResetPickRandomNotLast();
        g_scoreFraction = 0.0f;

        // The set-up: the world with the characters' models and the player.
        m_world = std::make_unique<CMazeWorld>(60, 50);
        CXModelSet& slots = *m_world->m_pMeshSlots;
        for (int i = 0; i < kPlayerModels; ++i)
            slots.m_models[slots.m_count++] = MakeModel(kPlayerAnimations);
        for (int k = 0; k < kMonsterKindCount; ++k)
            slots.m_models[slots.m_count++] = MakeModel(kMonsterAnimations);
        // Pictures of ids 0: the picture items get their billboards and boxes.
        m_world->m_bonusTextures = new DWORD[kFirstModelSprite]();
        m_world->m_bonusTextureCount = kFirstModelSprite;
        if (m_desc.audio)
            OpenAudio();
        m_world->m_playerMeshSlots[0] = kPlayerSlot;
        m_world->CreatePlayer(0, kPlayerModels);
        const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        Player().SetShotTemplate(0, yellow, 40.0f);

        m_state.m_pWorld = nullptr;
        m_state.m_levelsPlayed = m_desc.levelsPlayed;
        m_state.m_lives[0] = static_cast<unsigned char>(m_desc.lives);
        m_score = m_desc.score;
        Player().m_score = m_score;

        // The first level: start, the settling frame in get-ready, then play.
        StartLevel(true);
        m_state.m_pWorld = m_world.get();
        Update(0.0f);
        m_world->AttachPlayer(0);
        BeginPlay(true);
        m_run.Add(Digest());
    }

    ~GameSimulation()
    {
        m_world.reset();  // frees the chunks first
        if (m_audioOpen) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    GameSimulation(const GameSimulation&) = delete;
    GameSimulation& operator=(const GameSimulation&) = delete;

    bool AudioOpen() const { return m_audioOpen; }

    // ---- access ----
    CGameState& State() { return m_state; }
    CMazeWorld& World() { return *m_world; }
    CLevel& Level() { return *m_world->m_pLevel; }
    CPlayer& Player() { return *m_world->Player(0); }
    int Score() const { return m_score; }
    int CurrentLevel() const { return m_currentLevel; }
    int FrameCount() const { return m_frame; }
    int CameraMode() const { return m_cameraMode; }
    std::vector<CMonster*> Monsters()
    {
        std::vector<CMonster*> out;
        for (CCharacter* c : m_world->m_actors)
            out.push_back(static_cast<CMonster*>(c));
        return out;
    }
    // Untaken items of a type in the level's list.
    int CountItems(DWORD type) const
    {
        int n = 0;
        for (const CItem* item : m_world->m_pLevel->m_items)
            n += !item->IsTaken() && item->GetType() == type;
        return n;
    }

    // ---- frames ----
    FrameDigest Step(const FrameInput& input)
    {
        float dt = input.dt;
        if (dt > kMaxFrameTime)
            dt = kMaxFrameTime;
        ++m_frame;
        if (dt == 0.0f) {  // the framework skips the frame
            m_lastSounds = 0;
            m_levelOver = false;
        } else {
            Frame(dt, input.steer);
        }
        const FrameDigest d = Digest();
        m_run.Add(d);
        return d;
    }

    std::vector<FrameDigest> Run(const std::vector<FrameInput>& inputs)
    {
        std::vector<FrameDigest> out;
        out.reserve(inputs.size());
        for (const FrameInput& input : inputs)
            out.push_back(Step(input));
        return out;
    }

    // Frames of `input` until pred(digest) holds; the digest of that frame,
    // or of the last one when `limit` frames pass first.
    template <class Pred>
    FrameDigest RunUntil(const FrameInput& input, int limit, Pred pred)
    {
        FrameDigest d = Digest();
        for (int i = 0; i < limit; ++i) {
            d = Step(input);
            if (pred(d))
                return d;
        }
        return d;
    }

    // The game's draw passes of the frame (the HUD left out): the player's
    // camera, background, level, items, player, monsters, entity effects.
    // Nothing without g_pd3dDevice.
    void Draw()
    {
        IDirect3DDevice8* device = g_pd3dDevice;
        if (!device)
            return;
        CCamera& camera = Player().m_camera;
        camera.Apply(device);
        m_world->m_pActiveCamera = &camera;
        D3DXVECTOR3 eye;
        camera.GetPosition(&eye);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        if (FAILED(device->BeginScene()))
            return;
        m_world->RenderBackground(&eye);
        device->SetTransform(D3DTS_WORLD, &identity);
        m_world->RenderLevel(&identity, false);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        m_world->RenderLevelItems();
        m_world->RenderPlayer(0);
        m_world->RenderActors(m_state.m_powerMode == kPowerFreeze ? 1 : 0);
        m_world->RenderLevelEffects();
        device->EndScene();
    }

    FrameDigest Digest() { return MakeDigest(m_frame, m_state, *m_world, m_score, m_lastSounds, m_levelOver); }

    // Folds a frame's digest into the run's golden record (Step does it for its own frames).
    void Record(const FrameDigest& d) { m_run.Add(d); }

private:
    static CSkinnedXModel* MakeModel(WORD animations)
    {
        auto* model = new CSkinnedXModel;
        model->m_animationCount = animations;
        model->m_ticksPerSecond = 30.0f;
        model->SetBox(D3DXVECTOR3(-16.0f, -32.0f, -16.0f), D3DXVECTOR3(16.0f, 32.0f, 16.0f));
        return model;
    }

    void OpenAudio()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        m_audioOpen = true;
        Mix_AllocateChannels(kMixerChannelCount);
        m_silence.assign(22050 * 4, 0);
        for (int i = 0; i < kSoundSlotCount - 1; ++i) {
            Mix_Chunk* chunk = Mix_QuickLoad_RAW(m_silence.data(), static_cast<Uint32>(m_silence.size()));
            m_world->m_sounds[i]->chunk = chunk;
            m_world->m_sounds[i]->volume = 100;
            if (chunk)
                Mix_VolumeChunk(chunk, 100);
        }
    }

    // The level of the description into a new level object (in place of the level file).
    void BuildLevel(CLevel& level)
    {
        const std::vector<std::string>& rows = m_desc.rows;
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
        level_fixture::BuildLevel(level, boxes, m_desc.entities ? m_desc.entities() : std::vector<level_fixture::EntityDesc>{}, 4);
        if (m_desc.levelMesh && g_pd3dDevice)
            ReadLevelMesh(level, floorRows);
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
                    monsters.push_back(MonsterDesc{ch - '0', ic, ir, m_desc.monsterYaw, m_desc.monsterSpeed});
                else if (const DWORD type = ItemLetter(ch))
                    items.push_back(ItemDesc{type, ic, ir});
            }
        }
        items.insert(items.end(), m_desc.items.begin(), m_desc.items.end());
        monsters.insert(monsters.end(), m_desc.monsters.begin(), m_desc.monsters.end());

        level.m_playerStartCount = 1;
        level.m_playerStarts[0].position = start;
        level.m_playerStarts[0].yaw = m_desc.playerYaw;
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

    // The maze's faces (walls' open sides, floor tops) as the level mesh, each
    // leaf listing the faces of its brushes.
    static void ReadLevelMesh(CLevel& level, const std::vector<std::string>& rows)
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

    // The level start; newLevel false restarts the level in memory.
    void StartLevel(bool newLevel)
    {
        m_currentLevel = m_state.m_levelsPlayed + 1;
        const bool bonus = m_currentLevel % 5 == 0;
        if (newLevel || !m_world->m_pLevel) {
            delete m_world->m_pLevel;
            m_world->m_pLevel = new CLevel;
            CLevel& level = *m_world->m_pLevel;
            if (m_desc.levelFile.empty())
                BuildLevel(level);
            else
                level.Load(m_desc.levelFile.c_str(), 0);
            level.BuildWaypointGraph();
            level.ComputePaths();
            level.ComputeNodeExits();
            m_state.m_bonusLevel = bonus ? 1 : 0;
            static const DWORD kPellet[1] = {kItemPellet};
            if (bonus) {
                const int row = m_currentLevel / 5 - 1;
                level.PlacePellets(1, g_BonusLevelTypes[row >= 0 && row < kBonusLevelRows ? row : 0], 3);
            } else {
                level.PlacePellets(0, kPellet, 1);
            }
            const DWORD none = 0;
            m_world->CreateLevelItemVisuals(&none, &none);
            m_world->SetItemTypeTable(level.m_monsterStartCount < 4 ? g_RandomBonusesFew : g_RandomBonusesMany);
        }
        CLevel& level = *m_world->m_pLevel;
        level.ResetEntities(0);
        level.ResetEntitiesOfType(8, 0);
        level.ResetEntitiesOfType(10, 0);
        m_world->ClearActors();

        int shots = 1;
        for (int i = 0; i < level.m_monsterStartCount; ++i) {
            const StartRecord& s = level.m_monsterStarts[i];
            if (s.kind != 1 && s.kind != 5)
                ++shots;
            const int kind = s.kind >= 0 && s.kind < kMonsterKindCount ? s.kind : 0;
            m_world->SpawnMonster(s.kind, static_cast<WORD>(kMonsterSlot + kind), &s.position, &s.yaw, &s.speed,
                                  &m_state.m_monsterSpeedFactor, 0, 0);
        }
        int i = 0;
        for (m_world->FirstActor(); m_world->HasActor(); m_world->NextActor(), ++i) {
            auto* m = static_cast<CMonster*>(m_world->CurrentActor());
            m->m_priority = m->m_kind == 1 ? i + 20 : m->m_kind == 2 ? i + 10 : m->m_kind >= 3 ? i : i + 100;
        }
        if (m_cameraMode != 0 && m_cameraMode != 1)
            m_cameraMode = 1;
        m_noShotsShown = false;

        CPlayer& p = Player();
        m_world->AttachPlayer(0);
        p.SelectModelForState();
        p.Reset(&level, m_state.m_lives[0], shots);
        p.m_score = m_score;
        p.m_camera.SetProjection(0.7853982f, 640.0f / 480.0f, 1.0f, 2400.0f);
        const D3DXVECTOR3 start = level.m_playerStarts[0].position;
        p.SetPosition(start.x, start.y, start.z);
        p.SnapToWaypoint(start);
        p.StartAppearEffect();
        if (g_pd3dDevice)
            m_world->RestoreDeviceObjects();

        m_state.ResetTimers();
        m_state.SetState(kStateGetReady);
        m_state.m_pWorld = m_world.get();
        m_state.RespawnMonsters(true);
        m_state.SetPowerMode(bonus ? kPowerBonusClock : kPowerNormal);
        m_state.SetPlayerSequence(kSequenceNone);
        m_state.SetTimer(0.0f, kTimerNoShots);
        p.EndSpeedBonus();
        p.ResetCamera(1.0f, 30.0f);
    }

    // From get-ready (first level) or straight after a level start: play.
    void BeginPlay(bool fromGetReady)
    {
        if (fromGetReady) {
            m_world->AttachPlayer(0);
            Player().LeaveVehicle();
        }
        m_state.SetState(kStatePlaying);
    }

    // The steering step (play only).
    void Steer(float dt, const Steering& s)
    {
        if (m_state.m_timers[kTimerCameraLock].GetRemaining() > 0.0f) {
            m_state.AdvanceTimers(dt);
        } else if (s.cameraMode >= 0 && s.cameraMode != m_cameraMode) {
            m_state.SetTimer(0.7f, kTimerCameraLock);
            m_cameraMode = s.cameraMode;
        }
        CPlayer& p = Player();
        if (p.m_jumpState != kJumpLanded)
            return;
        if (s.heading >= 0) {
            p.m_wantedHeading = static_cast<float>(s.heading);
            p.m_moveRequestedBefore = p.m_moveRequested;
            p.m_moveRequested = 1;
        }
        if (s.jump && p.StartJump())
            m_world->PlaySoundEffect(kSoundJump);
    }

    // The game update of one frame in the current state.
    void Update(float dt)
    {
        CPlayer& p = Player();
        p.m_pLevel = m_world->m_pLevel;
        const int state = m_state.m_state;
        if (state == kStateGetReady || state == kStateTutorial) {
            if (!p.HasTargetCell()) {
                p.UpdateFall(dt / 10.0f, 0.1f);
                p.ResolveCollision();
                p.SnapToWaypoint(p.m_position);
            }
            p.PlaceCamera(m_cameraMode, 3.5f, 15.0f);
            return;
        }
        // The world (monsters only in play), then the brush entities and projectiles.
        m_world->Update(dt, state == kStatePlaying);
        m_world->UpdateLevelEntities(dt);
        // The player, unless caught.
        if (!p.m_caught) {
            if (!p.HasTargetCell()) {
                p.UpdateFall(dt, 1.0f);
                p.SnapToWaypoint(p.m_position);
            }
            if (p.m_jumpState == kJumpLanded)
                p.UpdateWalking(dt, &m_state);
            else
                p.UpdateAirborne(dt, &m_state);
        }
        // The rules (their flush plays what was requested up to here).
        m_lastSounds = 0;
        for (int i = 0; i < kSoundSlotCount; ++i)
            if (m_state.m_soundRequests[i])
                m_lastSounds |= 1u << i;
        m_levelOver = m_state.Update(dt);
        // The displayed score follows the player's.
        m_score = p.m_score;
        // The shot.
        if (m_shoot) {
            if (p.m_shotCount > 0)
                m_state.RequestSound(kSoundShoot);
            m_state.FirePlayerShot(&dt);
        }
        // The camera.
        p.PlaceCamera(m_cameraMode, 3.5f, 15.0f);
    }

    // What the HUD does to the game each drawn frame of states 3 to 12.
    void HudBookkeeping()
    {
        CPlayer& p = Player();
        if (p.m_shotCount > 0) {
            m_noShotsShown = false;
        } else if (!m_noShotsShown) {
            m_noShotsShown = true;
            m_state.SetTimer(5.0f, kTimerNoShots);
        }
        if (m_state.m_state == kStatePlaying && m_state.m_scoreToCount != 0.0f) {
            m_state.CountScore(&m_score);
            p.m_score = m_score;
        }
    }

    void Frame(float dt, const Steering& s)
    {
        const int state = m_state.m_state;
        m_levelOver = false;
        m_lastSounds = 0;
        // Jump and shoot are commands of play only.
        m_shoot = state == kStatePlaying && s.shoot;
        if (state == kStatePlaying)
            Steer(dt, s);
        if ((state >= kStateGetReady && state <= kStateAllLevelsDone) || state == kStateNameEntry ||
            state == kStateTutorial)
            Update(dt);
        // Level done or life lost: a key starts the next level or restarts this one, and play goes on.
        if ((state == kStateLevelDone || state == kStateLifeLost) && s.proceed) {
            StartLevel(state == kStateLevelDone);
            BeginPlay(false);
        }
        // Then the frame is drawn, and the HUD does its part.
        if (m_state.m_state >= kStateGetReady && m_state.m_state <= kStateTutorial)
            HudBookkeeping();
    }

    LevelDesc m_desc;
    DigestRun m_run;
    std::vector<Uint8> m_silence;  // the samples of every slot's chunk
    bool m_audioOpen = false;
    CGameState m_state;
    std::unique_ptr<CMazeWorld> m_world;
    int m_score = 0;          // the displayed score
    int m_currentLevel = 1;
    int m_frame = 0;
    int m_cameraMode = -1;  // the level start makes it 1
    bool m_noShotsShown = false;
    bool m_shoot = false;
    bool m_levelOver = false;
    unsigned m_lastSounds = 0;
};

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

// `frames` frames of a wandering player: a turn every 40 frames, a shot every
// 97, a jump every 151, and a key whenever a level ends or a life is lost.
inline std::vector<FrameInput> WanderScript(int frames)
{
    std::vector<FrameInput> inputs;
    const int headings[] = {90, 0, 270, 0, 90, 180, 90, 0};
    for (int i = 0; i < frames; ++i) {
        FrameInput in = Hold(headings[(i / 40) % 8]);
        in.steer.shoot = i % 97 == 96;
        in.steer.jump = i % 151 == 150;
        in.steer.proceed = true;
        inputs.push_back(in);
    }
    return inputs;
}

}  // namespace sim
