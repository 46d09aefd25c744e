// Digests of game frames: what a frame left of the game state, the player,
// the level and the monsters, with a hash of it, and a run's record of every
// frame's hash.
//
// A DigestRun folds the hashes of the frames it is given into one hash. In
// the test programs, TestEnvironment.cpp installs hooks that compare each
// finished run with its golden file, tests/golden/<Suite>.<Test>.txt (one
// line per run, by creation order within the test); TORVIK_GOLDEN_WRITE=1
// writes the files instead. Without hooks (benchmarks) a run records nothing.
// A run made on an input file (a level file) keeps the file's hash: a golden
// recorded on other input fails until it is recorded again.
#pragma once

#include "actors/GameState.h"
#include "support/GoldenHooks.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "world/Item.h"
#include "world/Level.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

constexpr float kDigestCell = 64.0f;  // cell size of the digest's cell numbers

struct MonsterDigest {
    int kind = 0;
    int state = 0;
    int alive = 0;
    int active = 0;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
};

struct FrameDigest {
    int frame = 0;
    int state = 0;
    int powerMode = 0;
    int sequence = 0;
    int exitOpen = 0;
    float timers[kTimerCount] = {};
    float scoreToCount = 0.0f;
    int score = 0;           // the displayed score
    int playerScore = 0;
    int lives = 0;
    int caught = 0;
    int shots = 0;
    int vehicle = 0;
    int protectedFlag = 0;
    float moveFactor = 1.0f;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    int cellX = 0;           // cell under the player
    int cellZ = 0;
    float heading = 0.0f;
    int moveDir = -1;
    int jumpState = 0;
    int pelletsLeft = 0;
    int itemsLeft = 0;       // untaken items of the level's list
    int projectiles = 0;
    int playerShots = 0;     // the player's shots in flight
    unsigned sounds = 0;     // slots requested since the last flush, seen just before the rules flush them
    bool levelOver = false;  // the rules update reported the level over
    std::vector<MonsterDigest> monsters;
    std::uint64_t hash = 0;
};

namespace detail {

constexpr std::uint64_t kHashStart = 14695981039346656037ull;

inline void Mix(std::uint64_t& h, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}
template <class T>
inline void Mix(std::uint64_t& h, const T& v)
{
    Mix(h, &v, sizeof v);
}

}  // namespace detail

inline std::uint64_t HashOf(const FrameDigest& d)
{
    std::uint64_t h = detail::kHashStart;
    using detail::Mix;
    Mix(h, d.frame);
    Mix(h, d.state);
    Mix(h, d.powerMode);
    Mix(h, d.sequence);
    Mix(h, d.exitOpen);
    Mix(h, d.timers);
    Mix(h, d.scoreToCount);
    Mix(h, d.score);
    Mix(h, d.playerScore);
    Mix(h, d.lives);
    Mix(h, d.caught);
    Mix(h, d.shots);
    Mix(h, d.vehicle);
    Mix(h, d.protectedFlag);
    Mix(h, d.moveFactor);
    Mix(h, d.position);
    Mix(h, d.heading);
    Mix(h, d.moveDir);
    Mix(h, d.jumpState);
    Mix(h, d.pelletsLeft);
    Mix(h, d.itemsLeft);
    Mix(h, d.projectiles);
    Mix(h, d.playerShots);
    Mix(h, d.sounds);
    Mix(h, d.levelOver);
    for (const MonsterDigest& m : d.monsters) {
        Mix(h, m.kind);
        Mix(h, m.state);
        Mix(h, m.alive);
        Mix(h, m.active);
        Mix(h, m.position);
    }
    return h;
}

