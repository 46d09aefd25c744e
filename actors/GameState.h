// Where the game stands: the game state (0-12) the game flow dispatches on,
// ten countdown timers, the sound requests of the frame, the power-up mode
// that decides how the monsters behave, the player sequence (teleporting,
// leaving the level), the score still to be counted into the displayed score,
// the levels played and the lives carried between level starts.
//
// - Timers run while their remaining time is above 0. AdvanceTimers advances
//   all ten once; the steering step calls it a second time per frame during
//   the camera-mode lock-out (timer 0), so every timer runs twice as fast then.
// - Sound requests are flags: two requests of one slot in a frame play once.
//   FlushSounds plays them through the world, slot order, once per frame.
// - Power modes: while mode 2 (after a bomb) holds, only 0 and 7 are obeyed;
//   while mode 7 (the bonus-level clock) holds, only 0 and 7 are obeyed, so a
//   bonus level always ends on its clock.
// - Monster commands walk the world's actor list with its one cursor; they
//   must not run inside another loop over the actors, and do nothing without
//   a world.
// - Score queue: queued points are counted into the displayed score over the
//   5 s of timer 5 (CountScore, called by the HUD); what was not counted when
//   the 5 s end is added at once, and a new queue keeps what is still owed.
// - Rules update (Update, once per frame while the world updates): timers,
//   sounds, the level-end check (caught, last pellet, bonus clock, player
//   sequences), power-mode expiry, then every monster by its state with its
//   contacts with player 0. Once the player leaves the level (sequence 3), a
//   danger surface no longer costs a life, and a player caught in the frame
//   it took the exit still finishes the level unless no life is left. A
//   protected player throws off only a live monster that is not already
//   leaping, dying or killed.
//
// Files: GameState.cpp (state, timers, sounds, power modes, score queue,
// monster commands), GameState_rules.cpp (the rules update).
#pragma once

#include "core/Countdown.h"
#include "platform/d3dx8/d3dx8math.h"

class CGameWorld;
class CMonster;
class CPlayer;

// Game states (m_state).
constexpr int kStateSplash = 0;
constexpr int kStateMenus = 1;
constexpr int kStateLoading = 2;
constexpr int kStateGetReady = 3;
constexpr int kStatePlaying = 4;
constexpr int kStateLevelDone = 5;
constexpr int kStateLifeLost = 6;
constexpr int kStateGameOver = 7;
constexpr int kStateAllLevelsDone = 8;
constexpr int kStatePause = 9;
constexpr int kStateNameEntry = 10;
constexpr int kStateUnused = 11;
constexpr int kStateTutorial = 12;

// Timers (m_timers index).
constexpr int kTimerCount = 10;
constexpr int kTimerCameraLock = 0;    // camera-mode lock-out, 0.7 s
constexpr int kTimerPowerMode = 1;     // power mode; the bonus-level countdown
constexpr int kTimerSpeed = 2;         // speed shoes, or vehicle time - 3 s
constexpr int kTimerScore = 5;         // score counting, 5 s per QueueScore
constexpr int kTimerBonusInfo = 6;     // name of the bonus just taken, 3 s
constexpr int kTimerProtection = 7;    // shield or vehicle
constexpr int kTimerNoShots = 8;       // out-of-shots message, 5 s

// Sound-effect slots (m_soundRequests index = the world's effect slot).
constexpr int kSoundRequestCount = 16;
constexpr unsigned char kSoundPellet = 0;
constexpr unsigned char kSoundBomb = 1;
constexpr unsigned char kSoundTeleport = 2;
constexpr unsigned char kSoundBoing = 3;
constexpr unsigned char kSoundSpeed = 4;
constexpr unsigned char kSoundJump = 5;
constexpr unsigned char kSoundStars = 6;
constexpr unsigned char kSoundFinish = 7;
constexpr unsigned char kSoundCrunch = 8;
constexpr unsigned char kSoundFirework = 9;
constexpr unsigned char kSoundPoints = 10;
constexpr unsigned char kSoundLife = 11;
constexpr unsigned char kSoundDying = 12;
constexpr unsigned char kSoundShoot = 13;
constexpr unsigned char kSoundGobble = 14;

// Power modes (m_powerMode).
constexpr int kPowerNormal = 0;
constexpr int kPowerFlee = 1;          // dentures: monsters flee, 10 s
constexpr int kPowerBomb = 2;          // after a bomb, until timer 1 runs out
constexpr int kPowerBomb0 = 3;         // bomb values 0, 1, 2: 8, 9, 10 s, then mode 2
constexpr int kPowerBomb1 = 4;
constexpr int kPowerBomb2 = 5;
constexpr int kPowerFreeze = 6;        // monsters frozen, 8 s
constexpr int kPowerBonusClock = 7;    // bonus level: 0.7 s per bonus

// Player sequences (m_playerSequence).
constexpr int kSequenceNone = 0;
constexpr int kSequenceTeleport = 1;
constexpr int kSequenceRestore = 2;    // never stored: restores the previous sequence
constexpr int kSequenceLeave = 3;

