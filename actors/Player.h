// The character the user steers.
//
// - Grid moves: the player walks from cell to cell of the 64-unit maze along
//   the level's waypoints. A held direction (m_wantedHeading, m_moveRequested,
//   set by the steering step) first turns a standing player in place (a
//   0.075 s pause), then starts a move to the next cell when that way is open;
//   every move ends exactly on the cell. A perpendicular direction asked for
//   during a move is taken on arrival, the opposite one reverses at once.
// - Jumps: up to three cells ahead (the farthest landing that is not blocked,
//   over blocking brush entities too), or straight up when standing facing a
//   closed way; a jump never lands lower than it took off.
// - Pickups: every frame, walking or in the air, the timed power-ups are
//   updated, a projectile that touches the player takes a life, and the first
//   item touched is taken and acts by its type code (points, power modes,
//   shots, lives, speed shoes, shield, vehicles, teleporter, exit).
// - Power-ups: speed shoes and vehicles change the walking speed (game-state
//   timer 2), the shield and vehicles protect (timer 7); a vehicle swaps model
//   0 with the vehicle's model and sparkles during its last 3 s.
// - A player leaving the level (player sequence 3) loses no life to a
//   projectile or a danger surface.
// - The target cell is "unset" (kCellUnset) after a reset and after a snap
//   that found no waypoint; the game update then snaps again every frame.
//
// Effect slots: 0 appear, 1 explode (the base's), 2 flame (speed),
// 3 ring (shield), 4 sparkles (vehicle ending).
//
// Files: Player.cpp (object, reset, snapping), Player_move.cpp (walking and
// jumps), Player_pickups.cpp (items), Player_powerups.cpp (shoes, shield,
// vehicles, shots).
#pragma once

#include <list>

#include "actors/Character.h"
#include "core/Countdown.h"
#include "platform/d3dx8/d3dx8math.h"

class CGameState;
class CItem;
class CLevel;

constexpr float kCellUnset = 3.4e38f;

// m_state of the player (animation state).
constexpr WORD kPlayerIdle = 0;
constexpr WORD kPlayerWalking = 1;
constexpr WORD kPlayerJumping = 2;

constexpr int kFlameSlot = 2;
constexpr int kShieldSlot = 3;
constexpr int kSparkleSlot = 4;

// Vehicle kinds (m_vehicle): below 1 on foot.
constexpr int kVehicleNone = -1;

// The texture the speed shoes show on the player's feet.
extern const char* const kShoesTexture;
// The feet texture of the player's model that the shoes replace.
extern const char* const kFeetTexture;

class CPlayer : public CCharacter {
public:
    DWORD m_feetAlias;             // alias id showing the shoes on the feet, 0 = none
    int m_score;
    BYTE m_lives;
    float m_moveFactor;            // walking speed factor, 1.0 normally
    float m_heading;               // degrees: heading of the current or last move
    float m_wantedHeading;         // degrees asked for by the steering step; -1 = none
    float m_targetCellX;           // cell moved to (multiples of 64); kCellUnset = unset
    float m_targetCellZ;
    D3DXVECTOR3 m_jumpLanding;
    D3DXVECTOR3 m_jumpPoint;       // target cell, one cell back against the jump's direction
    D3DXVECTOR3 m_chasePoint;      // what the monsters chase
    int m_shotKind;
    int m_shotCount;
    int m_vehicle;                 // 1..4 riding; -1 or 0 on foot
    int m_infoIndex;               // sprite index - 1 of the last item taken, -1 none
    int m_lastBonusPoints;
    int m_moveDir;                 // 0 +Z, 1 +X, 2 -Z, 3 -X; -1 = no move in progress
    CCountdown m_turnDelay;        // pause after turning in place
    DWORD m_lastItemType;          // type code of the last item taken; (DWORD)-1 none
    BYTE m_caught;                 // lost a life since the last level start
    BYTE m_open[4];                // directions open from here
    BYTE m_moveRequested;          // a direction is held this frame
    BYTE m_moveRequestedBefore;
    BYTE m_showInfo;               // an item the HUD names was just taken
    BYTE m_jumpOverEntity;         // the jump passes a blocking brush entity
    BYTE m_standingJump;           // the jump started without a move
    BYTE m_protected;              // shield or vehicle: touching monsters are thrown off
    BYTE m_vehicleFlame;           // the vehicle shows its exhaust flame

    CPlayer(WORD modelCount, float x, float y, float z, BYTE lives);
    ~CPlayer() override = default;

    // Back to the start of a level: lives and shots given, no move, no
    // power-up, facing the level's first player start (when a level is given).
    void Reset(CLevel* level, BYTE lives, int shots);
    // Stands the player on the waypoint exactly at p: open directions and the
    // target cell from it (target unset when there is none).
    void SnapToWaypoint(const D3DXVECTOR3& p);

    // ---- movement (Player_move.cpp) ----
    // Per frame while standing or walking (m_jumpState 2).
    void UpdateWalking(float dt, CGameState* game);
    // Per frame in a jump.
    void UpdateAirborne(float dt, CGameState* game);
    // The jump key: true when a jump started.
    bool StartJump();
    // The target cell moved one cell back against direction d (-1: on it).
    void SetJumpPoint(int d);

    // ---- pickups (Player_pickups.cpp) ----
    void HandlePickups(float dt, CGameState* game);
    // The effect of an item taken, by its type code.
    void ApplyItem(CItem& item, CGameState* game);

    // ---- power-ups and shots (Player_powerups.cpp) ----
    // Shows and ends the shoes, shield and vehicle by timers 2 and 7.
    void UpdatePowerUps(CGameState* game);
    // With a speed factor other than 1.0: the flame (flame set) and the feet
    // shown as `texture` (when given).
    void SetFeetTexture(const char* texture, bool flame);
    void EndSpeedBonus();
    void ShieldOn();
    void ShieldOff();
    void EnterVehicle(int kind);
    void LeaveVehicle();
    bool IsRiding() const { return m_vehicle >= 1; }
    // One shot along the heading while shots are left.
    void Fire(const float* dt);
    // Moves the shots; each hits the first live monster of `actors` (all
    // CMonster) it overlaps.
    void UpdateShots(std::list<CCharacter*>* actors);

    // The player is standing or walking.
    bool IsStanding() const { return m_jumpState == kJumpLanded; }
    bool HasTargetCell() const { return m_targetCellX != kCellUnset && m_targetCellZ != kCellUnset; }

private:
    // Movement steps (Player_move.cpp).
    bool StartMove(float dt);
    void MoveAlong(int d, float dt, float slideFactor);
    void WalkStep(float step);
    void ArriveAtCell(float x, float y, float z);
    void EndMove();
    void JumpInPlace();
    void Land();
    void AdvanceTargetCell();
    void ShiftRequests(BYTE now);
    void SetAnimState(WORD state);
    void SetCorridorOpen(int d);
    // Enabled and restarted from the emitter, running or not.
    void RestartEffect(int slot);
    // Loses a life unless already caught, out of lives or leaving the level.
    void LoseLife(const CGameState* game);
};
