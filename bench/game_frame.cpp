// Whole game frames of a full level, headless: the player walking, turning,
// jumping and shooting, 8 monsters (one of each kind), pellets and items,
// two shooters and a turret with their projectiles. The simulation's frame
// is set against the same frame's draws on the recording device (level mesh,
// items, characters and effects; the HUD left out). Each benchmark starts
// its own run of the same frames from the same level.
//
// Goal: the simulated frame under a tenth of a 60 Hz frame (1.667 ms) on
// one core. Prints the absolute frame time, the draws' time and the ratio.
#include "BenchSupport.h"
#include "support/GameSimulation.h"
#include "world/ShooterBrush.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using level_fixture::Box;

constexpr double kGoalMs = 1000.0 / 60.0 / 10.0;

const std::vector<std::string> kMaze = {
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

// A box on cell (c, r) of the simulation's grid, 48 units wide.
level_fixture::BrushBox CellBox(int c, int r)
{
    const D3DXVECTOR3 centre = sim::CellCentre(c, r);
    return Box(D3DXVECTOR3(centre.x - 24.0f, 0.0f, centre.z - 24.0f), D3DXVECTOR3(centre.x + 24.0f, 48.0f, centre.z + 24.0f));
}

sim::LevelDesc FullLevel()
{
    sim::LevelDesc d;
    d.rows = kMaze;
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

// The player's commands: a turn every 40 frames, a shot every 97, a jump
// every 151; a key at once whenever a level ends or a life is lost.
std::vector<sim::FrameInput> Script()
{
    std::vector<sim::FrameInput> inputs;
    const int headings[] = {90, 0, 270, 0, 90, 180, 90, 0};
    for (int i = 0; i < 64 * 60; ++i) {
        sim::FrameInput in = sim::Hold(headings[(i / 40) % 8]);
        in.steer.shoot = i % 97 == 96;
        in.steer.jump = i % 151 == 150;
        in.steer.proceed = true;
        inputs.push_back(in);
    }
    return inputs;
}

struct Run {
    std::unique_ptr<sim::GameSimulation> game;
    std::vector<sim::FrameInput> inputs = Script();
    size_t next = 0;
    long long monsters = 0;
    long long projectiles = 0;
    long long frames = 0;

    Run() { Restart(); }
    void Restart()
    {
        game.reset();
        game = std::make_unique<sim::GameSimulation>(FullLevel());
        next = 0;
    }
    bool Over() const
    {
        const int s = game->State().m_state;
        return s == kStateGameOver || s == kStateAllLevelsDone || next >= inputs.size();
    }
    void Step()
    {
        const sim::FrameDigest d = game->Step(inputs[next++]);
        monsters += static_cast<long long>(d.monsters.size());
        projectiles += d.projectiles + d.playerShots;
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

void BM_SimulatedFrame(benchmark::State& state)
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
BENCHMARK(BM_SimulatedFrame)->Unit(benchmark::kMicrosecond);

// The same frames' draws; the simulation steps between them untimed.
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
    const double simulated = reporter.MedianTime("BM_SimulatedFrame", true);
    const double draws = reporter.MedianTime("BM_RecordedDraws", true);
    if (simulated > 0) {
        const double ms = simulated / 1000.0;
        std::printf("simulated frame: %.1f us (goal: under %.0f us, a tenth of a 60 Hz frame on one core): %s\n",
                    simulated, kGoalMs * 1000.0, ms < kGoalMs ? "met" : "NOT met");
    }
    if (simulated > 0 && draws > 0)
        std::printf("recorded draws of the same frames: %.1f us; ratio simulation / draws %.2f\n", draws,
                    simulated / draws);
    g_pd3dDevice = nullptr;
    benchmark::Shutdown();
    return 0;
}