// Number of levels of a game (60); reaching it ends the game in state 8.
extern int g_PlayableLevels;
// Part of a point counted but not yet added to the displayed score.
extern float g_scoreFraction;

class CGameStateBase {
public:
    float m_dt;                              // dt of the last AdvanceTimers: the rules' frame time
    int m_state;                             // game state 0-12
    CCountdown m_timers[kTimerCount];
    D3DXVECTOR3 m_sequencePoint;             // where the teleport sequence ends
    int m_levelsPlayed;                      // levels completed; the level played is this + 1
    unsigned char m_lives[2];                // lives of players 0 and 1 between level starts
    unsigned char m_soundRequests[kSoundRequestCount];
    unsigned char m_exitOpen;                // the end of the level has been reached

    // State 2, 1 level played, no lives, exit closed, timers empty.
    CGameStateBase();
    virtual ~CGameStateBase();
    CGameStateBase(const CGameStateBase&) = delete;
    CGameStateBase& operator=(const CGameStateBase&) = delete;

    virtual void SetState(int state) = 0;

    // remaining = duration = seconds. index 0-9.
    void SetTimer(float seconds, int index);
    // m_dt = dt, then every timer in index order.
    void AdvanceTimers(float dt);
    void AdvanceTimer(float dt, int index);
    // slot 0-15.
    void RequestSound(unsigned char slot);
    void CancelSound(unsigned char slot);
    // Every timer started with 0.
    void ResetTimers();
};

class CGameState : public CGameStateBase {
public:
    int m_powerMode;                 // 0-7
    int m_playerSequence;            // 0 none, 1 teleporting, 3 leaving the level
    int m_previousSequence;
    CGameWorld* m_pWorld;            // not owned; null until the first level start
    float m_monsterSpeedFactor;      // handed to every monster spawned at a level start
    float m_scoreToCount;            // queued points still owed to the displayed score
    float m_scoreAtQueue;            // the score given to the last QueueScore
    unsigned char m_bonusLevel;      // the level played is a bonus level

    CGameState();
    ~CGameState() override;

    // 10 (name entry) only leaves for 2; 5 counts a level played and becomes
    // 8 once every level has been played; entering 1, 2, 3 and 12 closes the
    // exit, 2 also clears the sequence, power mode, timers, sounds and queue.
    void SetState(int state) override;
    // Whole seconds left, truncated toward zero.
    int GetTimer(int index) const;
    // Always 1.0, whatever the option.
    void SetMonsterSpeedFactor(int option);
    // Starts a power mode with its timer and its command to the monsters
    // (modes 3-5 become 2 at once); mode 7 again gives 0.35 s per bonus.
    void SetPowerMode(int mode);
    // 2 restores the previous sequence.
    void SetPlayerSequence(int sequence);
    void StartPlayerSequence(int sequence, const D3DXVECTOR3& point);
    // Queues points to count over the next 5 s; what is still owed from an
    // earlier queue stays owed. currentScore is the player's score.
    void QueueScore(float points, float currentScore);
    bool IsLeavingLevel() const { return m_playerSequence == kSequenceLeave; }

    // ---- monster commands (world cursor) ----
    // SetState(state) on every living monster except the spiked ball (kind 5).
    void SendMonsterCommand(const int& state);
    // Every living, active monster frozen (the spiked ball too).
    void FreezeMonsters(const float& seconds);
    // Every dead monster respawns; every other one too when `all` is set.
    void RespawnMonsters(bool all);
    void SetAllMonstersDead();
    // Every monster but the spiked ball leaps to its next waypoint towards
    // its target, waiting 5 s after landing (dies when it has none).
    void ScatterMonsters();
    // Plays the requested sounds (slot order) and clears the requests.
    void FlushSounds();

    // ---- rules update (GameState_rules.cpp) ----
    // The frame's rules; true when the level is over for now (no world, or
    // the level-end check said so): no monster moved this frame.
    bool Update(float dt);
    // Player `player`'s shots, danger contact, caught, exit and bonus clock,
    // and sequences; true in states 5, 0 and 8 and when the player is caught.
    bool CheckLevelEnd(unsigned char player);
    void ChaseStep(CMonster* m);
    void FleeStep(CMonster* m);
    // Ends the bomb, freeze and flee modes when timer 1 has run out.
    void UpdatePowerMode();
    // Counts the queued points into *score (the displayed score).
    void CountScore(int* score);
    // One shot of player 0 while shots are left.
    void FirePlayerShot(const float* dt);

private:
    CPlayer* Player(unsigned char i) const;
    // The level's bonus count, 0 when there is no level or it is not counted.
    int BonusCount() const;
    // Per-monster step of the rules update.
    void UpdateMonster(CMonster* m, CPlayer* player, float dt);
    // Throws a monster touched by a protected player (or its own frozen
    // touch) away; only a monster that starts leaping now is thrown.
    bool KickMonster(CMonster* m, const CPlayer* player);

    float m_scoreCounted;    // counted (whole and fraction) since the last QueueScore
};
