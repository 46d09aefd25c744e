// The application's steering, game update and HUD counters, run on a
// simulated level, give frame for frame what the game session's own frame
// gives: the application calls the session's steps at the same points.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "support/GameSimulation.h"
#include "support/RecordingDeviceFixture.h"
#include "support/SdlEvents.h"
#include "world/ShooterBrush.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::FrameDigest;
using sim::FrameInput;
using sim::GameSimulation;

// The application playing on the simulation's game state and world (camera
// mode 1) while it lives; its own game state back afterwards.
class OnSimulation {
public:
    OnSimulation(CMyD3DApplication& app, GameSimulation& run) : m_app(app), m_ownState(app.m_pGameState)
    {
        app.m_pGameState = &run.State();
        app.m_pGameStateBase = &run.State();
        app.m_pMazeWorld = &run.World();
        app.m_pGameWorld = &run.World();
        // The camera mode goes to both the input and the session, so the first frame's commands
        // and the session's own mode agree.
        app.m_input.cameraMode = 1;
        app.m_session.SetCameraMode(1);
    }
    ~OnSimulation()
    {
        m_app.m_pGameState = m_ownState;
        m_app.m_pGameStateBase = m_ownState;
        // The worlds are set to null rather than given back, since the constructor keeps no
        // earlier world.
        m_app.m_pMazeWorld = nullptr;
        m_app.m_pGameWorld = nullptr;
    }
    // Copying is deleted: a copy's destructor would hand the saved game state back a second time.
    OnSimulation(const OnSimulation&) = delete;
    OnSimulation& operator=(const OnSimulation&) = delete;

private:
    CMyD3DApplication& m_app;
    CGameState* m_ownState;
};

// The commands the key readers would give for a frame of the script.
void SetCommands(InputState& input, const sim::Steering& s, int state, int cameraMode)
{
    // Heading 0 gives vertical 1 and 180 gives -1; 90 gives horizontal -1 and 270 gives 1. Any
    // other heading, such as 45, leaves both at 0.
    input.vertical = s.heading == 0 ? 1 : (s.heading == 180 ? -1 : 0);
    input.horizontal = s.heading == 90 ? -1 : (s.heading == 270 ? 1 : 0);
    input.jump = s.jump ? 1 : 0;
    // The shoot command is given only in the playing state, whatever the script asks.
    input.shoot = state == kStatePlaying && s.shoot ? 1 : 0;
    // A negative camera mode in the script means no change, so the session's current mode is
    // passed on.
    input.cameraMode = s.cameraMode >= 0 ? s.cameraMode : cameraMode;
    input.escape = 0;
}

void ExpectSameFrame(const FrameDigest& want, const FrameDigest& got, int frame)
{
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    EXPECT_EQ(got.state, want.state);
    EXPECT_EQ(got.powerMode, want.powerMode);
    EXPECT_EQ(got.sequence, want.sequence);
    EXPECT_EQ(got.exitOpen, want.exitOpen);
    for (int i = 0; i < kTimerCount; ++i)
        EXPECT_EQ(got.timers[i], want.timers[i]) << "timer " << i;
    EXPECT_EQ(got.scoreToCount, want.scoreToCount);
    EXPECT_EQ(got.score, want.score);
    EXPECT_EQ(got.playerScore, want.playerScore);
    EXPECT_EQ(got.lives, want.lives);
    EXPECT_EQ(got.caught, want.caught);
    EXPECT_EQ(got.shots, want.shots);
    EXPECT_EQ(got.vehicle, want.vehicle);
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.heading, want.heading);
    EXPECT_EQ(got.moveDir, want.moveDir);
    EXPECT_EQ(got.jumpState, want.jumpState);
    EXPECT_EQ(got.pelletsLeft, want.pelletsLeft);
    EXPECT_EQ(got.itemsLeft, want.itemsLeft);
    EXPECT_EQ(got.projectiles, want.projectiles);
    EXPECT_EQ(got.playerShots, want.playerShots);
    // This is an assert, so the loop below never indexes past the shorter monster list.
    ASSERT_EQ(got.monsters.size(), want.monsters.size());
    for (size_t i = 0; i < want.monsters.size(); ++i) {
        EXPECT_EQ(got.monsters[i].state, want.monsters[i].state) << "monster " << i;
        EXPECT_EQ(got.monsters[i].alive, want.monsters[i].alive) << "monster " << i;
        EXPECT_EQ(got.monsters[i].position, want.monsters[i].position) << "monster " << i;
    }
}

class GameAppSimulationTest : public RecordingDeviceFixture {};

