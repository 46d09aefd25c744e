// The maze monster: an AI character whose kind (0-7) fixes how it moves and
// whose behaviour state, kept in m_state, also selects its animation.
//
// Kinds and their moves (chase / flee):
//   0 route chase / flight        1 mode 2 (keep going, turn one way), never flees
//   2 mode 1 (random neighbour)   3 mode 3 (prefer the turn)
//   4 mode 4 (straight on)        5 mode 4 without turning its heading, never flees
//   6 charge, else mode 0 / mode 0
//   7 charge, else nearest clear neighbour / mode 3
// A kind outside 0-7 becomes 0 at construction, so m_kind always indexes the
// world's per-kind tables and the kinds' traits (MonsterTraitsOf).
//
// States: 1 chase, 2 flee, 3 killed (final until Reset), 4 frozen, 6 leaping
// away, 7 landed and waiting to respawn. SetState applies the precedence
// rules; an accepted change makes the next ComputeMove plan afresh.
//
// Effect slots: 2 is switched off by every state change, 3 is the frozen halo.
#pragma once

#include "actors/AICharacter.h"
#include "core/Countdown.h"

constexpr int kMonsterKindCount = 8;
constexpr int kMonsterIndestructible = 1;
constexpr int kMonsterSpikedBall = 5;
constexpr int kNoRoaming = -1;

// What a monster kind does: one row per kind, read wherever a kind differs.
struct MonsterTraits {
    int roamMode;         // a kind that always roams: its waypoint mode; kNoRoaming: it chases and flees
    bool turns;           // roaming turns its heading with its way
    bool charges;         // chases by charging when aligned with its target...
    int chargeRoamMode;   // ...roaming in this mode in between
    int fleeRoamMode;     // flees by roaming in this mode; kNoRoaming: away from its target
    bool flees;           // takes the flee state (else it chases on through a power-up)
    bool shotsHurt;       // shots freeze and kill it; the player gets a shot for it at a level start
    bool spikedBall;      // rolls on its own: no commands, no speed factor, turns back at
                          // another monster and kills it, is not kicked while frozen
    bool hasBonusPage;    // the tutorial has a description page of it
    int rightOfWay;       // added to its spawn order: the higher passes the monster it meets
    float catchRadius;    // touch radius (of the character's size) that catches the player
};

// The row of a kind 0-7.
const MonsterTraits& MonsterTraitsOf(int kind);
// The kind a start record's kind plays as: outside 0-7, kind 0.
inline int PlayedMonsterKind(int kind) { return kind >= 0 && kind < kMonsterKindCount ? kind : 0; }

// m_state values of a monster.
constexpr WORD kMonsterChase = 1;
constexpr WORD kMonsterFlee = 2;
constexpr WORD kMonsterKilled = 3;
constexpr WORD kMonsterFrozen = 4;
constexpr WORD kMonsterLeaping = 6;
constexpr WORD kMonsterWaiting = 7;

constexpr int kFrozenHaloSlot = 3;
constexpr int kMonsterEffectSlot = 2;

class CMonster : public CAiCharacter {
public:
    int m_kind;                     // 0-7
    D3DXVECTOR3 m_startPosition;    // start and respawn point
    float m_startYaw;               // degrees
    float m_baseSpeed;              // units per second, never negative
    CCountdown m_freezeTimer;
    CCountdown m_respawnTimer;      // holds state 7 while running
    BYTE m_routeReset;              // forget the waypoints at the next ComputeMove
    BYTE m_dropsBonus;              // a bonus appears where the leap lands

    // A negative speed makes the roaming modes turn left first.
    CMonster(int kind, CLevel* level, WORD modelCount, const D3DXVECTOR3& startPosition, const float& startYaw,
             const float& speed);
    ~CMonster() override = default;

    // State 1 at the start, inactive, alive, timers cleared.
    void Reset(CLevel* level);
    void ReturnToStart();
    // Reset, then the appear effect; active once it has finished.
    void Respawn();

    // One move by kind and state towards (or away from) target.
    D3DXVECTOR3 ComputeMove(const D3DXVECTOR3& target, bool stopAtTarget);

    void SetState(int state);
    // Keeps a dying countdown that still runs.
    void Kill(float dyingTime);
    // A player's shot: freezes a chasing or fleeing monster, kills a frozen one.
    void OnShot();
    void Freeze(const float& seconds);
    // Blue tint fading to white over the last quarter; true once the freeze is over.
    bool UpdateFreeze(float dt);
    bool UpdateRespawnDelay(float dt);
    void Unfreeze();
    // States 3 and 7: the dying delay, then the explosion; m_alive 0 once it has finished.
    void UpdateDying(float dt);
    // Turns around and walks to the waypoint behind, when there is one.
    void TurnBack();
    void SetFleeTint(float progress);
    // A ballistic leap to point at horizontal speed `speed`.
    void LeapTo(const D3DXVECTOR3& point, float speed);
    // Leaps to a waypoint in a ring 128..384 units around `from`.
    void LeapAwayFrom(const D3DXVECTOR3& from, float speed);
    // One step of the leap; m_jumpState 2 once it has landed.
    void UpdateLeap(const float& dt);

private:
    bool FreezeRunning() const { return m_freezeTimer.GetRemaining() > 0.0f; }
};