inline std::ostream& operator<<(std::ostream& os, const FrameDigest& d)
{
    os << "frame " << d.frame << " state " << d.state << " power " << d.powerMode << " seq " << d.sequence
       << " exit " << d.exitOpen << " score " << d.score << '/' << d.playerScore << " queued " << d.scoreToCount
       << " lives " << d.lives << " caught " << d.caught << " shots " << d.shots << " cell " << d.cellX << ','
       << d.cellZ << " pos " << d.position.x << ',' << d.position.y << ',' << d.position.z << " dir " << d.moveDir
       << " jump " << d.jumpState << " pellets " << d.pelletsLeft << " items " << d.itemsLeft << " timer1 "
       << d.timers[kTimerPowerMode] << " sounds 0x" << std::hex << d.sounds << std::dec;
    for (const MonsterDigest& m : d.monsters)
        os << " [k" << m.kind << " s" << m.state << " a" << m.alive << (m.active ? "" : " inactive") << " "
           << m.position.x << ',' << m.position.z << ']';
    return os;
}

// The digest of a world with its player 0 and level, and the game state.
// `score` is the displayed score; `sounds` and `levelOver` what the frame's
// rules update saw and said.
inline FrameDigest MakeDigest(int frame, const CGameState& state, const CMazeWorld& world, int score,
                              unsigned sounds = 0, bool levelOver = false)
{
    FrameDigest d;
    d.frame = frame;
    d.state = state.m_state;
    d.powerMode = state.m_powerMode;
    d.sequence = state.m_playerSequence;
    d.exitOpen = state.m_exitOpen;
    for (int i = 0; i < kTimerCount; ++i)
        d.timers[i] = state.m_timers[i].GetRemaining();
    d.scoreToCount = state.m_scoreToCount;
    d.score = score;
    if (const CPlayer* p = world.Player(0)) {
        d.playerScore = p->m_score;
        d.lives = p->m_lives;
        d.caught = p->m_caught;
        d.shots = p->m_shotCount;
        d.vehicle = p->m_vehicle;
        d.protectedFlag = p->m_protected;
        d.moveFactor = p->m_moveFactor;
        d.position = p->m_position;
        d.cellX = static_cast<int>(std::floor(p->m_position.x / kDigestCell + 0.5f));
        d.cellZ = static_cast<int>(std::floor(p->m_position.z / kDigestCell + 0.5f));
        d.heading = p->m_heading;
        d.moveDir = p->m_moveDir;
        d.jumpState = p->m_jumpState;
        d.playerShots = static_cast<int>(p->m_shots.size());
    }
    if (const CLevel* level = world.m_pLevel) {
        d.pelletsLeft = level->m_pelletsLeft;
        for (const CItem* item : level->m_items)
            d.itemsLeft += !item->IsTaken();
        d.projectiles = static_cast<int>(level->m_projectiles.size());
    }
    d.sounds = sounds;
    d.levelOver = levelOver;
    for (CCharacter* c : world.m_actors) {
        const auto* m = static_cast<const CMonster*>(c);
        d.monsters.push_back(MonsterDigest{m->m_kind, m->m_state, m->m_alive, m->m_active, m->m_position});
    }
    d.hash = HashOf(d);
    return d;
}

// The hash of a file's bytes (a game path: '\\' between folders); 0 when it cannot be read.
inline std::uint64_t FileHash(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t h = detail::kHashStart;
    detail::Mix(h, bytes.data(), bytes.size());
    return h;
}

class DigestRun {
public:
    explicit DigestRun(std::uint64_t input = 0) : m_input(input)
    {
        if (g_digestRunHooks.start)
            m_index = g_digestRunHooks.start();
    }
    ~DigestRun()
    {
        if (m_index < 0 || !g_digestRunHooks.finish)
            return;
        std::ostringstream last;
        last << m_last;
        g_digestRunHooks.finish(DigestRunResult{m_index, m_frames, m_hash, m_input, last.str()});
    }
    DigestRun(const DigestRun&) = delete;
    DigestRun& operator=(const DigestRun&) = delete;

    // One frame; `extra` folds in what the digest does not hold.
    void Add(const FrameDigest& d, std::uint64_t extra = 0)
    {
        if (m_index < 0)
            return;
        detail::Mix(m_hash, d.hash);
        detail::Mix(m_hash, extra);
        ++m_frames;
        m_last = d;
    }
    bool Recording() const { return m_index >= 0; }

private:
    int m_index = -1;
    std::uint64_t m_input = 0;
    std::uint64_t m_hash = detail::kHashStart;
    int m_frames = 0;
    FrameDigest m_last;
};

}  // namespace sim