TEST_F(GameAppSimulationTest, SteeringAndUpdateMatchTheReferenceFrame)
{
    std::vector<FrameInput> inputs = sim::WanderScript(700);
    for (size_t i = 0; i < inputs.size(); ++i) {
        inputs[i].steer.proceed = false;  // the level start is not the application's part here
        // Frames 50, 163, 276, 389, 502 and 615 switch the camera to modes 0, 1, 0, 1, 0 and 1 in
        // turn, from (i / 113) % 2.
        if (i % 113 == 50)
            inputs[i].steer.cameraMode = static_cast<int>(i / 113) % 2;
    }
    // The application's loop below caps this long frame to sim::kMaxFrameTime before use, so both
    // runs advance by the same time.
    inputs[300].dt = 0.9f;  // capped like the framework's frames

    std::vector<FrameDigest> expected;
    {
        // The reference lives only in this scope, so it is gone before the compared run is built.
        GameSimulation reference(sim::FullLevel());
        for (const FrameInput& in : inputs)
            expected.push_back(reference.Step(in));
    }
    // The script plays: the player eats pellets, shoots and jumps before anything ends play.
    int playing = 0;
    bool jumped = false;
    bool shot = false;
    for (const FrameDigest& d : expected) {
        playing += d.state == kStatePlaying;
        jumped = jumped || d.jumpState != kJumpLanded;
        shot = shot || d.playerShots > 0;
    }
    // These checks make sure the script really plays, jumps, shoots and eats, so a match is not
    // just two idle runs.
    EXPECT_GT(playing, 200);
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(shot);
    EXPECT_LT(expected.back().pelletsLeft, expected.front().pelletsLeft);

    GameSimulation run(sim::FullLevel());
    auto app = std::make_unique<CMyD3DApplication>("Torvik");
    // The hook is declared after app and run, so it is destroyed first and gives app its own state
    // back while both still exist.
    const OnSimulation hook(*app, run);
    // Tutorials are off, so no tutorial page breaks into play.
    app->m_save.tutorial = 0;
    g_Score = run.Score();
    g_CurrentLevel = run.CurrentLevel();

    for (size_t i = 0; i < inputs.size(); ++i) {
        const float dt = inputs[i].dt > sim::kMaxFrameTime ? sim::kMaxFrameTime : inputs[i].dt;
        // The state is read once, before steering and update, so both choices use the state at the
        // start of the frame.
        const int state = app->CurrentState();
        app->elapsedTime = dt;
        SetCommands(app->m_input, inputs[i].steer, state, app->m_session.CameraMode());
        if (state == kStatePlaying)
            app->SteerPlayer(dt);
        if ((state >= kStateGetReady && state <= kStateAllLevelsDone) || state == kStateNameEntry ||
            state == kStateTutorial)
            app->UpdateGame(dt);
        // The session's HUD counters, at the point of the frame where the
        // application runs its HUD step (its hints and pages left out: the
        // session has no tutorial).
        if (run.State().m_state >= kStateGetReady && run.State().m_state <= kStateTutorial)
            app->m_session.UpdateCounters();
        FrameDigest got = run.Digest();
        // The score is taken from g_Score, where the application keeps it, and the hash is
        // recomputed after the score is replaced.
        got.score = g_Score;
        got.hash = sim::HashOf(got);
        run.Record(got);
        ExpectSameFrame(expected[i], got, static_cast<int>(i));
        // The run stops at the first frame that differs, because every later frame would differ as
        // well.
        if (HasFailure())
            break;
    }
}

TEST_F(GameAppSimulationTest, HeldKeyWalksThePlayerThroughFrameMove)
{
    constexpr int kFrames = 160;  // the player appears first, then walks
    D3DXVECTOR3 expected;
    {
        GameSimulation reference(sim::FullLevel());
        for (int i = 0; i < kFrames; ++i)
            reference.Step(sim::Hold(90));
        expected = reference.Player().m_position;
    }

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    GameSimulation run(sim::FullLevel());
    const D3DXVECTOR3 start = run.Player().m_position;
    auto app = std::make_unique<CMyD3DApplication>("Torvik");
    // The address of this static serves only as a non-null window handle for InitInput.
    static int window;
    ASSERT_EQ(app->InitInput(reinterpret_cast<HWND>(&window)), S_OK);
    // These six keys fill the first six binding slots in this order.
    const std::uint8_t bindings[6] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_LMENU};
    std::memcpy(app->m_save.keyBindings, bindings, sizeof bindings);
    app->ResetMouse(640, 480);
    const OnSimulation hook(*app, run);
    g_Score = run.Score();
    g_CurrentLevel = run.CurrentLevel();

    // Right is held for all 160 frames, as the reference holds sim::Hold(90) for the same count.
    // The key is released afterwards so no later test sees it held.
    sdl_events::Key(SDL_SCANCODE_RIGHT, true);
    for (int i = 0; i < kFrames; ++i) {
        app->elapsedTime = sim::kFrameTime;
        EXPECT_EQ(app->FrameMove(), S_OK);
        FrameDigest got = run.Digest();
        got.frame = i + 1;
        got.score = g_Score;
        got.hash = sim::HashOf(got);
        run.Record(got);
    }
    sdl_events::Key(SDL_SCANCODE_RIGHT, false);

    EXPECT_EQ(run.State().m_state, kStatePlaying);
    EXPECT_GT(run.Player().m_position.x, start.x);
    // The position must match exactly, so FrameMove must read the key and steer as the reference
    // step does.
    EXPECT_EQ(run.Player().m_position, expected);
    app->ReleaseInput();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
