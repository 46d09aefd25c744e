// A deterministic, headless run of whole game frames on a maze drawn as text,
// through the game's own session (actors/GameSession.h): its level start,
// with the level made from the maze in place of a level file, and its frame.
// The simulation adds only the scripting of the player's commands and the
// digests of the frames (support/GameDigest.h), each run recorded for its
// golden check.
//
// The levels are text mazes (support/MazeLevel.h) or level files.
//
// Everything random is restarted by the constructor (the game's generator,
// the bonus picker, the score fraction), so equal inputs give equal digests.
// The generator is global: run one simulation at a time.
// Models are stand-ins of a fixed box; sounds have no files; the device is
// whatever g_pd3dDevice holds (none is needed but for Draw and the level mesh).
#pragma once

#include "actors/GameSession.h"
#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "core/Random.h"
#include "models/SkinnedXModel.h"
#include "models/XModelSet.h"
#include "support/GameDigest.h"
#include "support/MazeLevel.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <memory>
#include <vector>

namespace sim {

constexpr float kFrameTime = 1.0f / 64.0f;  // exact in float: 2 units per frame at walking speed
constexpr float kMaxFrameTime = 0.5f;       // the framework's cap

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

// The session's steering for the frame's commands.
inline SessionSteering SteeringOf(const Steering& s)
{
    SessionSteering out;
    if (s.heading >= 0)
        out.AddHeading(static_cast<float>(s.heading));
    out.jump = s.jump;
    out.cameraMode = s.cameraMode;
    return out;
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

        // The game's session on this world, its levels made from the description.
        m_session.Bind(m_world.get(), &m_state);
        LevelStartSetup& setup = m_session.Setup();
        setup.aspectRatio = 640.0f / 480.0f;
        for (int k = 0; k < kMonsterKindCount; ++k)
            setup.monsterModels[k] = kMonsterSlot + k;
        setup.loadLevel = [this](CMazeWorld& world, int) {
            delete world.m_pLevel;
            world.m_pLevel = new CLevel;
            if (m_desc.levelFile.empty())
                BuildMazeLevel(*world.m_pLevel, m_desc);
            else
                world.m_pLevel->Load(m_desc.levelFile.c_str(), 0);
            return true;
        };

        // The first level: start, the settling frame in get-ready, then play.
        m_currentLevel = m_session.StartLevel(true).levelNumber;
        m_session.FirstFrame();
        m_session.EnterPlay(true);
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
    int CameraMode() const { return m_session.CameraMode(); }
    CGameSession& Session() { return m_session; }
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

    // The game's draw passes of the frame (the HUD left out), on g_pd3dDevice.
    void Draw()
    {
        if (m_session.DrawLevelPass(g_pd3dDevice, false)) {
            m_session.DrawCharacterPass();
            g_pd3dDevice->EndScene();
        }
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

    void Frame(float dt, const Steering& s)
    {
        const SessionFrameReport report = m_session.Frame(dt, SteeringOf(s), s.shoot, s.proceed);
        m_lastSounds = report.soundsPlayed;
        m_levelOver = report.levelOver;
        if (report.levelStarted > 0)
            m_currentLevel = report.levelStarted;
    }

    LevelDesc m_desc;
    DigestRun m_run;
    std::vector<Uint8> m_silence;  // the samples of every slot's chunk
    bool m_audioOpen = false;
    CGameState m_state;
    std::unique_ptr<CMazeWorld> m_world;
    int m_score = 0;          // the displayed score
    CGameSession m_session{&m_score};
    int m_currentLevel = 1;
    int m_frame = 0;
    bool m_levelOver = false;
    unsigned m_lastSounds = 0;
};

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
