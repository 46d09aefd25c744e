// Whole game frames of a full level, headless: the player walking, turning,
// jumping and shooting, 8 monsters (one of each kind), pellets and items,
// two shooters and a turret with their projectiles. The game session's frame
// (actors/GameSession.h, the one the game runs) is set against the same
// frame's draws on the recording device (level mesh, items, characters and
// effects; the HUD left out). Each benchmark starts its own run of the same
// frames from the same level.
//
// Goal: the frame under a tenth of a 60 Hz frame (1.667 ms) on one core.
// Prints the absolute frame time, the draws' time and the ratio.
#include "BenchSupport.h"
#include "support/GameSimulation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalMs = 1000.0 / 60.0 / 10.0;

struct Run {
    std::unique_ptr<sim::GameSimulation> game;
    std::vector<sim::FrameInput> inputs = sim::WanderScript(64 * 60);
    size_t next = 0;
    long long monsters = 0;
    long long projectiles = 0;
    long long frames = 0;

    Run() { Restart(); }
    void Restart()
    {
        game.reset();
        game = std::make_unique<sim::GameSimulation>(sim::FullLevel());
        next = 0;
    }
    bool Over() const
    {
        const int s = game->State().m_state;
        return s == kStateGameOver || s == kStateAllLevelsDone || next >= inputs.size();
    }
    // One frame of the game's own session, with the script's commands.
    void Step()
    {
        const sim::FrameInput& in = inputs[next++];
        game->Session().Frame(in.dt, sim::SteeringOf(in.steer), in.steer.shoot, in.steer.proceed);
        monsters += static_cast<long long>(game->World().m_actors.size());
        projectiles += static_cast<long long>(game->Level().m_projectiles.size() + game->Player().m_shots.size());
        ++frames;
    }
};

void Report(benchmark::State& state, const Run& run)
{
    if (run.frames > 0) {
        state.counters["monsters"] = static_cast<double>(run.monsters) / static_cast<double>(run.frames);
        state.counters["shots"] = static_cast<double>(run.projectiles) / static_cast<double>(run.frames);
    }
}

void BM_GameFrame(benchmark::State& state)
{
    Run run;
    for (auto _ : state) {
        if (run.Over()) {
            state.PauseTiming();
            run.Restart();
            state.ResumeTiming();
        }
        run.Step();
    }
    Report(state, run);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// The same frames' draws; the frames run between them untimed.
void BM_RecordedDraws(benchmark::State& state)
{
    if (!g_pd3dDevice) {
        state.SkipWithError("no recording device");
        return;
    }
    Run run;
    for (auto _ : state) {
        state.PauseTiming();
        if (run.Over())
            run.Restart();
        run.Step();
        state.ResumeTiming();
        run.game->Draw();
    }
    Report(state, run);
}
BENCHMARK(BM_RecordedDraws)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::InitializeInterleaved(argc, argv);
    bench::RecordingBenchDevice device;
    g_pd3dDevice = device.device;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.MedianTime("BM_GameFrame", true);
    const double draws = reporter.MedianTime("BM_RecordedDraws", true);
    bench::PrintVerdict("game frame (" + std::to_string(frame) + " us) / a tenth of a 60 Hz frame on one core",
                        frame / 1000.0, kGoalMs, {bench::Goal::kUnder, 1});
    if (frame > 0 && draws > 0)
        std::printf("recorded draws of the same frames: %.1f us; ratio frame / draws %.2f (no goal)\n", draws,
                    frame / draws);
    g_pd3dDevice = nullptr;
    benchmark::Shutdown();
    return 0;
}
